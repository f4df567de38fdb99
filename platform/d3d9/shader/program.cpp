// Validation of a decoded token stream and its lowering to the executable form.
#include "d3d9/shader/program.h"

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "d3dbc/opcodes.h"
#include "d3dbc/writer.h"

namespace winlin::sh {
namespace {

// Turns a decoded Direct3D 9 token stream into the instruction array the interpreter runs,
// refusing streams that break the rules of their version. ParseShader decodes the tokens and
// BuildProgram runs one Builder over them: it checks the version, rewrites pixel shaders 1.x,
// collects declarations, lowers the instructions, then resolves jumps and counts slots. The steps
// share the Builder's fields and rely on that order, since lowering inlines constants and looks up
// samplers stored by the declaration pass. The result is one shared DecodedProgram holding the
// arrays and the raw pointers into them. LinkBySemantic and UnfedInputValue serve the later
// pairing of vertex and pixel programs.
constexpr BYTE kUsagePosition = 0, kUsagePSize = 4, kUsageTexCoord = 5, kUsageColor = 10, kUsageFog = 11;

// Exclusive upper bounds on register numbers, filled by CheckVersion: with temps at 12, r11 is
// accepted and r12 refused. For pixel shaders 1.x they are the bounds of ps_2_0, so the narrower
// 1.x ranges have to be checked by the rewriter.
struct Limits {
  int temps, inputs, consts, samplers;
};

// Whether the interpreter's fast path can run an instruction: the kernels it
// has, on plain registers (a property of that executor, not of the instruction).
bool IsSimple(const XInstr& x) {
  // A kernel may be added to this list only when the interpreter's fast path implements it,
  // because the flag computed here is what sends an instruction there.
  switch (x.kernel) {
    case Kernel::Mov: case Kernel::Add: case Kernel::Sub: case Kernel::Mul: case Kernel::Mad:
    case Kernel::Min: case Kernel::Max: case Kernel::Cmp: case Kernel::Lrp: case Kernel::Dp3:
    case Kernel::Dp4:
      break;
    default: return false;
  }
  if (x.predicated || x.dst.rel != RelKind::None) return false;
  if (x.dst.file != File::Temp && x.dst.file != File::Output) return false;
  for (int i = 0; i < x.nsrc; ++i) {
    const XSrc& s = x.src[i];
    if (s.rel != RelKind::None) return false;
    if (s.file != File::Temp && s.file != File::Input && s.file != File::Imm && s.file != File::Const) return false;
    // Sign changes are the only modifiers let through. The biasing and scaling ones of 1.x, the
    // complement and ! keep an instruction off the fast path.
    if (s.mod != kModNone && s.mod != kModNeg && s.mod != kModAbs && s.mod != kModAbsNeg) return false;
  }
  return true;
}

// State of one validation run, used once and then dropped: Run moves code_ out at the end. The
// passes report trouble by returning Fail(...), which is false, so a caller has to return at once
// when a step yields false.
class Builder {
 public:
  // Keeps a reference to the stream and the two pointers without copying, so they must outlive the
  // Builder. Versions are held as major << 8 | minor: a ps_1_4 stream ends up with legacy_ = 0x104
  // and version_ = 0x200, and a nonzero legacy_ doubles as the test for 1.x pixel shaders.
  Builder(const TokenStream& stream, ShaderProgram* program, std::string* error)
      : stream_(stream), prog_(program), error_(error) {
    version_ = VersionNumber(stream.version);
    vertex_ = IsVertexVersion(stream.version);
    if (!vertex_ && version_ < 0x200) {
      // Pixel shaders 1.x are rewritten into the register model of 2.0
      // (RewriteLegacyPixel) and then validated and lowered as such.
      legacy_ = version_;
      version_ = 0x200;
    }
  }

  bool Run();
  size_t failToken() const { return failToken_; }

 private:
  bool RewriteLegacyPixel();
  // The instructions the passes after the rewriting walk. They are handed on by reference, and the
  // vector must not grow meanwhile, since Internal identifies an instruction by its address.
  const TokenStream& Input() const { return legacy_ ? rewritten_ : stream_; }
  bool Fail(const Instruction* ins, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  bool CheckVersion();
  bool CollectDeclarations();
  bool Lower(const Instruction& ins);
  bool LowerSrc(const Instruction& ins, const SrcParam& p, XSrc* out, bool allowSampler = false);
  bool LowerDst(const Instruction& ins, const DstParam& p, XDst* out);
  bool Resolve();
  bool CheckSlots();
  void NoteOutput(const DstParam& p);
  void NoteInput(File file, int slot, BYTE usage, BYTE index, DWORD mask);

  // Register rules. Returns the slot (or index) for a file, -1 when invalid.
  int InputSlot(DWORD regType, int index) const;
  int OutputSlot(DWORD regType, int index) const;

  const TokenStream& stream_;
  unsigned legacy_ = 0;     // pixel shaders 1.x: the version given (version_ is then 2.0)
  TokenStream rewritten_;   // their instructions in the model of 2.0
  // For each rewritten instruction: a step of a 1.x instruction's own
  // arithmetic, whose result is not kept in the range of the registers.
  std::vector<uint8_t> internal_;
  std::vector<int> pads_;  // the stages of the texm3x2pad / texm3x3pad read so far
  DWORD padOpcode_ = 0;
  // Turns the address of an instruction into its index in rewritten_ and reads the flag at that
  // index. It therefore needs a reference to the element itself: a copy lies outside the array and
  // counts as not internal.
  bool Internal(const Instruction& ins) const {
    if (!legacy_ || rewritten_.instructions.empty()) return false;
    const Instruction* first = rewritten_.instructions.data();
    if (&ins < first || &ins >= first + rewritten_.instructions.size()) return false;
    return internal_[size_t(&ins - first)] != 0;
  }
  ShaderProgram* prog_;
  std::string* error_;
  unsigned version_ = 0;
  bool vertex_ = false;
  Limits limits_{};
  std::vector<XInstr> code_;
  std::map<int, int> labels_;  // label number -> instruction index
  // Highest temporary named so far, as source, destination or matrix row; -1 when there is none.
  // Run turns it into tempCount by adding 1, so an access that is not noted here would fall
  // outside the temporaries set up for a run.
  int maxTemp_ = -1;
  bool sawInstruction_ = false;
  // One table serves both shader kinds. It is sized by the vertex constant file, so that file must
  // not be smaller than the pixel one, whose register numbers index it too.
  float defs_[kVsFloatConstants][4] = {};
  bool defined_[kVsFloatConstants] = {};
  int intDefs_[kIntConstants][4] = {};
  bool intDefined_[kIntConstants] = {};
  BOOL boolDefs_[kBoolConstants] = {};
  bool boolDefined_[kBoolConstants] = {};
  size_t failToken_ = 0;
  // This and infos_ grow together with code_, one entry per push in Lower. Resolve and
  // MarkTexelChannels index them with positions in code_, so an instruction added to or removed
  // from one must be added to or removed from the others.
  std::vector<size_t> offsets_;           // token offset of each entry of code_
  std::vector<const OpcodeInfo*> infos_;  // the instruction of each entry of code_
  int arithmeticSlots_ = 0, textureSlots_ = 0;
  // Resolve works on lowered code and has no Instruction to pass to Fail, so it leaves the token
  // offset here. SIZE_MAX means that no instruction is being looked at.
  size_t resolving_ = SIZE_MAX;           // offset of the instruction Resolve looks at
  const Instruction* current_ = nullptr;  // the instruction being lowered
};

// Records the first error only: once the string has text, later calls leave message and token
// alone. The string must therefore be empty when the run starts. The token comes from the
// instruction given, else the one being lowered, else resolving_, else the end of the stream. The
// return value is false in every case, so that callers can write return Fail(...).
bool Builder::Fail(const Instruction* ins, const char* fmt, ...) {
  if (!ins) ins = current_;
  if (error_ && error_->empty()) {
    failToken_ = ins ? ins->tokenOffset : resolving_ != SIZE_MAX ? resolving_ : stream_.tokenCount;
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (ins) {
      char where[64];
      std::snprintf(where, sizeof where, "token %zu (%s): ", ins->tokenOffset,
                    ins->info ? ins->info->name : "comment");
      *error_ = std::string(where) + buf;
    } else {
      *error_ = buf;
    }
  }
  return false;
}

// Has to run before the other passes, since it fills limits_, against which they test register
// numbers. A 1.x pixel shader arrives here with version_ already 2.0, so its real version is
// checked by RewriteLegacyPixel instead.
bool Builder::CheckVersion() {
  if (vertex_) {
    if (version_ != 0x100 && version_ != 0x101 && version_ != 0x200 && version_ != 0x201 && version_ != 0x300)
      return Fail(nullptr, "unsupported vertex shader version %u.%u", version_ >> 8, version_ & 0xFF);
    limits_ = {version_ >= 0x201 ? 32 : 12, 16, kVsFloatConstants, version_ >= 0x300 ? 4 : 0};
  } else {
    if (version_ != 0x200 && version_ != 0x201 && version_ != 0x300)
      return Fail(nullptr, "unsupported pixel shader version %u.%u", version_ >> 8, version_ & 0xFF);
    limits_ = {version_ >= 0x201 ? 32 : 12, version_ >= 0x300 ? 10 : 2, version_ >= 0x300 ? kPsFloatConstants : 32,
               16};
  }
  return true;
}

// Maps a register name to the slot of the input array, which is what instructions store. In
// ps_2_0, v1 becomes kPsInColor0 + 1 and t3 becomes kPsInTexCoord0 + 3, while in ps_3_0 v3 is
// simply slot 3. The result -1 doubles as the answer to whether the register is a readable input,
// and LowerSrc, texkill and dcl use it that way.
int Builder::InputSlot(DWORD regType, int index) const {
  if (vertex_) return regType == D3DSPR_INPUT && index < limits_.inputs ? index : -1;
  if (regType == D3DSPR_INPUT && index < limits_.inputs) return version_ >= 0x300 ? index : kPsInColor0 + index;
  if (regType == D3DSPR_TEXTURE && version_ < 0x300 && index < 8) return kPsInTexCoord0 + index;
  if (regType == D3DSPR_MISCTYPE && version_ >= 0x300) {
    if (index == D3DSMO_POSITION) return kPsInPosition;
    if (index == D3DSMO_FACE) return kPsInFace;
  }
  return -1;
}

// The counterpart for results. Up to vs_2_x the position, fog, colour and texture coordinate
// registers have fixed slots; in vs_3_0 o# is its own slot and its meaning comes from dcl. Pixel
// colours take slots 0 to 3, which NoteOutput also uses as bit numbers.
int Builder::OutputSlot(DWORD regType, int index) const {
  if (vertex_) {
    if (version_ >= 0x300) return regType == D3DSPR_OUTPUT && index < 12 ? index : -1;
    switch (regType) {
      case D3DSPR_RASTOUT:
        return index == D3DSRO_POSITION ? kVsOutPosition
               : index == D3DSRO_FOG    ? kVsOutFog
               : index == D3DSRO_POINT_SIZE ? kVsOutPointSize
                                            : -1;
      case D3DSPR_ATTROUT: return index < 2 ? kVsOutColor0 + index : -1;
      case D3DSPR_TEXCRDOUT: return index < 8 ? kVsOutTexCoord0 + index : -1;
      default: return -1;
    }
  }
  if (regType == D3DSPR_COLOROUT && index < 4) return index;
  if (regType == D3DSPR_DEPTHOUT && index == 0) return kPsOutDepth;
  return -1;
}

// Adds an input on its first mention and widens the mask on later ones, so a slot appears once in
// the list. Usage and index are those of the first mention.
void Builder::NoteInput(File, int slot, BYTE usage, BYTE index, DWORD mask) {
  for (InputDecl& d : prog_->inputs)
    if (d.slot == slot) {
      d.mask |= mask;
      return;
    }
  InputDecl d;
  d.slot = slot;
  d.usage = usage;
  d.usageIndex = index;
  d.mask = mask;
  prog_->inputs.push_back(d);
}

// Called by LowerDst for each output written. For pixel shaders it sets flags, such as
// colorOutputs = 0b101 when oC0 and oC2 are written. For vertex shaders before 3.0 it builds the
// list of outputs with a usage and index, which gives LinkBySemantic something to match although
// such shaders do not declare their outputs.
void Builder::NoteOutput(const DstParam& p) {
  int slot = OutputSlot(p.regType, p.index);
  if (slot < 0) return;
  if (!vertex_) {
    if (slot == kPsOutDepth) prog_->writesDepth = true;
    else prog_->colorOutputs |= 1u << slot;
    return;
  }
  for (OutputDecl& d : prog_->outputs)
    if (d.slot == slot) {
      // Before 3.0 the mask is the union of the writes: oT0.xy followed by oT0.z gives 0x7. In
      // vs_3_0 the declared mask stands.
      if (version_ < 0x300) d.mask |= p.writeMask;
      return;
    }
  if (version_ >= 0x300) return;  // vs_3_0 outputs come from dcl only
  OutputDecl d;
  d.slot = slot;
  d.mask = p.writeMask;
  if (slot == kVsOutPosition) d.usage = kUsagePosition;
  else if (slot == kVsOutFog) d.usage = kUsageFog;
  else if (slot == kVsOutPointSize) d.usage = kUsagePSize;
  else if (slot < kVsOutTexCoord0) d.usage = kUsageColor, d.usageIndex = BYTE(slot - kVsOutColor0);
  else d.usage = kUsageTexCoord, d.usageIndex = BYTE(slot - kVsOutTexCoord0);
  prog_->outputs.push_back(d);
}

// Pixel shaders 1.x in the register model of 2.0:
// - t# of 1.1-1.3 are texture coordinates for tex, texcoord and texkill and
//   otherwise registers holding their results: r(2 + #);
// - tex t# reads sampler # at coordinates #; texcoord t# is the coordinates
//   saturated, with w = 1; texld r#, src (1.4) reads sampler #, _dz and _dw
//   divide by z or w; texcrd r#, t# copies the coordinates;
// - the colour is r0 at the end; constants read in [-1, 1] (defined ones
//   are clamped here); co-issued instructions run one after the other;
//   phase marks nothing the registers need;
// - the bump-map and matrix texture instructions become the arithmetic they
//   stand for on scratch registers r6-r10 and a texld; the bump-environment
//   matrix of stage n is c(kPsBumpMatrixConstant + n) = (00, 01, 10, 11)
//   and its luminance scale and offset c(kPsBumpLuminanceConstant + n),
//   which the device fills from the stage states.
bool Builder::RewriteLegacyPixel() {
  const unsigned v = legacy_;
  if (v < 0x101 || v > 0x104) return Fail(nullptr, "unsupported pixel shader version %u.%u", v >> 8, v & 0xFF);
  const bool ps14 = v == 0x104;
  // The 1.x versions differ in what they can name: r0-r5 and t0-t5 in ps_1_4, r0-r1 and t0-t3
  // before it. With t0-t3 moved to r2-r5, neither case reaches r6, where the scratch registers
  // begin.
  const int temps = ps14 ? 6 : 2, coords = ps14 ? 6 : 4;
  constexpr int kOne = 31;   // constant registers 1.x programs cannot name, defined as 1
  constexpr int kZero = 30;  // and as 0
  bool sampled[16] = {};
  bool needOne = false, needZero = false;
  TokenStream& out = rewritten_;
  // The only way instructions enter the stream inside the loop, so that internal_ keeps one flag
  // per instruction at the same position.
  auto push = [&](const Instruction& ins, bool internal) {
    out.instructions.push_back(ins);
    internal_.push_back(internal ? 1 : 0);
  };
  out.version = D3DPS_VERSION(2, 0);
  out.tokenCount = stream_.tokenCount;
  auto coordinate = [](int n) {
    SrcParam p;
    p.regType = D3DSPR_TEXTURE;
    p.index = n;
    return p;
  };
  // Registers of a 1.x operand in the model of 2.0.
  auto map = [&](const Instruction& ins, DWORD* regType, int* index, bool write) {
    // Checks a register against the 1.x ranges and edits the type and index in place. For ps_1_1
    // to ps_1_3 a texture register turns into a temporary: t2 becomes r4. Forms in which t# means
    // coordinates must be handled before this is called.
    switch (*regType) {
      case D3DSPR_TEMP:
        if (*index >= temps) return Fail(&ins, "r%d out of range", *index);
        return true;
      case D3DSPR_INPUT:
        if (*index >= 2 || write) return Fail(&ins, "v%d cannot be used so", *index);
        return true;
      case D3DSPR_CONST:
        if (*index >= 8 || write) return Fail(&ins, "c%d cannot be used so", *index);
        return true;
      case D3DSPR_TEXTURE:
        if (*index >= coords) return Fail(&ins, "t%d out of range", *index);
        if (ps14) return Fail(&ins, "t%d is read by texld and texcrd only", *index);
        *regType = D3DSPR_TEMP;
        *index += 2;
        return true;
      default: return Fail(&ins, "register type %u cannot be used in ps_1_x", *regType);
    }
  };
  int phases = 0;
  for (const Instruction& in : stream_.instructions) {
    if (in.opcode == D3DSIO_COMMENT) continue;
    if (in.info && !OpcodeAvailable(*in.info, false, v))
      return Fail(&in, "instruction not available in ps_%u_%u", v >> 8, v & 0xFF);
    if (in.opcode == D3DSIO_PHASE && ++phases > 1) return Fail(&in, "one phase at most");
    if (in.opcode == D3DSIO_PHASE || in.opcode == D3DSIO_NOP) continue;
    Instruction ins = in;
    // The pair becomes two ordinary instructions; Lower refuses the co-issue flag.
    ins.coissue = false;
    if (ins.opcode == D3DSIO_DEF) {
      if (ins.dst.regType != D3DSPR_CONST || ins.dst.index >= 8) return Fail(&in, "def needs c0-c7");
      for (DWORD& bits : ins.values) {
        // The tokens hold the raw bits of floats, hence the copies in and out. A defined value of
        // 2.5 is stored as 1.0 and -3.0 as -1.0. Clamping here is needed because defined constants
        // are inlined by LowerSrc and do not pass through the clamp applied to constants read from
        // the context.
        float f;
        std::memcpy(&f, &bits, sizeof f);
        f = f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f);
        std::memcpy(&bits, &f, sizeof f);
      }
      push(ins, false);
      continue;
    }
    if (ins.opcode == D3DSIO_TEX || ins.opcode == D3DSIO_TEXCOORD) {
      if (ps14 ? ins.dst.regType != D3DSPR_TEMP || ins.dst.index >= temps
               : ins.dst.regType != D3DSPR_TEXTURE || ins.dst.index >= coords)
        return Fail(&in, "%s writes %s", OpcodeName(*in.info, v), ps14 ? "r0-r5" : "t0-t3");
      const int n = ins.dst.index;
      // Before 1.4 the destination number also names the coordinates: tex t2 reads sampler 2 at
      // coordinates 2. In 1.4 the coordinates are an explicit source operand, and only the sampler
      // follows from the destination.
      SrcParam from = ps14 ? ins.src[0] : coordinate(n);
      if (ps14) {
        if (from.regType == D3DSPR_TEXTURE) {
          if (from.index >= coords) return Fail(&in, "t%d out of range", from.index);
        } else if (ins.opcode == D3DSIO_TEXCOORD || from.regType != D3DSPR_TEMP || from.index >= temps) {
          return Fail(&in, "%s reads t# (texld of the second phase also r#)", OpcodeName(*in.info, v));
        }
      }
      // Done before the mov or texld is copied from ins, so both inherit the temporary as their
      // destination. The stage number stays in n, since the destination index no longer equals it.
      if (!ps14) ins.dst.regType = D3DSPR_TEMP, ins.dst.index = n + 2;
      if (ins.opcode == D3DSIO_TEXCOORD) {
        if (from.modifier != kModNone) return Fail(&in, "texcrd takes no source modifier");
        Instruction mov = ins;
        mov.opcode = D3DSIO_MOV;
        mov.info = FindOpcode(D3DSIO_MOV);
        mov.srcCount = 1;
        mov.src[0] = from;
        if (!ps14) {
          // texcoord: the coordinates saturated, alpha 1.
          mov.dst.writeMask = 0x7;
          // Bit 0 of the modifiers is saturation, the bit LowerDst turns into sat. It is cleared
          // again for the alpha write, which copies the constant 1.
          mov.dst.modifiers |= 1;
          push(mov, false);
          mov.dst.writeMask = 0x8;
          mov.dst.modifiers &= ~1u;
          mov.src[0] = SrcParam{};
          mov.src[0].regType = D3DSPR_CONST;
          mov.src[0].index = kOne;
          needOne = true;
        }
        push(mov, false);
        continue;
      }
      Instruction tex = ins;
      tex.srcCount = 2;
      tex.control = 0;
      if (from.modifier == kModDw || from.modifier == kModDz) {
        // Projected: divided by w, or by z (moved to w).
        if (from.modifier == kModDz) from.swizzle = uint8_t((from.swizzle & 0x3F) | ((from.swizzle >> 4 & 3) << 6));
        from.modifier = kModNone;
        tex.control = D3DSI_TEXLD_PROJECT >> 16;
      } else if (from.modifier != kModNone) {
        return Fail(&in, "texld takes _dz or _dw only");
      }
      // The sampler is implied in 1.x but an operand in 2.0, so the two-source form is built here.
      // Marking the stage in sampled leads to a declaration at the end, without which Lower would
      // refuse the read.
      tex.src[0] = from;
      tex.src[1] = SrcParam{};
      tex.src[1].regType = D3DSPR_SAMPLER;
      tex.src[1].index = n;
      sampled[n] = true;
      push(tex, false);
      continue;
    }
    if (in.info && ((in.info->kind == OpClass::Texture && in.opcode != D3DSIO_TEXKILL) || in.opcode == D3DSIO_BEM)) {
      // The bump-map and matrix texture instructions.
      auto temp = [](int index, DWORD mask = 0xF, DWORD modifiers = 0) {
        return MakeDst(D3DSPR_TEMP, index, mask, modifiers);
      };
      auto reg = [](DWORD type, int index, uint8_t swizzle = 0xE4, DWORD modifier = kModNone) {
        return MakeSrc(type, index, swizzle, modifier);
      };
      // Appends one arithmetic step. By default it is internal: Lower then checks it against 2.0,
      // which permits rcp and the like, and LowerDst leaves its result unscaled and unclamped.
      // Steps that write a register the program can see pass false, so that the value is held in
      // the 1.x range. The token offset is that of the source instruction, so errors point into
      // the given stream.
      auto emit = [&](DWORD opcode, const DstParam& dst, std::initializer_list<SrcParam> srcs, bool internal = true) {
        Instruction x;
        x.opcode = opcode;
        x.info = FindOpcode(opcode);
        x.hasDst = true;
        x.dst = dst;
        x.srcCount = int(srcs.size());
        int k = 0;
        for (const SrcParam& p : srcs) x.src[k++] = p;
        x.tokenOffset = in.tokenOffset;
        push(x, internal);
      };
      auto sample = [&](int stage, const DstParam& dst, const SrcParam& coords) {
        Instruction x;
        x.opcode = D3DSIO_TEX;
        x.info = FindOpcode(D3DSIO_TEX);
        x.hasDst = true;
        x.dst = dst;
        x.srcCount = 2;
        x.src[0] = coords;
        x.src[1] = reg(D3DSPR_SAMPLER, stage);
        x.tokenOffset = in.tokenOffset;
        sampled[stage] = true;
        push(x, false);
      };
      const SrcParam one = reg(D3DSPR_CONST, kOne), zero = reg(D3DSPR_CONST, kZero);
      // oDepth = z / w of two components of a register, 1 where w is 0.
      auto depth = [&](int regIndex, int z, int w) {
        // r8.x becomes 1/w and then z/w, and r8.y becomes w * w. The cmp picks the constant 1 when
        // -(w * w) >= 0, which for ordinary numbers means w = 0. With z = 1 and w = 4 the test
        // value is -16 and the depth is 0.25; with w = 0 it is 1.
        emit(D3DSIO_RCP, temp(8, 0x1), {reg(D3DSPR_TEMP, regIndex, Replicate(w))});
        emit(D3DSIO_MUL, temp(8, 0x1), {reg(D3DSPR_TEMP, regIndex, Replicate(z)), reg(D3DSPR_TEMP, 8, Replicate(0))});
        emit(D3DSIO_MUL, temp(8, 0x2), {reg(D3DSPR_TEMP, regIndex, Replicate(w)), reg(D3DSPR_TEMP, regIndex, Replicate(w))});
        emit(D3DSIO_CMP, MakeDst(D3DSPR_DEPTHOUT, 0, 0x1),
             {reg(D3DSPR_TEMP, 8, Replicate(1), kModNeg), one, reg(D3DSPR_TEMP, 8, Replicate(0))});
        needOne = true;
      };
      // r6.rg = base.rg + the matrix of `stage` times (du, dv).
      auto bump = [&](int stage, const SrcParam& du, const SrcParam& dv, const SrcParam& base) {
        // Notes that the program reads the matrix of this stage, so the constants have to be
        // filled for it.
        prog_->bumpStages |= 1u << stage;
        const int m = kPsBumpMatrixConstant + stage;
        // Two steps, the second adding to the r6 of the first. With du = 0.5, dv = 0.25 and the
        // identity matrix (1, 0, 0, 1), the first adds (0.5, 0) to the base and the second (0,
        // 0.25). Blue and alpha of r6 are left as they were.
        emit(D3DSIO_MAD, temp(6, 0x3), {du, reg(D3DSPR_CONST, m, Swizzle(0, 1, 0, 1)), base});
        emit(D3DSIO_MAD, temp(6, 0x3), {dv, reg(D3DSPR_CONST, m, Swizzle(2, 3, 2, 3)), reg(D3DSPR_TEMP, 6)});
      };
      // texdepth r5 and bem of 1.4.
      if (in.opcode == D3DSIO_TEXDEPTH || in.opcode == D3DSIO_BEM) {
        if (in.opcode == D3DSIO_TEXDEPTH) {
          if (in.dst.regType != D3DSPR_TEMP || in.dst.index != 5) return Fail(&in, "texdepth writes r5");
          depth(5, 0, 1);  // r5.r / r5.g
          continue;
        }
        // bem dst.rg, src0, src1: src0 + the matrix of stage dst# times src1.rg.
        if (in.dst.regType != D3DSPR_TEMP || in.dst.index >= temps || (in.dst.writeMask & ~3u) || !in.dst.writeMask)
          return Fail(&in, "bem writes .rg of r#");
        // The stage of bem is the number of its destination register, while both operands are
        // ordinary registers that go through the 1.x range checks.
        Instruction mapped = ins;
        for (int i = 0; i < 2; ++i)
          if (!map(in, &mapped.src[i].regType, &mapped.src[i].index, false)) return false;
        const SrcParam a = mapped.src[0], b = mapped.src[1];
        SrcParam bx = b, by = b;
        // The first two selectors of the source swizzle are spread over all components, so that a
        // swizzled src1 still supplies its chosen values as du and dv.
        bx.swizzle = Replicate(b.swizzle & 3);
        by.swizzle = Replicate(b.swizzle >> 2 & 3);
        bump(in.dst.index, bx, by, a);
        DstParam d = ins.dst;
        // The sum is built in r6 and copied last, because the destination may also be a source:
        // writing it in the first step would change what the second one reads. The copy is not
        // internal, so it carries the write mask, the shift and the clamp of the instruction.
        emit(D3DSIO_MOV, d, {reg(D3DSPR_TEMP, 6)}, false);
        continue;
      }
      if (ps14) return Fail(&in, "instruction not available in ps_1_4");
      if (in.dst.regType != D3DSPR_TEXTURE || in.dst.index >= coords)
        return Fail(&in, "%s writes t0-t%d", in.info->name, coords - 1);
      // One number names the stage, its coordinates, its sampler and, shifted by 2, the register
      // that takes the result.
      const int n = in.dst.index;
      const DstParam result = temp(2 + n);
      // The register the instruction reads (a texture result, t#).
      if (in.srcCount < 1 || in.src[0].regType != D3DSPR_TEXTURE || in.src[0].index >= coords ||
          in.src[0].modifier != kModNone)
        return Fail(&in, "%s reads t# without modifiers", in.info->name);
      const int from = in.src[0].index;
      const SrcParam value = reg(D3DSPR_TEMP, 2 + from);
      const SrcParam r6 = reg(D3DSPR_TEMP, 6), r7 = reg(D3DSPR_TEMP, 7);
      // The rows of a texm3x2 or texm3x3 matrix are the coordinates of the
      // stages of its pads and of its last instruction.
      auto row = [&](int component) {
        // Row k writes component k of r7, so the component doubles as the number of pads that must
        // already have been seen. The stages must be consecutive: with pads at t1 and t2, the
        // closing instruction has to write t3. The first row has nothing before it to check.
        if (component > 0 && (pads_.size() != size_t(component) || pads_.back() + 1 != n))
          return Fail(&in, "%s needs the pads of the stages before it", in.info->name);
        emit(D3DSIO_DP3, temp(7, 1u << component), {coordinate(n), value});
        return true;
      };
      switch (in.opcode) {
        case D3DSIO_TEXBEM:
        case D3DSIO_TEXBEML: {
          if (from >= n) return Fail(&in, "%s reads a stage before its own", in.info->name);
          // All four components are copied although bump changes just red and green, so that the
          // sample gets the remaining coordinates as well.
          emit(D3DSIO_MOV, temp(6), {coordinate(n)});
          bump(n, reg(D3DSPR_TEMP, 2 + from, Replicate(0)), reg(D3DSPR_TEMP, 2 + from, Replicate(1)), r6);
          sample(n, result, r6);
          if (in.opcode == D3DSIO_TEXBEML) {
            // The colour times the luminance blue * scale + offset, in [0, 1].
            const SrcParam l = reg(D3DSPR_CONST, kPsBumpLuminanceConstant + n, Replicate(0));
            const SrcParam o = reg(D3DSPR_CONST, kPsBumpLuminanceConstant + n, Replicate(1));
            // The modifier 1 saturates the factor: blue 0.5 with scale 2 and offset 0.25 gives
            // 1.25, kept as 1. The multiplication that follows has mask 0x7 and so leaves the
            // alpha of the sampled colour alone.
            emit(D3DSIO_MAD, temp(8, 0x1, 1), {reg(D3DSPR_TEMP, 2 + from, Replicate(2)), l, o});
            emit(D3DSIO_MUL, temp(2 + n, 0x7), {reg(D3DSPR_TEMP, 2 + n), reg(D3DSPR_TEMP, 8, Replicate(0))}, false);
          }
          break;
        }
        case D3DSIO_TEXREG2AR:
        case D3DSIO_TEXREG2GB:
        case D3DSIO_TEXREG2RGB: {
          // Picks which two channels of the earlier result become u and v: alpha and red, or green
          // and blue. The rgb form passes three. The last selector is repeated to fill the
          // components that are left.
          const uint8_t swizzle = in.opcode == D3DSIO_TEXREG2AR   ? Swizzle(3, 0, 0, 0)
                                  : in.opcode == D3DSIO_TEXREG2GB ? Swizzle(1, 2, 2, 2)
                                                                  : Swizzle(0, 1, 2, 2);
          emit(D3DSIO_MOV, temp(6), {reg(D3DSPR_TEMP, 2 + from, swizzle)});
          sample(n, result, r6);
          break;
        }
        case D3DSIO_TEXM3x2PAD:
        case D3DSIO_TEXM3x3PAD:
          // A pad must follow the pad of the stage just before it, and a matrix has room for one
          // pad with two rows or two pads with three. An empty list starts a new matrix at
          // whichever stage this is.
          if (!pads_.empty() && (pads_.back() + 1 != n || pads_.size() >= (in.opcode == D3DSIO_TEXM3x2PAD ? 1u : 2u)))
            return Fail(&in, "%s out of sequence", in.info->name);
          // Has to come before push_back: the number of pads so far is the row to write, and row
          // compares it with the list.
          if (!row(int(pads_.size()))) return false;
          pads_.push_back(n);
          padOpcode_ = in.opcode;
          continue;
        case D3DSIO_TEXM3x2TEX:
        case D3DSIO_TEXM3x2DEPTH:
          // The opcode is tested first, so row emits its dot product only when the pads belong to
          // a two-row matrix. Clearing pads_ and padOpcode_ below makes the next matrix start
          // afresh.
          if (padOpcode_ != D3DSIO_TEXM3x2PAD || !row(1)) return Fail(&in, "%s needs texm3x2pad before it", in.info->name);
          if (in.opcode == D3DSIO_TEXM3x2TEX) {
            sample(n, result, r7);
          } else {
            depth(7, 0, 1);  // the two rows' dot products
          }
          pads_.clear();
          padOpcode_ = 0;
          break;
        case D3DSIO_TEXM3x3TEX:
        case D3DSIO_TEXM3x3:
        case D3DSIO_TEXM3x3SPEC:
        case D3DSIO_TEXM3x3VSPEC: {
          // Row 2 completes r7.xyz, the transformed vector that the four forms then use as
          // coordinates, as the result itself or as a normal.
          if (padOpcode_ != D3DSIO_TEXM3x3PAD || !row(2)) return Fail(&in, "%s needs two texm3x3pad before it", in.info->name);
          if (in.opcode == D3DSIO_TEXM3x3TEX) {
            sample(n, result, r7);
          } else if (in.opcode == D3DSIO_TEXM3x3) {
            emit(D3DSIO_MOV, temp(2 + n, 0x7), {r7}, false);
            emit(D3DSIO_MOV, temp(2 + n, 0x8), {one}, false);
            needOne = true;
          } else {
            // The reflection of the eye vector about the normal (u, v, w):
            // 2 N (N.E) / (N.N) - E; the eye is a constant (spec) or the w
            // of the three rows' coordinates (vspec).
            SrcParam eye;
            if (in.opcode == D3DSIO_TEXM3x3SPEC) {
              if (in.srcCount < 2 || in.src[1].regType != D3DSPR_CONST || in.src[1].index >= 8 ||
                  in.src[1].modifier != kModNone)
                return Fail(&in, "texm3x3spec takes its eye vector from c0-c7");
              eye = reg(D3DSPR_CONST, in.src[1].index);
            } else {
              // Collects the eye vector in r9.xyz from the fourth coordinate of each row's stage.
              // With pads at t1 and t2 and the instruction at t3, x, y and z come from t1.w, t2.w
              // and t3.w. This needs pads_, which is cleared only after the switch case has used
              // it.
              for (int k = 0; k < 3; ++k) {
                SrcParam w = coordinate(k < 2 ? pads_[size_t(k)] : n);
                w.swizzle = Replicate(3);
                emit(D3DSIO_MOV, temp(9, 1u << k), {w});
              }
              eye = reg(D3DSPR_TEMP, 9);
            }
            SrcParam negEye = eye;
            negEye.modifier = kModNeg;
            // Example with N = (0, 0, 2) and E = (1, 0, 1): N.E = 2 and N.N = 4, whose reciprocal
            // is 0.25; the product 0.5 is doubled to 1, and r10 = 1 * N - E = (-1, 0, 1). Dividing
            // by N.N makes the length of N irrelevant, so the matrix need not yield a unit normal.
            emit(D3DSIO_DP3, temp(8, 0x1), {r7, eye});
            emit(D3DSIO_DP3, temp(8, 0x2), {r7, r7});
            emit(D3DSIO_RCP, temp(8, 0x2), {reg(D3DSPR_TEMP, 8, Replicate(1))});
            emit(D3DSIO_MUL, temp(8, 0x1), {reg(D3DSPR_TEMP, 8, Replicate(0)), reg(D3DSPR_TEMP, 8, Replicate(1))});
            emit(D3DSIO_ADD, temp(8, 0x1), {reg(D3DSPR_TEMP, 8, Replicate(0)), reg(D3DSPR_TEMP, 8, Replicate(0))});
            emit(D3DSIO_MAD, temp(10, 0x7), {r7, reg(D3DSPR_TEMP, 8, Replicate(0)), negEye});
            sample(n, result, reg(D3DSPR_TEMP, 10));
          }
          pads_.clear();
          padOpcode_ = 0;
          break;
        }
        case D3DSIO_TEXDP3TEX:
          // A 1D read at (coordinates . t#, 0).
          emit(D3DSIO_DP3, temp(7, 0x1), {coordinate(n), value});
          // Mask 0xE writes y, z and w, leaving the dot product in x.
          emit(D3DSIO_MOV, temp(7, 0xE), {zero});
          needZero = true;
          sample(n, result, r7);
          break;
        case D3DSIO_TEXDP3:
          emit(D3DSIO_DP3, result, {coordinate(n), value}, false);
          break;
        default: return Fail(&in, "%s is not run", in.info->name);
      }
      continue;
    }
    if (ins.opcode == D3DSIO_TEXKILL) {
      // The coordinates of t# (1.1-1.3) or r# / t# (1.4), x, y and z.
      const bool coordinates = ins.dst.regType == D3DSPR_TEXTURE;
      // Handled before the general mapping, which would turn t# of 1.1-1.3 into the temporary
      // holding a texture result. Here the register must stay the interpolated coordinates.
      if (coordinates ? ins.dst.index >= coords : !(ps14 && ins.dst.regType == D3DSPR_TEMP && ins.dst.index < temps))
        return Fail(&in, "texkill needs %s", ps14 ? "r# or t#" : "t#");
      ins.dst.writeMask = 0x7;
      push(ins, false);
      continue;
    }
    // Plain arithmetic: the opcode is kept and only the registers are renamed. It is pushed as not
    // internal, so LowerDst applies the result shift and the clamp.
    if (ins.hasDst && !map(in, &ins.dst.regType, &ins.dst.index, true)) return false;
    for (int i = 0; i < ins.srcCount; ++i)
      if (!map(in, &ins.src[i].regType, &ins.src[i].index, false)) return false;
    push(ins, false);
  }
  // The colour is what r0 holds at the end.
  Instruction color;
  // oC0 is the colour output of 2.0. The source is left at its default operand, so this step
  // depends on that default naming r0 unswizzled.
  color.opcode = D3DSIO_MOV;
  color.info = FindOpcode(D3DSIO_MOV);
  color.hasDst = true;
  color.dst.regType = D3DSPR_COLOROUT;
  color.srcCount = 1;
  color.tokenOffset = stream_.tokenCount ? stream_.tokenCount - 1 : 0;
  push(color, false);
  // The constants the rewriting uses, defined first.
  auto define = [&](int index, float value) {
    // Inserted at the front of both vectors to keep them parallel. It happens after the loop, when
    // no further instruction is appended and none has yet been looked up by address.
    Instruction def;
    def.opcode = D3DSIO_DEF;
    def.info = FindOpcode(D3DSIO_DEF);
    def.hasDst = true;
    def.dst.regType = D3DSPR_CONST;
    def.dst.index = index;
    for (DWORD& bits : def.values) std::memcpy(&bits, &value, sizeof value);
    out.instructions.insert(out.instructions.begin(), def);
    internal_.insert(internal_.begin(), 0);
  };
  if (needOne) define(kOne, 1.0f);
  if (needZero) define(kZero, 0.0f);
  // Shaders of 1.x have no dcl for samplers, so the stages sampled are declared here. The texture
  // type is not known from the code, and Lower then treats the read as using three coordinates.
  for (int n = 0; n < 16; ++n)
    if (sampled[n]) prog_->samplers.push_back(SamplerDecl{n, D3DSTT_UNKNOWN});
  return true;
}

// Runs over the whole stream before any instruction is lowered, so a def takes effect wherever it
// stands. Lower skips these four opcodes later, after checking that they are available and that no
// dcl follows an instruction.
bool Builder::CollectDeclarations() {
  for (const Instruction& ins : Input().instructions) {
    if (ins.opcode == D3DSIO_DEF) {
      const DstParam& d = ins.dst;
      if (d.regType != D3DSPR_CONST || d.index >= limits_.consts) return Fail(&ins, "def needs a constant register in range");
      FloatDef fd{d.index, {}};
      std::memcpy(fd.value, ins.values, sizeof fd.value);
      // Stored twice: in the program's list of definitions and in the table LowerSrc inlines from.
      // When a register is defined again, the table holds the later value.
      std::memcpy(defs_[d.index], ins.values, sizeof fd.value);
      defined_[d.index] = true;
      prog_->floatDefs.push_back(fd);
    } else if (ins.opcode == D3DSIO_DEFI) {
      const DstParam& d = ins.dst;
      if (d.regType != D3DSPR_CONSTINT || d.index >= kIntConstants) return Fail(&ins, "defi needs an integer register i0..i15");
      IntDef id{d.index, {}};
      for (int c = 0; c < 4; ++c) id.value[c] = intDefs_[d.index][c] = int(ins.values[c]);
      intDefined_[d.index] = true;
      prog_->intDefs.push_back(id);
    } else if (ins.opcode == D3DSIO_DEFB) {
      const DstParam& d = ins.dst;
      if (d.regType != D3DSPR_CONSTBOOL || d.index >= kBoolConstants) return Fail(&ins, "defb needs a boolean register b0..b15");
      boolDefs_[d.index] = ins.values[0] != 0;
      boolDefined_[d.index] = true;
      prog_->boolDefs.push_back(BoolDef{d.index, BOOL(ins.values[0] != 0)});
    } else if (ins.opcode == D3DSIO_DCL) {
      const DstParam& d = ins.dst;
      if (d.regType == D3DSPR_SAMPLER) {
        if (d.index >= limits_.samplers) return Fail(&ins, "sampler s%d out of range", d.index);
        DWORD type = ins.textureType;
        if (type != D3DSTT_2D && type != D3DSTT_CUBE && type != D3DSTT_VOLUME)
          return Fail(&ins, "unknown sampler texture type");
        prog_->samplers.push_back(SamplerDecl{d.index, D3DSAMPLER_TEXTURE_TYPE(type)});
        continue;
      }
      int in = InputSlot(d.regType, d.index);
      if (in >= 0) {
        // Position and face are not linked to a vertex output: they set a flag and get no entry in
        // the input list.
        if (in == kPsInPosition || in == kPsInFace) {
          (in == kPsInPosition ? prog_->usesPosition : prog_->usesFace) = true;
          continue;
        }
        for (const InputDecl& e : prog_->inputs)
          if (e.slot == in) return Fail(&ins, "input declared twice");
        InputDecl e;
        e.slot = in;
        e.mask = d.writeMask;
        e.centroid = (d.modifiers & 4) != 0;
        e.partialPrecision = (d.modifiers & 2) != 0;
        if (!vertex_ && version_ < 0x300) {
          bool texcoord = d.regType == D3DSPR_TEXTURE;
          // Below 3.0 the register itself tells the semantic, so t2 is texture coordinate 2 and v1
          // is colour 1. From 3.0 on, and for vertex inputs, usage and index come from the dcl
          // token.
          e.usage = texcoord ? kUsageTexCoord : kUsageColor;
          e.usageIndex = BYTE(d.index);
        } else {
          if (ins.usage > 13) return Fail(&ins, "unknown declaration usage %u", ins.usage);
          e.usage = BYTE(ins.usage);
          e.usageIndex = BYTE(ins.usageIndex);
        }
        prog_->inputs.push_back(e);
        continue;
      }
      if (vertex_ && version_ >= 0x300 && d.regType == D3DSPR_OUTPUT && d.index < 12) {
        if (ins.usage > 13) return Fail(&ins, "unknown declaration usage %u", ins.usage);
        // One vs_3_0 output register may carry several semantics as long as their components are
        // disjoint, such as o1.xy and o1.zw. Each then has its own entry with the same slot.
        for (const OutputDecl& e : prog_->outputs)
          if (e.slot == d.index && (e.mask & d.writeMask)) return Fail(&ins, "output components declared twice");
        OutputDecl e;
        e.slot = d.index;
        e.usage = BYTE(ins.usage);
        e.usageIndex = BYTE(ins.usageIndex);
        e.mask = d.writeMask;
        prog_->outputs.push_back(e);
        // The slots found here tell later stages where position, fog and point size lie, since
        // vs_3_0 can put them in any o#. Only usage index 0 counts as the position.
        if (e.usage == kUsagePosition && e.usageIndex == 0) prog_->positionSlot = e.slot;
        if (e.usage == kUsageFog) prog_->fogSlot = e.slot;
        if (e.usage == kUsagePSize) prog_->pointSizeSlot = e.slot;
        continue;
      }
      return Fail(&ins, "register cannot be declared");
    }
  }
  return true;
}

// Resolves one operand in three steps: swizzle and modifier, relative addressing, then the
// register file. Besides filling out it has effects on the program: it raises maxTemp_, sets
// usesPosition and usesFace, and may add an input. Sampler registers pass only when the caller
// allows them, which Lower does for the second operand of a texture read.
bool Builder::LowerSrc(const Instruction& ins, const SrcParam& p, XSrc* out, bool allowSampler) {
  *out = XSrc{};
  out->index = uint16_t(p.index);
  // Two bits per component, x lowest: 0xE4 gives 0, 1, 2, 3 and 0x00 gives x four times.
  for (int c = 0; c < 4; ++c) out->swz[c] = (p.swizzle >> (2 * c)) & 3;
  if (p.modifier > kModNot) return Fail(&ins, "invalid source modifier");
  // A range test, so the modifiers from kModBias to kModX2Neg must stay together in the
  // enumeration.
  const bool legacyMod = p.modifier >= kModBias && p.modifier <= kModX2Neg;  // _bias, _bx2, 1-, _x2
  if (p.modifier != kModNone && p.modifier != kModNeg && p.modifier != kModAbs && p.modifier != kModAbsNeg &&
      p.modifier != kModNot && !(legacy_ && legacyMod))
    return Fail(&ins, "source modifier not available in this version");
  if (legacy_ && (p.modifier == kModAbs || p.modifier == kModAbsNeg)) return Fail(&ins, "_abs needs shader model 2");
  if (legacy_ && (p.modifier == kModX2 || p.modifier == kModX2Neg) && legacy_ < 0x104)
    return Fail(&ins, "_x2 on a source needs ps_1_4");
  if ((p.modifier == kModAbs || p.modifier == kModAbsNeg) && version_ < 0x200)
    return Fail(&ins, "_abs needs shader model 2");
  out->mod = uint8_t(p.modifier);
  if (p.relative.present) {
    if (p.relative.regType == D3DSPR_ADDR) {
      if (!vertex_ || p.relative.index != 0) return Fail(&ins, "relative addressing through a0 is for vertex shaders");
      out->rel = RelKind::A0;
    } else {
      if (version_ < 0x200) return Fail(&ins, "aL needs shader model 2");
      out->rel = RelKind::AL;
    }
    out->relComp = uint8_t(p.relative.component);
  }
  const bool boolish = p.regType == D3DSPR_CONSTBOOL || p.regType == D3DSPR_PREDICATE;
  if (p.modifier == kModNot && !boolish) return Fail(&ins, "! applies to b and p registers only");
  switch (p.regType) {
    case D3DSPR_TEMP:
      if (p.index >= limits_.temps) return Fail(&ins, "r%d out of range", p.index);
      if (out->rel != RelKind::None) return Fail(&ins, "temporary registers cannot be indexed");
      out->file = File::Temp;
      if (p.index > maxTemp_) maxTemp_ = p.index;
      return true;
    case D3DSPR_CONST: {
      if (p.index >= limits_.consts) return Fail(&ins, "c%d out of range", p.index);
      // A constant known now is folded into the instruction, swizzle first and modifier second:
      // with c1.x = 0.25, a _bx2 read of c1.xxxx stores 2 * 0.25 - 1 = -0.5 in each component. A
      // relative read cannot be folded because its register is known only at run time; it stays
      // File::Const, and floatDefs and floatDefined describe the defined registers for it.
      if (out->rel == RelKind::None && defined_[p.index]) {
        out->file = File::Imm;
        for (int c = 0; c < 4; ++c) {
          float v = defs_[p.index][out->swz[c]];
          switch (p.modifier) {
            case kModNeg: v = -v; break;
            case kModAbs: v = v < 0 ? -v : v; break;
            case kModAbsNeg: v = v < 0 ? v : -v; break;
            case kModBias: v = v - 0.5f; break;
            case kModBiasNeg: v = -(v - 0.5f); break;
            case kModSign: v = 2.0f * v - 1.0f; break;
            case kModSignNeg: v = -(2.0f * v - 1.0f); break;
            case kModComp: v = 1.0f - v; break;
            case kModX2: v = 2.0f * v; break;
            case kModX2Neg: v = -2.0f * v; break;
            default: break;
          }
          out->imm[c] = v;
        }
        return true;
      }
      out->file = File::Const;
      return true;
    }
    case D3DSPR_CONSTINT:
      if (p.index >= kIntConstants) return Fail(&ins, "i%d out of range", p.index);
      out->file = File::Int;
      // Integer and boolean constants keep their file and add the value with a flag, so the
      // interpreter can tell a value set by the shader from one that comes from the context.
      if (intDefined_[p.index]) {
        out->defined = true;
        for (int c = 0; c < 4; ++c) out->immInt[c] = intDefs_[p.index][c];
      }
      return true;
    case D3DSPR_CONSTBOOL:
      if (p.index >= kBoolConstants) return Fail(&ins, "b%d out of range", p.index);
      out->file = File::Bool;
      if (boolDefined_[p.index]) {
        out->defined = true;
        out->immInt[0] = boolDefs_[p.index];
      }
      return true;
    case D3DSPR_PREDICATE:
      if (p.index != 0 || version_ < 0x201) return Fail(&ins, "p0 needs shader model 2_x");
      out->file = File::Pred;
      return true;
    case D3DSPR_LOOP:
      if (version_ < 0x200 || (!vertex_ && version_ < 0x300)) return Fail(&ins, "aL not available");
      out->file = File::Loop;
      return true;
    case D3DSPR_SAMPLER:
      if (!allowSampler || p.index >= limits_.samplers) return Fail(&ins, "sampler register not allowed here");
      out->file = File::Sampler;
      return true;
    case D3DSPR_LABEL:
      out->file = File::Label;
      return true;
    case D3DSPR_ADDR:
      if (vertex_) {
        if (p.index != 0) return Fail(&ins, "a%d out of range", p.index);
        out->file = File::Addr;
        return true;
      }
      break;  // D3DSPR_TEXTURE of pixel shaders: an input
    default: break;
  }
  int slot = InputSlot(p.regType, p.index);
  if (slot < 0 && vertex_ && version_ >= 0x300) {
    // vs_3_0 cannot read outputs; everything else is an error too.
  }
  if (slot < 0) return Fail(&ins, "register type %u index %d cannot be read", p.regType, p.index);
  if (out->rel == RelKind::A0) return Fail(&ins, "inputs are indexed through aL only");
  out->file = File::Input;
  out->index = uint16_t(slot);
  if (slot == kPsInPosition) {
    prog_->usesPosition = true;
  } else if (slot == kPsInFace) {
    // vFace is one value: every component the program reads is that value
    // (only x is filled in when a pixel's inputs are set up).
    prog_->usesFace = true;
    for (uint8_t& c : out->swz) c = 0;
  }
  else if (!vertex_ && out->rel == RelKind::None) {
    bool declared = false;
    for (const InputDecl& d : prog_->inputs) declared |= d.slot == slot;
    // Pixel shaders below 3.0 get the input added on first read with the full mask. The rewritten
    // 1.x programs depend on this, as they contain no dcl. In 3.0 the semantic could not be told
    // from the register number, so a dcl is required.
    if (!declared) {
      if (version_ >= 0x300) return Fail(&ins, "input v%d read without dcl", p.index);
      bool texcoord = slot >= kPsInTexCoord0;
      NoteInput(File::Input, slot, texcoord ? kUsageTexCoord : kUsageColor,
                BYTE(texcoord ? slot - kPsInTexCoord0 : slot - kPsInColor0), 0xF);
    }
  }
  return true;
}

// Checks a destination and records what it touches. Temporaries raise maxTemp_, and outputs go
// through NoteOutput, which is how the program learns which colours, depth or vertex outputs are
// written.
bool Builder::LowerDst(const Instruction& ins, const DstParam& p, XDst* out) {
  *out = XDst{};
  out->index = uint16_t(p.index);
  out->mask = uint8_t(p.writeMask);
  out->sat = (p.modifiers & 1) != 0;
  if (p.shift != 0 && !legacy_) return Fail(&ins, "result shift not available in this version");
  if (legacy_ && !Internal(ins)) {
    // Results of pixel shaders 1.x are scaled by the shift and kept in
    // the range of the registers (PixelShader1xMaxValue of the caps).
    if (p.shift < -3 || p.shift > 3) return Fail(&ins, "invalid result shift");
    // The shift is a power of two: 2 gives a factor of 4, -1 gives 0.5 and -3 gives 0.125.
    // Internal steps skip this block and keep the defaults of factor 1 and no clamp, because a dot
    // product or reciprocal on the way may lie outside the range.
    out->scale = p.shift >= 0 ? float(1 << p.shift) : 1.0f / float(1 << -p.shift);
    out->range = kPs1xMaxValue;
  }
  if (p.writeMask == 0) return Fail(&ins, "empty write mask");
  if (p.relative.present) {
    if (!(vertex_ && version_ >= 0x300 && p.regType == D3DSPR_OUTPUT && p.relative.regType == D3DSPR_LOOP))
      return Fail(&ins, "only o[aL] of vs_3_0 can be indexed as a destination");
    out->rel = RelKind::AL;
  }
  switch (p.regType) {
    case D3DSPR_TEMP:
      if (p.index >= limits_.temps) return Fail(&ins, "r%d out of range", p.index);
      out->file = File::Temp;
      if (p.index > maxTemp_) maxTemp_ = p.index;
      return true;
    case D3DSPR_PREDICATE:
      if (p.index != 0 || version_ < 0x201) return Fail(&ins, "p0 needs shader model 2_x");
      out->file = File::Pred;
      return true;
    case D3DSPR_ADDR:
      if (vertex_) {
        if (p.index != 0) return Fail(&ins, "a%d out of range", p.index);
        out->file = File::Addr;
        return true;
      }
      break;
    default: break;
  }
  int slot = OutputSlot(p.regType, p.index);
  if (slot < 0) return Fail(&ins, "register type %u index %d cannot be written", p.regType, p.index);
  out->file = File::Output;
  out->index = uint16_t(slot);
  NoteOutput(p);
  return true;
}

// Turns one instruction into one XInstr, or into none for declarations, definitions and nop. The
// order inside matters: operands are resolved first, and the checks after them look at the
// resolved files. The entry is pushed only when every check has passed. Comments must be filtered
// out by the caller.
bool Builder::Lower(const Instruction& ins) {
  current_ = &ins;
  const OpcodeInfo& info = *ins.info;
  // A 1.x instruction is judged by its original version, while a step made up by the rewriting is
  // judged as 2.0. An rcp is therefore accepted as part of texm3x3spec but not when the program
  // itself contains it.
  if (!OpcodeAvailable(info, vertex_, legacy_ && !Internal(ins) ? legacy_ : version_))
    return Fail(&ins, "instruction not available in %s_%u_%u", vertex_ ? "vs" : "ps", version_ >> 8, version_ & 0xFF);
  if (ins.opcode == D3DSIO_DCL || ins.opcode == D3DSIO_DEF || ins.opcode == D3DSIO_DEFI || ins.opcode == D3DSIO_DEFB) {
    if (sawInstruction_ && ins.opcode == D3DSIO_DCL) return Fail(&ins, "dcl after the first instruction");
    return true;
  }
  if (ins.opcode == D3DSIO_NOP) return true;
  if (ins.coissue) return Fail(&ins, "co-issue not available in this version");
  sawInstruction_ = true;
  XInstr x;
  x.kernel = info.kernel;
  x.flow = IsFlow(info);
  x.legacy = vertex_ && version_ < 0x200;
  x.nsrc = uint8_t(ins.srcCount);
  const bool comparison = ins.opcode == D3DSIO_IFC || ins.opcode == D3DSIO_BREAKC || ins.opcode == D3DSIO_SETP;
  // The control field means different things by opcode: a comparison for ifc, breakc and setp, the
  // read mode for texld. For the rest it must be zero.
  if (comparison) {
    if (ins.control < D3DSPC_GT || ins.control > D3DSPC_LE) return Fail(&ins, "invalid comparison");
    x.control = uint8_t(ins.control);
  } else if (ins.opcode == D3DSIO_TEX) {
    if (ins.control == 0) x.sampleKind = SampleKind::Normal;
    else if (ins.control == (D3DSI_TEXLD_PROJECT >> 16)) x.sampleKind = SampleKind::Projected;
    else if (ins.control == (D3DSI_TEXLD_BIAS >> 16)) x.sampleKind = SampleKind::Bias;
    else return Fail(&ins, "invalid texld mode");
  } else if (ins.control != 0) {
    return Fail(&ins, "unexpected control bits 0x%02x", ins.control);
  }
  if (ins.opcode == D3DSIO_TEXLDL) x.sampleKind = SampleKind::Lod;
  if (ins.opcode == D3DSIO_TEXLDD) x.sampleKind = SampleKind::Grad;

  if (ins.predicated) {
    if (IsFlow(info) && ins.opcode != D3DSIO_CALLNZ && ins.opcode != D3DSIO_BREAKP)
      return Fail(&ins, "flow control cannot be predicated");
    if (ins.predicate.regType != D3DSPR_PREDICATE) return Fail(&ins, "predicate must be p0");
    if (!LowerSrc(ins, ins.predicate, &x.pred)) return false;
    x.predicated = true;
  }
  const bool texture = x.kernel == Kernel::Texld || x.kernel == Kernel::Texldl || x.kernel == Kernel::Texldd;
  for (int i = 0; i < ins.srcCount; ++i)
    if (!LowerSrc(ins, ins.src[i], &x.src[i], texture && i == 1)) return false;

  if (x.kernel == Kernel::Texkill) {
    // The operand is encoded as a destination: it names the register to test.
    const DstParam& d = ins.dst;
    // The register is rebuilt as a source with no swizzle or modifier and resolved into src[0].
    // The number of sources stays as decoded, so code that walks the operands has to treat texkill
    // apart, as MarkTexelChannels does.
    SrcParam p;
    p.regType = d.regType;
    p.index = d.index;
    if (d.regType != D3DSPR_TEMP && InputSlot(d.regType, d.index) < 0) return Fail(&ins, "texkill needs r# or an input");
    // A source token in its place (a swizzle, a modifier) reads as result
    // modifiers and a shift: the wrong form is refused.
    if (d.modifiers || d.shift || d.relative.present) return Fail(&ins, "texkill's operand is a register with a write mask");
    if (!LowerSrc(ins, p, &x.src[0])) return false;
    // The mask tells which components are tested; an empty one means all four. The Null file keeps
    // the register from being taken for something written.
    x.dst.mask = uint8_t(d.writeMask ? d.writeMask : 0xF);
    x.dst.file = File::Null;
    prog_->usesTexkill = true;
  } else if (info.dstCount) {
    if (!LowerDst(ins, ins.dst, &x.dst)) return false;
    if (x.dst.file == File::Addr) {
      // Before 2.0 a0 is loaded with mov. It is given the mova kernel here, and x.legacy tells the
      // interpreter to round down.
      if (ins.opcode == D3DSIO_MOV && version_ < 0x200) x.kernel = Kernel::Mova;
      else if (ins.opcode != D3DSIO_MOVA) return Fail(&ins, "a0 is written with mova");
    } else if (ins.opcode == D3DSIO_MOVA) {
      return Fail(&ins, "mova writes a0");
    }
    if (x.dst.file == File::Pred && ins.opcode != D3DSIO_SETP) return Fail(&ins, "p0 is written with setp");
    if (ins.opcode == D3DSIO_SETP && x.dst.file != File::Pred) return Fail(&ins, "setp writes p0");
  }
  if (texture) {
    if (x.src[1].file != File::Sampler) return Fail(&ins, "texture reads need a sampler register");
    x.sampler = int16_t(x.src[1].index);
    bool declared = false;
    for (const SamplerDecl& s : prog_->samplers)
      if (s.index == x.sampler) {
        declared = true;
        x.coordCount = s.type == D3DSTT_2D ? 2 : 3;  // 3 for the undeclared samplers of ps_1_x
      }
    if (!declared) {
      if (version_ >= 0x200 && !vertex_) return Fail(&ins, "sampler s%d used without dcl", x.sampler);
      return Fail(&ins, "sampler s%d used without dcl", x.sampler);
    }
    if (vertex_ && x.kernel != Kernel::Texldl) return Fail(&ins, "vertex shaders read textures with texldl");
  }
  switch (x.kernel) {
    case Kernel::SinCos:
      if (x.dst.mask & ~3u) return Fail(&ins, "sincos writes x, y or xy");
      break;
    case Kernel::Crs:
      if (x.dst.mask & 8u) return Fail(&ins, "crs writes x, y, z only");
      break;
    case Kernel::M4x3:
    case Kernel::M3x3:
      if (x.dst.mask & 8u) return Fail(&ins, "matrix result has three components");
      break;
    case Kernel::M3x2:
      if (x.dst.mask & 12u) return Fail(&ins, "matrix result has two components");
      break;
    default: break;
  }
  if (x.kernel >= Kernel::M4x4 && x.kernel <= Kernel::M3x2) {
    // Two to four consecutive registers are read from one operand, so its index is the first row.
    // The kernels from M4x4 to M3x2 must stay adjacent in the enumeration for the range tests on
    // them.
    int rows = x.kernel == Kernel::M4x4 || x.kernel == Kernel::M3x4 ? 4 : x.kernel == Kernel::M3x2 ? 2 : 3;
    const XSrc& m = x.src[1];
    int limit = m.file == File::Temp ? limits_.temps : m.file == File::Input ? kVsInputSlots : limits_.consts;
    if (m.file == File::Imm || m.file == File::Const) {
      // Each row is its own constant register: resolve defined rows at run time.
      x.src[1].file = File::Const;
      x.src[1].mod = uint8_t(ins.src[1].modifier);
    }
    // The last row must exist too: in ps_2_0 with 32 constants, a three-row matrix at c30 needs
    // c32 and is refused, while c29 is accepted.
    if (m.rel == RelKind::None && int(ins.src[1].index) + rows > limit) return Fail(&ins, "matrix rows out of range");
    // LowerSrc noted just the first row as used. Without the later rows tempCount could be too
    // small for the matrix.
    if (m.file == File::Temp && ins.src[1].index + rows - 1 > maxTemp_) maxTemp_ = ins.src[1].index + rows - 1;
  }
  // The float constants a run reads from the context (defined ones are
  // inlined), so that a draw copies just those.
  for (int i = 0; i < x.nsrc; ++i) {
    const XSrc& src = x.src[i];
    if (src.file != File::Const) continue;
    const bool matrix = i == 1 && x.kernel >= Kernel::M4x4 && x.kernel <= Kernel::M3x2;
    const int rows = !matrix ? 1 : x.kernel == Kernel::M4x4 || x.kernel == Kernel::M3x4 ? 4 : x.kernel == Kernel::M3x2 ? 2 : 3;
    // Counts registers from c0 up to the highest one read: a four-row matrix at c4 gives 8 and a
    // plain read of c5 gives 6. A relative read may land anywhere, so it claims the whole file.
    // Immediates are skipped, as their value is already in the instruction.
    const int reach = src.rel != RelKind::None ? limits_.consts : int(src.index) + rows;
    if (reach > prog_->floatConstantsRead) prog_->floatConstantsRead = reach < limits_.consts ? reach : limits_.consts;
  }
  if (x.kernel == Kernel::Label) {
    if (ins.src[0].regType != D3DSPR_LABEL) return Fail(&ins, "label needs l#");
    if (labels_.count(ins.src[0].index)) return Fail(&ins, "label l%d defined twice", ins.src[0].index);
    // The size before the push is the index this label instruction is about to get.
    labels_[ins.src[0].index] = int(code_.size());
  }
  if ((x.kernel == Kernel::Call || x.kernel == Kernel::CallNz) && ins.src[0].regType != D3DSPR_LABEL)
    return Fail(&ins, "call needs l#");
  if (x.kernel == Kernel::CallNz && x.src[1].file != File::Bool && x.src[1].file != File::Pred)
    return Fail(&ins, "callnz tests b# or p0");
  if (x.kernel == Kernel::If && x.src[0].file != File::Bool && x.src[0].file != File::Pred)
    return Fail(&ins, "if tests b# or p0");
  if (x.kernel == Kernel::BreakP && x.src[0].file != File::Pred) return Fail(&ins, "breakp tests p0");
  if (x.kernel == Kernel::Loop && (x.src[0].file != File::Loop || x.src[1].file != File::Int))
    return Fail(&ins, "loop needs aL, i#");
  if (x.kernel == Kernel::Rep && x.src[0].file != File::Int) return Fail(&ins, "rep needs i#");
  // IsSimple does not look at the result's factor and range, which 1.x instructions carry, so
  // these are kept off the fast path here. The same holds for simpleDst.
  x.simple = IsSimple(x) && !legacy_;
  x.simpleDst = !x.predicated && x.dst.rel == RelKind::None && (x.dst.file == File::Temp || x.dst.file == File::Output) &&
                !legacy_;
  code_.push_back(x);
  offsets_.push_back(ins.tokenOffset);
  infos_.push_back(&info);
  (IsTexture(info) ? textureSlots_ : arithmeticSlots_) += SlotCount(info, vertex_, version_);
  return true;
}

// Matches if/else/endif, loop/endloop, rep/endrep; points breaks at their loop
// end and calls at their label.
bool Builder::Resolve() {
  // An open block: the instruction that still waits for its target, what kind of end it accepts,
  // and, for loops, the breaks to patch once the end is known.
  struct Open {
    int pc;
    Kernel kind;
    std::vector<int> breaks;
  };
  std::vector<Open> open;
  int loops = 0;
  for (int pc = 0; pc < int(code_.size()); ++pc) {
    XInstr& x = code_[pc];
    resolving_ = offsets_[size_t(pc)];
    switch (x.kernel) {
      case Kernel::If:
      case Kernel::Ifc:
        open.push_back({pc, Kernel::If, {}});
        // Loops share this stack, so they count towards the depth tested here. They also have
        // their own, lower limit.
        if (open.size() > size_t(kMaxIfDepth)) return Fail(nullptr, "if nesting too deep");
        break;
      case Kernel::Else:
        if (open.empty() || open.back().kind != Kernel::If || code_[open.back().pc].target >= 0)
          return Fail(nullptr, "else without if");
        // The else takes over the entry of its if. With if at 2, else at 5 and endif at 8,
        // instruction 2 gets target 5 and instruction 5 gets target 8; without the else, 2 would
        // get 8 directly. The change of kind makes a second else fail.
        code_[open.back().pc].target = pc;
        open.back().kind = Kernel::Else;
        open.back().pc = pc;
        break;
      case Kernel::EndIf:
        if (open.empty() || (open.back().kind != Kernel::If && open.back().kind != Kernel::Else))
          return Fail(nullptr, "endif without if");
        code_[open.back().pc].target = pc;
        open.pop_back();
        break;
      case Kernel::Loop:
      case Kernel::Rep:
        if (++loops > kMaxLoopDepth) return Fail(nullptr, "loops nested too deep");
        open.push_back({pc, x.kernel, {}});
        break;
      case Kernel::EndLoop:
      case Kernel::EndRep: {
        Kernel start = x.kernel == Kernel::EndLoop ? Kernel::Loop : Kernel::Rep;
        if (open.empty() || open.back().kind != start) return Fail(nullptr, "loop end without its start");
        code_[open.back().pc].target = pc;
        // Start and end point at each other, so the loop can go back and can also be skipped: with
        // loop at 3 and endloop at 7, the targets are 7 and 3. Breaks inside go to 7.
        x.target = open.back().pc;
        for (int b : open.back().breaks) code_[b].target = pc;
        open.pop_back();
        --loops;
        break;
      }
      case Kernel::Break:
      case Kernel::BreakC:
      case Kernel::BreakP: {
        int i = int(open.size()) - 1;
        while (i >= 0 && open[i].kind != Kernel::Loop && open[i].kind != Kernel::Rep) --i;
        // The search passes over open if and else blocks, since a break normally sits in one, and
        // stops at the innermost loop or rep.
        if (i < 0) return Fail(nullptr, "break outside a loop");
        open[i].breaks.push_back(pc);
        break;
      }
      case Kernel::Label:
        // With this rule a subroutine starts with no block open, so blocks cannot reach across its
        // beginning.
        if (!open.empty()) return Fail(nullptr, "label inside a block");
        break;
      default: break;
    }
  }
  // Reset so that an unclosed block is reported at the end of the stream and not at the last
  // instruction.
  resolving_ = SIZE_MAX;
  if (!open.empty()) return Fail(nullptr, "block not closed at the end of the shader");
  for (size_t pc = 0; pc < code_.size(); ++pc) {
    XInstr& x = code_[pc];
    if (x.kernel != Kernel::Call && x.kernel != Kernel::CallNz) continue;
    resolving_ = offsets_[pc];
    // Lower has entered the labels of the whole program by now, so calls to subroutines further
    // down are found.
    auto it = labels_.find(x.src[0].index);
    if (it == labels_.end()) return Fail(nullptr, "call to undefined label l%d", x.src[0].index);
    x.target = it->second;
  }
  return true;
}

// The instruction slots a version allows, as the table counts them.
bool Builder::CheckSlots() {
  // ps_2_0 has separate budgets for arithmetic and texture instructions; other versions are held
  // to one total. Pixel shaders 1.x are counted here as well, in their rewritten form, where one
  // matrix instruction may take several slots.
  if (!vertex_ && version_ == 0x200) {
    if (arithmeticSlots_ > 64)
      return Fail(nullptr, "%d arithmetic instruction slots, ps_2_0 allows 64", arithmeticSlots_);
    if (textureSlots_ > 32)
      return Fail(nullptr, "%d texture instructions, ps_2_0 allows 32", textureSlots_);
    return true;
  }
  const int total = arithmeticSlots_ + textureSlots_;
  const int limit = version_ >= 0x300 ? 32768 : version_ == 0x201 ? 512 : version_ == 0x200 ? 256 : 128;
  if (total > limit) return Fail(nullptr, "%d instruction slots, this version allows %d", total, limit);
  return true;
}

// Undoes the unpacking in LowerSrc: {0, 1, 2, 3} gives 0 + 4 + 32 + 192 = 0xE4. ReadMask expects
// the packed form.
uint8_t PackSwizzle(const uint8_t swz[4]) { return uint8_t(swz[0] | swz[1] << 2 | swz[2] << 4 | swz[3] << 6); }

// For each texture read into a temporary of straight-line code, the colour
// channels that a later instruction reads before they are overwritten.
// Programs with flow control keep every channel.
void MarkTexelChannels(std::vector<XInstr>& code, const std::vector<const OpcodeInfo*>& infos) {
  // With branches, loops or calls, the order of the array is not the order of execution, so the
  // forward scan below would prove nothing. The default of all four channels then stays.
  for (const XInstr& x : code)
    if (x.flow) return;
  for (size_t pc = 0; pc < code.size(); ++pc) {
    XInstr& t = code[pc];
    if (t.kernel != Kernel::Texld && t.kernel != Kernel::Texldl && t.kernel != Kernel::Texldd) continue;
    if (t.dst.file != File::Temp || t.dst.rel != RelKind::None) continue;
    const int reg = t.dst.index;
    // live holds the components that still contain the fetched value, read those that some later
    // instruction uses. The scan stops early once everything has been overwritten.
    uint32_t live = t.dst.mask & 0xFu, read = 0;
    for (size_t i = pc + 1; i < code.size() && live; ++i) {
      const XInstr& x = code[i];
      const bool matrix = x.kernel >= Kernel::M4x4 && x.kernel <= Kernel::M3x2;
      // texkill's register is its one source.
      const int sources = x.kernel == Kernel::Texkill ? 1 : x.nsrc;
      for (int s = 0; s < sources && s < 4; ++s) {
        const XSrc& src = x.src[s];
        if (src.file != File::Temp) continue;
        // The test assumes four rows for every matrix kernel. For smaller ones this may keep a
        // channel that is not needed, but it does not drop one that is.
        if (matrix && s == 1 && reg >= src.index && reg < src.index + 4) {
          read |= live;  // a row of the matrix
          continue;
        }
        if (src.index != reg) continue;
        read |= live & ReadMask(*infos[i], s, x.dst.mask, PackSwizzle(src.swz));
      }
      // Sources come before this, because an instruction may read the register it overwrites. A
      // predicated write does not end the life of the value: lanes where the predicate is false
      // keep it.
      if (x.kernel != Kernel::Texkill && !x.predicated && x.dst.file == File::Temp && x.dst.rel == RelKind::None &&
          x.dst.index == reg)
        live &= ~uint32_t(x.dst.mask);
    }
    uint8_t channels = 0;
    // Translates register components into texture channels through the sampler's swizzle: if only
    // x is read later and the swizzle puts alpha in x, the mask is 0x8. A result nobody reads
    // gives 0.
    for (int c = 0; c < 4; ++c)
      if (t.dst.mask >> c & read >> c & 1) channels |= uint8_t(1u << t.src[1].swz[c]);
    t.texelChannels = channels;
  }
}

// Drives the passes in their required order and stops at the first failure, in which case prog_
// may be partly filled and its code is not set. After Resolve and CheckSlots it gathers the facts
// a run needs into an ExecProgram.
bool Builder::Run() {
  if (!CheckVersion()) return false;
  prog_->version = stream_.version;
  prog_->vertex = vertex_;
  prog_->major = int((legacy_ ? legacy_ : version_) >> 8);
  prog_->minor = int((legacy_ ? legacy_ : version_) & 0xFF);
  if (legacy_ && !RewriteLegacyPixel()) return false;
  if (vertex_ && version_ < 0x300) prog_->positionSlot = kVsOutPosition;
  if (!CollectDeclarations()) return false;
  for (const Instruction& ins : Input().instructions) {
    if (ins.opcode == D3DSIO_COMMENT) continue;
    if (!Lower(ins)) return false;
  }
  current_ = nullptr;
  if (!Resolve()) return false;
  if (vertex_ && version_ < 0x300) {
    for (const OutputDecl& d : prog_->outputs) {
      if (d.slot == kVsOutFog) prog_->fogSlot = d.slot;
      if (d.slot == kVsOutPointSize) prog_->pointSizeSlot = d.slot;
    }
    bool writesPosition = false;
    for (const OutputDecl& d : prog_->outputs) writesPosition |= d.slot == kVsOutPosition;
    // The slot was preset before lowering. It is withdrawn when no write to oPos was recorded, so
    // -1 means there is no position.
    if (!writesPosition) prog_->positionSlot = -1;
  }
  if (vertex_ && version_ >= 0x300 && prog_->positionSlot < 0 && !code_.empty())
    return Fail(nullptr, "vs_3_0 shader declares no position output");
  prog_->instructionCount = int(code_.size());
  if (!CheckSlots()) return false;
  // Comes before code_ is moved away, while infos_ still matches it entry by entry.
  MarkTexelChannels(code_, infos_);

  auto decoded = std::make_shared<DecodedProgram>();
  decoded->code = std::move(code_);
  const int consts = vertex_ ? kVsFloatConstants : kPsFloatConstants;
  // One flat array of four floats per register, viewed further down as rows of four. Registers
  // without a definition hold zeros, and floatDefined tells them from a defined zero.
  decoded->floatDefs.assign(size_t(consts) * 4, 0.0f);
  decoded->floatDefined.assign(size_t(consts), 0);
  for (int i = 0; i < consts; ++i)
    if (defined_[i]) {
      std::memcpy(&decoded->floatDefs[size_t(i) * 4], defs_[i], sizeof defs_[i]);
      decoded->floatDefined[size_t(i)] = 1;
    }
  ExecProgram& e = decoded->exec;
  // The pointers in exec refer to vectors of the same DecodedProgram. They hold as long as that
  // object lives and its vectors are not resized, so fill a vector completely before taking its
  // address.
  e.code = decoded->code.data();
  e.count = int(decoded->code.size());
  e.tempCount = maxTemp_ + 1;
  e.constCount = consts;
  e.inputCount = vertex_ ? kVsInputSlots : kPsInputSlots;
  e.outputCount = vertex_ ? kVsOutputSlots : kPsOutputSlots;
  e.vertex = vertex_;
  e.constantRange = legacy_ ? 1.0f : 0.0f;
  e.constantsInRange = legacy_ ? 8 : 0;
  for (const XInstr& x : decoded->code) {
    auto notes = [&e](File f, RelKind rel) {
      e.usesPredicate |= f == File::Pred;
      e.usesAddress |= f == File::Addr || rel == RelKind::A0;
    };
    notes(x.dst.file, x.dst.rel);
    if (x.predicated) notes(File::Pred, RelKind::None);
    // All four operands are scanned whatever nsrc says, which also covers the register of texkill.
    // Unused ones are File::Null and set nothing.
    for (int i = 0; i < 4; ++i) notes(x.src[i].file, x.src[i].rel);
  }
  e.straight = !vertex_ && !e.usesPredicate && !e.usesAddress;
  for (const XInstr& x : decoded->code)
    if (x.flow || x.predicated || x.kernel == Kernel::Texkill || x.kernel == Kernel::Setp ||
        x.kernel == Kernel::Mova || x.dst.rel != RelKind::None)
      e.straight = false;
  if (e.straight) {
    // Every write of a straight program reaches all lanes: a component
    // written before it is read needs no clearing.
    std::vector<uint8_t>& first = decoded->tempsReadFirst;
    // Components written so far, per temporary. Following the code once in order is enough, as a
    // straight program has no jumps.
    std::vector<uint8_t> written(size_t(e.tempCount), 0);
    first.assign(size_t(e.tempCount), 0);
    for (const XInstr& x : decoded->code) {
      const bool matrix = x.kernel >= Kernel::M4x4 && x.kernel <= Kernel::M3x2;
      for (int i = 0; i < x.nsrc && i < 4; ++i) {
        const XSrc& src = x.src[i];
        if (src.file != File::Temp) continue;
        const int rows = matrix && i == 1 ? 4 : 1;
        for (int r = 0; r < rows; ++r) {
          const size_t t = size_t(src.index) + size_t(r);
          // Four rows are assumed for every matrix, so a smaller one near the last temporary can
          // point past the end.
          if (t >= first.size()) continue;
          uint8_t read = 0;
          for (int c = 0; c < 4; ++c) read |= uint8_t(1u << src.swz[c]);
          if (matrix && i == 1) read = 0xF;
          // If r0.xy has been written and r0 is then read with all components, the result is 0xF &
          // ~0x3 = 0xC: z and w must be cleared. The read mask comes from the swizzle alone, so a
          // component the operation ignores may be cleared too.
          first[t] |= read & ~written[t];
        }
      }
      // Noted after the sources, so an instruction that reads and writes the same register still
      // counts as reading it first.
      if (x.kernel != Kernel::Texkill && x.dst.file == File::Temp && size_t(x.dst.index) < written.size())
        written[size_t(x.dst.index)] |= x.dst.mask;
    }
    e.tempsReadFirst = first.data();
  }
  e.floatDefs = reinterpret_cast<const float(*)[4]>(decoded->floatDefs.data());
  e.floatDefined = decoded->floatDefined.data();
  // Comes last because the translation takes the finished exec, with its definitions and
  // tempsReadFirst in place.
  if (e.straight) decoded->translated = TranslateWide(e, &decoded->wide);
  prog_->code = std::move(decoded);
  return true;
}

}  // namespace

// Pass an empty error string, since Fail writes message and token only into an empty one.
// errorToken is set on failure and left alone on success. The Builder is allocated on the heap
// because it contains the full constant tables.
bool BuildProgram(const TokenStream& stream, ShaderProgram* program, std::string* error, size_t* errorToken) {
  auto builder = std::make_unique<Builder>(stream, program, error);
  bool ok = builder->Run();
  if (!ok && errorToken) *errorToken = builder->failToken();
  return ok;
}

// Decodes, checks that the shader is of the kind asked for, and builds. The caller's pointer is
// cleared before decoding and assigned only at the very end, so a failure leaves it null and a
// half-built program is not handed out.
HRESULT ParseShader(const DWORD* tokens, size_t maxTokens, bool vertex, std::shared_ptr<const ShaderProgram>* program,
                    std::string* error) {
  // A null error gets a local string, so the code below can write messages without testing for it.
  std::string scratch;
  if (!error) error = &scratch;
  error->clear();
  if (!program) return D3DERR_INVALIDCALL;
  program->reset();
  TokenStream stream;
  if (FAILED(DecodeTokens(tokens, maxTokens, &stream, error))) return D3DERR_INVALIDCALL;
  if (vertex != IsVertexVersion(stream.version)) {
    *error = vertex ? "not a vertex shader" : "not a pixel shader";
    return D3DERR_INVALIDCALL;
  }
  auto prog = std::make_shared<ShaderProgram>();
  if (!BuildProgram(stream, prog.get(), error)) return D3DERR_INVALIDCALL;
  // Copies just the tokens the decoder consumed, so the program does not depend on the caller's
  // buffer.
  prog->tokens.assign(tokens, tokens + stream.tokenCount);
  *program = std::move(prog);
  return D3D_OK;
}

// For callers that do not know the length: decoding is bounded by kMaxShaderTokens, and the error
// text is discarded.
HRESULT ParseShader(const DWORD* tokens, bool vertex, std::shared_ptr<const ShaderProgram>* program) {
  return ParseShader(tokens, kMaxShaderTokens, vertex, program, nullptr);
}

// Looks at the first token alone and tells whether it is a vertex or pixel version token. A
// version that ParseShader would refuse can still be returned here.
HRESULT GetShaderVersion(const DWORD* tokens, DWORD* version) {
  if (!tokens || !version) return D3DERR_INVALIDCALL;
  if (!IsVertexVersion(tokens[0]) && !IsPixelVersion(tokens[0])) return D3DERR_INVALIDCALL;
  *version = tokens[0];
  return D3D_OK;
}

// The value for a pixel input that no vertex output supplies: 1 for the two colours of pixel
// shaders below 3.0, 0 for the rest. The version test is needed because in 3.0 the slots are plain
// v# numbers and need not mean a colour.
float UnfedInputValue(const ShaderProgram& program, int slot) {
  const bool color = slot == kPsInColor0 || slot == kPsInColor0 + 1;
  return !program.vertex && program.major < 3 && color ? 1.0f : 0.0f;
}

// Pairs inputs with outputs by usage and usage index, not by register number. The result has one
// link per pixel input, in the same order.
std::vector<Link> LinkBySemantic(const std::vector<OutputDecl>& vertexOutputs,
                                 const std::vector<InputDecl>& pixelInputs) {
  std::vector<Link> links;
  for (const InputDecl& in : pixelInputs) {
    // An output slot of -1 stays when nothing matches, marking the input as not supplied. If
    // several outputs share the semantic, the first in the list is taken.
    Link link{-1, in.slot, in.mask, in.centroid};
    for (const OutputDecl& out : vertexOutputs)
      if (out.usage == in.usage && out.usageIndex == in.usageIndex) {
        link.outputSlot = out.slot;
        break;
      }
    links.push_back(link);
  }
  return links;
}

}  // namespace winlin::sh
