// Tokens of the .X body. The text and the binary encodings share one token
// set (the binary one), so a single parser reads both.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::xfile {

// Token codes as the binary encoding writes them.
enum class XTok : uint16_t {
  End = 0,
  Name = 1,
  String = 2,
  Integer = 3,
  Guid = 5,
  IntegerList = 6,
  FloatList = 7,
  OBrace = 10,
  CBrace = 11,
  OParen = 12,
  CParen = 13,
  OBracket = 14,
  CBracket = 15,
  OAngle = 16,
  CAngle = 17,
  Dot = 18,
  Comma = 19,
  Semicolon = 20,
  Template = 31,
  Word = 40,
  Dword = 41,
  Float = 42,
  Double = 43,
  Char = 44,
  Uchar = 45,
  Sword = 46,
  Sdword = 47,
  Void = 48,
  Lpstr = 49,
  Unicode = 50,
  Cstring = 51,
  Array = 52,
  // Only the text encoding makes these: a single number with a fraction
  // or exponent. The binary encoding carries reals in float lists only.
  Real = 0x100,
};

struct XToken {
  XTok kind = XTok::End;
  uint32_t where = 0;  // line or byte offset
  std::string text;    // Name, String
  uint32_t integer = 0;
  double real = 0;
  GUID guid{};
  // IntegerList / FloatList: `count` little-endian items at `list`, each
  // `itemBytes` wide (4 for integers, 4 or 8 for floats).
  const uint8_t* list = nullptr;
  uint32_t count = 0;
  uint32_t itemBytes = 4;
};

class XLexer {
 public:
  virtual ~XLexer() = default;
  // The next token; false with `error` set when the input is malformed.
  virtual bool Next(XToken* token, std::string* error) = 0;
  virtual bool IsText() const = 0;
};

std::unique_ptr<XLexer> MakeTextLexer(const uint8_t* data, size_t size);
std::unique_ptr<XLexer> MakeBinaryLexer(const uint8_t* data, size_t size, uint32_t floatBits);

// The keyword a text name stands for (template, DWORD, array, ...), or
// Name when it is none. Keywords are matched ignoring case.
XTok KeywordOf(const std::string& name);

const char* TokenName(XTok kind);

}  // namespace winlin::xfile
