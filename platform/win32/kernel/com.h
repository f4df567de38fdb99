// Reference counting shared by the layer's COM objects. A class implements
// QueryInterface itself and derives from RefCounted<ItsInterface>; the last
// Release deletes it.
#pragma once

#include <windows.h>

#include <atomic>

namespace winlin {

template <typename Interface>
class RefCounted : public Interface {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted() = default;

  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The answer for IUnknown and for the object's own interface.
  HRESULT QueryThis(REFIID riid, const IID& own, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace winlin
