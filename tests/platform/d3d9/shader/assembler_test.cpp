// The assembler's errors and the disassembler's round trip.
#include "harness.h"

#include "d3dbc/writer.h"

namespace winlin::sh::test {
namespace {

// One source text that must fail, with the position and wording of its first diagnostic.
struct AsmError {
  const char* source;
  int line, column;
  const char* message;  // part of the message
};

// clang-format off
const AsmError kErrors[] = {
  {"", 1, 1, "shader version expected"},
  {"  ps_9_9\n", 1, 9, "unknown shader version 'ps_9_9'"},
  {"ps_2_0\n  frobnicate r0, r1\n", 2, 13, "unknown instruction 'frobnicate'"},
  {"ps_2_0\nmov r0, q7\n", 2, 9, "unknown register 'q7'"},
  {"ps_2_0\nmov r0.zx, c0\n", 2, 10, "in order"},
  {"ps_2_0\nmov r0, c0.xq\n", 2, 14, "invalid swizzle"},
  {"ps_2_0\nadd r0, c0\n", 2, 11, "add takes 3 operands"},
  {"ps_2_0\nmov r0, c0, c1\n", 2, 11, "too many operands"},
  {"ps_2_0\nmov_foo r0, c0\n", 2, 8, "unknown instruction modifier '_foo'"},
  {"ps_2_0\nmov r0, c0_neg\n", 2, 15, "unknown source modifier"},
  {"ps_2_0\ndef c0, 1, 2, x, 4\n", 2, 15, "number expected"},
  {"vs_2_0\nmov r0, c[a0.x + ]\n", 2, 18, "index expected"},
  {"ps_2_0 /* a comment\n spanning lines */ mov r0, c0\n// mov r0, junk junk\nmov oC0, c0 ; fine\nmov r0 c0\n", 5, 8, "mov takes 2 operands"},
  // The validator's findings point at the instruction's line.
  {"ps_2_0\nmov oC0, c0\nlit r0, c0\n", 3, 1, "not available"},
  {"vs_2_0\nmov oPos, c0\nif b0\n", 4, 1, "not closed"},
  {"vs_2_0\nmov oPos, c0\nelse\n", 3, 1, "else without if"},
};
// clang-format on

TEST(Assembler, ReportsErrorsWithLineAndColumn) {
  for (const AsmError& e : kErrors) {
    std::vector<DWORD> tokens;
    std::vector<AsmDiagnostic> diags;
    EXPECT_EQ(Assemble(e.source, AssembleOptions{}, &tokens, &diags), E_FAIL) << e.source;
    // This has to stop the test, because the checks below index the first diagnostic.
    ASSERT_FALSE(diags.empty()) << e.source;
    // Only the first diagnostic is compared, so a source may produce further ones. The formatted
    // list is printed on a mismatch to show them all.
    EXPECT_EQ(diags[0].line, e.line) << e.source << "\n" << FormatDiagnostics(diags, "x");
    EXPECT_EQ(diags[0].column, e.column) << e.source << "\n" << FormatDiagnostics(diags, "x");
    EXPECT_NE(diags[0].message.find(e.message), std::string::npos) << diags[0].message;
  }
}

TEST(Assembler, ReportsEveryBadLineInOneRun) {
  std::vector<DWORD> tokens;
  std::vector<AsmDiagnostic> diags;
  EXPECT_EQ(Assemble("ps_2_0\nmov r0, q0\nmov oC0, c0\nadd r0\n", AssembleOptions{}, &tokens, &diags), E_FAIL);
  ASSERT_EQ(diags.size(), 2u);
  // The first 33 characters cover the file name, position, error code and the start of the
  // message, leaving the rest of the wording open.
  EXPECT_EQ(FormatDiagnostics(diags, "shader.psh").substr(0, 33), "shader.psh(2,9): error X2000: unk");
  EXPECT_EQ(diags[1].line, 4);
}

// The version line in its dotted form names the same version.
TEST(Assembler, AcceptsDottedVersionLines) {
  // Each pair holds the dotted and the underscored spelling of one shader. The pairs also cover an
  // upper-case version name and a comment after the version.
  const char* pairs[][2] = {
      {"vs.1.1\ndcl_position v0\nmov oPos, v0\n", "vs_1_1\ndcl_position v0\nmov oPos, v0\n"},
      {"VS.2.0\ndcl_position v0\nmov oPos, v0\n", "vs_2_0\ndcl_position v0\nmov oPos, v0\n"},
      {"ps.2.0 // colour\nmov oC0, c0\n", "ps_2_0\nmov oC0, c0\n"},
      {"ps.3.0\nmov oC0, c0\n", "ps_3_0\nmov oC0, c0\n"},
  };
  for (const auto& pair : pairs) {
    std::vector<DWORD> dotted, plain;
    std::vector<AsmDiagnostic> diags;
    ASSERT_EQ(Assemble(pair[0], AssembleOptions{}, &dotted, &diags), S_OK) << pair[0] << FormatDiagnostics(diags, "x");
    ASSERT_EQ(Assemble(pair[1], AssembleOptions{}, &plain, &diags), S_OK) << pair[1];
    // Comparing all tokens includes the version token at the front, so the dotted form must select
    // the same shader type and version numbers.
    EXPECT_EQ(dotted, plain) << pair[0];
  }
  std::vector<DWORD> tokens;
  std::vector<AsmDiagnostic> diags;
  // The dotted spelling must not bypass the version check: a version unknown with underscores is
  // refused with dots as well.
  EXPECT_EQ(Assemble("ps.9.9\nmov oC0, c0\n", AssembleOptions{}, &tokens, &diags), E_FAIL);
}

// Shaders that cover the syntax; each must come back from the disassembler as
// text that assembles to the same tokens.
const char* const kRoundTrip[] = {
  R"(ps_2_0
    dcl t0.xy
    dcl_pp t1
    dcl v0
    dcl_2d s0
    dcl_cube s1
    def c0, 1, -0.5, 3.25e-05, 0.100000001
    texld r0, t0, s0
    texldp_pp r1, t1, s1
    texldb r2, t1, s0
    mad_sat r0.xy, v0, c1.x, -c2_abs
    cmp r0.zw, -r1.yzzw, r0, c0.wzyx
    dp2add r3, r0, r1, c0.x
    texkill t1
    mov oC0, r0)",
  R"(vs_1_1
    dcl_position v0
    dcl_normal v3
    dcl_texcoord2 v7
    def c95, 0, 1, 2, 3
    mov a0.x, v0.x
    m4x4 oPos, v0, c[a0.x + 4]
    lit r1, v3
    expp r2, v3.x
    mov oD0, r1
    mov oT0.xy, v7
    mov oFog, r2.z
    mov oPts, c95.y)",
  R"(vs_3_0
    dcl_position v0
    dcl_blendindices1 v1
    dcl_position o0
    dcl_texcoord3 o1.xy
    dcl_2d s2
    defi i0, 4, 0, 1, 0
    defb b1, true
    mova a0.xy, v1
    mov o0, c[a0.y + 2]
    loop aL, i0
      break_ge v0.x, c[aL]
      if !b1
        callnz l2, b1
      endif
    endloop
    setp_le p0.xz, v0, c1
    (!p0.z) texldl r0, v0, s2
    (p0.x) mov o[aL + 1].xy, r0
    sgn r1, r0, r2, r3
    ret
    label l2
    nrm r4.xyz, v0
    ret)",
  R"(ps_3_0
    dcl_texcoord0_centroid v0
    dcl_color1 v1.xyz
    dcl vPos.xy
    dcl vFace
    dcl_volume s3
    rep i2
      if_ne v0.x, -c0.y
        texldd r0, v0, s3.wzyx, c1, c2
        dsx r1, r0
        dsy_pp r2, r1.x
      else
        mov r0, vPos.xyxy
      endif
      breakp p0.y
    endrep
    if p0.x
      mov oDepth, vFace
    endif
    sincos r3.xy, r0.w
    pow r0.w, r0.x, c[aL + 4].y
    mov oC1, r0
    mov oC0, v1)",
};

// Assembles each sample, disassembles it and assembles the result again. Tokens are compared
// rather than text, so spacing and number formatting may differ, but a constant such as 3.25e-05
// must be printed precisely enough to read back as the same float.
TEST(Disassembler, OutputAssemblesToTheSameTokens) {
  for (const char* source : kRoundTrip) {
    std::vector<DWORD> first, second;
    std::vector<AsmDiagnostic> diags;
    AssembleOptions noValidation;
    noValidation.validate = false;  // some of these are syntax-only samples
    ASSERT_EQ(Assemble(source, noValidation, &first, &diags), D3D_OK) << FormatDiagnostics(diags, "src") << source;
    std::string text;
    // The length is a count of DWORD tokens, not of bytes.
    ASSERT_EQ(Disassemble(first.data(), first.size(), DisassembleOptions{}, &text), D3D_OK);
    // The second pass keeps validation off too, since the disassembled text describes the same
    // syntax-only shader. On failure the message includes that text rather than the original
    // source.
    ASSERT_EQ(Assemble(text, noValidation, &second, &diags), D3D_OK) << FormatDiagnostics(diags, "dis") << text;
    EXPECT_EQ(first, second) << text;
  }
}

TEST(Disassembler, PrintsTheConstantTableAndRefusesBrokenStreams) {
  ConstantTableDesc table;
  table.creator = "test";
  table.target = "ps_2_0";
  CtabConstant c;
  c.name = "fRayHeight";
  c.registerSet = 2;
  c.registerIndex = 3;
  c.registerCount = 1;
  table.constants.push_back(c);
  // Builds the token stream directly, without the assembler. The calls follow the stream's order:
  // version, constant table, instructions, and Finish last to obtain the tokens.
  BytecodeWriter w(D3DPS_VERSION(2, 0));
  w.ConstantTable(table);
  // Reads constant register 3 with its first component replicated, which the disassembler must
  // shorten to c3.x.
  w.Op(D3DSIO_MOV, MakeDst(D3DSPR_COLOROUT, 0), {MakeSrc(D3DSPR_CONST, 3, Replicate(0))});
  std::vector<DWORD> tokens = w.Finish();
  std::string text;
  ASSERT_EQ(Disassemble(tokens.data(), tokens.size(), DisassembleOptions{}, &text), D3D_OK);
  EXPECT_NE(text.find("fRayHeight"), std::string::npos) << text;
  EXPECT_NE(text.find("c3"), std::string::npos) << text;
  // The version line and the instruction must be adjacent, so the text printed for the constant
  // table may not come between them.
  EXPECT_NE(text.find("    ps_2_0\n    mov oC0, c3.x\n"), std::string::npos) << text;
  // Removing the last token takes away the end marker, so the disassembler runs out of tokens and
  // must report an error instead of reading on.
  tokens.pop_back();
  EXPECT_EQ(Disassemble(tokens.data(), tokens.size(), DisassembleOptions{}, &text), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace winlin::sh::test
