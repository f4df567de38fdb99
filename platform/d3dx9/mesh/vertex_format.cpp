// Flexible vertex formats and vertex declarations.
#include "d3dx9/mesh/vertex_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace winlin::d3dx {

namespace {

// Translates between the ways Direct3D 9 describes a vertex and between the ways it stores one.
// ReadElement and WriteElement meet at four floats, so ConvertVertices can turn any handled
// element type into any other without a routine for each pair. The exported functions convert a
// flexible vertex format code to a declaration and back, and measure both. They rely on
// DeclTypeSize for offsets and sizes, and on CountElements to refuse a declaration that is
// unterminated or has an unsized type. This constant is the terminator written after the last
// element.
constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

bool IsEnd(const D3DVERTEXELEMENT9& e) { return e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED; }

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float ClampSigned(float v) { return v < -1 ? -1 : (v > 1 ? 1 : v); }

// Moves the exponent from bias 127 to bias 15 and cuts the mantissa from 23 to 10 bits without
// rounding. 1.5 has exponent 127 and mantissa 0x400000, which become 15 and 0x200, so the result
// is 0x3E00. Magnitudes below 2^-14 become signed zero, and those from 65536 up become infinity.
uint16_t ToHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  uint32_t sign = (bits >> 16) & 0x8000u;
  int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
  uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent <= 0) return static_cast<uint16_t>(sign);
  if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
  return static_cast<uint16_t>(sign | static_cast<uint32_t>(exponent) << 10 | mantissa >> 13);
}

float FromHalf(uint16_t h) {
  uint32_t sign = (h & 0x8000u) << 16;
  int exponent = (h >> 10) & 0x1F;
  uint32_t mantissa = h & 0x3FFu;
  float value;
  if (exponent == 0) {
    // With a zero exponent there is no hidden leading bit, so the mantissa counts steps of 2^-24;
    // this also covers zero.
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa ? NAN : INFINITY;
  } else {
    // The hidden bit is put back first. 0x3E00 has exponent 15 and mantissa 0x200, giving 1536 *
    // 2^-10 = 1.5.
    value = std::ldexp(static_cast<float>(mantissa | 0x400u), exponent - 25);
  }
  return sign ? -value : value;
}

}  // namespace

// A result of 0 means the type has no size here, which CountElements treats as an invalid
// declaration.
UINT DeclTypeSize(BYTE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    default: return 0;
  }
}

// Returns the number of elements before the terminator, or -1 for a null pointer, an unsized type
// or no terminator within MAX_FVF_DECL_SIZE entries. The terminator is tested first because its
// own type has size 0.
int CountElements(const D3DVERTEXELEMENT9* decl) {
  if (!decl) return -1;
  for (int i = 0; i < MAX_FVF_DECL_SIZE; ++i) {
    if (IsEnd(decl[i])) return i;
    if (DeclTypeSize(decl[i].Type) == 0) return -1;
  }
  return -1;
}

// Looks in stream 0 only and returns the first match. The result points into decl, so it is valid
// only as long as that array is.
const D3DVERTEXELEMENT9* FindElement(const D3DVERTEXELEMENT9* decl, BYTE usage, BYTE usageIndex) {
  for (int i = 0; i < MAX_FVF_DECL_SIZE && !IsEnd(decl[i]); ++i)
    if (decl[i].Stream == 0 && decl[i].Usage == usage && decl[i].UsageIndex == usageIndex) return &decl[i];
  return nullptr;
}

void ReadElement(BYTE type, const uint8_t* src, float out[4]) {
  // Defaults for components the type does not store: a FLOAT2 of 3, 4 reads as 3, 4, 0, 1. An
  // unhandled type returns the defaults alone.
  out[0] = out[1] = out[2] = 0;
  out[3] = 1;
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
      std::memcpy(out, src, DeclTypeSize(type));
      break;
    case D3DDECLTYPE_D3DCOLOR:  // stored B, G, R, A; read as R, G, B, A
      out[0] = src[2] / 255.0f;
      out[1] = src[1] / 255.0f;
      out[2] = src[0] / 255.0f;
      out[3] = src[3] / 255.0f;
      break;
    case D3DDECLTYPE_UBYTE4:
      for (int i = 0; i < 4; ++i) out[i] = src[i];
      break;
    case D3DDECLTYPE_UBYTE4N:
      for (int i = 0; i < 4; ++i) out[i] = src[i] / 255.0f;
      break;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N: {
      const int n = (type == D3DDECLTYPE_SHORT2 || type == D3DDECLTYPE_SHORT2N) ? 2 : 4;
      const bool normalized = type == D3DDECLTYPE_SHORT2N || type == D3DDECLTYPE_SHORT4N;
      for (int i = 0; i < n; ++i) {
        int16_t s;
        std::memcpy(&s, src + 2 * i, 2);
        // The lowest value, -32768, would give slightly less than -1 when divided by 32767, so it
        // is held at -1.
        out[i] = normalized ? std::max(-1.0f, s / 32767.0f) : s;
      }
      break;
    }
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N: {
      const int n = type == D3DDECLTYPE_USHORT2N ? 2 : 4;
      for (int i = 0; i < n; ++i) {
        uint16_t u;
        std::memcpy(&u, src + 2 * i, 2);
        out[i] = u / 65535.0f;
      }
      break;
    }
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: {
      uint32_t v;
      std::memcpy(&v, src, 4);
      for (int i = 0; i < 3; ++i) {
        // Three ten-bit fields start at bits 0, 10 and 20; the top two bits are ignored.
        uint32_t bits = (v >> (10 * i)) & 0x3FFu;
        if (type == D3DDECLTYPE_UDEC3) {
          out[i] = static_cast<float>(bits);
        } else {
          // Bit 9 is the sign of the ten-bit field, so 0x3FF becomes 1023 - 1024 = -1. The lowest
          // value, -512, is held at -1.0 after the division.
          int s = bits & 0x200u ? static_cast<int>(bits) - 1024 : static_cast<int>(bits);
          out[i] = std::max(-1.0f, s / 511.0f);
        }
      }
      break;
    }
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4: {
      const int n = type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4;
      for (int i = 0; i < n; ++i) {
        uint16_t h;
        std::memcpy(&h, src + 2 * i, 2);
        out[i] = FromHalf(h);
      }
      break;
    }
    default:
      break;
  }
}

// The counterpart of ReadElement: integer types round to the nearest step after clamping to their
// range, and components the type cannot hold are dropped. An unhandled type writes nothing.
void WriteElement(BYTE type, const float in[4], uint8_t* dst) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
      std::memcpy(dst, in, DeclTypeSize(type));
      break;
    case D3DDECLTYPE_D3DCOLOR:
      // Red goes to byte 2 and blue to byte 0, mirroring the read. Input 1, 0.5, 0, 1 is stored as
      // bytes 0, 128, 255, 255.
      dst[2] = static_cast<uint8_t>(std::lround(Clamp01(in[0]) * 255));
      dst[1] = static_cast<uint8_t>(std::lround(Clamp01(in[1]) * 255));
      dst[0] = static_cast<uint8_t>(std::lround(Clamp01(in[2]) * 255));
      dst[3] = static_cast<uint8_t>(std::lround(Clamp01(in[3]) * 255));
      break;
    case D3DDECLTYPE_UBYTE4:
      for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(std::clamp(std::lround(in[i]), 0l, 255l));
      break;
    case D3DDECLTYPE_UBYTE4N:
      for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(std::lround(Clamp01(in[i]) * 255));
      break;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N: {
      const int n = (type == D3DDECLTYPE_SHORT2 || type == D3DDECLTYPE_SHORT2N) ? 2 : 4;
      const bool normalized = type == D3DDECLTYPE_SHORT2N || type == D3DDECLTYPE_SHORT4N;
      for (int i = 0; i < n; ++i) {
        // The value is limited before the cast to 16 bits, which would otherwise wrap. In the
        // normalized types -1 becomes -32767, so -32768 is never written.
        long v = normalized ? std::lround(ClampSigned(in[i]) * 32767) : std::clamp(std::lround(in[i]), -32768l, 32767l);
        int16_t s = static_cast<int16_t>(v);
        std::memcpy(dst + 2 * i, &s, 2);
      }
      break;
    }
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N: {
      const int n = type == D3DDECLTYPE_USHORT2N ? 2 : 4;
      for (int i = 0; i < n; ++i) {
        uint16_t u = static_cast<uint16_t>(std::lround(Clamp01(in[i]) * 65535));
        std::memcpy(dst + 2 * i, &u, 2);
      }
      break;
    }
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: {
      uint32_t v = 0;
      for (int i = 0; i < 3; ++i) {
        uint32_t bits;
        if (type == D3DDECLTYPE_UDEC3) {
          bits = static_cast<uint32_t>(std::clamp(std::lround(in[i]), 0l, 1023l));
        } else {
          // The mask keeps the low ten bits of the two's complement value, so a negative number
          // cannot spill into the next field: -1.0 gives -511, stored as 0x201, which reads back
          // as -1.0.
          bits = static_cast<uint32_t>(std::lround(ClampSigned(in[i]) * 511)) & 0x3FFu;
        }
        v |= bits << (10 * i);
      }
      std::memcpy(dst, &v, 4);
      break;
    }
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4: {
      const int n = type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4;
      for (int i = 0; i < n; ++i) {
        uint16_t h = ToHalf(in[i]);
        std::memcpy(dst + 2 * i, &h, 2);
      }
      break;
    }
    default:
      break;
  }
}

// Drives the copy from the destination: each stream 0 element of toDecl looks for a source element
// with the same usage and index. Source elements without a counterpart are dropped. The two
// buffers must not overlap, because the destination is cleared before the source is read.
void ConvertVertices(const D3DVERTEXELEMENT9* fromDecl, UINT fromStride, const uint8_t* from,
                     const D3DVERTEXELEMENT9* toDecl, UINT toStride, uint8_t* to, size_t count) {
  struct Pair {
    const D3DVERTEXELEMENT9* to;
    const D3DVERTEXELEMENT9* from;
  };
  // The matching is done once, ahead of the loop, since it is the same for every vertex.
  Pair pairs[MAX_FVF_DECL_SIZE];
  int n = 0;
  for (int i = 0; i < MAX_FVF_DECL_SIZE && !IsEnd(toDecl[i]); ++i)
    if (toDecl[i].Stream == 0) pairs[n++] = {&toDecl[i], FindElement(fromDecl, toDecl[i].Usage, toDecl[i].UsageIndex)};
  // Clearing everything first gives padding and elements without a source a defined value of zero.
  std::memset(to, 0, toStride * count);
  for (size_t v = 0; v < count; ++v) {
    const uint8_t* src = from + v * fromStride;
    uint8_t* dst = to + v * toStride;
    for (int i = 0; i < n; ++i) {
      const Pair& p = pairs[i];
      if (!p.from) continue;
      // Equal types are copied bit for bit, as a trip through floats can change them: a SHORT2N of
      // -32768 would come back as -32767.
      if (p.from->Type == p.to->Type) {
        std::memcpy(dst + p.to->Offset, src + p.from->Offset, DeclTypeSize(p.to->Type));
      } else {
        // Widening takes the defaults of ReadElement, so a FLOAT3 position converted to FLOAT4
        // gets a w of 1.
        float value[4];
        ReadElement(p.from->Type, src + p.from->Offset, value);
        WriteElement(p.to->Type, value, dst + p.to->Offset);
      }
    }
  }
}

}  // namespace winlin::d3dx

using winlin::d3dx::CountElements;
using winlin::d3dx::DeclTypeSize;

// Adds up the sizes of the parts without validating the code; an unknown position type counts as
// 0. XYZ with a normal and one two-float coordinate set gives 12 + 12 + 8 = 32. The last-beta
// flags need no case, as the last blend value takes 4 bytes either way.
extern "C" UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf) {
  UINT size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  // The count field can say up to 15, but the upper 16 bits have room for the formats of only
  // eight sets, two bits each.
  const UINT texCount = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (UINT i = 0; i < texCount; ++i) {
    switch ((fvf >> (16 + 2 * i)) & 3) {
      case D3DFVF_TEXTUREFORMAT1: size += 4; break;
      case D3DFVF_TEXTUREFORMAT2: size += 8; break;
      case D3DFVF_TEXTUREFORMAT3: size += 12; break;
      case D3DFVF_TEXTUREFORMAT4: size += 16; break;
    }
  }
  return size;
}

// Validates the whole code before the first write, so a refused format leaves decl unchanged.
// Elements are then packed without gaps in a fixed order, the same order D3DXFVFFromDeclarator
// insists on.
extern "C" HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE]) {
  if (!decl) return D3DERR_INVALIDCALL;
  // Bits no format defines, more than eight coordinate sets, or last-beta
  // flags without blend weights are not a vertex format.
  const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                      D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  const bool lastBetaUbyte = fvf & D3DFVF_LASTBETA_UBYTE4, lastBetaColor = fvf & D3DFVF_LASTBETA_D3DCOLOR;
  UINT betas = 0;
  // The XYZBn codes rise in steps of two from XYZRHW, so XYZB1 gives 1 and XYZB5 gives 5.
  if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5) betas = (position - D3DFVF_XYZRHW) / 2;
  if ((fvf & ~known) || texCount > 8 || (lastBetaUbyte && lastBetaColor) || ((lastBetaUbyte || lastBetaColor) && !betas))
    return D3DERR_INVALIDCALL;
  if (position != 0 && position != D3DFVF_XYZ && position != D3DFVF_XYZRHW && position != D3DFVF_XYZW && !betas)
    return D3DERR_INVALIDCALL;
  // A last-beta flag turns the final blend value into packed indices. XYZB4 with LASTBETA_UBYTE4
  // leaves three weights, while XYZB5 without a flag would need five and is refused because no
  // float type holds more than four.
  const UINT weights = betas - ((lastBetaUbyte || lastBetaColor) ? 1 : 0);
  if (weights > 4) return D3DERR_INVALIDCALL;

  int n = 0;
  WORD offset = 0;
  auto add = [&](BYTE type, BYTE usage, BYTE index) {
    decl[n++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
    offset = static_cast<WORD>(offset + DeclTypeSize(type));
  };
  if (position == D3DFVF_XYZRHW) {
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
  } else if (position == D3DFVF_XYZW) {
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
  } else if (position != 0) {
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
  }
  // Relies on FLOAT1 to FLOAT4 being consecutive type numbers, so three weights select FLOAT3.
  if (weights) add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
  if (lastBetaUbyte) add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0);
  if (lastBetaColor) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0);
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  for (UINT i = 0; i < texCount; ++i) {
    // Indexed by the raw two-bit code, in which 0 stands for two floats, so a set with no format
    // bits is a FLOAT2.
    static const BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
    add(kTypes[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i));
  }
  // At most fifteen elements come before this, well within MAX_FVF_DECL_SIZE.
  decl[n] = winlin::d3dx::kEnd;
  return D3D_OK;
}

extern "C" HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* decl, DWORD* fvf) {
  if (!decl || !fvf) return D3DERR_INVALIDCALL;
  const int count = CountElements(decl);
  if (count < 0) return D3DERR_INVALIDCALL;
  // Build the format the elements suggest, then accept it only when its
  // own declaration is exactly the one given (order, offsets and types).
  DWORD candidate = 0;
  UINT texCount = 0;
  // This pass looks mainly at usages and lets wrong types through; a normal stored as SHORT4N
  // still sets D3DFVF_NORMAL and fails in the comparison at the end.
  for (int i = 0; i < count; ++i) {
    const D3DVERTEXELEMENT9& e = decl[i];
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION:
        candidate |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
        break;
      case D3DDECLUSAGE_POSITIONT: candidate |= D3DFVF_XYZRHW; break;
      case D3DDECLUSAGE_NORMAL: candidate |= D3DFVF_NORMAL; break;
      case D3DDECLUSAGE_PSIZE: candidate |= D3DFVF_PSIZE; break;
      case D3DDECLUSAGE_COLOR: candidate |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
      case D3DDECLUSAGE_TEXCOORD: {
        static const DWORD kFormats[] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2, D3DFVF_TEXTUREFORMAT3,
                                         D3DFVF_TEXTUREFORMAT4};
        // The type test keeps the lookup inside the four-entry table, and the index test keeps the
        // shift inside 32 bits. Other types leave the two bits at 0, meaning FLOAT2, which the
        // comparison then rejects.
        if (e.Type <= D3DDECLTYPE_FLOAT4 && e.UsageIndex < 8)
          candidate |= kFormats[e.Type] << (16 + 2 * e.UsageIndex);
        // The count comes from the highest index, so a declaration with only set 1 yields two sets
        // and fails on the element count.
        texCount = std::max<UINT>(texCount, e.UsageIndex + 1u);
        break;
      }
      case D3DDECLUSAGE_BLENDWEIGHT:
      case D3DDECLUSAGE_BLENDINDICES:
        break;
      default:
        return D3DERR_INVALIDCALL;
    }
  }
  // Blend weights turn XYZ into XYZBn.
  const D3DVERTEXELEMENT9* weights = winlin::d3dx::FindElement(decl, D3DDECLUSAGE_BLENDWEIGHT, 0);
  const D3DVERTEXELEMENT9* indices = winlin::d3dx::FindElement(decl, D3DDECLUSAGE_BLENDINDICES, 0);
  if (weights || indices) {
    if ((candidate & D3DFVF_POSITION_MASK) != D3DFVF_XYZ) return D3DERR_INVALIDCALL;
    // Indices take up one more blend value: FLOAT3 weights with UBYTE4 indices give 3 + 1 = 4,
    // which selects XYZB4.
    UINT betas = weights ? weights->Type - D3DDECLTYPE_FLOAT1 + 1u : 0u;
    if (indices) {
      ++betas;
      candidate |= indices->Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR;
    }
    if (betas == 0 || betas > 5) return D3DERR_INVALIDCALL;
    candidate = (candidate & ~static_cast<DWORD>(D3DFVF_POSITION_MASK)) | (D3DFVF_XYZRHW + 2 * betas);
  }
  candidate |= texCount << D3DFVF_TEXCOUNT_SHIFT;
  D3DVERTEXELEMENT9 expected[MAX_FVF_DECL_SIZE];
  if (FAILED(D3DXDeclaratorFromFVF(candidate, expected)) || CountElements(expected) != count) return D3DERR_INVALIDCALL;
  for (int i = 0; i < count; ++i) {
    const D3DVERTEXELEMENT9 &a = expected[i], &b = decl[i];
    if (a.Stream != b.Stream || a.Offset != b.Offset || a.Type != b.Type || a.Usage != b.Usage ||
        a.UsageIndex != b.UsageIndex || a.Method != b.Method)
      return D3DERR_INVALIDCALL;
  }
  *fvf = candidate;
  return D3D_OK;
}

// Takes the furthest end of any element in the stream rather than a sum, so gaps count: a FLOAT3
// at 0 and a FLOAT2 at 16 give 24. An invalid declaration has a count of -1, the loop does not run
// and the size is 0.
extern "C" UINT WINAPI D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* decl, DWORD stream) {
  const int count = CountElements(decl);
  UINT size = 0;
  for (int i = 0; i < count; ++i)
    if (decl[i].Stream == stream) size = std::max<UINT>(size, decl[i].Offset + DeclTypeSize(decl[i].Type));
  return size;
}

// The terminator is not counted. An invalid declaration also gives 0, the same result as an empty
// one.
extern "C" UINT WINAPI D3DXGetDeclLength(const D3DVERTEXELEMENT9* decl) {
  const int count = CountElements(decl);
  return count < 0 ? 0 : static_cast<UINT>(count);
}
