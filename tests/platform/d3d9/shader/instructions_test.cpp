// Each instruction on chosen constant inputs, against values worked out by
// hand from the documented rules (precision, special values, modifiers).
#include <limits>

#include "harness.h"

namespace winlin::sh::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// As an expected value it matches a NaN with any bits, because SameFloat tests both sides with
// isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The shader version a case is written for. It decides both the lines put before the body in
// Source and the output slot read back in ResultSlot, so a new value needs an entry in each.
enum Kind { PS3, PS2, VS3, VS11 };

// One instruction test: a shader body, its constants, and the result that every lane must produce.
struct Case {
  const char* name;
  // The version can change what an instruction returns. expp of 2.5 gives 5.656854 in all four
  // components in vs_3_0, but 4, 0.5, 5.656854 and 1 in vs_1_1.
  Kind kind;
  const char* body;  // writes the result register (oC0, o1 or oT0)
  // Rows left out are zero. Vertex cases leave c0 empty and start their operands at c1, because
  // Source uses c0 for the position.
  float c[4][4];     // c0..c3
  float expect[4];
  // Scaled by the size of the expected value once that exceeds 1, and absolute below it. An
  // expected 8 with 1e-5 accepts a difference of 8e-5, while an expected 0.5 accepts 1e-5.
  float tolerance = 1e-6f;
};

// GoogleTest finds this overload by argument type and prints the case's name; otherwise it would
// dump the struct's bytes.
void PrintTo(const Case& k, std::ostream* os) { *os << k.name; }

// Puts the version line, and for vertex shaders a position write, before the case's body, so that
// the table holds just the part being tested.
std::string Source(const Case& k) {
  switch (k.kind) {
    case PS3: return std::string("ps_3_0\n") + k.body;
    case PS2: return std::string("ps_2_0\n") + k.body;
    // A vs_3_0 shader without a position output is rejected by the parser, so o0 is declared and
    // written even though no case looks at it.
    case VS3: return std::string("vs_3_0\ndcl_position o0\ndcl_texcoord0 o1\nmov o0, c0\n") + k.body;
    case VS11: return std::string("vs_1_1\nmov oPos, c0\n") + k.body;
  }
  // Reached only by a value outside the enum, since the switch covers all of its names.
  return "";
}

// In vs_3_0 the slot is the number of the output register, so o1 is read from slot 1. vs_1_1 has
// named outputs with fixed slots, and pixel shaders write oC0, which is slot 0.
int ResultSlot(Kind kind) {
  switch (kind) {
    case VS3: return 1;
    case VS11: return kVsOutTexCoord0;
    default: return 0;
  }
}

// clang-format off
const Case kCases[] = {
  {"mov", PS3, "mov oC0, c0", {{1, 2, 3, 4}}, {1, 2, 3, 4}},
  {"swizzle", PS3, "mov oC0, c0.wzyx", {{1, 2, 3, 4}}, {4, 3, 2, 1}},
  {"replicate", PS3, "mov oC0, c0.y", {{1, 2, 3, 4}}, {2, 2, 2, 2}},
  {"short swizzle repeats last", PS3, "mov oC0, c0.zx", {{1, 2, 3, 4}}, {3, 1, 1, 1}},
  {"negate abs", PS3, "mov oC0, -c0_abs", {{-1, 2, -3, 4}}, {-1, -2, -3, -4}},
  {"abs on temp", PS3, "mov r0, c0\nmov oC0, r0_abs", {{-1, 2, -3, 0}}, {1, 2, 3, 0}},
  {"write mask keeps others", PS3, "mov r0, c1\nmov r0.xz, c0\nmov oC0, r0", {{1, 2, 3, 4}, {5, 6, 7, 8}}, {1, 6, 3, 8}},
  {"saturate clamps and zeroes NaN", PS3, "mov_sat oC0, c0", {{-1, 0.5f, 2, kNaN}}, {0, 0.5f, 1, 0}},
  {"swizzle reading the register it writes", PS3, "mov r0, c0\nadd r0.xy, r0.yx, c1\nmov oC0, r0", {{1, 2, 3, 4}, {10, 10, 0, 0}}, {12, 11, 3, 4}},
  {"add", PS3, "add oC0, c0, c1", {{1, 2, 3, 4}, {0.5f, -2, 1, 0}}, {1.5f, 0, 4, 4}},
  {"sub", VS3, "sub o1, c1, c2", {{}, {1, 2, 3, 4}, {4, 3, 2, 1}}, {-3, -1, 1, 3}},
  {"mul", PS3, "mul oC0, c0, c1", {{1, 2, 3, 4}, {2, -1, 0, 0.5f}}, {2, -2, 0, 2}},
  {"mad", PS3, "mad oC0, c0, c1, c2", {{1, 2, 3, 4}, {2, 2, 2, 2}, {1, 0, -1, 0}}, {3, 4, 5, 8}},
  {"mad negate and scalar", PS3, "mad oC0.xy, c0, c1.x, -c2_abs", {{1, 2, 0, 0}, {3, 0, 0, 0}, {-1, 1, 0, 0}}, {2, 5, 0, 0}},
  {"dp3", PS3, "dp3 oC0, c0, c1", {{1, 2, 3, 100}, {4, 5, 6, 100}}, {32, 32, 32, 32}},
  {"dp4", PS3, "dp4 oC0, c0, c1", {{1, 2, 3, 4}, {4, 5, 6, 7}}, {60, 60, 60, 60}},
  {"dp2add", PS3, "dp2add oC0, c0, c1, c2.w", {{1, 2, 9, 9}, {3, 4, 9, 9}, {0, 0, 0, 0.5f}}, {11.5f, 11.5f, 11.5f, 11.5f}},
  {"lrp", PS3, "lrp oC0, c0, c1, c2", {{0, 0.25f, 1, 0.5f}, {4, 4, 4, 4}, {0, 0, 0, 2}}, {0, 1, 4, 3}},
  {"min", PS3, "min oC0, c0, c1", {{1, -2, 3, 0}, {2, -3, 3, -0.0f}}, {1, -3, 3, -0.0f}},
  {"max", PS3, "max oC0, c0, c1", {{1, -2, 3, 0}, {2, -3, 3, 1}}, {2, -2, 3, 1}},
  // min/max follow "src0 < src1 ? src0 : src1" and "src0 >= src1 ? src0 : src1".
  {"min with NaN", PS3, "min oC0, c0, c1", {{kNaN, 1, 0, 0}, {1, kNaN, 0, 0}}, {1, kNaN, 0, 0}},
  {"max with NaN", PS3, "max oC0, c0, c1", {{kNaN, 1, 0, 0}, {1, kNaN, 0, 0}}, {1, kNaN, 0, 0}},
  {"cmp", PS3, "cmp oC0, c0, c1, c2", {{0, -0.5f, 1, -0.0f}, {1, 1, 1, 1}, {2, 2, 2, 2}}, {1, 2, 1, 1}},
  {"rcp", PS3, "rcp r0.x, c0.x\nrcp r0.y, c0.y\nrcp r0.z, c0.z\nrcp r0.w, c0.w\nmov oC0, r0", {{2, 0, -4, 1}}, {0.5f, kInf, -0.25f, 1}},
  {"rcp replicates", PS3, "rcp oC0, c0.y", {{0, 4, 0, 0}}, {0.25f, 0.25f, 0.25f, 0.25f}},
  {"rsq uses the absolute value", PS3, "rsq r0.x, c0.x\nrsq r0.y, c0.y\nrsq r0.z, c0.z\nmov r0.w, c0.w\nmov oC0, r0", {{4, -4, 0, 7}}, {0.5f, 0.5f, kInf, 7}},
  {"exp", PS3, "exp r0.x, c0.x\nexp r0.y, c0.y\nexp r0.z, c0.z\nmov r0.w, c1.x\nmov oC0, r0", {{3, -1, 0.5f, 0}}, {8, 0.5f, 1.41421356f, 0}, 1e-5f},
  {"log of abs, zero is -inf", PS3, "log r0.x, c0.x\nlog r0.y, c0.y\nlog r0.z, c0.z\nlog r0.w, c0.w\nmov oC0, r0", {{8, -0.25f, 0, 1}}, {3, -2, -kInf, 0}, 1e-6f},
  {"frc", PS3, "frc oC0, c0", {{1.25f, -1.25f, 3, -0.0f}}, {0.25f, 0.75f, 0, 0}},
  {"pow of abs base", PS3, "pow r0.x, c0.x, c1.x\npow r0.y, c0.y, c1.y\npow r0.z, c0.z, c1.z\npow r0.w, c0.w, c1.w\nmov oC0, r0", {{-2, 9, 0, 5}, {2, 0.5f, 2, 0}}, {4, 3, 0, 1}, 1e-5f},
  {"crs", PS3, "crs r0.xyz, c0, c1\nmov r0.w, c2.w\nmov oC0, r0", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 9}}, {0, 0, 1, 9}},
  {"crs general", PS3, "crs r0.xyz, c0, c1\nmov r0.w, c2.w\nmov oC0, r0", {{1, 2, 3, 0}, {4, 5, 6, 0}}, {-3, 6, -3, 0}},
  {"nrm", PS3, "nrm r0, c0\nmov oC0, r0", {{3, 0, 4, 10}}, {0.6f, 0, 0.8f, 2}, 1e-6f},
  {"nrm of zero is zero", PS3, "nrm r0, c0\nmov oC0, r0", {{0, 0, 0, 1}}, {0, 0, 0, 0}},
  {"abs", PS3, "abs oC0, c0", {{-1, 2, -0.5f, 0}}, {1, 2, 0.5f, 0}},
  {"sincos", PS3, "sincos r0.xy, c0.x\nmov r0.zw, c1\nmov oC0, r0", {{0.5f, 0, 0, 0}, {0, 0, 7, 8}}, {0.87758256f, 0.47942554f, 7, 8}, 1e-6f},
  {"sincos of shader model 2", PS2, "def c5, -1.5500992e-006, -2.1701389e-005, 0.0026041667, 0.00026041668\n"
                                    "def c6, -0.020833334, -0.125, 1, 0.5\nsincos r0.xy, c0.x, c5, c6\nmov r0.zw, c1\nmov oC0, r0",
                                    {{1, 0, 0, 0}, {0, 0, 0, 0}}, {0.54030231f, 0.84147098f, 0, 0}, 1e-6f},
  {"m4x4", PS3, "m4x4 oC0, c0, c1", {{1, 2, 3, 4}, {1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 1}}, {1, 4, 13, 0}},
  {"m3x3", PS3, "mov r0, c3\nm3x3 r0.xyz, c0, c1\nmov oC0, r0", {{1, 2, 3, 4}, {1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 1, 9}}, {6, 2, 3, 9}},
  {"m3x2", PS3, "mov r0, c3\nm3x2 r0.xy, c0, c1\nmov oC0, r0", {{1, 2, 3, 4}, {1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 5, 9}}, {6, 2, 5, 9}},
  {"m4x3", PS3, "mov r0, c0.w\nm4x3 r0.xyz, c0, c1\nmov oC0, r0", {{1, 2, 3, 4}, {1, 1, 1, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {10, 2, 3, 4}},
  {"m3x4 with defined rows", PS3, "def c4, 0, 0, 0, 1\nm3x4 oC0, c0, c1", {{1, 2, 3, 4}, {1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {6, 2, 3, 0}},
  {"def is inlined and swizzled", PS3, "def c5, 1, 2, 3, 4\nmov oC0, -c5.yx", {}, {-2, -1, -1, -1}},
  {"def overrides the context", PS3, "def c0, 9, 9, 9, 9\nmov oC0, c0", {{1, 2, 3, 4}}, {9, 9, 9, 9}},
  {"slt sge", VS3, "slt o1.xy, c1, c2\nsge o1.zw, c1, c2", {{}, {1, 2, 3, 2}, {2, 2, 3, 1}}, {1, 0, 1, 1}},
  {"sgn", VS3, "sgn o1, c1, r1, r2", {{}, {-3, 0, 2, -0.0f}}, {-1, 0, 1, 0}},
  {"lit", VS3, "lit o1, c1", {{}, {0.5f, 0.25f, 0, 2}}, {1, 0.5f, 0.0625f, 1}},
  {"lit facing away", VS3, "lit o1, c1", {{}, {-0.5f, 0.25f, 0, 2}}, {1, 0, 0, 1}},
  {"lit clamps the power", VS3, "lit o1, c1", {{}, {1, 2, 0, 200}}, {1, 1, 3.3936e38f, 1}, 1e-3f},
  {"dst", VS3, "dst o1, c1, c2", {{}, {9, 2, 3, 9}, {9, 4, 9, 5}}, {1, 8, 3, 5}},
  {"mova rounds to nearest", VS3, "mova a0.x, c1.x\nmov o1, c[a0.x + 2]", {{}, {0.6f, 0, 0, 0}, {}, {7, 8, 9, 10}}, {7, 8, 9, 10}},
  {"relative read outside the file is zero", VS3, "mova a0.x, c1.x\nmov o1, c[a0.x + 2]", {{}, {-5, 0, 0, 0}}, {0, 0, 0, 0}},
  {"expp", VS3, "expp o1, c1.x", {{}, {2.5f, 0, 0, 0}}, {5.656854f, 5.656854f, 5.656854f, 5.656854f}, 1e-5f},
  {"logp", VS3, "logp o1, c1.x", {{}, {-16, 0, 0, 0}}, {4, 4, 4, 4}, 1e-6f},
  {"vs_1_1 expp", VS11, "expp oT0, c1.x", {{}, {2.5f, 0, 0, 0}}, {4, 0.5f, 5.656854f, 1}, 1e-5f},
  {"vs_1_1 logp", VS11, "logp oT0, c1.x", {{}, {12, 0, 0, 0}}, {3, 1.5f, 3.5849625f, 1}, 1e-6f},
  {"vs_1_1 mov to a0 rounds down", VS11, "mov a0.x, c1.x\nmov oT0, c[a0.x + 2]", {{}, {0.9f, 0, 0, 0}, {1, 2, 3, 4}, {5, 6, 7, 8}}, {1, 2, 3, 4}},
};
// clang-format on

class InstructionTest : public ::testing::TestWithParam<Case> {};

// Each case runs on every interpreter variant. The result is first compared with the expected
// values within the tolerance, then with the previous variant bit for bit.
TEST_P(InstructionTest, MatchesTheDocumentedResult) {
  const Case& k = GetParam();
  Vec4Lanes first{};
  bool haveFirst = false;
  for (Isa isa : Isas()) {
    // A new harness for each variant, so no output or constant carries over from the run before.
    Harness h;
    ASSERT_TRUE(h.Build(Source(k))) << h.errors;
    // Copies c0 to c3; the registers after them stay zero. The m4x4 case depends on this: its
    // fourth row is c4, so w is 0, while z is 3 * 3 + 4 * 1 = 13. A def in the body wins over the
    // value set here.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) h.constF[r][c] = k.c[r][c];
    h.Run(isa);
    // Refers to memory inside h, which is gone when this round of the loop ends. The result is
    // therefore copied into first for the next round.
    const Vec4Lanes& out = h.out[ResultSlot(k.kind)];
    // All lanes read the same constants, so each lane has to give the same four values.
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l)
        ASSERT_TRUE(SameFloat(out.v[c][l], k.expect[c], k.tolerance))
            << "component " << "xyzw"[c] << " lane " << l << ": " << out.v[c][l] << ", expected " << k.expect[c]
            << (isa == Isa::Avx2 ? " (avx2)" : " (generic)");
    // Every interpreter variant gives the same bits.
    if (haveFirst) {
      // Stricter than SameFloat: 0 and -0, or two NaNs with different bits, pass the tolerance
      // check but fail here. With just the Generic variant available there is nothing to compare
      // and this is not reached.
      EXPECT_EQ(std::memcmp(&first, &out, sizeof out), 0) << "variants differ";
    }
    first = out;
    haveFirst = true;
  }
}

// Test names may hold only letters, digits and underscores, so "crs general" becomes crs_general.
// Two cases must not become equal this way, because GoogleTest requires unique names.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string s;
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (const char* p = info.param.name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Table, InstructionTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace winlin::sh::test
