/*
 * Drives the .x file API by itself, without meshes or a device: a file object is created, given
 * the standard templates, and then opens files for enumeration or writes new ones. Data objects
 * are reached by name or child index and read between Lock and Unlock as packed bytes laid out by
 * their template. Packed structs supply such bytes for saving and for comparing after a round
 * trip. Interfaces are released by hand, so each pointer fetched needs its own Release.
 */
#include <d3dx9.h>
#include <d3dx9xof.h>
#include <gtest/gtest.h>
#include <rmxftmpl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const GUID kMesh = {0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID kMaterial = {0x3D82AB4D, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID kTextureFilename = {0xA42790E1, 0x7810, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};

std::string Fixture(const char* name) { return std::string(FIXTURES_DIR) + "/xfile/" + name; }

// size goes in as the capacity of the buffer, terminator included, so names up to 63 characters
// fit.
std::string NameOf(ID3DXFileData* data) {
  char name[64];
  SIZE_T size = sizeof name;
  EXPECT_EQ(data->GetName(name, &size), S_OK);
  return name;
}

#pragma pack(push, 1)
// One mesh as the Mesh template packs it: vertex count, coordinates, face count, then for each
// face its corner count and indices. 4 + 36 + 4 + 4 + 12 = 60 bytes.
struct Triangle {
  DWORD nVertices = 3;
  float vertices[9] = {0, 0, 0, 0, 1, 0, 1, 0, 0};
  DWORD nFaces = 1;
  DWORD faceVertices = 3;
  DWORD face[3] = {0, 1, 2};
};
struct MaterialData {
  float face[4] = {0.5f, 0.25f, 1, 1};
  float power = 2;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
};
struct MaterialList {
  DWORD nMaterials = 1;
  DWORD nIndexes = 1;
  DWORD index = 0;
};
#pragma pack(pop)

}  // namespace

TEST(XFileApi, EnumeratesDataObjectsWithTheirPackedData) {
  ID3DXFile* file = nullptr;
  ASSERT_EQ(D3DXFileCreate(&file), S_OK);
  ID3DXFileEnumObject* e = nullptr;
  // Until the standard templates are registered, a file that relies on them fails.
  testing::internal::CaptureStderr();
  // Order matters: once the templates are registered on this file object, the same open succeeds.
  EXPECT_EQ(file->CreateEnumObject(Fixture("scene_bzip.x").c_str(), D3DXF_FILELOAD_FROMFILE, &e), D3DXFERR_BADOBJECT);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown template 'Header'"), std::string::npos);
  ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
  ASSERT_EQ(file->CreateEnumObject(Fixture("scene_bzip.x").c_str(), D3DXF_FILELOAD_FROMFILE, &e), S_OK);

  SIZE_T count = 0;
  ASSERT_EQ(e->GetChildren(&count), S_OK);
  EXPECT_EQ(count, 6u);
  ID3DXFileData* quad = nullptr;
  ASSERT_EQ(e->GetDataObjectByName("Quad", &quad), S_OK);
  GUID type;
  quad->GetType(&type);
  EXPECT_EQ(type, kMesh);
  SIZE_T size = 0;
  const void* data = nullptr;
  ASSERT_EQ(quad->Lock(&size, &data), S_OK);
  // Five vertices of three floats, then two faces with 4 and 3 corners, each preceded by its
  // corner count: 5 + 4 = 9 DWORDs. In all 4 + 60 + 4 + 36 = 104 bytes.
  ASSERT_EQ(size, 4u + 15 * 4 + 4 + 9 * 4);
  const DWORD* d = static_cast<const DWORD*>(data);
  EXPECT_EQ(d[0], 5u);
  float x;
  // Vertex 4 starts at DWORD 1 + 4 * 3 = 13, past the count. memcpy reads the float without going
  // through a DWORD pointer, which the aliasing rules forbid.
  std::memcpy(&x, &d[1 + 12], 4);
  EXPECT_FLOAT_EQ(x, 2.0f);
  // The face count follows the 15 floats, at 1 + 15 = 16. Then come 4 and four indices (17 to 21),
  // 3 and three indices (22 to 25), so 25 is the last DWORD.
  EXPECT_EQ(d[16], 2u);
  EXPECT_EQ(d[17], 4u);
  EXPECT_EQ(d[25], 2u);
  quad->Unlock();

  // MeshMaterialList's first child is a reference to Red.
  ID3DXFileData* list = nullptr;
  ASSERT_EQ(quad->GetChild(3, &list), S_OK);
  EXPECT_EQ(NameOf(list), "");
  ID3DXFileData* red = nullptr;
  ASSERT_EQ(list->GetChild(0, &red), S_OK);
  // The reference answers with the name and children of the material it points to, while
  // IsReference still tells it apart.
  EXPECT_TRUE(red->IsReference());
  EXPECT_EQ(NameOf(red), "Red");
  char small[2];
  SIZE_T smallSize = sizeof small;
  // Red needs four bytes with its terminator, so a buffer of two is refused.
  EXPECT_EQ(red->GetName(small, &smallSize), D3DXFERR_BADVALUE);
  ID3DXFileData* texture = nullptr;
  ASSERT_EQ(red->GetChild(0, &texture), S_OK);
  texture->GetType(&type);
  EXPECT_EQ(type, kTextureFilename);
  ASSERT_EQ(texture->Lock(&size, &data), S_OK);
  // A string member is stored as a pointer, not as characters, so data has to be dereferenced once
  // to reach the text.
  ASSERT_EQ(size, sizeof(char*));
  EXPECT_STREQ(*static_cast<char* const*>(data), "Tex\\red.bmp");
  texture->Unlock();
  ID3DXFileData* none = reinterpret_cast<ID3DXFileData*>(1);
  EXPECT_EQ(red->GetChild(5, &none), D3DXFERR_NOMOREOBJECTS);
  EXPECT_EQ(none, nullptr);
  for (IUnknown* p : std::initializer_list<IUnknown*>{texture, red, list, quad, e}) p->Release();
  file->Release();
}

TEST(XFileApi, SavesObjectsInEveryFormatAndReadsThemBack) {
  // A writable array, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/xfile_api_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ID3DXFile* file = nullptr;
  ASSERT_EQ(D3DXFileCreate(&file), S_OK);
  ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
  for (D3DXF_FILEFORMAT format : {D3DXF_FILEFORMAT_TEXT, D3DXF_FILEFORMAT_BINARY,
                                  D3DXF_FILEFORMAT_TEXT | D3DXF_FILEFORMAT_COMPRESSED,
                                  D3DXF_FILEFORMAT_BINARY | D3DXF_FILEFORMAT_COMPRESSED}) {
    const std::string path = std::string(dir) + "/saved" + std::to_string(format) + ".x";
    ID3DXFileSaveObject* save = nullptr;
    ASSERT_EQ(file->CreateSaveObject(path.c_str(), D3DXF_FILESAVE_TOFILE, format, &save), S_OK);
    ID3DXFileSaveData* material = nullptr;
    MaterialData m;
    ASSERT_EQ(save->AddDataObject(kMaterial, "Paint", nullptr, sizeof m, &m, &material), S_OK);
    const char* textureName = "paint.png";
    ID3DXFileSaveData* texture = nullptr;
    // The size is that of the pointer and the address passed is that of the pointer variable,
    // mirroring how a string member comes back from Lock.
    ASSERT_EQ(material->AddDataObject(kTextureFilename, nullptr, nullptr, sizeof textureName, &textureName, &texture), S_OK);
    Triangle t;
    ID3DXFileSaveData* mesh = nullptr;
    ASSERT_EQ(save->AddDataObject(kMesh, "Tri", nullptr, sizeof t, &t, &mesh), S_OK);
    // Data that does not fit the template is refused.
    ID3DXFileSaveData* bad = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(save->AddDataObject(kMesh, "Bad", nullptr, sizeof t - 4, &t, &bad), D3DXFERR_BADVALUE);
    testing::internal::GetCapturedStderr();
    // Refers to the material by the name it was saved under, instead of adding its data a second
    // time.
    ASSERT_EQ(mesh->AddDataReference("Paint", nullptr), S_OK);
    ASSERT_EQ(save->Save(), S_OK);
    for (IUnknown* p : std::initializer_list<IUnknown*>{texture, material, mesh, save}) p->Release();

    ID3DXFileEnumObject* e = nullptr;
    ASSERT_EQ(file->CreateEnumObject(path.c_str(), D3DXF_FILELOAD_FROMFILE, &e), S_OK) << format;
    ID3DXFileData* tri = nullptr;
    ASSERT_EQ(e->GetDataObjectByName("Tri", &tri), S_OK);
    SIZE_T size = 0;
    const void* data = nullptr;
    ASSERT_EQ(tri->Lock(&size, &data), S_OK);
    ASSERT_EQ(size, sizeof t);
    // Compares exact bytes even after the text formats, which works because values such as 0.5 and
    // 0.25 have short, exact decimal forms.
    EXPECT_EQ(std::memcmp(data, &t, sizeof t), 0);
    tri->Unlock();
    ID3DXFileData* paint = nullptr;
    ASSERT_EQ(tri->GetChild(0, &paint), S_OK);
    EXPECT_TRUE(paint->IsReference());
    ASSERT_EQ(paint->Lock(&size, &data), S_OK);
    EXPECT_EQ(std::memcmp(data, &m, sizeof m), 0);
    paint->Unlock();
    for (IUnknown* p : std::initializer_list<IUnknown*>{paint, tri, e}) p->Release();
    // rmdir below only removes an empty directory, so each file goes first.
    unlink(path.c_str());
  }
  rmdir(dir);
  file->Release();
}

// The result codes of the file API: E_POINTER for a missing pointer, the
// D3DXFERR_ codes for the rest; an Unlock without its Lock does nothing.
TEST(XFileApi, ErrorCodesAndEnumerationOfDataObjects) {
  EXPECT_EQ(D3DXFileCreate(nullptr), E_POINTER);
  ID3DXFile* file = nullptr;
  ASSERT_EQ(D3DXFileCreate(&file), S_OK);
  EXPECT_EQ(file->RegisterTemplates(nullptr, 10), E_POINTER);
  EXPECT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, 0), D3DXFERR_BADVALUE);
  ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
  ID3DXFileEnumObject* e = nullptr;
  EXPECT_EQ(file->CreateEnumObject(nullptr, D3DXF_FILELOAD_FROMFILE, &e), E_POINTER);
  EXPECT_EQ(file->CreateEnumObject(Fixture("nested.x").c_str(), D3DXF_FILELOAD_FROMFILE, nullptr), E_POINTER);
  // 7 and, further down, 9 are not accepted as load and save options; that counts as a bad value,
  // not a missing pointer.
  EXPECT_EQ(file->CreateEnumObject(Fixture("nested.x").c_str(), 7, &e), D3DXFERR_BADVALUE);
  testing::internal::CaptureStderr();
  EXPECT_EQ(file->CreateEnumObject(Fixture("missing.x").c_str(), D3DXF_FILELOAD_FROMFILE, &e), D3DXFERR_FILENOTFOUND);
  testing::internal::GetCapturedStderr();
  ID3DXFileSaveObject* save = nullptr;
  EXPECT_EQ(file->CreateSaveObject(nullptr, D3DXF_FILESAVE_TOFILE, D3DXF_FILEFORMAT_TEXT, &save), E_POINTER);
  EXPECT_EQ(file->CreateSaveObject("out.x", 9, D3DXF_FILEFORMAT_TEXT, &save), D3DXFERR_BADVALUE);

  ASSERT_EQ(file->CreateEnumObject(Fixture("nested_bzip2.x").c_str(), D3DXF_FILELOAD_FROMFILE, &e), S_OK);
  EXPECT_EQ(e->GetChildren(nullptr), E_POINTER);
  // The data objects at the top level, in file order; templates are not among them.
  SIZE_T count = 0;
  ASSERT_EQ(e->GetChildren(&count), S_OK);
  ASSERT_EQ(count, 2u);
  std::vector<std::string> names;
  for (SIZE_T i = 0; i < count; ++i) {
    ID3DXFileData* child = nullptr;
    ASSERT_EQ(e->GetChild(i, &child), S_OK);
    names.push_back(NameOf(child));
    child->Release();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Loose", "Outer"}));
  ID3DXFileData* none = nullptr;
  EXPECT_EQ(e->GetChild(2, &none), D3DXFERR_NOMOREOBJECTS);
  EXPECT_EQ(e->GetDataObjectByName("Nowhere", &none), D3DXFERR_NOTFOUND);
  EXPECT_EQ(e->GetDataObjectByName("Inner", nullptr), E_POINTER);

  // Inner's children: its transform and the mesh.
  ID3DXFileData* inner = nullptr;
  // Inner lies below Outer, yet the lookup by name finds it, whereas GetChild on the enumeration
  // reaches the top level only.
  ASSERT_EQ(e->GetDataObjectByName("Inner", &inner), S_OK);
  ASSERT_EQ(inner->GetChildren(&count), S_OK);
  EXPECT_EQ(count, 2u);
  ID3DXFileData* mesh = nullptr;
  ASSERT_EQ(inner->GetChild(1, &mesh), S_OK);
  GUID type;
  EXPECT_EQ(mesh->GetType(nullptr), E_POINTER);
  ASSERT_EQ(mesh->GetType(&type), S_OK);
  EXPECT_EQ(type, kMesh);
  EXPECT_FALSE(mesh->IsReference());
  SIZE_T size = 0;
  EXPECT_EQ(mesh->GetName(nullptr, nullptr), E_POINTER);
  // With no buffer the call only reports the size needed, terminator included: 9 for Triangle.
  ASSERT_EQ(mesh->GetName(nullptr, &size), S_OK);
  EXPECT_EQ(size, sizeof "Triangle");
  const void* data = nullptr;
  EXPECT_EQ(mesh->Lock(nullptr, &data), E_POINTER);
  EXPECT_EQ(mesh->Unlock(), S_OK);  // without a Lock
  ASSERT_EQ(mesh->Lock(&size, &data), S_OK);
  EXPECT_EQ(size, 4u + 9 * 4 + 4 + 4 * 4);
  EXPECT_EQ(*static_cast<const DWORD*>(data), 3u);
  EXPECT_EQ(mesh->Unlock(), S_OK);
  EXPECT_EQ(mesh->Unlock(), S_OK);
  for (IUnknown* p : std::initializer_list<IUnknown*>{mesh, inner, e}) p->Release();
  file->Release();
}

// The templates a file declares become the file object's own once it
// registers them from the file's enumeration: a second file may then use
// them without declaring them.
TEST(XFileApi, TemplatesOfOneFileServeTheNext) {
  ID3DXFile* file = nullptr;
  ASSERT_EQ(D3DXFileCreate(&file), S_OK);
  const std::string declares =
      "xof 0303txt 0032\ntemplate Pair { <11111111-2222-3333-4444-555555555555> DWORD a; FLOAT b; }\nPair P1 { 1; 2.5; }\n";
  const std::string uses = "xof 0303txt 0032\nPair P2 { 3; 4.5; }\n";
  // Holds a pointer and a length, not the bytes, so the strings stay alive for the whole test.
  D3DXF_FILELOADMEMORY memory = {declares.data(), declares.size()};
  ID3DXFileEnumObject* first = nullptr;
  ASSERT_EQ(file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &first), S_OK);
  memory = {uses.data(), uses.size()};
  ID3DXFileEnumObject* second = nullptr;
  testing::internal::CaptureStderr();
  // Opening the first file alone does not share its Pair template; that takes the explicit
  // registration below.
  EXPECT_EQ(file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &second), D3DXFERR_BADOBJECT);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(file->RegisterEnumTemplates(nullptr), E_POINTER);
  ASSERT_EQ(file->RegisterEnumTemplates(first), S_OK);
  // The same bytes that failed above now open, since memory still describes the second text.
  ASSERT_EQ(file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &second), S_OK);
  ID3DXFileData* p2 = nullptr;
  ASSERT_EQ(second->GetDataObjectByName("P2", &p2), S_OK);
  SIZE_T size = 0;
  const void* data = nullptr;
  ASSERT_EQ(p2->Lock(&size, &data), S_OK);
  ASSERT_EQ(size, 8u);
  EXPECT_EQ(*static_cast<const DWORD*>(data), 3u);
  p2->Unlock();
  for (IUnknown* p : std::initializer_list<IUnknown*>{p2, second, first, file}) p->Release();
}
