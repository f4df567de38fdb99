// The tree of what the machine's Direct3D 9 adapters can do for this
// application: adapters with their qualifying display modes, one entry per
// usable device type, and under each the device combinations (display format,
// back-buffer format, windowed or fullscreen) with the lists the remaining
// presentation choices are made from. Built once by Enumerate and never
// changed, so settings records may hold plain pointers into it.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "util/grow_array.h"

// A 32-bit value: values outside the four kinds are representable (and unknown).
enum VertexProcessingType : INT {
  SOFTWARE_VP = 0,
  MIXED_VP = 1,
  HARDWARE_VP = 2,
  PURE_HARDWARE_VP = 3,
};

// The device-creation behaviour flags a vertex-processing kind stands for
// (0 for a value outside the kinds).
DWORD BehaviorFlagsFor(VertexProcessingType type);

// Asked for every vertex-processing kind a combination could use; true when
// the application accepts it. A null callback accepts everything.
typedef bool (*CheckDeviceCapsFn)(const D3DCAPS9* caps, VertexProcessingType type,
                                  D3DFORMAT backBufferFormat);

// A depth-stencil format and multisample type that must not be chosen together.
struct DSMSConflict {
  D3DFORMAT depthStencilFormat;
  D3DMULTISAMPLE_TYPE multisampleType;
};

struct CDeviceCombination {
  CDeviceCombination();
  ~CDeviceCombination();
  CDeviceCombination(const CDeviceCombination&) = delete;
  CDeviceCombination& operator=(const CDeviceCombination&) = delete;
  // Creates the six lists; false when one could not be allocated.
  bool CreateLists();

  UINT adapterOrdinal;
  D3DDEVTYPE deviceType;
  D3DFORMAT adapterFormat;
  D3DFORMAT backBufferFormat;
  bool windowed;
  CGrowArray* depthStencilFormats;    // D3DFORMAT
  CGrowArray* multisampleTypes;       // D3DMULTISAMPLE_TYPE
  CGrowArray* multisampleQualities;   // DWORD, parallel to multisampleTypes
  CGrowArray* conflicts;              // DSMSConflict
  CGrowArray* vertexProcessingTypes;  // VertexProcessingType
  CGrowArray* presentIntervals;       // UINT
};

struct CDeviceEntry {
  CDeviceEntry();
  ~CDeviceEntry();
  CDeviceEntry(const CDeviceEntry&) = delete;
  CDeviceEntry& operator=(const CDeviceEntry&) = delete;

  UINT adapterOrdinal;
  D3DDEVTYPE deviceType;
  D3DCAPS9 caps;
  CGrowArray* combinations;  // CDeviceCombination*, owned
};

struct CAdapterEntry {
  CAdapterEntry();
  ~CAdapterEntry();
  CAdapterEntry(const CAdapterEntry&) = delete;
  CAdapterEntry& operator=(const CAdapterEntry&) = delete;

  UINT adapterOrdinal;
  D3DADAPTER_IDENTIFIER9 identifier;
  CGrowArray* displayModes;  // D3DDISPLAYMODE, sorted by CompareDisplayModes
  CGrowArray* devices;       // CDeviceEntry*, owned: hardware, software, reference
};

// Bit counts of the formats the enumeration deals with; 0 for any other.
UINT CountColorBits(D3DFORMAT format);
UINT CountAlphaBits(D3DFORMAT format);
UINT CountDepthBits(D3DFORMAT format);
UINT CountStencilBits(D3DFORMAT format);

// Three-way order of display modes: width, height, format (signed), refresh rate.
int CompareDisplayModes(const D3DDISPLAYMODE* a, const D3DDISPLAYMODE* b);

class CDeviceEnumerator {
 public:
  CDeviceEnumerator();
  ~CDeviceEnumerator();
  CDeviceEnumerator(const CDeviceEnumerator&) = delete;
  CDeviceEnumerator& operator=(const CDeviceEnumerator&) = delete;

  void SetDirect3D(IDirect3D9* direct3d) { d3d = direct3d; }
  // Builds the tree. S_OK, E_FAIL without a Direct3D object, E_OUTOFMEMORY,
  // or the failure of an append to adapterFormatCandidates.
  HRESULT Enumerate();

  IDirect3D9* d3d;          // not owned, no reference taken
  CGrowArray* adapters;     // CAdapterEntry*, owned
  CheckDeviceCapsFn capsCallback;
  UINT fullscreenWidthMin;
  UINT fullscreenHeightMin;
  UINT colorBitsMin;
  UINT alphaBitsMin;
  UINT depthBitsMin;
  UINT stencilBitsMin;
  bool wantsDepthBuffer;
  bool wantsMixedVertexProcessing;
  bool windowedOnly;
  bool fullscreenOnly;
  CGrowArray* adapterFormatCandidates;  // D3DFORMAT

 private:
  HRESULT EnumerateDeviceTypes(CAdapterEntry* adapter, CGrowArray* adapterFormatList);
  HRESULT EnumerateCombinations(CDeviceEntry* device, CGrowArray* adapterFormatList);
  void FillDepthStencilFormats(CDeviceCombination* combination);
  void FillMultisampleTypes(CDeviceCombination* combination);
  void FillConflicts(CDeviceCombination* combination);
  void FillVertexProcessingTypes(CDeviceEntry* device, CDeviceCombination* combination);
  void FillPresentIntervals(CDeviceEntry* device, CDeviceCombination* combination);
};
