// Writing an fx_2_0 binary in the layout binary_reader.cpp reads: names,
// types and values in the data block, then the structure, the object data
// (strings, textures, shaders of parameters) and the resources of states
// (shaders, parameter names, expressions, array selections).
#include <cstring>

#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/preshader.h"
#include "d3dx9/fx/state_table.h"

namespace winlin::fx {

namespace {

// Builds the binary in word lists and joins them at the end. Walking the parameters and then the
// techniques appends strings, types and values to the data block, returns the offsets for the
// structure records, and collects object data and state resources on the side. The structure is
// put together only after that walk, because the object count and both lists are complete only
// then. Where a record needs several adjacent words, they are gathered in a local list first,
// since writing a nested string or type also grows the data block.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Write appends to the members and never resets them, so a Writer serves for one call. It refers
// to the description without copying it.
class Writer {
 public:
  explicit Writer(const EffectDesc& d) : d_(d) {}

  std::vector<uint8_t> Write() {
    data_.push_back(0);  // offset 0: the empty string
    std::vector<uint32_t> s;
    std::vector<uint32_t> paramsOut, techsOut;
    for (size_t i = 0; i < d_.params.size(); ++i) Param(d_.params[i], static_cast<uint32_t>(i), &paramsOut);
    for (size_t t = 0; t < d_.techniques.size(); ++t) Technique(d_.techniques[t], static_cast<uint32_t>(t), &techsOut);
    uint32_t textures = 0;
    for (const ParamDesc& p : d_.params)
      if (p.type.IsTexture()) textures += p.type.Count();
    s.push_back(static_cast<uint32_t>(d_.params.size()));
    s.push_back(static_cast<uint32_t>(d_.techniques.size()));
    // The third count leaves out the textures of top-level parameters. With 5 objects, 2 of them
    // such textures, the two counts are 4 and 6.
    s.push_back(objects_ + 1 - textures);
    s.push_back(objects_ + 1);  // numbers from 1 on
    s.insert(s.end(), paramsOut.begin(), paramsOut.end());
    s.insert(s.end(), techsOut.begin(), techsOut.end());
    s.push_back(static_cast<uint32_t>(objectData_.size()));
    s.push_back(static_cast<uint32_t>(resources_.size()));
    for (const auto& [id, bytes] : objectData_) {
      s.push_back(id);
      Blob(bytes, &s);
    }
    for (const Resource& r : resources_) {
      s.insert(s.end(), {r.technique, r.index, r.element, r.state, r.usage});
      Blob(r.bytes, &s);
    }
    std::vector<uint8_t> out(8 + data_.size() * 4 + s.size() * 4);
    // The size in the head covers the data block alone, without these 8 bytes.
    uint32_t head[2] = {kEffectBinaryTag, static_cast<uint32_t>(data_.size() * 4)};
    std::memcpy(out.data(), head, 8);
    std::memcpy(out.data() + 8, data_.data(), data_.size() * 4);
    std::memcpy(out.data() + 8 + data_.size() * 4, s.data(), s.size() * 4);
    return out;
  }

 private:
  struct Resource {
    uint32_t technique, index, element, state, usage;
    std::vector<uint8_t> bytes;
  };

  // The length is stored unpadded and the bytes are filled up with zeros to whole words: 6 bytes
  // become the word 6 and two more words. Empty input leaves just a zero length.
  static void Blob(const std::vector<uint8_t>& bytes, std::vector<uint32_t>* out) {
    out->push_back(static_cast<uint32_t>(bytes.size()));
    size_t at = out->size();
    out->resize(at + (bytes.size() + 3) / 4, 0);
    if (!bytes.empty()) std::memcpy(out->data() + at, bytes.data(), bytes.size());
  }
  // A byte offset relative to the data block; the reader adds the 8 bytes of the head. Counting in
  // words keeps each offset a multiple of four.
  uint32_t Here() const { return static_cast<uint32_t>(data_.size() * 4); }
  uint32_t String(const std::string& s) {
    // Offset 0 holds the zero word pushed at the start of Write, and ReadType takes it as no name.
    if (s.empty()) return 0;
    uint32_t at = Here();
    std::vector<uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(0);
    Blob(bytes, &data_);
    return at;
  }
  void TypeWords(const TypeDesc& t, std::vector<uint32_t>* out) {
    uint32_t cls = t.cls, a = t.cols, b = t.rows;
    // Matrices as the row-major matrix of their registers (column-major
    // ones transposed), class telling which they were.
    if (t.cls == D3DXPC_MATRIX_COLUMNS) cls = D3DXPC_MATRIX_ROWS, a = t.rows, b = t.cols;
    else if (t.cls == D3DXPC_MATRIX_ROWS) cls = D3DXPC_MATRIX_COLUMNS;
    out->insert(out->end(), {static_cast<uint32_t>(t.type), cls, String(t.name), String(t.semantic), t.elements});
    if (t.IsNumeric()) out->insert(out->end(), {a, b});
    if (t.cls == D3DXPC_STRUCT) {
      out->push_back(static_cast<uint32_t>(t.members.size()));
      for (const TypeDesc& m : t.members) TypeWords(m, out);
    }
  }
  uint32_t Type(const TypeDesc& t) {
    std::vector<uint32_t> w;
    TypeWords(t, &w);  // strings first, then the type where it is
    uint32_t at = Here();
    data_.insert(data_.end(), w.begin(), w.end());
    return at;
  }
  // The inverse of ReorderIn. For 2 rows and 3 columns, words 0 to 5 held row by row go out as 0,
  // 3, 1, 4, 2, 5.
  static void ReorderOut(const TypeDesc& t, const uint32_t* in, std::vector<uint32_t>* out) {
    size_t per = t.ElementWords();
    for (uint32_t e = 0; e < t.Count(); ++e) {
      const uint32_t* src = in + e * per;
      if (t.cls == D3DXPC_MATRIX_COLUMNS) {
        for (uint32_t col = 0; col < t.cols; ++col)
          for (uint32_t row = 0; row < t.rows; ++row) out->push_back(src[row * t.cols + col]);
      } else if (t.cls == D3DXPC_STRUCT) {
        size_t at = 0;
        for (const TypeDesc& m : t.members) {
          ReorderOut(m, src + at, out);
          at += m.Words();
        }
      } else {
        out->insert(out->end(), src, src + per);
      }
    }
  }
  uint32_t Numeric(const TypeDesc& t, std::vector<uint32_t> words) {
    // Missing words become zero and extra ones are cut, so ReorderOut can count on exactly the
    // size of the type.
    words.resize(t.Words(), 0);
    std::vector<uint32_t> w;
    ReorderOut(t, words.data(), &w);
    uint32_t at = Here();
    data_.insert(data_.end(), w.begin(), w.end());
    return at;
  }
  // The first number is 1. The count written is one higher than the last number, because the
  // reader uses the numbers as indexes.
  uint32_t NewObject() { return ++objects_; }
  static std::vector<uint8_t> Bytes(const std::vector<DWORD>& tokens) {
    std::vector<uint8_t> b(tokens.size() * 4);
    if (!tokens.empty()) std::memcpy(b.data(), tokens.data(), b.size());
    return b;
  }
  static std::vector<uint8_t> Text(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
  }

  // A state's value; its resource, if any, recorded for (technique, index, element, state).
  void State(const StateDesc& s, bool inSampler, uint32_t technique, uint32_t index, uint32_t element, uint32_t state,
             std::vector<uint32_t>* out) {
    uint32_t type = Type(s.type), value;
    if (s.type.IsObject()) {
      uint32_t id = NewObject();
      value = Here();
      data_.push_back(id);
      Resource r{technique, index, element, state, 0, {}};
      switch (s.kind) {
        case ValueKind::Shader:
          // A null shader gets an object number but no resource, and the reader then sets its
          // index to -1.
          if (s.shader >= 0 && static_cast<size_t>(s.shader) < d_.shaders.size()) {
            r.bytes = Bytes(d_.shaders[s.shader].tokens);
            resources_.push_back(std::move(r));
          }
          break;
        case ValueKind::Param:
          r.usage = 1;
          r.bytes = Text(s.param);
          resources_.push_back(std::move(r));
          break;
        case ValueKind::ArraySelect: {
          r.usage = 2;
          std::vector<uint32_t> w;
          // The padded name comes first, so the expression starts on a word boundary, where the
          // reader looks for it.
          Blob(Text(s.param), &w);
          std::vector<DWORD> program = s.expression ? WritePreshader(*s.expression) : std::vector<DWORD>{};
          w.insert(w.end(), program.begin(), program.end());
          r.bytes.resize(w.size() * 4);
          std::memcpy(r.bytes.data(), w.data(), r.bytes.size());
          resources_.push_back(std::move(r));
          break;
        }
        default: break;
      }
    } else if (s.kind == ValueKind::Expression && s.expression) {
      // Zeros fill the place of the constant, since a state record needs a value offset even when
      // an expression supplies the value.
      value = Numeric(s.type, {});
      Resource r{technique, index, element, state, 1, Bytes(WritePreshader(*s.expression))};
      resources_.push_back(std::move(r));
    } else {
      value = Numeric(s.type, s.words);
    }
    out->insert(out->end(), {s.op, inSampler ? kSamplerBlockIndex : s.index, type, value});
  }

  uint32_t Value(const ParamDesc& p, uint32_t paramIndex) {
    const TypeDesc& t = p.type;
    if (t.IsSampler()) {
      // The counts and state records must be adjacent, but State itself appends types and values
      // to data_. They are therefore collected here and added in one piece.
      std::vector<uint32_t> w;
      for (uint32_t e = 0; e < t.Count(); ++e) {
        const std::vector<StateDesc>* states = e < p.samplers.size() ? &p.samplers[e] : nullptr;
        // An array element without a state list is written as a sampler of zero states, which
        // keeps the elements after it in position.
        w.push_back(states ? static_cast<uint32_t>(states->size()) : 0);
        for (size_t i = 0; states && i < states->size(); ++i)
          State((*states)[i], true, kNone, paramIndex, e, static_cast<uint32_t>(i), &w);
      }
      uint32_t at = Here();
      data_.insert(data_.end(), w.begin(), w.end());
      return at;
    }
    if (t.IsObject()) {
      std::vector<uint32_t> ids;
      for (uint32_t e = 0; e < t.Count(); ++e) {
        uint32_t id = NewObject();
        ids.push_back(id);
        // A string missing from the list is written as an empty one. A texture gets a record
        // without bytes, and a shader slot of -1 gets a number but no record.
        if (t.type == D3DXPT_STRING) objectData_.push_back({id, Text(e < p.strings.size() ? p.strings[e] : "")});
        else if (t.IsShader() && e < p.shaders.size() && p.shaders[e] >= 0 &&
                 static_cast<size_t>(p.shaders[e]) < d_.shaders.size())
          objectData_.push_back({id, Bytes(d_.shaders[p.shaders[e]].tokens)});
        else if (t.IsTexture()) objectData_.push_back({id, {}});
      }
      uint32_t at = Here();
      data_.insert(data_.end(), ids.begin(), ids.end());
      return at;
    }
    return Numeric(t, p.words);
  }

  void Annotations(const std::vector<ParamDesc>& list, std::vector<uint32_t>* out) {
    for (const ParamDesc& a : list) {
      uint32_t type = Type(a.type);
      uint32_t value = Value(a, kNone);
      out->insert(out->end(), {type, value});
    }
  }

  void Param(const ParamDesc& p, uint32_t index, std::vector<uint32_t>* out) {
    uint32_t type = Type(p.type);
    uint32_t value = Value(p, index);
    // The annotation count closes the record and the annotations follow at once, as the reader
    // expects. Type and Value have to run first, because the record holds their offsets.
    out->insert(out->end(), {type, value, p.flags, static_cast<uint32_t>(p.annotations.size())});
    Annotations(p.annotations, out);
  }

  void Technique(const TechniqueDesc& t, uint32_t index, std::vector<uint32_t>* out) {
    out->insert(out->end(), {StringOrEmpty(t.name), static_cast<uint32_t>(t.annotations.size()),
                             static_cast<uint32_t>(t.passes.size())});
    Annotations(t.annotations, out);
    for (size_t p = 0; p < t.passes.size(); ++p) {
      const PassDesc& pass = t.passes[p];
      out->insert(out->end(), {StringOrEmpty(pass.name), static_cast<uint32_t>(pass.annotations.size()),
                               static_cast<uint32_t>(pass.states.size())});
      Annotations(pass.annotations, out);
      for (size_t s = 0; s < pass.states.size(); ++s)
        State(pass.states[s], false, index, static_cast<uint32_t>(p), kNone, static_cast<uint32_t>(s), out);
    }
  }
  // Techniques and passes always have a name string, empty ones too.
  uint32_t StringOrEmpty(const std::string& s) {
    // Even an empty name gets its own entry, of length 1 for the closing zero, instead of offset
    // 0.
    uint32_t at = Here();
    Blob(Text(s), &data_);
    return at;
  }

  const EffectDesc& d_;
  std::vector<uint32_t> data_;
  uint32_t objects_ = 0;
  // Pairs of object number and bytes, written in the order they were collected.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> objectData_;
  std::vector<Resource> resources_;
};

}  // namespace

std::vector<uint8_t> WriteEffectBinary(const EffectDesc& desc) {
  return Writer(desc).Write();
}

}  // namespace winlin::fx
