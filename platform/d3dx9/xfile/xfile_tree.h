// The DirectX .X file as a tree: templates, data objects with their values
// and children, and references. The reader (xfile_reader.h) builds it from
// any variant of the format; the mesh loader and the writer consume it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winlin::xfile {

// The four encodings of the body and the two float widths.
enum class XFormat { Text, Binary, TextCompressed, BinaryCompressed };

// Where something is in the source: a line for text, a byte offset of the
// (uncompressed) body for binary data.
struct XPosition {
  bool isLine = true;
  uint32_t value = 0;
};

// The primitive member types of templates.
enum class XPrimitive : uint8_t { None, Word, Dword, Float, Double, Char, Uchar, Byte, Sword, Sdword, String, Unicode, Cstring };

inline bool IsIntegerPrimitive(XPrimitive p) {
  return p == XPrimitive::Word || p == XPrimitive::Dword || p == XPrimitive::Char || p == XPrimitive::Uchar ||
         p == XPrimitive::Byte || p == XPrimitive::Sword || p == XPrimitive::Sdword;
}
inline bool IsRealPrimitive(XPrimitive p) { return p == XPrimitive::Float || p == XPrimitive::Double; }
inline bool IsStringPrimitive(XPrimitive p) {
  return p == XPrimitive::String || p == XPrimitive::Unicode || p == XPrimitive::Cstring;
}

// One array dimension: a fixed size or the name of an earlier member.
struct XDimension {
  uint32_t fixed = 0;
  std::string member;
};

struct XMember {
  XPrimitive primitive = XPrimitive::None;  // None: a template type
  std::string typeName;                     // the template type's name
  std::string name;
  std::vector<XDimension> dimensions;       // empty for a scalar
};

struct XTemplate {
  enum class Children { Closed, Open, Restricted };
  std::string name;
  GUID id{};
  std::vector<XMember> members;
  Children children = Children::Closed;
  std::vector<std::string> allowed;  // for Restricted
};

enum class XValueKind : uint8_t { Integer, Real, String };

// One value of a data object's body, in file order. Integers are held
// exactly in `number`; strings are an index into the object's `strings`.
struct XValue {
  double number = 0;
  uint32_t text = 0;
  uint32_t where = 0;  // line or byte offset, as the document says
  XValueKind kind = XValueKind::Integer;
};

struct XDataObject;

// A child of a data object: an object written inside it, or a reference
// to an object written elsewhere ({ Name } or { <guid> }).
struct XChild {
  std::unique_ptr<XDataObject> object;
  std::string referenceName;
  GUID referenceId{};
  bool hasReferenceId = false;
  XPosition where;
};

struct XDataObject {
  std::string templateName;
  std::string name;
  GUID id{};
  bool hasId = false;
  XPosition where;
  const XTemplate* type = nullptr;  // set by the reader once the body checks out
  std::vector<XValue> values;
  std::vector<std::string> strings;
  std::vector<XChild> children;
};

struct XDocument {
  uint16_t majorVersion = 3;
  uint16_t minorVersion = 3;
  XFormat format = XFormat::Text;
  uint32_t floatBits = 32;
  std::vector<std::unique_ptr<XTemplate>> templates;  // declared in the file
  std::vector<std::unique_ptr<XDataObject>> objects;  // top-level data objects

  // Finds a named data object anywhere in the tree (exact name first, then
  // ignoring case, as references in hand-edited files often differ).
  const XDataObject* FindByName(const std::string& name) const;
  const XDataObject* FindById(const GUID& id) const;
};

// The object a child stands for: itself, or what its reference names.
const XDataObject* ResolveChild(const XDocument& document, const XChild& child);

// `text` with control characters (a broken file's names may hold any
// byte) shown as '?', so that a message stays on one line.
std::string PrintableText(const std::string& text);

// Case-insensitive comparison of ASCII names.
bool SameName(const std::string& a, const char* b);

}  // namespace winlin::xfile
