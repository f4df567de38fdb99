/*
 * Turns one draw's vertex streams and indices into projected vertices and an index list for the
 * rasterizer. RunVertexStage drives the work: it finds the span of vertices in use, checks that
 * the streams hold it, then shades that span once through a vertex shader or the fixed-function
 * path. Vertices share one flat float array, position first and then four floats per varying, and
 * are named by their number in it. Triangles are then clipped and the array projected, after which
 * lines, points and non-solid fills are rebuilt as triangles. Clipping must come before
 * projection, and that rebuilding after it, as it measures in pixels.
 */
#include "d3d9/raster/vertex.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

#include "d3d9/objects.h"
#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {
namespace {

// Guard band: clip x and y only this many viewports out, so that the
// rasterizer's fixed-point coordinates never overflow.
constexpr float kGuardBand = 8.0f;

// Copies the bytes instead of casting the pointer, because a vertex element may lie at an address
// that is not aligned for T.
template <typename T>
T Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Both ends are included, so the span holds last - first + 1 vertices; only this span is shaded.
struct Range {
  uint32_t first = 0, last = 0;  // vertex numbers (base vertex applied), inclusive
};

// The vertex numbers the primitives refer to, or false when an index is
// negative after the base vertex.
bool GatherIndices(const VertexJob& job, UINT count, std::vector<uint32_t>* local, Range* range) {
  local->resize(count);
  uint32_t* out = local->data();
  // Works in 64 bits so that a negative sum shows up: index 2 with base vertex -3 gives -1 and is
  // refused. count must be above zero, or lo and hi keep these start values; RunVertexStage
  // rejects a count of 0 first.
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  // The vertex numbers first (they fit 32 bits once checked), then made
  // relative to the lowest.
  auto gather = [&](auto indexAt) {
    for (UINT i = 0; i < count; ++i) {
      int64_t v = indexAt(i);
      if (v < 0 || v > UINT32_MAX) return false;
      out[i] = uint32_t(v);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return true;
  };
  bool valid;
  if (!job.indices) {
    valid = gather([&](UINT i) { return int64_t(job.startVertex) + i; });
  } else if (job.index32) {
    const uint32_t* indices = static_cast<const uint32_t*>(job.indices);
    valid = gather([&](UINT i) { return int64_t(indices[i]) + job.baseVertex; });
  } else {
    const uint16_t* indices = static_cast<const uint16_t*>(job.indices);
    valid = gather([&](UINT i) { return int64_t(indices[i]) + job.baseVertex; });
  }
  if (!valid) return false;
  range->first = uint32_t(lo);
  range->last = uint32_t(hi);
  // Local numbers index the shaded array directly. Indices 7, 5, 9 with base vertex 100 become
  // 107, 105, 109: the range is 105 to 109 and the local numbers are 2, 0, 4.
  const uint32_t first = uint32_t(lo);
  for (UINT i = 0; i < count; ++i) out[i] -= first;
  return true;
}

// Checking the last vertex is enough, since offsets only grow with the vertex number. This has to
// succeed before ElementData is used, which does no checks of its own.
bool StreamsHold(const VertexSource& source, const Range& range) {
  for (const D3DVERTEXELEMENT9& e : source.elements) {
    const VertexSource::Stream& s = source.streams[e.Stream];
    if (!s.data) return false;
    // The final vertex needs only the bytes up to the end of its element, not a whole stride. With
    // stride 32, offset 12 and a 12-byte type, vertex 9 ends at 288 + 12 + 12 = 312.
    size_t end = size_t(range.last) * s.stride + e.Offset + DeclTypeSize(e.Type);
    if (end > s.size) return false;
  }
  return true;
}

const uint8_t* ElementData(const VertexSource& source, const D3DVERTEXELEMENT9& e, uint32_t vertex) {
  const VertexSource::Stream& s = source.streams[e.Stream];
  return s.data + size_t(vertex) * s.stride + e.Offset;
}

// Triangles (or lines, points) as local vertex numbers.
void Assemble(D3DPRIMITIVETYPE type, UINT primitives, const std::vector<uint32_t>& v, std::vector<uint32_t>* out,
              PrimitiveKind* kind) {
  // Reads as many entries of v as VerticesForPrimitives gives for the type, so v must hold at
  // least that many.
  out->clear();
  switch (type) {
    case D3DPT_POINTLIST:
      *kind = PrimitiveKind::kPoints;
      for (UINT i = 0; i < primitives; ++i) out->push_back(v[i]);
      break;
    case D3DPT_LINELIST:
      *kind = PrimitiveKind::kLines;
      for (UINT i = 0; i < primitives; ++i) out->insert(out->end(), {v[2 * i], v[2 * i + 1]});
      break;
    case D3DPT_LINESTRIP:
      *kind = PrimitiveKind::kLines;
      for (UINT i = 0; i < primitives; ++i) out->insert(out->end(), {v[i], v[i + 1]});
      break;
    case D3DPT_TRIANGLELIST:
      *kind = PrimitiveKind::kTriangles;
      out->assign(v.begin(), v.begin() + long(3 * size_t(primitives)));
      break;
    case D3DPT_TRIANGLESTRIP:
      *kind = PrimitiveKind::kTriangles;
      // Every other triangle of a strip is reversed to keep the winding.
      for (UINT i = 0; i < primitives; ++i) {
        // For vertices 0 to 3 the strip gives 0, 1, 2 and then 2, 1, 3, so both triangles wind the
        // same way.
        if (i & 1)
          out->insert(out->end(), {v[i + 1], v[i], v[i + 2]});
        else
          out->insert(out->end(), {v[i], v[i + 1], v[i + 2]});
      }
      break;
    case D3DPT_TRIANGLEFAN:
    default:
      *kind = PrimitiveKind::kTriangles;
      // Each triangle shares the first vertex: 0, 1, 2, then 0, 2, 3. Unknown types have a vertex
      // count of 0 and are turned away before they reach this default.
      for (UINT i = 0; i < primitives; ++i) out->insert(out->end(), {v[0], v[i + 1], v[i + 2]});
      break;
  }
}

// Clip-space vertices: x, y, z, w, then varyings.
class ClipBuffer {
 public:
  ClipBuffer(std::vector<float>* data, int stride) : data_(*data), stride_(stride) {}
  // The pointer holds only until the array grows, so fetch it again after Lerp or any other
  // resize.
  float* at(uint32_t i) { return data_.data() + size_t(i) * stride_; }
  uint32_t count() const { return uint32_t(data_.size() / stride_); }
  uint32_t Lerp(uint32_t a, uint32_t b, float t) {
    // Appends a vertex at a + t (b - a), varyings included, and returns its number. The inputs are
    // looked up after the resize because growing may move the storage.
    size_t base = data_.size();
    data_.resize(base + stride_);
    const float* pa = data_.data() + size_t(a) * stride_;
    const float* pb = data_.data() + size_t(b) * stride_;
    float* out = data_.data() + base;
    for (int i = 0; i < stride_; ++i) out[i] = pa[i] + (pb[i] - pa[i]) * t;
    return uint32_t(base / stride_);
  }

 private:
  std::vector<float>& data_;
  int stride_;
};

// A point is inside a plane when a x + b y + c z + d w >= 0. There is room for the six fixed
// planes and six user planes.
struct ClipPlanes {
  float planes[12][4];
  int count = 0;
};

ClipPlanes MakePlanes(const VertexJob& job) {
  ClipPlanes p;
  auto add = [&](float a, float b, float c, float d) {
    float* q = p.planes[p.count++];
    q[0] = a, q[1] = b, q[2] = c, q[3] = d;
  };
  // Together the two depth planes leave only points with w >= 0, since 0 <= z <= w.
  add(0, 0, 1, 0);   // z >= 0
  add(0, 0, -1, 1);  // z <= w
  // x + 8w >= 0: at w = 1 this keeps x down to -8, while the viewport's own edge is at -1.
  // Triangles that cross only the viewport's edge are therefore not cut.
  add(1, 0, 0, kGuardBand);
  add(-1, 0, 0, kGuardBand);
  add(0, 1, 0, kGuardBand);
  add(0, -1, 0, kGuardBand);
  // User planes must follow the six fixed ones: RunVertexStage drops them by setting the count
  // back to 6.
  for (int i = 0; i < 6; ++i)
    if (job.clipPlaneMask & (1u << i))
      add(job.clipPlanes[i][0], job.clipPlanes[i][1], job.clipPlanes[i][2], job.clipPlanes[i][3]);
  return p;
}

inline float Distance(const float* plane, const float* v) {
  return plane[0] * v[0] + plane[1] * v[1] + plane[2] * v[2] + plane[3] * v[3];
}

// The planes a vertex lies outside of, one bit each.
uint32_t Outcode(const ClipPlanes& planes, const float* v) {
  // A vertex exactly on a plane counts as inside, which matches the dc >= 0 test in ClipTriangle.
  // Bit p stands for planes[p], and ClipTriangle relies on that numbering.
  uint32_t outside = 0;
  for (int p = 0; p < planes.count; ++p)
    if (Distance(planes.planes[p], v) < 0.0f) outside |= 1u << p;
  return outside;
}

// Clips one triangle that crosses a plane (its vertices lie outside the
// planes of their outcodes); appends the resulting fan's triangles to out.
void ClipTriangle(ClipBuffer& buffer, const ClipPlanes& planes, uint32_t a, uint32_t b, uint32_t c,
                  const uint32_t outside[3], std::vector<uint32_t>* out) {
  // A bit common to all three means that the whole triangle lies beyond one plane, so nothing of
  // it is left.
  if (outside[0] & outside[1] & outside[2]) return;
  std::vector<uint32_t> polygon = {a, b, c}, next;
  for (int p = 0; p < planes.count && polygon.size() >= 3; ++p) {
    // Planes that no corner lies outside of can be skipped: cut points lie between the corners, so
    // they are inside those planes too.
    if (!((outside[0] | outside[1] | outside[2]) & (1u << p))) continue;
    next.clear();
    for (size_t i = 0; i < polygon.size(); ++i) {
      uint32_t cur = polygon[i], nxt = polygon[(i + 1) % polygon.size()];
      // Distances are read before Lerp is called, as Lerp may move the vertices in memory.
      float dc = Distance(planes.planes[p], buffer.at(cur));
      float dn = Distance(planes.planes[p], buffer.at(nxt));
      if (dc >= 0.0f) next.push_back(cur);
      // The edge crosses the plane, so a vertex is added at the crossing. With distances 3 and -1,
      // t is 3 / 4. The divisor cannot be zero because the two distances fall on different sides
      // of the test.
      if ((dc >= 0.0f) != (dn >= 0.0f)) next.push_back(buffer.Lerp(cur, nxt, dc / (dc - dn)));
    }
    polygon.swap(next);
  }
  // A polygon with fewer than three corners adds nothing; one with four adds two triangles around
  // its first corner.
  for (size_t i = 1; i + 1 < polygon.size(); ++i) out->insert(out->end(), {polygon[0], polygon[i], polygon[i + 1]});
}

// Runs job(first, last) over [0, count) in chunks of `chunk`, on the pool
// when there is more than one chunk.
void ForChunks(ThreadPool* pool, uint32_t count, uint32_t chunk, const std::function<void(uint32_t, uint32_t)>& job) {
  // Rounds up, so 100 items in chunks of 64 run as [0, 64) and [64, 100), and a count of 0 runs
  // nothing. Callers capture locals by reference, so the pool's Run must not return before its
  // tasks are done.
  int chunks = int((count + chunk - 1) / chunk);
  auto run = [&](int i) { job(uint32_t(i) * chunk, std::min(count, uint32_t(i + 1) * chunk)); };
  if (pool && chunks > 1)
    pool->Run(chunks, run);
  else
    for (int i = 0; i < chunks; ++i) run(i);
}

// Vertices per task of the pool: a multiple of the shader's block.
constexpr uint32_t kVertexChunk = 64 * sh::kLanes;

void FetchFixed(const VertexSource& source, uint32_t vertex, FixedVertexInput* in) {
  // Clearing the record turns the has flags off and sets each texSize to 0, which is how later
  // steps tell an absent element from one that is there.
  std::memset(in, 0, sizeof *in);
  in->position[3] = 1.0f;
  for (const D3DVERTEXELEMENT9& e : source.elements) {
    float v[4];
    DecodeElement(e.Type, ElementData(source, e, vertex), v);
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION:
      case D3DDECLUSAGE_POSITIONT:
        if (e.UsageIndex == 0) std::memcpy(in->position, v, sizeof v);
        break;
      case D3DDECLUSAGE_NORMAL:
        if (e.UsageIndex == 0) {
          std::memcpy(in->normal, v, sizeof in->normal);
          in->hasNormal = true;
        }
        break;
      case D3DDECLUSAGE_COLOR:
        if (e.UsageIndex == 0) {
          std::memcpy(in->diffuse, v, sizeof v);
          in->hasDiffuse = true;
        } else if (e.UsageIndex == 1) {
          std::memcpy(in->specular, v, sizeof v);
          in->hasSpecular = true;
        }
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (e.UsageIndex < 8) {
          std::memcpy(in->tex[e.UsageIndex], v, sizeof v);
          static constexpr int kSizes[] = {1, 2, 3, 4};
          // The float types are numbered 0 to 3 for one to four components, so they index the
          // table directly; other types count as four.
          in->texSize[e.UsageIndex] = e.Type <= D3DDECLTYPE_FLOAT4 ? kSizes[e.Type] : 4;
        }
        break;
      case D3DDECLUSAGE_PSIZE:
        if (e.UsageIndex == 0) {
          in->pointSize = v[0];
          in->hasPointSize = true;
        }
        break;
      default: break;
    }
  }
}

// Culls screen-space triangles by their winding (clockwise on the screen,
// y down, is the front) and gives their edges as lines or their vertices
// as points, for the wireframe and point fill modes.
void FillModePrimitives(ClipBuffer& buffer, DWORD fill, DWORD cull, const std::vector<uint32_t>& triangles,
                        std::vector<uint32_t>* out) {
  out->clear();
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    const float* pa = buffer.at(a);
    const float* pb = buffer.at(b);
    const float* pc = buffer.at(c);
    // Twice the signed area. With y pointing down, (0, 0), (1, 0), (0, 1) gives +1, which is
    // clockwise.
    float area = (pb[0] - pa[0]) * (pc[1] - pa[1]) - (pc[0] - pa[0]) * (pb[1] - pa[1]);
    // Triangles with no area are dropped whatever the cull mode, so their edges and corners are
    // not drawn either.
    if (area == 0.0f) continue;
    bool clockwise = area > 0.0f;
    // Culling has to happen here, while the triangle's winding is still known: the quads built
    // later from its edges or points are drawn with noCull.
    if ((cull == D3DCULL_CCW && !clockwise) || (cull == D3DCULL_CW && clockwise)) continue;
    if (fill == D3DFILL_POINT)
      out->insert(out->end(), {a, b, c});
    else
      out->insert(out->end(), {a, b, b, c, c, a});
  }
}

}  // namespace

// Number of vertices that n primitives use up. Strips and fans share vertices, so 4 strip
// triangles need 6 where a list needs 12. An unknown type gives 0, which RunVertexStage treats as
// an invalid call.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT n) {
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
  }
}

void DecodeElement(BYTE type, const uint8_t* p, float out[4]) {
  // Components the type does not supply keep (0, 0, 0, 1), so a FLOAT3 position gets w = 1. An
  // unknown type yields just these defaults.
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  switch (type) {
    // Enters at the widest component and falls through to the narrower ones, so each float type
    // reads only the bytes it has.
    case D3DDECLTYPE_FLOAT4: out[3] = Read<float>(p + 12); [[fallthrough]];
    case D3DDECLTYPE_FLOAT3: out[2] = Read<float>(p + 8); [[fallthrough]];
    case D3DDECLTYPE_FLOAT2: out[1] = Read<float>(p + 4); [[fallthrough]];
    case D3DDECLTYPE_FLOAT1: out[0] = Read<float>(p); break;
    case D3DDECLTYPE_D3DCOLOR:
      // D3DCOLOR lies in memory as blue, green, red, alpha, hence the swap of bytes 0 and 2.
      out[0] = p[2] / 255.0f;
      out[1] = p[1] / 255.0f;
      out[2] = p[0] / 255.0f;
      out[3] = p[3] / 255.0f;
      break;
    case D3DDECLTYPE_UBYTE4:
      for (int c = 0; c < 4; ++c) out[c] = float(p[c]);
      break;
    case D3DDECLTYPE_UBYTE4N:
      for (int c = 0; c < 4; ++c) out[c] = p[c] / 255.0f;
      break;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT4:
      for (int c = 0; c < (type == D3DDECLTYPE_SHORT2 ? 2 : 4); ++c) out[c] = float(Read<int16_t>(p + 2 * c));
      break;
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N:
      // The clamp is for -32768, which would come out slightly below -1 when divided by 32767.
      for (int c = 0; c < (type == D3DDECLTYPE_SHORT2N ? 2 : 4); ++c)
        out[c] = std::max(-1.0f, Read<int16_t>(p + 2 * c) / 32767.0f);
      break;
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N:
      for (int c = 0; c < (type == D3DDECLTYPE_USHORT2N ? 2 : 4); ++c) out[c] = Read<uint16_t>(p + 2 * c) / 65535.0f;
      break;
    case D3DDECLTYPE_UDEC3: {
      uint32_t v = Read<uint32_t>(p);
      for (int c = 0; c < 3; ++c) out[c] = float((v >> (10 * c)) & 1023);
      break;
    }
    case D3DDECLTYPE_DEC3N: {
      uint32_t v = Read<uint32_t>(p);
      for (int c = 0; c < 3; ++c) {
        int32_t s = int32_t((v >> (10 * c)) & 1023);
        // Extends the sign of a 10-bit field: 1023 becomes -1, and 512 becomes -512, which the
        // clamp below brings to exactly -1.
        if (s & 512) s -= 1024;
        out[c] = std::max(-1.0f, float(s) / 511.0f);
      }
      break;
    }
    case D3DDECLTYPE_FLOAT16_4:
      out[2] = HalfToFloat(Read<uint16_t>(p + 4));
      out[3] = HalfToFloat(Read<uint16_t>(p + 6));
      [[fallthrough]];
    case D3DDECLTYPE_FLOAT16_2:
      out[0] = HalfToFloat(Read<uint16_t>(p));
      out[1] = HalfToFloat(Read<uint16_t>(p + 2));
      break;
    default: break;
  }
}

// Fills out with the vertices and indices, and semantics with one entry per varying in the order
// the vertices store them. A bad count, index or stream returns D3DERR_INVALIDCALL before any
// vertex is shaded.
HRESULT RunVertexStage(const VertexJob& job, DrawCommand* out, std::vector<VaryingSemantic>* semantics) {
  const VertexSource& source = *job.source;
  UINT count = VerticesForPrimitives(job.type, job.primitiveCount);
  if (count == 0) return D3DERR_INVALIDCALL;
  // Must come before GatherIndices, which reads count indices without looking at indexCount.
  if (job.indices && count > job.indexCount) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> local;
  Range range;
  if (!GatherIndices(job, count, &local, &range)) return D3DERR_INVALIDCALL;
  if (!StreamsHold(source, range)) return D3DERR_INVALIDCALL;
  const uint32_t vertexCount = range.last - range.first + 1;

  // Varyings and their meanings.
  semantics->clear();
  int positionSlot = -1;
  std::vector<int> outputSlots;
  if (job.shader) {
    positionSlot = job.shader->positionSlot;
    for (const sh::OutputDecl& o : job.shader->outputs) {
      // Position has its own place at the front of the vertex, so it is not repeated as a varying.
      // outputSlots and semantics grow together: entry k of both describes varying k.
      if (o.slot == positionSlot) continue;
      if (int(outputSlots.size()) >= kMaxVaryings) break;
      outputSlots.push_back(o.slot);
      semantics->push_back({o.usage, o.usageIndex});
    }
  } else {
    int stages = job.fixed ? job.fixed->stageCount : 0;
    // Fixed-function layout: diffuse at float 4, specular at float 8, and the coordinates of stage
    // s at 12 + 4s. The writes further down use these offsets as plain numbers, so this order must
    // not change.
    semantics->push_back({D3DDECLUSAGE_COLOR, 0});
    semantics->push_back({D3DDECLUSAGE_COLOR, 1});
    for (int s = 0; s < stages; ++s) semantics->push_back({D3DDECLUSAGE_TEXCOORD, BYTE(s)});
  }
  const bool triangleType =
      job.type == D3DPT_TRIANGLELIST || job.type == D3DPT_TRIANGLESTRIP || job.type == D3DPT_TRIANGLEFAN;
  const bool drawsPoints = job.type == D3DPT_POINTLIST || (triangleType && job.fill == D3DFILL_POINT);
  // The size of each point: a vertex shader's oPts, or for fixed function
  // the vertices' PSIZE or the scaled size, carried as one more varying.
  int fogVarying = -1;
  if (job.fog && !job.shader) {
    // Appended after the colours and coordinates so that their offsets do not move.
    fogVarying = int(semantics->size());
    semantics->push_back({D3DDECLUSAGE_FOG, 0});
  }
  int sizeVarying = -1;
  bool fixedSizes = false;
  if (drawsPoints) {
    if (job.shader) {
      for (size_t k = 0; k < semantics->size(); ++k)
        if ((*semantics)[k].usage == D3DDECLUSAGE_PSIZE) sizeVarying = int(k);
    } else {
      bool declared = false;
      for (const D3DVERTEXELEMENT9& e : source.elements) declared |= e.Usage == D3DDECLUSAGE_PSIZE && e.UsageIndex == 0;
      // When neither holds, sizeVarying stays -1 and the point code below uses job.pointSize for
      // each point.
      if (declared || (job.pointScale && !job.pretransformed)) {
        sizeVarying = int(semantics->size());
        semantics->push_back({D3DDECLUSAGE_PSIZE, 0});
        fixedSizes = true;
      }
    }
  }
  const int varyings = int(semantics->size());
  // Floats per vertex. Diffuse, specular and fog make three varyings, so 4 + 12 = 16.
  const int stride = 4 + 4 * varyings;
  out->varyings = varyings;

  std::vector<float> clip;
  // The size follows the span of the indices, not their count: a single triangle using vertices 0,
  // 1 and 50000 needs room for 50001 vertices.
  try {
    clip.assign(size_t(vertexCount) * stride, 0.0f);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  // Triangles are classified against the clip planes as their vertices are
  // shaded: each vertex once, while it is at hand.
  const bool classify = !job.pretransformed && (job.type == D3DPT_TRIANGLELIST || job.type == D3DPT_TRIANGLESTRIP ||
                                                job.type == D3DPT_TRIANGLEFAN);
  ClipPlanes planes = MakePlanes(job);
  // The depth and guard-band planes stay even with clipping off, since projection and the
  // rasterizer's coordinate range depend on them. Only the user planes go.
  if (!job.clipping) planes.count = 6;
  // Left empty for lines, points and pretransformed vertices. The clipping code that reads it runs
  // only for triangles that are not pretransformed, which is when it was filled.
  std::vector<uint32_t> outcodes(classify ? vertexCount : 0);
  std::atomic<uint32_t> anyOutside{0};  // the planes some vertex lies outside of
  auto classifyRange = [&](uint32_t begin, uint32_t end) {
    if (!classify) return;
    uint32_t outside = 0;
    // Chunks cover separate vertex ranges, so the tasks write outcodes without a lock. Only the
    // combined mask is shared, hence the atomic.
    for (uint32_t i = begin; i < end; ++i) outside |= outcodes[i] = Outcode(planes, clip.data() + size_t(i) * stride);
    if (outside) anyOutside.fetch_or(outside, std::memory_order_relaxed);
  };

  if (job.shader) {
    // Inputs by the declaration's usage and index.
    struct Binding {
      int slot;
      const D3DVERTEXELEMENT9* element;
    };
    // A shader input with no matching element gets no binding and keeps the (0, 0, 0, 1) set at
    // the start of its chunk. The first match in the declaration wins.
    std::vector<Binding> bindings;
    for (const sh::InputDecl& in : job.shader->inputs) {
      for (const D3DVERTEXELEMENT9& e : source.elements) {
        if (e.Usage == in.usage && e.UsageIndex == in.usageIndex) {
          bindings.push_back({in.slot, &e});
          break;
        }
      }
    }
    ForChunks(job.pool, vertexCount, kVertexChunk, [&](uint32_t begin, uint32_t end) {
      // Registers are local to the task, so chunks running side by side do not share them.
      sh::Vec4Lanes inputs[sh::kVsInputSlots];
      sh::Vec4Lanes outputs[sh::kVsOutputSlots];
      for (auto& slot : inputs)
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < sh::kLanes; ++l) slot.v[c][l] = c == 3 ? 1.0f : 0.0f;
      // Chunks start on a multiple of kLanes, so only the last block of the whole range can be
      // short.
      for (uint32_t first = begin; first < end; first += sh::kLanes) {
        int lanes = int(std::min<uint32_t>(sh::kLanes, end - first));
        for (const Binding& b : bindings) {
          for (int l = 0; l < lanes; ++l) {
            float v[4];
            DecodeElement(b.element->Type, ElementData(source, *b.element, range.first + first + l), v);
            for (int c = 0; c < 4; ++c) inputs[b.slot].v[c][l] = v[c];
          }
        }
        // Outputs are reset for each block, so one that the shader leaves unwritten reads as (0,
        // 0, 0, 1) and not as the previous block's value.
        for (auto& slot : outputs)
          for (int c = 0; c < 4; ++c)
            for (int l = 0; l < sh::kLanes; ++l) slot.v[c][l] = c == 3 ? 1.0f : 0.0f;
        // Only lanes holding a vertex are switched on: three vertices left give binary 111. The
        // other lanes may still hold inputs of the block before.
        uint32_t mask = lanes == sh::kLanes ? sh::kAllLanes : (1u << lanes) - 1;
        sh::RunShader(*job.shader, job.shaderContext, inputs, outputs, mask, nullptr);
        for (int l = 0; l < lanes; ++l) {
          float* v = clip.data() + size_t(first + l) * stride;
          for (int c = 0; c < 4; ++c)
            v[c] = positionSlot >= 0 ? outputs[positionSlot].v[c][l] : (c == 3 ? 1.0f : 0.0f);
          // varyings equals outputSlots.size() here, because the extra fog and size varyings are
          // added only when there is no shader.
          for (int k = 0; k < varyings; ++k)
            for (int c = 0; c < 4; ++c) v[4 + 4 * k + c] = outputs[outputSlots[size_t(k)]].v[c][l];
        }
      }
      classifyRange(begin, end);
    });
  } else {
    FixedVertexState passthrough;
    // stageCount has to agree with the coordinate varyings counted above, or the stage writes
    // would land outside their slots. Without job.fixed that count was 0.
    const FixedVertexState& fixed = job.fixed ? *job.fixed : passthrough;
    ForChunks(job.pool, vertexCount, kVertexChunk, [&](uint32_t begin, uint32_t end) {
      for (uint32_t i = begin; i < end; ++i) {
        FixedVertexInput in;
        FetchFixed(source, range.first + i, &in);
        float* v = clip.data() + size_t(i) * stride;
        if (job.pretransformed) {
          // Screen position and 1/w as given; colours and coordinates pass through.
          std::memcpy(v, in.position, 4 * sizeof(float));
          for (int c = 0; c < 4; ++c) {
            v[4 + c] = in.hasDiffuse ? in.diffuse[c] : 1.0f;
            v[8 + c] = in.hasSpecular ? in.specular[c] : 0.0f;
          }
          for (int s = 0; s < fixed.stageCount; ++s) {
            // A stage whose set is negative or missing from the vertex gets (0, 0, 0, 1).
            int set = fixed.stages[s].set;
            for (int c = 0; c < 4; ++c)
              v[12 + 4 * s + c] = set >= 0 && in.texSize[set] ? in.tex[set][c] : (c == 3 ? 1.0f : 0.0f);
          }
        } else {
          // Has to fill v in the same layout as the branch above; the fog step below reads the
          // specular alpha back from v[11].
          TransformVertex(fixed, in, v);
        }
        // The position in camera space, for fog and point scaling.
        auto eye = [&](float e[3]) {
          const D3DMATRIX& m = fixed.worldView;
          const float* p = in.position;
          // Row vector times matrix with the position's w taken as 1, so row 3 adds the
          // translation.
          for (int c = 0; c < 3; ++c) e[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
        };
        if (fogVarying >= 0) {
          // The specular alpha (none given and not lit: no fog).
          float f = fixed.lighting || in.hasSpecular ? v[8 + 3] : 1.0f;
          // A vertex fog mode replaces the specular alpha with a factor worked out from the
          // distance: the true distance for range fog, otherwise camera-space z.
          if (!job.pretransformed && job.fogVertexMode != D3DFOG_NONE) {
            float e[3];
            eye(e);
            float d = job.rangeFog ? std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) : e[2];
            f = FogFactor(job.fogVertexMode, d, job.fogStart, job.fogEnd, job.fogDensity);
          }
          v[4 + 4 * fogVarying] = f;
        }
        if (fixedSizes) {
          float size = in.hasPointSize ? in.pointSize : job.pointSize;
          if (job.pointScale && !job.pretransformed) {
            float e[3];
            eye(e);
            float d = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            // Size shrinks with distance by sqrt(1 / (A + B d + C d²)) and is scaled by the
            // viewport height. With height 600, size 0.01, A = B = 0, C = 1 and d = 3, q is 9 and
            // the point is 600 * 0.01 / 3 = 2 pixels. If q is not positive the largest size is
            // used.
            float q = job.pointScaleA + job.pointScaleB * d + job.pointScaleC * d * d;
            size = q > 0.0f ? float(job.viewport.Height) * size * std::sqrt(1.0f / q) : job.pointSizeMax;
          }
          v[4 + 4 * sizeVarying] = size;
        }
      }
      classifyRange(begin, end);
    });
  }

  // Projects the shaded span and stops: no assembly, clipping or indices. Vertex i of the result
  // is source vertex range.first + i.
  if (job.shadeOnly) {
    const D3DVIEWPORT9& vp = job.viewport;
    for (uint32_t i = 0; i < vertexCount; ++i) {
      float* v = clip.data() + size_t(i) * stride;
      float rhw = v[3] != 0.0f ? 1.0f / v[3] : 0.0f;
      v[0] = float(vp.X) + (v[0] * rhw + 1.0f) * float(vp.Width) * 0.5f;
      v[1] = float(vp.Y) + (1.0f - v[1] * rhw) * float(vp.Height) * 0.5f;
      v[2] = vp.MinZ + v[2] * rhw * (vp.MaxZ - vp.MinZ);
      v[3] = rhw;
    }
    out->vertices = std::move(clip);
    return D3D_OK;
  }

  PrimitiveKind kind;
  std::vector<uint32_t> primitives;
  Assemble(job.type, job.primitiveCount, local, &primitives, &kind);
  out->kind = kind;

  // Clip (triangles only; lines and points are dropped when outside) and project.
  std::vector<uint32_t> clipped;
  // Wraps clip without copying it, so vertices added through either one are seen by both. clip may
  // not be moved out until the last use of buffer.
  ClipBuffer buffer(&clip, stride);
  if (job.pretransformed) {
    // These vertices are already in screen space, where the clip-space planes mean nothing.
    clipped = std::move(primitives);
  } else if (kind == PrimitiveKind::kTriangles && anyOutside.load() == 0) {
    // Every vertex inside every plane: the triangles stand as they are.
    clipped = std::move(primitives);
  } else if (kind == PrimitiveKind::kTriangles) {
    clipped.reserve(primitives.size());
    for (size_t i = 0; i + 2 < primitives.size(); i += 3) {
      const uint32_t a = primitives[i], b = primitives[i + 1], c = primitives[i + 2];
      const uint32_t outside[3] = {outcodes[a], outcodes[b], outcodes[c]};
      // Triangles wholly inside keep their vertex numbers, so shared vertices stay shared; only
      // those that cross a plane add new ones.
      if ((outside[0] | outside[1] | outside[2]) == 0) {
        clipped.push_back(a);
        clipped.push_back(b);
        clipped.push_back(c);
      } else {
        ClipTriangle(buffer, planes, a, b, c, outside, &clipped);
      }
    }
  } else {
    size_t per = kind == PrimitiveKind::kLines ? 2 : 1;
    for (size_t i = 0; i + per <= primitives.size(); i += per) {
      bool inside = true;
      for (size_t k = 0; k < per; ++k) {
        const float* v = buffer.at(primitives[i + k]);
        // Written as !(w > 0) so that a w that is not a number fails too. One failing end drops
        // the whole line; it is not cut.
        if (!(v[3] > 0.0f) || v[2] < 0.0f || v[2] > v[3]) inside = false;
      }
      if (inside) clipped.insert(clipped.end(), primitives.begin() + long(i), primitives.begin() + long(i + per));
    }
  }

  const D3DVIEWPORT9& vp = job.viewport;
  const float halfW = float(vp.Width) * 0.5f, halfH = float(vp.Height) * 0.5f;
  const float depthScale = vp.MaxZ - vp.MinZ;
  // buffer.count() takes in the vertices that clipping appended. This must run exactly once and
  // before the steps below, whose new vertices are made from projected ones. Nothing may resize
  // the array while the tasks hold pointers into it.
  ForChunks(job.pool, buffer.count(), kVertexChunk, [&](uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end; ++i) {
      float* v = buffer.at(i);
      if (job.pretransformed) {
        // A given 1/w of zero is replaced by 1.
        v[3] = v[3] != 0.0f ? v[3] : 1.0f;
        continue;
      }
      float w = v[3];
      // v[3] holds 1/w from here on. A w of zero gives 0, which puts the vertex at the viewport's
      // centre instead of dividing by zero.
      float rhw = w != 0.0f ? 1.0f / w : 0.0f;
      v[0] = float(vp.X) + (v[0] * rhw + 1.0f) * halfW;
      // y is flipped: y/w = 1 lands on the viewport's top edge and -1 on its bottom edge.
      v[1] = float(vp.Y) + (1.0f - v[1] * rhw) * halfH;
      v[2] = vp.MinZ + v[2] * rhw * depthScale;
      v[3] = rhw;
    }
  });

  // Triangles drawn as edges or points.
  if (kind == PrimitiveKind::kTriangles && job.fill != D3DFILL_SOLID && triangleType) {
    std::vector<uint32_t> edges;
    // Needs projected positions, as it judges the winding on the screen. The clipped triangles go
    // in, so edges made by clipping are drawn as well.
    FillModePrimitives(buffer, job.fill, job.cull, clipped, &edges);
    clipped = std::move(edges);
    kind = job.fill == D3DFILL_POINT ? PrimitiveKind::kPoints : PrimitiveKind::kLines;
  }

  // Lines and points become screen-space triangles.
  if (kind != PrimitiveKind::kTriangles) {
    std::vector<uint32_t> triangles;
    // A new vertex at a + t (b - a), moved by (dx, dy) on the screen.
    auto emit = [&](uint32_t a, uint32_t b, float t, float dx, float dy) {
      // Grows clip, so pointers from buffer.at are stale after a call; callers keep numbers and
      // look up again.
      size_t base = clip.size();
      clip.resize(base + stride);
      const float* pa = clip.data() + size_t(a) * stride;
      const float* pb = clip.data() + size_t(b) * stride;
      float* o = clip.data() + base;
      for (int i = 0; i < stride; ++i) o[i] = pa[i] + (pb[i] - pa[i]) * t;
      o[0] += dx;
      o[1] += dy;
      return uint32_t(base / stride);
    };
    if (kind == PrimitiveKind::kLines) {
      // The pixels whose diamond the line leaves: along the major axis from
      // the first pixel up to the last one, not including it, the pixel
      // nearest the line across it. A parallelogram one pixel across,
      // its ends half a pixel back along the line, covers exactly those
      // centres under the fill convention.
      for (size_t i = 0; i + 1 < clipped.size(); i += 2) {
        const uint32_t a = clipped[i], b = clipped[i + 1];
        const float* pa = buffer.at(a);
        const float* pb = buffer.at(b);
        float dx = pb[0] - pa[0], dy = pb[1] - pa[1];
        bool xMajor = std::fabs(dx) >= std::fabs(dy);
        float major = xMajor ? std::fabs(dx) : std::fabs(dy);
        // A line of no length covers no pixel, and the divisions below need major above zero.
        if (major == 0.0f) continue;
        // From (0, 0) to (10, 0), t runs from -0.05 to 0.95, so the shape spans x from -0.5 to 9.5
        // and y from -0.5 to 0.5. With pixel centres at whole coordinates, as in Direct3D 9, that
        // covers pixels 0 to 9 and leaves out 10.
        float t0 = -0.5f / major, t1 = 1.0f - 0.5f / major;
        float ox = xMajor ? 0.0f : 0.5f, oy = xMajor ? 0.5f : 0.0f;
        uint32_t p0 = emit(a, b, t0, -ox, -oy), p1 = emit(a, b, t0, ox, oy);
        uint32_t p2 = emit(a, b, t1, ox, oy), p3 = emit(a, b, t1, -ox, -oy);
        triangles.insert(triangles.end(), {p0, p1, p2, p0, p2, p3});
      }
    } else {
      // A square of the point's size around it; sprites run their
      // texture coordinates from (0, 0) at its top left to (1, 1).
      std::vector<int> spriteVaryings;
      if (job.pointSprite)
        for (size_t k = 0; k < semantics->size(); ++k)
          if ((*semantics)[k].usage == D3DDECLUSAGE_TEXCOORD) spriteVaryings.push_back(int(k));
      // Should the maximum lie below the minimum, the minimum wins.
      const float maxSize = std::max(job.pointSizeMin, job.pointSizeMax);
      for (uint32_t p : clipped) {
        float size = sizeVarying >= 0 ? buffer.at(p)[4 + 4 * sizeVarying] : job.pointSize;
        if (!(size >= job.pointSizeMin)) size = job.pointSizeMin;  // and a size that is not a number
        size = std::min(size, maxSize);
        if (!(size > 0.0f)) continue;
        float h = size * 0.5f;
        // Clockwise from the top left. A point of size 8 at (100, 50) covers x from 96 to 104 and
        // y from 46 to 54.
        const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        uint32_t q[4];
        for (int k = 0; k < 4; ++k) {
          // With both ends the same vertex and t = 0 this is a plain copy, so the four corners
          // share the point's depth, 1/w and varyings.
          q[k] = emit(p, p, 0.0f, corners[k][0], corners[k][1]);
          float* v = clip.data() + size_t(q[k]) * stride;
          for (int var : spriteVaryings) {
            float* t = v + 4 + 4 * var;
            t[0] = corners[k][0] < 0 ? 0.0f : 1.0f;
            t[1] = corners[k][1] < 0 ? 0.0f : 1.0f;
            t[2] = 0.0f;
            t[3] = 1.0f;
          }
        }
        triangles.insert(triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
      }
    }
    clipped = std::move(triangles);
    out->kind = PrimitiveKind::kTriangles;
    // The winding of a line's quad depends on which way the line runs, so culling it would lose
    // lines by direction.
    out->noCull = true;
  }

  // Some vertices may have no index pointing at them, such as corners that were clipped away or
  // the originals of lines and points.
  out->vertices = std::move(clip);
  out->indices = std::move(clipped);
  return D3D_OK;
}

}  // namespace winlin::d3d9
