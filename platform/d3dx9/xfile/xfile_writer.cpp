// The .X writer: text with the documented separators, binary with
// integer and float lists, and their MSZIP-compressed forms.
#include "d3dx9/xfile/xfile_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <d3dx9xof.h>

#include "d3dx9/xfile/xfile_container.h"
#include "d3dx9/xfile/xfile_lexer.h"
#include "d3dx9/xfile/xfile_templates.h"
#include "win32/kernel/files.h"

namespace winlin::xfile {

namespace {

// Turns a document tree into the bytes of a .X file in two passes over its objects: the first
// gathers the templates they need, the second writes the objects. DocumentWriter walks the tree
// and sets the order, while a text or binary Sink turns each step into bytes. WalkValues feeds an
// object's values back into that same sink as its visitor, so the sink must remember the current
// object from BeginObject to EndValues. The body is gathered whole in memory before the header and
// the body, compressed if asked, are joined.
std::string GuidText(const GUID& g) {
  // The text takes 36 characters, 32 hex digits and four dashes, so 40 bytes hold it with its
  // terminator.
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

// Byte and Uchar share one keyword, as they share one token in binary. None has no keyword:
// TextSink::Template tests for it first and writes the type's name instead.
const char* PrimitiveKeyword(XPrimitive p) {
  switch (p) {
    case XPrimitive::Word: return "WORD";
    case XPrimitive::Dword: return "DWORD";
    case XPrimitive::Float: return "FLOAT";
    case XPrimitive::Double: return "DOUBLE";
    case XPrimitive::Char: return "CHAR";
    case XPrimitive::Uchar: return "UCHAR";
    case XPrimitive::Byte: return "UCHAR";
    case XPrimitive::Sword: return "SWORD";
    case XPrimitive::Sdword: return "SDWORD";
    case XPrimitive::String: return "STRING";
    case XPrimitive::Unicode: return "UNICODE";
    case XPrimitive::Cstring: return "CSTRING";
    case XPrimitive::None: break;
  }
  return "";
}

XTok PrimitiveToken(XPrimitive p) {
  switch (p) {
    case XPrimitive::Word: return XTok::Word;
    case XPrimitive::Dword: return XTok::Dword;
    case XPrimitive::Float: return XTok::Float;
    case XPrimitive::Double: return XTok::Double;
    case XPrimitive::Char: return XTok::Char;
    case XPrimitive::Uchar:
    case XPrimitive::Byte: return XTok::Uchar;
    case XPrimitive::Sword: return XTok::Sword;
    case XPrimitive::Sdword: return XTok::Sdword;
    case XPrimitive::String: return XTok::Lpstr;
    case XPrimitive::Unicode: return XTok::Unicode;
    case XPrimitive::Cstring: return XTok::Cstring;
    case XPrimitive::None: break;
  }
  return XTok::Name;
}

// The encoding-specific half of the writer.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Template(const XTemplate& t) = 0;
  virtual void BeginObject(const XDataObject& o, int depth) = 0;
  virtual void EndObject(int depth) = 0;
  virtual void Reference(const XChild& c, int depth) = 0;
  // Gives WalkValues its visitor. Both sinks return themselves, so it lives as long as the sink
  // and reads from the object last passed to BeginObject.
  virtual XMemberVisitor* Values(const XDataObject& o) = 0;
  virtual void EndValues() {}
  // The body so far, without the file header, which WriteXFile puts in front.
  std::string bytes;
};

class TextSink final : public Sink, public XMemberVisitor {
 public:
  explicit TextSink(uint32_t floatBits) : floatBits_(floatBits) {}

  void Template(const XTemplate& t) override {
    bytes += "template " + t.name + " {\n <" + GuidText(t.id) + ">\n";
    for (const XMember& m : t.members) {
      // An array with a fixed size comes out like "array FLOAT matrix[16];", one sized by an
      // earlier member like "array Vector vertices[nVertices];".
      bytes += m.dimensions.empty() ? " " : " array ";
      bytes += m.primitive == XPrimitive::None ? m.typeName : PrimitiveKeyword(m.primitive);
      bytes += " " + m.name;
      for (const XDimension& d : m.dimensions) bytes += "[" + (d.member.empty() ? std::to_string(d.fixed) : d.member) + "]";
      bytes += ";\n";
    }
    if (t.children == XTemplate::Children::Open) {
      bytes += " [...]\n";
    } else if (t.children == XTemplate::Children::Restricted) {
      bytes += " [";
      for (size_t i = 0; i < t.allowed.size(); ++i) bytes += (i ? ", " : "") + t.allowed[i];
      bytes += "]\n";
    }
    bytes += "}\n\n";
  }

  void BeginObject(const XDataObject& o, int depth) override {
    Indent(depth);
    bytes += o.templateName;
    if (!o.name.empty()) bytes += " " + o.name;
    bytes += " {\n";
    if (o.hasId) {
      Indent(depth + 1);
      bytes += "<" + GuidText(o.id) + ">\n";
    }
    // Values sit one level deeper than the object's own line. A child's BeginObject overwrites
    // this state, so all values of an object must be written before its first child.
    depth_ = depth + 1;
    object_ = &o;
    lineStart_ = true;
  }

  void EndObject(int depth) override {
    Indent(depth);
    bytes += "}\n";
  }

  void Reference(const XChild& c, int depth) override {
    Indent(depth);
    bytes += "{ ";
    if (!c.referenceName.empty()) bytes += c.referenceName + " ";
    if (c.hasReferenceId) bytes += "<" + GuidText(c.referenceId) + "> ";
    bytes += "}\n";
  }

  XMemberVisitor* Values(const XDataObject& o) override { return this; }
  void EndValues() override {
    // A ';' at depth 0 has already ended the line; this ends one still open, so that a child or
    // the closing brace starts on a line of its own.
    if (!lineStart_) bytes += "\n";
  }

  bool Value(size_t index, XPrimitive primitive, const XMember& member, std::string* error) override {
    if (lineStart_) {
      Indent(depth_);
      lineStart_ = false;
      // Taken after the indent, so the width test in Separator counts only the text of the values.
      column_ = bytes.size();
    }
    const XValue& v = object_->values[index];
    char text[64];
    if (IsStringPrimitive(primitive)) {
      const std::string& s = object_->strings[v.text];
      // The quote ends a string and no escape is written for it here, so the write fails instead.
      // BinarySink stores a length and takes such strings.
      if (s.find('"') != std::string::npos) {
        *error = "a string with a '\"' cannot be written as .X text";
        return false;
      }
      bytes += "\"" + s + "\"";
      return true;
    }
    if (IsRealPrimitive(primitive)) {
      // The shortest text that reads back as the same value.
      const int first = floatBits_ == 64 ? 15 : 6, last = floatBits_ == 64 ? 17 : 9;
      // Nine digits are enough to restore any float and 17 any double, so fewer are tried first.
      // The float nearest 0.1 already comes back from "0.1" at six digits, and the loop stops
      // there. A NaN never compares equal and keeps the text of the last round.
      for (int digits = first; digits <= last; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v.number);
        const double back = std::strtod(text, nullptr);
        if (floatBits_ == 64 ? back == v.number : static_cast<float>(back) == static_cast<float>(v.number)) break;
      }
      // A value of 1 gives "1" here and gains ".0" below, while "1e+10", "inf" and "nan" each hold
      // a character that is looked for and stay as they are.
      bytes += text;
      // Keep reals recognisable as such to a reader of the text.
      if (!std::strpbrk(text, ".eEn")) bytes += ".0";
    } else {
      // A double holds every 32-bit integer exactly, and this format gives plain digits with no
      // point or exponent: 4294967295 stays "4294967295".
      std::snprintf(text, sizeof text, "%.0f", v.number);
      bytes += text;
    }
    return true;
  }

  void Separator(char c, int depth) override {
    // Must look at the last byte before `c` is added. An array element that is itself a template
    // ends in ';', so "1.0;2.0;3.0;" followed by ',' ends the line and vectors come out one to a
    // line.
    const bool endsElement = c == ',' && bytes.back() == ';';
    bytes += c;
    // Long number lists wrap only at a comma, once the line's values pass 96 bytes, so a number is
    // never split.
    if ((c == ';' && depth == 0) || endsElement || (c == ',' && bytes.size() - column_ > 96)) {
      bytes += "\n";
      lineStart_ = true;
    }
  }

 private:
  void Indent(int depth) { bytes.append(static_cast<size_t>(depth) * 2, ' '); }

  uint32_t floatBits_;
  const XDataObject* object_ = nullptr;
  int depth_ = 0;
  bool lineStart_ = true;
  size_t column_ = 0;
};

// Leaves Separator at its empty default, as tokens and counts mark where things end. Numbers are
// not written as they arrive but gathered into a run, which Flush puts out as one counted list.
class BinarySink final : public Sink, public XMemberVisitor {
 public:
  BinarySink(uint32_t floatBits, uint32_t terminatorBytes) : floatBits_(floatBits), terminatorBytes_(terminatorBytes) {}

  void Template(const XTemplate& t) override {
    Token(XTok::Template);
    Name(t.name);
    Token(XTok::OBrace);
    Guid(t.id);
    for (const XMember& m : t.members) {
      if (!m.dimensions.empty()) Token(XTok::Array);
      if (m.primitive == XPrimitive::None) {
        Name(m.typeName);
      } else {
        Token(PrimitiveToken(m.primitive));
      }
      Name(m.name);
      for (const XDimension& d : m.dimensions) {
        Token(XTok::OBracket);
        if (d.member.empty()) {
          Token(XTok::Integer);
          Dword(d.fixed);
        } else {
          Name(d.member);
        }
        Token(XTok::CBracket);
      }
      Token(XTok::Semicolon);
    }
    if (t.children == XTemplate::Children::Open) {
      Token(XTok::OBracket);
      for (int i = 0; i < 3; ++i) Token(XTok::Dot);
      Token(XTok::CBracket);
    } else if (t.children == XTemplate::Children::Restricted) {
      Token(XTok::OBracket);
      for (size_t i = 0; i < t.allowed.size(); ++i) {
        if (i) Token(XTok::Comma);
        Name(t.allowed[i]);
      }
      Token(XTok::CBracket);
    }
    Token(XTok::CBrace);
  }

  void BeginObject(const XDataObject& o, int depth) override {
    Name(o.templateName);
    if (!o.name.empty()) Name(o.name);
    Token(XTok::OBrace);
    if (o.hasId) Guid(o.id);
    object_ = &o;
  }
  void EndObject(int depth) override { Token(XTok::CBrace); }
  void Reference(const XChild& c, int depth) override {
    Token(XTok::OBrace);
    if (!c.referenceName.empty()) Name(c.referenceName);
    if (c.hasReferenceId) Guid(c.referenceId);
    Token(XTok::CBrace);
  }
  XMemberVisitor* Values(const XDataObject& o) override { return this; }
  // The last run is still held back at this point and has to go out before the children and the
  // closing brace.
  void EndValues() override { Flush(); }

  bool Value(size_t index, XPrimitive primitive, const XMember& member, std::string* error) override {
    const XValue& v = object_->values[index];
    if (IsStringPrimitive(primitive)) {
      // Numbers gathered so far stand before this string in the object, so their list must be
      // written first.
      Flush();
      Token(XTok::String);
      const std::string& s = object_->strings[v.text];
      Dword(static_cast<uint32_t>(s.size()));
      bytes += s;
      // The separator is a plain two-byte token, or the same code widened to four bytes for any
      // setting other than 2.
      if (terminatorBytes_ == 2) Token(XTok::Semicolon);
      else Dword(static_cast<uint32_t>(XTok::Semicolon));
      return true;
    }
    const Run kind = IsRealPrimitive(primitive) ? Run::Floats : Run::Integers;
    // A list holds one kind of number but may span several members: the integers 3, 0, 1, 2 and
    // then the real 1.5 become an integer list of four and a float list of one.
    if (kind != run_) Flush();
    run_ = kind;
    if (kind == Run::Floats) {
      if (floatBits_ == 64) {
        runBytes_.append(reinterpret_cast<const char*>(&v.number), 8);
      } else {
        float f = static_cast<float>(v.number);
        runBytes_.append(reinterpret_cast<const char*>(&f), 4);
      }
    } else {
      // Signed members travel as their two's-complement DWORD.
      uint32_t n = v.number < 0 ? static_cast<uint32_t>(static_cast<int32_t>(v.number)) : static_cast<uint32_t>(v.number);
      // Each integer takes four bytes, even for a WORD or CHAR member. A value of -1 goes through
      // int32_t to 0xFFFFFFFF, since converting a negative double straight to an unsigned type is
      // undefined.
      runBytes_.append(reinterpret_cast<const char*>(&n), 4);
    }
    ++runCount_;
    return true;
  }

 private:
  enum class Run { None, Integers, Floats };

  // Writes the list token, the count and the gathered bytes, then empties the run. The count is of
  // values, not bytes: two doubles give a count of 2 and 16 bytes. With nothing gathered it writes
  // nothing, so callers need not check.
  void Flush() {
    if (run_ == Run::None || runCount_ == 0) {
      run_ = Run::None;
      return;
    }
    Token(run_ == Run::Floats ? XTok::FloatList : XTok::IntegerList);
    Dword(runCount_);
    bytes += runBytes_;
    runBytes_.clear();
    runCount_ = 0;
    run_ = Run::None;
  }
  // The enum's numbers are themselves the codes in the file, so changing one changes the format.
  void Token(XTok t) {
    uint16_t code = static_cast<uint16_t>(t);
    bytes.append(reinterpret_cast<const char*>(&code), 2);
  }
  void Dword(uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
  void Name(const std::string& s) {
    Token(XTok::Name);
    Dword(static_cast<uint32_t>(s.size()));
    bytes += s;
  }
  void Guid(const GUID& g) {
    Token(XTok::Guid);
    Dword(g.Data1);
    bytes.append(reinterpret_cast<const char*>(&g.Data2), 2);
    bytes.append(reinterpret_cast<const char*>(&g.Data3), 2);
    bytes.append(reinterpret_cast<const char*>(g.Data4), 8);
  }

  uint32_t floatBits_;
  uint32_t terminatorBytes_;
  const XDataObject* object_ = nullptr;
  Run run_ = Run::None;
  std::string runBytes_;
  uint32_t runCount_ = 0;
};

class DocumentWriter {
 public:
  DocumentWriter(const XDocument& document, Sink* sink, std::string* error)
      : templates_(&document.templates), sink_(sink), error_(error) {}

  // Prefers the type already set on the object and looks it up by name otherwise. References are
  // passed over, as they are written by name or id and need no template. An unknown template fails
  // here, before the sink has received a byte.
  bool CollectTemplates(const XDataObject& object) {
    const XTemplate* type = object.type ? object.type : templates_.Find(object.templateName);
    if (!type) {
      *error_ = "unknown template '" + object.templateName + "'";
      return false;
    }
    AddTemplate(type);
    for (const XChild& child : object.children)
      if (child.object && !CollectTemplates(*child.object)) return false;
    return true;
  }

  // All used templates, or only the file's own ones (the reader knows the rest).
  void WriteTemplates(const XDocument& document, bool all) {
    for (const XTemplate* t : used_) {
      bool own = false;
      // Compared by address, so a template found in the documented set does not count as the
      // file's own. A declared template that the data does not use is not in `used_` and is left
      // out either way.
      for (const auto& declared : document.templates) own = own || declared.get() == t;
      if (all || own) sink_->Template(*t);
    }
  }

  bool WriteObject(const XDataObject& object, int depth) {
    const XTemplate* type = object.type ? object.type : templates_.Find(object.templateName);
    if (!type) {
      *error_ = "unknown template '" + object.templateName + "'";
      return false;
    }
    sink_->BeginObject(object, depth);
    uint32_t where = 0;
    bool badSize = false;
    // On failure the sink holds half an object, but WriteXFile returns before copying it. The
    // message names only the object at fault, as the calls further up pass it on unchanged.
    if (!WalkValues(templates_, *type, object, sink_->Values(object), error_, &where, &badSize)) {
      *error_ = "in '" + object.templateName + "': " + *error_;
      return false;
    }
    sink_->EndValues();
    for (const XChild& child : object.children) {
      if (child.object) {
        if (!WriteObject(*child.object, depth + 1)) return false;
      } else {
        // Written as it stands, without looking up the target, so a reference to an absent object
        // does not fail the write.
        sink_->Reference(child, depth + 1);
      }
    }
    sink_->EndObject(depth);
    return true;
  }

 private:
  // Member types first, so a reader meets each template before its use.
  void AddTemplate(const XTemplate* t) {
    for (const XTemplate* seen : used_)
      if (seen == t) return;
    // For a Mesh with an array of Vector, Vector is added before Mesh. A member type that is not
    // found adds nothing here.
    for (const XMember& m : t->members)
      if (m.primitive == XPrimitive::None)
        if (const XTemplate* inner = templates_.Find(m.typeName)) AddTemplate(inner);
    for (const XTemplate* seen : used_)
      if (seen == t) return;
    used_.push_back(t);
  }

  XTemplateSet templates_;
  Sink* sink_;
  std::string* error_;
  std::vector<const XTemplate*> used_;
};

}  // namespace

bool WriteXFile(const XDocument& document, const XWriteOptions& options, std::vector<uint8_t>* out,
                std::string* error) {
  const bool text = options.format == XFormat::Text || options.format == XFormat::TextCompressed;
  std::unique_ptr<Sink> sink;
  if (text) {
    sink = std::make_unique<TextSink>(options.floatBits);
  } else {
    sink = std::make_unique<BinarySink>(options.floatBits, options.stringTerminatorBytes);
  }
  DocumentWriter writer(document, sink.get(), error);
  for (const auto& object : document.objects)
    if (!writer.CollectTemplates(*object)) return false;
  writer.WriteTemplates(document, options.declareTemplates);
  for (const auto& object : document.objects)
    if (!writer.WriteObject(*object, 0)) return false;
  // Added before compression, so compressed text carries the brace too.
  if (text && options.strayClosingBrace) sink->bytes += "}\n";

  XHeader header;
  // Only the version comes from the document. Encoding and float width follow the options and may
  // differ from those the document was read with.
  header.majorVersion = document.majorVersion;
  header.minorVersion = document.minorVersion;
  header.format = options.format;
  header.floatBits = options.floatBits;
  const std::string head = WriteHeader(header);
  // This is the first change to `out`, so a failure further up leaves its old contents alone. The
  // header itself is not compressed in any format.
  out->assign(head.begin(), head.end());
  if (text && !(options.format == XFormat::TextCompressed)) out->push_back('\n');
  if (options.format == XFormat::TextCompressed || options.format == XFormat::BinaryCompressed) {
    std::vector<uint8_t> packed;
    if (!DeflateMszip(reinterpret_cast<const uint8_t*>(sink->bytes.data()), sink->bytes.size(), &packed)) {
      *error = "compression failed";
      return false;
    }
    out->insert(out->end(), packed.begin(), packed.end());
  } else {
    out->insert(out->end(), sink->bytes.begin(), sink->bytes.end());
  }
  return true;
}

// Converts in memory first, so a document that cannot be written fails before opening the file
// empties an existing one. The float width stays at the default of 32 bits, whatever the document
// holds.
bool SaveXFile(const XDocument& document, DWORD fileFormat, const std::string& fileName, std::string* error) {
  XWriteOptions options;
  const bool compressed = fileFormat & D3DXF_FILEFORMAT_COMPRESSED;
  // Binary is the value 0 with no bit of its own, so it is what remains when the text bit is
  // clear. Text and compressed together give TextCompressed.
  if (fileFormat & D3DXF_FILEFORMAT_TEXT) {
    options.format = compressed ? XFormat::TextCompressed : XFormat::Text;
  } else {
    options.format = compressed ? XFormat::BinaryCompressed : XFormat::Binary;
  }
  std::vector<uint8_t> bytes;
  if (!WriteXFile(document, options, &bytes, error)) return false;
  FILE* f = std::fopen(ToPosixSeparators(fileName.c_str()).c_str(), "wb");
  bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  if (f && std::fclose(f) != 0) written = false;
  if (!written) *error = "cannot write the file";
  return written;
}

}  // namespace winlin::xfile
