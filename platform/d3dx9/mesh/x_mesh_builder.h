// Turns the data objects of a .X file into one mesh: every Mesh of the
// file (at the top level or in a Frame hierarchy, each transformed by its
// frames' matrices) merged, faces triangulated, vertices split where a
// vertex has more than one normal, materials gathered.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::d3dx {

// The values of a data object read in order, each checked for its kind.
class XValues {
 public:
  explicit XValues(const xfile::XDataObject& o) : o_(o) {}
  bool Count(uint32_t* n) {
    if (i_ >= o_.values.size() || o_.values[i_].kind != xfile::XValueKind::Integer) return false;
    *n = static_cast<uint32_t>(o_.values[i_++].number);
    return true;
  }
  bool Real(float* f) {
    if (i_ >= o_.values.size() || o_.values[i_].kind == xfile::XValueKind::String) return false;
    *f = static_cast<float>(o_.values[i_++].number);
    return true;
  }
  bool Reals(float* out, int n) {
    for (int k = 0; k < n; ++k)
      if (!Real(out + k)) return false;
    return true;
  }
  bool Text(std::string* s) {
    if (i_ >= o_.values.size() || o_.values[i_].kind != xfile::XValueKind::String) return false;
    *s = o_.strings[o_.values[i_++].text];
    return true;
  }
  // Enough values left for `count` items of `each` values (no overflow).
  bool Has(uint64_t count, uint64_t each) const { return count * each <= o_.values.size() - i_; }
  uint32_t where() const { return i_ < o_.values.size() ? o_.values[i_].where : o_.where.value; }

 private:
  const xfile::XDataObject& o_;
  size_t i_ = 0;
};

struct XEffectDefault {
  std::string name;
  D3DXEFFECTDEFAULTTYPE type = D3DXEDT_DWORD;
  std::vector<uint8_t> value;  // the string with its terminator, floats or a DWORD
};

struct XMaterial {
  D3DMATERIAL9 material{};
  bool hasTexture = false;
  std::string texture;
  bool hasEffect = false;
  std::string effect;
  std::vector<XEffectDefault> defaults;
};

struct XGeometry {
  DWORD fvf = D3DFVF_XYZ;  // plus NORMAL, DIFFUSE, TEX1 when any mesh has them
  std::vector<float> positions;    // 3 per vertex
  std::vector<float> normals;      // 3 per vertex, when fvf has NORMAL
  std::vector<float> texcoords;    // 2 per vertex, when fvf has TEX1
  std::vector<uint32_t> colors;    // when fvf has DIFFUSE
  std::vector<uint32_t> indices;   // 3 per face
  std::vector<DWORD> attributes;   // one per face
  std::vector<uint32_t> pointReps; // the vertex each vertex was split from
  std::vector<uint32_t> sourceVertices;  // the file vertex each vertex is made from, in its Mesh's numbering
  std::vector<XMaterial> materials;
  size_t vertexCount() const { return positions.size() / 3; }
  size_t faceCount() const { return attributes.size(); }
};

// S_OK, or D3DXERR_INVALIDDATA with `error` naming the place (a line or a
// byte offset, through `where` and `isLine`) and what is wrong.
HRESULT BuildGeometry(const xfile::XDocument& document, XGeometry* geometry, std::string* error, uint32_t* where,
                      bool* isLine);

// The same for one Mesh data object of `document` alone, untransformed.
HRESULT BuildMeshGeometry(const xfile::XDocument& document, const xfile::XDataObject& mesh, XGeometry* geometry,
                          std::string* error, uint32_t* where, bool* isLine);

}  // namespace winlin::d3dx
