// A COM pointer released at the end of its scope, for D3DX's own code.
#pragma once

namespace winlin::d3dx {

template <typename T>
struct ComRef {
  T* p = nullptr;
  ComRef() = default;
  explicit ComRef(T* pointer) : p(pointer) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p) p->Release();
  }
};

}  // namespace winlin::d3dx
