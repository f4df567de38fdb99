// CMeshObject on the layer's D3DX: loading with materials and textures found
// by the media search, the device copy across resets, and release.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "mesh/mesh_object.h"
#include "tests/mesh/bitmap_file.h"
#include "tests/scene/test_device.h"

namespace fs = std::filesystem;

namespace {

using scenetest::TestDevice;

// A quad of two faces, one per material: the first names a texture that
// exists, the second one that does not.
const char kTwoMaterials[] = R"(xof 0303txt 0032
Mesh Quad {
 4;
 -1.0;0.0;1.0;, 1.0;0.0;1.0;, -1.0;0.0;-1.0;, 1.0;0.0;-1.0;;
 2;
 3;2,0,1;, 3;2,1,3;;
 MeshMaterialList {
  2; 2; 0, 1;;
  Material { 1.0;0.5;0.25;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
   TextureFilename { "textures\\checker.bmp"; } }
  Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
   TextureFilename { "missing.bmp"; } }
 }
 MeshNormals { 1; 0.0;1.0;0.0;; 2; 3;0,0,0;, 3;0,0,0;; }
 MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;, 1.0;1.0;; }
}
)";

// One triangle whose material names no texture.
const char kUntextured[] = R"(xof 0303txt 0032
Mesh Tri {
 3;
 0.0;0.0;0.0;, 0.0;0.0;1.0;, 1.0;0.0;0.0;;
 1;
 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
}
)";

// A 2 x 2 bitmap: white and black above, red and white below.
void WriteBitmap(const fs::path& path) {
  // The list must have exactly 2 * 2 entries, or the writer returns before it creates the file.
  // Each row has 6 bytes of colour padded to 8, so the file is 14 + 40 + 16 = 70 bytes long.
  meshtest::WriteBitmap24(path, 2, 2, {0xFFFFFF, 0x000000, 0xFF0000, 0xFFFFFF});
}

// Gives each test a folder tree of its own: `work` is the current directory, `sdk/Media` plays the
// SDK's media folder, and a registry file tells the media search where `sdk` lies. Files can so be
// placed either beside the program or where only the search finds them.
class MeshObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(d.device, nullptr);
    // The process id keeps test processes that run at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("scene-mesh-" + std::to_string(getpid()));
    fs::create_directories(root / "work");
    fs::create_directories(root / "sdk" / "Media");
    // Remembered before the directory changes, because TearDown() has to return there.
    old = fs::current_path();
    fs::current_path(root / "work");
    registry = root / "registry.reg";
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before anything can read it.
    std::ofstream(registry) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n"
                            << "\"DX9SDK Samples Path\"=\"" << (root / "sdk").string() << "\"\n";
    setenv("WINLIN_REGISTRY", registry.c_str(), 1);
  }
  void TearDown() override {
    // Leave the tree before deleting it, or the process would be left in a directory that no
    // longer exists.
    fs::current_path(old);
    fs::remove_all(root);
    unsetenv("WINLIN_REGISTRY");
  }
  // The temporary stream closes the file before the function returns, so a mesh can be loaded from
  // it at once. Relative paths land in `work`.
  void Write(const fs::path& path, const char* text) { std::ofstream(path) << text; }

  // As a member of the fixture the device outlives the meshes, which are local to the test bodies.
  TestDevice d{64, 64};
  fs::path root, old, registry;
};

TEST_F(MeshObjectTest, NameIsKeptToItsBuffer) {
  // Of the 600 characters 511 are kept, which with the terminator makes 512; the last 89 are
  // dropped.
  std::string longName(600, 'n');
  CMeshObject mesh(longName.c_str());
  EXPECT_EQ(std::string(mesh.meshName), std::string(511, 'n'));
  CMeshObject named("CD3DFile_Mesh");
  EXPECT_STREQ(named.meshName, "CD3DFile_Mesh");
  EXPECT_EQ(named.pSourceMesh, nullptr);
  EXPECT_EQ(named.materialCount, 0u);
}

TEST_F(MeshObjectTest, LoadsMaterialsAndTexturesFromTheMediaFolder) {
  // The mesh and its texture lie in the SDK media folder, not beside the program.
  Write(root / "sdk" / "Media" / "quad.x", kTwoMaterials);
  // The mesh file asks for "checker.bmp" inside a `textures` folder, but here it lies directly in
  // the media folder, so it is found only if the folder part is dropped.
  WriteBitmap(root / "sdk" / "Media" / "checker.bmp");
  // The name is just a label; the file to load is given to Create().
  CMeshObject mesh("quad");
  ASSERT_EQ(mesh.Create(d.device, "quad.x"), S_OK);
  ASSERT_NE(mesh.pSourceMesh, nullptr);
  EXPECT_EQ(mesh.pSourceMesh->GetNumFaces(), 2u);
  ASSERT_EQ(mesh.materialCount, 2u);
  ASSERT_NE(mesh.pMaterialList, nullptr);
  // The values come from the first material of the file: the green part of 1.0;0.5;0.25 and the
  // power 8.0.
  EXPECT_FLOAT_EQ(mesh.pMaterialList[0].Diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(mesh.pMaterialList[0].Power, 8.0f);
  EXPECT_FLOAT_EQ(mesh.pMaterialList[1].Diffuse.g, 1.0f);
  ASSERT_NE(mesh.pTextureList, nullptr);
  EXPECT_NE(mesh.pTextureList[0], nullptr) << "the texture found by its bare name in the media folder";
  EXPECT_EQ(mesh.pTextureList[1], nullptr) << "a missing texture leaves the subset untextured";
  // Create() loads only the source mesh; the device copy is made by RestoreDeviceResources().
  EXPECT_EQ(mesh.pDeviceMesh, nullptr);
}

TEST_F(MeshObjectTest, MaterialsWithoutTexturesHaveNullEntries) {
  Write("tri.x", kUntextured);
  CMeshObject mesh("tri");
  ASSERT_EQ(mesh.Create(d.device, "tri.x"), S_OK);
  ASSERT_EQ(mesh.materialCount, 1u);
  // The list exists even if no material names a texture, so it can be indexed by material without
  // a check of the list itself.
  EXPECT_EQ(mesh.pTextureList[0], nullptr);
}

// Walks through the whole life of a mesh: Create, Restore, Invalidate, Restore again, Destroy.
// Invalidate and Destroy are each called twice, as repeating them must do no harm.
TEST_F(MeshObjectTest, DeviceCopyFollowsResets) {
  Write("quad.x", kTwoMaterials);
  CMeshObject mesh("quad");
  EXPECT_EQ(mesh.RestoreDeviceResources(d.device), E_FAIL) << "nothing loaded yet";
  ASSERT_EQ(mesh.Create(d.device, "quad.x"), S_OK);
  ASSERT_EQ(mesh.RestoreDeviceResources(d.device), S_OK);
  ASSERT_NE(mesh.pDeviceMesh, nullptr);
  EXPECT_EQ(mesh.pDeviceMesh->GetFVF(), mesh.pSourceMesh->GetFVF());
  EXPECT_EQ(mesh.pDeviceMesh->GetNumFaces(), 2u);
  // The system memory bit must be clear in the copy; that is what sets it apart from the source
  // mesh.
  EXPECT_EQ(mesh.pDeviceMesh->GetOptions() & D3DXMESH_SYSTEMMEM, 0u);

  mesh.InvalidateDeviceResources();
  EXPECT_EQ(mesh.pDeviceMesh, nullptr);
  mesh.InvalidateDeviceResources();
  // Restored again from the system-memory copy, with the file gone.
  fs::remove("quad.x");
  ASSERT_EQ(mesh.RestoreDeviceResources(d.device), S_OK);
  EXPECT_NE(mesh.pDeviceMesh, nullptr);

  // Called with a device copy in place, so it has to release that as well as the source mesh, the
  // textures and the materials.
  mesh.Destroy();
  EXPECT_EQ(mesh.pDeviceMesh, nullptr);
  EXPECT_EQ(mesh.pSourceMesh, nullptr);
  EXPECT_EQ(mesh.pTextureList, nullptr);
  EXPECT_EQ(mesh.pMaterialList, nullptr);
  EXPECT_EQ(mesh.materialCount, 0u);
  mesh.Destroy();
  EXPECT_EQ(mesh.materialCount, 0u);
}

TEST_F(MeshObjectTest, BrokenOrMissingFilesHoldNothing) {
  Write("broken.x", "xof 0303txt 0032\nMesh Broken {\n 3;\n 0.0;0.0;");
  const char* names[] = {"absent.x", "broken.x"};
  for (const char* name : names) {
    CMeshObject mesh(name);
    HRESULT hr = mesh.Create(d.device, name);
    EXPECT_TRUE(FAILED(hr)) << name;
    EXPECT_EQ(mesh.pSourceMesh, nullptr) << name;
    EXPECT_EQ(mesh.materialCount, 0u) << name;
    EXPECT_EQ(mesh.RestoreDeviceResources(d.device), E_FAIL);
  }
  CMeshObject absent("absent");
  // Without a DirectX SDK folder to look in, the loader's report still
  // names the file that is missing.
  testing::internal::CaptureStderr();
  EXPECT_EQ(absent.Create(d.device, "absent.x"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("absent.x: cannot open the file"), std::string::npos);
}

TEST_F(MeshObjectTest, TheDemoTerrainLoads) {
  // The program runs in its media folder, where the texture lies beside the mesh.
  fs::current_path(MEDIA_DIR);
  CMeshObject mesh("CD3DFile_Mesh");
  ASSERT_EQ(mesh.Create(d.device, "map.x"), S_OK);
  // A grid of 128 by 128 points has 127 by 127 cells of two triangles each: 16384 vertices and
  // 32258 faces.
  EXPECT_EQ(mesh.pSourceMesh->GetNumVertices(), 128u * 128u);
  EXPECT_EQ(mesh.pSourceMesh->GetNumFaces(), 127u * 127u * 2u);
  EXPECT_EQ(mesh.pSourceMesh->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  ASSERT_EQ(mesh.materialCount, 1u);
  EXPECT_NE(mesh.pTextureList[0], nullptr) << "terrain.png beside map.x";
}

}  // namespace
