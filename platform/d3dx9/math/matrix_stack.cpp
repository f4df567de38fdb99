// ID3DXMatrixStack: the top matrix changed by products after it (world
// frame: top = top * M) or before it (local frame: top = M * top).
#include <d3dx9math.h>

#include <new>
#include <vector>

#include "win32/kernel/com.h"

namespace {

// Keeps a stack of matrices in a vector whose last element is the top. The rotate, scale and
// translate calls each build a temporary matrix and hand it to After or Before, which multiply it
// into the top in place. Push duplicates the top, so later changes can be undone with Pop. The
// vector holds at least one matrix from construction on, which is why the methods take back()
// without testing for an empty stack.
class MatrixStack final : public winlin::RefCounted<ID3DXMatrixStack> {
 public:
  MatrixStack() {
    stack_.resize(1);
    D3DXMatrixIdentity(&stack_.back());
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return QueryThis(riid, IID_ID3DXMatrixStack, out); }

  // The bottom matrix stays: popping it would leave no top to return, so
  // a pop of a one-matrix stack succeeds and changes nothing.
  STDMETHODIMP Pop() override {
    if (stack_.size() > 1) stack_.pop_back();
    return S_OK;
  }
  // The exception is turned into a result here so that it does not cross the COM interface. A
  // push_back that fails leaves the vector as it was, so the old top is still current after
  // E_OUTOFMEMORY.
  STDMETHODIMP Push() override try {
    stack_.push_back(stack_.back());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  STDMETHODIMP LoadIdentity() override {
    D3DXMatrixIdentity(&stack_.back());
    return S_OK;
  }
  STDMETHODIMP LoadMatrix(const D3DXMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    stack_.back() = *m;
    return S_OK;
  }
  STDMETHODIMP MultMatrix(const D3DXMATRIX* m) override { return After(m); }
  STDMETHODIMP MultMatrixLocal(const D3DXMATRIX* m) override { return Before(m); }
  STDMETHODIMP RotateAxis(const D3DXVECTOR3* v, FLOAT angle) override {
    if (!v) return D3DERR_INVALIDCALL;
    D3DXMATRIX r;
    return After(D3DXMatrixRotationAxis(&r, v, angle));
  }
  STDMETHODIMP RotateAxisLocal(const D3DXVECTOR3* v, FLOAT angle) override {
    if (!v) return D3DERR_INVALIDCALL;
    D3DXMATRIX r;
    return Before(D3DXMatrixRotationAxis(&r, v, angle));
  }
  STDMETHODIMP RotateYawPitchRoll(FLOAT yaw, FLOAT pitch, FLOAT roll) override {
    D3DXMATRIX r;
    return After(D3DXMatrixRotationYawPitchRoll(&r, yaw, pitch, roll));
  }
  STDMETHODIMP RotateYawPitchRollLocal(FLOAT yaw, FLOAT pitch, FLOAT roll) override {
    D3DXMATRIX r;
    return Before(D3DXMatrixRotationYawPitchRoll(&r, yaw, pitch, roll));
  }
  STDMETHODIMP Scale(FLOAT x, FLOAT y, FLOAT z) override {
    D3DXMATRIX s;
    return After(D3DXMatrixScaling(&s, x, y, z));
  }
  STDMETHODIMP ScaleLocal(FLOAT x, FLOAT y, FLOAT z) override {
    D3DXMATRIX s;
    return Before(D3DXMatrixScaling(&s, x, y, z));
  }
  STDMETHODIMP Translate(FLOAT x, FLOAT y, FLOAT z) override {
    D3DXMATRIX t;
    return After(D3DXMatrixTranslation(&t, x, y, z));
  }
  STDMETHODIMP TranslateLocal(FLOAT x, FLOAT y, FLOAT z) override {
    D3DXMATRIX t;
    return Before(D3DXMatrixTranslation(&t, x, y, z));
  }
  // The pointer leads into the vector's own storage. A Push may reallocate that storage and a Pop
  // may remove the element, so callers must fetch the pointer again after either one.
  STDMETHODIMP_(D3DXMATRIX*) GetTop() override { return &stack_.back(); }

 private:
  // Output and input may be the same matrix in D3DXMatrixMultiply. With a top that translates by
  // (1, 0, 0), Scale(2, 2, 2) comes through here and makes the translation (2, 0, 0), while
  // ScaleLocal goes through Before and leaves it at (1, 0, 0).
  HRESULT After(const D3DXMATRIX* m) {
    if (!m) return D3DERR_INVALIDCALL;
    D3DXMatrixMultiply(&stack_.back(), &stack_.back(), m);
    return S_OK;
  }
  HRESULT Before(const D3DXMATRIX* m) {
    if (!m) return D3DERR_INVALIDCALL;
    D3DXMatrixMultiply(&stack_.back(), m, &stack_.back());
    return S_OK;
  }

  std::vector<D3DXMATRIX> stack_;
};

}  // namespace

// The catch covers both the object itself and the first matrix allocated by its constructor.
// *ppStack is written only once construction has succeeded.
extern "C" HRESULT WINAPI D3DXCreateMatrixStack(DWORD Flags, LPD3DXMATRIXSTACK* ppStack) try {
  if (!ppStack) return D3DERR_INVALIDCALL;
  *ppStack = new MatrixStack();
  return S_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}
