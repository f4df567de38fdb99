// The fx_2_0 effect binary (what the reference compiler writes for /T
// fx_2_0 and D3DXCreateEffect accepts in place of a source): reading one
// into an effect description, and writing a description as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9/fx/description.h"

namespace winlin::fx {

constexpr uint32_t kEffectBinaryTag = 0xFEFF0901;

// True when the bytes start with the tag of a compiled effect.
bool IsEffectBinary(const void* data, size_t size);

// Reads a whole binary. Every offset and count is checked against the
// bytes; on failure `error` says what is wrong and at which byte offset
// ("offset 0x1c4: ..."), and `out` is left empty.
bool ReadEffectBinary(const void* data, size_t size, EffectDesc* out, std::string* error);

// The binary of a description, as ReadEffectBinary reads it back.
std::vector<uint8_t> WriteEffectBinary(const EffectDesc& desc);

}  // namespace winlin::fx
