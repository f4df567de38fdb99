// The in-memory form of a data object that the file API hands out and
// takes in: the template's members packed in order, no padding, integers
// and floats at their sizes (WORD 2, DWORD 4, FLOAT 4, DOUBLE 8, CHAR 1),
// strings as pointers to terminated text, arrays inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9/xfile/xfile_templates.h"
#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::xfile {

// The object's values laid out; the string pointers point into `object`.
bool LayoutValues(const XTemplateSet& templates, const XTemplate& type, const XDataObject& object,
                  std::vector<uint8_t>* out, std::string* error);

// The values of `object` read back from such a layout of `size` bytes.
bool ValuesFromLayout(const XTemplateSet& templates, const XTemplate& type, const uint8_t* data, size_t size,
                      XDataObject* object, std::string* error);

}  // namespace winlin::xfile
