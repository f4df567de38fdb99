// The registry of embedded resource scripts and the lookups by name or
// number.
#include "win32/resources/resources.h"

#include "win32/kernel/message_table.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <strings.h>

namespace winlin::resources {

namespace {

// One registered script with the bytes of the files registered for it. FileKey keeps just the last
// path component, so files in different directories with the same base name share one entry and
// the later one replaces the earlier.
struct Embedded {
  std::string name;
  std::string text;
  std::map<std::string, std::vector<uint8_t>> files;  // by lower-case name, separators '/'
};

// Once Parsed() has run, parsed[i] is the result for embedded[i]. The mutex is not recursive:
// lookups take it first, and the helpers Parsed() and Find() rely on the caller holding it.
struct Registry {
  std::mutex mutex;
  std::vector<Embedded> embedded;
  std::vector<Script> parsed;
  size_t parsedCount = 0;  // scripts parsed so far
};

// The registry is made at first use and never deleted, so it can be used during static
// initialisation and still exists while other statics are destroyed.
Registry& State() {
  static Registry* r = new Registry;
  return *r;
}

// For example "res\Icons\App.ICO" gives "app.ico".
std::string FileKey(const std::string& name) {
  std::string k;
  for (char c : name) k += c == '\\' ? '/' : (char)tolower((unsigned char)c);
  size_t slash = k.rfind('/');
  return slash == std::string::npos ? k : k.substr(slash + 1);
}

// Parses scripts registered since the last lookup.
Registry& Parsed() {
  // The count tells where the last lookup stopped, so a script registered later is picked up by
  // the next one, and its errors are printed once.
  Registry& r = State();
  while (r.parsedCount < r.embedded.size()) {
    Embedded& e = r.embedded[r.parsedCount++];
    r.parsed.push_back(ParseScript(e.name, e.text));
    for (auto& err : r.parsed.back().errors) fprintf(stderr, "winlin: resource script %s\n", err.c_str());
  }
  return r;
}

bool Matches(const Script::Named& n, LPCSTR name) {
  if (!name) return false;
  // This test must come before name is read: below 65536 the pointer is a number, not an address.
  if (IS_INTRESOURCE(name)) return n.id >= 0 && n.id == (int)(uintptr_t)name;
  // "#101" matches id 101. Entries without a number have id -1, so the check keeps them out.
  if (name[0] == '#') return n.id >= 0 && n.id == atoi(name + 1);
  return strcasecmp(n.name.c_str(), name) == 0;
}

// The list is chosen by member pointer. Scripts are searched in registration order and the first
// match wins; on a miss *from is left untouched.
template <typename T>
const T* Find(std::vector<std::pair<Script::Named, T>> Script::*list, LPCSTR name, const Script** from = nullptr) {
  Registry& r = Parsed();
  for (auto& s : r.parsed)
    for (auto& [n, value] : s.*list)
      if (Matches(n, name)) {
        if (from) *from = &s;
        return &value;
      }
  return nullptr;
}

// FormatMessage's lookup in the program's message tables.
MessageLookup FindMessage(DWORD id, std::string* text);

}  // namespace

// The text is copied by its size, so it needs no terminating zero. Parsing waits for the next
// lookup.
void RegisterScript(const char* name, const unsigned char* text, size_t size) {
  Registry& r = State();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.embedded.push_back({name, std::string((const char*)text, size), {}});
  SetModuleMessageFinder(&FindMessage);
}

// The script must be registered first, under exactly this name; otherwise nothing is stored.
void RegisterFile(const char* script, const char* fileName, const unsigned char* data, size_t size) {
  Registry& r = State();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& e : r.embedded)
    if (e.name == script) e.files[FileKey(fileName)] = std::vector<uint8_t>(data, data + size);
}

const MenuNode* FindMenu(LPCSTR name) {
  std::lock_guard<std::mutex> lock(State().mutex);
  return Find(&Script::menus, name);
}

const std::vector<AccelEntry>* FindAccelerators(LPCSTR name) {
  std::lock_guard<std::mutex> lock(State().mutex);
  return Find(&Script::accelerators, name);
}

const DialogTemplate* FindDialog(LPCSTR name) {
  std::lock_guard<std::mutex> lock(State().mutex);
  return Find(&Script::dialogs, name);
}

bool HasIcon(LPCSTR name) {
  std::lock_guard<std::mutex> lock(State().mutex);
  return Find(&Script::icons, name) != nullptr;
}

namespace {

// Goes from the statement to its file name, then to the bytes registered with that same script. If
// these are absent the result is null, even when a later script has a match.
const std::vector<uint8_t>* FindFile(std::vector<std::pair<Script::Named, std::string>> Script::*list, LPCSTR name) {
  std::lock_guard<std::mutex> lock(State().mutex);
  const Script* script = nullptr;
  const std::string* file = Find(list, name, &script);
  if (!file) return nullptr;
  for (auto& e : State().embedded) {
    if (e.name != script->name) continue;
    auto it = e.files.find(FileKey(*file));
    if (it != e.files.end()) return &it->second;
  }
  return nullptr;
}

}  // namespace

const std::vector<uint8_t>* FindIconFile(LPCSTR name) { return FindFile(&Script::icons, name); }
const std::vector<uint8_t>* FindRcData(LPCSTR name) { return FindFile(&Script::rcdata, name); }
const std::vector<uint8_t>* FindBitmapFile(LPCSTR name) { return FindFile(&Script::bitmaps, name); }

const std::string* FindString(UINT id) {
  std::lock_guard<std::mutex> lock(State().mutex);
  Registry& r = Parsed();
  for (auto& s : r.parsed)
    for (auto& [n, text] : s.strings)
      if (n == id) return &text;
  return nullptr;
}

namespace {
// A table without the id does not end the search. NoTable means that no table's bytes were there
// to search, even if a statement names one.
MessageLookup FindMessage(DWORD id, std::string* text) {
  std::lock_guard<std::mutex> lock(State().mutex);
  Registry& r = Parsed();
  bool anyTable = false;
  for (auto& s : r.parsed)
    for (auto& [n, file] : s.messageTables)
      for (auto& e : r.embedded) {
        if (e.name != s.name) continue;
        auto it = e.files.find(FileKey(file));
        if (it == e.files.end()) continue;
        anyTable = true;
        if (FindInMessageTable(it->second.data(), it->second.size(), id, text)) return MessageLookup::Found;
      }
  return anyTable ? MessageLookup::NoMessage : MessageLookup::NoTable;
}
}  // namespace

// Parses pending scripts too, and copies the errors while the lock is held.
std::vector<std::string> ScriptErrors() {
  std::lock_guard<std::mutex> lock(State().mutex);
  std::vector<std::string> all;
  for (auto& s : Parsed().parsed) all.insert(all.end(), s.errors.begin(), s.errors.end());
  return all;
}

}  // namespace winlin::resources
