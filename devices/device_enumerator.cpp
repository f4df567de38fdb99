/*
 * Builds a tree of what Direct3D 9 can do on this machine: adapters, their device types, and for
 * each type the combinations of display format, back buffer format and windowed mode that work.
 * Enumerate walks down the levels, and each level is filled completely before it is appended to
 * its parent, so entries that end up without children are dropped. The minimum bits, sizes and
 * flags in the enumerator act as filters and must be set, together with d3d, before Enumerate is
 * called. Each parent owns its children, and deleting the enumerator frees the whole tree.
 */
#include "devices/device_enumerator.h"

#include <new>
#include <string.h>

// The pure device flag is only valid together with hardware vertex processing, so that case sets
// both. An unknown type gives 0, which names no vertex processing at all.
DWORD BehaviorFlagsFor(VertexProcessingType type) {
  switch (type) {
    case SOFTWARE_VP: return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    case MIXED_VP: return D3DCREATE_MIXED_VERTEXPROCESSING;
    case HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    case PURE_HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
  }
  return 0;
}

// Counts bits per channel, not per pixel, and takes the smallest channel: R5G6B5 gives 5 and
// R3G3B2 gives 2. A format not listed gives 0 and so fails any minimum above 0.
UINT CountColorBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 10;
    default: return 0;
  }
}

// X formats have unused bits in place of alpha and count as 0. An alphaBitsMin of 1 therefore
// already rules out X8R8G8B8 as a back buffer.
UINT CountAlphaBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_A4R4G4B4: return 4;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 2;
    case D3DFMT_A1R5G5B5: return 1;
    default: return 0;
  }
}

// Stencil and unused bits are left out, so D24S8 counts as 24 although it takes 32 bits per pixel.
// Depth formats not listed here give 0.
UINT CountDepthBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D32: return 32;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return 24;
    case D3DFMT_D16: return 16;
    case D3DFMT_D15S1: return 15;
    default: return 0;
  }
}

UINT CountStencilBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D24S8: return 8;
    case D3DFMT_D24X4S4: return 4;
    case D3DFMT_D15S1: return 1;
    default: return 0;
  }
}

// Orders by width, then height, format and refresh rate, so 640 x 480 at 75 Hz comes before 800 x
// 600 at 60 Hz. It compares instead of subtracting because the fields are unsigned and a
// difference could wrap.
int CompareDisplayModes(const D3DDISPLAYMODE* a, const D3DDISPLAYMODE* b) {
  if (a->Width != b->Width) return a->Width > b->Width ? 1 : -1;
  if (a->Height != b->Height) return a->Height > b->Height ? 1 : -1;
  if (a->Format != b->Format) return (INT)a->Format > (INT)b->Format ? 1 : -1;
  if (a->RefreshRate != b->RefreshRate) return a->RefreshRate > b->RefreshRate ? 1 : -1;
  return 0;
}

// Insertion sort of the mode array in place: stable, and the lists are short.
static void SortDisplayModes(CGrowArray* modes) {
  // Starting at 1 also covers an empty list, for which the loop does not run.
  for (UINT i = 1; i < modes->Count(); ++i) {
    // The key is a copy, since shifting larger modes up overwrites slot i. For widths 800, 640,
    // 1024 the first round moves 800 up and puts 640 in slot 0; the second leaves 1024 where it
    // is.
    D3DDISPLAYMODE key = *(D3DDISPLAYMODE*)modes->At(i);
    UINT j = i;
    while (j > 0 && CompareDisplayModes((D3DDISPLAYMODE*)modes->At(j - 1), &key) > 0) {
      *(D3DDISPLAYMODE*)modes->At(j) = *(D3DDISPLAYMODE*)modes->At(j - 1);
      --j;
    }
    *(D3DDISPLAYMODE*)modes->At(j) = key;
  }
}

CDeviceCombination::CDeviceCombination()
    : adapterOrdinal(0), deviceType(D3DDEVTYPE_HAL), adapterFormat(D3DFMT_UNKNOWN),
      backBufferFormat(D3DFMT_UNKNOWN), windowed(false), depthStencilFormats(NULL),
      multisampleTypes(NULL), multisampleQualities(NULL), conflicts(NULL),
      vertexProcessingTypes(NULL), presentIntervals(NULL) {}

// Separate from the constructor so that a failed allocation can be reported. After false some
// lists may exist and others be NULL; the caller deletes the object and the destructor handles
// both.
bool CDeviceCombination::CreateLists() {
  depthStencilFormats = new (std::nothrow) CGrowArray(StoreValues, sizeof(D3DFORMAT));
  multisampleTypes = new (std::nothrow) CGrowArray(StoreValues, sizeof(D3DMULTISAMPLE_TYPE));
  multisampleQualities = new (std::nothrow) CGrowArray(StoreValues, sizeof(DWORD));
  conflicts = new (std::nothrow) CGrowArray(StoreValues, sizeof(DSMSConflict));
  vertexProcessingTypes = new (std::nothrow) CGrowArray(StoreValues, sizeof(VertexProcessingType));
  presentIntervals = new (std::nothrow) CGrowArray(StoreValues, sizeof(UINT));
  return depthStencilFormats && multisampleTypes && multisampleQualities && conflicts &&
         vertexProcessingTypes && presentIntervals;
}

CDeviceCombination::~CDeviceCombination() {
  delete depthStencilFormats;
  delete multisampleTypes;
  delete multisampleQualities;
  delete conflicts;
  delete vertexProcessingTypes;
  delete presentIntervals;
}

CDeviceEntry::CDeviceEntry()
    : adapterOrdinal(0), deviceType(D3DDEVTYPE_HAL), combinations(NULL) {
  memset(&caps, 0, sizeof(caps));
}

// The combinations go before the array that points to them. The cast tells delete the real type,
// without which the destructor that frees the lists would not run.
CDeviceEntry::~CDeviceEntry() {
  if (combinations) {
    for (UINT i = 0; i < combinations->Count(); ++i)
      delete (CDeviceCombination*)combinations->At(i);
    delete combinations;
  }
}

CAdapterEntry::CAdapterEntry() : adapterOrdinal(0), displayModes(NULL), devices(NULL) {
  memset(&identifier, 0, sizeof(identifier));
}

CAdapterEntry::~CAdapterEntry() {
  delete displayModes;
  if (devices) {
    for (UINT i = 0; i < devices->Count(); ++i) delete (CDeviceEntry*)devices->At(i);
    delete devices;
  }
}

// By default a mode needs 640 x 480 and 5 bits per color channel. The depth and stencil minimums
// have no effect until wantsDepthBuffer is set.
CDeviceEnumerator::CDeviceEnumerator()
    : d3d(NULL), adapters(NULL), capsCallback(NULL), fullscreenWidthMin(640),
      fullscreenHeightMin(480), colorBitsMin(5), alphaBitsMin(0), depthBitsMin(15),
      stencilBitsMin(0), wantsDepthBuffer(false), wantsMixedVertexProcessing(false),
      windowedOnly(false), fullscreenOnly(false), adapterFormatCandidates(NULL) {}

CDeviceEnumerator::~CDeviceEnumerator() {
  if (adapters) {
    for (UINT i = 0; i < adapters->Count(); ++i) delete (CAdapterEntry*)adapters->At(i);
    delete adapters;
    adapters = NULL;
  }
  delete adapterFormatCandidates;
  adapterFormatCandidates = NULL;
}

// Needs d3d to be set. S_OK only says that the walk finished: the adapter list can still be empty
// when nothing met the requirements, so callers must check its count. On an error, adapters
// already appended stay in the list until the destructor frees them.
HRESULT CDeviceEnumerator::Enumerate() {
  CGrowArray adapterFormatList(StoreValues, sizeof(D3DFORMAT));
  if (d3d == NULL) return E_FAIL;

  adapters = new (std::nothrow) CGrowArray(StorePointers, sizeof(CAdapterEntry*));
  if (adapters == NULL) return E_OUTOFMEMORY;
  adapterFormatCandidates = new (std::nothrow) CGrowArray(StoreValues, sizeof(D3DFORMAT));
  if (adapterFormatCandidates == NULL) return E_OUTOFMEMORY;

  static const D3DFORMAT kAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                              D3DFMT_A2R10G10B10};
  for (D3DFORMAT format : kAdapterFormats) {
    HRESULT hr = adapterFormatCandidates->Append(&format);
    if (FAILED(hr)) return hr;
  }

  UINT adapterCount = d3d->GetAdapterCount();
  for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal) {
    CAdapterEntry* adapter = new (std::nothrow) CAdapterEntry;
    if (adapter == NULL) return E_OUTOFMEMORY;
    adapter->displayModes = new (std::nothrow) CGrowArray(StoreValues, sizeof(D3DDISPLAYMODE));
    adapter->devices = new (std::nothrow) CGrowArray(StorePointers, sizeof(CDeviceEntry*));
    if (adapter->displayModes == NULL || adapter->devices == NULL) {
      delete adapter;
      return E_OUTOFMEMORY;
    }
    adapter->adapterOrdinal = ordinal;
    d3d->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);

    // The list is reused for each adapter. Without clearing it, formats of the previous adapter
    // would be tried on this one.
    adapterFormatList.Clear();
    for (UINT f = 0; f < adapterFormatCandidates->Count(); ++f) {
      D3DFORMAT format = *(D3DFORMAT*)adapterFormatCandidates->At(f);
      UINT modeCount = d3d->GetAdapterModeCount(ordinal, format);
      for (UINT m = 0; m < modeCount; ++m) {
        D3DDISPLAYMODE mode;
        // A mode that cannot be fetched is skipped rather than read as garbage.
        if (FAILED(d3d->EnumAdapterModes(ordinal, format, m, &mode))) continue;
        // Width and height are tested separately, so with the defaults 720 x 400 is dropped for
        // its height alone.
        if (mode.Width < fullscreenWidthMin || mode.Height < fullscreenHeightMin ||
            CountColorBits(mode.Format) < colorBitsMin)
          continue;
        adapter->displayModes->Append(&mode);
        // Many modes share a format. Keeping each format once prevents the same combinations from
        // being enumerated again for every mode.
        if (!adapterFormatList.HasEntry(&mode.Format)) adapterFormatList.Append(&mode.Format);
      }
    }
    // The modes were collected format by format, so they can only be put in order by size once the
    // last format is done.
    SortDisplayModes(adapter->displayModes);

    // An adapter without any accepted mode passes an empty format list here, gets no devices and
    // is dropped below, even when only windowed use is wanted.
    HRESULT hr = EnumerateDeviceTypes(adapter, &adapterFormatList);
    if (FAILED(hr)) {
      delete adapter;
      return hr;
    }
    // The list owns the adapter only after a successful Append. In the other cases this function
    // still does and must delete it.
    if (adapter->devices->Count() == 0 || FAILED(adapters->Append(adapter))) delete adapter;
  }
  return S_OK;
}

// Devices are appended in the order HAL, SW, REF, so a hardware device, if there is one, comes
// first in the adapter's list.
HRESULT CDeviceEnumerator::EnumerateDeviceTypes(CAdapterEntry* adapter,
                                                CGrowArray* adapterFormatList) {
  static const D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
  for (D3DDEVTYPE type : kDeviceTypes) {
    CDeviceEntry* device = new (std::nothrow) CDeviceEntry;
    if (device == NULL) return E_OUTOFMEMORY;
    device->combinations = new (std::nothrow) CGrowArray(StorePointers, sizeof(CDeviceCombination*));
    if (device->combinations == NULL) {
      delete device;
      return E_OUTOFMEMORY;
    }
    device->adapterOrdinal = adapter->adapterOrdinal;
    device->deviceType = type;
    // Failure here means that the adapter does not offer this device type, which is normal and not
    // an error. The caps must be read before the combinations, which take vertex processing and
    // present intervals from them.
    if (FAILED(d3d->GetDeviceCaps(adapter->adapterOrdinal, type, &device->caps))) {
      delete device;
      continue;
    }
    HRESULT hr = EnumerateCombinations(device, adapterFormatList);
    if (FAILED(hr)) {
      delete device;
      return hr;
    }
    if (device->combinations->Count() == 0 || FAILED(adapter->devices->Append(device)))
      delete device;
  }
  return S_OK;
}

// Tries each adapter format with 6 back buffer formats in full screen and windowed mode, 12
// candidates per format. An unsuitable candidate is skipped; only a lack of memory ends the search
// with an error.
HRESULT CDeviceEnumerator::EnumerateCombinations(CDeviceEntry* device,
                                                 CGrowArray* adapterFormatList) {
  static const D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8,    D3DFMT_X8R8G8B8,
                                                 D3DFMT_A2R10G10B10, D3DFMT_R5G6B5,
                                                 D3DFMT_A1R5G5B5,    D3DFMT_X1R5G5B5};
  static const bool kWindowedCandidates[] = {false, true};

  for (UINT f = 0; f < adapterFormatList->Count(); ++f) {
    D3DFORMAT adapterFormat = *(D3DFORMAT*)adapterFormatList->At(f);
    for (D3DFORMAT backBufferFormat : kBackBufferFormats) {
      if (CountAlphaBits(backBufferFormat) < alphaBitsMin) continue;
      for (bool windowed : kWindowedCandidates) {
        if (!windowed && windowedOnly) continue;
        if (windowed && fullscreenOnly) continue;
        // Asked before anything is allocated, as this check turns down candidates the device
        // cannot show at all.
        if (FAILED(d3d->CheckDeviceType(device->adapterOrdinal, device->deviceType,
                                        adapterFormat, backBufferFormat, windowed)))
          continue;

        CDeviceCombination* combination = new (std::nothrow) CDeviceCombination;
        if (combination == NULL) return E_OUTOFMEMORY;
        if (!combination->CreateLists()) {
          delete combination;
          return E_OUTOFMEMORY;
        }
        combination->adapterOrdinal = device->adapterOrdinal;
        combination->deviceType = device->deviceType;
        combination->adapterFormat = adapterFormat;
        combination->backBufferFormat = backBufferFormat;
        combination->windowed = windowed;

        // Without a wanted depth buffer the format list stays empty, which is valid here and
        // leaves FillConflicts with nothing to do. When one is wanted, an empty list rules the
        // combination out.
        if (wantsDepthBuffer) {
          FillDepthStencilFormats(combination);
          if (combination->depthStencilFormats->Count() == 0) {
            delete combination;
            continue;
          }
        }
        FillMultisampleTypes(combination);
        if (combination->multisampleTypes->Count() == 0) {
          delete combination;
          continue;
        }
        // Must come after both the depth formats and the multisample types are filled, because it
        // tests each pair of the two.
        FillConflicts(combination);
        FillVertexProcessingTypes(device, combination);
        if (combination->vertexProcessingTypes->Count() == 0) {
          delete combination;
          continue;
        }
        // Needs no check for an empty result, since the default interval is accepted whatever the
        // caps say.
        FillPresentIntervals(device, combination);
        if (FAILED(device->combinations->Append(combination))) delete combination;
      }
    }
  }
  return S_OK;
}

// A format must meet the minimums, be usable as a depth surface under this display format, and
// work with this back buffer format. A stencilBitsMin of 8 leaves only D24S8, a depthBitsMin of 16
// drops only D15S1.
void CDeviceEnumerator::FillDepthStencilFormats(CDeviceCombination* combination) {
  static const D3DFORMAT kDepthStencilFormats[] = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D24X8,
                                                   D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
  for (D3DFORMAT format : kDepthStencilFormats) {
    if (CountDepthBits(format) < depthBitsMin) continue;
    if (CountStencilBits(format) < stencilBitsMin) continue;
    if (FAILED(d3d->CheckDeviceFormat(combination->adapterOrdinal, combination->deviceType,
                                      combination->adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                      D3DRTYPE_SURFACE, format)))
      continue;
    if (FAILED(d3d->CheckDepthStencilMatch(combination->adapterOrdinal, combination->deviceType,
                                           combination->adapterFormat,
                                           combination->backBufferFormat, format)))
      continue;
    combination->depthStencilFormats->Append(&format);
  }
}

// Tries the values 0 to 16, that is no multisampling, the nonmaskable type and 2 to 16 samples,
// against the back buffer format only. Depth formats are dealt with in FillConflicts.
void CDeviceEnumerator::FillMultisampleTypes(CDeviceCombination* combination) {
  for (int value = D3DMULTISAMPLE_NONE; value <= D3DMULTISAMPLE_16_SAMPLES; ++value) {
    D3DMULTISAMPLE_TYPE type = (D3DMULTISAMPLE_TYPE)value;
    DWORD qualityLevels = 0;
    if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(
            combination->adapterOrdinal, combination->deviceType, combination->backBufferFormat,
            combination->windowed, type, &qualityLevels))) {
      // The two lists are parallel: entry i of one belongs to entry i of the other, so they must
      // grow together. The stored number is a count of levels, and a usable quality is at most
      // that count minus 1.
      combination->multisampleTypes->Append(&type);
      combination->multisampleQualities->Append(&qualityLevels);
    }
  }
}

// A clash does not remove the combination, it only records the pair. If D16 lacks 4 samples, the
// entry is {D16, 4 samples}, and code that picks settings must look here before using the two
// together.
void CDeviceEnumerator::FillConflicts(CDeviceCombination* combination) {
  for (UINT d = 0; d < combination->depthStencilFormats->Count(); ++d) {
    D3DFORMAT format = *(D3DFORMAT*)combination->depthStencilFormats->At(d);
    for (UINT m = 0; m < combination->multisampleTypes->Count(); ++m) {
      D3DMULTISAMPLE_TYPE type = *(D3DMULTISAMPLE_TYPE*)combination->multisampleTypes->At(m);
      if (FAILED(d3d->CheckDeviceMultiSampleType(combination->adapterOrdinal,
                                                 combination->deviceType, format,
                                                 combination->windowed, type, NULL))) {
        DSMSConflict conflict = {format, type};
        combination->conflicts->Append(&conflict);
      }
    }
  }
}

// Appends from pure hardware down to software, so the first entry is the most hardware-bound one
// accepted. Without hardware transform and lighting only software is tried, even if mixed was
// wanted. The callback can refuse any type, and if it refuses them all the caller drops the
// combination.
void CDeviceEnumerator::FillVertexProcessingTypes(CDeviceEntry* device,
                                                  CDeviceCombination* combination) {
  DWORD devCaps = device->caps.DevCaps;
  auto accepted = [&](VertexProcessingType type) {
    return capsCallback == NULL || capsCallback(&device->caps, type, combination->backBufferFormat);
  };
  auto append = [&](VertexProcessingType type) { combination->vertexProcessingTypes->Append(&type); };

  if (devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
    if ((devCaps & D3DDEVCAPS_PUREDEVICE) && accepted(PURE_HARDWARE_VP)) append(PURE_HARDWARE_VP);
    if (accepted(HARDWARE_VP)) append(HARDWARE_VP);
    if (wantsMixedVertexProcessing && accepted(MIXED_VP)) append(MIXED_VP);
  }
  if (accepted(SOFTWARE_VP)) append(SOFTWARE_VP);
}

void CDeviceEnumerator::FillPresentIntervals(CDeviceEntry* device,
                                             CDeviceCombination* combination) {
  static const UINT kIntervals[] = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                    D3DPRESENT_INTERVAL_ONE,       D3DPRESENT_INTERVAL_TWO,
                                    D3DPRESENT_INTERVAL_THREE,     D3DPRESENT_INTERVAL_FOUR};
  for (UINT interval : kIntervals) {
    // In a window Direct3D 9 does not support waiting for two or more refreshes, whatever the caps
    // list.
    if (combination->windowed &&
        (interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
         interval == D3DPRESENT_INTERVAL_FOUR))
      continue;
    // The default interval has the value 0, so the mask test could not find it and it needs its
    // own condition. Full screen caps with IMMEDIATE and ONE give the list IMMEDIATE, DEFAULT,
    // ONE.
    if (interval == D3DPRESENT_INTERVAL_DEFAULT ||
        (device->caps.PresentationIntervals & interval))
      combination->presentIntervals->Append(&interval);
  }
}
