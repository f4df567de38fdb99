// fx_2_0 binaries: damaged ones refused with the offset of the damage and
// never a crash; preshaders instruction by instruction; what we write reads
// back as the description it came from.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/compile.h"
#include "d3dx9/fx/preshader.h"
#include "state_device.h"

namespace fxtest {
namespace {

using namespace winlin::fx;

// Checks the compiled form of an effect below the D3DX calls: source is compiled to a description,
// written as bytes, and read back. Those bytes are compared, run beside their source, cut short
// and altered to see that the reader either accepts them or reports where they are wrong. The
// source mixes matrices in both orders, annotations, strings, a sampler, an array of shaders and
// states computed from parameters, so that a round trip passes through many parts of the format.
// The last tests build small preshader programs by hand, pass them through their token form and
// run them on known registers.
const char kSource[] = R"(
float4x3 mBones[2] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 };
row_major float2x3 mRows = { 1, 2, 3, 4, 5, 6 };
float4 vColor < string UIName = "Colour"; float UIMin = 0.5; > = { 0.25, 0.5, 0.75, 1 };
int iChoice = 1;
bool bCull = true;
string sName = "effect";
texture tBase;
sampler sBase = sampler_state { Texture = <tBase>; MinFilter = LINEAR; AddressU = CLAMP; };
float4 Plain(float4 p : POSITION) : POSITION { return p; }
float4 Skin(float4 p : POSITION) : POSITION { return float4(mul(p, mBones[0]), 1); }
float4 Shade(float2 uv : TEXCOORD0) : COLOR { return tex2D(sBase, uv) * vColor; }
VertexShader vsList[2] = { compile vs_2_0 Plain(), compile vs_2_0 Skin() };
technique T < int Passes = 1; > {
  pass P0 < string Note = "first"; > {
    VertexShader = (vsList[iChoice]);
    PixelShader = compile ps_2_0 Shade();
    CullMode = (bCull ? CCW : NONE);
    ZEnable = FALSE;
    FogStart = 0.5;
    Texture[1] = <tBase>;
    MinFilter[1] = POINT;
  }
}
)";

// Returns the description whether or not compiling worked, with a failure recorded along with its
// messages. The check is EXPECT because ASSERT cannot be used in a function that returns a value.
EffectDesc Compile() {
  EffectSource s;
  s.text = kSource;
  s.fileName = "memory";
  EffectDesc d;
  std::string messages;
  EXPECT_TRUE(CompileEffect(s, &d, &messages)) << messages;
  return d;
}

std::vector<uint8_t> Binary() { return WriteEffectBinary(Compile()); }

// Overwrites one 32-bit word, and does nothing if the word would reach past the end. memcpy lets
// the offset be unaligned.
void Put(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  if (at + 4 <= b->size()) std::memcpy(b->data() + at, &v, 4);
}
// The counterpart of Put: a word that would reach past the end reads as 0.
uint32_t Get(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(FxBinary, WhatWeWriteReadsBackAsItsDescription) {
  EffectDesc d = Compile();
  std::vector<uint8_t> bytes = WriteEffectBinary(d);
  EffectDesc r;
  std::string error;
  ASSERT_TRUE(ReadEffectBinary(bytes.data(), bytes.size(), &r, &error)) << error;
  // Fatal, because the loop below indexes both lists with the same number.
  ASSERT_EQ(r.params.size(), d.params.size());
  for (size_t i = 0; i < d.params.size(); ++i) {
    SCOPED_TRACE(d.params[i].type.name);
    const ParamDesc &a = d.params[i], &b = r.params[i];
    EXPECT_EQ(b.type.name, a.type.name);
    EXPECT_EQ(b.type.cls, a.type.cls);
    EXPECT_EQ(b.type.type, a.type.type);
    EXPECT_EQ(b.type.rows, a.type.rows);
    EXPECT_EQ(b.type.cols, a.type.cols);
    EXPECT_EQ(b.type.elements, a.type.elements);
    // Numeric parameters alone are compared by their words; strings, samplers and shaders have
    // checks of their own below.
    if (a.type.IsNumeric()) {
      EXPECT_EQ(b.words, a.words);  // matrices keep their order through the register layout
    }
    EXPECT_EQ(b.strings, a.strings);
    EXPECT_EQ(b.annotations.size(), a.annotations.size());
    // Samplers and shaders are compared by number here; their contents are covered by the byte
    // comparison at the end.
    EXPECT_EQ(b.samplers.size(), a.samplers.size());
    EXPECT_EQ(b.shaders.size(), a.shaders.size());
  }
  ASSERT_EQ(r.techniques.size(), 1u);
  const PassDesc &pa = d.techniques[0].passes[0], &pb = r.techniques[0].passes[0];
  EXPECT_EQ(pb.name, "P0");
  ASSERT_EQ(pb.annotations.size(), 1u);
  EXPECT_EQ(pb.annotations[0].strings, std::vector<std::string>{"first"});
  ASSERT_EQ(pb.states.size(), pa.states.size());
  for (size_t i = 0; i < pa.states.size(); ++i) {
    EXPECT_EQ(pb.states[i].op, pa.states[i].op);
    EXPECT_EQ(pb.states[i].index, pa.states[i].index);
    EXPECT_EQ(pb.states[i].kind, pa.states[i].kind) << "state " << pa.states[i].op;
    EXPECT_EQ(pb.states[i].words, pa.states[i].words);
    EXPECT_EQ(pb.states[i].param, pa.states[i].param);
  }
  // Writing what was read gives the same bytes.
  EXPECT_EQ(WriteEffectBinary(r), bytes);
}

TEST(FxBinary, TheWrittenBinaryRunsAsItsSource) {
  std::vector<uint8_t> bytes = Binary();
  // Two devices, so that what the two effects do can be recorded apart and compared.
  StateDevice fromSource, fromBinary;
  ID3DXEffect *a = nullptr, *b = nullptr;
  ASSERT_EQ(D3DXCreateEffect(&fromSource, kSource, sizeof kSource - 1, nullptr, nullptr, 0, nullptr, &a, nullptr), D3D_OK);
  ASSERT_EQ(D3DXCreateEffect(&fromBinary, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0, nullptr,
                             &b, nullptr),
            D3D_OK);
  for (int choice = 0; choice < 2; ++choice)
    for (BOOL cull : {TRUE, FALSE}) {
      // Both passes are left open while the devices are compared. End would restore the states,
      // and the comparison would then have nothing to see, so the closing calls come in a second
      // loop.
      for (ID3DXEffect* e : {a, b}) {
        e->SetInt("iChoice", choice);
        e->SetBool("bCull", cull);
        UINT passes = 0;
        e->Begin(&passes, 0);
        e->BeginPass(0);
      }
      EXPECT_EQ(fromSource.render, fromBinary.render);
      // Compares with a known value too, since two effects that both ignored bCull would still
      // agree with each other.
      EXPECT_EQ(fromSource.render[D3DRS_CULLMODE], cull ? DWORD(D3DCULL_CCW) : DWORD(D3DCULL_NONE));
      EXPECT_EQ(fromSource.sampler, fromBinary.sampler);
      // Guards the next line, which dereferences both pointers.
      ASSERT_TRUE(fromSource.VertexTokens() && fromBinary.VertexTokens());
      EXPECT_EQ(*fromSource.VertexTokens(), *fromBinary.VertexTokens()) << "the shader iChoice picks";
      for (ID3DXEffect* e : {a, b}) {
        e->EndPass();
        e->End();
      }
    }
  D3DXMATRIX m[2];
  // The array is filled twice, so the checks below see the matrices of b, the effect loaded from
  // the binary.
  for (ID3DXEffect* e : {a, b}) ASSERT_EQ(e->GetMatrixArray("mBones", m, 2), D3D_OK);
  // A float4x3 holds 12 values, so the second matrix starts with 13, and the last value of the
  // first, in row 4 and column 3, is 12.
  EXPECT_EQ(m[1]._11, 13.0f);
  EXPECT_EQ(m[0]._43, 12.0f);
  LPCSTR s = nullptr;
  ASSERT_EQ(b->GetString("sName", &s), D3D_OK);
  EXPECT_STREQ(s, "effect");
  a->Release();
  b->Release();
}

// Damage at a known place: refused, the message naming the offset.
TEST(FxBinary, DamagedBinariesAreRefusedWithTheOffset) {
  std::vector<uint8_t> good = Binary();
  // The word at offset 4 gives the length of the data block, which starts at offset 8. The
  // structure the cases damage begins right after it.
  uint32_t structure = 8 + Get(good, 4);
  struct Case {
    const char* what;
    // A plain function pointer, which the lambdas convert to because they capture nothing. The
    // second argument is the offset of the structure.
    void (*damage)(std::vector<uint8_t>*, uint32_t);
    const char* offset;  // expected in the message; null: any
  };
  // The first case leaves 6 bytes: the 4-byte tag and half of the next word. The read of that word
  // at offset 4 is the one that fails, which makes its message exact enough to check.
  const Case cases[] = {
      {"cut after the tag", [](std::vector<uint8_t>* b, uint32_t) { b->resize(6); }, "offset 0x4"},
      {"data block past the end", [](std::vector<uint8_t>* b, uint32_t) { Put(b, 4, 0x7FFFFFF0); }, nullptr},
      {"too many parameters", [](std::vector<uint8_t>* b, uint32_t s) { Put(b, s, 0x10000000); }, nullptr},
      {"a type past the end", [](std::vector<uint8_t>* b, uint32_t s) { Put(b, s + 16, 0x7FFFFFF0); }, nullptr},
      {"a name longer than the effect", [](std::vector<uint8_t>* b, uint32_t s) {
         // Follows two links, both counted from the start of the data block at 8: the structure
         // leads to the first parameter's type, and the type to its name. The name begins with its
         // length, and that is the word made too large.
         uint32_t type = Get(*b, s + 16);
         uint32_t name = Get(*b, 8 + type + 8);
         Put(b, 8 + name, 0x7FFFFFF0);
       }, nullptr},
      {"a type of no class", [](std::vector<uint8_t>* b, uint32_t s) { Put(b, 8 + Get(*b, s + 16) + 4, 9); }, nullptr},
      {"cut in the resources", [](std::vector<uint8_t>* b, uint32_t) { b->resize(b->size() - 40); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so the damage does not add up.
    std::vector<uint8_t> bad = good;
    c.damage(&bad, structure);
    EffectDesc d;
    std::string error;
    EXPECT_FALSE(ReadEffectBinary(bad.data(), bad.size(), &d, &error));
    EXPECT_NE(error.find("offset 0x"), std::string::npos) << error;
    if (c.offset) {
      // rfind with position 0 can match at the start alone, so the message has to begin with the
      // offset.
      EXPECT_EQ(error.rfind(c.offset, 0), 0u) << error;
    }
    // A refused read leaves no half-filled description behind.
    EXPECT_TRUE(d.params.empty());
    // Through the API: D3DXERR_INVALIDDATA and the message.
    StateDevice device;
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* err = nullptr;
    EXPECT_EQ(D3DXCreateEffect(&device, bad.data(), static_cast<UINT>(bad.size()), nullptr, nullptr, 0, nullptr, &e, &err),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(e, nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(err->GetBufferPointer())).find("offset 0x"), std::string::npos);
    err->Release();
  }
}

// The states of compiled effects are numbered 0 to 178 (Sampler is the
// last); a binary naming a later number is refused, naming it and its
// offset, rather than applied as some other state.
TEST(FxBinary, StateNumbersPastTheTableAreRefused) {
  EffectDesc d;
  TechniqueDesc t;
  t.name = "T";
  PassDesc pass;
  // The last valid number and the one after it. Reading 178 shows that the description built here
  // is well formed, so the refusal of 179 is due to its number.
  for (uint32_t op : {178u, 179u}) {
    StateDesc s;
    s.op = op;
    s.kind = ValueKind::Constant;
    s.type.cls = D3DXPC_SCALAR;
    s.type.type = D3DXPT_INT;
    s.type.rows = s.type.cols = 1;
    // One word, as a scalar of one row and one column needs.
    s.words = {0};
    pass.states = {s};
    t.passes = {pass};
    d.techniques = {t};
    // The writer puts out the number as given; refusing it is the reader's part.
    std::vector<uint8_t> bytes = WriteEffectBinary(d);
    EffectDesc r;
    std::string error;
    bool read = ReadEffectBinary(bytes.data(), bytes.size(), &r, &error);
    if (op == 178) {
      EXPECT_TRUE(read) << error;
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_NE(error.find("offset 0x"), std::string::npos) << error;
    EXPECT_NE(error.find("state 179"), std::string::npos) << error;
  }
}

// Every cut and every flipped byte is read or refused, never a crash.
TEST(FxBinary, EveryCutAndEveryFlippedByteIsReadOrRefused) {
  std::vector<uint8_t> good = Binary();
  // Starts with an empty input and goes up in steps of 3, so cuts fall inside words as well as
  // between them.
  for (size_t n = 0; n + 3 < good.size(); n += 3) {  // (the last word may end in padding)
    EffectDesc d;
    std::string error;
    EXPECT_FALSE(ReadEffectBinary(good.data(), n, &d, &error)) << n;
  }
  // 0xFF inverts the whole byte and 0x80 just its top bit, which turns small counts and offsets
  // into large ones. A changed byte may still give a readable effect, for example with another
  // colour, so the one demand is that a refusal comes with a message.
  for (size_t at = 0; at < good.size(); ++at)
    for (uint8_t flip : {uint8_t(0xFF), uint8_t(0x80)}) {
      std::vector<uint8_t> bad = good;
      bad[at] ^= flip;
      EffectDesc d;
      std::string error;
      if (!ReadEffectBinary(bad.data(), bad.size(), &d, &error)) {
        EXPECT_FALSE(error.empty());
      }
    }
}

// --- preshaders --------------------------------------------------------------

PreshaderOperand In(uint32_t c) { return PreshaderOperand{kTableInput, c}; }
// Offsets count single components and not registers: In(4) is the x of c1, and Out(0) is the first
// float of the output.
PreshaderOperand Out(uint32_t c) { return PreshaderOperand{kTableOutput, c}; }

// One instruction over inputs c0 (a), c1 (b), c2 (c); the output's first
// components.
std::vector<float> RunOne(uint32_t op, uint32_t comps, int operands, const float a[4], const float b[4], const float c[4]) {
  // Builds a program of a single instruction, writes it as tokens, parses it again and runs the
  // parsed copy, so a fault in the token form shows up as a wrong result too.
  Preshader p;
  PreshaderInstruction in;
  in.op = op;
  in.components = comps;
  // Operand i starts at component 4 * i: a at 0, b at 4 and c at 8, matching the way regs is
  // filled below.
  for (int i = 0; i < operands; ++i) in.inputs.push_back(In(uint32_t(i) * 4));
  in.output = Out(0);
  p.code.push_back(in);
  p.inputs.push_back(PreshaderInput{"abc", 0, 3});
  p.inputRegisters = 3;
  std::string why;
  EXPECT_TRUE(CheckPreshader(&p, &why)) << why;
  // Through the token stream and back, as effects carry it.
  std::vector<DWORD> tokens = WritePreshader(p);
  Preshader q;
  EXPECT_TRUE(ParsePreshader(tokens.data(), tokens.size(), &q, &why)) << why;
  // Three registers of four components are the 12 floats in regs; the two have to be kept in step.
  q.inputRegisters = 3;
  float regs[12];
  std::memcpy(regs, a, 16);
  std::memcpy(regs + 4, b, 16);
  std::memcpy(regs + 8, c, 16);
  std::vector<float> out;
  q.Run(regs, &out);
  // Fills up with zeros what the instruction did not produce, so callers can read four values even
  // after a dot product.
  out.resize(4);
  return out;
}

TEST(Preshader, EachInstructionComputesAsTheShaderInstructionOfItsName) {
  // Chosen to reach the edge cases: the last component of a is 0, which gives infinities for rcp,
  // log and rsq, and its second is negative, which log and rsq take as 2.
  const float a[4] = {0.25f, -2.0f, 3.0f, 0.0f}, b[4] = {0.5f, -1.0f, 2.0f, -4.0f}, c[4] = {7, 8, 9, 10};
  struct Case {
    uint32_t op;
    int operands;
    float expected[4];
  };
  const float pi = 3.14159265358979f;
  // cmp picks b where a is at least 0, so a = 0 gives b's -4; movc picks b where a is not 0, so
  // the same 0 gives c's 10. The forms ending in Scalar use the first component of a throughout:
  // 0.25 + (-4) gives the -3.75 of kOpAddScalar.
  const Case cases[] = {
      {kOpMov, 1, {0.25f, -2, 3, 0}},
      {kOpNeg, 1, {-0.25f, 2, -3, -0.0f}},
      {kOpRcp, 1, {4, -0.5f, 1.0f / 3, std::numeric_limits<float>::infinity()}},
      {kOpFrc, 1, {0.25f, 0, 0, 0}},
      {kOpExp, 1, {std::pow(2.0f, 0.25f), 0.25f, 8, 1}},
      {kOpLog, 1, {-2, 1, std::log2(3.0f), -std::numeric_limits<float>::infinity()}},
      {kOpRsq, 1, {2, 1 / std::sqrt(2.0f), 1 / std::sqrt(3.0f), std::numeric_limits<float>::infinity()}},
      {kOpSin, 1, {std::sin(0.25f), std::sin(-2.0f), std::sin(3.0f), 0}},
      {kOpCos, 1, {std::cos(0.25f), std::cos(-2.0f), std::cos(3.0f), 1}},
      {kOpAtan, 1, {std::atan(0.25f), std::atan(-2.0f), std::atan(3.0f), 0}},
      {kOpMin, 2, {0.25f, -2, 2, -4}},
      {kOpMax, 2, {0.5f, -1, 3, 0}},
      {kOpLt, 2, {1, 1, 0, 0}},
      {kOpGe, 2, {0, 0, 1, 1}},
      {kOpAdd, 2, {0.75f, -3, 5, -4}},
      {kOpMul, 2, {0.125f, 2, 6, -0.0f}},
      {kOpAtan2, 2, {std::atan2(0.25f, 0.5f), std::atan2(-2.0f, -1.0f), std::atan2(3.0f, 2.0f), pi}},
      {kOpDiv, 2, {0.5f, 2, 1.5f, -0.0f}},
      {kOpCmp, 3, {0.5f, 8, 2, -4}},
      {kOpMovc, 3, {0.5f, -1, 2, 10}},
      {kOpDot, 2, {0.125f + 2 + 6 + 0, 0, 0, 0}},
      {kOpAddScalar, 2, {0.75f, -0.75f, 2.25f, -3.75f}},
      {kOpMulScalar, 2, {0.125f, -0.25f, 0.5f, -1}},
      {kOpMinScalar, 2, {0.25f, -1, 0.25f, -4}},
      {kOpMaxScalar, 2, {0.5f, 0.25f, 2, 0.25f}},
      {kOpLtScalar, 2, {1, 0, 1, 0}},
      {kOpGeScalar, 2, {0, 1, 0, 1}},
      {kOpDivScalar, 2, {0.5f, -0.25f, 0.125f, -0.0625f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(PreshaderOpName(k.op));
    std::vector<float> r = RunOne(k.op, 4, k.operands, a, b, c);
    for (int i = 0; i < 4; ++i) {
      // Infinity is compared exactly, since the difference of two infinities is not a number and
      // would fail the comparison with a tolerance.
      if (std::isinf(k.expected[i])) EXPECT_EQ(r[i], k.expected[i]) << i;
      else EXPECT_NEAR(r[i], k.expected[i], 1e-6f) << i;
    }
  }
  // asin and acos inside their domain.
  const float u[4] = {0.5f, -0.5f, 1, 0};
  // These operations need inputs from -1 to 1, which a, with its -2 and 3, does not offer.
  std::vector<float> r = RunOne(kOpAsin, 4, 1, u, b, c);
  EXPECT_NEAR(r[0], std::asin(0.5f), 1e-6f);
  r = RunOne(kOpAcos, 4, 1, u, b, c);
  EXPECT_NEAR(r[1], std::acos(-0.5f), 1e-6f);
  // Fewer components leave the rest alone.
  r = RunOne(kOpAdd, 2, 2, a, b, c);
  // The instruction worked on two components, so the third is the zero that RunOne filled in.
  EXPECT_EQ(r[2], 0.0f);
}

TEST(Preshader, RelativeOperandsReadTheRegisterAnIndexNames) {
  // out = table[index]: four one-component elements in c0..c3, the index in c4.x.
  Preshader p;
  PreshaderInstruction in;
  in.op = kOpMov;
  in.components = 1;
  PreshaderOperand src = In(0);
  // The register read is the base plus the index: with the index 1, the read moves by four
  // components, from c0.x to c1.x, and gives 11.
  src.relative = true;
  src.indexTable = kTableInput;
  // Component 16 is the x of c4, the register after the four table elements.
  src.indexOffset = 16;
  in.inputs.push_back(src);
  in.output = Out(0);
  p.code.push_back(in);
  // Five registers, four for the table and one for the index, matching the 20 floats in regs.
  p.inputRegisters = 5;
  std::string why;
  ASSERT_TRUE(CheckPreshader(&p, &why)) << why;
  float regs[20] = {10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
  for (int i : {0, 1, 3}) {
    regs[16] = static_cast<float>(i);
    std::vector<float> out;
    p.Run(regs, &out);
    EXPECT_EQ(out[0], 10.0f + static_cast<float>(i));
  }
  // Index 9 would mean component 36, and there are 20.
  regs[16] = 9;  // outside the inputs: 0, not a read past them
  std::vector<float> out;
  p.Run(regs, &out);
  EXPECT_EQ(out[0], 0.0f);
}

TEST(Preshader, DamagedProgramsAreRefusedWithTheReason) {
  Preshader p;
  PreshaderInstruction in;
  in.op = kOpAdd;
  in.components = 1;
  // Adds the input's first component to literal 0, so the program has one reference into each
  // table that can be damaged.
  in.inputs = {In(0), PreshaderOperand{kTableLiteral, 0}};
  in.output = Out(0);
  p.code.push_back(in);
  p.literals.push_back(1.5);
  p.inputs.push_back(PreshaderInput{"a", 0, 1});
  p.inputRegisters = 1;
  std::vector<DWORD> good = WritePreshader(p);
  Preshader q;
  std::string why;
  // The undamaged tokens must parse first, or the refusals below would prove nothing.
  ASSERT_TRUE(ParsePreshader(good.data(), good.size(), &q, &why)) << why;
  ASSERT_EQ(q.literals.size(), 1u);
  EXPECT_EQ(q.literals[0], 1.5);
  // An operation that does not exist.
  std::vector<DWORD> bad = good;
  // An instruction's token carries the operation in its upper 16 bits and the component count in
  // its lower ones. It is found by its value, and the count of 1 is kept, so the operation is the
  // part that is wrong.
  for (DWORD& t : bad)
    if (t == (kOpAdd << 16 | 1)) t = 0x7777u << 16 | 1;
  EXPECT_FALSE(ParsePreshader(bad.data(), bad.size(), &q, &why));
  EXPECT_NE(why.find("0x7777"), std::string::npos) << why;
  // A literal that is not there.
  p.code[0].inputs[1].offset = 5;
  // The program has one literal, so offset 5 points past it. WritePreshader still produces tokens,
  // and ParsePreshader has to notice.
  bad = WritePreshader(p);
  EXPECT_FALSE(ParsePreshader(bad.data(), bad.size(), &q, &why));
  // Every cut is refused.
  for (size_t n = 0; n + 1 < good.size(); ++n) EXPECT_FALSE(ParsePreshader(good.data(), n, &q, &why)) << n;
}

}  // namespace
}  // namespace fxtest
