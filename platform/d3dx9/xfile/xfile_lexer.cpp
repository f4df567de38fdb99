// The two tokenizers of the .X body.
#include "d3dx9/xfile/xfile_lexer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace winlin::xfile {

namespace {

// Turns the body of a .X file into XToken values, one for each call of Next, from a text or a
// binary encoding behind the same XLexer interface. The text lexer walks characters and counts
// lines, while the binary lexer reads numeric codes with their payloads and counts bytes. Text
// keywords leave as plain Name tokens, and KeywordOf gives their meaning where the caller wants
// one; binary keywords already carry their own kinds. Both lexers set `where` before they can
// fail, so an error can be placed. They point into the caller's buffer without copying it, so it
// must outlive them.
struct KeywordEntry {
  const char* text;
  XTok kind;
};

// Two spellings may share a kind: STRING and LPSTR both give Lpstr, BYTE and UCHAR both give
// Uchar.
constexpr KeywordEntry kKeywords[] = {
    {"template", XTok::Template}, {"WORD", XTok::Word},       {"DWORD", XTok::Dword},     {"FLOAT", XTok::Float},
    {"DOUBLE", XTok::Double},     {"CHAR", XTok::Char},       {"UCHAR", XTok::Uchar},     {"SWORD", XTok::Sword},
    {"SDWORD", XTok::Sdword},     {"VOID", XTok::Void},       {"STRING", XTok::Lpstr},    {"LPSTR", XTok::Lpstr},
    {"UNICODE", XTok::Unicode},   {"CSTRING", XTok::Cstring}, {"array", XTok::Array},     {"BYTE", XTok::Uchar},
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A '-' may continue a name but not start one, so "Box-1" is one name while "-1" goes to Number.
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '-'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `s` into `value`.
bool ReadHex(const char* s, int digits, uint32_t* value) {
  // Each digit shifts the earlier ones up by four bits, so "AB39" becomes 0xAB39. Eight digits
  // fill the result, so callers ask for no more. `value` is written only when all digits are
  // valid.
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(s[i]);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// "3D82AB44-62DA-11CF-AB39-0020AF71E433", exactly 36 characters.
bool ParseGuidText(const char* s, size_t length, GUID* guid) {
  // The length is tested first, which keeps the fixed indexes below inside the text.
  if (length != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  uint32_t a, b, c, d;
  if (!ReadHex(s, 8, &a) || !ReadHex(s + 9, 4, &b) || !ReadHex(s + 14, 4, &c)) return false;
  guid->Data1 = a;
  guid->Data2 = static_cast<uint16_t>(b);
  guid->Data3 = static_cast<uint16_t>(c);
  for (int i = 0; i < 8; ++i) {
    // The last eight bytes straddle the dash at index 23: bytes 0 and 1 come from offsets 19 and
    // 21, bytes 2 to 7 from offsets 24 to 34. In the example above, "AB39" gives AB and 39, then
    // "0020AF71E433" gives the other six.
    const char* p = i < 2 ? s + 19 + 2 * i : s + 24 + 2 * (i - 2);
    if (!ReadHex(p, 2, &d)) return false;
    guid->Data4[i] = static_cast<uint8_t>(d);
  }
  return true;
}

std::string Printable(const char* s, size_t n) {
  std::string out;
  // Error messages quote file content, so the excerpt stops at 24 characters and anything outside
  // printable ASCII becomes '?'.
  for (size_t i = 0; i < n && i < 24; ++i) out += (s[i] >= 32 && s[i] < 127) ? s[i] : '?';
  return out;
}

class TextLexer final : public XLexer {
 public:
  TextLexer(const uint8_t* data, size_t size)
      : p_(reinterpret_cast<const char*>(data)), end_(reinterpret_cast<const char*>(data) + size) {}

  bool IsText() const override { return true; }

  bool Next(XToken* t, std::string* error) override {
    SkipBlanks();
    // Taken after the blanks are skipped, so this is the line the token starts on, even for a
    // string that runs over several lines.
    t->where = line_;
    t->text.clear();
    if (p_ >= end_) {
      t->kind = XTok::End;
      return true;
    }
    char c = *p_;
    switch (c) {
      case '{': return Single(t, XTok::OBrace);
      case '}': return Single(t, XTok::CBrace);
      case '(': return Single(t, XTok::OParen);
      case ')': return Single(t, XTok::CParen);
      case '[': return Single(t, XTok::OBracket);
      case ']': return Single(t, XTok::CBracket);
      case ',': return Single(t, XTok::Comma);
      case ';': return Single(t, XTok::Semicolon);
      case '<': return Guid(t, error);
      case '.':
        // A dot followed by a digit starts a number such as ".5", which is handled below the
        // switch. Any other dot is a token of its own, so "..." arrives as three Dot tokens.
        if (p_ + 1 >= end_ || !IsDigit(p_[1])) return Single(t, XTok::Dot);
        break;
      case '"': return String(t, error);
      default: break;
    }
    if (IsNameStart(c)) return Name(t);
    if (IsDigit(c) || c == '-' || c == '+' || c == '.') return Number(t, error);
    *error = "unexpected character '" + Printable(p_, 1) + "'";
    return false;
  }

 private:
  bool Single(XToken* t, XTok kind) {
    t->kind = kind;
    ++p_;
    return true;
  }

  // Treats '\0' and 0x1a as blanks too, so such bytes after the content don't raise an error. A
  // comment is skipped up to its newline but not past it, which leaves the newline for the next
  // round to count.
  void SkipBlanks() {
    while (p_ < end_) {
      char c = *p_;
      if (c == '\n') {
        ++line_;
        ++p_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0' || c == 0x1a) {
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  bool Name(XToken* t) {
    const char* start = p_;
    while (p_ < end_ && (IsNameChar(*p_) || *p_ == '.')) ++p_;
    t->kind = XTok::Name;
    t->text.assign(start, p_);
    return true;
  }

  bool Guid(XToken* t, std::string* error) {
    // `start` is the character after '<'. The scan gives up at a newline or after 64 characters,
    // so a missing '>' is reported here and does not swallow the rest of the file.
    const char* start = ++p_;
    while (p_ < end_ && *p_ != '>' && *p_ != '\n' && p_ - start < 64) ++p_;
    if (p_ >= end_ || *p_ != '>' || !ParseGuidText(start, static_cast<size_t>(p_ - start), &t->guid)) {
      *error = "expected a GUID like <3D82AB44-62DA-11CF-AB39-0020AF71E433>";
      return false;
    }
    ++p_;
    t->kind = XTok::Guid;
    return true;
  }

  bool String(XToken* t, std::string* error) {
    // Everything up to the next '"' is taken as it stands: a backslash has no special meaning, and
    // newlines are kept in the text.
    const char* start = ++p_;
    uint32_t lines = 0;
    while (p_ < end_ && *p_ != '"') {
      if (*p_ == '\n') ++lines;
      ++p_;
    }
    if (p_ >= end_) {
      *error = "unterminated string";
      return false;
    }
    t->kind = XTok::String;
    t->text.assign(start, p_);
    ++p_;
    line_ += lines;
    return true;
  }

  bool Number(XToken* t, std::string* error) {
    const char* start = p_;
    const char* q = p_;
    if (*q == '-' || *q == '+') ++q;
    bool digits = false, real = false;
    while (q < end_ && IsDigit(*q)) ++q, digits = true;
    if (q < end_ && *q == '.') {
      real = true;
      ++q;
      while (q < end_ && IsDigit(*q)) ++q, digits = true;
    }
    // The exponent is consumed only when a digit follows it. "1e5" is therefore a real, while in
    // "1e" the scan stays at the 'e' and the token becomes a name below.
    if (digits && q < end_ && (*q == 'e' || *q == 'E')) {
      const char* e = q + 1;
      if (e < end_ && (*e == '-' || *e == '+')) ++e;
      if (e < end_ && IsDigit(*e)) {
        real = true;
        q = e;
        while (q < end_ && IsDigit(*q)) ++q;
      }
    }
    // A name that starts with a digit (exporters write "1Box" now and then).
    if (digits && q < end_ && IsNameStart(*q) && *start != '-' && *start != '+' && !real) {
      while (q < end_ && (IsNameChar(*q) || *q == '.')) ++q;
      // Only unsigned digits without fraction or exponent get here. "-1Box" and "1.5Box" fall
      // through to the malformed number error.
      t->kind = XTok::Name;
      t->text.assign(start, q);
      p_ = q;
      return true;
    }
    // Rejects a lone sign as well as a number that runs into a letter or a second dot, such as
    // "1.2.3". The message quotes the text up to and including the character that stopped the
    // scan.
    if (!digits || (q < end_ && (IsNameStart(*q) || *q == '.'))) {
      *error = "malformed number '" + Printable(start, static_cast<size_t>((q < end_ ? q + 1 : q) - start)) + "'";
      return false;
    }
    // The input has no terminator after the number, so the C conversion functions get a terminated
    // copy.
    std::string text(start, q);
    p_ = q;
    if (real) {
      t->kind = XTok::Real;
      t->real = std::strtod(text.c_str(), nullptr);
      return true;
    }
    // Integers: unsigned 32-bit, or negative ones kept as their value
    // (SDWORD members); anything wider is not a valid integer token.
    char* stop = nullptr;
    long long v = std::strtoll(text.c_str(), &stop, 10);
    // strtoll clamps a value too wide for 64 bits to its own limits, which lie outside this range,
    // so such input is refused as well.
    if (v > 0xFFFFFFFFll || v < -0x80000000ll) {
      *error = "integer out of range '" + text + "'";
      return false;
    }
    t->kind = XTok::Integer;
    // A negative value wraps in `integer` and keeps its sign in `real`: -1 gives 0xFFFFFFFF and
    // -1.0.
    t->integer = static_cast<uint32_t>(v);
    t->real = static_cast<double>(v);
    return true;
  }

  const char* p_;
  const char* end_;
  uint32_t line_ = 1;
};

class BinaryLexer final : public XLexer {
 public:
  BinaryLexer(const uint8_t* data, size_t size, uint32_t floatBits)
      : data_(data), size_(size), floatBytes_(floatBits / 8) {}

  bool IsText() const override { return false; }

  bool Next(XToken* t, std::string* error) override {
    t->where = static_cast<uint32_t>(pos_);
    t->text.clear();
    if (pos_ >= size_) {
      t->kind = XTok::End;
      return true;
    }
    uint16_t code;
    if (!Read16(&code)) return Truncated(error, "a token");
    // Any 16-bit code can be held by the enum, and the switch sorts out the known ones. End and
    // Real are not among its cases, so the codes 0 and 0x100 in a file are errors.
    t->kind = static_cast<XTok>(code);
    switch (t->kind) {
      case XTok::Name:
      case XTok::String: {
        uint32_t n;
        // Compared with the bytes that remain, not added to `pos_`, so a huge length can't wrap
        // around and pass.
        if (!Read32(&n) || n > size_ - pos_) return Truncated(error, "the characters of a name or string");
        t->text.assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        // A string carries the separator that ends it: a token code, which
        // exporters write in 2 bytes and the format's description in 4 (the
        // upper half zero). No token has the code 0, so two zero bytes
        // after the code are that upper half.
        if (t->kind == XTok::String) {
          uint16_t terminator;
          if (!Read16(&terminator)) return Truncated(error, "the separator after a string");
          if (terminator != static_cast<uint16_t>(XTok::Semicolon) && terminator != static_cast<uint16_t>(XTok::Comma)) {
            *error = "expected ';' or ',' after a string";
            return false;
          }
          if (size_ - pos_ >= 2 && data_[pos_] == 0 && data_[pos_ + 1] == 0) pos_ += 2;
        }
        return true;
      }
      case XTok::Integer:
        if (!Read32(&t->integer)) return Truncated(error, "an integer");
        // Integer tokens fill `real` in both encodings, so a caller can take any number from that
        // one field.
        t->real = t->integer;
        return true;
      case XTok::Guid: {
        uint32_t a;
        uint16_t b, c;
        if (!Read32(&a) || !Read16(&b) || !Read16(&c) || size_ - pos_ < 8) return Truncated(error, "a GUID");
        t->guid.Data1 = a;
        t->guid.Data2 = b;
        t->guid.Data3 = c;
        std::memcpy(t->guid.Data4, data_ + pos_, 8);
        pos_ += 8;
        return true;
      }
      case XTok::IntegerList:
      case XTok::FloatList: {
        uint32_t n;
        if (!Read32(&n)) return Truncated(error, "the length of a list");
        t->itemBytes = t->kind == XTok::IntegerList ? 4 : floatBytes_;
        // Dividing the remaining bytes avoids overflow in count times width: with 20 bytes left
        // and 8-byte items, at most 2 items pass. The width must not be zero here.
        if (n > (size_ - pos_) / t->itemBytes) return Truncated(error, "the items of a list");
        t->count = n;
        // The items stay in the input buffer at whatever alignment they have, so readers must copy
        // them out bytewise.
        t->list = data_ + pos_;
        pos_ += static_cast<size_t>(n) * t->itemBytes;
        return true;
      }
      case XTok::OBrace: case XTok::CBrace: case XTok::OParen: case XTok::CParen:
      case XTok::OBracket: case XTok::CBracket: case XTok::OAngle: case XTok::CAngle:
      case XTok::Dot: case XTok::Comma: case XTok::Semicolon: case XTok::Template:
      case XTok::Word: case XTok::Dword: case XTok::Float: case XTok::Double:
      case XTok::Char: case XTok::Uchar: case XTok::Sword: case XTok::Sdword:
      case XTok::Void: case XTok::Lpstr: case XTok::Unicode: case XTok::Cstring:
      case XTok::Array:
        return true;
      default: {
        char text[64];
        std::snprintf(text, sizeof text, "unknown token code %u", code);
        *error = text;
        // Replaces the unknown code, so the token doesn't keep a kind that the enum has no name
        // for.
        t->kind = XTok::End;
        return false;
      }
    }
  }

 private:
  bool Read16(uint16_t* v) {
    // `pos_` never passes `size_`, so the subtraction can't wrap. A failed read leaves `pos_`
    // where it was.
    if (size_ - pos_ < 2) return false;
    *v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool Read32(uint32_t* v) {
    if (size_ - pos_ < 4) return false;
    std::memcpy(v, data_ + pos_, 4);
    pos_ += 4;
    return true;
  }
  bool Truncated(std::string* error, const char* what) {
    *error = std::string("file ends inside ") + what;
    return false;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  // Width of one item in a float list, 4 for 32 bits and 8 for 64.
  uint32_t floatBytes_;
};

}  // namespace

XTok KeywordOf(const std::string& name) {
  for (const KeywordEntry& k : kKeywords)
    if (SameName(name, k.text)) return k.kind;
  return XTok::Name;
}

const char* TokenName(XTok kind) {
  switch (kind) {
    case XTok::End: return "the end of the file";
    case XTok::Name: return "a name";
    case XTok::String: return "a string";
    case XTok::Integer: return "an integer";
    case XTok::Real: return "a number";
    case XTok::Guid: return "a GUID";
    case XTok::IntegerList: return "a list of integers";
    case XTok::FloatList: return "a list of floats";
    case XTok::OBrace: return "'{'";
    case XTok::CBrace: return "'}'";
    case XTok::OParen: return "'('";
    case XTok::CParen: return "')'";
    case XTok::OBracket: return "'['";
    case XTok::CBracket: return "']'";
    case XTok::OAngle: return "'<'";
    case XTok::CAngle: return "'>'";
    case XTok::Dot: return "'.'";
    case XTok::Comma: return "','";
    case XTok::Semicolon: return "';'";
    case XTok::Template: return "'template'";
    case XTok::Array: return "'array'";
    // Covers the primitive type codes, which share one wording in messages.
    default: return "a type keyword";
  }
}

std::unique_ptr<XLexer> MakeTextLexer(const uint8_t* data, size_t size) {
  return std::make_unique<TextLexer>(data, size);
}

// `floatBits` is the width the file's header declares; it applies to every float list of the body.
std::unique_ptr<XLexer> MakeBinaryLexer(const uint8_t* data, size_t size, uint32_t floatBits) {
  return std::make_unique<BinaryLexer>(data, size, floatBits);
}

}  // namespace winlin::xfile
