/*
 * Checks how .x files turn into D3DX meshes, from fixture files, from text built in the test and
 * from single data objects of the file API. A FakeDevice takes the place of the graphics device,
 * and its counters tell whether a load gave everything back. Most tests load into a Loaded, which
 * holds the outputs and releases them when it goes out of scope, so the device is declared before
 * it. Its accessors lock a buffer, copy it out and unlock it, and the tests compare those copies.
 */
#include <d3dx9.h>
#include <d3dx9xof.h>
#include <gtest/gtest.h>
#include <rmxftmpl.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_device.h"
#include "win32/kernel/files.h"

namespace {

std::string FixturePath(const char* name) { return std::string(FIXTURES_DIR) + "/xfile/" + name; }

// Matches the vertex format of position, normal, diffuse colour and one texture coordinate pair:
// 12 + 12 + 4 + 8 = 36 bytes. Vertices() casts the locked buffer to this type, so it only fits
// meshes with exactly that format.
struct Vertex {
  float x, y, z, nx, ny, nz;
  DWORD color;
  float u, v;
};
static_assert(sizeof(Vertex) == 36);

// Owns one reference to each interface it holds. Hand it on by pointer: a copy would release the
// same references a second time.
struct Loaded {
  HRESULT hr = E_FAIL;
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  ID3DXBuffer* effects = nullptr;
  DWORD materialCount = 0;
  // Outputs that a test did not ask for, or that a failed load left null, are skipped. A test that
  // expects device.live to be 0 after a successful load must let this run first.
  ~Loaded() {
    for (IUnknown* p : std::initializer_list<IUnknown*>{mesh, adjacency, materials, effects})
      if (p) p->Release();
  }
  // Needs a loaded mesh laid out as Vertex. The copy is made before the unlock, because the locked
  // pointer may not be used afterwards.
  std::vector<Vertex> Vertices() {
    void* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::vector<Vertex> out(static_cast<Vertex*>(data), static_cast<Vertex*>(data) + mesh->GetNumVertices());
    mesh->UnlockVertexBuffer();
    return out;
  }
  // Gives three indices per face, widened to 32 bits, so that tests compare the same type whatever
  // the mesh stores.
  std::vector<uint32_t> Indices() {
    void* data = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::vector<uint32_t> out(mesh->GetNumFaces() * 3);
    // The mesh's own option bit decides the element width. Read at the wrong width, the 16-bit
    // indices 0, 1 would come out as the single value 65536.
    const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = wide ? static_cast<uint32_t*>(data)[i] : static_cast<uint16_t*>(data)[i];
    mesh->UnlockIndexBuffer();
    return out;
  }
  std::vector<DWORD> Attributes() {
    DWORD* data = nullptr;
    EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::vector<DWORD> out(data, data + mesh->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    return out;
  }
};

void LoadFile(const char* name, FakeDevice* device, Loaded* out, DWORD options = D3DXMESH_SYSTEMMEM) {
  out->hr = D3DXLoadMeshFromXA(FixturePath(name).c_str(), options, device, &out->adjacency, &out->materials,
                               &out->effects, &out->materialCount, &out->mesh);
}

void LoadText(const std::string& text, FakeDevice* device, Loaded* out) {
  out->hr = D3DXLoadMeshFromXInMemory(text.data(), static_cast<DWORD>(text.size()), D3DXMESH_SYSTEMMEM, device,
                                      &out->adjacency, &out->materials, nullptr, &out->materialCount, &out->mesh);
}

}  // namespace

// Two meshes, one below frames and one outside them, become a single mesh with one vertex format
// and one material array. Quad comes first, the loose triangle after it.
TEST(LoadMeshFromX, MergesTheFramesMeshesWithTheirTransforms) {
  FakeDevice device;
  {
    // The inner block lets Loaded release its references before the device's counters are read at
    // the end.
    Loaded l;
    LoadFile("scene.x", &device, &l);
    ASSERT_EQ(l.hr, D3D_OK);
    ID3DXMesh* mesh = l.mesh;
    EXPECT_EQ(mesh->GetFVF(), DWORD{D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1});
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 36u);
    EXPECT_EQ(mesh->GetOptions(), DWORD{D3DXMESH_SYSTEMMEM});
    // The quad and the triangle of "Quad" (vertices 1 and 2 split for
    // their second normal), then the loose triangle.
    ASSERT_EQ(mesh->GetNumVertices(), 10u);
    // Quad has 5 vertices in the file and gains 2 copies, the loose triangle adds 3, so 10. Its
    // four-cornered face becomes two triangles, which with its triangle and the loose one makes 4
    // faces.
    ASSERT_EQ(mesh->GetNumFaces(), 4u);
    // The four-cornered face is cut as a fan from its first corner: 0,1,2 and 0,2,3. The next face
    // uses 5 and 6, the copies of vertices 1 and 2, around the unsplit vertex 4.
    EXPECT_EQ(l.Indices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 5, 4, 6, 7, 8, 9}));
    // Both halves of the four-cornered face keep its material 0. The loose triangle's material is
    // numbered after Quad's two and becomes 2.
    EXPECT_EQ(l.Attributes(), (std::vector<DWORD>{0, 0, 1, 2}));

    const std::vector<Vertex> v = l.Vertices();
    // Child's scale 2 and lift 5, then Root's shift 10.
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[0].y, 5);
    // The file has x = 2 here: 2 * 2 + 10 = 14. With the parent's matrix applied first it would be
    // (2 + 10) * 2 = 24.
    EXPECT_FLOAT_EQ(v[4].x, 14);
    EXPECT_FLOAT_EQ(v[4].y, 6);
    EXPECT_FLOAT_EQ(v[5].x, v[1].x);
    EXPECT_FLOAT_EQ(v[7].z, 5);  // the loose mesh is not transformed
    EXPECT_FLOAT_EQ(v[0].nz, -1);
    EXPECT_FLOAT_EQ(v[4].nz, 1);
    EXPECT_FLOAT_EQ(v[5].nz, 1);
    EXPECT_FLOAT_EQ(v[1].nz, -1);
    // A sum of squares is 0 only if each component is, so this vertex of the loose triangle
    // carries a zero normal in the format it shares with Quad, not one computed from its face.
    EXPECT_FLOAT_EQ(v[8].nx * v[8].nx + v[8].ny * v[8].ny + v[8].nz * v[8].nz, 0);
    EXPECT_FLOAT_EQ(v[1].u, 1);
    EXPECT_FLOAT_EQ(v[1].v, 1);
    EXPECT_FLOAT_EQ(v[6].u, 1);
    EXPECT_FLOAT_EQ(v[6].v, 0);
    EXPECT_FLOAT_EQ(v[4].u, 0.5f);
    EXPECT_EQ(v[0].color, 0xFFFF0000u);
    EXPECT_EQ(v[4].color, 0x800000FFu);
    EXPECT_EQ(v[2].color, 0xFFFFFFFFu);
    EXPECT_EQ(v[9].color, 0xFFFFFFFFu);

    ASSERT_EQ(l.materialCount, 3u);
    const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
    EXPECT_STREQ(m[0].pTextureFilename, "Tex\\red.bmp");
    EXPECT_EQ(m[1].pTextureFilename, nullptr);
    EXPECT_STREQ(m[2].pTextureFilename, "green.png");
    EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.r, 1);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.g, 0);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Power, 8);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Specular.g, 0.5f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Emissive.b, 0.1f);
    EXPECT_FLOAT_EQ(m[1].MatD3D.Diffuse.b, 1);
    EXPECT_FLOAT_EQ(m[2].MatD3D.Power, 4);

    // Faces across the split vertices are still neighbours.
    const DWORD* adj = static_cast<const DWORD*>(l.adjacency->GetBufferPointer());
    // Entry 3 * f + e is the face across edge e of face f, or UNUSED32 at a border. Face 0 is
    // 0,1,2: its edge 1-2 meets face 2 (5,4,6) by position and its edge 2-0 meets face 1, giving
    // UNUSED32, 2, 1. Entry 8 leads back from face 2 to face 0.
    ASSERT_EQ(l.adjacency->GetBufferSize(), 4 * 3 * sizeof(DWORD));
    EXPECT_EQ(std::vector<DWORD>(adj, adj + 12),
              (std::vector<DWORD>{UNUSED32, 2, 1, 0, UNUSED32, UNUSED32, UNUSED32, UNUSED32, 0, UNUSED32, UNUSED32, UNUSED32}));

    DWORD tableSize = 0;
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &tableSize), D3D_OK);
    ASSERT_EQ(tableSize, 3u);
    D3DXATTRIBUTERANGE table[3];
    mesh->GetAttributeTable(table, &tableSize);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 2u);
    EXPECT_EQ(table[1].FaceCount, 1u);
    // Face 2 uses the indices 5, 4, 6, so the range starts at the lowest, 4, and spans 3 vertices.
    EXPECT_EQ(table[1].VertexStart, 4u);
    EXPECT_EQ(table[1].VertexCount, 3u);

    // Materials without an effect still have an entry here, with a null name and no defaults.
    const D3DXEFFECTINSTANCE* fx = static_cast<const D3DXEFFECTINSTANCE*>(l.effects->GetBufferPointer());
    EXPECT_EQ(fx[0].pEffectFilename, nullptr);
    EXPECT_EQ(fx[2].NumDefaults, 0u);
  }
  EXPECT_EQ(device.live, 0);
  EXPECT_EQ(device.refs, 1u);
}

TEST(LoadMeshFromX, EveryVariantGivesTheSameMesh) {
  FakeDevice device;
  Loaded text;
  LoadFile("scene.x", &device, &text);
  ASSERT_EQ(text.hr, D3D_OK);
  const std::vector<Vertex> vertices = text.Vertices();
  for (const char* file : {"scene_bin.x", "scene_tzip.x", "scene_bzip.x", "scene_bin64.x", "scene_txt64.x"}) {
    Loaded l;
    LoadFile(file, &device, &l);
    ASSERT_EQ(l.hr, D3D_OK) << file;
    // Equal counts come first because the memcmp below reads vertices.size() entries from both
    // sides. It compares bit for bit, without a tolerance, which works as the nine 4-byte fields
    // of Vertex leave no padding.
    ASSERT_EQ(l.mesh->GetNumVertices(), vertices.size()) << file;
    EXPECT_EQ(std::memcmp(l.Vertices().data(), vertices.data(), vertices.size() * sizeof(Vertex)), 0) << file;
    EXPECT_EQ(l.Indices(), text.Indices()) << file;
    EXPECT_EQ(l.Attributes(), text.Attributes()) << file;
    EXPECT_EQ(l.materialCount, 3u) << file;
  }
}

TEST(LoadMeshFromX, MeshWithoutMaterialsGetsOnePlainMaterialAndSixteenBitIndices) {
  FakeDevice device;
  Loaded l;
  LoadText("xof 0303txt 0032\nMesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }", &device, &l);
  ASSERT_EQ(l.hr, D3D_OK);
  EXPECT_EQ(l.mesh->GetFVF(), DWORD{D3DFVF_XYZ});
  EXPECT_EQ(l.mesh->GetNumFaces(), 2u);
  ASSERT_EQ(l.materialCount, 1u);
  const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
  EXPECT_EQ(m[0].pTextureFilename, nullptr);
  const D3DMATERIAL9& d = m[0].MatD3D;
  EXPECT_EQ(std::vector<float>({d.Diffuse.r, d.Diffuse.g, d.Diffuse.b, d.Diffuse.a}),
            (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(std::vector<float>({d.Ambient.r, d.Specular.g, d.Emissive.b, d.Power}), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(l.mesh->GetOptions() & D3DXMESH_32BIT, 0u);
  EXPECT_EQ(l.Indices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

// 90000 vertices need indices up to 89999, while 16 bits end at 65535. The single face uses high
// ones, which would wrap if stored narrow: 89999 would come back as 24463.
TEST(LoadMeshFromX, LargeMeshesGetThirtyTwoBitIndices) {
  // 300 x 300 vertices: more than 16-bit indices reach.
  const int n = 300;
  std::string text = "xof 0303txt 0032\nMesh {\n" + std::to_string(n * n) + ";\n";
  for (int i = 0; i < n * n; ++i) text += std::to_string(i % n) + ";" + std::to_string(i / n) + ";0;" + (i + 1 < n * n ? "," : ";") + "\n";
  text += "1;\n3;" + std::to_string(n * n - 1) + "," + std::to_string(n * n - 2) + "," + std::to_string(n * n - n) + ";;\n}\n";
  FakeDevice device;
  Loaded l;
  LoadText(text, &device, &l);
  ASSERT_EQ(l.hr, D3D_OK);
  EXPECT_NE(l.mesh->GetOptions() & D3DXMESH_32BIT, 0u);
  EXPECT_EQ(l.Indices(), (std::vector<uint32_t>{n * n - 1, n * n - 2, n * n - n}));
}

TEST(LoadMeshFromX, BrokenMeshesFailWithOneLineNamingThePlace) {
  struct Case {
    const char* text;
    HRESULT code;
    const char* message;
  };
  const Case cases[] = {
      {"xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,3;;\n}", D3DXERR_INVALIDDATA,
       "D3DX: <memory>(5): face 0 uses vertex 3 of 3\n"},
      {"xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 2;0,1;;\n}", D3DXERR_INVALIDDATA,
       "D3DX: <memory>(5): face 0 has fewer than 3 vertices\n"},
      {"xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,2;;\n MeshNormals {\n 1; 0;0;1;;\n 2; 3;0,0,0;, 3;0,0,0;;\n }\n}",
       D3DXERR_INVALIDDATA, "D3DX: <memory>(6): in 'MeshNormals': MeshNormals has 2 faces for 1 mesh faces\n"},
      {"xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,2;;\n MeshNormals {\n 1; 0;0;1;;\n 1; 3;0,0,1;;\n }\n}",
       D3DXERR_INVALIDDATA, "D3DX: <memory>(8): face 0 uses normal 1 of 1\n"},
      {"xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,2;;\n MeshTextureCoords { 2; 0;0;, 1;1;; }\n}",
       D3DXERR_INVALIDDATA, "coordinates for 3 vertices"},
      {"xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,2;;\n MeshMaterialList { 1; 1; 1;; { Nowhere } }\n}",
       D3DXERR_INVALIDDATA, "face 0 uses material 1 of 1"},
      {"xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; { Nowhere } }\n}",
       D3DXERR_INVALIDDATA, "D3DX: <memory>(6): reference to an unknown material 'Nowhere'\n"},
      {"xof 0303txt 0032\nMesh {\n 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,2;;\n MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;;0;0;0;0;;0;0;0;; } }\n}",
       D3DXERR_INVALIDDATA, "names 2 materials but holds 1"},
      {"xof 0303txt 0032\nHeader { 1; 0; 1; }\n", D3DXERR_LOADEDMESHASNODATA, "D3DX: <memory>: the file holds no mesh with faces\n"},
      {"xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1 2;; }", D3DXFERR_PARSEERROR,
       "D3DX: <memory>(3): expected ';' or ',' between two values"},
      {"xof 0303bin 0032\x01\x00", D3DXFERR_PARSEERROR, "D3DX: <memory> (byte 0): file ends inside"},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    Loaded l;
    testing::internal::CaptureStderr();
    // strlen stops at the zero byte inside the binary case: 16 header bytes and the 0x01 make 17.
    // Adding 2 takes in that zero and the literal's terminator. A text case must not contain the
    // letters bin, or the length would reach past its literal.
    l.hr = D3DXLoadMeshFromXInMemory(c.text, static_cast<DWORD>(std::strlen(c.text) + (std::strstr(c.text, "bin") ? 2 : 0)),
                                     D3DXMESH_SYSTEMMEM, &device, &l.adjacency, &l.materials, &l.effects,
                                     &l.materialCount, &l.mesh);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(l.hr, c.code) << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\ngot: " << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(l.mesh, nullptr);
    EXPECT_EQ(l.adjacency, nullptr);
    EXPECT_EQ(l.materials, nullptr);
    EXPECT_EQ(l.materialCount, 0u);
    // Loaded is still alive here, so the failed load itself must have given back what it made.
    EXPECT_EQ(device.live, 0);
  }
}

TEST(LoadMeshFromX, MissingFileAndBadArguments) {
  FakeDevice device;
  ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(D3DXLoadMeshFromXA("no\\such.x", 0, &device, nullptr, nullptr, nullptr, nullptr, &mesh), D3DXFERR_FILENOTFOUND);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no\\such.x: cannot open the file"), std::string::npos);
  EXPECT_EQ(mesh, nullptr);
  // The device and the mesh output are required, even with a readable file; the other outputs may
  // be null.
  EXPECT_EQ(D3DXLoadMeshFromXA(FixturePath("scene.x").c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, &mesh),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadMeshFromXA(FixturePath("scene.x").c_str(), 0, &device, nullptr, nullptr, nullptr, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  // Windows separators and odd case in the name.
  std::string windows = FixturePath("SCENE_BIN.X");
  // The whole path is turned to backslashes, directories included, and the load must still find
  // the file.
  for (char& c : windows)
    if (c == '/') c = '\\';
  ASSERT_EQ(D3DXLoadMeshFromXA(windows.c_str(), D3DXMESH_MANAGED, &device, nullptr, nullptr, nullptr, nullptr, &mesh), D3D_OK);
  EXPECT_EQ(mesh->GetNumFaces(), 4u);
  mesh->Release();
}

TEST(LoadMeshFromX, EffectInstancesCarryTheirDefaults) {
  const char* text =
      "xof 0303txt 0032\n"
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
      " MeshMaterialList { 1; 1; 0;;\n"
      "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
      "   EffectInstance { \"shade.fx\";\n"
      "    EffectParamString { \"Map\"; \"rock.png\"; }\n"
      "    EffectParamDWord { \"Passes\"; 2; }\n"
      "    EffectParamFloats { \"Tint\"; 3; 0.5, 0.25, 1.0; }\n"
      "   }\n"
      "  }\n"
      " }\n"
      "}\n";
  FakeDevice device;
  Loaded l;
  l.hr = D3DXLoadMeshFromXInMemory(text, static_cast<DWORD>(std::strlen(text)), 0, &device, nullptr, nullptr,
                                   &l.effects, &l.materialCount, &l.mesh);
  ASSERT_EQ(l.hr, D3D_OK);
  const D3DXEFFECTINSTANCE* fx = static_cast<const D3DXEFFECTINSTANCE*>(l.effects->GetBufferPointer());
  EXPECT_STREQ(fx[0].pEffectFilename, "shade.fx");
  ASSERT_EQ(fx[0].NumDefaults, 3u);
  EXPECT_STREQ(fx[0].pDefaults[0].pParamName, "Map");
  EXPECT_EQ(fx[0].pDefaults[0].Type, D3DXEDT_STRING);
  EXPECT_STREQ(static_cast<const char*>(fx[0].pDefaults[0].pValue), "rock.png");
  EXPECT_EQ(*static_cast<const DWORD*>(fx[0].pDefaults[1].pValue), 2u);
  ASSERT_EQ(fx[0].pDefaults[2].NumBytes, 12u);
  EXPECT_FLOAT_EQ(static_cast<const float*>(fx[0].pDefaults[2].pValue)[1], 0.25f);
}

TEST(LoadMeshFromX, TheProgramsTerrainLoads) {
  const std::string path = std::string(MEDIA_DIR) + "/map.x";
  std::vector<uint8_t> bytes;
  // Reads the file only to learn whether it is there; the load below opens it again by path.
  if (!winlin::ReadWholeFile(path.c_str(), &bytes)) GTEST_SKIP() << "no " << path;
  FakeDevice device;
  Loaded l;
  l.hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, &device, &l.adjacency, &l.materials, nullptr,
                            &l.materialCount, &l.mesh);
  ASSERT_EQ(l.hr, D3D_OK);
  EXPECT_GT(l.mesh->GetNumFaces(), 0u);
  EXPECT_GE(l.materialCount, 1u);
  EXPECT_NE(l.mesh->GetFVF() & D3DFVF_XYZ, 0u);
}

// A damaged file may still load, say if the byte lies in a coordinate, so each load is held to one
// of two outcomes: all outputs empty and one line on stderr, or a complete mesh.
TEST(LoadMeshFromX, CorruptedBytesNeverCrashOrLeaveHalfAMesh) {
  // Each byte of the binary and compressed files (every third of the
  // text one) in turn set to a value that breaks counts and tokens.
  FakeDevice device;
  for (const char* file : {"scene_bin.x", "scene_bzip.x", "scene_tzip.x", "scene.x"}) {
    std::vector<uint8_t> whole;
    ASSERT_TRUE(winlin::ReadWholeFile(FixturePath(file).c_str(), &whole));
    // The step of 3 is odd, so the text file too meets even and odd offsets and therefore both
    // masks below.
    const size_t step = std::strcmp(file, "scene.x") == 0 ? 3 : 1;
    int failures = 0;
    for (size_t at = 0; at < whole.size(); at += step) {
      std::vector<uint8_t> bytes = whole;
      // Neither mask is zero, so the byte changes whatever it was: 0x03 becomes 0x83 at an even
      // offset and 0xFC at an odd one.
      bytes[at] ^= (at % 2) ? 0xFF : 0x80;
      Loaded l;
      testing::internal::CaptureStderr();
      l.hr = D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), D3DXMESH_SYSTEMMEM, &device,
                                       &l.adjacency, &l.materials, &l.effects, &l.materialCount, &l.mesh);
      const std::string out = testing::internal::GetCapturedStderr();
      if (FAILED(l.hr)) {
        ++failures;
        ASSERT_TRUE(!l.mesh && !l.adjacency && !l.materials && !l.effects && l.materialCount == 0) << file << " " << at;
        ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << file << " " << at << ": " << out;
      } else {
        ASSERT_TRUE(l.mesh && l.adjacency && l.materials && l.materialCount > 0) << file << " " << at;
        ASSERT_EQ(l.adjacency->GetBufferSize(), l.mesh->GetNumFaces() * 3 * sizeof(DWORD));
      }
    }
    // Catches a loader that accepts everything, in which case the checks for failure above would
    // not have run.
    EXPECT_GT(failures, 0) << file;
  }
  EXPECT_EQ(device.live, 0);
}

// Loads Quad alone through its data object, so the loose triangle's 3 vertices, 1 face and 1
// material are missing from the totals.
TEST(LoadMeshFromX, OneMeshEnumeratedThroughTheFileApi) {
  ID3DXFile* file = nullptr;
  ASSERT_EQ(D3DXFileCreate(&file), S_OK);
  ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
  ID3DXFileEnumObject* e = nullptr;
  ASSERT_EQ(file->CreateEnumObject(FixturePath("scene_bin.x").c_str(), D3DXF_FILELOAD_FROMFILE, &e), S_OK);
  ID3DXFileData* quad = nullptr;
  ASSERT_EQ(e->GetDataObjectByName("Quad", &quad), S_OK);
  FakeDevice device;
  Loaded l;
  l.hr = D3DXLoadMeshFromXof(quad, D3DXMESH_MANAGED, &device, &l.adjacency, &l.materials, nullptr, &l.materialCount,
                             &l.mesh);
  ASSERT_EQ(l.hr, D3D_OK);
  EXPECT_EQ(l.mesh->GetNumVertices(), 7u);
  EXPECT_EQ(l.mesh->GetNumFaces(), 3u);
  EXPECT_EQ(l.materialCount, 2u);
  // The whole-file load turns the same x into 14.
  EXPECT_FLOAT_EQ(l.Vertices()[4].x, 2);  // the frames' matrices are the caller's business
  ID3DXFileData* header = nullptr;
  ASSERT_EQ(e->GetChild(0, &header), S_OK);
  ID3DXMesh* none = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(D3DXLoadMeshFromXof(header, 0, &device, nullptr, nullptr, nullptr, nullptr, &none), D3DXERR_INVALIDDATA);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("'Header' is not a Mesh"), std::string::npos);
  EXPECT_EQ(none, nullptr);
  for (IUnknown* p : std::initializer_list<IUnknown*>{header, quad, e, file}) p->Release();
}

// The mesh of nested.x lies under Outer (moved by 10 in x) and Inner (scaled
// by 2, moved by 5 in y): each vertex goes through Inner, then Outer. It has
// no material list, so it gets the default material. Every form our tool
// writes of it loads the same.
TEST(LoadMeshFromX, NestedFramesCombineChildTimesParentInEveryForm) {
  FakeDevice device;
  for (const char* file : {"nested.x", "nested_bin.x", "nested_bin2.x", "nested_bzip2.x", "nested_stray.x"}) {
    Loaded l;
    LoadFile(file, &device, &l);
    ASSERT_EQ(l.hr, D3D_OK) << file;
    ASSERT_EQ(l.mesh->GetNumVertices(), 3u);
    void* data = nullptr;
    ASSERT_EQ(l.mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    const float* p = static_cast<const float*>(data);
    // The second vertex, (1, 0, 0), becomes (2, 5, 0) in Inner and (12, 5, 0) in Outer. Taking
    // Outer first would give x = (1 + 10) * 2 = 22.
    EXPECT_EQ(std::vector<float>(p, p + 9), (std::vector<float>{10, 5, 0, 12, 5, 0, 10, 7, 0})) << file;
    l.mesh->UnlockVertexBuffer();
    ASSERT_EQ(l.materialCount, 1u);
    const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
    EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.g, 0.5f) << file;
    EXPECT_EQ(m[0].pTextureFilename, nullptr);
    const D3DXEFFECTINSTANCE* fx = static_cast<const D3DXEFFECTINSTANCE*>(l.effects->GetBufferPointer());
    EXPECT_EQ(fx[0].pEffectFilename, nullptr);
    EXPECT_EQ(fx[0].NumDefaults, 0u);
  }
}

// A Mesh data object with its skin: skinned.x's Body (inside Root) has two
// bones, scene.x's Quad one; nested.x's Triangle has none and gets a skin
// without bones.
TEST(LoadMeshFromX, SkinMeshEnumeratedThroughTheFileApi) {
  ID3DXFile* file = nullptr;
  ASSERT_EQ(D3DXFileCreate(&file), S_OK);
  ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
  FakeDevice device;
  const struct {
    const char* file;
    const char* mesh;
    DWORD bones;
    const char* lastBone;
  } kCases[] = {{"skinned_bin.x", "Body", 2, "Bone2"}, {"scene_bin.x", "Quad", 1, "Root"},
                {"nested_bin.x", "Triangle", 0, nullptr}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    ID3DXFileEnumObject* e = nullptr;
    ASSERT_EQ(file->CreateEnumObject(FixturePath(c.file).c_str(), D3DXF_FILELOAD_FROMFILE, &e), S_OK);
    ID3DXFileData* data = nullptr;
    ASSERT_EQ(e->GetDataObjectByName(c.mesh, &data), S_OK);
    ID3DXSkinInfo* skin = nullptr;
    ID3DXMesh* mesh = nullptr;
    DWORD materials = 0;
    ASSERT_EQ(D3DXLoadSkinMeshFromXof(data, D3DXMESH_MANAGED, &device, nullptr, nullptr, nullptr, &materials, &skin,
                                      &mesh),
              D3D_OK);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetNumBones(), c.bones);
    EXPECT_EQ(skin->GetFVF(), mesh->GetFVF());
    // Without the test for zero, bones - 1 would wrap to 4294967295. EXPECT_STREQ takes two null
    // pointers as equal, which covers the case without bones.
    EXPECT_STREQ(c.bones ? skin->GetBoneName(c.bones - 1) : nullptr, c.lastBone);
    skin->Release();
    mesh->Release();
    // The skin output is required, unlike the others passed as null. The call must fail, so mesh,
    // released above, gets no new reference to give back.
    EXPECT_EQ(D3DXLoadSkinMeshFromXof(data, 0, &device, nullptr, nullptr, nullptr, nullptr, nullptr, &mesh),
              D3DERR_INVALIDCALL);
    data->Release();
    e->Release();
  }
  file->Release();
  EXPECT_EQ(device.live, 0);
}
