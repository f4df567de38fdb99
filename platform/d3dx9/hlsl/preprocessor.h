// The C-style preprocessor of HLSL: #define (object and function-like, with
// # and ##), #undef, #include, the conditional directives, #error, #line and
// #pragma. Works on tokens, so every output token keeps the position where
// it (or the macro use that produced it) stands in the source.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "d3dx9/hlsl/diagnostics.h"
#include "d3dx9/hlsl/lexer.h"

namespace winlin::hlsl {

// Finds the text of an #include. `system` is true for <name>.
class IncludeSource {
 public:
  virtual ~IncludeSource() = default;
  // On success fills the text and the name to report positions with.
  virtual bool Open(bool system, const std::string& name, const std::string& includingFile, std::string* text,
                    std::string* shownName) = 0;
};

struct PreprocessResult {
  std::vector<Token> tokens;  // ends with one Tok::End
  // "#pragma pack_matrix(row_major)" arrives to the parser as the punctuator
  // "#pragma_pack_matrix" followed by the identifier.
};

PreprocessResult Preprocess(const std::string& source, const std::string& fileName,
                            const std::vector<std::pair<std::string, std::string>>& defines,
                            IncludeSource* includes, Diagnostics& diags);

// Turns preprocessed tokens back into text (D3DXPreprocessShader).
std::string TokensToText(const std::vector<Token>& tokens);

}  // namespace winlin::hlsl
