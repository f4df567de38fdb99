// Face and vertex orderings for mesh optimisation, on plain index arrays.
#pragma once

#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace winlin::d3dx {

// The post-transform vertex cache the orderings aim at.
constexpr size_t kVertexCacheSize = 32;

// Orders `faces` (face numbers into `indices`, three per face) so that
// consecutive faces reuse recently used vertices: the linear-time
// greedy ordering driven by a score of each vertex's cache position and
// of how many faces still need it.
std::vector<uint32_t> OrderForVertexCache(const uint32_t* indices, size_t numVertices, const std::vector<uint32_t>& faces);

// Orders `faces` so that each face follows one it shares an edge with
// wherever the adjacency allows, which makes long strips.
std::vector<uint32_t> OrderForStrips(const uint32_t* adjacency, size_t numFaces, const std::vector<uint32_t>& faces);

// Misses per face of a FIFO cache of `cacheSize` vertices drawing the
// faces in order (3.0 is the worst, about 0.5 the best for a grid).
double AverageCacheMissRatio(const uint32_t* indices, size_t numFaces, size_t numVertices, size_t cacheSize);

struct MeshOrdering {
  std::vector<uint32_t> faceRemap;    // new face -> old face
  std::vector<uint32_t> vertexRemap;  // new vertex -> old vertex
  std::vector<D3DXATTRIBUTERANGE> table;  // filled when faces are sorted by attribute
};

// What D3DXMESHOPT_ `flags` make of a mesh. False for an index that names
// no vertex.
bool PlanOptimization(DWORD flags, const uint32_t* indices, const DWORD* attributes, size_t numFaces,
                      size_t numVertices, const uint32_t* adjacency, MeshOrdering* plan);

}  // namespace winlin::d3dx
