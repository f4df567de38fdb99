// 16-bit float conversion, shared by the pixel formats and the D3DX math
// functions.
#pragma once

#include <cstdint>

namespace winlin::pixels {

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

}  // namespace winlin::pixels
