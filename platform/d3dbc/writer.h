// BytecodeWriter: builds a shader token stream instruction by instruction
// (for the compiler and the assembler), and the constant table comment block
// ("CTAB") in the documented layout, with its reader.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "d3dbc/tokens.h"

namespace winlin::sh {

// Parameter helpers. Swizzles are written as four component indices.
DstParam MakeDst(DWORD regType, int index, DWORD writeMask = 0xF, DWORD modifiers = 0);
SrcParam MakeSrc(DWORD regType, int index, uint8_t swizzle = 0xE4, DWORD modifier = 0);
constexpr uint8_t Swizzle(int x, int y, int z, int w) { return uint8_t(x | y << 2 | z << 4 | w << 6); }
constexpr uint8_t Replicate(int c) { return Swizzle(c, c, c, c); }

// One entry of the constant table.
struct CtabType {
  WORD typeClass = 0;  // D3DXPARAMETER_CLASS
  WORD type = 0;       // D3DXPARAMETER_TYPE
  WORD rows = 1, columns = 1, elements = 1;
  struct Member;
  std::vector<Member> members;
};
struct CtabType::Member {
  std::string name;
  CtabType type;
};
struct CtabConstant {
  std::string name;
  WORD registerSet = 0;  // D3DXREGISTER_SET: 0 bool, 1 int4, 2 float4, 3 sampler
  WORD registerIndex = 0;
  WORD registerCount = 0;
  CtabType type;
  std::vector<float> defaultValue;  // empty: none
};
struct ConstantTableDesc {
  std::string creator;
  DWORD version = 0;  // the shader's version token
  DWORD flags = 0;
  std::string target;  // e.g. "ps_2_0"
  std::vector<CtabConstant> constants;
};

constexpr DWORD kCtabFourCC = 0x42415443;  // "CTAB"

// The comment payload (fourcc first) of a constant table.
std::vector<DWORD> EncodeConstantTable(const ConstantTableDesc& table);
// Reads a comment payload written by EncodeConstantTable or by another
// compiler; false when it is not a well-formed constant table.
bool DecodeConstantTable(const DWORD* payload, size_t count, ConstantTableDesc* table);
// Finds the constant table comment of a token stream (nullptr when none);
// *count receives its size in DWORDs, fourcc included.
const DWORD* FindConstantTable(const DWORD* tokens, size_t maxTokens, size_t* count);

class BytecodeWriter {
 public:
  explicit BytecodeWriter(DWORD versionToken);

  DWORD version() const { return version_; }

  // Any instruction; the operand counts must match the opcode table (as
  // DecodeTokens would read them back).
  void Add(const Instruction& instruction);
  void Op(DWORD opcode, const DstParam& dst, std::initializer_list<SrcParam> srcs, DWORD control = 0);
  void Op(DWORD opcode, std::initializer_list<SrcParam> srcs, DWORD control = 0);  // no destination
  void Predicated(const SrcParam& predicate, DWORD opcode, const DstParam& dst, std::initializer_list<SrcParam> srcs,
                  DWORD control = 0);
  void Dcl(DWORD usage, DWORD usageIndex, const DstParam& reg);
  void DclSampler(int index, D3DSAMPLER_TEXTURE_TYPE type);
  void Def(int index, float x, float y, float z, float w);
  void DefI(int index, int x, int y, int z, int w);
  void DefB(int index, bool value);
  void Comment(const std::vector<DWORD>& payload);
  void ConstantTable(const ConstantTableDesc& table);

  // The stream with the end token. The writer can be reused afterwards only
  // by making a new one.
  std::vector<DWORD> Finish();
  size_t size() const { return tokens_.size(); }

  // False once an instruction was added whose operands do not match the
  // opcode table for this version (it is written anyway; error() says which).
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  DWORD version_;
  std::vector<DWORD> tokens_;
  std::string error_;
};

}  // namespace winlin::sh
