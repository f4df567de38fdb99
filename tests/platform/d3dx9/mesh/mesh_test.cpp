/*
 * Exercises mesh objects through the D3DX interfaces: creating, drawing, cloning, optimising,
 * adjacency, normals and changes of semantics. The meshes are mostly small grids or a few
 * hand-placed triangles, so that expected indices, neighbours and normals can be worked out on
 * paper. Contents are read back through lock helpers, and what reaches the device is read from the
 * FakeDevice log, which tests clear with TakeLog before the call they are interested in. Meshes
 * have to be released before the device goes out of scope, since their buffers count themselves on
 * it.
 */
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "d3dx9/mesh/optimize.h"
#include "fake_device.h"

namespace {

// Matches D3DFVF_XYZ | D3DFVF_NORMAL, 24 bytes. Vertices() casts to it, so it must not be used on
// a mesh of another format.
struct PosNormal {
  float x, y, z, nx, ny, nz;
};

// A grid of n x n quads in the z = 0 plane, two faces each, facing -z
// (clockwise seen from -z), faces given in shuffled order.
ID3DXMesh* MakeGrid(FakeDevice* device, int n, bool shuffle, DWORD options = D3DXMESH_SYSTEMMEM) {
  // Vertices per row, one more than the quads: n = 2 gives 9 vertices and 8 faces.
  const int side = n + 1;
  ID3DXMesh* mesh = nullptr;
  EXPECT_EQ(D3DXCreateMeshFVF(2 * n * n, side * side, options, D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh), D3D_OK);
  PosNormal* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  // Normals start at zero, so a later test cannot mistake a leftover for a computed one.
  for (int i = 0; i < side * side; ++i) v[i] = {float(i % side), float(i / side), 0, 0, 0, 0};
  mesh->UnlockVertexBuffer();
  std::vector<uint32_t> faces;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // For n = 2 the first quad has a = 0, b = 1, c = 3, d = 4, giving faces 0,3,1 and 1,3,4 that
      // share the edge 3-1. Both wind the same way, which the normals test depends on.
      uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      faces.insert(faces.end(), {a, c, b, b, c, d});
    }
  std::vector<int> order(2 * n * n);
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed repeats the same order on each run, so the cache and strip limits below do not
  // waver.
  if (shuffle) std::shuffle(order.begin(), order.end(), std::mt19937(7));
  void* ib = nullptr;
  mesh->LockIndexBuffer(0, &ib);
  for (size_t f = 0; f < order.size(); ++f)
    for (int k = 0; k < 3; ++k) {
      uint32_t index = faces[order[f] * 3 + k];
      // The index buffer's element size follows the options, so the writes must as well.
      if (options & D3DXMESH_32BIT) {
        static_cast<uint32_t*>(ib)[f * 3 + k] = index;
      } else {
        static_cast<uint16_t*>(ib)[f * 3 + k] = static_cast<uint16_t>(index);
      }
    }
  mesh->UnlockIndexBuffer();
  return mesh;
}

// Widens to 32 bits so that a mesh and its clone with another index size can be compared directly.
std::vector<uint32_t> Indices(ID3DXMesh* mesh) {
  void* data = nullptr;
  mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
  std::vector<uint32_t> out(mesh->GetNumFaces() * 3);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<uint32_t*>(data)[i] : static_cast<uint16_t*>(data)[i];
  mesh->UnlockIndexBuffer();
  return out;
}

std::vector<PosNormal> Vertices(ID3DXMesh* mesh) {
  void* data = nullptr;
  mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
  std::vector<PosNormal> out(static_cast<PosNormal*>(data), static_cast<PosNormal*>(data) + mesh->GetNumVertices());
  mesh->UnlockVertexBuffer();
  return out;
}

// The values must number exactly one per face: the copy runs over the whole vector and does not
// look at the buffer's size.
void SetAttributes(ID3DXMesh* mesh, const std::vector<DWORD>& values) {
  DWORD* a = nullptr;
  mesh->LockAttributeBuffer(0, &a);
  std::copy(values.begin(), values.end(), a);
  mesh->UnlockAttributeBuffer();
}

}  // namespace

TEST(Mesh, CreateMakesBuffersFromTheOptions) {
  FakeDevice device;
  struct Case {
    DWORD options;
    const char* vertexBuffer;
    const char* indexBuffer;
  };
  // Four vertices of 32 bytes make 128, and six indices make 12 bytes, or 24 when 32-bit. Pools
  // print as 0 default, 1 managed, 2 system memory; usage 0x208 is dynamic (0x200) plus write-only
  // (0x8), and 0x40 is points. The last case gives the two buffers different pools.
  const Case cases[] = {
      {D3DXMESH_SYSTEMMEM, "CreateVertexBuffer 128 usage=0x0 pool=2", "CreateIndexBuffer 12 usage=0x0 format=16 pool=2"},
      {D3DXMESH_MANAGED | D3DXMESH_32BIT, "CreateVertexBuffer 128 usage=0x0 pool=1", "CreateIndexBuffer 24 usage=0x0 format=32 pool=1"},
      {0, "CreateVertexBuffer 128 usage=0x0 pool=0", "CreateIndexBuffer 12 usage=0x0 format=16 pool=0"},
      {D3DXMESH_WRITEONLY | D3DXMESH_DYNAMIC, "CreateVertexBuffer 128 usage=0x208 pool=0", "CreateIndexBuffer 12 usage=0x208 format=16 pool=0"},
      {D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_MANAGED | D3DXMESH_POINTS, "CreateVertexBuffer 128 usage=0x40 pool=2",
       "CreateIndexBuffer 12 usage=0x40 format=16 pool=1"},
  };
  for (const Case& c : cases) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, c.options, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, &device, &mesh), D3D_OK);
    // The whole log is compared, so the order vertex buffer then index buffer counts, and a
    // declaration created at this point would fail the test.
    EXPECT_EQ(device.TakeLog(), (std::vector<std::string>{c.vertexBuffer, c.indexBuffer}));
    EXPECT_EQ(mesh->GetNumFaces(), 2u);
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
    EXPECT_EQ(mesh->GetOptions(), c.options);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(mesh->GetVertexBuffer(&vb), D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.FVF, DWORD{D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1});
    // GetVertexBuffer added a reference; keeping it would leave live above 0 at the end.
    vb->Release();
    ID3DXBaseMesh* base = nullptr;
    ASSERT_EQ(mesh->QueryInterface(IID_ID3DXBaseMesh, reinterpret_cast<void**>(&base)), S_OK);
    base->Release();
    mesh->Release();
  }
  EXPECT_EQ(device.live, 0);
  EXPECT_EQ(device.refs, 1u);
}

TEST(Mesh, CreateRejectsBadArgumentsAndPassesDeviceFailuresOn) {
  FakeDevice device;
  ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
  EXPECT_EQ(D3DXCreateMeshFVF(0, 3, 0, D3DFVF_XYZ, &device, &mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(D3DXCreateMeshFVF(1, 0, 0, D3DFVF_XYZ, &device, &mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, nullptr, &mesh), D3DERR_INVALIDCALL);
  // An option bit with no meaning is refused instead of being ignored.
  EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0x80000000, D3DFVF_XYZ, &device, &mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, 0, D3DFVF_XYZ, &device, &mesh), D3DERR_INVALIDCALL);  // 16-bit indices
  EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_32BIT, D3DFVF_XYZ, &device, &mesh), D3D_OK);
  mesh->Release();
  device.failCreate = true;
  // The device's own error code must come through unchanged, with the mesh pointer nulled and
  // nothing left alive.
  EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, &device, &mesh), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(device.live, 0);
  EXPECT_EQ(device.refs, 1u);
}

TEST(Mesh, DrawSubsetBindsTheMeshAndDrawsItsRangesLeavingShadersAlone) {
  FakeDevice device;
  ID3DXMesh* mesh = MakeGrid(&device, 2, false);
  // Subset 0 gets faces 0-1 and 4-5, two separate runs, so one draw call cannot cover it.
  SetAttributes(mesh, {0, 0, 1, 1, 0, 0, 2, 2});
  device.TakeLog();
  // Without an attribute table, each run of the subset's faces.
  ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
  // 0x12 is position (0x2) plus normal (0x10), and 24 the vertex size. Draw type 4 is a triangle
  // list; the second run starts at face 4, so at index 4 * 3 = 12. With no table the vertex range
  // is the whole mesh, 9.
  EXPECT_EQ(device.TakeLog(), (std::vector<std::string>{"SetFVF 0x12", "SetStreamSource 0 vb 0 24", "SetIndices ib",
                                                        "Draw 4 base=0 min=0 count=9 start=0 prims=2",
                                                        "Draw 4 base=0 min=0 count=9 start=12 prims=2"}));
  ASSERT_EQ(mesh->DrawSubset(5), D3D_OK);
  EXPECT_EQ(device.TakeLog().size(), 3u);  // binds, draws nothing
  // With one, the table's ranges.
  const D3DXATTRIBUTERANGE table[] = {{0, 0, 2, 0, 5}, {1, 2, 2, 1, 5}, {0, 4, 2, 3, 6}};
  // The fields are subset, first face, face count, first vertex and vertex count. Subset 0 has two
  // ranges here as well, so drawing must go through the whole table.
  ASSERT_EQ(mesh->SetAttributeTable(table, 3), D3D_OK);
  ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
  std::vector<std::string> log = device.TakeLog();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "Draw 4 base=0 min=0 count=5 start=0 prims=2");
  // Taken from {0, 4, 2, 3, 6}: lowest vertex 3, 6 vertices, start index 4 * 3 = 12, 2 triangles.
  EXPECT_EQ(log[4], "Draw 4 base=0 min=3 count=6 start=12 prims=2");
  // Faces 7 and 8 are asked for, but the last face of the mesh is 7.
  const D3DXATTRIBUTERANGE bad[] = {{0, 7, 2, 0, 5}};
  EXPECT_EQ(mesh->SetAttributeTable(bad, 1), D3DERR_INVALIDCALL);
  mesh->Release();

  // A layout no FVF describes is drawn through a vertex declaration.
  const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                    {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                    D3DDECL_END()};
  ASSERT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, decl, &device, &mesh), D3D_OK);
  // An FVF has no tangent, so the code reads 0 and the mesh has to bind its declaration instead.
  EXPECT_EQ(mesh->GetFVF(), 0u);
  D3DVERTEXELEMENT9 back[MAX_FVF_DECL_SIZE];
  ASSERT_EQ(mesh->GetDeclaration(back), D3D_OK);
  EXPECT_EQ(back[1].Usage, D3DDECLUSAGE_TANGENT);
  // The terminator must be handed back too, since callers find the end of the array by it.
  EXPECT_EQ(back[2].Stream, 0xFF);
  device.TakeLog();
  mesh->DrawSubset(0);
  log = device.TakeLog();
  EXPECT_EQ(log[0], "SetVertexDeclaration set");
  // The device logs both shader setters with "Shader" in the line, so a mesh that replaced the
  // caller's shaders would be caught here.
  for (const std::string& line : log) EXPECT_EQ(line.find("Shader"), std::string::npos) << line;
  mesh->Release();
  EXPECT_EQ(device.live, 0);
}

TEST(Mesh, CloneChangesTheFormatPoolAndIndexSize) {
  FakeDevice device;
  ID3DXMesh* grid = MakeGrid(&device, 3, false);
  SetAttributes(grid, std::vector<DWORD>(18, 4));
  device.TakeLog();
  ID3DXMesh* clone = nullptr;
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  ASSERT_EQ(grid->CloneMeshFVF(D3DXMESH_32BIT, fvf, &device, &clone), D3D_OK);
  // The 3 x 3 grid has 16 vertices and 18 faces. The new format takes 12 + 4 + 8 = 24 bytes, so
  // 384, and 54 indices of 4 bytes make 216.
  EXPECT_EQ(device.TakeLog(), (std::vector<std::string>{"CreateVertexBuffer 384 usage=0x0 pool=0",
                                                        "CreateIndexBuffer 216 usage=0x0 format=32 pool=0"}));
  EXPECT_EQ(clone->GetFVF(), fvf);
  EXPECT_EQ(Indices(clone), Indices(grid));
  struct Out {
    float x, y, z;
    DWORD color;
    float u, v;
  };
  Out* v = nullptr;
  clone->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
  // Rows are 4 vertices wide, so vertex 5 lies at x = 5 % 4 = 1 and y = 5 / 4 = 1.
  EXPECT_FLOAT_EQ(v[5].x, 1);
  EXPECT_FLOAT_EQ(v[5].y, 1);
  EXPECT_EQ(v[5].color, 0u);  // not in the source: zero
  EXPECT_FLOAT_EQ(v[5].u, 0);
  clone->UnlockVertexBuffer();
  DWORD* a = nullptr;
  clone->LockAttributeBuffer(D3DLOCK_READONLY, &a);
  // The last of the 18 faces, so the subset numbers were copied to the end.
  EXPECT_EQ(a[17], 4u);
  clone->UnlockAttributeBuffer();

  // Back to 16-bit indices and a float colour through a declaration.
  const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                    {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0},
                                    D3DDECL_END()};
  Out* w = nullptr;
  clone->LockVertexBuffer(0, reinterpret_cast<void**>(&w));
  w[2].color = 0x80FF0000;
  clone->UnlockVertexBuffer();
  ID3DXMesh* again = nullptr;
  // The 32-bit option is absent, so this clone also narrows the indices.
  ASSERT_EQ(clone->CloneMesh(D3DXMESH_SYSTEMMEM, decl, &device, &again), D3D_OK);
  EXPECT_EQ(again->GetNumBytesPerVertex(), 28u);
  EXPECT_EQ(Indices(again), Indices(grid));
  float* f = nullptr;
  again->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&f));
  // A vertex is now 12 + 16 = 28 bytes, or 7 floats, and vertex 2 starts at float 14. After the
  // position come red, green, blue, alpha, although the packed colour has alpha on top: 0x80 of it
  // becomes 128 / 255 at offset 6.
  EXPECT_FLOAT_EQ(f[2 * 7 + 3], 1.0f);                 // red
  EXPECT_NEAR(f[2 * 7 + 6], 128 / 255.0f, 1e-6);      // alpha
  again->UnlockVertexBuffer();
  again->Release();
  clone->Release();
  grid->Release();
  EXPECT_EQ(device.live, 0);
}

TEST(Mesh, OptimizeSortsByAttributeAndOrdersForTheVertexCache) {
  FakeDevice device;
  const int n = 24;
  ID3DXMesh* mesh = MakeGrid(&device, n, true);
  const DWORD faces = mesh->GetNumFaces();
  const std::vector<uint32_t> before = Indices(mesh);
  // Three bands of rows, each its own subset.
  std::vector<DWORD> attributes(faces);
  // The first corner of either face of a quad lies in the quad's lower row, so dividing by 25
  // gives the row. Times 3 over 24 then puts rows 0-7 in subset 0, 8-15 in 1 and 16-23 in 2.
  // Integer division from left to right matters here.
  for (DWORD f = 0; f < faces; ++f) attributes[f] = before[f * 3] / (n + 1) * 3 / n;
  SetAttributes(mesh, attributes);
  // The optimisation overwrites the mesh, so indices and vertices are copied first for the
  // comparison through the remaps.
  const std::vector<PosNormal> beforeVertices = Vertices(mesh);
  const double missesBefore =
      winlin::d3dx::AverageCacheMissRatio(before.data(), faces, mesh->GetNumVertices(), 32);

  std::vector<DWORD> adjacency(faces * 3), adjacencyOut(faces * 3), faceRemap(faces);
  // Must run before OptimizeInplace, which reads this adjacency in the old face order.
  ASSERT_EQ(mesh->GenerateAdjacency(0, adjacency.data()), D3D_OK);
  ID3DXBuffer* vertexRemap = nullptr;
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                  adjacency.data(), adjacencyOut.data(), faceRemap.data(), &vertexRemap),
            D3D_OK);
  const std::vector<uint32_t> after = Indices(mesh);
  const std::vector<PosNormal> afterVertices = Vertices(mesh);
  const double missesAfter = winlin::d3dx::AverageCacheMissRatio(after.data(), faces, mesh->GetNumVertices(), 32);
  // The ratio counts vertex cache misses per triangle. It cannot fall below about 625 / 1152 =
  // 0.54, as each vertex misses once, and could reach 3 at worst, so 0.75 asks for a nearly ideal
  // order.
  EXPECT_LT(missesAfter, 0.75);
  // Puts both ratios in the test report for comparison; they have no say in the result.
  RecordProperty("misses_before", std::to_string(missesBefore));
  RecordProperty("misses_after", std::to_string(missesAfter));
  // Confirms that the shuffled grid was bad to begin with, without which the limit above would
  // show little.
  EXPECT_GT(missesBefore, 1.5);

  // The same triangles, through the remaps.
  ASSERT_EQ(vertexRemap->GetBufferSize(), mesh->GetNumVertices() * sizeof(DWORD));
  const DWORD* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
  for (DWORD f = 0; f < faces; ++f)
    for (int k = 0; k < 3; ++k) {
      // faceRemap gives the old face for each new one, and the vertex remap the old vertex for
      // each new one. Corner k is matched with the same corner k, so triangles may move but must
      // not be rotated or flipped.
      EXPECT_EQ(remap[after[f * 3 + k]], before[faceRemap[f] * 3 + k]);
      EXPECT_EQ(afterVertices[after[f * 3 + k]].x, beforeVertices[before[faceRemap[f] * 3 + k]].x);
    }
  vertexRemap->Release();

  // Subsets in order, each a contiguous run covering its own vertices.
  DWORD size = 0;
  mesh->GetAttributeTable(nullptr, &size);
  ASSERT_EQ(size, 3u);
  std::vector<D3DXATTRIBUTERANGE> table(size);
  mesh->GetAttributeTable(table.data(), &size);
  DWORD* a = nullptr;
  mesh->LockAttributeBuffer(D3DLOCK_READONLY, &a);
  // Draw calls pass a range's first vertex and vertex count to the device, so an index outside
  // them would break the promise made there.
  for (const D3DXATTRIBUTERANGE& r : table)
    for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f) {
      EXPECT_EQ(a[f], r.AttribId);
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(after[f * 3 + k], r.VertexStart);
        EXPECT_LT(after[f * 3 + k], r.VertexStart + r.VertexCount);
      }
    }
  mesh->UnlockAttributeBuffer();
  EXPECT_EQ(table[0].FaceStart, 0u);
  // Together with the start at 0, this pins the table to the first and the last face of the mesh.
  EXPECT_EQ(table[2].FaceStart + table[2].FaceCount, faces);

  // The adjacency handed back is the one the new mesh has.
  std::vector<DWORD> regenerated(faces * 3);
  // Uses the same epsilon 0 as the first adjacency; another value could join different vertices.
  mesh->GenerateAdjacency(0, regenerated.data());
  EXPECT_EQ(adjacencyOut, regenerated);
  mesh->Release();
}

TEST(Mesh, OptimizeCompactsUnusedVerticesAndStripOrderWalksNeighbours) {
  FakeDevice device;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(2, 6, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, &device, &mesh), D3D_OK);
  PosNormal* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  // The squares in y give each vertex a value of its own, so a wrongly moved one can be told
  // apart.
  for (int i = 0; i < 6; ++i) v[i] = {float(i), float(i * i), 0, 0, 0, 0};
  mesh->UnlockVertexBuffer();
  uint16_t* ib = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
  const uint16_t indices[] = {5, 1, 3, 3, 1, 4};  // vertices 0 and 2 unused
  std::memcpy(ib, indices, sizeof indices);
  mesh->UnlockIndexBuffer();
  ID3DXMesh* compact = nullptr;
  ID3DXBuffer* remap = nullptr;
  // Compacting alone works without adjacency, unlike the strip order further down.
  ASSERT_EQ(mesh->Optimize(D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, &remap, &compact), D3D_OK);
  EXPECT_EQ(mesh->GetNumVertices(), 6u);  // the source is left as it was
  EXPECT_EQ(compact->GetNumVertices(), 4u);
  const DWORD* r = static_cast<const DWORD*>(remap->GetBufferPointer());
  // Entry i is the old number of new vertex i. The used vertices 1, 3, 4 and 5 keep their order
  // and close up over 0 and 2.
  EXPECT_EQ(std::vector<DWORD>(r, r + 4), (std::vector<DWORD>{1, 3, 4, 5}));
  // By that remap 5 becomes 3, 1 becomes 0, 3 becomes 1 and 4 becomes 2, so 5,1,3 turns into
  // 3,0,1. Face order is untouched.
  EXPECT_EQ(Indices(compact), (std::vector<uint32_t>{3, 0, 1, 1, 0, 2}));
  EXPECT_FLOAT_EQ(Vertices(compact)[3].y, 25);
  remap->Release();
  compact->Release();
  mesh->Release();

  // Strip order: from a shuffled grid, each face but a few follows a neighbour.
  ID3DXMesh* grid = MakeGrid(&device, 8, true);
  const DWORD faces = grid->GetNumFaces();
  std::vector<DWORD> adjacency(faces * 3), adjacencyOut(faces * 3);
  grid->GenerateAdjacency(0, adjacency.data());
  // Strips are built by walking from neighbour to neighbour, so a call without adjacency is
  // refused.
  EXPECT_EQ(grid->OptimizeInplace(D3DXMESHOPT_STRIPREORDER, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(grid->OptimizeInplace(D3DXMESHOPT_STRIPREORDER, adjacency.data(), adjacencyOut.data(), nullptr, nullptr), D3D_OK);
  // Counts the faces that do not border on the face just before them. It starts at 1 because face
  // 0 has no predecessor.
  auto jumps = [&](const std::vector<DWORD>& adj) {
    int n = 0;
    for (DWORD f = 1; f < faces; ++f)
      if (adj[f * 3] != f - 1 && adj[f * 3 + 1] != f - 1 && adj[f * 3 + 2] != f - 1) ++n;
    return n;
  };
  // Of 128 faces, more than 96 jump in the shuffled order and fewer than 32 may do so afterwards.
  EXPECT_GT(jumps(adjacency), int(faces) * 3 / 4);
  EXPECT_LT(jumps(adjacencyOut), int(faces) / 4);
  EXPECT_EQ(grid->OptimizeInplace(0x40000000, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  grid->Release();
  EXPECT_EQ(device.live, 0);
}

TEST(Mesh, AdjacencyAndPointRepresentatives) {
  FakeDevice device;
  ID3DXMesh* grid = MakeGrid(&device, 2, false);
  std::vector<DWORD> adjacency(8 * 3);
  ASSERT_EQ(grid->GenerateAdjacency(0, adjacency.data()), D3D_OK);
  // Face 0 (a, c, b) of the first quad meets face 1 on c-b, face 5 below
  // it... the lower left corner has two outer edges.
  EXPECT_EQ(adjacency[0], UNUSED32);
  // Face 0 is 0,3,1. Its edges are 0-3 on the left border, 3-1 shared with face 1, and 1-0 on the
  // bottom border.
  EXPECT_EQ(adjacency[1], 1u);
  EXPECT_EQ(adjacency[2], UNUSED32);
  int inner = 0;
  for (DWORD a : adjacency) inner += a != UNUSED32;
  // Eight faces have 24 edge sides, of which 8 lie on the border, leaving 16.
  EXPECT_EQ(inner, 2 * (2 * 2 * 3 - 2 * 2 * 2) + 2 * 8 - 8);  // every shared edge, seen from both sides
  for (DWORD f = 0; f < 8; ++f)
    for (int e = 0; e < 3; ++e) {
      DWORD g = adjacency[f * 3 + e];
      if (g == UNUSED32) continue;
      // Neighbours must be mutual: if f names g, then f must be among g's three entries.
      EXPECT_NE(std::find(&adjacency[g * 3], &adjacency[g * 3] + 3, f), &adjacency[g * 3] + 3);
    }
  std::vector<DWORD> reps(9), back(8 * 3);
  ASSERT_EQ(grid->ConvertAdjacencyToPointReps(adjacency.data(), reps.data()), D3D_OK);
  // The grid has no duplicate vertices, so each one represents itself, and the way back must give
  // the same adjacency.
  for (DWORD v = 0; v < 9; ++v) EXPECT_EQ(reps[v], v);
  ASSERT_EQ(grid->ConvertPointRepsToAdjacency(reps.data(), back.data()), D3D_OK);
  EXPECT_EQ(back, adjacency);
  grid->Release();

  // Two triangles with their shared edge's vertices duplicated (and one
  // a little off): joined only within the epsilon.
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(2, 6, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, &device, &mesh), D3D_OK);
  float* p = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&p));
  // Vertices 1 and 4 are equal, while 2 and 3 lie 0.001 apart in y. Face 0 has the shared edge as
  // 1-2 and face 1 as 3-4.
  const float xyz[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0.001f, 0, 0, 1, 0, 1, 1, 0};
  std::memcpy(p, xyz, sizeof xyz);
  mesh->UnlockVertexBuffer();
  uint16_t* ib = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
  const uint16_t idx[] = {0, 1, 2, 3, 4, 5};
  std::memcpy(ib, idx, sizeof idx);
  mesh->UnlockIndexBuffer();
  DWORD adj[6];
  mesh->GenerateAdjacency(0, adj);
  // With epsilon 0 just one end of the edge matches, and one common point does not make two faces
  // neighbours.
  EXPECT_EQ(std::count(adj, adj + 6, UNUSED32), 6);
  mesh->GenerateAdjacency(0.01f, adj);
  // Edge 1 of face 0 and edge 0 of face 1 now find each other.
  EXPECT_EQ(adj[1], 1u);
  EXPECT_EQ(adj[3], 0u);
  DWORD pointReps[6];
  mesh->ConvertAdjacencyToPointReps(adj, pointReps);
  // The lower number of a joined pair stands for both: 3 maps to 2 and 4 to 1, while 5 has no
  // partner and keeps itself.
  EXPECT_EQ(pointReps[3], 2u);
  EXPECT_EQ(pointReps[4], 1u);
  EXPECT_EQ(pointReps[5], 5u);
  mesh->Release();
}

TEST(Mesh, ComputeNormalsAveragesAcrossJoinedVertices) {
  FakeDevice device;
  ID3DXMesh* grid = MakeGrid(&device, 2, true);
  // Without adjacency, averaging goes by shared indices, which is enough for a grid with no split
  // vertices.
  ASSERT_EQ(D3DXComputeNormals(grid, nullptr), D3D_OK);
  for (const PosNormal& v : Vertices(grid)) {
    EXPECT_FLOAT_EQ(v.nz, -1);  // clockwise seen from -z
    EXPECT_FLOAT_EQ(v.nx, 0);
  }
  grid->Release();

  // A roof: two faces meeting at 90 degrees along a split edge; joined by
  // the adjacency their edge vertices share the bisecting normal.
  ID3DXMesh* roof = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(2, 6, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, &device, &roof), D3D_OK);
  PosNormal* v = nullptr;
  roof->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  v[0] = {0, 0, 0, 0, 0, 0};
  v[1] = {0, 1, 0, 0, 0, 0};
  v[2] = {1, 0, -1, 0, 0, 0};
  v[3] = {0, 0, 0, 0, 0, 0};
  v[4] = {-1, 0, -1, 0, 0, 0};
  v[5] = {0, 1, 0, 0, 0, 0};
  roof->UnlockVertexBuffer();
  uint16_t* ib = nullptr;
  roof->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
  const uint16_t idx[] = {0, 1, 2, 3, 4, 5};
  std::memcpy(ib, idx, sizeof idx);
  roof->UnlockIndexBuffer();
  DWORD adj[6];
  // The halves of the split edge lie at exactly equal positions, so epsilon 0 joins 0 with 3 and 1
  // with 5.
  roof->GenerateAdjacency(0, adj);
  ASSERT_EQ(D3DXComputeNormals(roof, adj), D3D_OK);
  const std::vector<PosNormal> out = Vertices(roof);
  EXPECT_NEAR(out[0].nx, 0, 1e-6);
  // The face normals point along (-1, 0, -1) and (1, 0, -1). Their x parts cancel in the sum,
  // leaving (0, 0, -1) once normalised.
  EXPECT_NEAR(out[0].nz, -1, 1e-6);
  EXPECT_NEAR(out[5].nz, -1, 1e-6);
  EXPECT_NEAR(out[2].nx, -std::sqrt(0.5f), 1e-6);  // not joined: its own face's normal
  ID3DXMesh* noNormals = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, &device, &noNormals), D3D_OK);
  // With no normal in the vertex format there is nowhere to store the result.
  EXPECT_EQ(D3DXComputeNormals(noNormals, nullptr), D3DERR_INVALIDCALL);
  noNormals->Release();
  roof->Release();
}

TEST(Mesh, LoadedMeshGoesThroughTheProgramsOptimizeAndDeviceCopy) {
  // What a program does with a loaded mesh: optimise it in place with the
  // loader's adjacency, then copy it to the device's default pool.
  FakeDevice device;
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  ASSERT_EQ(D3DXLoadMeshFromXA(FIXTURES_DIR "/xfile/scene_bzip.x", D3DXMESH_SYSTEMMEM, &device, &adjacency, &materials,
                               nullptr, &count, &mesh),
            D3D_OK);
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                  static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr),
            D3D_OK);
  ID3DXMesh* onDevice = nullptr;
  // Drops the lines from loading and optimising, so that entry 0 below is the clone's vertex
  // buffer.
  device.TakeLog();
  ASSERT_EQ(mesh->CloneMeshFVF(0, mesh->GetFVF(), &device, &onDevice), D3D_OK);
  // Ten vertices of 36 bytes: compacting found none to remove, and options 0 put the copy in pool
  // 0.
  EXPECT_EQ(device.TakeLog()[0], "CreateVertexBuffer 360 usage=0x0 pool=0");
  EXPECT_EQ(onDevice->GetFVF(), mesh->GetFVF());
  DWORD size = 0;
  onDevice->GetAttributeTable(nullptr, &size);
  // The table made by the attribute sort must travel with the clone, with one range for each
  // material loaded.
  ASSERT_EQ(size, count);
  for (DWORD i = 0; i < count; ++i) ASSERT_EQ(onDevice->DrawSubset(i), D3D_OK);
  std::vector<std::string> log = device.TakeLog();
  // After the sort each subset is a single run, so three subsets take exactly three draws.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("Draw", 0) == 0; }), 3);
  onDevice->Release();
  adjacency->Release();
  materials->Release();
  mesh->Release();
  EXPECT_EQ(device.live, 0);
}

TEST(Mesh, UpdateSemanticsRenamesElementsOfTheSameLayout) {
  FakeDevice device;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ | D3DFVF_NORMAL, &device, &mesh), D3D_OK);
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  mesh->GetDeclaration(decl);
  // The normal's 12 bytes are only relabelled as texture coordinate 3; offset and type stay, so
  // the stored vertices remain valid.
  decl[1].Usage = D3DDECLUSAGE_TEXCOORD;
  decl[1].UsageIndex = 3;
  ASSERT_EQ(mesh->UpdateSemantics(decl), D3D_OK);
  EXPECT_EQ(mesh->GetFVF(), 0u);  // a third texture coordinate alone: no FVF
  D3DVERTEXELEMENT9 back[MAX_FVF_DECL_SIZE];
  mesh->GetDeclaration(back);
  EXPECT_EQ(back[1].UsageIndex, 3);
  // FLOAT4 takes 16 bytes where the element has 12, which would no longer fit the vertices already
  // in the buffer.
  decl[1].Type = D3DDECLTYPE_FLOAT4;  // a different size is refused
  EXPECT_EQ(mesh->UpdateSemantics(decl), D3DERR_INVALIDCALL);
  IDirect3DDevice9* owner = nullptr;
  ASSERT_EQ(mesh->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, &device);
  // GetDevice added a reference to the device, which the caller has to give back.
  owner->Release();
  mesh->Release();
  EXPECT_EQ(device.live, 0);
}

TEST(Mesh, IndicesPastTheVerticesAreRefusedOrIgnoredNeverFollowed) {
  FakeDevice device;
  ID3DXMesh* mesh = MakeGrid(&device, 1, false);
  uint16_t* ib = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
  // This is the middle corner of face 1 in a mesh of 4 vertices. It spoils the edge the two faces
  // shared.
  ib[4] = 60000;  // the second face names a vertex the mesh does not have
  mesh->UnlockIndexBuffer();
  DWORD adjacency[6];
  ASSERT_EQ(mesh->GenerateAdjacency(0, adjacency), D3D_OK);
  // Adjacency still succeeds, but no edge has a partner: face 1 lost its matching edge, so face 0
  // has nobody to meet.
  EXPECT_EQ(std::count(adjacency, adjacency + 6, UNUSED32), 6);
  EXPECT_EQ(mesh->ConvertPointRepsToAdjacency(nullptr, adjacency), D3D_OK);
  // Reordering vertices would have to look up the bad index, so the call fails with a mesh error,
  // whereas computing normals returns success.
  EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, nullptr), D3DXERR_INVALIDMESH);
  EXPECT_EQ(D3DXComputeNormals(mesh, nullptr), D3D_OK);
  mesh->Release();
}

TEST(Mesh, CloneCanShareTheVertexBuffer) {
  FakeDevice device;
  ID3DXMesh* grid = MakeGrid(&device, 2, false);
  ID3DXMesh* shared = nullptr;
  // Only the vertex buffer is shared; the clone has its own index buffer, which is why it can use
  // 32-bit indices beside a 16-bit source.
  ASSERT_EQ(grid->CloneMeshFVF(D3DXMESH_VB_SHARE | D3DXMESH_32BIT, grid->GetFVF(), &device, &shared), D3D_OK);
  EXPECT_NE(shared->GetOptions() & D3DXMESH_VB_SHARE, 0u);
  IDirect3DVertexBuffer9 *a = nullptr, *b = nullptr;
  grid->GetVertexBuffer(&a);
  shared->GetVertexBuffer(&b);
  EXPECT_EQ(a, b);
  // Each GetVertexBuffer call added a reference, so both must be released even though the pointers
  // are equal.
  a->Release();
  b->Release();
  EXPECT_EQ(Indices(shared), Indices(grid));
  // A write through one is seen through the other.
  PosNormal* v = nullptr;
  shared->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  v[3].z = 7;
  shared->UnlockVertexBuffer();
  EXPECT_FLOAT_EQ(Vertices(grid)[3].z, 7);
  ID3DXMesh* other = nullptr;
  // One buffer cannot hold two vertex layouts, so sharing is refused when the format differs.
  EXPECT_EQ(grid->CloneMeshFVF(D3DXMESH_VB_SHARE, D3DFVF_XYZ, &device, &other), D3DERR_INVALIDCALL);
  // Faces may move, shared vertices may not.
  EXPECT_EQ(shared->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // With the vertices left alone only this clone's own faces are rewritten, and the grid still
  // reads its data in the old places.
  EXPECT_EQ(shared->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_IGNOREVERTS, nullptr, nullptr, nullptr, nullptr),
            D3D_OK);
  EXPECT_FLOAT_EQ(Vertices(grid)[3].z, 7);
  shared->Release();
  grid->Release();
  // The shared buffer must survive the first Release and be freed by the second, neither earlier
  // nor twice.
  EXPECT_EQ(device.live, 0);
}
