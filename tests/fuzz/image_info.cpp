// Image files' headers: D3DXGetImageInfoFromFileInMemory on every format.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz::kMaxInput) return 0;
  D3DXIMAGE_INFO info;
  D3DXGetImageInfoFromFileInMemory(data, UINT(size), &info);
  return 0;
}
