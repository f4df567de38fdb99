/*
 * Keeps one Storage per parameter name, zero-filled when first requested, and exports the function
 * that creates such a pool.
 */
#include "d3dx9/effect/pool.h"

#include <new>

namespace winlin::fx {

std::shared_ptr<Storage> EffectPool::Shared(const std::string& name, const std::string& typeName, size_t words,
                                            bool* fresh) {
  auto it = entries_.find(name);
  if (it != entries_.end()) {
    *fresh = false;
    if (it->second.typeName != typeName) return nullptr;
    return it->second.storage;
  }
  *fresh = true;
  auto storage = std::make_shared<Storage>();
  storage->words.assign(words, 0);
  // The map holds a reference of its own, so the value survives the effects using it for as long
  // as the pool exists.
  entries_[name] = {typeName, storage};
  return storage;
}

}  // namespace winlin::fx

extern "C" HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* pool) {
  if (!pool) return D3DERR_INVALIDCALL;
  *pool = new (std::nothrow) winlin::fx::EffectPool();
  return *pool ? D3D_OK : E_OUTOFMEMORY;
}
