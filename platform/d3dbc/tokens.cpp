/*
 * Converts shader token streams to Instruction records and back. DecodeTokens checks the version
 * token, then walks the stream with one position that the Reader helpers advance past each
 * operand, until it meets the end token or the first error. EncodeInstruction mirrors that operand
 * order and appends to a vector, leaving the version and end tokens to its caller. Both directions
 * depend on the version: from model 2 on, instruction tokens carry a length and relative addresses
 * take a token of their own. A change to the layout on one side needs the same change on the
 * other.
 */
#include "d3dbc/tokens.h"

#include <cstdio>

#include "d3dbc/opcodes.h"

namespace winlin::sh {
namespace {

// Bit 31 is set in parameter tokens and clear in instruction tokens, which lets the decoder notice
// when it has lost its place.
constexpr DWORD kParamBit = 0x80000000u;

// The five-bit register type is split across the token: the low three bits sit at bit 28 and the
// high two at bit 11. A sampler, type 10, is stored as 2 in the first field and 8 in the second,
// and the OR gives 10 again.
DWORD RegisterTypeOf(DWORD token) {
  return ((token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) |
         ((token & D3DSP_REGTYPE_MASK2) >> D3DSP_REGTYPE_SHIFT2);
}

std::string Format(const char* fmt, size_t offset, DWORD value) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, offset, value);
  return buf;
}

// Reads operands through a position owned by the caller, so consecutive calls continue where the
// last one stopped. It borrows the token array and the error string, which must outlive it.
class Reader {
 public:
  Reader(const DWORD* tokens, size_t end, std::string* error) : t_(tokens), end_(end), error_(error) {}

  // Keeps the first message and ignores later ones, so the report names the original cause.
  // Returning false lets callers write "return Fail(...)". Formats must take the offset first and
  // the value second; a format without the value simply ignores it.
  bool Fail(const char* fmt, size_t offset, DWORD value = 0) {
    if (error_ && error_->empty()) *error_ = Format(fmt, offset, value);
    return false;
  }

  // A parameter token: bit 31 set, inside the instruction's extent.
  bool Param(size_t* pos, size_t limit, DWORD* token) {
    // Checked before the token is read: limit bounds the instruction and end_ the whole stream.
    if (*pos >= limit || *pos >= end_) return Fail("token %zu: instruction ends before its operands", *pos);
    *token = t_[*pos];
    if (!(*token & kParamBit)) return Fail("token %zu: 0x%08x is not a parameter token", *pos, *token);
    ++*pos;
    return true;
  }

  bool Relative(DWORD version, size_t* pos, size_t limit, RelativeAddress* rel) {
    rel->present = true;
    if (VersionNumber(version) < 0x200) {  // vs_1_x: always a0.x, no extra token
      rel->regType = D3DSPR_ADDR;
      rel->index = 0;
      rel->component = 0;
      return true;
    }
    DWORD token;
    if (!Param(pos, limit, &token)) return false;
    rel->regType = RegisterTypeOf(token);
    rel->index = int(token & D3DSP_REGNUM_MASK);
    // Takes the lowest swizzle selector, the one for x, as the address component.
    rel->component = int((token >> D3DVS_SWIZZLE_SHIFT) & 3);
    if (rel->regType != D3DSPR_ADDR && rel->regType != D3DSPR_LOOP)
      return Fail("token %zu: relative address register must be a0 or aL", *pos - 1);
    return true;
  }

  bool Dst(DWORD version, size_t* pos, size_t limit, DstParam* dst) {
    DWORD token;
    if (!Param(pos, limit, &token)) return false;
    dst->regType = RegisterTypeOf(token);
    dst->index = int(token & D3DSP_REGNUM_MASK);
    dst->writeMask = (token & D3DSP_WRITEMASK_ALL) >> 16;
    dst->modifiers = (token & D3DSP_DSTMOD_MASK) >> D3DSP_DSTMOD_SHIFT;
    // The shift is a four-bit two's complement number: 1 stays 1, 15 becomes -1 and 8 becomes -8.
    int shift = int((token & D3DSP_DSTSHIFT_MASK) >> D3DSP_DSTSHIFT_SHIFT);
    dst->shift = shift >= 8 ? shift - 16 : shift;
    if (token & D3DSHADER_ADDRMODE_RELATIVE) return Relative(version, pos, limit, &dst->relative);
    return true;
  }

  bool Src(DWORD version, size_t* pos, size_t limit, SrcParam* src) {
    DWORD token;
    if (!Param(pos, limit, &token)) return false;
    src->regType = RegisterTypeOf(token);
    src->index = int(token & D3DSP_REGNUM_MASK);
    src->swizzle = uint8_t((token & D3DSP_SWIZZLE_MASK) >> D3DSP_SWIZZLE_SHIFT);
    src->modifier = (token & D3DSP_SRCMOD_MASK) >> D3DSP_SRCMOD_SHIFT;
    if (token & D3DSHADER_ADDRMODE_RELATIVE) return Relative(version, pos, limit, &src->relative);
    return true;
  }

  const DWORD* t_;
  size_t end_;
  std::string* error_;
};

}  // namespace

// The high word holds the shader kind and the low word the version number, so vs_3_0 is
// 0xFFFE0300.
bool IsVertexVersion(DWORD version) { return (version & 0xFFFF0000u) == 0xFFFE0000u; }
bool IsPixelVersion(DWORD version) { return (version & 0xFFFF0000u) == 0xFFFF0000u; }

// Counts the destination too: def has one destination and four values, defb one destination and
// one value. For dcl the two are the usage token and the register. -1 means the operands follow
// from the opcode table instead.
int SpecialParameterTokens(DWORD opcode) {
  switch (opcode) {
    case D3DSIO_DCL: return 2;
    case D3DSIO_DEF:
    case D3DSIO_DEFI: return 5;
    case D3DSIO_DEFB: return 2;
    default: return -1;
  }
}

// On failure *out may still hold the instructions decoded before the error, with tokenCount left
// at 0, so the result must be checked before *out is used.
HRESULT DecodeTokens(const DWORD* tokens, size_t maxTokens, TokenStream* out, std::string* error) {
  std::string scratch;
  // With a scratch string in place, the code below can write messages without testing for null.
  if (!error) error = &scratch;
  error->clear();
  *out = TokenStream{};
  if (!tokens || maxTokens == 0) {
    *error = "no tokens";
    return D3DERR_INVALIDCALL;
  }
  Reader r(tokens, maxTokens, error);
  DWORD version = tokens[0];
  if (!IsVertexVersion(version) && !IsPixelVersion(version)) {
    r.Fail("token %zu: 0x%08x is not a version token", 0, version);
    return D3DERR_INVALIDCALL;
  }
  out->version = version;
  const bool sm2 = VersionNumber(version) >= 0x200;
  size_t pos = 1;
  for (;;) {
    if (pos >= maxTokens) {
      r.Fail("token %zu: stream ends without the end token", pos);
      return D3DERR_INVALIDCALL;
    }
    const size_t start = pos;
    const DWORD token = tokens[pos++];
    if (token == D3DPS_END()) break;
    const DWORD opcode = token & D3DSI_OPCODE_MASK;
    Instruction ins;
    ins.opcode = opcode;
    ins.tokenOffset = start;
    // Comments are handled before the opcode lookup, since their payload is arbitrary data that
    // must be skipped by size and not parsed.
    if (opcode == D3DSIO_COMMENT) {
      size_t size = (token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
      // Compared with the tokens left rather than by adding to pos; pos is at most maxTokens here,
      // so the subtraction cannot wrap.
      if (size > maxTokens - pos) {
        r.Fail("token %zu: comment of %u tokens runs past the stream", start, DWORD(size));
        return D3DERR_INVALIDCALL;
      }
      ins.comment.assign(tokens + pos, tokens + pos + size);
      pos += size;
      out->instructions.push_back(std::move(ins));
      continue;
    }
    if (token & kParamBit) {
      r.Fail("token %zu: 0x%08x is a parameter where an instruction was expected", start, token);
      return D3DERR_INVALIDCALL;
    }
    ins.info = FindOpcode(opcode);
    if (!ins.info) {
      r.Fail("token %zu: unknown opcode %u", start, opcode);
      return D3DERR_INVALIDCALL;
    }
    ins.control = (token & D3DSP_OPCODESPECIFICCONTROL_MASK) >> D3DSP_OPCODESPECIFICCONTROL_SHIFT;
    ins.predicated = (token & D3DSHADER_INSTRUCTION_PREDICATED) != 0;
    ins.coissue = (token & D3DSI_COISSUE) != 0;
    // Model 1 tokens have no length to rely on, so the operand counts alone decide where the
    // instruction ends and the limit is the end of the stream.
    size_t limit = maxTokens;
    if (sm2) {
      size_t length = (token & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT;
      if (length > maxTokens - pos) {
        r.Fail("token %zu: instruction length %u runs past the stream", start, DWORD(length));
        return D3DERR_INVALIDCALL;
      }
      limit = pos + length;
    }
    bool ok = true;
    const int special = SpecialParameterTokens(opcode);
    if (opcode == D3DSIO_DCL) {
      DWORD usage = 0;
      ok = r.Param(&pos, limit, &usage);
      if (ok) {
        // Usage and texture type occupy separate bits, so both are extracted without knowing yet
        // whether the register is a sampler.
        ins.usage = usage & D3DSP_DCL_USAGE_MASK;
        ins.usageIndex = (usage & D3DSP_DCL_USAGEINDEX_MASK) >> D3DSP_DCL_USAGEINDEX_SHIFT;
        ins.textureType = usage & D3DSP_TEXTURETYPE_MASK;
        ins.hasDst = true;
        ok = r.Dst(version, &pos, limit, &ins.dst);
      }
    } else if (special > 0) {
      ins.hasDst = true;
      ok = r.Dst(version, &pos, limit, &ins.dst);
      for (int i = 0; ok && i < special - 1; ++i) {
        if (pos >= limit) {
          ok = r.Fail("token %zu: definition ends before its values", pos);
          break;
        }
        // Values are copied without the bit 31 test of Param, because data may have any bits: the
        // float -1.0 is 0xBF800000 and 1.0 is 0x3F800000.
        ins.values[i] = tokens[pos++];
      }
    } else {
      const int srcs = SourceCount(*ins.info, VersionNumber(version));
      if (ins.info->dstCount) {
        ins.hasDst = true;
        ok = r.Dst(version, &pos, limit, &ins.dst);
      }
      // The predicate register sits between the destination and the sources; reading it later
      // would shift each source by one token.
      if (ok && ins.predicated) ok = r.Src(version, &pos, limit, &ins.predicate);
      ins.srcCount = srcs;
      for (int i = 0; ok && i < srcs; ++i) ok = r.Src(version, &pos, limit, &ins.src[i]);
    }
    if (!ok) return D3DERR_INVALIDCALL;
    // A length that is too short already fails in Param or in the value loop; this catches one
    // that is too long, such as 4 on an add whose operands take 3 tokens.
    if (sm2 && pos != limit) {
      r.Fail("token %zu: instruction length does not match its operands (opcode %u)", start, opcode);
      return D3DERR_INVALIDCALL;
    }
    out->instructions.push_back(std::move(ins));
  }
  out->tokenCount = pos;
  return D3D_OK;
}

DWORD EncodeRegisterType(DWORD regType) {
  return ((regType << D3DSP_REGTYPE_SHIFT) & D3DSP_REGTYPE_MASK) |
         ((regType << D3DSP_REGTYPE_SHIFT2) & D3DSP_REGTYPE_MASK2);
}

DWORD EncodeDst(const DstParam& dst) {
  return kParamBit | EncodeRegisterType(dst.regType) | (DWORD(dst.index) & D3DSP_REGNUM_MASK) |
         (dst.relative.present ? DWORD(D3DSHADER_ADDRMODE_RELATIVE) : 0) | ((dst.writeMask & 0xF) << 16) |
         ((dst.modifiers & 0xF) << D3DSP_DSTMOD_SHIFT) | ((DWORD(dst.shift) & 0xF) << D3DSP_DSTSHIFT_SHIFT);
}

DWORD EncodeSrc(const SrcParam& src) {
  return kParamBit | EncodeRegisterType(src.regType) | (DWORD(src.index) & D3DSP_REGNUM_MASK) |
         (src.relative.present ? DWORD(D3DSHADER_ADDRMODE_RELATIVE) : 0) | (DWORD(src.swizzle) << 16) |
         ((src.modifier & 0xF) << D3DSP_SRCMOD_SHIFT);
}

namespace {

void EncodeRelative(DWORD version, const RelativeAddress& rel, std::vector<DWORD>* out) {
  // Below model 2 the address is implicitly a0.x, and the flag set by EncodeDst or EncodeSrc is
  // all that marks it.
  if (!rel.present || VersionNumber(version) < 0x200) return;
  DWORD c = DWORD(rel.component & 3);
  // Repeats the component in all four selectors, so component 2 gives 0xAA; the decoder needs just
  // the lowest.
  DWORD swizzle = c | c << 2 | c << 4 | c << 6;
  out->push_back(kParamBit | EncodeRegisterType(rel.regType) | (DWORD(rel.index) & D3DSP_REGNUM_MASK) |
                 swizzle << 16);
}

}  // namespace

// Works from the opcode, hasDst, srcCount and the operand fields without consulting info, so
// whoever builds an Instruction by hand must set those consistently.
void EncodeInstruction(DWORD version, const Instruction& ins, std::vector<DWORD>* out) {
  if (ins.opcode == D3DSIO_COMMENT) {
    out->push_back(D3DSHADER_COMMENT(DWORD(ins.comment.size())));
    out->insert(out->end(), ins.comment.begin(), ins.comment.end());
    return;
  }
  // Reserves the instruction token, whose length is known after the operands are written. An index
  // is kept rather than a pointer because push_back may reallocate the vector.
  const size_t at = out->size();
  out->push_back(0);
  if (ins.opcode == D3DSIO_DCL) {
    out->push_back(kParamBit | (ins.usage & D3DSP_DCL_USAGE_MASK) |
                   ((ins.usageIndex << D3DSP_DCL_USAGEINDEX_SHIFT) & D3DSP_DCL_USAGEINDEX_MASK) |
                   (ins.textureType & D3DSP_TEXTURETYPE_MASK));
    out->push_back(EncodeDst(ins.dst));
  } else if (int special = SpecialParameterTokens(ins.opcode); special > 0) {
    out->push_back(EncodeDst(ins.dst));
    for (int i = 0; i < special - 1; ++i) out->push_back(ins.values[i]);
  } else {
    if (ins.hasDst) {
      out->push_back(EncodeDst(ins.dst));
      EncodeRelative(version, ins.dst.relative, out);
    }
    if (ins.predicated) {
      out->push_back(EncodeSrc(ins.predicate));
    }
    for (int i = 0; i < ins.srcCount; ++i) {
      out->push_back(EncodeSrc(ins.src[i]));
      EncodeRelative(version, ins.src[i].relative, out);
    }
  }
  DWORD token = ins.opcode | ((ins.control << D3DSP_OPCODESPECIFICCONTROL_SHIFT) & D3DSP_OPCODESPECIFICCONTROL_MASK) |
                (ins.predicated ? DWORD(D3DSHADER_INSTRUCTION_PREDICATED) : 0) |
                (ins.coissue ? DWORD(D3DSI_COISSUE) : 0);
  if (VersionNumber(version) >= 0x200) {
    // The length excludes the instruction token itself: a predicated add without relative
    // addressing has a destination, a predicate and two sources, which makes 4.
    DWORD length = DWORD(out->size() - at - 1);
    token |= (length << D3DSI_INSTLENGTH_SHIFT) & D3DSI_INSTLENGTH_MASK;
  }
  (*out)[at] = token;
}

}  // namespace winlin::sh
