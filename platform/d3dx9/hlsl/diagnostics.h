// Source positions and the list of messages of one compilation. Every token
// and tree node carries a SourceLoc; every message prints as
// "file(line,col): error Xnnnn: text".
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace winlin::hlsl {

struct SourceLoc {
  const std::string* file = nullptr;  // interned in Diagnostics, never null once set
  int line = 0;
  int col = 0;
};

class Diagnostics {
 public:
  // A stable pointer to a copy of the name, for SourceLoc.
  const std::string* InternFile(const std::string& name);

  void Error(const SourceLoc& loc, int code, const std::string& text);
  void Warning(const SourceLoc& loc, int code, const std::string& text);
  // A message with no position (a missing file, a bad argument).
  void ErrorNoLoc(int code, const std::string& text);
  void WarningNoLoc(int code, const std::string& text);

  bool HasErrors() const { return errors_ > 0; }
  int ErrorCount() const { return errors_; }
  // Warnings with the given code are dropped (#pragma warning(disable: n)).
  void DisableWarning(int code) { disabled_.push_back(code); }
  void WarningsAsErrors(bool on) { warningsAsErrors_ = on; }

  // Every message, one per line, in the order they were reported.
  std::string Text() const;
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::string Format(const SourceLoc& loc, const char* kind, int code, const std::string& text) const;
  std::deque<std::string> files_;
  std::vector<std::string> lines_;
  std::vector<int> disabled_;
  int errors_ = 0;
  bool warningsAsErrors_ = false;
};

}  // namespace winlin::hlsl
