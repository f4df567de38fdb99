// Names of registers and versions in shader assembly, shared by the
// assembler and the disassembler.
#pragma once

#include <string>
#include <string_view>

#include <d3d9.h>

namespace winlin::sh {

// "vs_2_0", "ps_2_x", ...; empty for a token that is no version.
std::string VersionName(DWORD version);
// The version token of a name like "vs_3_0"; 0 when unknown.
DWORD VersionFromName(std::string_view name);

// "r", "c", "oT", "o", ... for register files of this version.
std::string RegisterPrefix(DWORD version, DWORD regType);
// "r3", "oPos", "vFace", "a0", ...
std::string RegisterName(DWORD version, DWORD regType, int index);
// Reads a register name (without modifiers, swizzle or brackets). A name
// given without a number ("c" of "c[a0.x]") has *hasIndex false.
bool ParseRegisterName(DWORD version, std::string_view name, DWORD* regType, int* index, bool* hasIndex);

}  // namespace winlin::sh
