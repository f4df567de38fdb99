// Reading an fx_2_0 binary. Layout (offsets in the data block are counted
// from byte 8, where the block starts):
//   tag, size of the data block
//   data block: names and strings (length-prefixed), types, initial values
//   counts: parameters, techniques, (a count the loader does not need), objects
//   parameters: type, value, flags, annotations
//   techniques: name, annotations, passes: name, annotations, states
//   object data: (object, size, bytes): strings, shaders of parameters
//   resources: (technique or -1, pass or parameter, element, state, usage,
//     size, bytes): the shader of a state (usage 0), the parameter a state
//     names or the expression that computes it (usage 1), the array element
//     an expression picks (usage 2)
// Objects (strings, textures, samplers' textures, shaders) are numbered; a
// value of an object type is its object's number.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/preshader.h"
#include "d3dx9/fx/state_table.h"

namespace winlin::fx {

namespace {

// Turns the bytes of a compiled effect into an EffectDesc. EffectReader walks the sections front
// to back with one moving offset and fetches types and values from the data block by the offsets
// its records hold. Values that name objects are first queued as pointers with object numbers,
// because the bytes come later in the input; ReadResource and then Resolve fill them in, so the
// description's elements must not move in between. Reader does the bounds checks: its first
// failure sticks and later reads give zero or null, so callers can read several words and test
// ok() once.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr size_t kBase = 8;  // where the data block starts
constexpr int kMaxDepth = 8;  // nesting of struct types

// A bounds-checked view of the caller's bytes. It makes no copy of them, so the buffer must
// outlive the reader and the pointers that Bytes returns.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : d_(data), n_(size) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t size() const { return n_; }

  void Fail(size_t offset, const std::string& what) {
    // Only the first failure is kept, since the zeros returned after it would lead to further
    // complaints that hide the real cause. The text starts with the offset and so is never empty,
    // which lets ok() test error_ alone.
    if (!ok()) return;
    char b[32];
    std::snprintf(b, sizeof b, "offset 0x%zx: ", offset);
    error_ = b + what;
  }
  // A word at a file offset; 0 (and the failure) when past the end.
  uint32_t Word(size_t at, const char* what) {
    if (!ok()) return 0;
    // Testing at > n_ first keeps n_ - at from wrapping around. With 10 bytes, a word at 8 fails
    // because only 2 remain, and one at 12 fails on the first test.
    if (at > n_ || n_ - at < 4) {
      Fail(at, std::string(what) + " lies past the end of the effect");
      return 0;
    }
    uint32_t w;
    // Copied rather than read through a cast pointer, as an offset from the input need not be a
    // multiple of four.
    std::memcpy(&w, d_ + at, 4);
    return w;
  }
  // A file offset for an offset into the data block.
  size_t Data(uint32_t offset) const { return kBase + size_t(offset); }
  // A length-prefixed string of the data block.
  std::string String(uint32_t offset, const char* what) {
    size_t at = Data(offset);
    uint32_t len = Word(at, what);
    if (!ok()) return {};
    // Word has already shown that four bytes exist at this offset, so the subtraction cannot wrap.
    if (len > n_ - at - 4) {
      Fail(at, std::string(what) + " of " + std::to_string(len) + " bytes runs past the end of the effect");
      return {};
    }
    const char* s = reinterpret_cast<const char*>(d_ + at + 4);
    // The length the writer stores counts the closing zero, so the text stops at the first zero. A
    // string without one ends at its length.
    return std::string(s, strnlen(s, len));
  }
  const uint8_t* Bytes(size_t at, size_t count, const char* what) {
    if (!ok()) return nullptr;
    // Null comes back only after a failure; a count of zero is accepted even at the very end of
    // the input.
    if (at > n_ || count > n_ - at) {
      Fail(at, std::string(what) + " of " + std::to_string(count) + " bytes runs past the end of the effect");
      return nullptr;
    }
    return d_ + at;
  }

 private:
  const uint8_t* d_;
  size_t n_;
  std::string error_;
};

// Binary types: numeric types give (columns, rows) of their registers;
// column-major matrices are kept as the row-major matrix of their registers.
bool ReadType(Reader& r, uint32_t offset, TypeDesc* t, int depth, size_t* end) {
  // Five words (20 bytes) are common to all types. A numeric class adds two words; a struct adds a
  // member count and then its members in line, each in this same form. `end` receives the offset
  // just past the type, which is how the next member is found; callers that read a lone type pass
  // null.
  size_t at = r.Data(offset);
  uint32_t type = r.Word(at, "a type"), cls = r.Word(at + 4, "a type");
  uint32_t name = r.Word(at + 8, "a type"), semantic = r.Word(at + 12, "a type");
  uint32_t elements = r.Word(at + 16, "a type");
  if (!r.ok()) return false;
  if (type > D3DXPT_VERTEXSHADER || cls > D3DXPC_STRUCT) {
    r.Fail(at, "type " + std::to_string(type) + " of class " + std::to_string(cls) + " is not a parameter type");
    return false;
  }
  // The element count is bounded before any value size is worked out from it.
  if (elements > r.size()) {
    r.Fail(at + 16, "an array of " + std::to_string(elements) + " elements is longer than the effect");
    return false;
  }
  t->type = static_cast<D3DXPARAMETER_TYPE>(type);
  t->elements = elements;
  // Offset 0 stands for no name or no semantic, and the field is left empty.
  if (name) t->name = r.String(name, "a name");
  if (semantic) t->semantic = r.String(semantic, "a semantic");
  at += 20;
  if (cls <= D3DXPC_MATRIX_COLUMNS) {
    uint32_t a = r.Word(at, "a type"), b = r.Word(at + 4, "a type");
    at += 8;
    if (!r.ok()) return false;
    if (a < 1 || a > 4 || b < 1 || b > 4) {
      r.Fail(at - 8, "a numeric type of " + std::to_string(b) + " x " + std::to_string(a) + " components");
      return false;
    }
    // Here a is the first word (columns) and b the second (rows), both describing registers. A
    // file type of class MATRIX_ROWS with a = 4 and b = 3 becomes a column-major matrix of 4 rows
    // and 3 columns: three registers of four components, one per column. TypeWords in the writer
    // makes the opposite swap, and the two must change together.
    if (cls == D3DXPC_MATRIX_ROWS) {
      t->cls = D3DXPC_MATRIX_COLUMNS, t->rows = a, t->cols = b;
    } else if (cls == D3DXPC_MATRIX_COLUMNS) {
      t->cls = D3DXPC_MATRIX_ROWS, t->rows = b, t->cols = a;
    } else {
      t->cls = static_cast<D3DXPARAMETER_CLASS>(cls), t->rows = b, t->cols = a;
    }
  } else {
    t->cls = static_cast<D3DXPARAMETER_CLASS>(cls);
  }
  if (cls == D3DXPC_STRUCT) {
    uint32_t members = r.Word(at, "a struct type");
    at += 4;
    if (!r.ok()) return false;
    // A member needs at least its 20 fixed bytes, so 100 remaining bytes hold no more than 5
    // members. The depth test bounds the recursion: a struct at depth 8 is refused, so structs
    // nest at most eight deep, the outermost included.
    if (depth >= kMaxDepth || members > (r.size() - at) / 20) {
      r.Fail(at - 4, "a struct of " + std::to_string(members) + " members cannot be read");
      return false;
    }
    for (uint32_t i = 0; i < members && r.ok(); ++i) {
      t->members.emplace_back();
      // `at` is a file offset but ReadType takes one relative to the data block, so kBase comes
      // off here and Data adds it back. The call then moves `at` past the member just read.
      if (!ReadType(r, static_cast<uint32_t>(at - kBase), &t->members.back(), depth + 1, &at)) return false;
    }
    // Each member is at most as many words as the effect has bytes, so
    // these products cannot overflow before they are checked.
    if (t->ElementWords() > r.size() || t->ElementWords() * t->Count() > r.size()) {
      r.Fail(r.Data(offset), "a struct of more values than the effect has bytes");
      return false;
    }
  }
  if (end) *end = at;
  return r.ok();
}

// The words of a value from the binary's register order into the
// description's (row by row of the declared type).
void ReorderIn(const TypeDesc& t, const uint32_t* in, std::vector<uint32_t>* out) {
  // Column-major matrices arrive column by column. For 2 rows and 3 columns, input words 0 to 5 go
  // out as 0, 2, 4 for the first row and 1, 3, 5 for the second. Struct members are handled one
  // after another, each by its own type. Words are appended, so the caller starts with an empty
  // list.
  size_t per = t.ElementWords();
  for (uint32_t e = 0; e < t.Count(); ++e) {
    const uint32_t* src = in + e * per;
    if (t.cls == D3DXPC_MATRIX_COLUMNS) {
      for (uint32_t row = 0; row < t.rows; ++row)
        for (uint32_t col = 0; col < t.cols; ++col) out->push_back(src[col * t.rows + row]);
    } else if (t.cls == D3DXPC_STRUCT) {
      size_t at = 0;
      for (const TypeDesc& m : t.members) {
        ReorderIn(m, src + at, out);
        at += m.Words();
      }
    } else {
      out->insert(out->end(), src, src + per);
    }
  }
}

// The characters of a byte range up to its first zero.
std::string Chars(const uint8_t* bytes, size_t size) {
  // The range need not contain a zero; without one the whole range is the text.
  if (!bytes || !size) return {};
  const char* s = reinterpret_cast<const char*>(bytes);
  return std::string(s, strnlen(s, size));
}

// What the object data section gave for one object number. `has` is set even by a record of zero
// bytes, so Resolve tests both fields before it makes a shader.
struct Object {
  std::vector<uint8_t> bytes;
  bool has = false;
};

// Meant for a single Read: the queues below are never cleared, and they point into the description
// being filled.
class EffectReader {
 public:
  EffectReader(const uint8_t* data, size_t size) : r_(data, size) {}

  bool Read(EffectDesc* out) {
    if (r_.Word(0, "the tag") != kEffectBinaryTag) {
      r_.Fail(0, "not an fx_2_0 effect (its tag is not 0xfeff0901)");
      return false;
    }
    // The size counts from the end of the 8-byte head, so a data block of 100 bytes puts the
    // counts at offset 108. The third count, at + 8, is passed over.
    size_t at = r_.Data(r_.Word(4, "the size of the data block"));
    uint32_t params = r_.Word(at, "the parameter count"), techniques = r_.Word(at + 4, "the technique count");
    uint32_t objects = r_.Word(at + 12, "the object count");
    at += 16;
    if (!r_.ok()) return false;
    // A parameter record has at least 16 bytes and a technique record at least 12, so a 160-byte
    // input cannot claim more than 10 parameters. The limits come before the resize and reserves
    // below, which keeps a damaged count from asking for memory out of proportion to the input.
    if (params > r_.size() / 16 || techniques > r_.size() / 12 || objects > r_.size()) {
      r_.Fail(at - 16, "counts of " + std::to_string(params) + " parameters, " + std::to_string(techniques) +
                           " techniques and " + std::to_string(objects) + " objects do not fit the effect");
      return false;
    }
    objects_.resize(objects);
    desc_ = out;
    // Values keep pointers to their parameters and states: no reallocation.
    desc_->params.reserve(params);
    desc_->techniques.reserve(techniques);
    for (uint32_t i = 0; i < params && r_.ok(); ++i) {
      desc_->params.emplace_back();
      ReadParam(&at, &desc_->params.back(), true);
    }
    for (uint32_t i = 0; i < techniques && r_.ok(); ++i) {
      desc_->techniques.emplace_back();
      ReadTechnique(&at, &desc_->techniques.back());
    }
    if (!r_.ok()) return false;
    uint32_t datas = r_.Word(at, "the object data count"), resources = r_.Word(at + 4, "the resource count");
    at += 8;
    if (datas > r_.size() / 8 || resources > r_.size() / 24) {
      r_.Fail(at - 8, "counts of object data and resources do not fit the effect");
      return false;
    }
    for (uint32_t i = 0; i < datas && r_.ok(); ++i) {
      uint32_t id = r_.Word(at, "object data"), size = r_.Word(at + 4, "object data");
      const uint8_t* bytes = r_.Bytes(at + 8, size, "object data");
      // Object numbers index objects_ directly, so the number has to be checked before the
      // assignment. A second record for the same object replaces the first.
      if (r_.ok() && id >= objects_.size()) r_.Fail(at, "data for object " + std::to_string(id) + ", which is not there");
      if (!r_.ok()) return false;
      objects_[id].bytes.assign(bytes, bytes + size);
      objects_[id].has = true;
      // The bytes are padded to whole words but the stored size is not: 5 bytes move the offset by
      // 8 + 8.
      at += 8 + (size_t(size) + 3) / 4 * 4;
    }
    for (uint32_t i = 0; i < resources && r_.ok(); ++i) ReadResource(&at);
    if (!r_.ok()) return false;
    // This waits until the resources are read, because they take precedence over object data for a
    // state. It must not run after a failure, since a queued entry may then hold an object number
    // that is out of range.
    return Resolve();
  }

  const std::string& error() const { return r_.error(); }

 private:
  // A value for a type at a data-block offset: numeric words, object
  // numbers, or sampler states.
  void ReadValue(const TypeDesc& t, uint32_t offset, ParamDesc* p) {
    size_t at = r_.Data(offset);
    if (t.IsSampler()) {
      for (uint32_t e = 0; e < t.Count() && r_.ok(); ++e) {
        uint32_t count = r_.Word(at, "the state count of a sampler");
        at += 4;
        // A state record takes 16 bytes. The min keeps the subtraction from wrapping when a failed
        // read has left `at` past the end.
        if (count > (r_.size() - std::min(at, r_.size())) / 16) {
          r_.Fail(at - 4, "a sampler of " + std::to_string(count) + " states does not fit the effect");
          return;
        }
        // Adding an element may reallocate the outer list, but that moves the inner vectors and
        // leaves their states where they are, so pointers already queued to earlier states stay
        // good.
        p->samplers.emplace_back(count);
        for (uint32_t s = 0; s < count && r_.ok(); ++s) ReadState(&at, &p->samplers.back()[s], true);
      }
      return;
    }
    if (t.IsObject()) {
      for (uint32_t e = 0; e < t.Count() && r_.ok(); ++e) {
        uint32_t id = r_.Word(at + 4 * e, "an object number");
        if (r_.ok() && id >= objects_.size()) r_.Fail(at + 4 * e, "object " + std::to_string(id) + " is not there");
        // One entry is queued per array element, so that Resolve knows which slot of the parameter
        // the object fills.
        objectRefs_.push_back({p, e, id});
      }
      return;
    }
    size_t words = t.Words();
    const uint8_t* bytes = r_.Bytes(at, words * 4, "a value");
    if (!bytes) return;
    std::vector<uint32_t> raw(words);
    std::memcpy(raw.data(), bytes, words * 4);
    p->words.clear();
    ReorderIn(t, raw.data(), &p->words);
  }

  void ReadAnnotations(size_t* at, uint32_t count, std::vector<ParamDesc>* out) {
    if (count > (r_.size() - std::min(*at, r_.size())) / 8) {
      r_.Fail(*at, std::to_string(count) + " annotations do not fit the effect");
      return;
    }
    // ReadValue may queue a pointer to an annotation, so this list must not reallocate while it
    // grows.
    out->reserve(count);
    for (uint32_t i = 0; i < count && r_.ok(); ++i) {
      uint32_t type = r_.Word(*at, "an annotation"), value = r_.Word(*at + 4, "an annotation");
      *at += 8;
      out->emplace_back();
      ParamDesc* a = &out->back();
      if (ReadType(r_, type, &a->type, 0, nullptr)) ReadValue(a->type, value, a);
    }
  }

  void ReadParam(size_t* at, ParamDesc* p, bool top) {
    uint32_t type = r_.Word(*at, "a parameter"), value = r_.Word(*at + 4, "a parameter");
    uint32_t flags = r_.Word(*at + 8, "a parameter"), annotations = r_.Word(*at + 12, "a parameter");
    size_t start = *at;
    *at += 16;
    if (!r_.ok()) return;
    if (!ReadType(r_, type, &p->type, 0, nullptr)) return;
    // Void is accepted only on a struct, whose members carry types of their own.
    if (p->type.type == D3DXPT_VOID && p->type.cls != D3DXPC_STRUCT) {
      r_.Fail(start, "parameter '" + p->type.name + "' has no type");
      return;
    }
    // Only the shared and literal bits are kept; other flag bits are dropped.
    p->flags = flags & (D3DX_PARAMETER_SHARED | D3DX_PARAMETER_LITERAL);
    ReadValue(p->type, value, p);
    ReadAnnotations(at, annotations, &p->annotations);
  }

  void ReadState(size_t* at, StateDesc* s, bool inSampler) {
    s->op = r_.Word(*at, "a state");
    s->index = r_.Word(*at + 4, "a state");
    uint32_t type = r_.Word(*at + 8, "a state"), value = r_.Word(*at + 12, "a state");
    size_t start = *at;
    *at += 16;
    if (!r_.ok()) return;
    const StateInfo* info = StateOfOp(s->op);
    // The operation must be in the state table, and within a sampler it must also be of the
    // sampler or texture kind. The table entry is null for an unknown operation, so that test
    // comes first.
    if (!info || (inSampler && info->kind != StateKind::Sampler && info->kind != StateKind::Texture)) {
      r_.Fail(start, "state " + std::to_string(s->op) + " is not a state " + (inSampler ? "of a sampler" : "of a pass"));
      return;
    }
    // The stored index has no use inside a sampler, where the writer puts kSamplerBlockIndex.
    if (inSampler) s->index = 0;
    if (!ReadType(r_, type, &s->type, 0, nullptr)) return;
    if (s->type.IsObject()) {
      // Resolved with the objects and resources; remember which object it is.
      uint32_t id = r_.Word(r_.Data(value), "the object of a state");
      if (r_.ok() && id >= objects_.size()) r_.Fail(r_.Data(value), "object " + std::to_string(id) + " is not there");
      stateObjects_.push_back({s, id});
      // Provisional: a resource may turn this state into a parameter name or an array selection,
      // and otherwise Resolve settles it as a shader or null.
      s->kind = ValueKind::Shader;
      return;
    }
    // ReadValue works on a ParamDesc, so a local one carries the words across. Object types have
    // returned above, so the address of this local cannot end up in objectRefs_.
    ParamDesc holder;
    holder.type = s->type;
    ReadValue(s->type, value, &holder);
    s->kind = ValueKind::Constant;
    s->words = std::move(holder.words);
  }

  void ReadTechnique(size_t* at, TechniqueDesc* t) {
    uint32_t name = r_.Word(*at, "a technique"), annotations = r_.Word(*at + 4, "a technique");
    uint32_t passes = r_.Word(*at + 8, "a technique");
    *at += 12;
    if (!r_.ok()) return;
    t->name = r_.String(name, "the name of a technique");
    ReadAnnotations(at, annotations, &t->annotations);
    if (passes > (r_.size() - std::min(*at, r_.size())) / 12) {
      r_.Fail(*at - 4, std::to_string(passes) + " passes do not fit the effect");
      return;
    }
    t->passes.reserve(passes);
    for (uint32_t i = 0; i < passes && r_.ok(); ++i) {
      t->passes.emplace_back();
      PassDesc* p = &t->passes.back();
      uint32_t pname = r_.Word(*at, "a pass"), pannotations = r_.Word(*at + 4, "a pass");
      uint32_t states = r_.Word(*at + 8, "a pass");
      *at += 12;
      if (!r_.ok()) return;
      p->name = r_.String(pname, "the name of a pass");
      ReadAnnotations(at, pannotations, &p->annotations);
      if (states > (r_.size() - std::min(*at, r_.size())) / 16) {
        r_.Fail(*at - 4, std::to_string(states) + " states do not fit the effect");
        return;
      }
      p->states.resize(states);
      for (uint32_t s = 0; s < states && r_.ok(); ++s) ReadState(at, &p->states[s], false);
    }
  }

  // The state a resource belongs to, or null (with the failure).
  StateDesc* ResourceState(size_t at, uint32_t technique, uint32_t index, uint32_t element, uint32_t state) {
    // With a technique number, index is a pass and element is ignored. With kNone, index is a
    // parameter, element picks the sampler of an array and state is its state. Each index is
    // checked before it is used.
    if (technique != kNone) {
      if (technique < desc_->techniques.size() && index < desc_->techniques[technique].passes.size() &&
          state < desc_->techniques[technique].passes[index].states.size())
        return &desc_->techniques[technique].passes[index].states[state];
    } else if (index < desc_->params.size()) {
      ParamDesc& p = desc_->params[index];
      if (element < p.samplers.size() && state < p.samplers[element].size()) return &p.samplers[element][state];
    }
    r_.Fail(at, "a resource for a state that is not there");
    return nullptr;
  }

  void ReadResource(size_t* at) {
    size_t start = *at;
    uint32_t technique = r_.Word(*at, "a resource"), index = r_.Word(*at + 4, "a resource");
    uint32_t element = r_.Word(*at + 8, "a resource"), state = r_.Word(*at + 12, "a resource");
    uint32_t usage = r_.Word(*at + 16, "a resource"), size = r_.Word(*at + 20, "a resource");
    const uint8_t* bytes = r_.Bytes(*at + 24, size, "a resource");
    *at += 24 + (size_t(size) + 3) / 4 * 4;
    if (!r_.ok()) return;
    StateDesc* s = ResourceState(start, technique, index, element, state);
    if (!s) return;
    switch (usage) {
      case 0: {  // a shader's bytecode
        // The operation, not the declared type, decides whether pixel or vertex bytecode is
        // expected.
        if (s->op != kOpVertexShader && s->op != kOpPixelShader) {
          r_.Fail(start, "shader bytecode for state " + std::to_string(s->op) + ", which takes no shader");
          return;
        }
        int shader = AddShader(start + 24, bytes, size, s->op == kOpPixelShader);
        if (shader < 0) return;
        s->kind = ValueKind::Shader;
        s->shader = shader;
        // Marks the state as settled, so that Resolve does not reset it to what its object number
        // says.
        resolved_.insert(s);
        return;
      }
      case 1:  // a parameter's name (object states), an expression (numeric ones)
        if (s->type.IsObject()) {
          s->kind = ValueKind::Param;
          s->param = Chars(bytes, size);
        } else {
          s->kind = ValueKind::Expression;
          // ReadState has already stored the constant found in the data block, which the writer
          // fills with zeros for an expression.
          s->words.clear();  // the value is the expression's
          s->expression = ReadExpression(start + 24, bytes, size);
        }
        resolved_.insert(s);
        return;
      case 2: {  // the name of an array and the expression of the element
        uint32_t len = size >= 4 ? Le(bytes) : kNone;
        // kNone marks a resource too short to hold the length word; testing it first also keeps
        // size - 4 from wrapping.
        if (len == kNone || len > size - 4) {
          r_.Fail(start + 24, "the array name of a selection runs past its resource");
          return;
        }
        s->kind = ValueKind::ArraySelect;
        s->param = Chars(bytes + 4, len);
        // The name is padded to whole words before the expression starts: a length of 6 gives 4 +
        // 8 = 12. The name alone can fit while its padding does not, as with a size of 10, hence
        // the second check.
        size_t skip = 4 + (size_t(len) + 3) / 4 * 4;
        if (skip > size) {
          r_.Fail(start + 24, "the selection has no expression");
          return;
        }
        s->expression = ReadExpression(start + 24 + skip, bytes + skip, size - skip);
        resolved_.insert(s);
        return;
      }
      default: r_.Fail(start + 16, "a resource of unknown use " + std::to_string(usage));
    }
  }

  static uint32_t Le(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  }

  std::shared_ptr<const Preshader> ReadExpression(size_t at, const uint8_t* bytes, size_t size) {
    // Bytes beyond the last whole token are left out. On a failed parse the null result is stored
    // in the state, but Read then fails and the description is cleared.
    std::vector<DWORD> tokens(size / 4);
    std::memcpy(tokens.data(), bytes, tokens.size() * 4);
    auto p = std::make_shared<Preshader>();
    std::string why;
    if (!ParsePreshader(tokens.data(), tokens.size(), p.get(), &why)) {
      r_.Fail(at, "an expression: " + why);
      return nullptr;
    }
    return p;
  }

  int AddShader(size_t at, const uint8_t* bytes, size_t size, bool pixel) {
    if (size < 8 || size % 4) {
      r_.Fail(at, "shader bytecode of " + std::to_string(size) + " bytes");
      return -1;
    }
    ShaderDesc s;
    s.tokens.resize(size / 4);
    std::memcpy(s.tokens.data(), bytes, size);
    // The high half of the first token tells the kind: 0xFFFF for a pixel shader, 0xFFFE for a
    // vertex shader. A token of 0xFFFE0300 is thus refused where a pixel shader is wanted. The
    // result is an index into the description's shaders, or -1 after a failure.
    uint32_t kind = s.tokens[0] >> 16;
    if ((kind != 0xFFFF && kind != 0xFFFE) || (kind == 0xFFFF) != pixel) {
      r_.Fail(at, std::string("the bytecode is not a ") + (pixel ? "pixel" : "vertex") + " shader");
      return -1;
    }
    desc_->shaders.push_back(std::move(s));
    desc_->shaders.back().pixel = pixel;
    return static_cast<int>(desc_->shaders.size() - 1);
  }

  // Objects into the values that name them: strings, shaders; states'
  // objects without a resource are NULL shaders and textures.
  bool Resolve() {
    for (const ObjectRef& ref : objectRefs_) {
      ParamDesc* p = ref.param;
      const Object& o = objects_[ref.id];
      if (p->type.type == D3DXPT_STRING) {
        p->strings.resize(p->type.Count());
        p->strings[ref.element] = Chars(o.bytes.data(), o.bytes.size());
      } else if (p->type.IsShader()) {
        // Slots start at -1, which means no shader, and stay so when the object has no bytes.
        // Later elements of the same array find the list at full size already and keep what was
        // set.
        p->shaders.resize(p->type.Count(), -1);
        if (o.has && !o.bytes.empty()) {
          // Two elements that name the same object share one entry in the description's shader
          // list.
          auto known = shaderOfObject_.find(ref.id);
          int shader = known != shaderOfObject_.end()
                           ? known->second
                           : AddShader(0, o.bytes.data(), o.bytes.size(), p->type.type == D3DXPT_PIXELSHADER);
          if (shader < 0) {
            r_.Fail(0, "the shader of parameter '" + p->type.name + "' is damaged");
            return false;
          }
          shaderOfObject_[ref.id] = shader;
          p->shaders[ref.element] = shader;
        }
      }
    }
    for (const StateObject& so : stateObjects_) {
      StateDesc* s = so.state;
      // Whatever a resource has set is final; only the remaining states fall back to the object's
      // own data.
      if (resolved_.count(s)) continue;
      s->kind = ValueKind::Shader;
      s->shader = -1;
      const Object& o = objects_[so.id];
      if (s->type.IsShader() && o.has && !o.bytes.empty()) {
        s->shader = AddShader(0, o.bytes.data(), o.bytes.size(), s->type.type == D3DXPT_PIXELSHADER);
        if (s->shader < 0) return false;
      }
    }
    return r_.ok();
  }

  struct ObjectRef {
    ParamDesc* param;
    uint32_t element;
    uint32_t id;
  };
  struct StateObject {
    StateDesc* state;
    uint32_t id;
  };

  Reader r_;
  EffectDesc* desc_ = nullptr;
  std::vector<Object> objects_;
  std::vector<ObjectRef> objectRefs_;
  std::vector<StateObject> stateObjects_;
  // Keyed by address, which works only while states stay in place.
  std::set<StateDesc*> resolved_;
  std::map<uint32_t, int> shaderOfObject_;
};

}  // namespace

// Null or fewer than four bytes is simply not a binary, so callers can pass source text of any
// length.
bool IsEffectBinary(const void* data, size_t size) {
  if (!data || size < 4) return false;
  uint32_t tag;
  std::memcpy(&tag, data, 4);
  return tag == kEffectBinaryTag || tag == 0xFEFF0902;
}

// `out` and `error` must both be valid pointers. `error` is written only on failure; `out` is
// cleared at the start and again after a failure, so no half-read effect is left behind.
bool ReadEffectBinary(const void* data, size_t size, EffectDesc* out, std::string* error) {
  *out = EffectDesc{};
  EffectReader reader(static_cast<const uint8_t*>(data), size);
  if (reader.Read(out)) return true;
  *error = reader.error();
  *out = EffectDesc{};
  return false;
}

}  // namespace winlin::fx
