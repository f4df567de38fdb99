// Preshaders: the small programs of compiled effects that compute values of
// the parameters on the CPU: the value of a state (`CullMode = (b ? CCW :
// NONE)`), the element of an array of shaders a pass picks, or the uniform
// part of a shader's arithmetic, written into its constant registers before
// each draw. A program has a constant table of its inputs (parameters in
// float4 registers), a table of literals (doubles), and instructions over
// four register files: literals, inputs, outputs and temporaries.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winlin::fx {

// The register files an operand names, by their numbers in the program.
enum PreshaderTable : uint32_t {
  kTableLiteral = 1,
  kTableInput = 2,
  kTableOutput = 4,
  kTableTemp = 7,
};

// The operations, by their numbers in the program (the high 16 bits of an
// instruction's first token; the low bits are the component count).
enum PreshaderOp : uint32_t {
  kOpMov = 0x1000, kOpNeg = 0x1010, kOpRcp = 0x1030, kOpFrc = 0x1040, kOpExp = 0x1050, kOpLog = 0x1060,
  kOpRsq = 0x1070, kOpSin = 0x1080, kOpCos = 0x1090, kOpAsin = 0x10a0, kOpAcos = 0x10b0, kOpAtan = 0x10c0,
  kOpMin = 0x2000, kOpMax = 0x2010, kOpLt = 0x2020, kOpGe = 0x2030, kOpAdd = 0x2040, kOpMul = 0x2050,
  kOpAtan2 = 0x2060, kOpDiv = 0x2080,
  kOpCmp = 0x3000, kOpMovc = 0x3010,
  kOpDot = 0x5000,
  // The same binary operations with a scalar first operand applied to every
  // component of the second.
  kOpMinScalar = 0xa000, kOpMaxScalar = 0xa010, kOpLtScalar = 0xa020, kOpGeScalar = 0xa030, kOpAddScalar = 0xa040,
  kOpMulScalar = 0xa050, kOpAtan2Scalar = 0xa060, kOpDivScalar = 0xa080,
};

struct PreshaderOperand {
  uint32_t table = kTableInput;
  uint32_t offset = 0;  // component (literals: literal) number
  // Relative addressing: the component at (indexTable, indexOffset), as a
  // register number, is added to the operand's register.
  bool relative = false;
  uint32_t indexTable = kTableInput;
  uint32_t indexOffset = 0;
};

struct PreshaderInstruction {
  uint32_t op = kOpMov;
  uint32_t components = 1;
  std::vector<PreshaderOperand> inputs;
  PreshaderOperand output;
};

// An input of the program: a parameter in float4 registers from `reg` on.
struct PreshaderInput {
  std::string name;
  uint32_t reg = 0;
  uint32_t registers = 1;
  D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
  D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
  uint32_t rows = 1, cols = 1, elements = 1;
};

struct Preshader {
  std::vector<double> literals;
  std::vector<PreshaderInput> inputs;
  std::vector<PreshaderInstruction> code;
  // Registers of each file the program uses (from its operands).
  uint32_t inputRegisters = 0, outputRegisters = 0, tempRegisters = 0;

  // Runs the program. `inputs` holds inputRegisters float4 registers;
  // `outputs` is resized to outputRegisters float4 registers.
  void Run(const float* inputs, std::vector<float>* outputs) const;
};

// Reads a program from its token stream: the version token, the comment
// blocks (constant table, literals, code) and the end token. False with
// the reason (naming the token) when it is not one.
bool ParsePreshader(const DWORD* tokens, size_t count, Preshader* out, std::string* error);
// Checks a program's operands against its files and sets the register
// counts; false with the reason.
bool CheckPreshader(Preshader* program, std::string* error);
// The token stream of a program, as ParsePreshader reads it.
std::vector<DWORD> WritePreshader(const Preshader& program);

// The preshader of a shader (its "PRES" comment), if it has one. False with
// the reason when the comment is there but damaged.
bool FindShaderPreshader(const DWORD* tokens, size_t count, bool* found, Preshader* out, std::string* error);

// The name of an operation for messages ("add", "op 0x1234").
std::string PreshaderOpName(uint32_t op);

// The program as assembly text, one instruction a line ("mul c0.x, c4.x,
// (2)"): inputs and outputs are c#, temporaries r#, literals their values.
std::string PreshaderListing(const Preshader& program);

constexpr DWORD kPreshaderVersion = 0x46580200;  // "FX" 2.0, as the programs of effects carry
constexpr DWORD kPresFourCC = 0x53455250;        // "PRES"
constexpr DWORD kClitFourCC = 0x54494C43;        // "CLIT"
constexpr DWORD kFxlcFourCC = 0x434C5846;        // "FXLC"
constexpr DWORD kPrsiFourCC = 0x49535250;        // "PRSI"

}  // namespace winlin::fx
