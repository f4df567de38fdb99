// Shader token streams in structured form: one Instruction per instruction
// token with its parameters split into fields. DecodeTokens reads a stream
// (bounds-checked, never past maxTokens); EncodeInstruction writes one back.
// The disassembler prints this form, the assembler and the bytecode writer
// produce it, the validator lowers it for the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>

namespace winlin::sh {

struct OpcodeInfo;

// Relative addressing of a parameter: register + address register component.
struct RelativeAddress {
  bool present = false;
  DWORD regType = D3DSPR_ADDR;  // D3DSPR_ADDR (a0) or D3DSPR_LOOP (aL)
  int index = 0;
  int component = 0;  // 0..3
};

struct DstParam {
  DWORD regType = D3DSPR_TEMP;
  int index = 0;
  DWORD writeMask = 0xF;  // bit 0 = x
  DWORD modifiers = 0;    // D3DSPDM_* bits, shifted down (1 sat, 2 pp, 4 centroid)
  int shift = 0;          // signed result shift of ps 1.x (-8..7)
  RelativeAddress relative;
};

struct SrcParam {
  DWORD regType = D3DSPR_TEMP;
  int index = 0;
  uint8_t swizzle = 0xE4;  // two bits per component, x in the low bits
  DWORD modifier = 0;      // D3DSPSM_* shifted down (0 none, 1 neg, ... 13 not)
  RelativeAddress relative;
};

struct Instruction {
  DWORD opcode = D3DSIO_NOP;
  const OpcodeInfo* info = nullptr;  // null for comments
  DWORD control = 0;                 // opcode-specific control (comparison, texld mode)
  bool predicated = false;
  bool coissue = false;
  SrcParam predicate;
  bool hasDst = false;
  DstParam dst;
  int srcCount = 0;
  SrcParam src[4];
  // dcl: usage and index for inputs/outputs, texture type for samplers.
  DWORD usage = 0, usageIndex = 0;
  DWORD textureType = 0;  // D3DSTT_* value
  // def/defi/defb: the raw value tokens (floats as bits).
  DWORD values[4] = {};
  std::vector<DWORD> comment;  // D3DSIO_COMMENT payload
  size_t tokenOffset = 0;      // index of the instruction token in the stream
};

struct TokenStream {
  DWORD version = 0;
  std::vector<Instruction> instructions;  // comments included, in order; no end token
  size_t tokenCount = 0;                  // tokens read, end token included
};

bool IsVertexVersion(DWORD version);
bool IsPixelVersion(DWORD version);
inline unsigned VersionNumber(DWORD version) { return version & 0xFFFF; }

// Reads the stream up to the end token. D3DERR_INVALIDCALL with *error set
// when a token is unknown, a parameter is malformed, or the stream runs past
// maxTokens.
HRESULT DecodeTokens(const DWORD* tokens, size_t maxTokens, TokenStream* out, std::string* error);

// Appends the tokens of one instruction (with the length field for shader
// model 2 and up) for a stream of the given version.
void EncodeInstruction(DWORD version, const Instruction& instruction, std::vector<DWORD>* out);

// Token encoders for parameters.
DWORD EncodeRegisterType(DWORD regType);
DWORD EncodeDst(const DstParam& dst);
DWORD EncodeSrc(const SrcParam& src);

// The number of parameter tokens of a dcl/def/defi/defb after the opcode.
int SpecialParameterTokens(DWORD opcode);

}  // namespace winlin::sh
