// D3DXComputeNormals: angle-weighted face normals summed at each vertex,
// across vertices that the adjacency joins.
#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "d3dx9/mesh/adjacency.h"
#include "d3dx9/mesh/vertex_format.h"

namespace {

// Gives each vertex of a mesh a unit normal built from the triangles around it. D3DXComputeNormals
// widens the indices to 32 bits, then picks a representative for each vertex, from
// PointRepsFromAdjacency or the vertex itself when adjacency is null. One pass over the faces adds
// to the sums of the representatives, and a second pass normalises the shared sum for each vertex
// and writes it in the declared type. The first pass has to finish before the second starts, since
// a later face may still add to a sum.
struct V3 {
  float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }

}  // namespace

extern "C" HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH mesh, const DWORD* adjacency) {
  using namespace winlin::d3dx;
  if (!mesh) return D3DERR_INVALIDCALL;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  HRESULT hr = mesh->GetDeclaration(decl);
  if (FAILED(hr)) return hr;
  const D3DVERTEXELEMENT9* position = FindElement(decl, D3DDECLUSAGE_POSITION, 0);
  const D3DVERTEXELEMENT9* normal = FindElement(decl, D3DDECLUSAGE_NORMAL, 0);
  if (!position || !normal || (position->Type != D3DDECLTYPE_FLOAT3 && position->Type != D3DDECLTYPE_FLOAT4))
    return D3DERR_INVALIDCALL;
  const DWORD numFaces = mesh->GetNumFaces(), numVertices = mesh->GetNumVertices();
  const DWORD stride = mesh->GetNumBytesPerVertex();
  const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;

  std::vector<uint32_t> indices(size_t{numFaces} * 3);
  void* data = nullptr;
  hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < indices.size(); ++i)
    indices[i] = wide ? static_cast<const uint32_t*>(data)[i] : static_cast<const uint16_t*>(data)[i];
  mesh->UnlockIndexBuffer();

  std::vector<uint32_t> reps(numVertices);
  if (adjacency) {
    PointRepsFromAdjacency(indices.data(), numFaces, numVertices, adjacency, reps.data());
  } else {
    for (DWORD v = 0; v < numVertices; ++v) reps[v] = v;
  }

  hr = mesh->LockVertexBuffer(0, &data);
  if (FAILED(hr)) return hr;
  uint8_t* bytes = static_cast<uint8_t*>(data);
  auto positionOf = [&](uint32_t v) {
    V3 p;
    // Takes x, y and z only, so the w of a FLOAT4 position is ignored; memcpy also means the
    // element need not be aligned.
    std::memcpy(&p, bytes + size_t{v} * stride + position->Offset, sizeof p);
    return p;
  };
  std::vector<V3> sums(numVertices, V3{0, 0, 0});
  for (size_t f = 0; f < numFaces; ++f) {
    const uint32_t* tri = &indices[f * 3];
    if (tri[0] >= numVertices || tri[1] >= numVertices || tri[2] >= numVertices) continue;
    const V3 p[3] = {positionOf(tri[0]), positionOf(tri[1]), positionOf(tri[2])};
    V3 n = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
    const float length = Length(n);
    // A face with no area has no direction, and dividing by its zero length would put NaN into the
    // sums.
    if (length == 0) continue;
    n = {n.x / length, n.y / length, n.z / length};
    for (int k = 0; k < 3; ++k) {
      // Weight by the face's angle at this corner.
      V3 a = Sub(p[(k + 1) % 3], p[k]), b = Sub(p[(k + 2) % 3], p[k]);
      const float la = Length(a), lb = Length(b);
      if (la == 0 || lb == 0) continue;
      // Rounding can push the quotient just past 1, where acos gives NaN. A square corner cut into
      // two triangles adds 45 + 45 degrees, the same weight as an uncut 90 degree corner.
      const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(a, b) / (la * lb))));
      V3& s = sums[reps[tri[k]]];
      s = {s.x + n.x * angle, s.y + n.y * angle, s.z + n.z * angle};
    }
  }
  for (DWORD v = 0; v < numVertices; ++v) {
    V3 s = sums[reps[v]];
    const float length = Length(s);
    float out[4] = {0, 0, 0, 0};
    // A vertex that no counted face touches has a zero sum and gets a zero normal.
    if (length > 0) {
      out[0] = s.x / length;
      out[1] = s.y / length;
      out[2] = s.z / length;
    }
    WriteElement(normal->Type, out, bytes + size_t{v} * stride + normal->Offset);
  }
  return mesh->UnlockVertexBuffer();
}
