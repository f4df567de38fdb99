// Meshes on the layer's own device: buffers in every pool, subsets drawn
// from the attribute table, the caller's shaders left bound.
#include <d3dx9.h>
#include <gtest/gtest.h>

#include "tests/platform/d3d9/test_device.h"

namespace {

// Tests build a mesh with TwoQuads, draw between BeginScene and EndScene, then read the target
// back. A subset is judged by the colour at one point inside a quad: x = 10 lies in the left one,
// x = 50 in the right one.
class MeshOnDevice : public d3d9test::DeviceTest {
 protected:
  // Two pretransformed quads side by side on the 64 x 64 target: the left
  // one subset 1 in red, the right one subset 0 in green; faces in the
  // buffer left first, so sorting by attribute moves them.
  ID3DXMesh* TwoQuads(DWORD options) {
    // The caller owns the returned mesh and has to Release it. The checks are EXPECT because
    // gtest's ASSERT macros return without a value and so do not compile in a function that
    // returns a pointer.
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(4, 8, options, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, device, &mesh), D3D_OK);
    // The fields have to follow the FVF: XYZRHW is four floats and DIFFUSE one D3DCOLOR, 20 bytes
    // a vertex.
    struct V {
      float x, y, z, rhw;
      D3DCOLOR color;
    };
    V* v = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), D3D_OK);
    for (int q = 0; q < 2; ++q) {
      // Quad 0 covers x from 0 to 32 and quad 1 from 32 to 64. The positions are already in
      // pixels, so no matrices have to be set.
      const float x0 = q * 32.0f, x1 = x0 + 32;
      const D3DCOLOR c = q == 0 ? 0xFFFF0000 : 0xFF00FF00;
      v[q * 4 + 0] = {x0, 0, 0.5f, 1, c};
      v[q * 4 + 1] = {x1, 0, 0.5f, 1, c};
      v[q * 4 + 2] = {x0, 64, 0.5f, 1, c};
      v[q * 4 + 3] = {x1, 64, 0.5f, 1, c};
    }
    mesh->UnlockVertexBuffer();
    void* ib = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(0, &ib), D3D_OK);
    // Both triangles of a quad run clockwise on the screen, which the default cull mode keeps; the
    // reverse order would draw nothing.
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    for (int k = 0; k < 12; ++k) {
      // The option decides the index width. Writing 16-bit values into a 32-bit buffer would pack
      // two indices into one slot.
      if (options & D3DXMESH_32BIT) {
        static_cast<uint32_t*>(ib)[k] = indices[k];
      } else {
        static_cast<uint16_t*>(ib)[k] = indices[k];
      }
    }
    mesh->UnlockIndexBuffer();
    DWORD* a = nullptr;
    mesh->LockAttributeBuffer(0, &a);
    // Faces 0 and 1 are the left quad, faces 2 and 3 the right one.
    a[0] = a[1] = 1;
    a[2] = a[3] = 0;
    mesh->UnlockAttributeBuffer();
    return mesh;
  }

  void Clear() { device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0); }
};

}  // namespace

TEST_F(MeshOnDevice, SubsetsDrawTheirOwnFacesFromEveryPool) {
  // Option 0 asks for the default pool. The last entry also takes the 32-bit index branch of
  // TwoQuads.
  for (DWORD options : {DWORD{D3DXMESH_SYSTEMMEM}, DWORD{D3DXMESH_MANAGED}, DWORD{0}, DWORD{D3DXMESH_WRITEONLY | D3DXMESH_32BIT}}) {
    ID3DXMesh* mesh = TwoQuads(options);
    ASSERT_NE(mesh, nullptr);
    // Three neighbours for each of the 4 faces, hence 12 entries.
    std::vector<DWORD> adjacency(12);
    ASSERT_EQ(mesh->GenerateAdjacency(0, adjacency.data()), D3D_OK);
    // ATTRSORT groups the faces by subset and leaves the attribute table that is checked below.
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                    adjacency.data(), nullptr, nullptr, nullptr),
              D3D_OK);
    DWORD size = 0;
    // With a null table the call only reports the number of entries, here one for each of the two
    // attributes.
    mesh->GetAttributeTable(nullptr, &size);
    EXPECT_EQ(size, 2u);
    Clear();
    device->BeginScene();
    ASSERT_EQ(mesh->DrawSubset(1), D3D_OK);
    device->EndScene();
    std::vector<uint32_t> pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 10, 30), 0xFF0000u) << options;
    // Still the clear colour, which shows that subset 1 did not bring the other quad's faces
    // along.
    EXPECT_EQ(Pixel(pixels, 50, 30), 0x000000u) << options;
    device->BeginScene();
    ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
    device->EndScene();
    pixels = ReadTarget();
    // The target is not cleared between the draws, so green here can only come from the second
    // one.
    EXPECT_EQ(Pixel(pixels, 50, 30), 0x00FF00u) << options;
    mesh->Release();
  }
}

// If DrawSubset replaced the pixel shader, the red and green vertex colours would show instead of
// blue. The mesh is not optimised first, so its faces are still in unsorted order.
TEST_F(MeshOnDevice, DrawSubsetLeavesTheBoundShadersInPlace) {
  ID3DXMesh* mesh = TwoQuads(D3DXMESH_MANAGED);
  IDirect3DPixelShader9* blue = PixelShader("ps_2_0\ndef c0, 0, 0, 1, 1\nmov oC0, c0\n");
  ASSERT_NE(blue, nullptr);
  device->SetPixelShader(blue);
  Clear();
  device->BeginScene();
  ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
  ASSERT_EQ(mesh->DrawSubset(1), D3D_OK);
  device->EndScene();
  const std::vector<uint32_t> pixels = ReadTarget();
  EXPECT_EQ(Pixel(pixels, 10, 30), 0x0000FFu);
  EXPECT_EQ(Pixel(pixels, 50, 30), 0x0000FFu);
  IDirect3DPixelShader9* bound = nullptr;
  device->GetPixelShader(&bound);
  // GetPixelShader adds a reference, so this pointer needs its own Release besides the one for
  // blue.
  EXPECT_EQ(bound, blue);
  bound->Release();
  device->SetPixelShader(nullptr);
  blue->Release();
  mesh->Release();
}

TEST_F(MeshOnDevice, TheLoadedTerrainIsCopiedToTheDefaultPool) {
  // The program's use: load to system memory, optimise, clone to the
  // device's default pool in the file's own format.
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  // The count that comes back is the number of materials, which serves as the number of subsets in
  // the drawing loop below.
  ASSERT_EQ(D3DXLoadMeshFromXA(FIXTURES_DIR "/xfile/scene_tzip.x", D3DXMESH_SYSTEMMEM, device, &adjacency, &materials,
                               nullptr, &count, &mesh),
            D3D_OK);
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                  static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr),
            D3D_OK);
  ID3DXMesh* onDevice = nullptr;
  // Option 0 places the clone in the default pool, while the source stays in system memory.
  ASSERT_EQ(mesh->CloneMeshFVF(0, mesh->GetFVF(), device, &onDevice), D3D_OK);
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(onDevice->GetVertexBuffer(&vb), D3D_OK);
  D3DVERTEXBUFFER_DESC desc;
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(desc.Size, onDevice->GetNumVertices() * onDevice->GetNumBytesPerVertex());
  vb->Release();
  device->BeginScene();
  // Only the return codes are checked; no pixels are read back.
  for (DWORD i = 0; i < count; ++i) EXPECT_EQ(onDevice->DrawSubset(i), D3D_OK);
  device->EndScene();
  onDevice->Release();
  adjacency->Release();
  materials->Release();
  mesh->Release();
}
