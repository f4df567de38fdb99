// ID3DXEffectPool: the values of `shared` parameters, one per name, used by
// every effect created with the pool.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "d3dx9/effect/effect_internal.h"
#include "win32/kernel/com.h"

namespace winlin::fx {

class EffectPool final : public winlin::RefCounted<ID3DXEffectPool> {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXEffectPool, out); }

  // The storage of a shared parameter; made on first use. `typeName` must
  // match between effects; null when it does not.
  std::shared_ptr<Storage> Shared(const std::string& name, const std::string& typeName, size_t words, bool* fresh);

 private:
  struct Entry {
    std::string typeName;
    std::shared_ptr<Storage> storage;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace winlin::fx
