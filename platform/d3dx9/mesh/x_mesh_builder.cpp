// From .X data objects to one merged, triangulated mesh.
#include "d3dx9/mesh/x_mesh_builder.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace winlin::d3dx {

namespace {

using xfile::XChild;
using xfile::XDataObject;
using xfile::XDocument;
using xfile::SameName;

// Walk calls itself once per nested Frame, so this bounds its stack use on a deeply nested file.
// Top-level objects have depth 0, so a Frame at depth 64 is still accepted and one at 65 fails.
constexpr int kMaxFrameDepth = 64;

// Reads a data object's values in order; every read is bounds-checked,
// since a file may declare its own, different layout for a standard name.
using Values = XValues;

// Row-major: row i, column j is m[i * 4 + j], and the translation sits in m[12] to m[14], as row
// vectors need.
struct Matrix {
  float m[16];
};

Matrix Identity() {
  Matrix r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
  return r;
}

// a * b, row vectors: a point goes through a, then b.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  // The braces zero every element, which the += in the loops depends on.
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i * 4 + j] += a.m[i * 4 + k] * b.m[k * 4 + j];
  return r;
}

// Packs four floats in r, g, b, a order into a D3DCOLOR with alpha in the top byte. Each channel
// is clamped to 0..1 first, so that it cannot spill into its neighbour, then rounded: {1, 0.5, 0,
// 1} gives 255, 128, 0, 255 and so 0xFFFF8000.
uint32_t ToColor(const float rgba[4]) {
  auto channel = [](float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<uint32_t>(std::lround(v * 255));
  };
  return channel(rgba[3]) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

// Walks data objects and appends each Mesh it reaches to one XGeometry. Several Walk calls on one
// Builder accumulate into the same output. After a Walk returns false, error, where and isLine
// describe the failure, and meshes added earlier are still in the output, so the caller has to
// discard them.
class Builder {
 public:
  Builder(const XDocument& document, XGeometry* out) : document_(document), out_(out) {}

  // Handles one object and recurses into Frames; `parent` takes the object's space to the root.
  // Objects that are neither Mesh nor Frame count as success, so unknown templates don't stop a
  // load.
  bool Walk(const XDataObject& object, const Matrix& parent, int depth) {
    if (SameName(object.templateName, "Mesh")) return AddMesh(object, parent);
    if (!SameName(object.templateName, "Frame")) return true;
    if (depth > kMaxFrameDepth) return Fail(object, "frames nest too deeply");
    // A Frame without a matrix of its own passes its parent's on unchanged.
    Matrix world = parent;
    // The matrix is looked up in a pass of its own, so that it applies to the Frame's children
    // even when they are written before it. Only a matrix written inside the Frame counts, not a
    // reference to one.
    for (const XChild& child : object.children) {
      const XDataObject* c = child.object.get();
      if (c && SameName(c->templateName, "FrameTransformMatrix")) {
        Values v(*c);
        Matrix local;
        if (!v.Reals(local.m, 16)) return Fail(*c, "expected 16 numbers in FrameTransformMatrix");
        // Multiplies by parent rather than world, so if a Frame holds several matrices the last
        // one replaces the earlier ones instead of adding to them.
        world = Multiply(local, parent);
      }
    }
    for (const XChild& child : object.children) {
      const XDataObject* c = xfile::ResolveChild(document_, child);
      if (!c) return FailAt(child.where.value, child.where.isLine, "reference to an unknown object '" + child.referenceName + "'");
      // A frame may name a mesh written elsewhere; only meshes are followed
      // through references, so a reference cannot loop.
      if (!child.object && !SameName(c->templateName, "Mesh")) continue;
      if (!Walk(*c, world, depth + 1)) return false;
    }
    return true;
  }

  // Set by FailAt and meaningful only after a call has returned false. isLine tells whether
  // `where` is a line number or another kind of position.
  std::string error;
  uint32_t where = 0;
  bool isLine = true;
  bool anyMesh = false;

 private:
  struct Corner {
    uint32_t position;
    uint32_t normal;  // UINT32_MAX without normals
  };

  // Parses the whole mesh into local vectors first and touches out_ only once nothing can fail any
  // more, so a broken mesh leaves no half-written vertices. Then it splits vertices by normal,
  // transforms them, and appends vertices, triangles and materials, with indices shifted past what
  // earlier meshes left in out_.
  bool AddMesh(const XDataObject& mesh, const Matrix& world) {
    anyMesh = true;
    Values v(mesh);
    uint32_t nVertices, nFaces;
    // The count comes from the file, so Has is asked before the vector is sized from it.
    if (!v.Count(&nVertices) || !v.Has(nVertices, 3)) return Fail(mesh, "expected the vertex count and vertices");
    std::vector<float> positions(size_t{nVertices} * 3);
    if (!v.Reals(positions.data(), static_cast<int>(positions.size()))) return Fail(mesh, "expected the vertices");
    if (!v.Count(&nFaces) || !v.Has(nFaces, 1)) return Fail(mesh, "expected the face count and faces");
    // Face f owns faceIndices[faceStart[f]] up to, but not including, faceStart[f + 1]. A quad
    // followed by a triangle gives 0, 4, 7. The extra last entry lets the final face be read like
    // the others.
    std::vector<uint32_t> faceStart(size_t{nFaces} + 1, 0), faceIndices;
    for (uint32_t f = 0; f < nFaces; ++f) {
      uint32_t n;
      // Taken before the read, so that an error points at the offending value and not at the one
      // after it.
      const uint32_t at = v.where();
      if (!v.Count(&n) || !v.Has(n, 1)) return Fail(mesh, "expected the indices of a face");
      // The fan loop at the end would silently produce no triangle for such a face.
      if (n < 3) return FailAt(at, mesh.where.isLine, "face " + std::to_string(f) + " has fewer than 3 vertices");
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t index;
        const uint32_t indexAt = v.where();
        if (!v.Count(&index)) return Fail(mesh, "expected a vertex index");
        // Later code indexes positions, firstNormal, colors and duplicates with this value without
        // checking it again.
        if (index >= nVertices)
          return FailAt(indexAt, mesh.where.isLine,
                        "face " + std::to_string(f) + " uses vertex " + std::to_string(index) + " of " + std::to_string(nVertices));
        faceIndices.push_back(index);
      }
      faceStart[f + 1] = static_cast<uint32_t>(faceIndices.size());
    }

    // The optional parts of the mesh.
    std::vector<float> normals;
    // One entry per face corner, parallel to faceIndices.
    std::vector<uint32_t> normalIndices;
    std::vector<float> texcoords;
    std::vector<uint32_t> colors;
    // For each file vertex, the vertex it repeats; stays empty when the mesh doesn't say, and then
    // each vertex represents itself.
    std::vector<uint32_t> duplicates;
    std::vector<uint32_t> faceMaterials;
    std::vector<XMaterial> materials;
    bool hasNormals = false, hasTexcoords = false, hasColors = false, hasMaterials = false;
    // Children may be references here, so normals or materials written elsewhere in the document
    // are found too.
    for (const XChild& child : mesh.children) {
      const XDataObject* c = xfile::ResolveChild(document_, child);
      if (!c) return FailAt(child.where.value, child.where.isLine, "reference to an unknown object '" + child.referenceName + "'");
      const std::string& t = c->templateName;
      if (SameName(t, "MeshNormals")) {
        if (!ReadNormals(*c, nFaces, faceStart, &normals, &normalIndices)) return false;
        hasNormals = true;
      } else if (SameName(t, "MeshTextureCoords")) {
        Values tv(*c);
        // Starts at 0 so that the message has a defined number to print when the count itself
        // can't be read.
        uint32_t n = 0;
        if (!tv.Count(&n) || n != nVertices)
          return Fail(*c, "MeshTextureCoords has " + std::to_string(n) + " coordinates for " + std::to_string(nVertices) + " vertices");
        texcoords.resize(size_t{n} * 2);
        if (!tv.Reals(texcoords.data(), static_cast<int>(texcoords.size()))) return Fail(*c, "expected texture coordinates");
        hasTexcoords = true;
      } else if (SameName(t, "MeshVertexColors")) {
        Values cv(*c);
        uint32_t n;
        if (!cv.Count(&n) || !cv.Has(n, 5)) return Fail(*c, "expected the colour count and colours");
        // The list may cover only some vertices, in any order. Those it leaves out stay opaque
        // white, and if a vertex is listed twice the later colour stands.
        colors.assign(nVertices, 0xFFFFFFFFu);
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t index;
          float rgba[4];
          const uint32_t at = cv.where();
          if (!cv.Count(&index) || !cv.Reals(rgba, 4)) return Fail(*c, "expected an index and a colour");
          if (index >= nVertices) return FailAt(at, c->where.isLine, "vertex colour for vertex " + std::to_string(index) + " of " + std::to_string(nVertices));
          colors[index] = ToColor(rgba);
        }
        hasColors = true;
      } else if (SameName(t, "MeshMaterialList")) {
        if (!ReadMaterialList(*c, nFaces, &faceMaterials, &materials)) return false;
        hasMaterials = true;
      } else if (SameName(t, "VertexDuplicationIndices")) {
        Values dv(*c);
        uint32_t n, original;
        // The second number is read only to step past it to the indices.
        if (!dv.Count(&n) || !dv.Count(&original) || !dv.Has(n, 1)) return Fail(*c, "expected the duplication indices");
        if (n != nVertices) return Fail(*c, "VertexDuplicationIndices has " + std::to_string(n) + " entries for " + std::to_string(nVertices) + " vertices");
        duplicates.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
          if (!dv.Count(&duplicates[i])) return Fail(*c, "expected a vertex index");
          // An index out of range isn't an error: the vertex simply becomes its own
          // representative.
          if (duplicates[i] >= nVertices) duplicates[i] = i;
        }
      }
      // Skinning (XSkinMeshHeader, SkinWeights: see skin_info.h), FVFData,
      // DeclData, face wraps and anything else: read and left aside here.
    }
    if (!hasMaterials) {
      // A mesh without materials gets the loader's default material: 50%
      // grey diffuse, nothing else, no texture.
      XMaterial plain;
      plain.material.Diffuse = {0.5f, 0.5f, 0.5f, 1};
      materials.push_back(plain);
      // Index 0 is local to this mesh; materialBase is added when the triangles are written.
      faceMaterials.assign(nFaces, 0);
    }

    // Output vertices: one per file vertex, in file order, plus one more
    // for each further normal a vertex is given by the faces.
    const uint32_t base = static_cast<uint32_t>(out_->vertexCount());
    // The normal that each file vertex keeps in its own slot. UINT32_MAX means no face corner has
    // claimed the vertex yet, and it stays so for vertices no face uses.
    std::vector<uint32_t> firstNormal(nVertices, UINT32_MAX);
    struct Extra {
      uint32_t position, normal;
    };
    // Output vertex nVertices + i is extras[i]; the two lambdas below rely on this numbering.
    std::vector<Extra> extras;
    // Keyed by position in the high 32 bits and normal in the low 32, so that corners sharing both
    // also share one extra vertex.
    std::unordered_map<uint64_t, uint32_t> extraIndex;
    std::vector<uint32_t> cornerVertex(faceIndices.size());
    for (size_t i = 0; i < faceIndices.size(); ++i) {
      const uint32_t p = faceIndices[i];
      // Without normals each corner gets the same 0, so no vertex is ever split.
      const uint32_t n = hasNormals ? normalIndices[i] : 0;
      // The first normal seen keeps the file's slot. With 8 vertices, if vertex 5 is used with
      // normals 2, 3, 2, 3, its corners map to output vertices 5, 8, 5, 8, and extras gains the
      // single entry {5, 3}.
      if (firstNormal[p] == UINT32_MAX || firstNormal[p] == n) {
        firstNormal[p] = n;
        cornerVertex[i] = p;
        continue;
      }
      // The candidate index is the slot the next extra would take. It is stored only when the key
      // is new, and the push_back must then follow at once to keep index and slot in step.
      auto [it, added] = extraIndex.try_emplace(uint64_t{p} << 32 | n, nVertices + static_cast<uint32_t>(extras.size()));
      if (added) extras.push_back({p, n});
      cornerVertex[i] = it->second;
    }
    const uint32_t total = nVertices + static_cast<uint32_t>(extras.size());

    // The frame's matrix for positions, its cofactors for normals.
    const float* m = world.m;
    float cof[9] = {m[5] * m[10] - m[6] * m[9],  m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8],
                    m[2] * m[9] - m[1] * m[10],  m[0] * m[10] - m[2] * m[8], m[1] * m[8] - m[0] * m[9],
                    m[1] * m[6] - m[2] * m[5],   m[2] * m[4] - m[0] * m[6],  m[0] * m[5] - m[1] * m[4]};
    // Determinant of the upper 3x3 part, expanded along its first row with the cofactors already
    // at hand.
    const float det = m[0] * cof[0] + m[1] * cof[1] + m[2] * cof[2];
    // Cofactors are the inverse transpose scaled by the determinant, so a mirroring matrix would
    // leave them with reversed sign. The size of the scale doesn't matter, since normals are
    // brought to unit length below.
    if (det < 0)
      for (float& c : cof) c = -c;
    auto source = [&](uint32_t out) { return out < nVertices ? out : extras[out - nVertices].position; };
    auto normalIndex = [&](uint32_t out) { return out < nVertices ? firstNormal[out] : extras[out - nVertices].normal; };

    // Must run before the loop: it counts the earlier vertices to backfill, and the loop decides
    // by the fvf it leaves which arrays to fill.
    Grow(hasNormals, hasTexcoords, hasColors, total);
    for (uint32_t o = 0; o < total; ++o) {
      const uint32_t p = source(o);
      const float* x = &positions[size_t{p} * 3];
      // Treats the point as having w = 1 and ignores the matrix's fourth column, so there is no
      // perspective divide.
      for (int j = 0; j < 3; ++j) out_->positions.push_back(x[0] * m[j] + x[1] * m[4 + j] + x[2] * m[8 + j] + m[12 + j]);
      // Tests the merged format and not hasNormals: once an earlier mesh has brought normals, this
      // one must append them too, or the per-vertex arrays would fall out of step. Texture
      // coordinates and colours below follow the same rule.
      if (out_->fvf & D3DFVF_NORMAL) {
        float n[3] = {0, 0, 0};
        const uint32_t ni = normalIndex(o);
        // A vertex used by no face has no normal index and keeps the zero normal.
        if (hasNormals && ni != UINT32_MAX) {
          const float* s = &normals[size_t{ni} * 3];
          for (int j = 0; j < 3; ++j) n[j] = s[0] * cof[j * 3] + s[1] * cof[j * 3 + 1] + s[2] * cof[j * 3 + 2];
          const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
          // A zero-length result stays zero instead of being divided by zero.
          for (float& c : n) c = length > 0 ? c / length : 0;
        }
        out_->normals.insert(out_->normals.end(), n, n + 3);
      }
      if (out_->fvf & D3DFVF_TEX1) {
        out_->texcoords.push_back(hasTexcoords ? texcoords[size_t{p} * 2] : 0);
        out_->texcoords.push_back(hasTexcoords ? texcoords[size_t{p} * 2 + 1] : 0);
      }
      if (out_->fvf & D3DFVF_DIFFUSE) out_->colors.push_back(hasColors ? colors[p] : 0xFFFFFFFFu);
      // Looked up by file vertex, so an extra made by splitting gets the same representative as
      // the vertex it came from.
      const uint32_t rep = duplicates.empty() ? p : duplicates[p];
      out_->pointReps.push_back(base + rep);
      // Unlike pointReps this has no base added: it is the index within this mesh's own vertex
      // list, the numbering that per-mesh data such as skin weights uses.
      out_->sourceVertices.push_back(p);
    }
    // Faces with more than three vertices become fans of triangles.
    const DWORD materialBase = static_cast<DWORD>(out_->materials.size());
    // Each triangle starts at the face's first corner, so n corners give n - 2 triangles and the
    // winding is kept: a quad a, b, c, d becomes a, b, c and a, c, d. Every triangle repeats its
    // face's material in attributes.
    for (uint32_t f = 0; f < nFaces; ++f) {
      for (uint32_t k = faceStart[f] + 1; k + 1 < faceStart[f + 1]; ++k) {
        out_->indices.push_back(base + cornerVertex[faceStart[f]]);
        out_->indices.push_back(base + cornerVertex[k]);
        out_->indices.push_back(base + cornerVertex[k + 1]);
        out_->attributes.push_back(materialBase + faceMaterials[f]);
      }
    }
    // Appended after materialBase was taken, so this mesh's material 0 lands exactly at
    // materialBase.
    out_->materials.insert(out_->materials.end(), materials.begin(), materials.end());
    return true;
  }

  // Widens the merged format, giving earlier vertices default values.
  void Grow(bool normals, bool texcoords, bool colors, uint32_t extra) {
    // Counted before anything of the new mesh is appended, so the backfill covers just the earlier
    // vertices. A component already in the format is left alone, as its array is full length by
    // then.
    const size_t before = out_->vertexCount();
    if (normals && !(out_->fvf & D3DFVF_NORMAL)) {
      out_->fvf |= D3DFVF_NORMAL;
      out_->normals.assign(before * 3, 0.0f);
    }
    if (texcoords && !(out_->fvf & D3DFVF_TEX1)) {
      out_->fvf |= D3DFVF_TEX1;
      out_->texcoords.assign(before * 2, 0.0f);
    }
    if (colors && !(out_->fvf & D3DFVF_DIFFUSE)) {
      out_->fvf |= D3DFVF_DIFFUSE;
      out_->colors.assign(before, 0xFFFFFFFFu);
    }
    out_->positions.reserve((before + extra) * 3);
  }

  // Fills normalIndices with one normal per face corner, in the order of the mesh's own faces.
  // AddMesh reads it with the same subscript as faceIndices, which is why both the face count and
  // each face's corner count must match.
  bool ReadNormals(const XDataObject& c, uint32_t nFaces, const std::vector<uint32_t>& faceStart,
                   std::vector<float>* normals, std::vector<uint32_t>* normalIndices) {
    Values v(c);
    uint32_t nNormals, nFaceNormals;
    if (!v.Count(&nNormals) || !v.Has(nNormals, 3)) return Fail(c, "expected the normal count and normals");
    normals->resize(size_t{nNormals} * 3);
    if (!v.Reals(normals->data(), static_cast<int>(normals->size()))) return Fail(c, "expected the normals");
    if (!v.Count(&nFaceNormals)) return Fail(c, "expected the count of face normals");
    if (nFaceNormals != nFaces)
      return Fail(c, "MeshNormals has " + std::to_string(nFaceNormals) + " faces for " + std::to_string(nFaces) + " mesh faces");
    // normals and normalIndices are both replaced, so a second MeshNormals in a mesh overrides the
    // first.
    normalIndices->clear();
    for (uint32_t f = 0; f < nFaces; ++f) {
      uint32_t n;
      if (!v.Count(&n)) return Fail(c, "expected the normal indices of a face");
      if (n != faceStart[f + 1] - faceStart[f])
        return Fail(c, "face " + std::to_string(f) + " has " + std::to_string(n) + " normals for " +
                           std::to_string(faceStart[f + 1] - faceStart[f]) + " vertices");
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t index;
        const uint32_t at = v.where();
        if (!v.Count(&index)) return Fail(c, "expected a normal index");
        // AddMesh later reads three floats at this index without a further check.
        if (index >= nNormals)
          return FailAt(at, c.where.isLine, "face " + std::to_string(f) + " uses normal " + std::to_string(index) + " of " + std::to_string(nNormals));
        normalIndices->push_back(index);
      }
    }
    return true;
  }

  // Gives every face an index into this mesh's material list and reads the materials themselves,
  // whether written inside the list or referenced by it.
  bool ReadMaterialList(const XDataObject& c, uint32_t nFaces, std::vector<uint32_t>* faceMaterials,
                        std::vector<XMaterial>* materials) {
    Values v(c);
    uint32_t nMaterials, nIndexes;
    if (!v.Count(&nMaterials) || !v.Count(&nIndexes) || !v.Has(nIndexes, 1))
      return Fail(c, "expected the material count and face indexes");
    if (nMaterials == 0) return Fail(c, "MeshMaterialList has no materials");
    // Also guards the fill below, which reads entry nIndexes - 1.
    if (nIndexes == 0 && nFaces > 0) return Fail(c, "MeshMaterialList gives no face a material");
    faceMaterials->assign(nFaces, 0);
    for (uint32_t i = 0; i < nIndexes; ++i) {
      uint32_t index;
      const uint32_t at = v.where();
      if (!v.Count(&index)) return Fail(c, "expected a material index");
      if (index >= nMaterials)
        return FailAt(at, c.where.isLine, "face " + std::to_string(i) + " uses material " + std::to_string(index) + " of " + std::to_string(nMaterials));
      // Indexes beyond the last face are still checked against nMaterials but then dropped.
      if (i < nFaces) (*faceMaterials)[i] = index;
    }
    // Fewer indexes than faces: the last one holds for the rest.
    for (uint32_t f = nIndexes; f < nFaces; ++f) (*faceMaterials)[f] = (*faceMaterials)[nIndexes - 1];
    for (const XChild& child : c.children) {
      const XDataObject* m = xfile::ResolveChild(document_, child);
      if (!m) return FailAt(child.where.value, child.where.isLine, "reference to an unknown material '" + child.referenceName + "'");
      if (!SameName(m->templateName, "Material")) continue;
      // Materials beyond the declared count are ignored.
      if (materials->size() == nMaterials) break;
      XMaterial material;
      if (!ReadMaterial(*m, &material)) return false;
      materials->push_back(material);
    }
    // Face indexes were checked only against the declared count, so a shorter list would leave
    // some pointing past its end.
    if (materials->size() < nMaterials)
      return Fail(c, "MeshMaterialList names " + std::to_string(nMaterials) + " materials but holds " + std::to_string(materials->size()));
    return true;
  }

  // Reads eleven numbers in fixed order: diffuse with alpha, power, then specular and emissive
  // without alpha, which get 1. Ambient has no value in the data and is set to zero. Of several
  // texture names or effects only the first is used.
  bool ReadMaterial(const XDataObject& m, XMaterial* out) {
    Values v(m);
    float face[4], power, specular[3], emissive[3];
    if (!v.Reals(face, 4) || !v.Real(&power) || !v.Reals(specular, 3) || !v.Reals(emissive, 3))
      return Fail(m, "expected a colour, a power and two colours in Material");
    D3DMATERIAL9& d = out->material;
    d.Diffuse = {face[0], face[1], face[2], face[3]};
    d.Ambient = {0, 0, 0, 0};
    d.Specular = {specular[0], specular[1], specular[2], 1};
    d.Emissive = {emissive[0], emissive[1], emissive[2], 1};
    d.Power = power;
    for (const XChild& child : m.children) {
      const XDataObject* c = xfile::ResolveChild(document_, child);
      if (!c) return FailAt(child.where.value, child.where.isLine, "reference to an unknown object '" + child.referenceName + "'");
      if (SameName(c->templateName, "TextureFilename") && !out->hasTexture) {
        Values tv(*c);
        if (!tv.Text(&out->texture)) return Fail(*c, "expected the texture's file name");
        out->hasTexture = true;
      } else if (SameName(c->templateName, "EffectInstance") && !out->hasEffect) {
        if (!ReadEffect(*c, out)) return false;
      }
    }
    return true;
  }

  // Reads the effect's file name, then turns each known parameter child into a default made of a
  // name, a type and raw bytes. Children of other templates are skipped, and so are references
  // that resolve to nothing.
  bool ReadEffect(const XDataObject& e, XMaterial* out) {
    Values v(e);
    if (!v.Text(&out->effect)) return Fail(e, "expected the effect's file name");
    out->hasEffect = true;
    for (const XChild& child : e.children) {
      const XDataObject* p = xfile::ResolveChild(document_, child);
      if (!p) continue;
      Values pv(*p);
      XEffectDefault d;
      if (SameName(p->templateName, "EffectParamString")) {
        std::string value;
        if (!pv.Text(&d.name) || !pv.Text(&value)) return Fail(*p, "expected a name and a string");
        d.type = D3DXEDT_STRING;
        d.value.assign(value.begin(), value.end());
        // The value carries its terminating zero, so "abc" takes 4 bytes.
        d.value.push_back(0);
      } else if (SameName(p->templateName, "EffectParamDWord")) {
        uint32_t value;
        if (!pv.Text(&d.name) || !pv.Count(&value)) return Fail(*p, "expected a name and a DWORD");
        d.type = D3DXEDT_DWORD;
        d.value.resize(4);
        // Values are kept as raw bytes in the machine's own byte order, hence the copy.
        std::memcpy(d.value.data(), &value, 4);
      } else if (SameName(p->templateName, "EffectParamFloats")) {
        uint32_t n;
        if (!pv.Text(&d.name) || !pv.Count(&n) || !pv.Has(n, 1)) return Fail(*p, "expected a name and floats");
        d.type = D3DXEDT_FLOATS;
        // Four bytes per float, so 3 floats make a 12-byte value and a count of 0 an empty one.
        d.value.resize(size_t{n} * 4);
        for (uint32_t i = 0; i < n; ++i) {
          float f;
          if (!pv.Real(&f)) return Fail(*p, "expected a float");
          std::memcpy(&d.value[size_t{i} * 4], &f, 4);
        }
      } else {
        continue;
      }
      out->defaults.push_back(std::move(d));
    }
    return true;
  }

  // Reports at the object's own position and names it, as in "in 'Mesh' 'body': expected the
  // vertices"; the second quoted part is dropped for unnamed objects. FailAt is for errors that
  // can point at a single value.
  bool Fail(const XDataObject& o, const std::string& message) {
    return FailAt(o.where.value, o.where.isLine, "in '" + o.templateName + "'" + (o.name.empty() ? "" : " '" + o.name + "'") + ": " + message);
  }
  // Returns false so that callers can record the error and leave in one statement.
  bool FailAt(uint32_t at, bool line, const std::string& message) {
    where = at;
    isLine = line;
    error = message;
    return false;
  }

  // Neither the document nor the output is owned; both must outlive the Builder.
  const XDocument& document_;
  XGeometry* out_;
};

}  // namespace

// Merges the meshes under all top-level objects, each starting from the identity. The first
// failure ends the walk and empties the geometry again, since earlier meshes may already be in it.
// error, where and isLine are written only on failure, and a document without a mesh gives D3D_OK
// with nothing added.
HRESULT BuildGeometry(const XDocument& document, XGeometry* geometry, std::string* error, uint32_t* where,
                      bool* isLine) {
  *geometry = XGeometry();
  Builder builder(document, geometry);
  for (const auto& object : document.objects) {
    if (!builder.Walk(*object, Identity(), 0)) {
      *error = builder.error;
      *where = builder.where;
      *isLine = builder.isLine;
      *geometry = XGeometry();
      return D3DXERR_INVALIDDATA;
    }
  }
  return D3D_OK;
}

// Builds one mesh in its own space: matrices of Frames around it aren't applied.
HRESULT BuildMeshGeometry(const XDocument& document, const XDataObject& mesh, XGeometry* geometry, std::string* error,
                          uint32_t* where, bool* isLine) {
  *geometry = XGeometry();
  // Walk would accept other templates, ignoring them or descending into a Frame, so the type has
  // to be checked here.
  if (!SameName(mesh.templateName, "Mesh")) {
    *error = "'" + mesh.templateName + "' is not a Mesh";
    *where = mesh.where.value;
    *isLine = mesh.where.isLine;
    return D3DXERR_INVALIDDATA;
  }
  Builder builder(document, geometry);
  if (!builder.Walk(mesh, Identity(), 0)) {
    *error = builder.error;
    *where = builder.where;
    *isLine = builder.isLine;
    *geometry = XGeometry();
    return D3DXERR_INVALIDDATA;
  }
  return D3D_OK;
}

}  // namespace winlin::d3dx
