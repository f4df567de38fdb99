// Reads a .X file of any variant (text, binary, their MSZIP-compressed
// forms, 32- or 64-bit floats) into an XDocument.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::xfile {

// On failure returns a D3DXFERR_ code, leaves `document` empty, and sets
// `message` to one line naming `sourceName`, the line (text) or byte
// offset (binary) and what was expected there. A file read with a
// warning (a stray '}' at the top level) succeeds with `message` set to it.
struct XReadOptions {
  // Templates known before the file is read, besides those it declares.
  const std::vector<std::unique_ptr<XTemplate>>* registered = nullptr;
  bool knownTemplates = true;  // the documented set
};

HRESULT ReadXFile(const uint8_t* data, size_t size, const std::string& sourceName, XDocument* document,
                  std::string* message, const XReadOptions& options = XReadOptions());

// Parses a text made only of template declarations (no header).
bool ParseTemplateDeclarations(const char* text, std::vector<std::unique_ptr<XTemplate>>* templates,
                               std::string* error);

}  // namespace winlin::xfile
