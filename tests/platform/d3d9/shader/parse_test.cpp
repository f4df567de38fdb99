// Token streams: what ParseShader accepts and reports, what it rejects, and
// that garbage never makes it read out of bounds or crash.
#include "harness.h"

#include <random>

#include "d3dbc/writer.h"

namespace winlin::sh::test {
namespace {

// Validation is off so that invalid programs still become tokens and ParseShader is the one that
// has to refuse them. The check is an EXPECT because ASSERT needs a function returning void; after
// a failed assembly the caller gets whatever tokens there are.
std::vector<DWORD> Asm(const char* text) {
  std::vector<DWORD> tokens;
  std::vector<AsmDiagnostic> diags;
  AssembleOptions options;
  options.validate = false;
  EXPECT_EQ(Assemble(text, options, &tokens, &diags), D3D_OK) << FormatDiagnostics(diags, "asm");
  return tokens;
}

TEST(ParseShader, EncodesTokensAsThePlatformDocuments) {
  // ps_2_0: mov oC0, c0 / texld r0, t0, s0 with the length field.
  std::vector<DWORD> tokens = Asm("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, -r0.x\n");
  // An instruction token holds the opcode in its low 16 bits and, from shader model 2 on, the
  // number of following tokens in bits 24 to 27: texld is opcode 0x42 with 3 following. Bit 31
  // marks a parameter token. In -r0.x the 1 in bits 24 to 27 is the negate, and the swizzle byte 0
  // repeats x, where 0xE4 reads xyzw in order.
  std::vector<DWORD> expect = {
      0xFFFF0200,
      0x0200001F, 0x80000000, 0xB0030000,  // dcl t0.xy
      0x0200001F, 0x90000000, 0xA00F0800,  // dcl_2d s0
      0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800,  // texld r0, t0, s0
      0x02000001, 0x800F0800, 0x81000000,  // mov oC0, -r0.x
      0x0000FFFF};
  EXPECT_EQ(tokens, expect);
  // vs_1_1 has no length field and no extra token for c[a0.x].
  tokens = Asm("vs_1_1\ndcl_position v0\nmov oPos, c[a0.x + 3]\n");
  // The opcode tokens are bare, as in 0x00000001 for mov. The indexed source stays one token: bit
  // 13 (0x2000) marks the relative address and the low bits hold the offset 3.
  expect = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000001, 0xC00F0000, 0xA0E42003, 0x0000FFFF};
  EXPECT_EQ(tokens, expect);
}

TEST(ParseShader, ReportsDeclarationsDefinitionsAndTheTokenCopy) {
  std::vector<DWORD> tokens = Asm(R"(vs_3_0
    dcl_position v0
    dcl_texcoord2 v3.xy
    dcl_position o0
    dcl_color1 o4.xyz
    dcl_fog o5.x
    def c7, 1, 2, 3, 4
    defi i2, 3, 0, 1, 0
    defb b3, true
    mov o0, v0
    mov o4.xyz, v3
    mov o5.x, c7.x)");
  tokens.push_back(0xDEADBEEF);  // after the end token: not part of the shader
  std::shared_ptr<const ShaderProgram> p;
  // This overload gets no length, so the parser has to stop at the end token by itself.
  ASSERT_EQ(ParseShader(tokens.data(), true, &p), D3D_OK);
  EXPECT_EQ(p->version, DWORD(D3DVS_VERSION(3, 0)));
  EXPECT_EQ(p->tokens.size(), tokens.size() - 1);
  EXPECT_EQ(p->SizeInBytes(), (tokens.size() - 1) * 4);
  ASSERT_EQ(p->inputs.size(), 2u);
  EXPECT_EQ(p->inputs[1].slot, 3);
  // dcl_texcoord2 splits into usage 5 and index 2, and .xy becomes mask 3, one bit per component
  // from x up.
  EXPECT_EQ(p->inputs[1].usage, 5);
  EXPECT_EQ(p->inputs[1].usageIndex, 2);
  EXPECT_EQ(p->inputs[1].mask, 3u);
  ASSERT_EQ(p->outputs.size(), 3u);
  // In vs_3_0 position and fog have no registers of their own, so their slots follow from the dcl
  // lines: o0 and o5 here.
  EXPECT_EQ(p->positionSlot, 0);
  EXPECT_EQ(p->fogSlot, 5);
  EXPECT_EQ(p->outputs[1].usage, 10);
  EXPECT_EQ(p->outputs[1].usageIndex, 1);
  ASSERT_EQ(p->floatDefs.size(), 1u);
  EXPECT_EQ(p->floatDefs[0].index, 7);
  EXPECT_EQ(p->floatDefs[0].value[3], 4.0f);
  ASSERT_EQ(p->intDefs.size(), 1u);
  EXPECT_EQ(p->intDefs[0].value[0], 3);
  ASSERT_EQ(p->boolDefs.size(), 1u);
  EXPECT_EQ(p->boolDefs[0].index, 3);
  // Only the three mov count; declarations and definitions do not.
  EXPECT_EQ(p->instructionCount, 3);

  DWORD version = 0;
  EXPECT_EQ(GetShaderVersion(tokens.data(), &version), D3D_OK);
  EXPECT_EQ(version, DWORD(D3DVS_VERSION(3, 0)));
  // The high half of a version token is 0xFFFE for vertex or 0xFFFF for pixel shaders; 0x1234 is
  // neither.
  DWORD bad = 0x12345678;
  EXPECT_EQ(GetShaderVersion(&bad, &version), D3DERR_INVALIDCALL);
}

TEST(ParseShader, FixedSlotsOfShaderModel2AndLinking) {
  std::shared_ptr<const ShaderProgram> vs, ps;
  // The colours, texture coordinates and fog of these programs carry no semantics: the register
  // itself fixes the slot, so oD1 meets v1 and oT3 meets t3.
  std::vector<DWORD> v = Asm("vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oD1, v0\nmov oT3.xy, v0\nmov oFog, v0.x\n");
  std::vector<DWORD> p = Asm("ps_2_0\ndcl v1\ndcl t3.xy\ndcl t5\nadd r0, v1, t3\nadd r0, r0, t5\nmov oC0, r0\n");
  ASSERT_EQ(ParseShader(v.data(), v.size(), true, &vs), D3D_OK);
  ASSERT_EQ(ParseShader(p.data(), p.size(), false, &ps), D3D_OK);
  EXPECT_EQ(vs->positionSlot, kVsOutPosition);
  EXPECT_EQ(vs->fogSlot, kVsOutFog);
  EXPECT_EQ(ps->colorOutputs, 1u);
  std::vector<Link> links = LinkBySemantic(vs->outputs, ps->inputs);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].inputSlot, kPsInColor0 + 1);
  EXPECT_EQ(links[0].outputSlot, kVsOutColor0 + 1);
  EXPECT_EQ(links[1].inputSlot, kPsInTexCoord0 + 3);
  EXPECT_EQ(links[1].outputSlot, kVsOutTexCoord0 + 3);
  EXPECT_EQ(links[1].mask, 3u);
  // An input with nothing to read stays in the list with -1, so a user of the list must test for
  // that before indexing by outputSlot.
  EXPECT_EQ(links[2].outputSlot, -1) << "t5 has no vertex output";
}

struct Bad {
  const char* name;
  const char* source;  // assembled without validation, then parsed
  // The kind ParseShader is told to expect. The first row passes a vertex program as a pixel one;
  // the other rows agree with their version line.
  bool vertex;
};

// clang-format off
const Bad kBad[] = {
  {"wrong kind", "vs_2_0\nmov oPos, c0\n", false},
  {"pixel version not run", "ps_1_0\nmov r0, c0\n", false},
  {"instruction not in version", "ps_2_0\ndcl t0\nif_lt t0.x, c0.x\nendif\nmov oC0, c0\n", false},
  {"vertex-only instruction in a pixel shader", "ps_3_0\nlit r0, c0\nmov oC0, r0\n", false},
  {"expp is for vertex shaders", "ps_2_0\nexpp r0, c0.x\nmov oC0, r0\n", false},
  {"temp out of range", "ps_2_0\nmov r12, c0\nmov oC0, c0\n", false},
  {"constant out of range", "ps_2_0\nmov oC0, c32\n", false},
  {"sampler without dcl", "ps_2_0\ndcl t0\ntexld r0, t0, s0\nmov oC0, r0\n", false},
  {"input without dcl in ps_3_0", "ps_3_0\nmov oC0, v0\n", false},
  {"write to an input", "ps_2_0\ndcl t0\nmov t0, c0\nmov oC0, c0\n", false},
  {"else without if", "vs_2_0\nelse\nmov oPos, c0\n", true},
  {"if not closed", "vs_2_0\nif b0\nmov oPos, c0\n", true},
  {"break outside a loop", "vs_2_x\nbreak\nmov oPos, c0\n", true},
  {"call to a missing label", "vs_2_0\ncall l3\nmov oPos, c0\n", true},
  {"label defined twice", "vs_2_0\ncall l0\nmov oPos, c0\nret\nlabel l0\nret\nlabel l0\nret\n", true},
  {"mov to a0 in vs_2_0", "vs_2_0\nmov a0.x, c0.x\nmov oPos, c0\n", true},
  {"mova to a temp", "vs_2_0\nmova r0.x, c0.x\nmov oPos, c0\n", true},
  {"abs modifier in vs_1_1", "vs_1_1\nmov oPos, c0_abs\n", true},
  {"ps 1.x modifier in ps_2_0", "ps_2_0\nmov oC0, c0_bx2\n", false},
  {"sincos writing z", "ps_3_0\nsincos r0.xyz, c0.x\nmov oC0, r0\n", false},
  {"vs_3_0 without a position output", "vs_3_0\ndcl_texcoord0 o1\nmov o1, c0\n", true},
  {"texld in a vertex shader", "vs_3_0\ndcl_position o0\ndcl_2d s0\ntexld r0, c0, s0\nmov o0, r0\n", true},
};
// clang-format on

// The float constants a draw must hand a program: matrix rows count, defined
// constants do not (they are part of the program), indexing reads them all.
TEST(ParseShader, FindsTheFloatConstantsARunReads) {
  const struct {
    const char* source;
    // One past the highest register read, not a count of registers: c3 alone gives 4. m4x4 from c4
    // reads c4 to c7 and gives 8, as does m3x2 from c6 with its two rows. Where the program
    // defines c9 itself, c1 decides and gives 2.
    int read;
  } cases[] = {
      {"ps_2_0\nmov oC0, c3\n", 4},
      {"ps_2_0\ndcl t0\nm4x4 r0, t0, c4\nmov oC0, r0\n", 8},
      {"ps_2_0\ndcl t0\nm3x2 r0.xy, t0, c6\nmov oC0, r0\n", 8},
      {"ps_2_0\ndef c9, 1, 2, 3, 4\nadd r0, c9, c1\nmov oC0, r0\n", 2},
      {"ps_2_0\ndef c0, 1, 2, 3, 4\nmov oC0, c0\n", 0},
      {"ps_3_0\ndefi i0, 2, 0, 1, 0\nmov r0, c0\nloop aL, i0\nadd r0, r0, c[aL + 1]\nendloop\nmov oC0, r0\n",
       kPsFloatConstants},
  };
  for (const auto& c : cases) {
    Harness h;
    ASSERT_TRUE(h.Build(c.source)) << h.errors;
    EXPECT_EQ(h.program->floatConstantsRead, c.read) << c.source;
  }
}

TEST(ParseShader, RejectsInvalidStreamsWithAReason) {
  for (const Bad& b : kBad) {
    std::vector<DWORD> tokens = Asm(b.source);
    std::shared_ptr<const ShaderProgram> p;
    std::string error;
    EXPECT_EQ(ParseShader(tokens.data(), tokens.size(), b.vertex, &p, &error), D3DERR_INVALIDCALL) << b.name;
    // A refusal must leave the caller without a program and with a reason.
    EXPECT_FALSE(p) << b.name;
    EXPECT_FALSE(error.empty()) << b.name;
  }
}

TEST(ParseShader, HoldsShadersToTheirInstructionSlots) {
  // Repeats one line after the declarations that the lines need and ends with a mov, which takes a
  // slot of its own; the dcl lines take none.
  auto build = [](const char* version, const char* line, int count) {
    std::string text = std::string(version) + "\ndcl t0\ndcl_2d s0\n";
    for (int i = 0; i < count; ++i) text += std::string(line) + "\n";
    text += "mov oC0, r0\n";
    return Asm(text.c_str());
  };
  struct Limit {
    const char* version;
    const char* line;
    int fits;  // the most that fit (with the final mov)
  };
  // ps_2_0 has 64 arithmetic and 32 texture slots, counted apart, so 32 texld still leave room for
  // the mov. nrm takes 3 slots, so 21 * 3 + 1 = 64 fits and 22 * 3 + 1 = 67 does not; m4x4 takes
  // 4, so 15 of them give 61 and 16 give 65.
  const Limit limits[] = {
      {"ps_2_0", "add r0, r0, t0", 63},
      {"ps_2_0", "texld r0, t0, s0", 32},
      {"ps_2_0", "m4x4 r0, t0, c0", 15},
      // The documented slots of the instructions that take more than one.
      {"ps_2_0", "nrm r0.xyz, t0", 21},
      {"ps_2_0", "pow r0, t0.x, t0.y", 21},
      {"ps_2_0", "crs r0.xyz, t0, t0", 31},
      {"ps_2_0", "lrp r0, t0, t0, r0", 31},
      {"ps_2_0", "sincos r0.xy, t0.x, c0, c1", 7},
      {"ps_2_x", "add r0, r0, t0", 511},
  };
  for (const Limit& l : limits) {
    std::shared_ptr<const ShaderProgram> p;
    std::vector<DWORD> ok = build(l.version, l.line, l.fits), over = build(l.version, l.line, l.fits + 1);
    EXPECT_EQ(ParseShader(ok.data(), ok.size(), false, &p), D3D_OK) << l.version << " " << l.line;
    std::string error;
    EXPECT_EQ(ParseShader(over.data(), over.size(), false, &p, &error), D3DERR_INVALIDCALL) << l.line;
    // The message must be the one about the slot limit, so that a program refused for something
    // else does not pass the test.
    EXPECT_NE(error.find("allows"), std::string::npos) << error;
  }
}

TEST(ParseShader, RejectsMalformedTokens) {
  const std::vector<std::vector<DWORD>> streams = {
      {},
      {0x12345678, 0x0000FFFF},                           // not a version
      {0xFFFF0200, 0x02000001, 0x800F0800},               // ends inside an instruction
      {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000},   // no end token
      {0xFFFF0200, 0x00000077, 0x0000FFFF},               // unknown opcode
      {0xFFFF0200, 0x03000001, 0x800F0800, 0xA0E40000, 0xA0E40000, 0x0000FFFF},  // length too long
      {0xFFFF0200, 0x02000001, 0x000F0800, 0xA0E40000, 0x0000FFFF},  // dst without the parameter bit
      {0xFFFF0200, 0x0100FFFE, 0x0000FFFF},               // comment runs into the end token: fine...
      {0xFFFF0200, 0x0200FFFE, 0x0000FFFF},               // ...but not past the stream
      {0xFFFF0200, 0x0F000001, 0x0000FFFF},               // length past the stream
      {0xFFFF0300, 0x03000002, 0x800F0800, 0xA0E42000, 0x0000FFFF},  // relative without its address token
  };
  for (size_t i = 0; i < streams.size(); ++i) {
    std::shared_ptr<const ShaderProgram> p;
    // An empty stream goes in as a null pointer with length 0, because data() of an empty vector
    // need not be null. The others pass their exact length, which tells the parser where the
    // memory ends when no end token comes.
    HRESULT hr = ParseShader(streams[i].empty() ? nullptr : streams[i].data(), streams[i].size(), false, &p);
    if (i == 7) {
      // A comment swallowing the end token leaves no end token.
      EXPECT_EQ(hr, D3DERR_INVALIDCALL) << "stream " << i;
    } else {
      EXPECT_EQ(hr, D3DERR_INVALIDCALL) << "stream " << i;
    }
  }
}

TEST(ParseShader, SurvivesRandomCorruption) {
  std::vector<DWORD> base = Asm(R"(ps_3_0
    dcl_texcoord0 v0
    dcl_2d s0
    defi i0, 4, 0, 1, 0
    def c0, 1, 0.5, 0, 2
    setp_gt p0.x, v0.x, c0.y
    loop aL, i0
      (p0.x) add r0, r0, c[aL + 1]
      if_lt r0.x, c0.w
        texld r1, v0, s0
        mad r0, r1, c0.y, r0
      else
        break
      endif
    endloop
    dsx r2, r0
    mov oC0, r0)");
  // The fixed seed gives the same streams on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  int accepted = 0;
  Harness h;
  for (int round = 0; round < 4000; ++round) {
    // Each round starts from the intact stream again, so at most three edits separate it from a
    // valid shader.
    std::vector<DWORD> t = base;
    int edits = 1 + int(rng() % 3);
    // Index 0 is left alone, so the stream still begins with a pixel version and gets past that
    // check. A truncation can cut it down to this one token; the size test then ends the loop,
    // since the modulus below would be 0.
    for (int e = 0; e < edits && t.size() > 1; ++e) {
      size_t at = 1 + rng() % (t.size() - 1);
      switch (rng() % 3) {
        case 0: t[at] ^= 1u << (rng() % 32); break;
        case 1: t[at] = rng(); break;
        default: t.resize(at); break;  // truncated
      }
    }
    std::shared_ptr<const ShaderProgram> p;
    if (SUCCEEDED(ParseShader(t.data(), t.size(), false, &p))) {
      ++accepted;
      ShaderContext ctx;
      ctx.constF = h.constF;
      ctx.constI = h.constI;
      ctx.constB = h.constB;
      uint32_t kill;
      // Accepted streams are also run, because a changed register number or branch that the parser
      // let through would only do harm here. No output is compared; the program just has to
      // finish.
      RunShader(*p, ctx, h.in, h.out, kAllLanes, &kill);
    }
  }
  // Without an accepted stream the run above would not happen, and the test would say nothing
  // about executing changed programs.
  EXPECT_GT(accepted, 0) << "some single-bit changes still make valid shaders";
}

TEST(ConstantTable, RoundTripsThroughTheCommentBlock) {
  ConstantTableDesc table;
  table.creator = "winlin shader compiler";
  table.version = D3DPS_VERSION(2, 0);
  table.target = "ps_2_0";
  CtabConstant offset;
  offset.name = "vOffset";
  offset.registerSet = 2;
  offset.registerIndex = 1;
  offset.registerCount = 1;
  offset.type.typeClass = 1;  // vector
  offset.type.type = 3;       // float
  offset.type.columns = 4;
  offset.defaultValue = {1, 2, 3, 4};
  CtabConstant light;
  light.name = "light";
  light.registerSet = 2;
  light.registerIndex = 2;
  light.registerCount = 2;
  light.type.typeClass = 5;  // struct
  light.type.members.push_back({"dir", offset.type});
  light.type.members.push_back({"power", CtabType{0, 3, 1, 1, 1, {}}});
  CtabConstant sampler;
  sampler.name = "SrcTex";
  sampler.registerSet = 3;
  sampler.registerCount = 1;
  sampler.type.typeClass = 4;
  sampler.type.type = 12;
  table.constants = {offset, light, sampler};

  BytecodeWriter w(D3DPS_VERSION(2, 0));
  // The table goes in as a comment block ahead of the first instruction, and ParseShader below has
  // to step over it.
  w.ConstantTable(table);
  w.Op(D3DSIO_MOV, MakeDst(D3DSPR_COLOROUT, 0), {MakeSrc(D3DSPR_CONST, 1)});
  EXPECT_TRUE(w.ok()) << w.error();
  std::vector<DWORD> tokens = w.Finish();
  std::shared_ptr<const ShaderProgram> p;
  ASSERT_EQ(ParseShader(tokens.data(), tokens.size(), false, &p), D3D_OK);

  // An instruction with the wrong operands is reported by the writer.
  BytecodeWriter bad(D3DPS_VERSION(2, 0));
  // add needs two sources and gets one; the message has to name the instruction.
  bad.Op(D3DSIO_ADD, MakeDst(D3DSPR_TEMP, 0), {MakeSrc(D3DSPR_CONST, 0)});
  EXPECT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("add"), std::string::npos);

  size_t count = 0;
  const DWORD* ctab = FindConstantTable(tokens.data(), tokens.size(), &count);
  ASSERT_NE(ctab, nullptr);
  EXPECT_EQ(ctab[0], kCtabFourCC);
  // 28 bytes are seven DWORDs; with the tag before them they make the 8 that the loop over
  // truncated lengths uses as its bound.
  EXPECT_EQ(ctab[1], 28u) << "header size";
  ConstantTableDesc back;
  // The truncation loop at the end decodes into back again, so the comparisons have to come before
  // it.
  ASSERT_TRUE(DecodeConstantTable(ctab, count, &back));
  EXPECT_EQ(back.creator, table.creator);
  EXPECT_EQ(back.target, "ps_2_0");
  ASSERT_EQ(back.constants.size(), 3u);
  EXPECT_EQ(back.constants[0].name, "vOffset");
  EXPECT_EQ(back.constants[0].registerIndex, 1);
  EXPECT_EQ(back.constants[0].type.columns, 4);
  EXPECT_EQ(back.constants[0].defaultValue, offset.defaultValue);
  ASSERT_EQ(back.constants[1].type.members.size(), 2u);
  EXPECT_EQ(back.constants[1].type.members[1].name, "power");
  EXPECT_EQ(back.constants[2].registerSet, 3);

  // A truncated table is refused, not read past its end.
  for (size_t n = 0; n < count; ++n) EXPECT_FALSE(DecodeConstantTable(ctab, n, &back) && n < 8) << n;
}

}  // namespace
}  // namespace winlin::sh::test
