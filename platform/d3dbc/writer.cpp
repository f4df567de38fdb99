/*
 * Builds a shader's token stream and its constant table, and reads such a table back. The other
 * emitting calls fill an Instruction and pass it to Add, which checks operands, remembers the
 * first mismatch and encodes into one vector that begins with the version token; Finish returns a
 * copy closed by the end token. A constant table is laid out as bytes linked by offsets and
 * written as a comment. FindConstantTable stops at the first instruction that is not a comment, so
 * the table has to be added before the code.
 */
#include "d3dbc/writer.h"

#include <algorithm>
#include <cstring>

#include "d3dbc/opcodes.h"

namespace winlin::sh {

DstParam MakeDst(DWORD regType, int index, DWORD writeMask, DWORD modifiers) {
  DstParam d;
  d.regType = regType;
  d.index = index;
  d.writeMask = writeMask;
  d.modifiers = modifiers;
  return d;
}

SrcParam MakeSrc(DWORD regType, int index, uint8_t swizzle, DWORD modifier) {
  SrcParam s;
  s.regType = regType;
  s.index = index;
  s.swizzle = swizzle;
  s.modifier = modifier;
  return s;
}

BytecodeWriter::BytecodeWriter(DWORD versionToken) : version_(versionToken) { tokens_.push_back(versionToken); }

void BytecodeWriter::Add(const Instruction& instruction) {
  // Once an error is stored the later checks are skipped, so error() tells of the first one. The
  // instruction is encoded in either case, so callers must look at ok() before they use the
  // stream.
  if (instruction.opcode != D3DSIO_COMMENT && error_.empty()) {
    const OpcodeInfo* info = FindOpcode(instruction.opcode);
    // Opcodes with special parameter tokens skip the operand check. For the others a destination
    // must be present exactly when the table has one, and the source count must be the one for
    // this shader version.
    const bool special = SpecialParameterTokens(instruction.opcode) > 0;
    if (!info) {
      error_ = "unknown opcode " + std::to_string(instruction.opcode);
    } else if (!special && (instruction.hasDst != (info->dstCount > 0) ||
                            instruction.srcCount != SourceCount(*info, VersionNumber(version_)))) {
      error_ = std::string(info->name) + ": operand count does not match the instruction";
    }
  }
  EncodeInstruction(version_, instruction, &tokens_);
}

namespace {

Instruction MakeInstruction(DWORD opcode, DWORD control, std::initializer_list<SrcParam> srcs) {
  Instruction ins;
  ins.opcode = opcode;
  ins.info = FindOpcode(opcode);
  ins.control = control;
  for (const SrcParam& s : srcs)
    if (ins.srcCount < 4) ins.src[ins.srcCount++] = s;
  return ins;
}

}  // namespace

void BytecodeWriter::Op(DWORD opcode, const DstParam& dst, std::initializer_list<SrcParam> srcs, DWORD control) {
  Instruction ins = MakeInstruction(opcode, control, srcs);
  ins.hasDst = true;
  ins.dst = dst;
  Add(ins);
}

void BytecodeWriter::Op(DWORD opcode, std::initializer_list<SrcParam> srcs, DWORD control) {
  Add(MakeInstruction(opcode, control, srcs));
}

void BytecodeWriter::Predicated(const SrcParam& predicate, DWORD opcode, const DstParam& dst,
                                std::initializer_list<SrcParam> srcs, DWORD control) {
  Instruction ins = MakeInstruction(opcode, control, srcs);
  ins.predicated = true;
  ins.predicate = predicate;
  ins.hasDst = true;
  ins.dst = dst;
  Add(ins);
}

void BytecodeWriter::Dcl(DWORD usage, DWORD usageIndex, const DstParam& reg) {
  Instruction ins;
  ins.opcode = D3DSIO_DCL;
  ins.usage = usage;
  ins.usageIndex = usageIndex;
  ins.hasDst = true;
  ins.dst = reg;
  Add(ins);
}

void BytecodeWriter::DclSampler(int index, D3DSAMPLER_TEXTURE_TYPE type) {
  Instruction ins;
  ins.opcode = D3DSIO_DCL;
  ins.textureType = DWORD(type);
  ins.hasDst = true;
  ins.dst = MakeDst(D3DSPR_SAMPLER, index);
  Add(ins);
}

void BytecodeWriter::Def(int index, float x, float y, float z, float w) {
  Instruction ins;
  ins.opcode = D3DSIO_DEF;
  ins.hasDst = true;
  ins.dst = MakeDst(D3DSPR_CONST, index);
  // Copies the bits instead of converting the number: 1.0f must reach the stream as 0x3F800000,
  // where a cast to DWORD would give 1.
  float v[4] = {x, y, z, w};
  std::memcpy(ins.values, v, sizeof v);
  Add(ins);
}

void BytecodeWriter::DefI(int index, int x, int y, int z, int w) {
  Instruction ins;
  ins.opcode = D3DSIO_DEFI;
  ins.hasDst = true;
  ins.dst = MakeDst(D3DSPR_CONSTINT, index);
  ins.values[0] = DWORD(x);
  ins.values[1] = DWORD(y);
  ins.values[2] = DWORD(z);
  ins.values[3] = DWORD(w);
  Add(ins);
}

void BytecodeWriter::DefB(int index, bool value) {
  Instruction ins;
  ins.opcode = D3DSIO_DEFB;
  ins.hasDst = true;
  ins.dst = MakeDst(D3DSPR_CONSTBOOL, index);
  ins.values[0] = value ? 1 : 0;
  Add(ins);
}

void BytecodeWriter::Comment(const std::vector<DWORD>& payload) {
  Instruction ins;
  ins.opcode = D3DSIO_COMMENT;
  ins.comment = payload;
  Add(ins);
}

void BytecodeWriter::ConstantTable(const ConstantTableDesc& table) { Comment(EncodeConstantTable(table)); }

std::vector<DWORD> BytecodeWriter::Finish() {
  // The end token goes onto a copy, so tokens_ and size() leave it out.
  std::vector<DWORD> out = tokens_;
  out.push_back(D3DPS_END());
  return out;
}

// ---------------------------------------------------------------------------
// Constant table. Layout after the fourcc (all offsets from the header):
//   header  { Size, Creator, Version, Constants, ConstantInfo, Flags, Target }
//   constant infos  { Name, RegisterSet:16, RegisterIndex:16, RegisterCount:16,
//                     Reserved:16, TypeInfo, DefaultValue } per constant
//   type infos      { Class:16, Type:16, Rows:16, Columns:16, Elements:16,
//                     StructMembers:16, StructMemberInfo }
//   member infos    { Name, TypeInfo }
//   strings (zero-terminated) and default values (floats)

namespace {

constexpr size_t kHeaderSize = 28;
constexpr size_t kConstantInfoSize = 20;
constexpr size_t kTypeInfoSize = 16;
constexpr size_t kMemberInfoSize = 8;

// Grows a byte buffer and hands out offsets instead of pointers, because a later Reserve or String
// may move the storage. New bytes are zero, so fields left unwritten read as 0. Put32 and Put16 do
// not grow the buffer: their range must already be reserved.
class Blob {
 public:
  size_t size() const { return bytes_.size(); }
  size_t Reserve(size_t n) {
    size_t at = bytes_.size();
    bytes_.resize(at + n, 0);
    return at;
  }
  void Put32(size_t at, DWORD v) { std::memcpy(&bytes_[at], &v, 4); }
  void Put16(size_t at, WORD v) { std::memcpy(&bytes_[at], &v, 2); }
  size_t String(const std::string& s) {
    size_t at = Reserve(s.size() + 1);
    std::memcpy(&bytes_[at], s.c_str(), s.size() + 1);
    return at;
  }
  // Rounds up to a multiple of 4 after a string of any length: 29 bytes become 32, and 32 stay 32.
  void Align4() { bytes_.resize((bytes_.size() + 3) & ~size_t(3), 0); }
  std::vector<BYTE> bytes_;
};

// Returns the offset of the type record, with its members placed after it. In a table with one
// constant the first record lands at 28 + 20 = 48; if it has two members, their array takes 64 to
// 79 and the first member's type starts at 80.
size_t WriteType(Blob& b, const CtabType& t) {
  size_t at = b.Reserve(kTypeInfoSize);
  b.Put16(at + 0, t.typeClass);
  b.Put16(at + 2, t.type);
  b.Put16(at + 4, t.rows);
  b.Put16(at + 6, t.columns);
  b.Put16(at + 8, t.elements);
  b.Put16(at + 10, WORD(t.members.size()));
  if (!t.members.empty()) {
    // The whole array is reserved before the recursion, since its entries must be adjacent while
    // nested types and names vary in length.
    size_t members = b.Reserve(kMemberInfoSize * t.members.size());
    b.Put32(at + 12, DWORD(members));
    for (size_t i = 0; i < t.members.size(); ++i) {
      size_t type = WriteType(b, t.members[i].type);
      size_t name = b.String(t.members[i].name);
      b.Align4();
      b.Put32(members + i * kMemberInfoSize, DWORD(name));
      b.Put32(members + i * kMemberInfoSize + 4, DWORD(type));
    }
  }
  return at;
}

class BlobReader {
 public:
  BlobReader(const BYTE* p, size_t n) : p_(p), n_(n) {}
  bool Get32(size_t at, DWORD* v) const {
    // Testing at first keeps n_ - at from wrapping. With n_ = 28, offset 24 leaves 4 bytes and is
    // read, while 25 leaves 3 and fails.
    if (at > n_ || n_ - at < 4) return false;
    std::memcpy(v, p_ + at, 4);
    return true;
  }
  bool Get16(size_t at, WORD* v) const {
    if (at > n_ || n_ - at < 2) return false;
    std::memcpy(v, p_ + at, 2);
    return true;
  }
  bool String(size_t at, std::string* s) const {
    if (at >= n_) return false;
    const void* end = std::memchr(p_ + at, 0, n_ - at);
    if (!end) return false;
    s->assign(reinterpret_cast<const char*>(p_ + at), static_cast<const BYTE*>(end) - (p_ + at));
    return true;
  }
  size_t size() const { return n_; }

 private:
  const BYTE* p_;
  size_t n_;
};

// `budget` counts down the type records still to be read: members may
// share a type record, and a table of a few hundred bytes whose members
// point at one another would otherwise expand to billions of them.
bool ReadType(const BlobReader& r, size_t at, CtabType* t, int depth, size_t* budget) {
  WORD members = 0;
  DWORD memberInfo = 0;
  // The outermost type has depth 0, so 17 nested levels are accepted. A record that names itself
  // as a member ends here instead of recursing without limit.
  if (depth > 16 || *budget == 0) return false;
  --*budget;
  if (!r.Get16(at, &t->typeClass) || !r.Get16(at + 2, &t->type) || !r.Get16(at + 4, &t->rows) ||
      !r.Get16(at + 6, &t->columns) || !r.Get16(at + 8, &t->elements) || !r.Get16(at + 10, &members) ||
      !r.Get32(at + 12, &memberInfo))
    return false;
  t->members.clear();
  for (WORD i = 0; i < members; ++i) {
    DWORD name, type;
    if (!r.Get32(memberInfo + i * kMemberInfoSize, &name) || !r.Get32(memberInfo + i * kMemberInfoSize + 4, &type))
      return false;
    CtabType::Member m;
    if (!r.String(name, &m.name) || !ReadType(r, type, &m.type, depth + 1, budget)) return false;
    t->members.push_back(std::move(m));
  }
  return true;
}

}  // namespace

std::vector<DWORD> EncodeConstantTable(const ConstantTableDesc& table) {
  Blob b;
  b.Reserve(kHeaderSize);
  size_t infos = b.Reserve(kConstantInfoSize * table.constants.size());
  for (size_t i = 0; i < table.constants.size(); ++i) {
    const CtabConstant& c = table.constants[i];
    size_t at = infos + i * kConstantInfoSize;
    size_t type = WriteType(b, c.type);
    size_t name = b.String(c.name);
    b.Align4();
    // Offset 0 is the header and cannot be a default value, so 0 marks a constant without one.
    // DecodeConstantTable reads four floats per register, so a constant with registerCount 2 needs
    // 8 values here to read back the same.
    size_t defaults = 0;
    if (!c.defaultValue.empty()) {
      defaults = b.Reserve(c.defaultValue.size() * 4);
      std::memcpy(&b.bytes_[defaults], c.defaultValue.data(), c.defaultValue.size() * 4);
    }
    b.Put32(at + 0, DWORD(name));
    b.Put16(at + 4, c.registerSet);
    b.Put16(at + 6, c.registerIndex);
    b.Put16(at + 8, c.registerCount);
    b.Put32(at + 12, DWORD(type));
    b.Put32(at + 16, DWORD(defaults));
  }
  size_t target = b.String(table.target);
  size_t creator = b.String(table.creator);
  b.Align4();
  // The header is filled last because the creator and target offsets are not known earlier. Its
  // first field is the header's own size, not the table's.
  b.Put32(0, DWORD(kHeaderSize));
  b.Put32(4, DWORD(creator));
  b.Put32(8, table.version);
  b.Put32(12, DWORD(table.constants.size()));
  b.Put32(16, DWORD(infos));
  b.Put32(20, table.flags);
  b.Put32(24, DWORD(target));
  std::vector<DWORD> out(1 + b.size() / 4);
  out[0] = kCtabFourCC;
  std::memcpy(out.data() + 1, b.bytes_.data(), b.size());
  return out;
}

// count is in DWORDs with the fourcc included, so the least accepted is 1 + 28 / 4 = 8. A failure
// after the header checks can leave *table partly filled, so use its contents only when true is
// returned.
bool DecodeConstantTable(const DWORD* payload, size_t count, ConstantTableDesc* table) {
  if (!payload || count < 1 + kHeaderSize / 4 || payload[0] != kCtabFourCC) return false;
  BlobReader r(reinterpret_cast<const BYTE*>(payload + 1), (count - 1) * 4);
  DWORD size, creator, version, constants, infos, flags, target;
  if (!r.Get32(0, &size) || !r.Get32(4, &creator) || !r.Get32(8, &version) || !r.Get32(12, &constants) ||
      !r.Get32(16, &infos) || !r.Get32(20, &flags) || !r.Get32(24, &target))
    return false;
  // Bounds the loop by what could fit: an info takes 20 bytes, so a table of 100 bytes may claim
  // at most 5 constants.
  if (size < kHeaderSize || constants > r.size() / kConstantInfoSize) return false;
  *table = ConstantTableDesc{};
  table->version = version;
  table->flags = flags;
  // An offset of 0 means the string is absent, and the field stays empty.
  if (creator && !r.String(creator, &table->creator)) return false;
  if (target && !r.String(target, &table->target)) return false;
  // One type record per byte of the table is far more than any table
  // holds, shared records counted each time they are used.
  size_t budget = std::max<size_t>(4096, r.size());
  for (DWORD i = 0; i < constants; ++i) {
    size_t at = infos + size_t(i) * kConstantInfoSize;
    DWORD name, type, defaults;
    CtabConstant c;
    if (!r.Get32(at, &name) || !r.Get16(at + 4, &c.registerSet) || !r.Get16(at + 6, &c.registerIndex) ||
        !r.Get16(at + 8, &c.registerCount) || !r.Get32(at + 12, &type) || !r.Get32(at + 16, &defaults))
      return false;
    if (!r.String(name, &c.name) || !ReadType(r, type, &c.type, 0, &budget)) return false;
    if (defaults) {
      size_t n = size_t(c.registerCount) * 4;
      // Dividing the remaining bytes avoids an overflow in n * 4. The check comes before the
      // resize, so a false register count cannot cause a large allocation.
      if (defaults > r.size() || (r.size() - defaults) / 4 < n) return false;
      c.defaultValue.resize(n);
      if (n) std::memcpy(c.defaultValue.data(), reinterpret_cast<const BYTE*>(payload + 1) + defaults, n * 4);
    }
    table->constants.push_back(std::move(c));
  }
  return true;
}

const DWORD* FindConstantTable(const DWORD* tokens, size_t maxTokens, size_t* count) {
  if (!tokens || maxTokens < 2) return nullptr;
  size_t pos = 1;
  // Comments come before the first instruction; a constant table is one of them.
  while (pos < maxTokens && (tokens[pos] & D3DSI_OPCODE_MASK) == D3DSIO_COMMENT) {
    size_t size = (tokens[pos] & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
    // pos is below maxTokens, so the subtraction cannot wrap. With 10 tokens and pos 1, a comment
    // of 8 DWORDs still fits and one of 9 is refused.
    if (size > maxTokens - pos - 1) return nullptr;
    if (size >= 1 && tokens[pos + 1] == kCtabFourCC) {
      if (count) *count = size;
      return tokens + pos + 1;
    }
    pos += 1 + size;
  }
  return nullptr;
}

}  // namespace winlin::sh
