/*
 * Collects the messages of one compilation as finished text lines and counts errors apart from
 * warnings. Messages with a position go through Format and are listed once; those without one are
 * appended each time.
 */
#include "d3dx9/hlsl/diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace winlin::hlsl {

// A deque keeps the earlier names in place when one is added, so the pointers held by SourceLoc
// stay valid as long as this object lives.
const std::string* Diagnostics::InternFile(const std::string& name) {
  for (const std::string& f : files_)
    if (f == name) return &f;
  files_.push_back(name);
  return &files_.back();
}

std::string Diagnostics::Format(const SourceLoc& loc, const char* kind, int code, const std::string& text) const {
  char head[64];
  std::snprintf(head, sizeof head, "(%d,%d): %s X%04d: ", loc.line, loc.col, kind, code);
  return (loc.file ? *loc.file : std::string("memory")) + head + text;
}

void Diagnostics::Error(const SourceLoc& loc, int code, const std::string& text) {
  std::string line = Format(loc, "error", code, text);
  // The same message at the same place is reported once (a construct seen
  // by two techniques, a macro expanded twice).
  if (std::find(lines_.begin(), lines_.end(), line) != lines_.end()) return;
  lines_.push_back(std::move(line));
  // Reached only for a new line, so a repeated error does not raise the count.
  ++errors_;
}

void Diagnostics::Warning(const SourceLoc& loc, int code, const std::string& text) {
  // The disabled list is tested before warnings are turned into errors, so a disabled code stays
  // silent in both modes.
  if (std::find(disabled_.begin(), disabled_.end(), code) != disabled_.end()) return;
  if (warningsAsErrors_) return Error(loc, code, text);
  std::string line = Format(loc, "warning", code, text);
  if (std::find(lines_.begin(), lines_.end(), line) != lines_.end()) return;
  lines_.push_back(std::move(line));
}

void Diagnostics::ErrorNoLoc(int code, const std::string& text) {
  char head[32];
  std::snprintf(head, sizeof head, "error X%04d: ", code);
  lines_.push_back(head + text);
  ++errors_;
}

void Diagnostics::WarningNoLoc(int code, const std::string& text) {
  if (std::find(disabled_.begin(), disabled_.end(), code) != disabled_.end()) return;
  if (warningsAsErrors_) return ErrorNoLoc(code, text);
  char head[32];
  std::snprintf(head, sizeof head, "warning X%04d: ", code);
  lines_.push_back(head + text);
}

std::string Diagnostics::Text() const {
  std::string all;
  for (const std::string& l : lines_) all += l + "\n";
  return all;
}

}  // namespace winlin::hlsl
