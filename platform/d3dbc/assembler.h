// Shader assembly text to token streams and back.
//
// Assemble reads the platform's assembly syntax: a version line (vs_1_1,
// vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0), then one instruction per
// line: `dcl_position v0`, `dcl_2d s0`, `def c0, 1, 0, 0, 1`,
// `mad_sat r0.xy, v0, c1.x, -c2_abs`, `texldp r0, t0, s0`, `if_lt r0.x, c0.x`,
// `(!p0.y) add r1, r2, c[a0.x + 3]`, comments with // or ; and /* */.
// Disassemble prints a stream in the same syntax (the assembler reads it back
// to the same tokens); comments other than the constant table are kept as
// comment lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <d3d9.h>

namespace winlin::sh {

struct AsmDiagnostic {
  int line = 0;    // 1-based
  int column = 0;  // 1-based
  bool warning = false;
  std::string code;  // "X2000" ...
  std::string message;
};

struct AssembleOptions {
  bool validate = true;  // run the shader validator on the result
};

// D3D_OK with the tokens, or E_FAIL with every diagnostic found.
HRESULT Assemble(std::string_view source, const AssembleOptions& options, std::vector<DWORD>* tokens,
                 std::vector<AsmDiagnostic>* diagnostics);

// "file(line,col): error X2000: message", one per line.
std::string FormatDiagnostics(const std::vector<AsmDiagnostic>& diagnostics, std::string_view fileName);

struct DisassembleOptions {
  bool constantTable = true;  // list the constant table as comment lines
};

// D3D_OK with the text, or D3DERR_INVALIDCALL for a stream that cannot be read.
HRESULT Disassemble(const DWORD* tokens, size_t maxTokens, const DisassembleOptions& options, std::string* text);

}  // namespace winlin::sh
