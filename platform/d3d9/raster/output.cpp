#include "d3d9/raster/output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {

// Quads of 2x2 pixels, the quads in a 2x2 arrangement.
const int kLaneX[16] = {0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3};
const int kLaneY[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};

namespace {

template <typename T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Factor for channel c (0..3) of a blend, for source s and destination d.
inline float Factor(DWORD blend, int c, const float* s, const float* d, const float* constant) {
  switch (blend) {
    case D3DBLEND_ZERO: return 0.0f;
    case D3DBLEND_ONE: return 1.0f;
    case D3DBLEND_SRCCOLOR:
    case D3DBLEND_SRCCOLOR2: return s[c];
    case D3DBLEND_INVSRCCOLOR:
    case D3DBLEND_INVSRCCOLOR2: return 1.0f - s[c];
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_BOTHSRCALPHA: return s[3];
    case D3DBLEND_INVSRCALPHA:
    case D3DBLEND_BOTHINVSRCALPHA: return 1.0f - s[3];
    case D3DBLEND_DESTALPHA: return d[3];
    case D3DBLEND_INVDESTALPHA: return 1.0f - d[3];
    case D3DBLEND_DESTCOLOR: return d[c];
    case D3DBLEND_INVDESTCOLOR: return 1.0f - d[c];
    case D3DBLEND_SRCALPHASAT: return c == 3 ? 1.0f : std::min(s[3], 1.0f - d[3]);
    case D3DBLEND_BLENDFACTOR: return constant[c];
    case D3DBLEND_INVBLENDFACTOR: return 1.0f - constant[c];
    default: return 1.0f;
  }
}

inline float Combine(DWORD op, float s, float sf, float d, float df) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return s * sf - d * df;
    case D3DBLENDOP_REVSUBTRACT: return d * df - s * sf;
    case D3DBLENDOP_MIN: return std::min(s, d);
    case D3DBLENDOP_MAX: return std::max(s, d);
    case D3DBLENDOP_ADD:
    default: return s * sf + d * df;
  }
}

// BOTHSRCALPHA and BOTHINVSRCALPHA as source blend also set the destination factor.
inline DWORD DestFor(DWORD src, DWORD dest) {
  if (src == D3DBLEND_BOTHSRCALPHA) return D3DBLEND_INVSRCALPHA;
  if (src == D3DBLEND_BOTHINVSRCALPHA) return D3DBLEND_SRCALPHA;
  return dest;
}

void Blend(const PixelState& state, const float* s, const float* d, float* out) {
  DWORD dest = DestFor(state.srcBlend, state.destBlend);
  for (int c = 0; c < 3; ++c)
    out[c] = Combine(state.blendOp, s[c], Factor(state.srcBlend, c, s, d, state.blendFactor), d[c],
                     Factor(dest, c, s, d, state.blendFactor));
  if (state.separateAlpha) {
    DWORD destA = DestFor(state.srcBlendAlpha, state.destBlendAlpha);
    out[3] = Combine(state.blendOpAlpha, s[3], Factor(state.srcBlendAlpha, 3, s, d, state.blendFactor), d[3],
                     Factor(destA, 3, s, d, state.blendFactor));
  } else {
    out[3] = Combine(state.blendOp, s[3], Factor(state.srcBlend, 3, s, d, state.blendFactor), d[3],
                     Factor(dest, 3, s, d, state.blendFactor));
  }
}

bool IsFloatFormat(D3DFORMAT f) {
  return f == D3DFMT_R16F || f == D3DFMT_G16R16F || f == D3DFMT_A16B16G16R16F || f == D3DFMT_R32F ||
         f == D3DFMT_G32R32F || f == D3DFMT_A32B32G32R32F;
}

}  // namespace

uint32_t QuantizeDepth(D3DFORMAT format, float z) {
  z = Clamp01(z);
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return uint32_t(z * 65535.0f + 0.5f);
    case D3DFMT_D15S1: return uint32_t(z * 32767.0f + 0.5f);
    case D3DFMT_D32: return uint32_t(double(z) * 4294967295.0 + 0.5);
    case D3DFMT_D32F_LOCKABLE: {
      uint32_t bits;
      std::memcpy(&bits, &z, 4);
      return bits;  // non-negative floats order like their bits
    }
    default: return uint32_t(double(z) * 16777215.0 + 0.5);  // 24-bit depth
  }
}

uint32_t ReadDepth(const SurfaceMemory& depth, int x, int y) {
  const uint8_t* p = depth.Row(uint32_t(y)) + size_t(x) * depth.info->bytes;
  switch (depth.format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return Load<uint16_t>(p);
    case D3DFMT_D15S1: return Load<uint16_t>(p) >> 1;
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE: return Load<uint32_t>(p);
    default: return Load<uint32_t>(p) >> 8;
  }
}

void WriteDepth(SurfaceMemory& depth, int x, int y, uint32_t value) {
  uint8_t* p = depth.Row(uint32_t(y)) + size_t(x) * depth.info->bytes;
  switch (depth.format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: Store<uint16_t>(p, uint16_t(value)); break;
    case D3DFMT_D15S1: Store<uint16_t>(p, uint16_t((value << 1) | (Load<uint16_t>(p) & 1))); break;
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE: Store<uint32_t>(p, value); break;
    default: Store<uint32_t>(p, (value << 8) | (Load<uint32_t>(p) & 0xff)); break;
  }
}

uint32_t StencilMax(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D24S8:
    case D3DFMT_D24FS8: return 255;
    case D3DFMT_D24X4S4: return 15;
    case D3DFMT_D15S1: return 1;
    default: return 0;
  }
}

uint32_t ReadStencil(const SurfaceMemory& depth, int x, int y) {
  uint32_t max = StencilMax(depth.format);
  if (!max) return 0;
  const uint8_t* p = depth.Row(uint32_t(y)) + size_t(x) * depth.info->bytes;
  if (depth.format == D3DFMT_D15S1) return Load<uint16_t>(p) & 1;
  return Load<uint32_t>(p) & max;
}

void WriteStencil(SurfaceMemory& depth, int x, int y, uint32_t value) {
  uint32_t max = StencilMax(depth.format);
  if (!max) return;
  uint8_t* p = depth.Row(uint32_t(y)) + size_t(x) * depth.info->bytes;
  if (depth.format == D3DFMT_D15S1) {
    Store<uint16_t>(p, uint16_t((Load<uint16_t>(p) & ~1u) | (value & 1)));
    return;
  }
  Store<uint32_t>(p, (Load<uint32_t>(p) & ~max) | (value & max));
}

namespace {

template <typename T>
bool CompareValues(DWORD func, T incoming, T stored) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return incoming < stored;
    case D3DCMP_EQUAL: return incoming == stored;
    case D3DCMP_LESSEQUAL: return incoming <= stored;
    case D3DCMP_GREATER: return incoming > stored;
    case D3DCMP_NOTEQUAL: return incoming != stored;
    case D3DCMP_GREATEREQUAL: return incoming >= stored;
    default: return true;
  }
}

}  // namespace

bool Compare(DWORD func, uint32_t incoming, uint32_t stored) { return CompareValues(func, incoming, stored); }
bool CompareF(DWORD func, float incoming, float stored) { return CompareValues(func, incoming, stored); }

void WriteColorBlock(const PixelState& state, SurfaceMemory& target, DWORD writeMask, int bx, int by,
                     const float (*color)[16], uint32_t mask) {
  writeMask &= 0xf;
  if (!writeMask || !mask) return;
  const bool clamp = !IsFloatFormat(target.format);
  const uint32_t bpp = target.info->bytes;
  const bool argb8 = target.format == D3DFMT_A8R8G8B8 || target.format == D3DFMT_X8R8G8B8;

  if (argb8) {
    // Fast path for the common 32-bit targets: bytes B, G, R, A.
    constexpr float k = 1.0f / 255.0f;
    const bool hasAlpha = target.format == D3DFMT_A8R8G8B8;
    for (int l = 0; l < 16; ++l) {
      if (!(mask & (1u << l))) continue;
      uint8_t* p = target.Row(uint32_t(by + kLaneY[l])) + size_t(bx + kLaneX[l]) * 4;
      float s[4] = {Clamp01(color[0][l]), Clamp01(color[1][l]), Clamp01(color[2][l]), Clamp01(color[3][l])};
      float d[4] = {float(p[2]) * k, float(p[1]) * k, float(p[0]) * k, hasAlpha ? float(p[3]) * k : 1.0f};
      float r[4];
      if (state.blend)
        Blend(state, s, d, r);
      else
        std::memcpy(r, s, sizeof r);
      static constexpr int kByte[4] = {2, 1, 0, 3};
      for (int c = 0; c < 4; ++c) {
        if (!(writeMask & (1u << c))) continue;
        if (c == 3 && !hasAlpha) {
          p[3] = 0xff;
          continue;
        }
        p[kByte[c]] = uint8_t(Clamp01(r[c]) * 255.0f + 0.5f);
      }
    }
    return;
  }

  LoadPixelFn load = PixelLoader(target.format);
  StorePixelFn store = PixelStorer(target.format);
  if (!load || !store) return;
  for (int l = 0; l < 16; ++l) {
    if (!(mask & (1u << l))) continue;
    uint8_t* p = target.Row(uint32_t(by + kLaneY[l])) + size_t(bx + kLaneX[l]) * bpp;
    float s[4] = {color[0][l], color[1][l], color[2][l], color[3][l]};
    if (clamp)
      for (float& v : s) v = Clamp01(v);
    float d[4];
    load(p, d);
    float r[4];
    if (state.blend)
      Blend(state, s, d, r);
    else
      std::memcpy(r, s, sizeof r);
    if (writeMask != 0xf)
      for (int c = 0; c < 4; ++c)
        if (!(writeMask & (1u << c))) r[c] = d[c];
    store(p, r);
  }
}

}  // namespace winlin::d3d9
