// The .X parser: one grammar over the shared token set, then a check of
// every data object's values against its template.
#include "d3dx9/xfile/xfile_reader.h"

#include <d3dx9xof.h>

#include <cstring>

#include "d3dx9/xfile/xfile_container.h"
#include "d3dx9/xfile/xfile_lexer.h"
#include "d3dx9/xfile/xfile_templates.h"

namespace winlin::xfile {

namespace {

// Reads a .X file into an XDocument in stages: check the header, inflate a compressed body, parse
// all tokens into templates and objects, then check each object against its template. The parser
// knows only the grammar and stores values as an untyped sequence; types are settled in the second
// pass, when all the file's declarations are at hand. The parse functions share one current token,
// `tok_`, and on success leave it on the first token after what they read. Failures travel up as
// false, with the message and position set where they occurred. The result is built in a local
// document and handed over only on success.
constexpr int kMaxObjectDepth = 64;

class Parser {
 public:
  Parser(XLexer& lexer, std::vector<std::unique_ptr<XTemplate>>* templates,
         std::vector<std::unique_ptr<XDataObject>>* objects)
      : lexer_(lexer), templates_(templates), objects_(objects) {}

  // Reads top-level items until the end token. The template test comes before the name test
  // because in text the word "template" is itself a Name token and would otherwise be taken for an
  // object. With a null `objects_` only templates are accepted.
  bool ParseAll() {
    if (!Advance()) return false;
    while (tok_.kind != XTok::End) {
      if (Keyword() == XTok::Template) {
        if (!ParseTemplate()) return false;
      } else if (tok_.kind == XTok::Name && objects_) {
        auto object = std::make_unique<XDataObject>();
        if (!ParseObject(object.get(), 0)) return false;
        // Stored only once complete, so a failed object never reaches the list.
        objects_->push_back(std::move(object));
      } else if (tok_.kind == XTok::CBrace && objects_ && !objects_->empty()) {
        // Written by an old exporter after its last object: skipped.
        if (!strayBrace) strayBrace = tok_.where + (lexer_.IsText() ? 0 : 1);
        if (!Advance()) return false;
      } else {
        return Expected(objects_ ? "a template or a data object" : "a template");
      }
    }
    return true;
  }

  std::string error;
  uint32_t where = 0;
  // Where the first '}' without its '{' at the top level was (for a binary
  // file its byte offset plus 1), or 0.
  uint32_t strayBrace = 0;
  // Nothing in the parser changes this, so every lexical or syntax error is reported with the same
  // code.
  HRESULT code = D3DXFERR_PARSEERROR;

 private:
  bool Advance() {
    // The lexer has already placed the token when it fails, so `tok_.where` points at the
    // offending text.
    if (!lexer_.Next(&tok_, &error)) {
      where = tok_.where;
      return false;
    }
    return true;
  }

  // The keyword the current token is (binary tokens are keywords already).
  XTok Keyword() const { return tok_.kind == XTok::Name ? KeywordOf(tok_.text) : tok_.kind; }

  // Returns false in every case, so callers can report and leave in one statement. The current
  // token is the one named as found, so it must not be advanced past before the call.
  bool Expected(const char* what) {
    where = tok_.where;
    error = std::string("expected ") + what + ", found " + Describe();
    return false;
  }

  std::string Describe() const {
    if (tok_.kind == XTok::Name) return "'" + tok_.text + "'";
    return TokenName(tok_.kind);
  }

  // False means either that the current token is the wrong one or that the lexer failed on the
  // token after it; `error` is set in both cases.
  bool Expect(XTok kind, const char* what) {
    if (tok_.kind != kind) return Expected(what);
    return Advance();
  }

  // Expects `tok_` on the template keyword. The template joins the list only after its closing
  // brace, so a failed declaration leaves no partial entry.
  bool ParseTemplate() {
    auto t = std::make_unique<XTemplate>();
    if (!Advance()) return false;
    if (tok_.kind != XTok::Name) return Expected("the template's name");
    t->name = tok_.text;
    if (!Advance() || !Expect(XTok::OBrace, "'{' after the template's name")) return false;
    if (tok_.kind != XTok::Guid) return Expected("the template's GUID");
    t->id = tok_.guid;
    if (!Advance()) return false;
    while (tok_.kind != XTok::CBrace) {
      // A member starts with a type, so a '[' at this place can only open a restriction. The
      // brackets of array sizes are consumed by the loop after the member name.
      if (tok_.kind == XTok::OBracket) {
        if (!ParseRestriction(t.get())) return false;
        continue;
      }
      XMember member;
      // Looked up through Keyword() because text delivers "array" as a name and binary as its own
      // token.
      bool isArray = Keyword() == XTok::Array;
      if (isArray && !Advance()) return false;
      if (!ParseMemberType(&member)) return false;
      if (tok_.kind != XTok::Name) return Expected("a member name");
      member.name = tok_.text;
      if (!Advance()) return false;
      // Each round takes one bracket pair, so "array FLOAT m[n][4]" yields two dimensions: one
      // sized by the member `n`, one fixed at 4.
      while (tok_.kind == XTok::OBracket) {
        if (!Advance()) return false;
        XDimension dim;
        if (tok_.kind == XTok::Integer) {
          dim.fixed = tok_.integer;
        } else if (tok_.kind == XTok::Name) {
          dim.member = tok_.text;
        } else {
          return Expected("an array size (a number or a member name)");
        }
        if (!Advance() || !Expect(XTok::CBracket, "']'")) return false;
        member.dimensions.push_back(dim);
      }
      // The array keyword and the sizes must come together; either one without the other is
      // refused.
      if (isArray != !member.dimensions.empty()) {
        where = tok_.where;
        error = "member '" + member.name + (isArray ? "' is an array without a size" : "' has a size but no 'array'");
        return false;
      }
      if (!Expect(XTok::Semicolon, "';' after a template member")) return false;
      t->members.push_back(std::move(member));
    }
    if (!Advance()) return false;
    templates_->push_back(std::move(t));
    return true;
  }

  // Fills either `primitive` or `typeName`. The primitives are tried first, because in text they
  // are Name tokens too and would pass for template names.
  bool ParseMemberType(XMember* member) {
    static const std::pair<XTok, XPrimitive> kTypes[] = {
        {XTok::Word, XPrimitive::Word},       {XTok::Dword, XPrimitive::Dword},   {XTok::Float, XPrimitive::Float},
        {XTok::Double, XPrimitive::Double},   {XTok::Char, XPrimitive::Char},     {XTok::Uchar, XPrimitive::Uchar},
        {XTok::Sword, XPrimitive::Sword},     {XTok::Sdword, XPrimitive::Sdword}, {XTok::Lpstr, XPrimitive::String},
        {XTok::Unicode, XPrimitive::Unicode}, {XTok::Cstring, XPrimitive::Cstring},
    };
    XTok kw = Keyword();
    for (const auto& entry : kTypes) {
      if (entry.first == kw) {
        member->primitive = entry.second;
        return Advance();
      }
    }
    if (tok_.kind != XTok::Name) return Expected("a member type");
    // The name is kept without a lookup, so it may refer to a template that is declared further
    // on.
    member->typeName = tok_.text;
    return Advance();
  }

  // [...] (open), [Name <guid>, ...] (restricted), [BINARY] (raw data, read as open).
  bool ParseRestriction(XTemplate* t) {
    if (!Advance()) return false;
    if (tok_.kind == XTok::Dot) {
      // The lexer gives one token for each dot, so the ellipsis is matched as three.
      for (int i = 0; i < 3; ++i)
        if (!Expect(XTok::Dot, "'...'")) return false;
      t->children = XTemplate::Children::Open;
      return Expect(XTok::CBracket, "']' after '...'");
    }
    t->children = XTemplate::Children::Restricted;
    for (;;) {
      if (tok_.kind != XTok::Name) return Expected("a template name in the list of allowed children");
      // Once set to Open the value stays so, whatever other names follow, since nothing in the
      // loop sets it back.
      if (SameName(tok_.text, "BINARY")) t->children = XTemplate::Children::Open;
      t->allowed.push_back(tok_.text);
      if (!Advance()) return false;
      // The GUID after a name is optional and is dropped; only the name is recorded.
      if (tok_.kind == XTok::Guid && !Advance()) return false;
      if (tok_.kind == XTok::CBracket) return Advance();
      if (!Expect(XTok::Comma, "',' or ']' in the list of allowed children")) return false;
    }
  }

  // Expects `tok_` on the template name, which the callers have checked, and ends past the closing
  // brace. Nested objects recurse with `depth` one higher.
  bool ParseObject(XDataObject* object, int depth) {
    // Limits the recursion here and, since the tree can't be deeper, in CheckObject too. A
    // top-level object has depth 0, so 65 levels are accepted and the next one is refused.
    if (depth > kMaxObjectDepth) {
      where = tok_.where;
      error = "data objects nest too deeply";
      return false;
    }
    object->templateName = tok_.text;
    object->where = {lexer_.IsText(), tok_.where};
    if (!Advance()) return false;
    // The object's own name is optional: both "Mesh {" and "Mesh Cube {" are accepted.
    if (tok_.kind == XTok::Name) {
      object->name = tok_.text;
      if (!Advance()) return false;
    }
    if (tok_.kind != XTok::OBrace) return Expected(("'{' to open '" + object->templateName + "'").c_str());
    if (!Advance()) return false;
    // Only a GUID directly after the opening brace is the object's id. Further on, a GUID is
    // accepted only inside a reference.
    if (tok_.kind == XTok::Guid) {
      object->id = tok_.guid;
      object->hasId = true;
      if (!Advance()) return false;
    }
    // Text values must be separated by ';' or ','; how many of them stand
    // between two values or before '}' is not held against the file.
    bool needSeparator = false;
    const bool text = lexer_.IsText();
    // A case that ends in break leaves its token for the Advance at the bottom of the loop. Cases
    // that have already moved on must use continue or return, or a token would be lost.
    for (;;) {
      switch (tok_.kind) {
        case XTok::CBrace:
          return Advance();
        case XTok::Integer:
        case XTok::Real:
        case XTok::String: {
          // Makes "1 2" in a text file fail at the 2. Binary values need no separators between
          // them.
          if (text && needSeparator) return Expected("';' or ',' between two values");
          XValue v;
          v.where = tok_.where;
          if (tok_.kind == XTok::String) {
            v.kind = XValueKind::String;
            // The value holds the index of its text, taken before the push, so the first string
            // gets 0.
            v.text = static_cast<uint32_t>(object->strings.size());
            object->strings.push_back(tok_.text);
          } else {
            v.kind = tok_.kind == XTok::Real ? XValueKind::Real : XValueKind::Integer;
            // Set for integers as well, which keeps the sign of a negative one.
            v.number = tok_.real;
          }
          object->values.push_back(v);
          needSeparator = true;
          break;
        }
        case XTok::IntegerList:
        case XTok::FloatList:
          AppendList(object);
          break;
        case XTok::Comma:
        case XTok::Semicolon:
          needSeparator = false;
          break;
        // A name among the values starts a nested object, with that name as its template.
        case XTok::Name: {
          XChild child;
          child.where = {text, tok_.where};
          child.object = std::make_unique<XDataObject>();
          if (!ParseObject(child.object.get(), depth + 1)) return false;
          object->children.push_back(std::move(child));
          needSeparator = false;
          continue;  // ParseObject has advanced past the child
        }
        // A brace without a name before it is a reference to another object: "{ Cube }", a GUID
        // alone, or a name followed by a GUID. It is recorded here but not resolved, and
        // `child.object` stays null.
        case XTok::OBrace: {
          XChild child;
          child.where = {text, tok_.where};
          if (!Advance()) return false;
          if (tok_.kind == XTok::Name) {
            child.referenceName = tok_.text;
            if (!Advance()) return false;
          }
          if (tok_.kind == XTok::Guid) {
            child.referenceId = tok_.guid;
            child.hasReferenceId = true;
            if (!Advance()) return false;
          }
          // An empty pair of braces refers to nothing and is refused.
          if (child.referenceName.empty() && !child.hasReferenceId) return Expected("the name or GUID of a referenced object");
          if (tok_.kind != XTok::CBrace) return Expected("'}' to close a reference");
          object->children.push_back(std::move(child));
          needSeparator = false;
          break;
        }
        // The position reported is the start of the innermost object still open, which helps more
        // than the end of the file.
        case XTok::End:
          where = object->where.value;
          error = "file ends inside '" + object->templateName + "'" + (object->name.empty() ? "" : " '" + object->name + "'") +
                  ", which starts here";
          return false;
        default:
          return Expected(("a value, a data object or '}' in '" + object->templateName + "'").c_str());
      }
      if (!Advance()) return false;
    }
  }

  // Unpacks a list token into single values. Only the binary lexer makes lists, so positions here
  // are byte offsets.
  void AppendList(XDataObject* object) {
    const bool integers = tok_.kind == XTok::IntegerList;
    const uint8_t* p = tok_.list;
    const uint32_t headerBytes = 6;  // the token code and the count
    object->values.reserve(object->values.size() + tok_.count);
    for (uint32_t i = 0; i < tok_.count; ++i, p += tok_.itemBytes) {
      XValue v;
      // Gives each item its own offset: for a token at byte 100 with 4-byte items, item 2 is at
      // 100 + 6 + 8 = 114.
      v.where = tok_.where + headerBytes + i * tok_.itemBytes;
      if (integers) {
        uint32_t n;
        // memcpy because the items may lie at any alignment in the input.
        std::memcpy(&n, p, 4);
        v.number = n;
        v.kind = XValueKind::Integer;
      } else if (tok_.itemBytes == 8) {
        std::memcpy(&v.number, p, 8);
        v.kind = XValueKind::Real;
      } else {
        float f;
        std::memcpy(&f, p, 4);
        // Widening a float to double is exact, so a later conversion back to float gives the same
        // value.
        v.number = f;
        v.kind = XValueKind::Real;
      }
      object->values.push_back(v);
    }
  }

  XLexer& lexer_;
  XToken tok_;
  std::vector<std::unique_ptr<XTemplate>>* templates_;
  std::vector<std::unique_ptr<XDataObject>>* objects_;
};

// Checks each value against the member it fills and settles its kind
// (a text "1" for a FLOAT member becomes a real).
class TypeChecker final : public XMemberVisitor {
 public:
  explicit TypeChecker(XDataObject* object) : object_(object) {}
  // Called by WalkValues with the index of a value and the member it fills. It changes the value
  // in place, so afterwards the kind follows the template and not the spelling in the file.
  bool Value(size_t index, XPrimitive primitive, const XMember& member, std::string* error) override {
    XValue& v = object_->values[index];
    if (IsStringPrimitive(primitive)) {
      if (v.kind != XValueKind::String) return Fail(error, "a string", member);
    } else if (IsRealPrimitive(primitive)) {
      if (v.kind == XValueKind::String) return Fail(error, "a number", member);
      v.kind = XValueKind::Real;
    } else {
      // No conversion in this direction: "1.0" for a DWORD member is refused, although "1" for a
      // FLOAT is accepted.
      if (v.kind != XValueKind::Integer) return Fail(error, "an integer", member);
      // CHAR counts as signed here and UCHAR does not, so -1 passes for the first and fails for
      // the second.
      bool isSigned = primitive == XPrimitive::Sword || primitive == XPrimitive::Sdword || primitive == XPrimitive::Char;
      if (!isSigned && v.number < 0) return Fail(error, "a non-negative integer", member);
    }
    return true;
  }

 private:
  static bool Fail(std::string* error, const char* what, const XMember& member) {
    *error = std::string("expected ") + what + " for '" + member.name + "'";
    return false;
  }
  XDataObject* object_;
};

// Checks an object's own values first and then its nested objects, depth first, stopping at the
// first failure. `error`, `where` and `code` then describe that failure.
bool CheckObject(const XTemplateSet& templates, XDataObject* object, std::string* error, uint32_t* where,
                 HRESULT* code) {
  const XTemplate* type = templates.Find(object->templateName);
  if (!type) {
    *where = object->where.value;
    *error = "unknown template '" + object->templateName + "' (not declared in the file nor known to the reader)";
    *code = D3DXFERR_BADOBJECT;
    return false;
  }
  TypeChecker checker(object);
  bool badArraySize = false;
  // The walk reads the object while the checker changes the kinds of the same object's values
  // through its own pointer.
  if (!WalkValues(templates, *type, *object, &checker, error, where, &badArraySize)) {
    *error = "in '" + object->templateName + "': " + *error;
    *code = badArraySize ? D3DXFERR_BADARRAYSIZE : D3DXFERR_PARSEERROR;
    return false;
  }
  // A plain pointer to a template owned elsewhere, so the template must live as long as the
  // object. Templates are held by unique_ptr, so their addresses stay the same when the list that
  // holds them is moved.
  object->type = type;
  // References have no object of their own and are passed over.
  for (XChild& child : object->children)
    if (child.object && !CheckObject(templates, child.object.get(), error, where, code)) return false;
  return true;
}

std::string Position(const std::string& source, bool isLine, bool compressed, uint32_t where) {
  if (isLine) return source + "(" + std::to_string(where) + ")";
  return source + " (byte " + std::to_string(where) + (compressed ? " of the uncompressed data)" : ")");
}

}  // namespace

HRESULT ReadXFile(const uint8_t* data, size_t size, const std::string& sourceName, XDocument* document,
                  std::string* message, const XReadOptions& options) {
  *document = XDocument();
  message->clear();
  XHeader header;
  std::string error;
  HRESULT hr = ReadHeader(data, size, &header, &error);
  if (FAILED(hr)) {
    *message = sourceName + " (byte 0): " + error;
    return hr;
  }
  const uint8_t* body = data + kHeaderSize;
  // The subtraction is unsigned and needs `size` to be at least kHeaderSize, so it comes after the
  // header check.
  size_t bodySize = size - kHeaderSize;
  // Declared at function level because the lexer and its tokens point into it until parsing is
  // done.
  std::vector<uint8_t> inflated;
  const bool compressed = header.format == XFormat::TextCompressed || header.format == XFormat::BinaryCompressed;
  if (compressed) {
    size_t offset = 0;
    hr = InflateMszip(body, bodySize, &inflated, &error, &offset);
    if (FAILED(hr)) {
      *message = sourceName + " (byte " + std::to_string(offset) + "): " + error;
      return hr;
    }
    body = inflated.data();
    bodySize = inflated.size();
  }
  const bool text = header.format == XFormat::Text || header.format == XFormat::TextCompressed;
  std::unique_ptr<XLexer> lexer = text ? MakeTextLexer(body, bodySize) : MakeBinaryLexer(body, bodySize, header.floatBits);

  // Every later failure returns before the final move, which is what keeps `document` empty on
  // error.
  XDocument parsed;
  parsed.majorVersion = header.majorVersion;
  parsed.minorVersion = header.minorVersion;
  parsed.format = header.format;
  parsed.floatBits = header.floatBits;
  Parser parser(*lexer, &parsed.templates, &parsed.objects);
  if (!parser.ParseAll()) {
    *message = PrintableText(Position(sourceName, text, compressed, parser.where) + ": " + parser.error);
    return parser.code;
  }
  // Built after the whole body is parsed, so an object may stand before the declaration of its
  // template in the file.
  XTemplateSet templates(&parsed.templates, options.registered, options.knownTemplates);
  for (auto& object : parsed.objects) {
    uint32_t where = 0;
    HRESULT code = D3DXFERR_PARSEERROR;
    if (!CheckObject(templates, object.get(), &error, &where, &code)) {
      *message = PrintableText(Position(sourceName, text, compressed, where) + ": " + error);
      return code;
    }
  }
  // Reached only when everything else succeeded. The subtraction undoes the 1 that the parser
  // added to binary offsets.
  if (parser.strayBrace)
    *message = PrintableText(Position(sourceName, text, compressed, parser.strayBrace - (text ? 0 : 1)) +
                             ": warning: '}' without its '{' after the last object, ignored");
  *document = std::move(parsed);
  return S_OK;
}

// Runs the same parser with no object list, so a data object in the text is an error. Declarations
// read before a failure remain in `templates`.
bool ParseTemplateDeclarations(const char* text, std::vector<std::unique_ptr<XTemplate>>* templates,
                               std::string* error) {
  auto lexer = MakeTextLexer(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  Parser parser(*lexer, templates, nullptr);
  if (!parser.ParseAll()) {
    *error = "line " + std::to_string(parser.where) + ": " + parser.error;
    return false;
  }
  return true;
}

}  // namespace winlin::xfile
