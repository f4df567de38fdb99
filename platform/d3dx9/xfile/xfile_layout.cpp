// Packing data objects to and from the file API's memory layout.
#include "d3dx9/xfile/xfile_layout.h"

#include <cstring>

namespace winlin::xfile {

namespace {

// Converts a data object's values to a packed byte block and back, with the template deciding the
// type and order of the members. Writing goes through WalkValues, which calls Packer for each
// value; reading uses Unpacker, which walks the template itself because array lengths come from
// integers it has just read. Both directions take member widths from PrimitiveSize, so a change
// there alters both at once. Strings travel as raw pointers, so a block is usable only within the
// process and while the text it points to lives.
size_t PrimitiveSize(XPrimitive p) {
  switch (p) {
    case XPrimitive::Word:
    case XPrimitive::Sword: return 2;
    case XPrimitive::Dword:
    case XPrimitive::Sdword:
    case XPrimitive::Float: return 4;
    case XPrimitive::Double: return 8;
    case XPrimitive::Char:
    case XPrimitive::Uchar:
    case XPrimitive::Byte: return 1;
    case XPrimitive::String:
    case XPrimitive::Unicode:
    case XPrimitive::Cstring: return sizeof(const char*);
    case XPrimitive::None: break;
  }
  return 0;
}

// Appends one value per callback, in the order the walk visits them, which makes the output packed
// without padding.
class Packer final : public XMemberVisitor {
 public:
  Packer(const XDataObject& object, std::vector<uint8_t>* out) : object_(object), out_(out) {}
  bool Value(size_t index, XPrimitive primitive, const XMember&, std::string*) override {
    const XValue& v = object_.values[index];
    uint8_t bytes[8] = {};
    if (IsStringPrimitive(primitive)) {
      // Stores the address of the object's own text, so changing or destroying object_.strings
      // invalidates the finished block.
      const char* text = object_.strings[v.text].c_str();
      std::memcpy(bytes, &text, sizeof text);
    } else if (primitive == XPrimitive::Float) {
      float f = static_cast<float>(v.number);
      std::memcpy(bytes, &f, 4);
    } else if (primitive == XPrimitive::Double) {
      std::memcpy(bytes, &v.number, 8);
    } else {
      // Two's complement at the member's width, little-endian.
      const int64_t n = static_cast<int64_t>(v.number);
      std::memcpy(bytes, &n, 8);
    }
    out_->insert(out_->end(), bytes, bytes + PrimitiveSize(primitive));
    return true;
  }

 private:
  const XDataObject& object_;
  std::vector<uint8_t>* out_;
};

constexpr int kMaxDepth = 32;

// Rebuilds values and strings by consuming data_ from front to back, with `used` as the cursor
// shared by all nesting levels.
class Unpacker {
 public:
  Unpacker(const XTemplateSet& templates, const uint8_t* data, size_t size, XDataObject* object, std::string* error)
      : templates_(templates), data_(data), size_(size), object_(object), error_(error) {}

  bool Walk(const XTemplate& type, int depth) {
    // Stops a template that contains itself, directly or through others, from recursing without
    // end.
    if (depth > kMaxDepth) return Fail("templates nest too deeply");
    // Integers read so far at this level, by member name, for sizing later arrays. Each nested
    // Walk has its own list, so an inner template cannot refer to an outer member.
    std::vector<std::pair<const std::string*, double>> scope;
    for (const XMember& member : type.members) {
      uint64_t count = 1;
      for (const XDimension& dim : member.dimensions) {
        uint64_t n = dim.fixed;
        if (!dim.member.empty()) {
          bool found = false;
          // There is no early exit, so the last matching entry wins.
          for (const auto& entry : scope)
            if (*entry.first == dim.member) {
              n = static_cast<uint64_t>(entry.second);
              found = true;
            }
          if (!found) return Fail("array '" + member.name + "' is sized by an unknown member '" + dim.member + "'");
        }
        // Dimensions multiply: fixed sizes 3 and 4 give 12 elements, and a member without
        // dimensions keeps the initial 1. A zero dimension gives an empty array.
        count *= n;
        if (count > size_) return Fail("array '" + member.name + "' is larger than the data");
      }
      for (uint64_t i = 0; i < count; ++i) {
        // A plain integer member appends exactly one value, so this index finds it again after One
        // returns.
        const size_t before = object_->values.size();
        if (!One(member, depth)) return false;
        if (member.dimensions.empty() && IsIntegerPrimitive(member.primitive))
          scope.emplace_back(&member.name, object_->values[before].number);
      }
    }
    return true;
  }

  // Bytes consumed so far; ValuesFromLayout compares it with the block's size after the walk.
  size_t used = 0;

 private:
  bool One(const XMember& member, int depth) {
    if (member.primitive == XPrimitive::None) {
      const XTemplate* type = templates_.Find(member.typeName);
      if (!type) return Fail("member '" + member.name + "' has the unknown type '" + member.typeName + "'");
      return Walk(*type, depth + 1);
    }
    const size_t n = PrimitiveSize(member.primitive);
    // `used` never exceeds size_, so the subtraction cannot wrap.
    if (size_ - used < n) return Fail("the data ends before member '" + member.name + "'");
    const uint8_t* p = data_ + used;
    used += n;
    XValue v;
    if (IsStringPrimitive(member.primitive)) {
      const char* text;
      std::memcpy(&text, p, sizeof text);
      v.kind = XValueKind::String;
      // The value keeps the index its text is about to get in the strings list. The text is
      // copied, and a null pointer reads as an empty string.
      v.text = static_cast<uint32_t>(object_->strings.size());
      object_->strings.emplace_back(text ? text : "");
    } else if (member.primitive == XPrimitive::Float) {
      float f;
      std::memcpy(&f, p, 4);
      v.kind = XValueKind::Real;
      v.number = f;
    } else if (member.primitive == XPrimitive::Double) {
      std::memcpy(&v.number, p, 8);
      v.kind = XValueKind::Real;
    } else {
      uint64_t raw = 0;
      std::memcpy(&raw, p, n);
      const bool isSigned = member.primitive == XPrimitive::Sword || member.primitive == XPrimitive::Sdword ||
                            member.primitive == XPrimitive::Char;
      // A Sword of FE FF reads as raw 65534; bit 15 is set, so 65534 - 65536 gives -2. Unsigned
      // types skip this and keep the raw value.
      if (isSigned && (raw >> (n * 8 - 1)) & 1) {
        v.number = static_cast<double>(static_cast<int64_t>(raw) - (int64_t{1} << (n * 8)));
      } else {
        v.number = static_cast<double>(raw);
      }
      v.kind = XValueKind::Integer;
    }
    object_->values.push_back(v);
    return true;
  }

  bool Fail(const std::string& message) {
    *error_ = message;
    return false;
  }

  const XTemplateSet& templates_;
  const uint8_t* data_;
  size_t size_;
  XDataObject* object_;
  std::string* error_;
};

}  // namespace

bool LayoutValues(const XTemplateSet& templates, const XTemplate& type, const XDataObject& object,
                  std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  Packer packer(object, out);
  // WalkValues requires these two outputs, but this function reports only the error text.
  uint32_t where = 0;
  bool badSize = false;
  return WalkValues(templates, type, object, &packer, error, &where, &badSize);
}

// The old contents are dropped first, so after a failure `object` holds whatever was read up to
// that point.
bool ValuesFromLayout(const XTemplateSet& templates, const XTemplate& type, const uint8_t* data, size_t size,
                      XDataObject* object, std::string* error) {
  object->values.clear();
  object->strings.clear();
  Unpacker unpacker(templates, data, size, object, error);
  if (!unpacker.Walk(type, 0)) return false;
  // Leftover bytes mean that block and template disagree, so they count as an error rather than
  // being ignored.
  if (unpacker.used != size) {
    *error = "the data is " + std::to_string(size - unpacker.used) + " bytes longer than its template";
    return false;
  }
  return true;
}

}  // namespace winlin::xfile
