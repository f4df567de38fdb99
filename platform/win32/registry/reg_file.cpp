/*
 * Loads a registry export into a RegDatabase. LoadRegistry finds and reads the file, and
 * ParseRegText decodes it, joins continued lines and handles each as a header, key or value. Key
 * paths and value names are stored in upper case with full root names, so lookups have to use the
 * same form. Parsing stops at the first error, which carries a line number.
 */
#include "win32/registry/reg_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace winlin {

std::string UpperCase(std::string s) {
  // The cast matters because toupper is undefined for negative values, which bytes above 127 have
  // where char is signed.
  for (char& c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

namespace {

// Files exported as version 5 are UTF-16LE with a byte-order mark; names and
// strings outside ASCII are kept as their low bytes.
std::string DecodeText(const std::string& raw) {
  if (raw.size() >= 2 && (unsigned char)raw[0] == 0xFF && (unsigned char)raw[1] == 0xFE) {
    std::string out;
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
      unsigned code = (unsigned char)raw[i] | ((unsigned char)raw[i + 1] << 8);
      // Code units below 256 keep their value and the others become '?'. A character stored as a
      // surrogate pair therefore turns into two.
      out += code < 256 ? (char)code : '?';
    }
    return out;
  }
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) return raw.substr(3);
  return raw;
}

std::string CanonicalRoot(const std::string& root) {
  std::string r = UpperCase(root);
  if (r == "HKLM") return "HKEY_LOCAL_MACHINE";
  if (r == "HKCU") return "HKEY_CURRENT_USER";
  if (r == "HKCR") return "HKEY_CLASSES_ROOT";
  if (r == "HKU") return "HKEY_USERS";
  if (r == "HKCC") return "HKEY_CURRENT_CONFIG";
  return r;
}

bool KnownRoot(const std::string& root) {
  return root == "HKEY_LOCAL_MACHINE" || root == "HKEY_CURRENT_USER" || root == "HKEY_CLASSES_ROOT" ||
         root == "HKEY_USERS" || root == "HKEY_CURRENT_CONFIG";
}

// Gives each spelling of a key one form: "hklm\Software\Foo\" becomes
// "HKEY_LOCAL_MACHINE\SOFTWARE\FOO". An unknown root passes through in upper case for the caller
// to reject.
std::string CanonicalKey(const std::string& path) {
  std::string p = path;
  size_t slash = p.find('\\');
  std::string root = CanonicalRoot(slash == std::string::npos ? p : p.substr(0, slash));
  std::string rest = slash == std::string::npos ? "" : UpperCase(p.substr(slash + 1));
  while (!rest.empty() && rest.back() == '\\') rest.pop_back();
  return rest.empty() ? root : root + "\\" + rest;
}

// Reads a quoted string starting at text[pos] == '"'; handles \\ and \".
bool ReadQuoted(const std::string& text, size_t& pos, std::string* out) {
  // On success pos is left just after the closing quote, where the caller goes on reading.
  if (pos >= text.size() || text[pos] != '"') return false;
  ++pos;
  out->clear();
  while (pos < text.size()) {
    char c = text[pos++];
    if (c == '"') return true;
    if (c == '\\' && pos < text.size()) {
      char e = text[pos++];
      // Besides a backslash and a quote, \n gives a line break; other escaped characters stand for
      // themselves.
      if (e == 'n') e = '\n';
      out->push_back(e);
      continue;
    }
    out->push_back(c);
  }
  return false;
}

// Blanks are skipped, which lets continued lines keep their indentation. "01,2,ff" gives the bytes
// 01 02 FF. A single trailing comma is accepted, but an empty item as in "01,,02" or one of three
// digits fails.
bool ParseHexBytes(const std::string& list, std::vector<uint8_t>* bytes) {
  bytes->clear();
  std::string digits;
  auto flush = [&]() -> bool {
    if (digits.empty()) return true;
    if (digits.size() > 2) return false;
    bytes->push_back((uint8_t)std::strtoul(digits.c_str(), nullptr, 16));
    digits.clear();
    return true;
  };
  for (char c : list) {
    if (std::isxdigit((unsigned char)c)) {
      digits += c;
    } else if (c == ',') {
      if (digits.empty() || !flush()) return false;
    } else if (!std::isspace((unsigned char)c)) {
      return false;
    }
  }
  return flush();
}

}  // namespace

// Changes db as it reads, so after a failure the entries before the bad line are still in it;
// LoadRegistry clears them.
bool ParseRegText(const std::string& rawText, RegDatabase* db, std::string* error) {
  std::string text = DecodeText(rawText);
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool headerSeen = false;
  RegKey* current = nullptr;
  std::string pending;  // a hex value continued over several lines
  int pendingLine = 0;
  auto fail = [&](int n, const std::string& what) {
    *error = "line " + std::to_string(n) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!pending.empty()) {
      pending += line;
    } else {
      pending = line;
      // Errors name the line where a continued value starts, not the one where it ends.
      pendingLine = lineNo;
    }
    // "hex:01,02,\" followed by "  03" is joined to "hex:01,02,  03" before it is parsed.
    if (!pending.empty() && pending.back() == '\\') {
      pending.pop_back();
      continue;
    }
    std::string l = pending;
    pending.clear();
    size_t first = l.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    l = l.substr(first);
    if (l[0] == ';') continue;
    // Only blank lines and comments may come before the header.
    if (!headerSeen) {
      if (l == "REGEDIT4" || l == "Windows Registry Editor Version 5.00") {
        headerSeen = true;
        continue;
      }
      return fail(pendingLine, "expected \"REGEDIT4\" or \"Windows Registry Editor Version 5.00\"");
    }
    if (l[0] == '[') {
      size_t close = l.rfind(']');
      // Searched from the end because a key name may itself contain ']'.
      if (close == std::string::npos) return fail(pendingLine, "key name without closing ']'");
      std::string name = l.substr(1, close - 1);
      bool remove = !name.empty() && name[0] == '-';
      if (remove) name = name.substr(1);
      std::string key = CanonicalKey(name);
      std::string root = key.substr(0, key.find('\\'));
      if (!KnownRoot(root)) return fail(pendingLine, "unknown root key \"" + root + "\"");
      if (remove) {
        for (auto it = db->keys.begin(); it != db->keys.end();) {
          // The added backslash limits the match to real subkeys: removing SOFTWARE\FOO also
          // removes SOFTWARE\FOO\BAR but leaves SOFTWARE\FOOBAR.
          if (it->first == key || it->first.compare(0, key.size() + 1, key + "\\") == 0)
            it = db->keys.erase(it);
          else
            ++it;
        }
        // The key that current pointed to may just have been erased. Values that follow a removal
        // are refused until another key is opened.
        current = nullptr;
      } else {
        // Creating a key creates its parents.
        for (size_t p = key.find('\\'); p != std::string::npos; p = key.find('\\', p + 1)) db->keys[key.substr(0, p)];
        // A key that appears twice is reopened with its earlier values, and a repeated value name
        // replaces the old value.
        current = &db->keys[key];
      }
      continue;
    }
    std::string valueName;
    size_t pos = 0;
    if (l[0] == '@') {
      // '@' leaves valueName empty, so the key's default value is stored under the empty name.
      pos = 1;
    } else if (l[0] == '"') {
      if (!ReadQuoted(l, pos, &valueName)) return fail(pendingLine, "value name without closing quote");
    } else {
      return fail(pendingLine, "expected a key in brackets or a value name");
    }
    while (pos < l.size() && std::isspace((unsigned char)l[pos])) ++pos;
    if (pos >= l.size() || l[pos] != '=') return fail(pendingLine, "expected '=' after the value name");
    ++pos;
    while (pos < l.size() && std::isspace((unsigned char)l[pos])) ++pos;
    if (!current) return fail(pendingLine, "value outside of any key");
    std::string data = l.substr(pos);
    RegValue value;
    std::string upperName = UpperCase(valueName);
    if (data == "-") {
      // Removing a value that is not there is no error.
      current->values.erase(upperName);
      continue;
    }
    if (!data.empty() && data[0] == '"') {
      size_t q = 0;
      std::string s;
      if (!ReadQuoted(data, q, &s)) return fail(pendingLine, "string value without closing quote");
      value.type = REG_SZ;
      value.data.assign(s.begin(), s.end());
      // The terminator is part of the data, so "abc" is stored as 4 bytes.
      value.data.push_back(0);
    } else if (data.compare(0, 6, "dword:") == 0) {
      std::string digits = data.substr(6);
      char* end = nullptr;
      unsigned long v = std::strtoul(digits.c_str(), &end, 16);
      if (digits.empty() || digits.size() > 8 || *end) return fail(pendingLine, "dword value needs 1 to 8 hex digits");
      value.type = REG_DWORD;
      // Stored low byte first whatever the host's byte order: dword:12345678 becomes 78 56 34 12.
      for (int i = 0; i < 4; ++i) value.data.push_back((uint8_t)(v >> (8 * i)));
    } else if (data.compare(0, 3, "hex") == 0) {
      size_t colon = data.find(':');
      if (colon == std::string::npos) return fail(pendingLine, "hex value without ':'");
      value.type = REG_BINARY;
      if (colon > 3) {
        if (data[3] != '(' || data[colon - 1] != ')') return fail(pendingLine, "malformed hex(type) value");
        // For "hex(7):" the colon is at 6, so one character is taken from position 4 and the type
        // is 7. The type is read as hexadecimal.
        value.type = (DWORD)std::strtoul(data.substr(4, colon - 5).c_str(), nullptr, 16);
      }
      if (!ParseHexBytes(data.substr(colon + 1), &value.data)) return fail(pendingLine, "malformed hex bytes");
    } else {
      return fail(pendingLine, "unknown value type");
    }
    current->values[upperName] = std::move(value);
  }
  // Reached by a file that is empty or holds only blanks and comments.
  if (!headerSeen) return fail(lineNo, "empty registry file");
  return true;
}

std::string RegistryFilePath() {
  // A variable that is set but empty counts as unset, and the next place is tried.
  if (const char* env = std::getenv("WINLIN_REGISTRY"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/winlin/registry.reg";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.config/winlin/registry.reg";
}

RegLoadResult LoadRegistry(RegDatabase* db, std::string* pathUsed) {
  std::string path = RegistryFilePath();
  // Filled in before the file is opened, so the caller learns the path even when the result is
  // NoFile.
  if (pathUsed) *pathUsed = path;
  std::ifstream file(path, std::ios::binary);
  if (!file) return RegLoadResult::NoFile;
  std::stringstream buffer;
  buffer << file.rdbuf();
  std::string error;
  if (!ParseRegText(buffer.str(), db, &error)) {
    std::string message = "winlin: registry file " + path + " is broken, " + error + "\n";
    OutputDebugStringA(message.c_str());
    // Drops the entries parsed before the error, so a broken file leaves an empty registry and not
    // half of one.
    db->keys.clear();
    return RegLoadResult::Broken;
  }
  return RegLoadResult::Loaded;
}

}  // namespace winlin
