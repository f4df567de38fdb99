// D3DXLoadMeshFromXA and D3DXLoadMeshFromXInMemory.
#include <d3dx9.h>
#include <d3dx9xof.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3dx9/mesh/adjacency.h"
#include "d3dx9/mesh/load_x.h"
#include "d3dx9/mesh/skin_info.h"
#include "d3dx9/mesh/mesh.h"
#include "d3dx9/mesh/x_mesh_builder.h"
#include "d3dx9/xfile/xfile_api.h"
#include "d3dx9/xfile/xfile_reader.h"
#include "win32/kernel/files.h"
#include "win32/kernel/log.h"

namespace winlin::d3dx {

// Turns .X mesh data into a D3DX mesh, with optional adjacency, material and effect buffers. The
// entry points clear their outputs and check their arguments, then take one of two routes. Raw
// bytes go through LoadMeshFromMemory, which parses a document and merges its geometry; a file
// data object goes through FileDataGeometry, which builds the geometry of that one mesh. Both
// routes end in CreateLoadedMesh, which hands out results once every step has succeeded. The skin
// variant builds the bones from the same object before it makes the mesh.
void Report(const std::string& message) {
  OutputDebugStringA(("D3DX: " + xfile::PrintableText(message) + "\n").c_str());
}

namespace {

// Accepts null and leaves the pointer null, so the failure path of CreateLoadedMesh can pass all
// three buffers without tracking which ones were made.
template <typename T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The loader's material array: D3DXMATERIAL records, then the names.
HRESULT MakeMaterials(const XGeometry& g, LPD3DXBUFFER* out) {
  // The names share one allocation with the records, because pTextureFilename points into the same
  // buffer and the caller frees everything with one Release. Two materials, one of them with the
  // texture "a.bmp", take 2 * sizeof(D3DXMATERIAL) + 6 bytes.
  size_t bytes = g.materials.size() * sizeof(D3DXMATERIAL);
  for (const XMaterial& m : g.materials)
    if (m.hasTexture) bytes += m.texture.size() + 1;
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), out);
  if (FAILED(hr)) return hr;
  uint8_t* base = static_cast<uint8_t*>((*out)->GetBufferPointer());
  D3DXMATERIAL* records = reinterpret_cast<D3DXMATERIAL*>(base);
  char* text = reinterpret_cast<char*>(base + g.materials.size() * sizeof(D3DXMATERIAL));
  for (size_t i = 0; i < g.materials.size(); ++i) {
    records[i].MatD3D = g.materials[i].material;
    // Null means that the material names no texture. A name that is present but empty still gets
    // its own one-byte string.
    records[i].pTextureFilename = nullptr;
    if (g.materials[i].hasTexture) {
      // Copies the terminator too. The step must stay equal to the one in the sizing loop above,
      // or the text would run past the buffer.
      std::memcpy(text, g.materials[i].texture.c_str(), g.materials[i].texture.size() + 1);
      records[i].pTextureFilename = text;
      text += g.materials[i].texture.size() + 1;
    }
  }
  return D3D_OK;
}

// One D3DXEFFECTINSTANCE per material, with its defaults, names and
// values in the same buffer.
HRESULT MakeEffectInstances(const XGeometry& g, LPD3DXBUFFER* out) {
  const size_t count = g.materials.size();
  // First pass: counts the defaults of all materials and the bytes of values and names, so that
  // one buffer can hold the instances, the defaults and the payload in that order.
  size_t defaults = 0, payload = 0;
  for (const XMaterial& m : g.materials) {
    defaults += m.defaults.size();
    if (m.hasEffect) payload += m.effect.size() + 1;
    // A value's size is rounded up to a multiple of four, so 5 bytes take 8 and 8 bytes take 8.
    // Names are counted unrounded with their terminator.
    for (const XEffectDefault& d : m.defaults) payload += d.name.size() + 1 + ((d.value.size() + 3) & ~size_t{3});
  }
  const size_t head = count * sizeof(D3DXEFFECTINSTANCE) + defaults * sizeof(D3DXEFFECTDEFAULT);
  // The four extra bytes keep the size above zero when there are no materials at all.
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(head + payload + 4), out);
  if (FAILED(hr)) return hr;
  uint8_t* base = static_cast<uint8_t*>((*out)->GetBufferPointer());
  D3DXEFFECTINSTANCE* instances = reinterpret_cast<D3DXEFFECTINSTANCE*>(base);
  // The defaults of all materials form one array behind the instances, and each instance points at
  // its own run in it.
  D3DXEFFECTDEFAULT* nextDefault = reinterpret_cast<D3DXEFFECTDEFAULT*>(base + count * sizeof(D3DXEFFECTINSTANCE));
  uint8_t* data = base + head;
  // Values first (4-byte aligned), names after them.
  std::vector<std::pair<char**, const std::string*>> names;
  for (size_t i = 0; i < count; ++i) {
    const XMaterial& m = g.materials[i];
    instances[i].pEffectFilename = nullptr;
    instances[i].NumDefaults = static_cast<DWORD>(m.defaults.size());
    // Taken before the inner loop moves nextDefault on. With 2 defaults in the first material and
    // 3 in the second, the runs start at elements 0 and 2.
    instances[i].pDefaults = m.defaults.empty() ? nullptr : nextDefault;
    // The slot is filled in later, since a name of odd length written now would misalign the next
    // value. The saved pointers stay good because the buffer doesn't move and the strings belong
    // to g, which isn't changed here.
    if (m.hasEffect) names.emplace_back(&instances[i].pEffectFilename, &m.effect);
    for (const XEffectDefault& d : m.defaults) {
      nextDefault->Type = d.type;
      // NumBytes keeps the true size; the rounding shows only in how far data moves on.
      nextDefault->NumBytes = static_cast<DWORD>(d.value.size());
      nextDefault->pValue = data;
      std::memcpy(data, d.value.data(), d.value.size());
      data += (d.value.size() + 3) & ~size_t{3};
      names.emplace_back(&nextDefault->pParamName, &d.name);
      ++nextDefault;
    }
  }
  // data now stands behind the last value, and the names can be packed without gaps because
  // characters need no alignment.
  for (auto& [slot, name] : names) {
    std::memcpy(data, name->c_str(), name->size() + 1);
    *slot = reinterpret_cast<char*>(data);
    data += name->size() + 1;
  }
  return D3D_OK;
}

// The vertex bytes of the merged geometry in its FVF's layout.
std::vector<uint8_t> InterleaveVertices(const XGeometry& g, UINT stride) {
  // The stride comes from a mesh created with the same FVF, so the fields must follow FVF order:
  // position, normal, diffuse, texture coordinates. A vertex with all four takes 12 + 12 + 4 + 8 =
  // 36 bytes.
  const size_t n = g.vertexCount();
  std::vector<uint8_t> bytes(n * stride);
  for (size_t v = 0; v < n; ++v) {
    uint8_t* p = &bytes[v * stride];
    std::memcpy(p, &g.positions[v * 3], 12);
    p += 12;
    if (g.fvf & D3DFVF_NORMAL) {
      std::memcpy(p, &g.normals[v * 3], 12);
      p += 12;
    }
    if (g.fvf & D3DFVF_DIFFUSE) {
      std::memcpy(p, &g.colors[v], 4);
      p += 4;
    }
    // Texture coordinates are the last field, so p needn't move on after them.
    if (g.fvf & D3DFVF_TEX1) std::memcpy(p, &g.texcoords[v * 2], 8);
  }
  return bytes;
}

}  // namespace

// Works in two stages, text or binary to document and then document to merged geometry, before any
// device object is made. A failure in either stage therefore has nothing to release and leaves the
// outputs untouched.
HRESULT LoadMeshFromMemory(const uint8_t* data, size_t size, const std::string& sourceName, DWORD options,
                           IDirect3DDevice9* device, LPD3DXBUFFER* adjacencyOut, LPD3DXBUFFER* materialsOut,
                           LPD3DXBUFFER* effectsOut, DWORD* materialCount, LPD3DXMESH* meshOut) {
  xfile::XDocument document;
  std::string message;
  HRESULT hr = xfile::ReadXFile(data, size, sourceName, &document, &message);
  if (!message.empty()) Report(message);  // the failure, or a warning
  if (FAILED(hr)) return hr;
  XGeometry g;
  uint32_t where = 0;
  // Tells what `where` counts: a line of the source or a byte offset in it.
  bool isLine = true;
  hr = BuildGeometry(document, &g, &message, &where, &isLine);
  if (FAILED(hr)) {
    // Gives "ship.x(12): ..." for a line and "ship.x (byte 340): ..." for an offset.
    Report(sourceName + (isLine ? "(" + std::to_string(where) + ")" : " (byte " + std::to_string(where) + ")") + ": " + message);
    return hr;
  }
  return CreateLoadedMesh(g, sourceName, options, device, adjacencyOut, materialsOut, effectsOut, materialCount, meshOut);
}

// The mesh and the loader's buffers from merged geometry; all or nothing.
HRESULT CreateLoadedMesh(const XGeometry& g, const std::string& sourceName, DWORD options, IDirect3DDevice9* device,
                         LPD3DXBUFFER* adjacencyOut, LPD3DXBUFFER* materialsOut, LPD3DXBUFFER* effectsOut,
                         DWORD* materialCount, LPD3DXMESH* meshOut) {
  HRESULT hr = D3D_OK;
  // Checked before the mesh is created, so the call ends with its own error code and not with
  // whatever a mesh of zero faces would give.
  if (g.faceCount() == 0) {
    Report(sourceName + ": the file holds no mesh with faces");
    return D3DXERR_LOADEDMESHASNODATA;
  }
  // A mesh with more vertices than 16-bit indices reach gets 32-bit ones.
  if (g.vertexCount() > 0xFFFF) options |= D3DXMESH_32BIT;
  // The counts are cast to DWORD below, and three indices per face must still be countable in 32
  // bits: 0x55555554 * 3 = 0xFFFFFFFC, while one more face would reach 0xFFFFFFFF.
  if (g.vertexCount() > 0xFFFFFFFEu || g.faceCount() > 0x55555554u) {
    Report(sourceName + ": the mesh is too large");
    return D3DXERR_INVALIDDATA;
  }

  ID3DXMesh* mesh = nullptr;
  hr = D3DXCreateMeshFVF(static_cast<DWORD>(g.faceCount()), static_cast<DWORD>(g.vertexCount()), options, g.fvf, device,
                         &mesh);
  if (FAILED(hr)) return hr;
  // The cast relies on D3DXCreateMeshFVF making this layer's own Mesh. It is needed for the
  // whole-buffer writes and the attribute access that ID3DXMesh doesn't offer.
  Mesh* impl = static_cast<Mesh*>(mesh);
  const std::vector<uint8_t> vertices = InterleaveVertices(g, impl->GetNumBytesPerVertex());
  hr = impl->WriteVertices(vertices.data());
  if (SUCCEEDED(hr)) hr = impl->WriteIndices(g.indices.data());
  // From here on the mesh is held by this function alone, so each failing path has to release it.
  if (FAILED(hr)) {
    mesh->Release();
    return hr;
  }
  impl->attributes() = g.attributes;
  // Faces already grouped by material get their attribute table now.
  bool grouped = true;
  // A table range describes one unbroken run of faces, so attributes must never fall from one face
  // to the next. 0, 0, 1 passes; 0, 1, 0 doesn't, and then no table is written.
  for (size_t f = 1; f < g.faceCount(); ++f) grouped = grouped && g.attributes[f - 1] <= g.attributes[f];
  if (grouped) {
    std::vector<D3DXATTRIBUTERANGE>& table = impl->attributeTable();
    // Each round takes one run of equal attributes. For 0, 0, 1 it adds a range of attribute 0
    // with start 0 and 2 faces, then one of attribute 1 with start 2 and 1 face.
    for (size_t begin = 0; begin < g.faceCount();) {
      size_t end = begin;
      // The lowest and highest vertex used by the run. Indices from 4 to 9 give a vertex start of
      // 4 and a count of 6, even if some in between are unused.
      uint32_t lo = UINT32_MAX, hi = 0;
      for (; end < g.faceCount() && g.attributes[end] == g.attributes[begin]; ++end)
        for (int k = 0; k < 3; ++k) {
          lo = std::min(lo, g.indices[end * 3 + k]);
          hi = std::max(hi, g.indices[end * 3 + k]);
        }
      table.push_back({g.attributes[begin], static_cast<DWORD>(begin), static_cast<DWORD>(end - begin), lo, hi - lo + 1});
      begin = end;
    }
  }

  // The buffers stay in locals until all have been made, so the caller never receives part of a
  // result.
  LPD3DXBUFFER adjacency = nullptr, materials = nullptr, effects = nullptr;
  if (adjacencyOut) {
    hr = D3DXCreateBuffer(static_cast<DWORD>(g.faceCount() * 3 * sizeof(DWORD)), &adjacency);
    if (SUCCEEDED(hr))
      AdjacencyFromPointReps(g.indices.data(), g.faceCount(), g.vertexCount(), g.pointReps.data(),
                             static_cast<uint32_t*>(adjacency->GetBufferPointer()));
  }
  // hr carries the first failure past the remaining steps to the single cleanup below.
  if (SUCCEEDED(hr) && materialsOut) hr = MakeMaterials(g, &materials);
  if (SUCCEEDED(hr) && effectsOut) hr = MakeEffectInstances(g, &effects);
  if (FAILED(hr)) {
    SafeRelease(adjacency);
    SafeRelease(materials);
    SafeRelease(effects);
    mesh->Release();
    return hr;
  }
  if (adjacencyOut) *adjacencyOut = adjacency;
  if (materialsOut) *materialsOut = materials;
  if (effectsOut) *effectsOut = effects;
  // The count is set whether or not the caller asked for the material buffer.
  if (materialCount) *materialCount = static_cast<DWORD>(g.materials.size());
  *meshOut = mesh;
  WINLIN_TRACE("d3dx9", "loaded %s: %zu vertices, %zu faces, %zu materials, FVF 0x%lx", sourceName.c_str(),
               g.vertexCount(), g.faceCount(), g.materials.size(), (unsigned long)g.fvf);
  return D3D_OK;
}

namespace {

// Runs before argument checks and loading, so that an early error return leaves null pointers and
// a zero count in the caller's variables. Each output may itself be null.
void ClearOutputs(LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, LPD3DXBUFFER* effects, DWORD* count,
                  LPD3DXMESH* mesh) {
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (effects) *effects = nullptr;
  if (count) *count = 0;
  if (mesh) *mesh = nullptr;
}

}  // namespace

}  // namespace winlin::d3dx

extern "C" HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD size, DWORD options,
                                                    IDirect3DDevice9* device, LPD3DXBUFFER* adjacency,
                                                    LPD3DXBUFFER* materials, LPD3DXBUFFER* effects,
                                                    DWORD* materialCount, LPD3DXMESH* mesh) {
  winlin::d3dx::ClearOutputs(adjacency, materials, effects, materialCount, mesh);
  if (!memory || size == 0 || !device || !mesh) return D3DERR_INVALIDCALL;
  return winlin::d3dx::LoadMeshFromMemory(static_cast<const uint8_t*>(memory), size, "<memory>", options, device,
                                          adjacency, materials, effects, materialCount, mesh);
}

extern "C" HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR fileName, DWORD options, IDirect3DDevice9* device,
                                             LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, LPD3DXBUFFER* effects,
                                             DWORD* materialCount, LPD3DXMESH* mesh) {
  winlin::d3dx::ClearOutputs(adjacency, materials, effects, materialCount, mesh);
  if (!fileName || !device || !mesh) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  // A file that can't be read has no parser message, so the line for the debugger is made here.
  if (!winlin::ReadWholeFile(fileName, &bytes)) {
    winlin::d3dx::Report(std::string(fileName) + ": cannot open the file");
    return D3DXFERR_FILENOTFOUND;
  }
  return winlin::d3dx::LoadMeshFromMemory(bytes.data(), bytes.size(), fileName, options, device, adjacency,
                                          materials, effects, materialCount, mesh);
}

namespace winlin::d3dx {
namespace {

// The geometry of the Mesh data object `fileData` of the file API; a
// failure is reported.
HRESULT FileDataGeometry(ID3DXFileData* fileData, const xfile::XDocument** document,
                         const xfile::XDataObject** object, XGeometry* g, std::string* name) {
  // The name is set after this check because it comes from the object found here. An unnamed
  // object is reported by its template, as "<Mesh>".
  if (!xfile::InspectFileData(fileData, document, object)) return D3DERR_INVALIDCALL;
  std::string message;
  uint32_t where = 0;
  bool isLine = true;
  *name = (*object)->name.empty() ? "<" + (*object)->templateName + ">" : (*object)->name;
  HRESULT hr = BuildMeshGeometry(**document, **object, g, &message, &where, &isLine);
  if (FAILED(hr))
    Report(*name + (isLine ? "(" + std::to_string(where) + ")" : " (byte " + std::to_string(where) + ")") + ": " +
           message);
  return hr;
}

}  // namespace
}  // namespace winlin::d3dx

extern "C" HRESULT WINAPI D3DXLoadMeshFromXof(ID3DXFileData* fileData, DWORD options, IDirect3DDevice9* device,
                                              LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, LPD3DXBUFFER* effects,
                                              DWORD* materialCount, LPD3DXMESH* mesh) {
  winlin::d3dx::ClearOutputs(adjacency, materials, effects, materialCount, mesh);
  if (!fileData || !device || !mesh) return D3DERR_INVALIDCALL;
  const winlin::xfile::XDocument* document = nullptr;
  const winlin::xfile::XDataObject* object = nullptr;
  winlin::d3dx::XGeometry g;
  std::string name;
  HRESULT hr = winlin::d3dx::FileDataGeometry(fileData, &document, &object, &g, &name);
  if (FAILED(hr)) return hr;
  return winlin::d3dx::CreateLoadedMesh(g, name, options, device, adjacency, materials, effects, materialCount, mesh);
}

// The mesh and its bones; a mesh without SkinWeights gets a skin of no
// bones.
extern "C" HRESULT WINAPI D3DXLoadSkinMeshFromXof(ID3DXFileData* fileData, DWORD options, IDirect3DDevice9* device,
                                                  LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials,
                                                  LPD3DXBUFFER* effects, DWORD* materialCount, LPD3DXSKININFO* skin,
                                                  LPD3DXMESH* mesh) {
  winlin::d3dx::ClearOutputs(adjacency, materials, effects, materialCount, mesh);
  if (skin) *skin = nullptr;
  if (!fileData || !device || !mesh || !skin) return D3DERR_INVALIDCALL;
  const winlin::xfile::XDocument* document = nullptr;
  const winlin::xfile::XDataObject* object = nullptr;
  winlin::d3dx::XGeometry g;
  std::string name, message;
  HRESULT hr = winlin::d3dx::FileDataGeometry(fileData, &document, &object, &g, &name);
  if (FAILED(hr)) return hr;
  winlin::d3dx::ComRef<ID3DXSkinInfo> bones;
  // The bones come before the mesh, so a bad SkinWeights object ends the call while the mesh
  // outputs are still cleared and nothing needs to be undone.
  if (FAILED(hr = winlin::d3dx::BuildSkinInfo(*document, *object, g.sourceVertices, g.fvf, &bones.p, &message))) {
    winlin::d3dx::Report(name + ": " + message);
    return hr;
  }
  // BuildSkinInfo succeeds with a null pointer when the mesh has no SkinWeights; an empty skin for
  // the same vertex count takes its place.
  if (!bones.p && FAILED(hr = D3DXCreateSkinInfoFVF(static_cast<DWORD>(g.vertexCount()), g.fvf, 0, &bones.p)))
    return hr;
  hr = winlin::d3dx::CreateLoadedMesh(g, name, options, device, adjacency, materials, effects, materialCount, mesh);
  if (FAILED(hr)) return hr;
  *skin = bones.p;
  // The reference now belongs to the caller; clearing the holder keeps it from being given up here
  // as well.
  bones.p = nullptr;
  return D3D_OK;
}
