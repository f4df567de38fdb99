// 16-bit float conversion, shared by the math functions and the pixel
// converters of the image code.
#pragma once

#include <cstdint>

namespace winlin::d3dx {

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);

}  // namespace winlin::d3dx
