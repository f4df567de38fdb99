#include "d3dx9/hlsl/passes.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "d3dbc/opcodes.h"

namespace winlin::hlsl {

using ir::File;
using ir::Inst;
using ir::Op;

namespace {


const sh::OpcodeInfo& Info(Op op) { return *sh::FindOpcode(static_cast<DWORD>(op)); }

// Ops whose destination component k depends only on source component k
// (through the swizzle), so masks may be trimmed and operands remapped.
bool IsComponentwise(Op op) { return Info(op).shape == sh::Shape::Componentwise; }

// Ops whose single-component result is replicated to every written
// component (the mask may be trimmed freely).
bool IsReplicating(Op op) { return Info(op).shape == sh::Shape::Replicating; }

// Which components of source `s` an instruction reads.
uint8_t ReadMask(const Inst& in, int s) {
  const ir::Src& src = in.src[s];
  const uint8_t swizzle = static_cast<uint8_t>(src.swz[0] | src.swz[1] << 2 | src.swz[2] << 4 | src.swz[3] << 6);
  return sh::ReadMask(Info(in.op), s, in.hasDst ? in.dst.mask : 0xF, swizzle);
}

}  // namespace

// Returns -1 when nothing is sampled, otherwise the deepest level found. `deepest` points into
// p.code, so it is valid only until that vector changes. A component's level follows it through
// arithmetic by taking the maximum over the operands it depends on.
int DependentReadDepth(const ir::Program& p, const std::vector<uint8_t>& coordMask, const ir::Inst** deepest) {
  // Per register component: the level of the deepest read its value was
  // computed from, -1 for none. Straight-line code (ps_2_0 has no flow
  // control), so the last write of a component is the value read.
  std::map<std::pair<File, int>, std::array<int, 4>> levels;
  auto level = [&](const ir::Reg& r, int comp) {
    auto it = levels.find({r.file, r.index});
    return it == levels.end() ? -1 : it->second[static_cast<size_t>(comp)];
  };
  int depth = -1;
  *deepest = nullptr;
  for (const Inst& in : p.code) {
    if (!in.hasDst) continue;
    std::array<int, 4> result = {-1, -1, -1, -1};
    if (in.op == Op::Tex || in.op == Op::TexLdl || in.op == Op::TexLdd) {
      const ir::Src& coord = in.src[0];
      // Coordinates that come straight from an input or another non-temporary register are level
      // 0.
      int read = 0;
      if (coord.reg.file == File::Temp || coord.reg.file == File::Phys) {
        uint8_t mask = 0xF;
        size_t sampler = static_cast<size_t>(in.src[1].reg.uniform);
        // Only the coordinate components the sampler uses count, so a deep value left in an unused
        // z or w does not raise the level. Without a known mask all four count.
        if (in.src[1].reg.file == File::Sampler && sampler < coordMask.size()) mask = coordMask[sampler];
        if (in.control != ir::kTexNormal) mask |= 0x8;  // projected or biased: w too
        int from = -1;
        for (int k = 0; k < 4; ++k)
          if (mask & (1u << k)) from = std::max(from, level(coord.reg, coord.swz[k]));
        // A coordinate held in a temporary counts as at least level 1, even if no texture read fed
        // it: from = -1 gives max(-1, 0) + 1 = 1. A coordinate computed from a level 0 read also
        // gives 1, and one from a level 1 read gives 2.
        read = std::max(from, 0) + 1;
      }
      result.fill(read);
      // The strict comparison keeps the first instruction that reaches the greatest depth.
      if (read > depth) depth = read, *deepest = &in;
    } else if (IsComponentwise(in.op)) {
      for (int k = 0; k < 4; ++k)
        for (int s = 0; s < in.nsrc; ++s) result[static_cast<size_t>(k)] = std::max(result[static_cast<size_t>(k)], level(in.src[s].reg, in.src[s].swz[k]));
    } else {
      int all = -1;
      for (int s = 0; s < in.nsrc; ++s) {
        // ReadMask has already applied the swizzle, so k is a register component here and is
        // looked up directly, unlike the lane index in the branch above.
        uint8_t mask = ReadMask(in, s);
        for (int k = 0; k < 4; ++k)
          if (mask & (1u << k)) all = std::max(all, level(in.src[s].reg, k));
      }
      result.fill(all);
    }
    // The levels were computed before this entry is touched, so an instruction that reads its own
    // destination sees the old ones. Components outside the write mask keep the level they had.
    std::array<int, 4>& dst = levels.try_emplace({in.dst.reg.file, in.dst.reg.index}, std::array<int, 4>{-1, -1, -1, -1}).first->second;
    for (int k = 0; k < 4; ++k)
      if (in.dst.mask & (1u << k)) dst[static_cast<size_t>(k)] = result[static_cast<size_t>(k)];
  }
  return depth;
}

// Works on Temp registers, so it has to run before AllocateRegisters. The movs themselves stay in
// the code; once nothing reads them, RemoveDeadCode drops them.
void PropagateCopies(ir::Program& p) {
  // Temporaries written by exactly one plain mov, from a register that is
  // never written (uniforms, literals, inputs) or from a temporary written
  // once, are replaced by that source where they are read.
  std::vector<int> defs(static_cast<size_t>(p.tempCount), 0);
  std::vector<int> defAt(static_cast<size_t>(p.tempCount), -1);
  for (size_t i = 0; i < p.code.size(); ++i) {
    const Inst& in = p.code[i];
    if (in.hasDst && in.dst.reg.file == File::Temp) {
      ++defs[static_cast<size_t>(in.dst.reg.index)];
      defAt[static_cast<size_t>(in.dst.reg.index)] = static_cast<int>(i);
    }
  }
  // Inside a real branch or loop a single def does not dominate later uses
  // outside; only propagate defs made at nesting depth 0.
  std::vector<int> depth(p.code.size(), 0);
  int d = 0;
  for (size_t i = 0; i < p.code.size(); ++i) {
    Op op = p.code[i].op;
    // Closing ops lower the depth before it is recorded and opening ops raise it afterwards, so an
    // If and its EndIf both carry the depth of the code around them.
    if (op == Op::EndIf || op == Op::EndRep || op == Op::EndLoop) --d;
    depth[i] = d;
    if (op == Op::If || op == Op::Ifc || op == Op::Rep || op == Op::Loop) ++d;
  }
  for (size_t i = 0; i < p.code.size(); ++i) {
    Inst& in = p.code[i];
    for (int s = 0; s < in.nsrc; ++s) {
      ir::Src& src = in.src[s];
      // Each round follows one copy, so a chain such as t3 = t2, t2 = t1, t1 = v0 collapses to v0
      // in three rounds. The limit of 8 bounds the work for one operand.
      for (int guard = 0; guard < 8 && src.reg.file == File::Temp; ++guard) {
        size_t t = static_cast<size_t>(src.reg.index);
        if (defs[t] != 1 || defAt[t] < 0 || depth[static_cast<size_t>(defAt[t])] != 0) break;
        const Inst& mv = p.code[static_cast<size_t>(defAt[t])];
        // A saturating mov changes the value, so it is not a copy. A relatively addressed source
        // also depends on its index temporary still holding the same value at the read, which is
        // not tracked here.
        if (mv.op != Op::Mov || mv.dst.sat || mv.src[0].reg.relTemp >= 0) break;
        // The mov must come before the reader in program order, otherwise its value is not there
        // yet.
        if (static_cast<size_t>(defAt[t]) >= i) break;
        const ir::Src& from = mv.src[0];
        if (from.reg.file == File::Temp) {
          size_t u = static_cast<size_t>(from.reg.index);
          // Testing the count first also guards the index: exactly one definition means defAt[u]
          // is not -1.
          if (defs[u] != 1 || depth[static_cast<size_t>(defAt[u])] != 0) break;
        }
        // Definitions are counted for temporaries only, so a reload of an address register between
        // the mov and the read would go unnoticed.
        if (from.reg.file == File::Addr || from.reg.file == File::IntConst) break;
        // Every component read must have been written by the mov.
        uint8_t reads = ReadMask(in, s);
        if ((reads & mv.dst.mask) != reads) break;
        if (from.abs && src.neg) {
          // -|x| stays expressible.
        }
        ir::Src n = from;
        // Swizzles compose from the outside in. With mov t, v.yzxw and a read of t.zzzz, each lane
        // takes from.swz[2] = 0, so the read becomes v.xxxx.
        for (int k = 0; k < 4; ++k) n.swz[k] = from.swz[src.swz[k]];
        n.neg = src.abs ? false : (src.neg != from.neg);
        n.abs = src.abs || from.abs;
        if (src.abs && from.neg) n.neg = false;
        if (src.abs && !from.abs && src.neg) n.neg = true;
        src = n;
      }
    }
  }
}

namespace {

bool IsControlFlow(Op op) {
  switch (op) {
    case Op::If: case Op::Ifc: case Op::Else: case Op::EndIf: case Op::Loop: case Op::EndLoop: case Op::Rep:
    case Op::EndRep: case Op::Break: case Op::BreakC: case Op::TexKill: return true;
    default: return false;
  }
}

// Instructions a vertex shader may aim at an output register.
bool WritesOutputs(Op op) {
  switch (op) {
    case Op::Mov: case Op::Add: case Op::Mad: case Op::Mul: case Op::Dp3: case Op::Dp4: case Op::Min: case Op::Max:
    case Op::Slt: case Op::Sge: case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log: case Op::Expp: case Op::Logp:
    case Op::Frc: case Op::Lit: case Op::Dst: case Op::Pow: case Op::Abs: return true;
    default: return false;
  }
}

bool ReadsTemp(const Inst& in, int t) {
  auto reads = [&](const ir::Src& s) {
    return (s.reg.file == File::Temp && s.reg.index == t) || s.reg.relTemp == t;
  };
  for (int s = 0; s < in.nsrc; ++s)
    if (reads(in.src[s])) return true;
  if (in.predicated && reads(in.pred)) return true;
  return in.hasDst && in.dst.reg.relTemp == t;
}

}  // namespace

void WriteOutputsDirectly(ir::Program& p, const Profile& profile) {
  // mov oN, rT where rT is computed for that mov alone: the instructions
  // that compute it write oN themselves (vertex shaders; pixel shaders
  // write their colours by mov).
  if (profile.pixel) return;
  std::vector<bool> gone(p.code.size(), false);
  for (size_t i = 0; i < p.code.size(); ++i) {
    const Inst& mv = p.code[i];
    const ir::Src& from = mv.src[0];
    if (mv.op != Op::Mov || mv.dst.reg.file != File::Output || mv.dst.sat || mv.predicated ||
        from.reg.file != File::Temp || from.neg || from.abs || from.reg.relTemp >= 0)
      continue;
    bool identity = true;
    for (int k = 0; k < 4; ++k)
      if ((mv.dst.mask & (1u << k)) && from.swz[k] != k) identity = false;
    if (!identity) continue;
    const int t = from.reg.index;
    std::vector<size_t> defs;
    uint8_t covered = 0;
    bool ok = true;
    for (size_t j = 0; j < p.code.size() && ok; ++j) {
      if (j == i || gone[j]) continue;
      const Inst& in = p.code[j];
      if (ReadsTemp(in, t)) ok = false;
      if (in.hasDst && in.dst.reg.file == File::Temp && in.dst.reg.index == t) {
        ok = j < i && !in.predicated && WritesOutputs(in.op) && (in.dst.mask & ~mv.dst.mask) == 0;
        defs.push_back(j);
        covered |= in.dst.mask;
      }
    }
    if (!ok || defs.empty() || covered != mv.dst.mask) continue;
    // Straight-line code from the first def, and no other write of those
    // output components in between.
    for (size_t j = defs.front(); j < i && ok; ++j) {
      const Inst& in = p.code[j];
      if (gone[j]) continue;
      if (IsControlFlow(in.op)) ok = false;
      if (in.hasDst && in.dst.reg.file == File::Output && in.dst.reg.index == mv.dst.reg.index &&
          (in.dst.mask & mv.dst.mask))
        ok = false;
    }
    if (!ok) continue;
    for (size_t j : defs) p.code[j].dst.reg = mv.dst.reg;
    gone[i] = true;
  }
  std::vector<Inst> kept;
  for (size_t i = 0; i < p.code.size(); ++i)
    if (!gone[i]) kept.push_back(p.code[i]);
  p.code = std::move(kept);
}

// Repeats until a round changes nothing, since a deleted instruction or a narrowed mask may leave
// its own sources unread. Liveness is per component over the whole program, not per position: one
// read anywhere keeps the writes of that component, and a temporary read only by its own update
// stays.
void RemoveDeadCode(ir::Program& p) {
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<uint8_t> read(static_cast<size_t>(p.tempCount), 0);
    for (const Inst& in : p.code) {
      for (int s = 0; s < in.nsrc; ++s) {
        if (in.src[s].reg.file == File::Temp) read[static_cast<size_t>(in.src[s].reg.index)] |= ReadMask(in, s);
        // An index temporary used for relative addressing is live in the one component that
        // supplies the index.
        if (in.src[s].reg.relTemp >= 0) read[static_cast<size_t>(in.src[s].reg.relTemp)] |= static_cast<uint8_t>(1u << in.src[s].reg.relComp);
      }
    }
    std::vector<Inst> kept;
    kept.reserve(p.code.size());
    for (Inst& in : p.code) {
      if (in.hasDst && in.dst.reg.file == File::Temp) {
        uint8_t used = read[static_cast<size_t>(in.dst.reg.index)] & in.dst.mask;
        if (!used) {
          changed = true;
          continue;
        }
        // With mask 0xF and only x and y read, the mask becomes 0x3, which also shrinks what
        // ReadMask reports for the sources in the next round. Other ops keep their full mask, as
        // their result depends on more than the lanes kept.
        if (used != in.dst.mask && (IsComponentwise(in.op) || IsReplicating(in.op))) {
          in.dst.mask = used;
          changed = true;
        }
      }
      kept.push_back(in);
    }
    // A setp whose predicate no instruction reads before the next setp.
    for (size_t i = kept.size(); i-- > 0;) {
      if (kept[i].op != Op::Setp) continue;
      bool read = false;
      for (size_t j = i + 1; j < kept.size() && kept[j].op != Op::Setp && !read; ++j) read = kept[j].predicated;
      if (!read) {
        kept.erase(kept.begin() + static_cast<long>(i));
        changed = true;
      }
    }
    // Empty flow-control bodies go too.
    std::vector<Inst> tidy;
    // `tidy` acts as a stack, so nested empty branches collapse in one sweep: once an inner If and
    // EndIf are gone, the outer EndIf finds its own If on top. An empty Else is removed even if
    // the first branch has code; in that case the EndIf is kept.
    for (Inst& in : kept) {
      if (!tidy.empty() && in.op == Op::EndIf && tidy.back().op == Op::Else) {
        tidy.pop_back();
        if (!tidy.empty() && (tidy.back().op == Op::Ifc || tidy.back().op == Op::If)) {
          tidy.pop_back();
          changed = true;
          continue;
        }
        tidy.push_back(in);
        changed = true;
        continue;
      }
      if (!tidy.empty() && in.op == Op::EndIf && (tidy.back().op == Op::Ifc || tidy.back().op == Op::If)) {
        tidy.pop_back();
        changed = true;
        continue;
      }
      tidy.push_back(in);
    }
    p.code = std::move(tidy);
  }
}

namespace {

// Only lanes set in `relevant` must match a form. For a dp3 operand (0x7), yzxx passes as yzxw
// because w is ignored, whereas yx over two lanes (0x3) matches no form. A single relevant lane is
// always accepted, through one of the replicate forms.
bool AllowedPs20Swizzle(const uint8_t swz[4], uint8_t relevant) {
  static const uint8_t forms[][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3},
                                     {1, 2, 0, 3}, {2, 0, 1, 3}, {3, 2, 1, 0}};
  for (const auto& f : forms) {
    bool ok = true;
    for (int k = 0; k < 4; ++k)
      if ((relevant & (1u << k)) && swz[k] != f[k]) ok = false;
    if (ok) return true;
  }
  return false;
}

// Gives operand lanes before the swizzle, where ReadMask gives register components after it.
// ToTemp uses these lanes directly as the write mask of its mov.
uint8_t SwizzleRelevance(const Inst& in, int s) {
  switch (in.op) {
    case Op::Dp3: case Op::Crs: case Op::Nrm: return 0x7;
    case Op::Dp2Add: return s == 2 ? 0x1 : 0x3;
    case Op::Dp4: case Op::Tex: case Op::TexLdl: case Op::TexLdd: case Op::TexKill: return 0xF;
    case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log: case Op::Pow: case Op::SinCos: case Op::Ifc:
    case Op::BreakC: return 0x1;
    default: return in.hasDst ? in.dst.mask : 0xF;
  }
}

struct Legalizer {
  ir::Program& p;
  const Profile& prof;
  std::vector<Inst> out;

  int NewTemp() { return p.tempCount++; }

  // Moves the components an instruction reads from `src` into a new
  // temporary (identity swizzle afterwards).
  ir::Src ToTemp(const ir::Src& src, uint8_t relevant, bool keepModifiers) {
    int t = NewTemp();
    bool arbitrary = prof.arbitrarySwizzle;
    if (arbitrary || AllowedPs20Swizzle(src.swz, relevant)) {
      Inst mv;
      mv.op = Op::Mov;
      mv.dst.reg.file = File::Temp;
      mv.dst.reg.index = t;
      mv.dst.mask = relevant;
      mv.src[0] = src;
      if (keepModifiers) mv.src[0].neg = mv.src[0].abs = false;
      mv.nsrc = 1;
      out.push_back(mv);
    } else {
      // The lanes that read their own component in one mov (.xyzw), then
      // one replicate mov per distinct source component of the others.
      uint8_t own = 0;
      for (int k = 0; k < 4; ++k)
        if ((relevant & (1u << k)) && src.swz[k] == k) own |= static_cast<uint8_t>(1u << k);
      if (own && (own & (own - 1))) {  // two lanes or more
        Inst mv;
        mv.op = Op::Mov;
        mv.dst.reg.file = File::Temp;
        mv.dst.reg.index = t;
        mv.dst.mask = own;
        mv.src[0] = src;
        for (int k = 0; k < 4; ++k) mv.src[0].swz[k] = static_cast<uint8_t>(k);
        if (keepModifiers) mv.src[0].neg = mv.src[0].abs = false;
        mv.nsrc = 1;
        out.push_back(mv);
      } else {
        own = 0;
      }
      for (int c = 0; c < 4; ++c) {
        uint8_t mask = 0;
        for (int k = 0; k < 4; ++k)
          if ((relevant & (1u << k)) && !(own & (1u << k)) && src.swz[k] == c) mask |= static_cast<uint8_t>(1u << k);
        if (!mask) continue;
        Inst mv;
        mv.op = Op::Mov;
        mv.dst.reg.file = File::Temp;
        mv.dst.reg.index = t;
        mv.dst.mask = mask;
        mv.src[0] = src;
        for (int k = 0; k < 4; ++k) mv.src[0].swz[k] = static_cast<uint8_t>(c);
        if (keepModifiers) mv.src[0].neg = mv.src[0].abs = false;
        mv.nsrc = 1;
        out.push_back(mv);
      }
    }
    ir::Src r;
    r.reg.file = File::Temp;
    r.reg.index = t;
    if (keepModifiers) {
      r.neg = src.neg;
      r.abs = src.abs;
    }
    return r;
  }

  void Run() {
    for (Inst in : p.code) {
      // Texture instructions: coordinates in r# (or t# in ps_2_x) with no
      // swizzle or modifier.
      if (in.op == Op::Tex || in.op == Op::TexLdd || in.op == Op::TexLdl || in.op == Op::TexKill) {
        ir::Src& c = in.src[0];
        bool identity = c.swz[0] == 0 && c.swz[1] == 1 && c.swz[2] == 2 && c.swz[3] == 3;
        bool okFile = c.reg.file == File::Temp ||
                      (c.reg.file == File::Input && prof.pixel && prof.major < 3 && IsTexCoordInput(c.reg.index));
        if (prof.major >= 3) okFile = c.reg.file == File::Temp || c.reg.file == File::Input || c.reg.file == File::Uniform;
        // texkill's operand is a destination token: a register with a write
        // mask, no swizzle, never a constant.
        bool kill = in.op == Op::TexKill;
        if (kill && prof.major >= 3) okFile = c.reg.file == File::Temp || c.reg.file == File::Input;
        if (!okFile || (!identity && (prof.major < 3 || kill)) || c.neg || c.abs || c.reg.relTemp >= 0)
          c = ToTemp(c, 0xF, false);
        for (int s = 2; s < in.nsrc; ++s) LegalizeSwizzle(in, s);
      } else {
        for (int s = 0; s < in.nsrc; ++s) LegalizeSwizzle(in, s);
      }
      LimitConstants(in);
      out.push_back(in);
    }
    p.code = std::move(out);
  }

  bool IsTexCoordInput(int index) const {
    // A negative or out-of-range index yields false, which sends the coordinate through a
    // temporary.
    return index >= 0 && static_cast<size_t>(index) < p.inputs.size() && p.inputs[static_cast<size_t>(index)].usage == ir::kTexCoord;
  }

  void LegalizeSwizzle(Inst& in, int s) {
    if (prof.arbitrarySwizzle) return;
    ir::Src& src = in.src[s];
    // Samplers and integer constants cannot be the source of a mov, so they are left in place.
    if (src.reg.file == File::Sampler || src.reg.file == File::IntConst) return;
    uint8_t rel = SwizzleRelevance(in, s);
    if (!AllowedPs20Swizzle(src.swz, rel)) src = ToTemp(src, rel, true);
  }

  // Vertex shaders read at most one constant register per instruction
  // (and vs_1_1 one input register).
  void LimitConstants(Inst& in) {
    if (prof.pixel) return;
    auto isConst = [](const ir::Src& s) { return s.reg.file == File::Uniform || s.reg.file == File::Literal; };
    // Pass 0 limits constants, with uniforms and literals counted together; pass 1 limits inputs
    // and runs only below major version 2.
    for (int pass = 0; pass < 2; ++pass) {
      bool wantInput = pass == 1;
      if (wantInput && prof.major >= 2) break;
      const ir::Src* first = nullptr;
      for (int s = 0; s < in.nsrc; ++s) {
        ir::Src& src = in.src[s];
        bool match = wantInput ? src.reg.file == File::Input : isConst(src);
        if (!match) continue;
        if (!first) {
          first = &src;
          continue;
        }
        // Reading the same register again is allowed. A mad of c0, c1 and c0 keeps both c0
        // operands and moves only c1 to a temporary.
        if (src.reg == first->reg) continue;
        src = ToTemp(src, SwizzleRelevance(in, s), true);
      }
    }
  }
};

}  // namespace

// Raises p.tempCount for the temporaries it adds; AllocateRegisters sizes its tables from that
// count, so the two must stay in step.
void Legalize(ir::Program& p, const Profile& profile) { Legalizer{p, profile, {}}.Run(); }

// Maps temporaries to physical registers by live range and returns how many registers were used.
// Nothing is spilled and no limit is enforced here. Afterwards the code holds Phys registers in
// place of Temp ones.
int AllocateRegisters(ir::Program& p) {
  size_t n = static_cast<size_t>(p.tempCount);
  // A range runs from the first to the last instruction that touches the temporary; -1 marks one
  // that is never touched and gets no register.
  std::vector<int> first(n, -1), last(n, -1);
  auto touch = [&](int t, int i) {
    size_t u = static_cast<size_t>(t);
    if (first[u] < 0 || i < first[u]) first[u] = i;
    if (i > last[u]) last[u] = i;
  };
  for (size_t i = 0; i < p.code.size(); ++i) {
    const Inst& in = p.code[i];
    int at = static_cast<int>(i);
    if (in.hasDst && in.dst.reg.file == File::Temp) touch(in.dst.reg.index, at);
    for (int s = 0; s < in.nsrc; ++s) {
      if (in.src[s].reg.file == File::Temp) touch(in.src[s].reg.index, at);
      if (in.src[s].reg.relTemp >= 0) touch(in.src[s].reg.relTemp, at);
    }
  }
  // A temporary live at the top of a loop, or written in one iteration and
  // read in the next, stays live to the loop's end.
  std::vector<std::pair<int, int>> loops;
  std::vector<int> open;
  for (size_t i = 0; i < p.code.size(); ++i) {
    Op op = p.code[i].op;
    if (op == Op::Rep || op == Op::Loop) open.push_back(static_cast<int>(i));
    if ((op == Op::EndRep || op == Op::EndLoop) && !open.empty()) {
      loops.push_back({open.back(), static_cast<int>(i)});
      open.pop_back();
    }
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (auto [s, e] : loops)
      for (size_t t = 0; t < n; ++t)
        if (first[t] >= 0 && first[t] < s && last[t] > s && last[t] < e) {
          // A temporary first touched at 2 and last at 6, with a loop from 4 to 9, is kept until
          // 9. Otherwise another temporary could take its register at 7 and destroy the value
          // before the next iteration reads it.
          last[t] = e;
          changed = true;
        }
  }
  // Scalar temporaries (one component written and read) share registers,
  // one component each; the others take a whole register.
  std::vector<bool> scalar(n, true);
  for (const Inst& in : p.code) {
    if (in.hasDst && in.dst.reg.file == File::Temp) {
      size_t t = static_cast<size_t>(in.dst.reg.index);
      // Only these ops can have their result moved to another lane by changing the mask and
      // swizzles; a texture read, for example, ties each lane to a fixed channel.
      bool movable = IsComponentwise(in.op) || IsReplicating(in.op);
      if (in.dst.mask != 0x1 || !movable) scalar[t] = false;
    }
    for (int s = 0; s < in.nsrc; ++s) {
      if (in.src[s].reg.file == File::Temp && (ReadMask(in, s) & ~1u)) scalar[static_cast<size_t>(in.src[s].reg.index)] = false;
      // The rewriting below changes swizzles but not relComp, so an index temporary must keep its
      // component and takes a whole register.
      if (in.src[s].reg.relTemp >= 0) scalar[static_cast<size_t>(in.src[s].reg.relTemp)] = false;
    }
  }
  // Linear scan in program order over components of registers.
  std::vector<int> phys(n, -1), slot(n, 0);
  std::vector<std::array<int, 4>> busyUntil;  // per physical register and component
  std::vector<std::vector<size_t>> startsAt(p.code.size());
  for (size_t t = 0; t < n; ++t)
    if (first[t] >= 0) startsAt[static_cast<size_t>(first[t])].push_back(t);
  int used = 0;
  for (size_t i = 0; i < p.code.size(); ++i) {
    const Inst& in = p.code[i];
    // A result may share the register of a source that dies here only for
    // componentwise instructions.
    bool share = IsComponentwise(in.op);
    int at = static_cast<int>(i);
    // If a source is last read at 5 and the result starts at 5, an add may reuse that register,
    // but a crs may not, since its destination must differ from its sources.
    auto freeAt = [&](int until, size_t t) { return until < at || (share && until == at && first[t] == at); };
    for (size_t t : startsAt[i]) {
      int chosenReg = -1, chosenSlot = 0;
      // First fit from the lowest register keeps the count small; the initial -1 in a new entry
      // makes it free at any position.
      for (size_t r = 0; r < busyUntil.size() && chosenReg < 0; ++r) {
        if (scalar[t]) {
          for (int c = 0; c < 4; ++c)
            if (freeAt(busyUntil[r][static_cast<size_t>(c)], t)) {
              chosenReg = static_cast<int>(r);
              chosenSlot = c;
              break;
            }
        } else {
          bool all = true;
          for (int c = 0; c < 4; ++c) all = all && freeAt(busyUntil[r][static_cast<size_t>(c)], t);
          if (all) chosenReg = static_cast<int>(r);
        }
      }
      if (chosenReg < 0) {
        busyUntil.push_back({-1, -1, -1, -1});
        chosenReg = static_cast<int>(busyUntil.size() - 1);
      }
      phys[t] = chosenReg;
      slot[t] = chosenSlot;
      auto& busy = busyUntil[static_cast<size_t>(chosenReg)];
      // A scalar reserves only its own component, leaving the other three open to later scalars. A
      // full temporary blocks all four.
      if (scalar[t]) busy[static_cast<size_t>(chosenSlot)] = last[t];
      else busy = {last[t], last[t], last[t], last[t]};
      used = std::max(used, chosenReg + 1);
    }
  }
  // Scalars placed in another component: move the written component and the
  // swizzles that read it.
  for (Inst& in : p.code) {
    if (in.hasDst && in.dst.reg.file == File::Temp) {
      size_t t = static_cast<size_t>(in.dst.reg.index);
      if (scalar[t] && slot[t] != 0) {
        int c = slot[t];
        // A scalar in slot 2 is written with mask 0x4. Replicating ops need no change to their
        // sources, as they give the same value in whichever lane is written.
        in.dst.mask = static_cast<uint8_t>(1u << c);
        // One lane is written: each source replicates the component it read
        // (a replicate swizzle is valid in every profile).
        if (IsComponentwise(in.op))
          for (int s = 0; s < in.nsrc; ++s)
            for (int k = 1; k < 4; ++k) in.src[s].swz[k] = in.src[s].swz[0];
        // The predicate is tested per lane, so the new lane has to test the component that lane x
        // tested before.
        if (in.predicated)
          for (int k = 1; k < 4; ++k) in.pred.swz[k] = in.pred.swz[0];
      }
    }
    for (int s = 0; s < in.nsrc; ++s) {
      if (in.src[s].reg.file != File::Temp) continue;
      size_t t = static_cast<size_t>(in.src[s].reg.index);
      if (!scalar[t] || slot[t] == 0) continue;
      // Reads of a scalar use component 0 only, so with slot 2 a swizzle of xxxx becomes zzzz.
      // Entries other than 0 belong to lanes the instruction does not use.
      for (int k = 0; k < 4; ++k)
        if (in.src[s].swz[k] == 0) in.src[s].swz[k] = static_cast<uint8_t>(slot[t]);
    }
  }
  // Renaming comes last because the scalar and slot tables above are indexed by temporary number,
  // which is lost once a register becomes Phys.
  std::vector<Inst> code;
  for (Inst& in : p.code) {
    if (in.hasDst && in.dst.reg.file == File::Temp) {
      in.dst.reg.file = File::Phys;
      in.dst.reg.index = phys[static_cast<size_t>(in.dst.reg.index)];
    }
    for (int s = 0; s < in.nsrc; ++s) {
      if (in.src[s].reg.file == File::Temp) {
        in.src[s].reg.file = File::Phys;
        in.src[s].reg.index = phys[static_cast<size_t>(in.src[s].reg.index)];
      }
      if (in.src[s].reg.relTemp >= 0) in.src[s].reg.relTemp = phys[static_cast<size_t>(in.src[s].reg.relTemp)];
    }
    // A copy of a register onto itself is left out.
    if (in.op == Op::Mov && in.dst.reg.file == File::Phys && in.src[0].reg == in.dst.reg && !in.src[0].neg &&
        !in.src[0].abs && !in.dst.sat) {
      // Such copies arise when a mov's result takes over the register of its dying source. Only
      // written lanes matter: r0.xy from r0.xyzw is dropped, while r0.xy from r0.yxzw swaps values
      // and stays.
      bool same = true;
      for (int k = 0; k < 4; ++k)
        if ((in.dst.mask & (1u << k)) && in.src[0].swz[k] != k) same = false;
      if (same) continue;
    }
    code.push_back(in);
  }
  p.code = std::move(code);
  return used;
}

void CountSlots(const ir::Program& p, const Profile& prof, int* arithmetic, int* texture) {
  int a = 0, t = 0;
  const unsigned version = static_cast<unsigned>(prof.major << 8 | prof.minor);
  for (const Inst& in : p.code) {
    const sh::OpcodeInfo& info = Info(in.op);
    const int slots = sh::SlotCount(info, !prof.pixel, version);
    (sh::IsTexture(info) && prof.maxTexSlots ? t : a) += slots;
  }
  *arithmetic = a;
  *texture = t;
}

}  // namespace winlin::hlsl
