// D3DXSaveMeshToXA: a mesh, its materials and their effect instances as
// one Mesh data object with its normals, texture coordinates, vertex
// colours and material list.
#include <d3dx9.h>
#include <d3dx9xof.h>

#include <cstring>
#include <memory>
#include <vector>

#include "d3dx9/mesh/adjacency.h"
#include "d3dx9/mesh/vertex_format.h"
#include "d3dx9/xfile/xfile_writer.h"

namespace winlin::d3dx {

namespace {

using xfile::XChild;
using xfile::XDataObject;
using xfile::XValue;
using xfile::XValueKind;

// Turns a mesh into a tree of X file data objects and saves it. Builder fills one object at a time
// through chained calls that append values, strings and children, and Take hands the finished
// object to its parent or to the document; the Builder must not be used after that.
// D3DXSaveMeshToXA copies the mesh buffers, builds the Mesh object with its children, and passes
// the document to SaveXFile. Values carry no field names, so the order of the calls has to match
// the field order of each template.
class Builder {
 public:
  explicit Builder(const char* templateName, const char* name = nullptr) : object_(std::make_unique<XDataObject>()) {
    object_->templateName = templateName;
    if (name) object_->name = name;
  }
  Builder& Integer(double v) { return Add(XValueKind::Integer, v); }
  Builder& Real(double v) { return Add(XValueKind::Real, v); }
  Builder& Text(const char* s) {
    XValue v;
    v.kind = XValueKind::String;
    // The value holds the index of its string in the object's list, so the index is taken before
    // the string is appended.
    v.text = static_cast<uint32_t>(object_->strings.size());
    object_->strings.emplace_back(s);
    object_->values.push_back(v);
    return *this;
  }
  Builder& Child(std::unique_ptr<XDataObject> child) {
    XChild c;
    c.object = std::move(child);
    object_->children.push_back(std::move(c));
    return *this;
  }
  std::unique_ptr<XDataObject> Take() { return std::move(object_); }

 private:
  Builder& Add(XValueKind kind, double number) {
    XValue v;
    v.kind = kind;
    // Counts and indices travel as double too, which holds any 32-bit integer exactly.
    v.number = number;
    object_->values.push_back(v);
    return *this;
  }
  std::unique_ptr<XDataObject> object_;
};

// Writes eleven numbers in template order: diffuse with alpha, power, then specular and emissive
// without alpha. Ambient is not written. The texture and effect become children only when their
// file names are present.
std::unique_ptr<XDataObject> MaterialObject(const D3DXMATERIAL& m, const D3DXEFFECTINSTANCE* effect) {
  const D3DMATERIAL9& d = m.MatD3D;
  Builder b("Material");
  b.Real(d.Diffuse.r).Real(d.Diffuse.g).Real(d.Diffuse.b).Real(d.Diffuse.a).Real(d.Power);
  b.Real(d.Specular.r).Real(d.Specular.g).Real(d.Specular.b);
  b.Real(d.Emissive.r).Real(d.Emissive.g).Real(d.Emissive.b);
  if (m.pTextureFilename) b.Child(Builder("TextureFilename").Text(m.pTextureFilename).Take());
  if (effect && effect->pEffectFilename) {
    Builder fx("EffectInstance");
    fx.Text(effect->pEffectFilename);
    for (DWORD i = 0; i < effect->NumDefaults; ++i) {
      const D3DXEFFECTDEFAULT& p = effect->pDefaults[i];
      // A default without a name or a value is left out, as is one whose type none of the branches
      // below handles; the other defaults are still written.
      if (!p.pParamName || !p.pValue) continue;
      if (p.Type == D3DXEDT_STRING) {
        fx.Child(Builder("EffectParamString").Text(p.pParamName).Text(static_cast<const char*>(p.pValue)).Take());
      } else if (p.Type == D3DXEDT_DWORD && p.NumBytes >= 4) {
        fx.Child(Builder("EffectParamDWord").Text(p.pParamName).Integer(*static_cast<const DWORD*>(p.pValue)).Take());
      } else if (p.Type == D3DXEDT_FLOATS) {
        Builder floats("EffectParamFloats");
        // The float count comes first, so a reader knows how many numbers follow. NumBytes of 16
        // gives 4 floats, and bytes beyond a whole float are dropped.
        floats.Text(p.pParamName).Integer(p.NumBytes / 4);
        for (DWORD k = 0; k < p.NumBytes / 4; ++k) floats.Real(static_cast<const float*>(p.pValue)[k]);
        fx.Child(floats.Take());
      }
    }
    b.Child(fx.Take());
  }
  return b.Take();
}

}  // namespace

}  // namespace winlin::d3dx

extern "C" HRESULT WINAPI D3DXSaveMeshToXA(LPCSTR fileName, LPD3DXMESH mesh, const DWORD* adjacency,
                                           const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE* effects,
                                           DWORD materialCount, DWORD format) {
  using namespace winlin::d3dx;
  // Zero materials may come with a null array. Any format bit other than text and compressed is
  // refused before the mesh is touched.
  if (!fileName || !mesh || (materialCount && !materials) ||
      (format & ~DWORD{D3DXF_FILEFORMAT_TEXT | D3DXF_FILEFORMAT_COMPRESSED}))
    return D3DERR_INVALIDCALL;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  HRESULT hr = mesh->GetDeclaration(decl);
  if (FAILED(hr)) return hr;
  const D3DVERTEXELEMENT9* position = FindElement(decl, D3DDECLUSAGE_POSITION, 0);
  const D3DVERTEXELEMENT9* normal = FindElement(decl, D3DDECLUSAGE_NORMAL, 0);
  const D3DVERTEXELEMENT9* texcoord = FindElement(decl, D3DDECLUSAGE_TEXCOORD, 0);
  const D3DVERTEXELEMENT9* color = FindElement(decl, D3DDECLUSAGE_COLOR, 0);
  // Only the position is required; a missing normal, texture coordinate or colour just leaves out
  // its child object.
  if (!position) return D3DERR_INVALIDCALL;
  const DWORD numVertices = mesh->GetNumVertices(), numFaces = mesh->GetNumFaces(), stride = mesh->GetNumBytesPerVertex();

  std::vector<uint8_t> vertices(size_t{numVertices} * stride);
  std::vector<uint32_t> indices(size_t{numFaces} * 3);
  std::vector<DWORD> attributes(numFaces);
  void* data = nullptr;
  // Each buffer is copied and unlocked before the next one is locked, so the error returns further
  // down never leave a lock behind.
  if (FAILED(hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return hr;
  std::memcpy(vertices.data(), data, vertices.size());
  mesh->UnlockVertexBuffer();
  if (FAILED(hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) return hr;
  const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
  for (size_t i = 0; i < indices.size(); ++i)
    indices[i] = wide ? static_cast<const uint32_t*>(data)[i] : static_cast<const uint16_t*>(data)[i];
  mesh->UnlockIndexBuffer();
  DWORD* attributeData = nullptr;
  if (FAILED(hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributeData))) return hr;
  std::memcpy(attributes.data(), attributeData, attributes.size() * sizeof(DWORD));
  mesh->UnlockAttributeBuffer();

  auto element = [&](const D3DVERTEXELEMENT9* e, DWORD v, float out[4]) {
    // ReadElement sets components that the stored type lacks, so a FLOAT1 texture coordinate is
    // written with a second value of 0.
    ReadElement(e->Type, vertices.data() + size_t{v} * stride + e->Offset, out);
  };
  Builder m("Mesh");
  m.Integer(numVertices);
  float value[4];
  for (DWORD v = 0; v < numVertices; ++v) {
    element(position, v, value);
    m.Real(value[0]).Real(value[1]).Real(value[2]);
  }
  // Each face is written as its corner count and then its indices, as in 3, 0, 1, 2. The mesh and
  // its normals share this list because there is one normal per vertex, in vertex order.
  auto faces = [&](Builder& b) {
    b.Integer(numFaces);
    for (DWORD f = 0; f < numFaces; ++f)
      b.Integer(3).Integer(indices[f * 3]).Integer(indices[f * 3 + 1]).Integer(indices[f * 3 + 2]);
  };
  faces(m);
  // Nothing has reached the file yet, so returning here leaves no partial output. The check also
  // comes before the indices go to PointRepsFromAdjacency.
  for (uint32_t index : indices)
    if (index >= numVertices) return D3DXERR_INVALIDMESH;
  if (normal) {
    Builder n("MeshNormals");
    n.Integer(numVertices);
    for (DWORD v = 0; v < numVertices; ++v) {
      element(normal, v, value);
      n.Real(value[0]).Real(value[1]).Real(value[2]);
    }
    faces(n);
    m.Child(n.Take());
  }
  if (texcoord) {
    Builder t("MeshTextureCoords");
    t.Integer(numVertices);
    for (DWORD v = 0; v < numVertices; ++v) {
      element(texcoord, v, value);
      t.Real(value[0]).Real(value[1]);
    }
    m.Child(t.Take());
  }
  if (color) {
    Builder c("MeshVertexColors");
    c.Integer(numVertices);
    for (DWORD v = 0; v < numVertices; ++v) {
      element(color, v, value);
      // Each colour carries its vertex number, unlike the normals and texture coordinates, which
      // go by position alone.
      c.Integer(v).Real(value[0]).Real(value[1]).Real(value[2]).Real(value[3]);
    }
    m.Child(c.Take());
  }
  if (materialCount) {
    Builder list("MeshMaterialList");
    list.Integer(materialCount).Integer(numFaces);
    for (DWORD f = 0; f < numFaces; ++f) {
      // An attribute is used directly as a material number, so one without a material fails the
      // save. With no materials the list is skipped and the attributes are not stored.
      if (attributes[f] >= materialCount) return D3DERR_INVALIDCALL;
      list.Integer(attributes[f]);
    }
    // When effects is given, it is read in step with materials and needs materialCount entries.
    for (DWORD i = 0; i < materialCount; ++i) list.Child(MaterialObject(materials[i], effects ? &effects[i] : nullptr));
    m.Child(list.Take());
  }
  if (adjacency) {
    // Vertices the adjacency joins are written as duplicates of one
    // another, so that loading the file gives the same adjacency back.
    std::vector<uint32_t> reps(numVertices);
    PointRepsFromAdjacency(indices.data(), numFaces, numVertices, adjacency, reps.data());
    Builder d("VertexDuplicationIndices");
    d.Integer(numVertices).Integer(numVertices);
    for (uint32_t r : reps) d.Integer(r);
    m.Child(d.Take());
  }

  winlin::xfile::XDocument document;
  document.objects.push_back(Builder("Header").Integer(1).Integer(0).Integer(1).Take());
  document.objects.push_back(m.Take());
  std::string error;
  // The caller sees only E_FAIL; the writer's reason goes to the debug output.
  if (!winlin::xfile::SaveXFile(document, format, fileName, &error)) {
    OutputDebugStringA(("D3DX: " + std::string(fileName) + ": " + error + "\n").c_str());
    return E_FAIL;
  }
  return D3D_OK;
}
