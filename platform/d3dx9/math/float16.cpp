// The D3DX entry points for 16-bit floats.
#include <d3dx9math.h>

#include <cstring>

#include "d3dx9/image/pixels/half.h"

// Converts arrays one element at a time between 32-bit floats and halves; a count of zero writes
// nothing.
extern "C" D3DXFLOAT16* WINAPI D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n) {
  for (UINT i = 0; i < n; ++i) {
    const uint16_t half = winlin::pixels::FloatToHalf(pIn[i]);
    // Copies the bits: assigning the integer 0x3C00 would convert 15360, not store 1.0.
    std::memcpy(static_cast<void*>(&pOut[i]), &half, sizeof half);
  }
  return pOut;
}

extern "C" FLOAT* WINAPI D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n) {
  for (UINT i = 0; i < n; ++i) {
    uint16_t half;
    std::memcpy(&half, static_cast<const void*>(&pIn[i]), sizeof half);
    pOut[i] = winlin::pixels::HalfToFloat(half);
  }
  return pOut;
}
