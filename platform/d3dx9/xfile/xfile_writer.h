// Writes an XDocument in any variant of the .X format. Used to save
// meshes and by the tool that makes .X files from one description.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::xfile {

struct XWriteOptions {
  XFormat format = XFormat::Text;
  uint32_t floatBits = 32;
  // Declare, before the data, every template the data uses (as exporters
  // do); when false only the file's own templates are declared and the
  // reader's known ones cover the rest.
  bool declareTemplates = true;
  // Binary: the bytes of the separator token after a string, 4 as the
  // format's description has it or 2 as many exporters write it.
  uint32_t stringTerminatorBytes = 4;
  // Text: a '}' after the last object, as an old exporter wrote (readers
  // take it with a warning).
  bool strayClosingBrace = false;
};

// False with `error` set when an object's template is unknown or its
// values do not fit it.
bool WriteXFile(const XDocument& document, const XWriteOptions& options, std::vector<uint8_t>* out,
                std::string* error);

// Writes the document to a file named the Windows way, in the format a
// D3DXF_FILEFORMAT_ value (text or binary, compressed or not) asks for.
bool SaveXFile(const XDocument& document, DWORD fileFormat, const std::string& fileName, std::string* error);

}  // namespace winlin::xfile
