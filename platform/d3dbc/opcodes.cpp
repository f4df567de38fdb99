/*
 * Holds the fixed facts about each shader opcode and answers questions about them by number or by
 * name. One constexpr table carries a row per opcode, and an index built from it at compile time
 * turns a number into a row without a search. Callers first get a row from FindOpcode or
 * FindOpcodeByName, then pass it with a version to the other functions, which settle where shader
 * models differ in name, availability, operand count and slots. Comparison and usage names are
 * kept in small arrays where the position is the token value. All of the data is constant, so
 * there is no setup step and no shared state that changes.
 */
#include "d3dbc/opcodes.h"

#include <array>

namespace winlin::sh {
namespace {

// Packs a version so that plain integer comparison orders it: V(1, 4) is 0x104, V(2, 0) is 0x200
// and V(2, 1), the 2_x profile, is 0x201. The functions below compare against the same form,
// without the vertex or pixel marker.
constexpr uint16_t V(int major, int minor) { return uint16_t(major << 8 | minor); }
// A minimum of 0 marks an opcode that this kind of shader does not have; OpcodeAvailable tests for
// it.
constexpr VersionRange kNone{0, 0};
constexpr VersionRange kVsAll{V(1, 0), V(3, 0)};
constexpr VersionRange kVs2{V(2, 0), V(3, 0)};
// Starting at 2.1 leaves out plain 2_0 but takes in 2_x and 3_0. Both ends of a range are
// inclusive.
constexpr VersionRange kVs2x{V(2, 1), V(3, 0)};
constexpr VersionRange kVs3{V(3, 0), V(3, 0)};
constexpr VersionRange kPsAll{V(1, 0), V(3, 0)};
constexpr VersionRange kPs1{V(1, 0), V(1, 4)};
constexpr VersionRange kPs2{V(2, 0), V(3, 0)};
constexpr VersionRange kPs2x{V(2, 1), V(3, 0)};
constexpr VersionRange kPs3{V(3, 0), V(3, 0)};
constexpr VersionRange kPsCmp{V(1, 2), V(3, 0)};
constexpr VersionRange kPs14{V(1, 4), V(1, 4)};
constexpr VersionRange kPsTex{V(1, 1), V(3, 0)};
// Stops before 1.4, which dropped these texture instructions; kPs1 above includes 1.4.
constexpr VersionRange kPs1to13{V(1, 0), V(1, 3)};
constexpr VersionRange kPs12to13{V(1, 2), V(1, 3)};
constexpr VersionRange kPs13{V(1, 3), V(1, 3)};

using K = Kernel;
using C = OpClass;
constexpr Shape kComp = Shape::Componentwise, kRepl = Shape::Replicating, kOther = Shape::Other;
// Marks a source whose components follow the destination's write mask. It can be joined with fixed
// bits: nrm has M | 7, so it reads xyz even when it writes just x, and reads w as well when w is
// written.
constexpr uint8_t M = kReadsMask;
// Gives vertex and pixel shaders the same cost. The last 0 means there is no separate model 3
// cost, so SlotCount falls back to the first two.
constexpr Slots S(int n) { return Slots{uint8_t(n), uint8_t(n), 0}; }

// texkill names its register in the destination's place; it reads the
// components of its mask, as a source.
// The columns: opcode, name, destination and source operands (and the
// sources from model 3 on), versions, class, shape, components read per
// source, slots, kernel.
// Slots are the documented instruction slots where the compiler and the
// validator count them: matrices one a row, nrm and pow 3, crs 2, lrp 2 in
// pixel shaders, sincos 8 before model 3.
// clang-format off
constexpr OpcodeInfo kOpcodes[] = {
  // opcode            name       dst src src3  vertex  pixel   class           shape   reads         slots        kernel
  {D3DSIO_NOP,         "nop",       0, 0, -1, kVsAll, kPsAll, C::Declaration, kOther, {},           S(0),        K::None},
  {D3DSIO_MOV,         "mov",       1, 1, -1, kVsAll, kPsAll, C::Arithmetic,  kComp,  {M},          S(1),        K::Mov},
  {D3DSIO_ADD,         "add",       1, 2, -1, kVsAll, kPsAll, C::Arithmetic,  kComp,  {M, M},       S(1),        K::Add},
  {D3DSIO_SUB,         "sub",       1, 2, -1, kVsAll, kPsAll, C::Arithmetic,  kComp,  {M, M},       S(1),        K::Sub},
  {D3DSIO_MAD,         "mad",       1, 3, -1, kVsAll, kPsAll, C::Arithmetic,  kComp,  {M, M, M},    S(1),        K::Mad},
  {D3DSIO_MUL,         "mul",       1, 2, -1, kVsAll, kPsAll, C::Arithmetic,  kComp,  {M, M},       S(1),        K::Mul},
  {D3DSIO_RCP,         "rcp",       1, 1, -1, kVsAll, kPs2,   C::Arithmetic,  kRepl,  {1},          S(1),        K::Rcp},
  {D3DSIO_RSQ,         "rsq",       1, 1, -1, kVsAll, kPs2,   C::Arithmetic,  kRepl,  {1},          S(1),        K::Rsq},
  {D3DSIO_DP3,         "dp3",       1, 2, -1, kVsAll, kPsAll, C::Arithmetic,  kRepl,  {7, 7},       S(1),        K::Dp3},
  {D3DSIO_DP4,         "dp4",       1, 2, -1, kVsAll, kPsCmp, C::Arithmetic,  kRepl,  {15, 15},     S(1),        K::Dp4},
  {D3DSIO_MIN,         "min",       1, 2, -1, kVsAll, kPs2,   C::Arithmetic,  kComp,  {M, M},       S(1),        K::Min},
  {D3DSIO_MAX,         "max",       1, 2, -1, kVsAll, kPs2,   C::Arithmetic,  kComp,  {M, M},       S(1),        K::Max},
  {D3DSIO_SLT,         "slt",       1, 2, -1, kVsAll, kNone,  C::Arithmetic,  kComp,  {M, M},       S(1),        K::Slt},
  {D3DSIO_SGE,         "sge",       1, 2, -1, kVsAll, kNone,  C::Arithmetic,  kComp,  {M, M},       S(1),        K::Sge},
  {D3DSIO_EXP,         "exp",       1, 1, -1, kVsAll, kPs2,   C::Arithmetic,  kRepl,  {1},          S(1),        K::Exp},
  {D3DSIO_LOG,         "log",       1, 1, -1, kVsAll, kPs2,   C::Arithmetic,  kRepl,  {1},          S(1),        K::Log},
  {D3DSIO_LIT,         "lit",       1, 1, -1, kVsAll, kNone,  C::Arithmetic,  kOther, {11},         S(1),        K::Lit},
  {D3DSIO_DST,         "dst",       1, 2, -1, kVsAll, kNone,  C::Arithmetic,  kOther, {6, 10},      S(1),        K::Dst},
  {D3DSIO_LRP,         "lrp",       1, 3, -1, kVs2,   kPsAll, C::Arithmetic,  kComp,  {M, M, M},    {1, 2, 0},   K::Lrp},
  {D3DSIO_FRC,         "frc",       1, 1, -1, kVsAll, kPs2,   C::Arithmetic,  kComp,  {M},          S(1),        K::Frc},
  // The matrix is the second source and the rows after it, each read as the first source is.
  {D3DSIO_M4x4,        "m4x4",      1, 2, -1, kVsAll, kPs2,   C::Arithmetic,  kOther, {15, 15},     S(4),        K::M4x4},
  {D3DSIO_M4x3,        "m4x3",      1, 2, -1, kVsAll, kPs2,   C::Arithmetic,  kOther, {15, 15},     S(3),        K::M4x3},
  {D3DSIO_M3x4,        "m3x4",      1, 2, -1, kVsAll, kPs2,   C::Arithmetic,  kOther, {7, 7},       S(4),        K::M3x4},
  {D3DSIO_M3x3,        "m3x3",      1, 2, -1, kVsAll, kPs2,   C::Arithmetic,  kOther, {7, 7},       S(3),        K::M3x3},
  {D3DSIO_M3x2,        "m3x2",      1, 2, -1, kVsAll, kPs2,   C::Arithmetic,  kOther, {7, 7},       S(2),        K::M3x2},
  {D3DSIO_CALL,        "call",      0, 1, -1, kVs2,   kPs2x,  C::Flow,        kOther, {},           S(1),        K::Call},
  {D3DSIO_CALLNZ,      "callnz",    0, 2, -1, kVs2,   kPs2x,  C::Flow,        kOther, {0, 15},      S(1),        K::CallNz},
  {D3DSIO_LOOP,        "loop",      0, 2, -1, kVs2,   kPs3,   C::Flow,        kOther, {15, 15},     S(1),        K::Loop},
  {D3DSIO_RET,         "ret",       0, 0, -1, kVs2,   kPs2x,  C::Flow,        kOther, {},           S(1),        K::Ret},
  {D3DSIO_ENDLOOP,     "endloop",   0, 0, -1, kVs2,   kPs3,   C::Flow,        kOther, {},           S(1),        K::EndLoop},
  {D3DSIO_LABEL,       "label",     0, 1, -1, kVs2,   kPs2x,  C::Flow,        kOther, {},           S(0),        K::Label},
  {D3DSIO_DCL,         "dcl",       1, 0, -1, kVsAll, kPs2,   C::Declaration, kOther, {},           S(0),        K::None},
  {D3DSIO_POW,         "pow",       1, 2, -1, kVs2,   kPs2,   C::Arithmetic,  kRepl,  {1, 1},       S(3),        K::Pow},
  {D3DSIO_CRS,         "crs",       1, 2, -1, kVs2,   kPs2,   C::Arithmetic,  kOther, {7, 7},       S(2),        K::Crs},
  {D3DSIO_SGN,         "sgn",       1, 3, -1, kVs2,   kNone,  C::Arithmetic,  kComp,  {M, M, M},    S(1),        K::Sgn},
  {D3DSIO_ABS,         "abs",       1, 1, -1, kVs2,   kPs2,   C::Arithmetic,  kComp,  {M},          S(1),        K::Abs},
  {D3DSIO_NRM,         "nrm",       1, 1, -1, kVs2,   kPs2,   C::Arithmetic,  kOther, {M | 7},      S(3),        K::Nrm},
  {D3DSIO_SINCOS,      "sincos",    1, 3,  1, kVs2,   kPs2,   C::Arithmetic,  kOther, {1, 15, 15},  {8, 8, 1},   K::SinCos},
  {D3DSIO_REP,         "rep",       0, 1, -1, kVs2,   kPs2x,  C::Flow,        kOther, {15},         S(1),        K::Rep},
  {D3DSIO_ENDREP,      "endrep",    0, 0, -1, kVs2,   kPs2x,  C::Flow,        kOther, {},           S(1),        K::EndRep},
  {D3DSIO_IF,          "if",        0, 1, -1, kVs2,   kPs2x,  C::Flow,        kOther, {15},         S(1),        K::If},
  {D3DSIO_IFC,         "ifc",       0, 2, -1, kVs2x,  kPs2x,  C::Flow,        kOther, {1, 1},       S(1),        K::Ifc},
  {D3DSIO_ELSE,        "else",      0, 0, -1, kVs2,   kPs2x,  C::Flow,        kOther, {},           S(1),        K::Else},
  {D3DSIO_ENDIF,       "endif",     0, 0, -1, kVs2,   kPs2x,  C::Flow,        kOther, {},           S(1),        K::EndIf},
  {D3DSIO_BREAK,       "break",     0, 0, -1, kVs2x,  kPs2x,  C::Flow,        kOther, {},           S(1),        K::Break},
  {D3DSIO_BREAKC,      "breakc",    0, 2, -1, kVs2x,  kPs2x,  C::Flow,        kOther, {1, 1},       S(1),        K::BreakC},
  {D3DSIO_MOVA,        "mova",      1, 1, -1, kVs2,   kNone,  C::Arithmetic,  kComp,  {M},          S(1),        K::Mova},
  {D3DSIO_DEFB,        "defb",      1, 0, -1, kVs2,   kPs2x,  C::Declaration, kOther, {},           S(0),        K::None},
  {D3DSIO_DEFI,        "defi",      1, 0, -1, kVs2,   kPs2x,  C::Declaration, kOther, {},           S(0),        K::None},
  {D3DSIO_TEXKILL,     "texkill",   1, 0, -1, kNone,  kPsAll, C::Texture,     kOther, {M},          S(1),        K::Texkill},
  {D3DSIO_TEX,         "texld",     1, 2, -1, kNone,  kPsTex, C::Texture,     kOther, {15, 15},     S(1),        K::Texld},
  {D3DSIO_TEXCOORD,    "texcoord",  1, 0, -1, kNone,  kPs1,   C::Texture,     kComp,  {M},          S(1),        K::Mov},
  // The bump-map and matrix texture instructions of pixel shaders 1.x: the
  // validator rewrites them into arithmetic and texld (no kernel of their own).
  {D3DSIO_TEXBEM,      "texbem",    1, 1, -1, kNone,  kPs1to13, C::Texture,  kOther, {3},          S(1),        K::None},
  {D3DSIO_TEXBEML,     "texbeml",   1, 1, -1, kNone,  kPs1to13, C::Texture,  kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXREG2AR,   "texreg2ar", 1, 1, -1, kNone,  kPs1to13, C::Texture,  kOther, {9},          S(1),        K::None},
  {D3DSIO_TEXREG2GB,   "texreg2gb", 1, 1, -1, kNone,  kPs1to13, C::Texture,  kOther, {6},          S(1),        K::None},
  {D3DSIO_TEXM3x2PAD,  "texm3x2pad", 1, 1, -1, kNone, kPs1to13, C::Texture,  kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXM3x2TEX,  "texm3x2tex", 1, 1, -1, kNone, kPs1to13, C::Texture,  kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXM3x3PAD,  "texm3x3pad", 1, 1, -1, kNone, kPs1to13, C::Texture,  kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXM3x3TEX,  "texm3x3tex", 1, 1, -1, kNone, kPs1to13, C::Texture,  kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXM3x3SPEC, "texm3x3spec", 1, 2, -1, kNone, kPs1to13, C::Texture, kOther, {7, 7},       S(1),        K::None},
  {D3DSIO_TEXM3x3VSPEC, "texm3x3vspec", 1, 1, -1, kNone, kPs1to13, C::Texture, kOther, {7},        S(1),        K::None},
  {D3DSIO_TEXREG2RGB,  "texreg2rgb", 1, 1, -1, kNone, kPs12to13, C::Texture, kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXDP3TEX,   "texdp3tex", 1, 1, -1, kNone,  kPs12to13, C::Texture, kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXM3x2DEPTH, "texm3x2depth", 1, 1, -1, kNone, kPs13, C::Texture,  kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXDP3,      "texdp3",    1, 1, -1, kNone,  kPs12to13, C::Texture, kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXM3x3,     "texm3x3",   1, 1, -1, kNone,  kPs12to13, C::Texture, kOther, {7},          S(1),        K::None},
  {D3DSIO_TEXDEPTH,    "texdepth",  1, 0, -1, kNone,  kPs14,  C::Texture,    kOther, {},           S(1),        K::None},
  {D3DSIO_BEM,         "bem",       1, 2, -1, kNone,  kPs14,  C::Arithmetic, kOther, {3, 3},       S(2),        K::None},
  {D3DSIO_EXPP,        "expp",      1, 1, -1, kVsAll, kNone,  C::Arithmetic,  kRepl,  {1},          S(1),        K::Expp},
  {D3DSIO_LOGP,        "logp",      1, 1, -1, kVsAll, kNone,  C::Arithmetic,  kRepl,  {1},          S(1),        K::Logp},
  {D3DSIO_CND,         "cnd",       1, 3, -1, kNone,  kPs1,   C::Arithmetic,  kComp,  {M, M, M},    S(1),        K::Cnd},
  {D3DSIO_DEF,         "def",       1, 0, -1, kVsAll, kPsAll, C::Declaration, kOther, {},           S(0),        K::None},
  {D3DSIO_CMP,         "cmp",       1, 3, -1, kNone,  kPsCmp, C::Arithmetic,  kComp,  {M, M, M},    S(1),        K::Cmp},
  {D3DSIO_DP2ADD,      "dp2add",    1, 3, -1, kNone,  kPs2,   C::Arithmetic,  kRepl,  {3, 3, 1},    S(1),        K::Dp2Add},
  {D3DSIO_DSX,         "dsx",       1, 1, -1, kNone,  kPs2x,  C::Arithmetic,  kComp,  {M},          S(1),        K::Dsx},
  {D3DSIO_DSY,         "dsy",       1, 1, -1, kNone,  kPs2x,  C::Arithmetic,  kComp,  {M},          S(1),        K::Dsy},
  {D3DSIO_TEXLDD,      "texldd",    1, 4, -1, kNone,  kPs2x,  C::Texture,     kOther, {15, 15, 15, 15}, S(1),    K::Texldd},
  {D3DSIO_SETP,        "setp",      1, 2, -1, kVs2x,  kPs2x,  C::Arithmetic,  kComp,  {M, M},       S(1),        K::Setp},
  {D3DSIO_TEXLDL,      "texldl",    1, 2, -1, kVs3,   kPs3,   C::Texture,     kOther, {15, 15},     S(1),        K::Texldl},
  {D3DSIO_BREAKP,      "breakp",    0, 1, -1, kVs2x,  kPs2x,  C::Flow,        kOther, {15},         S(1),        K::BreakP},
};
// clang-format on

// phase of ps_1_4: its opcode is outside the table's index.
constexpr OpcodeInfo kPhase{D3DSIO_PHASE, "phase", 0, 0, -1, kNone, kPs14, C::Declaration, kOther, {}, S(0), K::None};

// The shared Opcode enum has to keep the platform's numbers, since tokens carry them. These checks
// sample values from several parts of the range, so a slipped entry before one of them is likely
// to stop the build.
static_assert(D3DSIO_TEXLDL == DWORD(Opcode::TexLdl) && D3DSIO_BREAKP == DWORD(Opcode::BreakP) &&
              D3DSIO_TEXCOORD == DWORD(Opcode::TexCoord) && D3DSIO_CMP == DWORD(Opcode::Cmp) &&
              D3DSIO_DEFI == DWORD(Opcode::DefI) && D3DSIO_PHASE == DWORD(Opcode::Phase));

// Indexed by the comparison value in the token, which starts at 1 for "gt"; entry 0 is a null that
// must not be compared with a name.
constexpr const char* kComparisonNames[] = {nullptr, "gt", "eq", "ge", "lt", "ne", "le"};
// The position is the D3DDECLUSAGE value, so the order must not change: "texcoord" is 5 and
// "color" is 10.
constexpr const char* kUsageNames[] = {"position", "blendweight", "blendindices", "normal",
                                       "psize",    "texcoord",    "tangent",      "binormal",
                                       "tessfactor", "positiont", "color",        "fog",
                                       "depth",    "sample"};

// Maps opcode numbers straight to table rows. Numbers without a row stay null, and callers see
// that null as an unknown opcode. The constructor is constexpr, so the pointers into kOpcodes are
// ready before any code runs. If two rows had the same number the later one would win here,
// whereas the name search takes the first match.
struct OpcodeIndex {
  std::array<const OpcodeInfo*, 128> byOpcode{};
  constexpr OpcodeIndex() {
    // The bound keeps a row with a number of 128 or more out of the array; such an opcode needs
    // its own case in FindOpcode, as phase has.
    for (const OpcodeInfo& info : kOpcodes)
      if (info.opcode < byOpcode.size()) byOpcode[info.opcode] = &info;
  }
};
constexpr OpcodeIndex kIndex;

}  // namespace

// Returns null for a number with no row, so the result must be checked before use. Phase is tested
// first because its number lies far beyond the index.
const OpcodeInfo* FindOpcode(DWORD opcode) {
  if (opcode == D3DSIO_PHASE) return &kPhase;
  return opcode < kIndex.byOpcode.size() ? kIndex.byOpcode[opcode] : nullptr;
}

// Searches by exact, case-sensitive name and returns null when nothing matches. Names with a
// suffix folded in, such as "texldp" or "if_lt", are not rows and are not found here, so a caller
// has to split them first.
const OpcodeInfo* FindOpcodeByName(std::string_view name) {
  // The names of pixel shaders 1.x for the texture instructions.
  if (name == "tex") return FindOpcode(D3DSIO_TEX);
  // Both old spellings lead to the ordinary rows, so "tex" and "texld" give the same pointer and
  // the version decides later how many operands it takes.
  if (name == "texcrd") return FindOpcode(D3DSIO_TEXCOORD);
  if (name == kPhase.name) return &kPhase;
  for (const OpcodeInfo& info : kOpcodes)
    if (name == info.name) return &info;
  return nullptr;
}

// Picks the spelling for a version, undoing the aliases of FindOpcodeByName: the same row is "tex"
// at 0x103 and "texld" at 0x104, and the texcoord row is "texcrd" at 0x104 alone. The version
// needs no vertex or pixel flag because both rows exist for pixel shaders only.
const char* OpcodeName(const OpcodeInfo& info, unsigned version) {
  if (info.opcode == D3DSIO_TEX && version < 0x104) return "tex";
  if (info.opcode == D3DSIO_TEXCOORD && version == 0x104) return "texcrd";
  return info.name;
}

// Checks the range for the given kind of shader. For pixel shaders ifc starts at 0x201, so version
// 0x200 is refused and 0x201 accepted.
bool OpcodeAvailable(const OpcodeInfo& info, bool vertex, unsigned version) {
  const VersionRange& r = vertex ? info.vs : info.ps;
  // Without the test on min, version 0 would fall inside the empty range {0, 0} and count as
  // available.
  return r.min != 0 && version >= r.min && version <= r.max;
}

// Gives the number of source operands to expect at a version, which for tex, texcoord and sincos
// differs from the row's srcCount in some versions. Code that walks operands should use this and
// not the field.
int SourceCount(const OpcodeInfo& info, unsigned version) {
  // tex t# and texcoord t# of ps_1_1-1_3 name one register; texld r#, t#
  // and texcrd r#, t# of ps_1_4 read one source.
  if (info.opcode == D3DSIO_TEX && version < 0x200) return version < 0x104 ? 0 : 1;
  // The row itself says 0 sources, which is right before 1.4; from 1.4 on the texture coordinate
  // is a separate operand.
  if (info.opcode == D3DSIO_TEXCOORD) return version < 0x104 ? 0 : 1;
  // -1 means model 3 takes the same count as before, so 0 remains usable as a real count. Sincos
  // goes from 3 sources to 1 at version 0x300.
  return (version >= 0x300 && info.srcCount3 >= 0) ? info.srcCount3 : info.srcCount;
}

// A model 3 cost of 0 means none is given and the per-kind cost applies. Sincos costs 8 before
// model 3 and 1 from then on, while lrp in a ps_3_0 shader still costs the 2 of its pixel column.
int SlotCount(const OpcodeInfo& info, bool vertex, unsigned version) {
  if (version >= 0x300 && info.slots.sm3) return info.slots.sm3;
  return vertex ? info.slots.vs : info.slots.ps;
}

// Works out which components of the source register are really read, as a mask with x in bit 0. It
// first finds the operand positions the instruction uses, then sends each through the swizzle. For
// add with write mask .xy and swizzle .zwxy (0x4E), positions 0 and 1 are used, they select z and
// w, and the result is 0xC.
uint8_t ReadMask(const OpcodeInfo& info, int source, uint8_t writeMask, uint8_t swizzle) {
  // A source number outside the four entries reads nothing. The same holds for an operand whose
  // entry is 0, such as the label of callnz.
  if (source < 0 || source >= 4) return 0;
  const uint8_t reads = info.reads[source];
  // Fixed positions count whatever is written, so dp3 uses xyz even for a .w result; mask-driven
  // ones are added from the write mask.
  const uint8_t positions = uint8_t((reads & 0xF) | (reads & kReadsMask ? writeMask & 0xF : 0));
  uint8_t read = 0;
  // Positions that select the same component merge into one bit, so a swizzle of .xxxx gives 1
  // however many positions are used.
  for (int k = 0; k < 4; ++k)
    if (positions >> k & 1) read |= uint8_t(1u << (swizzle >> (2 * k) & 3));
  return read;
}

// Returns null for 0 and for values above 6, so a token with an undefined comparison cannot index
// past the array.
const char* ComparisonName(DWORD comparison) {
  return comparison >= 1 && comparison <= 6 ? kComparisonNames[comparison] : nullptr;
}

// Returns 0 for an unknown name, which is free to mean failure because real comparisons start at
// 1. The loop starts at 1 too, since building a string_view from the null entry 0 would be
// undefined.
DWORD ComparisonFromName(std::string_view name) {
  for (DWORD c = 1; c <= 6; ++c)
    if (name == kComparisonNames[c]) return c;
  return 0;
}

// Returns null past the last usage, 13, and leaves the choice of a fallback to the caller.
const char* UsageName(DWORD usage) {
  return usage < std::size(kUsageNames) ? kUsageNames[usage] : nullptr;
}

// Failure is -1 here, not 0 as for comparisons, because 0 is the valid usage "position". The match
// is on the whole name, so "texcoord1" fails unless the caller has taken off the index digit.
int UsageFromName(std::string_view name) {
  for (size_t u = 0; u < std::size(kUsageNames); ++u)
    if (name == kUsageNames[u]) return int(u);
  return -1;
}

}  // namespace winlin::sh
