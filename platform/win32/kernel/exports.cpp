// The table of exports: every function the public headers declare for a
// system library, referred to weakly, so that a part of the layer the
// process does not link gives a null entry instead of a link error.
#include "win32/kernel/exports.h"

#include <cstring>

#define WINLIN_EXPORT(module, name) \
  extern "C" void winlin_export_##module##_##name() __asm__(#name) __attribute__((weak));
#include "winlin_exports.inc"
#undef WINLIN_EXPORT

namespace winlin {

namespace {
struct Entry {
  ExportModule module;
  const char* name;
  void (*function)();
};
const Entry kEntries[] = {
#define WINLIN_EXPORT(module, name) {ExportModule::module, #name, &winlin_export_##module##_##name},
#include "winlin_exports.inc"
#undef WINLIN_EXPORT
};
}  // namespace

void* FindExport(ExportModule module, const char* name) {
  if (!name) return nullptr;
  for (const Entry& e : kEntries)
    if (e.module == module && std::strcmp(e.name, name) == 0) return (void*)e.function;
  return nullptr;
}

}  // namespace winlin
