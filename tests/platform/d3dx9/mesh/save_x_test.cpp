/*
 * Checks that a mesh written to an .x file comes back unchanged. A fixture is loaded once, saved
 * as text, binary and compressed binary, and after each save the file is loaded again and compared
 * with the first load. Loaded holds what one load returns and releases it, and Bytes flattens a
 * mesh so that two of them compare in one step. Two saves that have to fail, on bad arguments and
 * on a missing folder, close the test.
 */
#include <d3dx9.h>
#include <d3dx9xof.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_device.h"

namespace {

// Meant for one Load per object: a second call would overwrite the pointers without releasing what
// they held.
struct Loaded {
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  ID3DXBuffer* effects = nullptr;
  DWORD count = 0;
  HRESULT Load(const std::string& path, IDirect3DDevice9* device) {
    return D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency, &materials, &effects, &count, &mesh);
  }
  // Members that were not filled stay null and are skipped, so an object whose load failed or
  // never ran can be destroyed too.
  ~Loaded() {
    for (IUnknown* p : std::initializer_list<IUnknown*>{mesh, adjacency, materials, effects})
      if (p) p->Release();
  }
};

// Joins vertices, indices and attributes in that order.
std::vector<uint8_t> Bytes(ID3DXMesh* mesh) {
  void* data = nullptr;
  mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
  std::vector<uint8_t> out(static_cast<uint8_t*>(data),
                           static_cast<uint8_t*>(data) + mesh->GetNumVertices() * mesh->GetNumBytesPerVertex());
  mesh->UnlockVertexBuffer();
  mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
  // Six bytes a face are three 16-bit indices, which fits because Load does not ask for
  // D3DXMESH_32BIT.
  out.insert(out.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + mesh->GetNumFaces() * 6);
  mesh->UnlockIndexBuffer();
  DWORD* a = nullptr;
  mesh->LockAttributeBuffer(D3DLOCK_READONLY, &a);
  // The end is computed on the DWORD pointer before the cast, so it covers four bytes a face.
  out.insert(out.end(), reinterpret_cast<uint8_t*>(a), reinterpret_cast<uint8_t*>(a + mesh->GetNumFaces()));
  mesh->UnlockAttributeBuffer();
  return out;
}

}  // namespace

TEST(SaveMeshToX, WhatIsSavedLoadsBackAsTheSameMesh) {
  FakeDevice device;
  Loaded original;
  ASSERT_EQ(original.Load(FIXTURES_DIR "/xfile/scene.x", &device), D3D_OK);
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char dir[] = "/tmp/save_x_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (DWORD format : {DWORD{D3DXF_FILEFORMAT_TEXT}, DWORD{D3DXF_FILEFORMAT_BINARY},
                       DWORD{D3DXF_FILEFORMAT_BINARY | D3DXF_FILEFORMAT_COMPRESSED}}) {
    const std::string path = std::string(dir) + "/mesh.x";
    ASSERT_EQ(D3DXSaveMeshToXA(path.c_str(), original.mesh, static_cast<DWORD*>(original.adjacency->GetBufferPointer()),
                               static_cast<D3DXMATERIAL*>(original.materials->GetBufferPointer()),
                               static_cast<D3DXEFFECTINSTANCE*>(original.effects->GetBufferPointer()), original.count,
                               format),
              D3D_OK);
    // Declared inside the loop, so each format starts with null pointers and frees its own load.
    Loaded again;
    ASSERT_EQ(again.Load(path, &device), D3D_OK) << format;
    EXPECT_EQ(again.mesh->GetFVF(), original.mesh->GetFVF());
    EXPECT_EQ(Bytes(again.mesh), Bytes(original.mesh)) << format;
    ASSERT_EQ(again.count, 3u);
    const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(again.materials->GetBufferPointer());
    EXPECT_STREQ(m[0].pTextureFilename, "Tex\\red.bmp");
    // A material without a texture has to come back with a null name, not an empty string.
    EXPECT_EQ(m[1].pTextureFilename, nullptr);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Power, 8);
    EXPECT_EQ(std::memcmp(again.adjacency->GetBufferPointer(), original.adjacency->GetBufferPointer(),
                          original.adjacency->GetBufferSize()),
              0);
    unlink(path.c_str());
  }
  // rmdir needs an empty folder, which is why each pass unlinks its file.
  rmdir(dir);
  // Two materials are announced but none given. The next save announces none, so its null pointers
  // are accepted and it gets as far as opening the file.
  EXPECT_EQ(D3DXSaveMeshToXA("x.x", original.mesh, nullptr, nullptr, nullptr, 2, D3DXF_FILEFORMAT_TEXT),
            D3DERR_INVALIDCALL);
  testing::internal::CaptureStderr();
  EXPECT_EQ(D3DXSaveMeshToXA("/no/such/folder/x.x", original.mesh, nullptr, nullptr, nullptr, 0, D3DXF_FILEFORMAT_TEXT),
            E_FAIL);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the file"), std::string::npos);
}
