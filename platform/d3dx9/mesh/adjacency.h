// Face adjacency and point representatives: three DWORDs per face (the
// face across each edge, or UNUSED32), and for each vertex the lowest
// vertex it coincides with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace winlin::d3dx {

// Vertices whose positions (x, y, z triples) differ by at most `epsilon`
// in every coordinate share the lowest index among them.
std::vector<uint32_t> PointRepsFromPositions(const float* xyz, size_t stride, size_t count, float epsilon);

// Faces share an edge when their point representatives do, walked in
// opposite directions. `reps` may be null (every vertex its own). Edges
// with an index past `vertices` belong to no neighbour.
void AdjacencyFromPointReps(const uint32_t* indices, size_t faces, size_t vertices, const uint32_t* reps,
                            uint32_t* adjacency);

// Vertices joined through an adjacent edge share a representative.
void PointRepsFromAdjacency(const uint32_t* indices, size_t faces, size_t vertices, const uint32_t* adjacency,
                            uint32_t* reps);

}  // namespace winlin::d3dx
