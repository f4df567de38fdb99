// The registry as the layer keeps it: a text file in the platform's own .reg
// export format ("REGEDIT4" or "Windows Registry Editor Version 5.00").
//
// The file is $WINLIN_REGISTRY when that is set, else
// $XDG_CONFIG_HOME/winlin/registry.reg, else ~/.config/winlin/registry.reg.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace winlin {

struct RegValue {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

// Key paths are stored upper-cased with the root spelled out in full
// ("HKEY_LOCAL_MACHINE\SOFTWARE\..."); value names are kept upper-cased too,
// since both are case-insensitive on the platform.
struct RegKey {
  std::map<std::string, RegValue> values;
};

struct RegDatabase {
  std::map<std::string, RegKey> keys;
};

enum class RegLoadResult { Loaded, NoFile, Broken };

// Parses .reg text. On a syntax error returns false and describes the line.
bool ParseRegText(const std::string& text, RegDatabase* db, std::string* error);

// Loads the registry file from its documented place.
RegLoadResult LoadRegistry(RegDatabase* db, std::string* pathUsed);

std::string RegistryFilePath();
std::string UpperCase(std::string s);

}  // namespace winlin
