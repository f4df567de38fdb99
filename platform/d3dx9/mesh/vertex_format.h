// Vertex formats inside the mesh code: element sizes, lookups in a
// declaration, and the conversion of one vertex layout into another.
#pragma once

#include <d3dx9.h>

#include <cstddef>
#include <cstdint>

namespace winlin::d3dx {

// Bytes of one element of `type`; 0 for D3DDECLTYPE_UNUSED or a bad type.
UINT DeclTypeSize(BYTE type);

// Elements before D3DDECL_END, or -1 when the declaration has no end
// within MAX_FVF_DECL_SIZE elements or holds a bad type.
int CountElements(const D3DVERTEXELEMENT9* decl);

// The element of stream 0 with this usage and index, or null.
const D3DVERTEXELEMENT9* FindElement(const D3DVERTEXELEMENT9* decl, BYTE usage, BYTE usageIndex);

// Reads the element at `src` as four floats (missing components 0, w 1),
// and writes four floats as an element of `type`.
void ReadElement(BYTE type, const uint8_t* src, float out[4]);
void WriteElement(BYTE type, const float in[4], uint8_t* dst);

// Copies `count` vertices from one layout into another: elements present
// in both (same usage and usage index) are converted, the others zeroed.
void ConvertVertices(const D3DVERTEXELEMENT9* fromDecl, UINT fromStride, const uint8_t* from,
                     const D3DVERTEXELEMENT9* toDecl, UINT toStride, uint8_t* to, size_t count);

}  // namespace winlin::d3dx
