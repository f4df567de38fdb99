// Face and vertex orderings: attribute sort, vertex-cache order, strip
// order and compaction.
#include "d3dx9/mesh/optimize.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace winlin::d3dx {

namespace {

// Works out new face and vertex orders for an indexed triangle mesh without touching the mesh
// itself. PlanOptimization sorts the faces by attribute, hands each attribute group to
// OrderForVertexCache or OrderForStrips, and then numbers the vertices to follow the new face
// order. The results are remap arrays from new to old plus a table of attribute ranges, whose
// vertex part is filled last because it needs the new vertex numbers. The constant marks an index,
// a vertex number or a next face that does not exist.
constexpr uint32_t kUnused = 0xFFFFFFFFu;

// Rates how much a vertex favours drawing its faces next: a cache part plus a part that grows as
// fewer faces remain. Position 3 scores 1.0 and position 31 about 0.006, while one remaining face
// adds 2.0 and four add 1.0. A vertex with no faces left gets -1.
float VertexScore(int cachePosition, uint32_t remaining) {
  if (remaining == 0) return -1.0f;
  float score = 0;
  if (cachePosition >= 0) {
    // The three vertices of the last face get a fixed score, so that the
    // next face does not simply reuse the same edge again and again.
    if (cachePosition < 3) {
      score = 0.75f;
    } else {
      const float scale = 1.0f / (kVertexCacheSize - 3);
      score = std::pow(1.0f - (cachePosition - 3) * scale, 1.5f);
    }
  }
  // Vertices with few faces left are worth finishing off.
  return score + 2.0f / std::sqrt(static_cast<float>(remaining));
}

}  // namespace

std::vector<uint32_t> OrderForVertexCache(const uint32_t* indices, size_t numVertices, const std::vector<uint32_t>& faces) {
  const size_t n = faces.size();
  std::vector<uint32_t> order;
  order.reserve(n);
  // Faces by vertex (positions in `faces`), in one packed array.
  std::vector<uint32_t> start(numVertices + 1, 0), remaining(numVertices, 0);
  for (uint32_t f : faces)
    for (int k = 0; k < 3; ++k)
      if (indices[f * 3 + k] < numVertices) ++start[indices[f * 3 + k] + 1];
  // Running totals turn the counts into offsets: counts 2, 0, 3 give start 0, 2, 2, 5, so the
  // faces of vertex v lie from start[v] up to start[v + 1].
  for (size_t v = 0; v < numVertices; ++v) start[v + 1] += start[v];
  std::vector<uint32_t> faceList(start[numVertices]);
  {
    // A copy of the offsets serves as write positions, because start itself is needed unchanged
    // for the rest of the function.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) {
        uint32_t v = indices[faces[i] * 3 + k];
        if (v < numVertices) faceList[fill[v]++] = i;
      }
  }
  for (size_t v = 0; v < numVertices; ++v) remaining[v] = start[v + 1] - start[v];

  std::vector<int> cachePosition(numVertices, -1);
  std::vector<float> vertexScore(numVertices, 0);
  for (size_t v = 0; v < numVertices; ++v) vertexScore[v] = VertexScore(-1, remaining[v]);
  std::vector<float> faceScore(n, 0);
  std::vector<bool> emitted(n, false);
  auto scoreOf = [&](uint32_t i) {
    float s = 0;
    for (int k = 0; k < 3; ++k) {
      uint32_t v = indices[faces[i] * 3 + k];
      if (v < numVertices) s += vertexScore[v];
    }
    return s;
  };
  for (uint32_t i = 0; i < n; ++i) faceScore[i] = scoreOf(i);

  std::vector<uint32_t> cache, nextCache;
  cache.reserve(kVertexCacheSize + 3);
  size_t cursor = 0;
  uint32_t best = n ? 0 : kUnused;
  for (uint32_t i = 1; i < n; ++i)
    if (faceScore[i] > faceScore[best]) best = i;

  while (order.size() < n) {
    if (best == kUnused) {
      // Nothing in the cache has faces left: start again at the next face
      // not yet placed.
      while (emitted[cursor]) ++cursor;
      best = static_cast<uint32_t>(cursor);
    }
    emitted[best] = true;
    order.push_back(faces[best]);
    const uint32_t* tri = indices + faces[best] * 3;
    for (int k = 0; k < 3; ++k) {
      uint32_t v = tri[k];
      if (v >= numVertices) continue;
      // The first remaining[v] entries of a vertex's list are its unplaced faces. Removing face 4
      // from 4, 7, 9 swaps it with the last entry, giving 9, 7, 4 with remaining 2. A face that
      // names a vertex twice is listed twice, and each corner removes one entry.
      --remaining[v];
      // Take the face out of the vertex's list.
      uint32_t* begin = faceList.data() + start[v];
      uint32_t* end = begin + remaining[v] + 1;
      std::iter_swap(std::find(begin, end, best), end - 1);
    }
    // The face's vertices move to the front of the cache.
    nextCache.clear();
    for (int k = 0; k < 3; ++k)
      if (tri[k] < numVertices && std::find(nextCache.begin(), nextCache.end(), tri[k]) == nextCache.end())
        nextCache.push_back(tri[k]);
    for (uint32_t v : cache)
      if (std::find(nextCache.begin(), nextCache.end(), v) == nextCache.end()) nextCache.push_back(v);
    // Vertices pushed out of the cache lose their position and cache score here, before the resize
    // discards their numbers.
    for (size_t i = kVertexCacheSize; i < nextCache.size(); ++i) {
      cachePosition[nextCache[i]] = -1;
      vertexScore[nextCache[i]] = VertexScore(-1, remaining[nextCache[i]]);
    }
    if (nextCache.size() > kVertexCacheSize) nextCache.resize(kVertexCacheSize);
    cache.swap(nextCache);
    for (size_t i = 0; i < cache.size(); ++i) {
      cachePosition[cache[i]] = static_cast<int>(i);
      vertexScore[cache[i]] = VertexScore(static_cast<int>(i), remaining[cache[i]]);
    }
    // Rescore the faces around the cache and pick the best of them.
    best = kUnused;
    float bestScore = -1;
    for (uint32_t v : cache) {
      for (uint32_t j = start[v]; j < start[v] + remaining[v]; ++j) {
        const uint32_t face = faceList[j];
        // Scores stored for faces away from the cache may be out of date, so a face is always
        // rescored just before it is compared.
        faceScore[face] = scoreOf(face);
        if (faceScore[face] > bestScore) {
          bestScore = faceScore[face];
          best = face;
        }
      }
    }
  }
  return order;
}

std::vector<uint32_t> OrderForStrips(const uint32_t* adjacency, size_t numFaces, const std::vector<uint32_t>& faces) {
  // Faces outside the group stay 0, so a walk cannot cross into another attribute group.
  std::vector<uint8_t> state(numFaces, 0);  // 1: in this group, 2: placed
  for (uint32_t f : faces) state[f] = 1;
  auto freeNeighbours = [&](uint32_t f) {
    int n = 0;
    for (int e = 0; e < 3; ++e) {
      uint32_t g = adjacency[f * 3 + e];
      if (g < numFaces && state[g] == 1) ++n;
    }
    return n;
  };
  std::vector<uint32_t> order;
  order.reserve(faces.size());
  for (uint32_t seed : faces) {
    if (state[seed] != 1) continue;
    uint32_t f = seed;
    while (f != kUnused) {
      state[f] = 2;
      order.push_back(f);
      // Walk on to the free neighbour with the fewest free neighbours of
      // its own, so that strips do not strand single faces.
      uint32_t next = kUnused;
      // A face has at most three neighbours, so 4 lets the first free one win; on a tie the
      // earlier edge is kept. A neighbour with 0 free neighbours goes before one with 2, as
      // afterwards it could only be placed as a seed of its own.
      int fewest = 4;
      for (int e = 0; e < 3; ++e) {
        uint32_t g = adjacency[f * 3 + e];
        if (g >= numFaces || state[g] != 1) continue;
        int n = freeNeighbours(g);
        if (n < fewest) {
          fewest = n;
          next = g;
        }
      }
      f = next;
    }
  }
  return order;
}

// A hit does not move a vertex in the queue, so vertices leave strictly in the order they entered.
// Faces 0,1,2 and 2,1,3 with room for four vertices give 4 misses over 2 faces, or 2.0.
double AverageCacheMissRatio(const uint32_t* indices, size_t numFaces, size_t numVertices, size_t cacheSize) {
  if (numFaces == 0) return 0;
  std::deque<uint32_t> fifo;
  std::vector<bool> cached(numVertices, false);
  size_t misses = 0;
  for (size_t i = 0; i < numFaces * 3; ++i) {
    uint32_t v = indices[i];
    if (v >= numVertices || cached[v]) continue;
    ++misses;
    fifo.push_back(v);
    cached[v] = true;
    if (fifo.size() > cacheSize) {
      cached[fifo.front()] = false;
      fifo.pop_front();
    }
  }
  return static_cast<double>(misses) / static_cast<double>(numFaces);
}

bool PlanOptimization(DWORD flags, const uint32_t* indices, const DWORD* attributes, size_t numFaces,
                      size_t numVertices, const uint32_t* adjacency, MeshOrdering* plan) {
  // Checked before the plan is changed, so a false result leaves it as it was. An index of kUnused
  // is accepted and skipped by the later vertex steps.
  for (size_t i = 0; i < numFaces * 3; ++i)
    if (indices[i] != kUnused && indices[i] >= numVertices) return false;
  const bool cacheOrder = flags & D3DXMESHOPT_VERTEXCACHE;
  // Cache order wins when both flags are set, and a strip request without adjacency still gets the
  // attribute sort.
  const bool stripOrder = (flags & D3DXMESHOPT_STRIPREORDER) && !cacheOrder && adjacency;
  // Ordering faces for the cache or for strips sorts them by attribute first.
  const bool sort = (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
  const bool compact = flags & D3DXMESHOPT_COMPACT;
  const bool keepVertices = flags & D3DXMESHOPT_IGNOREVERTS;

  plan->faceRemap.resize(numFaces);
  for (size_t f = 0; f < numFaces; ++f) plan->faceRemap[f] = static_cast<uint32_t>(f);
  plan->table.clear();
  if (sort) {
    // Being stable, the sort keeps the old order inside an attribute: attributes 1, 0, 1, 0 give
    // faceRemap 1, 3, 0, 2 and two ranges of two faces.
    std::stable_sort(plan->faceRemap.begin(), plan->faceRemap.end(),
                     [&](uint32_t a, uint32_t b) { return attributes[a] < attributes[b]; });
    for (size_t begin = 0; begin < numFaces;) {
      size_t end = begin;
      while (end < numFaces && attributes[plan->faceRemap[end]] == attributes[plan->faceRemap[begin]]) ++end;
      if (cacheOrder || stripOrder) {
        std::vector<uint32_t> group(plan->faceRemap.begin() + static_cast<std::ptrdiff_t>(begin),
                                    plan->faceRemap.begin() + static_cast<std::ptrdiff_t>(end));
        group = cacheOrder ? OrderForVertexCache(indices, numVertices, group) : OrderForStrips(adjacency, numFaces, group);
        // The reordered group holds the same faces, so it fits its old span and the attribute
        // ranges stay contiguous.
        std::copy(group.begin(), group.end(), plan->faceRemap.begin() + static_cast<std::ptrdiff_t>(begin));
      }
      D3DXATTRIBUTERANGE range{attributes[plan->faceRemap[begin]], static_cast<DWORD>(begin),
                               static_cast<DWORD>(end - begin), 0, 0};
      plan->table.push_back(range);
      begin = end;
    }
  }

  // Vertices: in order of first use by the new face order (or kept where
  // they are), unused ones dropped by COMPACT or moved to the end.
  std::vector<uint32_t> newIndex(numVertices, kUnused);
  plan->vertexRemap.clear();
  // IGNOREVERTS also overrides COMPACT: with it no vertex moves or is dropped.
  if (keepVertices || (!sort && !compact)) {
    for (size_t v = 0; v < numVertices; ++v) newIndex[v] = static_cast<uint32_t>(v);
    plan->vertexRemap.assign(newIndex.begin(), newIndex.end());
  } else {
    std::vector<bool> used(numVertices, false);
    for (size_t i = 0; i < numFaces * 3; ++i)
      if (indices[i] != kUnused) used[indices[i]] = true;
    if (sort) {
      for (uint32_t f : plan->faceRemap)
        for (int k = 0; k < 3; ++k) {
          uint32_t v = indices[f * 3 + k];
          // Only the first use assigns a number. A first face of 5, 2, 7 gives newIndex[5] = 0,
          // newIndex[2] = 1 and newIndex[7] = 2, with vertexRemap starting 5, 2, 7 as the inverse.
          if (v != kUnused && newIndex[v] == kUnused) {
            newIndex[v] = static_cast<uint32_t>(plan->vertexRemap.size());
            plan->vertexRemap.push_back(v);
          }
        }
    } else {
      // Compaction alone closes the gaps but keeps the used vertices in their old relative order.
      for (size_t v = 0; v < numVertices; ++v)
        if (used[v]) {
          newIndex[v] = static_cast<uint32_t>(plan->vertexRemap.size());
          plan->vertexRemap.push_back(static_cast<uint32_t>(v));
        }
    }
    if (!compact)
      for (size_t v = 0; v < numVertices; ++v)
        if (!used[v]) {
          newIndex[v] = static_cast<uint32_t>(plan->vertexRemap.size());
          plan->vertexRemap.push_back(static_cast<uint32_t>(v));
        }
  }
  // Each subset's vertex range covers the vertices its faces use.
  for (D3DXATTRIBUTERANGE& range : plan->table) {
    // New numbers 4, 9 and 6 give start 4 and count 6, which may take in vertices this subset does
    // not use. A subset with only kUnused indices gets 0 and 0.
    uint32_t lo = kUnused, hi = 0;
    for (DWORD i = range.FaceStart; i < range.FaceStart + range.FaceCount; ++i)
      for (int k = 0; k < 3; ++k) {
        uint32_t v = indices[plan->faceRemap[i] * 3 + k];
        if (v == kUnused) continue;
        lo = std::min(lo, newIndex[v]);
        hi = std::max(hi, newIndex[v]);
      }
    range.VertexStart = lo == kUnused ? 0 : lo;
    range.VertexCount = lo == kUnused ? 0 : hi - lo + 1;
  }
  return true;
}

}  // namespace winlin::d3dx
