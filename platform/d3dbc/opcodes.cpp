#include "d3dbc/opcodes.h"

#include <array>

namespace winlin::sh {
namespace {

constexpr uint16_t V(int major, int minor) { return uint16_t(major << 8 | minor); }
constexpr VersionRange kNone{0, 0};
constexpr VersionRange kVsAll{V(1, 0), V(3, 0)};
constexpr VersionRange kVs2{V(2, 0), V(3, 0)};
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

using K = Kernel;

// clang-format off
constexpr OpcodeInfo kOpcodes[] = {
  // opcode            name       dst src src3  vertex  pixel   kernel      flow
  {D3DSIO_NOP,         "nop",       0, 0, -1, kVsAll, kPsAll, K::None,    false},
  {D3DSIO_MOV,         "mov",       1, 1, -1, kVsAll, kPsAll, K::Mov,     false},
  {D3DSIO_ADD,         "add",       1, 2, -1, kVsAll, kPsAll, K::Add,     false},
  {D3DSIO_SUB,         "sub",       1, 2, -1, kVsAll, kPsAll, K::Sub,     false},
  {D3DSIO_MAD,         "mad",       1, 3, -1, kVsAll, kPsAll, K::Mad,     false},
  {D3DSIO_MUL,         "mul",       1, 2, -1, kVsAll, kPsAll, K::Mul,     false},
  {D3DSIO_RCP,         "rcp",       1, 1, -1, kVsAll, kPs2,   K::Rcp,     false},
  {D3DSIO_RSQ,         "rsq",       1, 1, -1, kVsAll, kPs2,   K::Rsq,     false},
  {D3DSIO_DP3,         "dp3",       1, 2, -1, kVsAll, kPsAll, K::Dp3,     false},
  {D3DSIO_DP4,         "dp4",       1, 2, -1, kVsAll, kPsCmp, K::Dp4,     false},
  {D3DSIO_MIN,         "min",       1, 2, -1, kVsAll, kPs2,   K::Min,     false},
  {D3DSIO_MAX,         "max",       1, 2, -1, kVsAll, kPs2,   K::Max,     false},
  {D3DSIO_SLT,         "slt",       1, 2, -1, kVsAll, kNone,  K::Slt,     false},
  {D3DSIO_SGE,         "sge",       1, 2, -1, kVsAll, kNone,  K::Sge,     false},
  {D3DSIO_EXP,         "exp",       1, 1, -1, kVsAll, kPs2,   K::Exp,     false},
  {D3DSIO_LOG,         "log",       1, 1, -1, kVsAll, kPs2,   K::Log,     false},
  {D3DSIO_LIT,         "lit",       1, 1, -1, kVsAll, kNone,  K::Lit,     false},
  {D3DSIO_DST,         "dst",       1, 2, -1, kVsAll, kNone,  K::Dst,     false},
  {D3DSIO_LRP,         "lrp",       1, 3, -1, kVs2,   kPsAll, K::Lrp,     false},
  {D3DSIO_FRC,         "frc",       1, 1, -1, kVsAll, kPs2,   K::Frc,     false},
  {D3DSIO_M4x4,        "m4x4",      1, 2, -1, kVsAll, kPs2,   K::M4x4,    false},
  {D3DSIO_M4x3,        "m4x3",      1, 2, -1, kVsAll, kPs2,   K::M4x3,    false},
  {D3DSIO_M3x4,        "m3x4",      1, 2, -1, kVsAll, kPs2,   K::M3x4,    false},
  {D3DSIO_M3x3,        "m3x3",      1, 2, -1, kVsAll, kPs2,   K::M3x3,    false},
  {D3DSIO_M3x2,        "m3x2",      1, 2, -1, kVsAll, kPs2,   K::M3x2,    false},
  {D3DSIO_CALL,        "call",      0, 1, -1, kVs2,   kPs2x,  K::Call,    true},
  {D3DSIO_CALLNZ,      "callnz",    0, 2, -1, kVs2,   kPs2x,  K::CallNz,  true},
  {D3DSIO_LOOP,        "loop",      0, 2, -1, kVs2,   kPs3,   K::Loop,    true},
  {D3DSIO_RET,         "ret",       0, 0, -1, kVs2,   kPs2x,  K::Ret,     true},
  {D3DSIO_ENDLOOP,     "endloop",   0, 0, -1, kVs2,   kPs3,   K::EndLoop, true},
  {D3DSIO_LABEL,       "label",     0, 1, -1, kVs2,   kPs2x,  K::Label,   true},
  {D3DSIO_DCL,         "dcl",       1, 0, -1, kVsAll, kPs2,   K::None,    false},
  {D3DSIO_POW,         "pow",       1, 2, -1, kVs2,   kPs2,   K::Pow,     false},
  {D3DSIO_CRS,         "crs",       1, 2, -1, kVs2,   kPs2,   K::Crs,     false},
  {D3DSIO_SGN,         "sgn",       1, 3, -1, kVs2,   kNone,  K::Sgn,     false},
  {D3DSIO_ABS,         "abs",       1, 1, -1, kVs2,   kPs2,   K::Abs,     false},
  {D3DSIO_NRM,         "nrm",       1, 1, -1, kVs2,   kPs2,   K::Nrm,     false},
  {D3DSIO_SINCOS,      "sincos",    1, 3,  1, kVs2,   kPs2,   K::SinCos,  false},
  {D3DSIO_REP,         "rep",       0, 1, -1, kVs2,   kPs2x,  K::Rep,     true},
  {D3DSIO_ENDREP,      "endrep",    0, 0, -1, kVs2,   kPs2x,  K::EndRep,  true},
  {D3DSIO_IF,          "if",        0, 1, -1, kVs2,   kPs2x,  K::If,      true},
  {D3DSIO_IFC,         "ifc",       0, 2, -1, kVs2x,  kPs2x,  K::Ifc,     true},
  {D3DSIO_ELSE,        "else",      0, 0, -1, kVs2,   kPs2x,  K::Else,    true},
  {D3DSIO_ENDIF,       "endif",     0, 0, -1, kVs2,   kPs2x,  K::EndIf,   true},
  {D3DSIO_BREAK,       "break",     0, 0, -1, kVs2x,  kPs2x,  K::Break,   true},
  {D3DSIO_BREAKC,      "breakc",    0, 2, -1, kVs2x,  kPs2x,  K::BreakC,  true},
  {D3DSIO_MOVA,        "mova",      1, 1, -1, kVs2,   kNone,  K::Mova,    false},
  {D3DSIO_DEFB,        "defb",      1, 0, -1, kVs2,   kPs2x,  K::None,    false},
  {D3DSIO_DEFI,        "defi",      1, 0, -1, kVs2,   kPs2x,  K::None,    false},
  {D3DSIO_TEXKILL,     "texkill",   1, 0, -1, kNone,  kPsAll, K::Texkill, false},
  {D3DSIO_TEX,         "texld",     1, 2, -1, kNone,  kPsTex, K::Texld,   false},
  {D3DSIO_TEXCOORD,    "texcoord",  1, 0, -1, kNone,  kPs1,   K::Mov,     false},
  {D3DSIO_EXPP,        "expp",      1, 1, -1, kVsAll, kNone,  K::Expp,    false},
  {D3DSIO_LOGP,        "logp",      1, 1, -1, kVsAll, kNone,  K::Logp,    false},
  {D3DSIO_CND,         "cnd",       1, 3, -1, kNone,  kPs1,   K::Cnd,     false},
  {D3DSIO_DEF,         "def",       1, 0, -1, kVsAll, kPsAll, K::None,    false},
  {D3DSIO_CMP,         "cmp",       1, 3, -1, kNone,  kPsCmp, K::Cmp,     false},
  {D3DSIO_DP2ADD,      "dp2add",    1, 3, -1, kNone,  kPs2,   K::Dp2Add,  false},
  {D3DSIO_DSX,         "dsx",       1, 1, -1, kNone,  kPs2x,  K::Dsx,     false},
  {D3DSIO_DSY,         "dsy",       1, 1, -1, kNone,  kPs2x,  K::Dsy,     false},
  {D3DSIO_TEXLDD,      "texldd",    1, 4, -1, kNone,  kPs2x,  K::Texldd,  false},
  {D3DSIO_SETP,        "setp",      1, 2, -1, kVs2x,  kPs2x,  K::Setp,    false},
  {D3DSIO_TEXLDL,      "texldl",    1, 2, -1, kVs3,   kPs3,   K::Texldl,  false},
  {D3DSIO_BREAKP,      "breakp",    0, 1, -1, kVs2x,  kPs2x,  K::BreakP,  true},
};
// clang-format on

// phase of ps_1_4: its opcode is outside the table's index.
constexpr OpcodeInfo kPhase{D3DSIO_PHASE, "phase", 0, 0, -1, kNone, kPs14, K::None, false};

constexpr const char* kComparisonNames[] = {nullptr, "gt", "eq", "ge", "lt", "ne", "le"};
constexpr const char* kUsageNames[] = {"position", "blendweight", "blendindices", "normal",
                                       "psize",    "texcoord",    "tangent",      "binormal",
                                       "tessfactor", "positiont", "color",        "fog",
                                       "depth",    "sample"};

struct OpcodeIndex {
  std::array<const OpcodeInfo*, 128> byOpcode{};
  constexpr OpcodeIndex() {
    for (const OpcodeInfo& info : kOpcodes)
      if (info.opcode < byOpcode.size()) byOpcode[info.opcode] = &info;
  }
};
constexpr OpcodeIndex kIndex;

}  // namespace

const OpcodeInfo* FindOpcode(DWORD opcode) {
  if (opcode == D3DSIO_PHASE) return &kPhase;
  return opcode < kIndex.byOpcode.size() ? kIndex.byOpcode[opcode] : nullptr;
}

const OpcodeInfo* FindOpcodeByName(std::string_view name) {
  // The names of pixel shaders 1.x for the texture instructions.
  if (name == "tex") return FindOpcode(D3DSIO_TEX);
  if (name == "texcrd") return FindOpcode(D3DSIO_TEXCOORD);
  if (name == kPhase.name) return &kPhase;
  for (const OpcodeInfo& info : kOpcodes)
    if (name == info.name) return &info;
  return nullptr;
}

const char* OpcodeName(const OpcodeInfo& info, unsigned version) {
  if (info.opcode == D3DSIO_TEX && version < 0x104) return "tex";
  if (info.opcode == D3DSIO_TEXCOORD && version == 0x104) return "texcrd";
  return info.name;
}

bool OpcodeAvailable(const OpcodeInfo& info, bool vertex, unsigned version) {
  const VersionRange& r = vertex ? info.vs : info.ps;
  return r.min != 0 && version >= r.min && version <= r.max;
}

int SourceCount(const OpcodeInfo& info, unsigned version) {
  // tex t# and texcoord t# of ps_1_1-1_3 name one register; texld r#, t#
  // and texcrd r#, t# of ps_1_4 read one source.
  if (info.opcode == D3DSIO_TEX && version < 0x200) return version < 0x104 ? 0 : 1;
  if (info.opcode == D3DSIO_TEXCOORD) return version < 0x104 ? 0 : 1;
  return (version >= 0x300 && info.srcCount3 >= 0) ? info.srcCount3 : info.srcCount;
}

const char* ComparisonName(DWORD comparison) {
  return comparison >= 1 && comparison <= 6 ? kComparisonNames[comparison] : nullptr;
}

DWORD ComparisonFromName(std::string_view name) {
  for (DWORD c = 1; c <= 6; ++c)
    if (name == kComparisonNames[c]) return c;
  return 0;
}

const char* UsageName(DWORD usage) {
  return usage < std::size(kUsageNames) ? kUsageNames[usage] : nullptr;
}

int UsageFromName(std::string_view name) {
  for (size_t u = 0; u < std::size(kUsageNames); ++u)
    if (name == kUsageNames[u]) return int(u);
  return -1;
}

}  // namespace winlin::sh
