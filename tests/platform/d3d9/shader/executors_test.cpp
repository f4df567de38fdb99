// Every executor of pixel programs computes the same: the interpreter in its
// baseline and AVX2 builds, the interpreter on wide spans, and the
// translation of straight programs into row operations. A table of the
// arithmetic rules of the era is checked on each of them.
#include <limits>

#include "harness.h"
#include "d3dbc/opcodes.h"

namespace winlin::sh::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

enum class Executor { Generic, Avx2, WideInterpreter, Translated };
const char* Name(Executor e) {
  switch (e) {
    case Executor::Generic: return "generic interpreter";
    case Executor::Avx2: return "AVX2 interpreter";
    case Executor::WideInterpreter: return "wide interpreter";
    default: return "translated";
  }
}

// Inputs of kWideLanes lanes: zeros of both signs, infinities and NaN among
// ordinary values, different in every slot and component.
float InputValue(int slot, int comp, int lane) {
  static const float kSpecial[] = {0.0f, -0.0f, kInf, -kInf, kNaN, 1.0f, -1.0f, 0.5f};
  const int k = (lane * 5 + comp * 3 + slot * 7) % 29;
  if (k < 8) return kSpecial[k];
  return 0.37f * float(k) - 5.1f + 0.013f * float(lane % 11);
}

struct Outputs {
  std::vector<WideLanes> color = std::vector<WideLanes>(kPsOutputSlots);
};

// Runs the program on kWideLanes lanes with one executor. Translated and
// wide runs need AVX2 (false when this processor lacks it).
bool RunOn(Executor e, const ShaderProgram& program, const float (*constF)[4], const std::vector<WideLanes>& in,
           Outputs* out) {
  ShaderContext ctx;
  ctx.constF = constF;
  int constI[16][4] = {};
  BOOL constB[16] = {};
  ctx.constI = constI;
  ctx.constB = constB;
  if (e == Executor::Generic || e == Executor::Avx2) {
    if (e == Executor::Avx2 && !CpuHasAvx2()) return false;
    for (int block = 0; block < kWideLanes / kLanes; ++block) {
      Vec4Lanes bin[kPsInputSlots], bout[kPsOutputSlots] = {};
      for (int s = 0; s < kPsInputSlots; ++s)
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l) bin[s].v[c][l] = in[size_t(s)].v[c][block * kLanes + l];
      uint32_t kill = 0;
      RunShaderIsa(e == Executor::Avx2 ? Isa::Avx2 : Isa::Generic, program, ctx, bin, bout, kAllLanes, &kill);
      for (int s = 0; s < kPsOutputSlots; ++s)
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l) out->color[size_t(s)].v[c][block * kLanes + l] = bout[s].v[c][l];
    }
    return true;
  }
  if (!CanRunShaderWide(program)) return false;
  if (e == Executor::Translated) {
    if (!program.code->translated) return false;
    isa_wide::RunTranslated(program.code->wide.program, ctx, in.data(), out->color.data());
  } else {
    isa_wide::Run(program.code->exec, ctx, in.data(), out->color.data(), ~0u, nullptr);
  }
  return true;
}

std::vector<WideLanes> Inputs() {
  std::vector<WideLanes> in(kPsInputSlots);
  for (int s = 0; s < kPsInputSlots; ++s)
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kWideLanes; ++l) in[size_t(s)].v[c][l] = InputValue(s, c, l);
  return in;
}

bool SameBits(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The constants: c2 holds a zero, an infinity and ordinary values; c20 is
// defined by the programs (the same values where a def can state them).
void FillConstants(float (*constF)[4]) {
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 4; ++c) constF[r][c] = 0.25f * float(r) - 0.5f * float(c) - 1.0f;
  constF[2][0] = 0.0f;
  constF[2][1] = -1.5f;
  constF[2][2] = kInf;
  constF[2][3] = 2.25f;
}

struct Operand {
  const char* setup;  // instructions that give the register its value
  const char* name;
};

// Every kind of source the executors distinguish.
const Operand kOperands[] = {
    {"", "v0"},                    // an input
    {"add r5, v1, v2\n", "r5"},     // a computed temporary
    {"mov r6, c2\n", "r6"},         // a temporary holding a constant
    {"mov r7, c20\n", "r7"},        // a temporary holding a defined constant
    {"", "c2"},                    // a constant
    {"", "c20"},                   // a defined constant
    {"", "r9"},                    // a temporary never written (reads 0)
};

std::string Modified(const std::string& reg, int mod, const char* swizzle) {
  std::string s = reg + (mod & 2 ? "_abs" : "") + swizzle;
  return mod & 1 ? "-" + s : s;
}

TEST(Executors, AgreeOnEveryInstructionModifierAndSourceKind) {
  struct Instr {
    const char* name;
    int sources;
    bool scalar;  // sources read with a replicate swizzle
  };
  // The arithmetic of ps_3_0 with its operand counts, from the table.
  std::vector<Instr> instrs;
  for (const char* name : {"mov", "add", "sub", "mad", "mul", "rcp", "rsq", "dp3", "dp4", "min", "max", "exp", "log",
                           "lrp", "frc", "pow", "crs", "abs", "nrm", "sincos", "cmp", "dp2add", "dsx", "dsy", "m4x4",
                           "m4x3", "m3x4", "m3x3", "m3x2"}) {
    const OpcodeInfo* info = FindOpcodeByName(name);
    ASSERT_NE(info, nullptr) << name;
    ASSERT_TRUE(OpcodeAvailable(*info, false, 0x300)) << name;
    const std::string n = name;
    const bool scalar = n == "rcp" || n == "rsq" || n == "exp" || n == "log" || n == "pow" || n == "sincos";
    instrs.push_back({name, SourceCount(*info, 0x300), scalar});
  }
  float constF[256][4] = {};
  FillConstants(constF);
  const std::vector<WideLanes> in = Inputs();
  const bool avx2 = CpuHasAvx2();
  int compared = 0;
  for (const Instr& ins : instrs) {
    const std::string n = ins.name;
    const bool matrix = n[0] == 'm' && n[1] >= '3' && n[1] <= '4';
    const bool dp2add = n == "dp2add";
    const char* fixed[] = {"v1", "v2", "v3"};
    for (int slot = 0; slot < ins.sources; ++slot) {
      // The matrix is a run of constants; dp2add's third source is a scalar.
      const bool rowsOnly = matrix && slot == 1;
      for (const Operand& op : kOperands) {
        if (rowsOnly && op.name[0] != 'c') continue;
        for (int mod = 0; mod < 4; ++mod) {
          for (int variant = 0; variant < 2; ++variant) {
            const bool sat = variant == 1;
            const char* mask = sat                                                  ? ".xy"
                               : n == "crs" || n == "m4x3" || n == "m3x3"           ? ".xyz"
                               : n == "sincos" || n == "m3x2"                       ? ".xy"
                                                                                    : "";
            std::string source = "ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_texcoord2 v2\ndcl_texcoord3 v3\n"
                                 "def c20, 0, -2.5, 0.75, 3\ndef c21, 1, 0, -1, 0.5\ndef c22, 2, -0, 0.25, -3\n"
                                 "def c23, -0.5, 4, 0, 1\n";
            source += op.setup;
            std::string line = std::string(ins.name) + (sat ? "_sat" : "") + " r0" + mask;
            for (int i = 0; i < ins.sources; ++i) {
              const bool scalarSource = ins.scalar || (dp2add && i == 2);
              const char* swizzle = scalarSource ? ".y" : "";
              std::string reg = i == slot ? Modified(op.name, mod, swizzle) : std::string(fixed[i]) + swizzle;
              if (matrix && i == 1 && i != slot) reg = "c2";
              line += ", " + reg;
            }
            source += line + "\nmov oC0, r0\n";
            SCOPED_TRACE(source);
            Harness h;
            ASSERT_TRUE(h.Build(source)) << h.errors;
            Outputs reference;
            ASSERT_TRUE(RunOn(Executor::Generic, *h.program, constF, in, &reference));
            if (avx2) {
              EXPECT_TRUE(h.program->code->translated);
            }
            for (Executor e : {Executor::Avx2, Executor::WideInterpreter, Executor::Translated}) {
              Outputs got;
              if (!RunOn(e, *h.program, constF, in, &got)) continue;
              ++compared;
              for (int c = 0; c < 4; ++c)
                for (int l = 0; l < kWideLanes; ++l) {
                  const float want = reference.color[0].v[c][l], have = got.color[0].v[c][l];
                  ASSERT_TRUE(SameBits(have, want)) << Name(e) << " component " << c << " lane " << l << ": "
                                                    << have << " vs " << want << " (inputs " << in[2].v[c][l]
                                                    << ", " << in[3].v[c][l] << ")";
                }
            }
          }
        }
      }
    }
  }
  if (!avx2) GTEST_SKIP() << "only the baseline interpreter runs on this processor";
  EXPECT_GT(compared, 1000);
}

// The arithmetic rules every executor follows, one row per rule: a and b
// are v0.x and v1.x (inputs, so that infinities and NaN can be given).
TEST(Executors, FollowTheArithmeticOfTheEra) {
  struct Rule {
    const char* program;  // its result in r0.x
    float a, b;
    float want;
  };
  const Rule rules[] = {
      {"rcp r0, v0.x", 0.0f, 0.0f, kInf},
      {"rcp r0, v0.x", -0.0f, 0.0f, kInf},
      {"rcp r0, v0.x", 4.0f, 0.0f, 0.25f},
      {"rsq r0, v0.x", 0.0f, 0.0f, kInf},
      {"rsq r0, v0.x", -4.0f, 0.0f, 0.5f},  // of |a|
      {"log r0, v0.x", 0.0f, 0.0f, -kInf},
      {"mul r0, v0, v1", 0.0f, kInf, 0.0f},
      {"mul r0, v0, v1", kNaN, 0.0f, 0.0f},
      {"mul r0, v0, v1", -0.0f, -kInf, 0.0f},
      {"mul r0, v0, v1", 2.0f, kInf, kInf},
      {"mul r0, v0, v1", -3.0f, 0.0f, -0.0f},  // the IEEE product where it is defined
      {"mul r0, v0, c0", kInf, 0.0f, 0.0f},      // c0 = 0 at run time
      {"mul r0, v0, c1", kInf, 0.0f, 0.0f},      // c1 = 0, defined
      {"mad r0, v0, v1, c3", 0.0f, kNaN, 1.0f},   // c3 = 1
      {"mad r0, v0, v1, c3", kInf, 0.0f, 1.0f},
      {"dp3 r0, v0.x, v1.x", 0.0f, kInf, 0.0f},
      {"dp4 r0, v0.x, v1.x", kInf, 0.0f, 0.0f},
      {"dp2add r0, v0.x, v1.x, c3.x", 0.0f, kInf, 1.0f},
      {"m4x4 r0, v0.x, c0", kInf, 0.0f, 0.0f},  // a row of zeros
      {"mul r1, v0, v1\nrcp r2, r1.x\nmul r0, r1, r2", 0.0f, 3.0f, 0.0f},  // 0 * rcp(0)
      {"mov r1, v0\nmul r0, r1, c1", kNaN, 0.0f, 0.0f},
      {"lrp r0, v0, v1, c3", 0.0f, 2.0f, 1.0f},
      {"min r0, v0, v1", kNaN, 2.0f, 2.0f},  // a NaN in the first source gives the second
      {"max r0, v0, v1", kNaN, 2.0f, 2.0f},
      {"cmp r0, v0, c3, c0", -0.0f, 0.0f, 1.0f},  // -0 >= 0
      {"frc r0, v0", -0.25f, 0.0f, 0.75f},
      {"mov_sat r0, v0", kNaN, 0.0f, 0.0f},  // saturating NaN gives 0
  };
  for (const Rule& rule : rules) {
    const std::string source = std::string("ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndef c1, 0, 0, 0, 0\n"
                                           "def c3, 1, 1, 1, 1\n") +
                               rule.program + "\nmov oC0, r0.x\n";
    SCOPED_TRACE(source);
    Harness h;
    ASSERT_TRUE(h.Build(source)) << h.errors;
    float constF[256][4] = {};
    std::vector<WideLanes> in(kPsInputSlots);
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kWideLanes; ++l) in[0].v[c][l] = rule.a, in[1].v[c][l] = rule.b;
    for (Executor e : {Executor::Generic, Executor::Avx2, Executor::WideInterpreter, Executor::Translated}) {
      Outputs got;
      if (!RunOn(e, *h.program, constF, in, &got)) continue;
      for (int l = 0; l < kWideLanes; l += 37)
        EXPECT_TRUE(SameBits(got.color[0].v[0][l], rule.want))
            << Name(e) << ": " << got.color[0].v[0][l] << ", expected " << rule.want;
    }
  }
}

// A temporary written with a constant and read negated (the translation
// once dropped the negate of such uniform values).
TEST(Executors, NegateATemporaryHoldingAConstant) {
  const char* programs[] = {
      "ps_2_0\ndcl t0\nmov r2, c0\nadd r0, t0, -r2\nmov oC0, r0\n",
      "ps_2_0\ndcl t0\ndef c1, 0.5, 0.5, 0.5, 0.5\nmov r2, c1\nadd r0, t0, -r2\nmov oC0, r0\n",
      "ps_2_0\ndcl t0\nmov r2, -c0\nmul r0, t0, -r2_abs\nmov oC0, r0\n",
  };
  const float want[][4] = {{0.75f, 0.75f, 0.75f, 0.75f}, {0.5f, 0.5f, 0.5f, 0.5f}, {-0.25f, -0.25f, -0.25f, -0.25f}};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(programs[p]);
    Harness h;
    ASSERT_TRUE(h.Build(programs[p])) << h.errors;
    float constF[256][4] = {{0.25f, 0.25f, 0.25f, 0.25f}};
    std::vector<WideLanes> in(kPsInputSlots);
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kWideLanes; ++l) in[kPsInTexCoord0].v[c][l] = 1.0f;
    for (Executor e : {Executor::Generic, Executor::Avx2, Executor::WideInterpreter, Executor::Translated}) {
      Outputs got;
      if (!RunOn(e, *h.program, constF, in, &got)) continue;
      for (int c = 0; c < 4; ++c) EXPECT_EQ(got.color[0].v[c][5], want[p][c]) << Name(e) << " component " << c;
    }
  }
}

// vFace holds one value; every component a program reads is that value,
// whatever the other rows of its input slot hold (programs with texkill run
// on blocks, where nothing else fills them).
TEST(Executors, VFaceIsTheSameInEveryComponent) {
  const char* programs[] = {
      "ps_3_0\ndcl vFace\ndcl_texcoord0 v0\ntexkill v0\nmov oC0, vFace.w\n",
      ("ps_3_0\ndcl vFace\ndcl_texcoord0 v0\ntexkill v0\ndef c0, 1, 1, 1, 1\ndef c1, 0, 0, 0, 0\n"
       "cmp oC0, vFace, c0, c1\n"),
      "ps_3_0\ndcl vFace\nmov oC0, vFace.yzwx\n",
  };
  for (const char* source : programs) {
    SCOPED_TRACE(source);
    for (Isa isa : Isas()) {
      Harness h;
      ASSERT_TRUE(h.Build(source)) << h.errors;
      for (int l = 0; l < kLanes; ++l) {
        h.in[kPsInFace].v[0][l] = l & 1 ? -1.0f : 1.0f;
        for (int c = 1; c < 4; ++c) h.in[kPsInFace].v[c][l] = l & 1 ? 5.0f : -5.0f;  // stale rows
        for (int c = 0; c < 4; ++c) h.in[0].v[c][l] = 1.0f;
      }
      h.Run(isa);
      const bool cmp = std::strstr(source, "cmp") != nullptr;
      for (int l = 0; l < kLanes; ++l)
        for (int c = 0; c < 4; ++c) {
          const float face = l & 1 ? -1.0f : 1.0f;
          EXPECT_EQ(h.out[0].v[c][l], cmp ? (face >= 0 ? 1.0f : 0.0f) : face) << "lane " << l << " component " << c;
        }
    }
  }
}

}  // namespace
}  // namespace winlin::sh::test
