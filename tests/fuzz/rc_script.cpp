// Resource scripts: the .rc parser on the input (menus, accelerators,
// dialogs, icons, string tables).
#include <string>

#include "win32/resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  winlin::resources::ParseScript("fuzz.rc", std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
