// The object model shared by every object a device creates.
//
// Each object counts two kinds of references: the program's (AddRef and
// Release) and the device's own (a texture set on a stage, a surface bound
// as render target, an object captured in a state block). While the program
// holds an object, the object holds one reference on its device, so that
// the device's final Release returns how many objects the program still
// holds. The object is deleted when both counts are zero. Objects that
// belong to the device itself (the back buffer, the automatic depth
// buffer) start with no program reference and one device reference.
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace winlin::d3d9 {

class Device;

// The device's side of the program references objects hold on it. Objects
// that must be released before a Reset (default-pool resources, state
// blocks, additional swap chains) say so with blocksReset.
void AcquireDevice(Device* device, bool blocksReset);
void ReleaseDevice(Device* device, bool blocksReset);
IDirect3DDevice9* DeviceInterface(Device* device);

// The device's reference on an object, whatever its interface.
class Bindable {
 public:
  virtual void Bind() = 0;
  virtual void Unbind() = 0;

 protected:
  virtual ~Bindable() = default;
};

// Holds a device reference on an object: copying binds again, reset unbinds.
// Every object of the device is Bindable; a foreign object never gets here
// (the Set... methods refuse it).
template <typename T>
class BoundRef {
 public:
  BoundRef() = default;
  BoundRef(T* object) : object_(object) {  // NOLINT: implicit on purpose
    if (object_) Binding(object_)->Bind();
  }
  BoundRef(const BoundRef& other) : BoundRef(other.object_) {}
  BoundRef& operator=(const BoundRef& other) {
    if (other.object_) Binding(other.object_)->Bind();
    if (object_) Binding(object_)->Unbind();
    object_ = other.object_;
    return *this;
  }
  ~BoundRef() {
    if (object_) Binding(object_)->Unbind();
  }
  static Bindable* Binding(T* object) { return dynamic_cast<Bindable*>(object); }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const BoundRef& other) const { return object_ == other.object_; }

 private:
  T* object_ = nullptr;
};

template <typename Interface>
class DeviceChild : public Interface, public Bindable {
 public:
  // owned: the object belongs to the device and starts with no program reference.
  DeviceChild(Device* device, bool owned, bool blocksReset = false)
      : device_(device), refs_(owned ? 0 : 1), binds_(owned ? 1 : 0), blocksReset_(blocksReset) {
    if (!owned) AcquireDevice(device_, blocksReset_);
  }
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override {
    ULONG now = ++refs_;
    if (now == 1) AcquireDevice(device_, blocksReset_);
    return now;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    // A Release with no program reference left changes nothing.
    ULONG current = refs_.load();
    do {
      if (current == 0) return 0;
    } while (!refs_.compare_exchange_weak(current, current - 1));
    ULONG now = current - 1;
    if (now == 0) {
      Device* device = device_;
      bool blocksReset = blocksReset_;
      if (binds_ == 0) delete this;
      ReleaseDevice(device, blocksReset);
    }
    return now;
  }
  void Bind() override { ++binds_; }
  void Unbind() override {
    if (--binds_ == 0 && refs_ == 0) delete this;
  }

  STDMETHODIMP GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = DeviceInterface(device_);
    (*device)->AddRef();
    return D3D_OK;
  }

  Device* device() const { return device_; }
  ULONG ProgramRefs() const { return refs_; }

 protected:
  virtual ~DeviceChild() = default;

  Device* device_;
  std::atomic<ULONG> refs_;
  std::atomic<ULONG> binds_;
  bool blocksReset_;
};

// Private data of resources (SetPrivateData and friends).
class PrivateData {
 public:
  HRESULT Set(REFGUID guid, const void* data, DWORD size, DWORD flags);
  HRESULT Get(REFGUID guid, void* data, DWORD* size) const;
  HRESULT Free(REFGUID guid);
  ~PrivateData();

 private:
  struct Entry {
    std::vector<BYTE> bytes;
    IUnknown* object = nullptr;  // D3DSPD_IUNKNOWN: the data is an interface pointer
  };
  struct Less {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
  };
  std::map<GUID, Entry, Less> entries_;
};

// IDirect3DResource9 on top of DeviceChild.
template <typename Interface>
class Resource : public DeviceChild<Interface> {
 public:
  Resource(Device* device, bool owned, D3DRESOURCETYPE type, D3DPOOL pool)
      : DeviceChild<Interface>(device, owned, !owned && pool == D3DPOOL_DEFAULT), type_(type), pool_(pool) {}

  STDMETHODIMP SetPrivateData(REFGUID guid, CONST void* data, DWORD size, DWORD flags) override {
    return private_.Set(guid, data, size, flags);
  }
  STDMETHODIMP GetPrivateData(REFGUID guid, void* data, DWORD* size) override {
    return private_.Get(guid, data, size);
  }
  STDMETHODIMP FreePrivateData(REFGUID guid) override { return private_.Free(guid); }
  STDMETHODIMP_(DWORD) SetPriority(DWORD priority) override {
    DWORD old = priority_;
    if (pool_ == D3DPOOL_MANAGED) priority_ = priority;
    return old;
  }
  STDMETHODIMP_(DWORD) GetPriority() override { return priority_; }
  STDMETHODIMP_(void) PreLoad() override {}
  STDMETHODIMP_(D3DRESOURCETYPE) GetType() override { return type_; }

  D3DPOOL pool() const { return pool_; }

 protected:
  D3DRESOURCETYPE type_;
  D3DPOOL pool_;
  DWORD priority_ = 0;
  PrivateData private_;
};

}  // namespace winlin::d3d9
