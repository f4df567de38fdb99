// ID3DXBuffer: a block of bytes owned by a reference-counted object.
#include <d3dx9.h>

#include <cstdlib>
#include <new>

#include "win32/kernel/com.h"

namespace {

class Buffer final : public winlin::RefCounted<ID3DXBuffer> {
 public:
  Buffer(void* data, DWORD size) : data_(data), size_(size) {}
  ~Buffer() override { std::free(data_); }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXBuffer, out); }
  STDMETHODIMP_(LPVOID) GetBufferPointer() override { return data_; }
  STDMETHODIMP_(DWORD) GetBufferSize() override { return size_; }

 private:
  void* data_;
  DWORD size_;
};

}  // namespace

extern "C" HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Zero-filled, and never a null pointer even for an empty buffer.
  void* data = std::calloc(numBytes ? numBytes : 1, 1);
  if (!data) return E_OUTOFMEMORY;
  Buffer* object = new (std::nothrow) Buffer(data, numBytes);
  if (!object) {
    std::free(data);
    return E_OUTOFMEMORY;
  }
  *buffer = object;
  return S_OK;
}
