// Splits source text into tokens, each with its position. Comments become
// spacing, backslash-newline joins lines, and every token records whether it
// starts a line (for preprocessor directives).
#pragma once

#include <string>
#include <vector>

#include "d3dx9/hlsl/diagnostics.h"

namespace winlin::hlsl {

enum class Tok { Identifier, IntNumber, FloatNumber, String, Punct, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;
  SourceLoc loc;
  bool lineStart = false;    // first token of a source line
  bool spaceBefore = false;  // white space or a comment precedes it
  bool unsignedSuffix = false;  // an integer literal with u or U
  // Macro names that produced this token (stops recursive expansion).
  std::vector<std::string> hideSet;

  bool Is(const char* punct) const { return kind == Tok::Punct && text == punct; }
  bool IsIdent(const char* name) const { return kind == Tok::Identifier && text == name; }
};

// Tokenises one buffer. Errors (a stray character, an unterminated string or
// comment) go to diags; the tokens around them are kept.
std::vector<Token> Tokenize(const std::string& source, const std::string* file, Diagnostics& diags);

}  // namespace winlin::hlsl
