// The D3DX entry points for 16-bit floats. D3DX's half format has no
// infinity or NaN: exponent 31 is an ordinary exponent (0x7c00 is 65536,
// 0x7fff is 131008), and floats beyond that range, infinities and NaNs
// included, become the largest magnitude of their sign.
#include <d3dx9math.h>

#include <cstring>

#include "pixels/half.h"

namespace {

constexpr uint16_t kLargestHalf = 0x7fff;

uint16_t ToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const int exponent = static_cast<int>((bits >> 23) & 0xffu);
  const int unbiased = exponent - 127;
  if (exponent == 0xff || unbiased > 16) return sign | kLargestHalf;
  // Up to 2^16 the IEEE conversion gives the same bits (its "infinity",
  // 0x7c00, is the nearest to values just below 65536 here too).
  if (unbiased < 16) return winlin::pixels::FloatToHalf(value);
  // 2^16 .. 2^17: exponent 31, rounded to nearest even, saturating.
  const uint32_t mantissa = bits & 0x7fffffu;
  uint32_t half = (31u << 10) | (mantissa >> 13);
  const uint32_t rest = mantissa & 0x1fffu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
  if (half > kLargestHalf) half = kLargestHalf;
  return static_cast<uint16_t>(sign | half);
}

float ToFloat(uint16_t half) {
  if ((half & 0x7c00u) != 0x7c00u) return winlin::pixels::HalfToFloat(half);
  const uint32_t bits = (static_cast<uint32_t>(half & 0x8000u) << 16) | ((31u + 127u - 15u) << 23) |
                        (static_cast<uint32_t>(half & 0x3ffu) << 13);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

extern "C" D3DXFLOAT16* WINAPI D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n) {
  for (UINT i = 0; i < n; ++i) {
    const uint16_t half = ToHalf(pIn[i]);
    std::memcpy(static_cast<void*>(&pOut[i]), &half, sizeof half);
  }
  return pOut;
}

extern "C" FLOAT* WINAPI D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n) {
  for (UINT i = 0; i < n; ++i) {
    uint16_t half;
    std::memcpy(&half, static_cast<const void*>(&pIn[i]), sizeof half);
    pOut[i] = ToFloat(half);
  }
  return pOut;
}
