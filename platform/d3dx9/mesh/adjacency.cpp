// Face adjacency from shared edges, and point representatives.
#include "d3dx9/mesh/adjacency.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace winlin::d3dx {

namespace {

// Marks an edge slot with no neighbour. It also serves as the free mark while edges are being
// paired.
constexpr uint32_t kUnused = 0xFFFFFFFFu;

// Union-find whose roots are the lowest index of their set.
class LowestUnion {
 public:
  explicit LowestUnion(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0u); }
  // Follows parents to the root. Each step also points v at its grandparent, which shortens later
  // searches without changing any set.
  uint32_t Find(uint32_t v) {
    while (parent_[v] != v) {
      parent_[v] = parent_[parent_[v]];
      v = parent_[v];
    }
    return v;
  }
  // Links roots, the higher under the lower, which keeps the lowest index as root. Join(5, 2) then
  // Join(5, 1) leaves 2, and through it 5, under 1.
  void Join(uint32_t a, uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a < b) parent_[b] = a;
    if (b < a) parent_[a] = b;
  }

 private:
  std::vector<uint32_t> parent_;
};

}  // namespace

// Sorts by x so that each vertex is compared just with those close behind it. Closeness chains:
// with epsilon 1, points at x = 0, 1 and 2 form one set.
std::vector<uint32_t> PointRepsFromPositions(const float* xyz, size_t stride, size_t count, float epsilon) {
  auto at = [&](size_t v, int c) { return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(xyz) + v * stride)[c]; };
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (at(a, 0) != at(b, 0)) return at(a, 0) < at(b, 0);
    return a < b;
  });
  LowestUnion sets(count);
  // A negative epsilon acts as 0, so just equal positions join.
  const float eps = epsilon < 0 ? 0 : epsilon;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = order[i];
    // x ascends, so the first vertex beyond eps ends the scan.
    for (size_t j = i + 1; j < count && at(order[j], 0) - at(a, 0) <= eps; ++j) {
      const uint32_t b = order[j];
      if (std::fabs(at(a, 1) - at(b, 1)) <= eps && std::fabs(at(a, 2) - at(b, 2)) <= eps) sets.Join(a, b);
    }
  }
  std::vector<uint32_t> reps(count);
  for (size_t v = 0; v < count; ++v) reps[v] = sets.Find(static_cast<uint32_t>(v));
  return reps;
}

void AdjacencyFromPointReps(const uint32_t* indices, size_t faces, size_t vertices, const uint32_t* reps,
                            uint32_t* adjacency) {
  struct HalfEdge {
    uint64_t key;    // the two representatives, lower first
    uint32_t slot;   // face * 3 + edge
    bool forward;    // walked from the lower to the higher representative
  };
  std::vector<HalfEdge> edges;
  edges.reserve(faces * 3);
  std::fill(adjacency, adjacency + faces * 3, kUnused);
  for (size_t f = 0; f < faces; ++f) {
    for (int e = 0; e < 3; ++e) {
      uint32_t a = indices[f * 3 + e], b = indices[f * 3 + (e + 1) % 3];
      // Checked before reps is read, which has one entry per vertex.
      if (a >= vertices || b >= vertices) continue;
      if (reps) {
        a = reps[a];
        b = reps[b];
      }
      // An edge whose ends coincide has no direction and cannot be paired.
      if (a == b) continue;
      const uint64_t lo = std::min(a, b), hi = std::max(a, b);
      // Both directions share a key: 7 to 3 and 3 to 7 give lo = 3, hi = 7 and differ in forward.
      edges.push_back({lo << 32 | hi, static_cast<uint32_t>(f * 3 + e), a < b});
    }
  }
  // The slot breaks ties, so lower faces pair first and the result is repeatable.
  std::sort(edges.begin(), edges.end(), [](const HalfEdge& x, const HalfEdge& y) {
    return x.key != y.key ? x.key < y.key : x.slot < y.slot;
  });
  // Within each run of one edge, pair each half-edge with the first free
  // one walked the other way in another face.
  for (size_t begin = 0; begin < edges.size();) {
    size_t end = begin;
    while (end < edges.size() && edges[end].key == edges[begin].key) ++end;
    for (size_t i = begin; i < end; ++i) {
      if (adjacency[edges[i].slot] != kUnused) continue;
      for (size_t j = i + 1; j < end; ++j) {
        const HalfEdge& other = edges[j];
        if (other.forward == edges[i].forward || adjacency[other.slot] != kUnused ||
            other.slot / 3 == edges[i].slot / 3)
          continue;
        // Both sides are written together, keeping adjacency mutual. If three faces share an edge,
        // one stays unpaired.
        adjacency[edges[i].slot] = other.slot / 3;
        adjacency[other.slot] = edges[i].slot / 3;
        break;
      }
    }
    begin = end;
  }
}

void PointRepsFromAdjacency(const uint32_t* indices, size_t faces, size_t vertices, const uint32_t* adjacency,
                            uint32_t* reps) {
  LowestUnion sets(vertices);
  for (size_t f = 0; f < faces; ++f) {
    for (int e = 0; e < 3; ++e) {
      const uint32_t g = adjacency[f * 3 + e];
      if (g == kUnused || g >= faces) continue;
      const uint32_t v0 = indices[f * 3 + e], v1 = indices[f * 3 + (e + 1) % 3];
      for (int k = 0; k < 3; ++k) {
        // Finds the edge of g that leads back to f; without one, nothing is joined.
        if (adjacency[g * 3 + k] != f) continue;
        const uint32_t w0 = indices[g * 3 + k], w1 = indices[g * 3 + (k + 1) % 3];
        // Neighbours walk the edge in opposite directions, so starts match ends: 0 to 1 beside 5
        // to 4 joins 0 with 4 and 1 with 5.
        if (v0 < vertices && w1 < vertices) sets.Join(v0, w1);
        if (v1 < vertices && w0 < vertices) sets.Join(v1, w0);
        break;
      }
    }
  }
  for (size_t v = 0; v < vertices; ++v) reps[v] = sets.Find(static_cast<uint32_t>(v));
}

}  // namespace winlin::d3dx
