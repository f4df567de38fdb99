// The registry file: .reg text parsed into the layer's registry database.
#include <string>

#include "win32/registry/reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  winlin::RegDatabase db;
  std::string error;
  winlin::ParseRegText(std::string(reinterpret_cast<const char*>(data), size), &db, &error);
  return 0;
}
