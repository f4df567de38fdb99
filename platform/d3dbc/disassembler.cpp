// Token stream to assembly text (read back by the assembler to the same tokens).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d3dbc/assembler.h"
#include "d3dbc/opcodes.h"
#include "d3dbc/syntax.h"
#include "d3dbc/tokens.h"
#include "d3dbc/writer.h"

namespace winlin::sh {
namespace {

// Finds the shortest decimal text that reads back to the same float by trying one more significant
// digit each round. 0.1f stops at the first try with "0.1", and nine digits are enough for any
// finite float. NaN and infinity leave first, since a NaN never compares equal to what was read
// back.
std::string FloatText(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[32];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, double(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

// A full mask is the default and prints nothing; 0x5 has bits 0 and 2 set and gives ".xz".
std::string MaskText(DWORD mask) {
  if ((mask & 0xF) == 0xF) return "";
  std::string s = ".";
  for (int c = 0; c < 4; ++c)
    if (mask >> c & 1) s += "xyzw"[c];
  return s;
}

// Each component takes two bits, x lowest, so 0xE4 is the identity xyzw and needs no text. A
// repeated tail is cut because a short swizzle repeats its last component: 0xA4 unpacks to 0, 1,
// 2, 2 and prints ".xyz", while 0x00 prints ".x".
std::string SwizzleText(uint8_t swizzle) {
  if (swizzle == 0xE4) return "";
  int comps[4];
  for (int c = 0; c < 4; ++c) comps[c] = (swizzle >> (2 * c)) & 3;
  int n = 4;
  while (n > 1 && comps[n - 1] == comps[n - 2]) --n;
  std::string s = ".";
  for (int c = 0; c < n; ++c) s += "xyzw"[comps[c]];
  return s;
}

// The caller passes the bare register prefix as base, because the constant offset goes inside the
// brackets: "c", a0.x and 3 become "c[a0.x + 3]". A zero offset is dropped, giving "c[a0.x]".
std::string RelativeText(const RelativeAddress& rel, int index, const std::string& base) {
  std::string addr = rel.regType == D3DSPR_LOOP ? "aL" : std::string("a") + std::to_string(rel.index) + "." + "xyzw"[rel.component & 3];
  std::string s = base + "[" + addr;
  if (index) s += " + " + std::to_string(index);
  return s + "]";
}

// Builds from the inside out: register name, then the modifier around it, then the swizzle last. A
// negated absolute c2 that replicates x therefore prints as "-c2_abs.x".
std::string SrcText(DWORD version, const SrcParam& p) {
  std::string name = RegisterName(version, p.regType, p.index);
  if (p.relative.present) name = RelativeText(p.relative, p.index, RegisterPrefix(version, p.regType));
  std::string s;
  switch (p.modifier) {
    case kModNeg: s = "-" + name; break;
    case kModBias: s = name + "_bias"; break;
    case kModBiasNeg: s = "-" + name + "_bias"; break;
    case kModSign: s = name + "_bx2"; break;
    case kModSignNeg: s = "-" + name + "_bx2"; break;
    case kModComp: s = "1-" + name; break;
    case kModX2: s = name + "_x2"; break;
    case kModX2Neg: s = "-" + name + "_x2"; break;
    case kModDz: s = name + "_dz"; break;
    case kModDw: s = name + "_dw"; break;
    case kModAbs: s = name + "_abs"; break;
    case kModAbsNeg: s = "-" + name + "_abs"; break;
    case kModNot: s = "!" + name; break;
    default: s = name; break;
  }
  return s + SwizzleText(p.swizzle);
}

std::string DstText(DWORD version, const DstParam& p) {
  std::string name = RegisterName(version, p.regType, p.index);
  if (p.relative.present) name = RelativeText(p.relative, p.index, RegisterPrefix(version, p.regType));
  return name + MaskText(p.writeMask);
}

// The shift is a four-bit two's complement exponent, so 1 to 3 multiply by 2, 4 and 8, and 13 to
// 15 (-3 to -1) divide by 8, 4 and 2. The values between have no suffix and print nothing.
std::string DstModifierText(const DstParam& p) {
  std::string s;
  if (p.shift) {
    static const char* kShift[] = {"", "_x2", "_x4", "_x8", "", "", "", "", "", "", "", "", "", "_d8", "_d4", "_d2"};
    s += kShift[p.shift & 0xF];
  }
  if (p.modifiers & 1) s += "_sat";
  if (p.modifiers & 2) s += "_pp";
  if (p.modifiers & 4) s += "_centroid";
  return s;
}

// Samplers are declared by texture type and other registers by usage, with index 0 left off: usage
// texcoord with index 1 gives "dcl_texcoord1". Pixel shaders before 3.0 and the misc registers
// have no usage in their syntax, so they print a plain "dcl".
std::string DclText(DWORD version, const Instruction& ins) {
  std::string s = "dcl";
  const bool pixel = IsPixelVersion(version);
  if (ins.dst.regType == D3DSPR_SAMPLER) {
    switch (ins.textureType) {
      case D3DSTT_2D: s += "_2d"; break;
      case D3DSTT_CUBE: s += "_cube"; break;
      case D3DSTT_VOLUME: s += "_volume"; break;
      default: s += "_unknown"; break;
    }
  } else if (!(pixel && (VersionNumber(version) < 0x300 || ins.dst.regType == D3DSPR_MISCTYPE))) {
    const char* usage = UsageName(ins.usage);
    s += "_";
    s += usage ? usage : "unknown";
    if (ins.usageIndex) s += std::to_string(ins.usageIndex);
  }
  return s + DstModifierText(ins.dst) + " " + DstText(version, ins.dst);
}

// Prefixes come first ("+" for a co-issued instruction, then the predicate), and the declarations
// return early because their operands are literals, not registers. Everything else is a name, an
// optional destination and the sources.
std::string InstructionText(DWORD version, const Instruction& ins) {
  std::string s = ins.coissue ? "+" : "";
  if (ins.predicated) s += "(" + SrcText(version, ins.predicate) + ") ";
  switch (ins.opcode) {
    case D3DSIO_DCL: return s + DclText(version, ins);
    case D3DSIO_DEF: {
      float v[4];
      // The constants are held as raw bits, so they are copied into floats; a numeric conversion
      // would turn the bits of 1.0 into 1065353216.
      std::memcpy(v, ins.values, sizeof v);
      return s + "def " + DstText(version, ins.dst) + ", " + FloatText(v[0]) + ", " + FloatText(v[1]) + ", " +
             FloatText(v[2]) + ", " + FloatText(v[3]);
    }
    case D3DSIO_DEFI:
      // The cast to int brings back the sign, so 0xFFFFFFFF prints as -1.
      return s + "defi " + DstText(version, ins.dst) + ", " + std::to_string(int(ins.values[0])) + ", " +
             std::to_string(int(ins.values[1])) + ", " + std::to_string(int(ins.values[2])) + ", " +
             std::to_string(int(ins.values[3]));
    case D3DSIO_DEFB:
      return s + "defb " + DstText(version, ins.dst) + ", " + (ins.values[0] ? "true" : "false");
    default: break;
  }
  std::string name = OpcodeName(*ins.info, VersionNumber(version));
  if (ins.opcode == D3DSIO_TEX) {
    // The control field holds the flag already moved down from bit 16, so the header constant is
    // shifted to match.
    if (ins.control == (D3DSI_TEXLD_PROJECT >> 16)) name = "texldp";
    else if (ins.control == (D3DSI_TEXLD_BIAS >> 16)) name = "texldb";
  } else if (ins.opcode == D3DSIO_IFC || ins.opcode == D3DSIO_BREAKC || ins.opcode == D3DSIO_SETP) {
    const char* cmp = ComparisonName(ins.control);
    // The comparison is part of the mnemonic here, so the table's "ifc" becomes "if_lt" and
    // "breakc" becomes "break_lt".
    name = std::string(ins.opcode == D3DSIO_IFC ? "if" : ins.opcode == D3DSIO_BREAKC ? "break" : "setp") + "_" +
           (cmp ? cmp : "??");
  }
  s += name;
  bool first = true;
  if (ins.hasDst) {
    s += DstModifierText(ins.dst) + " ";
    if (ins.opcode == D3DSIO_TEXKILL) s += RegisterName(version, ins.dst.regType, ins.dst.index) + MaskText(ins.dst.writeMask);
    else s += DstText(version, ins.dst);
    first = false;
  }
  for (int i = 0; i < ins.srcCount; ++i) {
    s += first ? " " : ", ";
    first = false;
    s += SrcText(version, ins.src[i]);
  }
  return s;
}

// Formats one decoded constant table as comment lines, so the assembler skips them when it reads
// the text back. The register set picks the letter, so set 2 with index 4 prints as "c4".
void ConstantTableText(const ConstantTableDesc& table, std::string* out) {
  static const char* kSets[] = {"b", "i", "c", "s"};
  *out += "//\n// Generated by " + table.creator + "\n//\n";
  if (table.constants.empty()) return;
  *out += "// Registers:\n//\n//   Name                 Reg   Size\n//   -------------------- ----- ----\n";
  for (const CtabConstant& c : table.constants) {
    char line[160];
    std::string reg = std::string(c.registerSet < 4 ? kSets[c.registerSet] : "?") + std::to_string(c.registerIndex);
    std::snprintf(line, sizeof line, "//   %-20s %-5s %4u\n", c.name.c_str(), reg.c_str(), unsigned(c.registerCount));
    *out += line;
  }
  *out += "//\n\n";
}

}  // namespace

// Decodes the whole stream before printing and assigns the text at the very end, so a failed call
// leaves the caller's string as it was. The first pass puts constant tables above the version
// line; the second prints the instructions.
HRESULT Disassemble(const DWORD* tokens, size_t maxTokens, const DisassembleOptions& options, std::string* text) {
  if (!text) return D3DERR_INVALIDCALL;
  TokenStream stream;
  std::string error;
  if (FAILED(DecodeTokens(tokens, maxTokens, &stream, &error))) return D3DERR_INVALIDCALL;
  std::string out;
  const DWORD version = stream.version;
  for (const Instruction& ins : stream.instructions) {
    if (ins.opcode != D3DSIO_COMMENT) continue;
    ConstantTableDesc table;
    if (options.constantTable && DecodeConstantTable(ins.comment.data(), ins.comment.size(), &table))
      ConstantTableText(table, &out);
  }
  out += "    " + VersionName(version) + "\n";
  int slots = 0;
  int depth = 0;  // blocks are indented two spaces per level
  for (const Instruction& ins : stream.instructions) {
    if (ins.opcode == D3DSIO_COMMENT) continue;
    const DWORD op = ins.opcode;
    // Else is in both lists: it steps out before its own line is printed and back in after it,
    // which lines it up with its if.
    const bool closes = op == D3DSIO_ELSE || op == D3DSIO_ENDIF || op == D3DSIO_ENDLOOP || op == D3DSIO_ENDREP;
    const bool opens = op == D3DSIO_ELSE || op == D3DSIO_IF || op == D3DSIO_IFC || op == D3DSIO_LOOP || op == D3DSIO_REP;
    // The depth stops at 0 and at 32, so unbalanced blocks in a stream can neither make the indent
    // negative nor grow it without end.
    if (closes && depth > 0) --depth;
    out += std::string(4 + 2 * size_t(depth), ' ') + InstructionText(version, ins) + "\n";
    if (opens && depth < 32) ++depth;
    // Adds one for each instruction that is not a declaration or nop, whatever its slot cost in
    // the opcode table: an m4x4 adds 1 here but 4 in SlotCount. The total is for the reader and is
    // printed as approximate.
    if (ins.opcode != D3DSIO_DCL && ins.opcode != D3DSIO_DEF && ins.opcode != D3DSIO_DEFI &&
        ins.opcode != D3DSIO_DEFB && ins.opcode != D3DSIO_NOP)
      ++slots;
  }
  out += "\n// approximately " + std::to_string(slots) + " instruction slot" + (slots == 1 ? "" : "s") + " used\n";
  *text = std::move(out);
  return D3D_OK;
}

}  // namespace winlin::sh
