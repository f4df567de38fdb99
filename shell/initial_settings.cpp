// The choice of the initial settings: the best windowed and the best
// fullscreen combination of the enumeration tree, walked in its stored order.
#include "shell/app_shell.h"

#include <string.h>

namespace {

// Picks the starting windowed and fullscreen settings from the enumeration tree. Both finders pass
// their own selection rule to WalkCombinations, which visits the combinations in stored order, and
// copy the winner into their half of `settings`. They also set settings.windowed, so the finder
// that succeeds last decides the mode unless ChooseInitialSettings overrides it. A finder that
// finds nothing returns false and leaves `settings` untouched. The windowed search is also used by
// InitializeDevice for its reference fallback.
bool SkipDevice(const CDeviceEntry* device, bool requireHal, bool requireRef) {
  return (requireHal && device->deviceType != D3DDEVTYPE_HAL) ||
         (requireRef && device->deviceType != D3DDEVTYPE_REF);
}

bool MatchesBackBuffer(const CDeviceCombination* combination) {
  return combination->backBufferFormat == combination->adapterFormat;
}

// Reads an element stored by value in the list as a T. The list must hold at least one entry, and
// T must be the type that was stored.
template <typename T>
T FirstEntry(CGrowArray* list) {
  return *(T*)list->At(0);
}

// Walks the tree in its stored order: adapters, their device entries (less
// those the filters exclude), their combinations. `atAdapter` runs before an
// adapter's devices; `visit` returns true to end the walk.
template <typename AtAdapter, typename Visit>
void WalkCombinations(CGrowArray* adapters, bool requireHal, bool requireRef, AtAdapter atAdapter,
                      Visit visit) {
  // A missing adapter list counts as empty, so the finders simply report that nothing was found.
  UINT adapterCount = adapters ? adapters->Count() : 0;
  for (UINT a = 0; a < adapterCount; ++a) {
    CAdapterEntry* adapter = (CAdapterEntry*)adapters->At(a);
    atAdapter(adapter);
    for (UINT d = 0; d < adapter->devices->Count(); ++d) {
      CDeviceEntry* device = (CDeviceEntry*)adapter->devices->At(d);
      if (SkipDevice(device, requireHal, requireRef)) continue;
      // The return leaves all three loops at once, so a perfect match also ends the search of the
      // remaining devices and adapters.
      for (UINT c = 0; c < device->combinations->Count(); ++c)
        if (visit(adapter, device, (CDeviceCombination*)device->combinations->At(c))) return;
    }
  }
}

}  // namespace

bool CAppShell::FindWindowedSettings(bool requireHal, bool requireRef) {
  D3DDISPLAYMODE primaryDesktopDisplayMode;
  memset(&primaryDesktopDisplayMode, 0, sizeof(primaryDesktopDisplayMode));
  direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &primaryDesktopDisplayMode);

  CAdapterEntry* bestAdapter = NULL;
  CDeviceEntry* bestDevice = NULL;
  CDeviceCombination* best = NULL;
  WalkCombinations(
      enumerator.adapters, requireHal, requireRef, [](CAdapterEntry*) {},
      [&](CAdapterEntry* adapter, CDeviceEntry* deviceEntry, CDeviceCombination* candidate) {
        if (!candidate->windowed) return false;
        // A windowed device shares the desktop's display format, so only combinations in the
        // primary adapter's current format qualify.
        if (candidate->adapterFormat != primaryDesktopDisplayMode.Format) return false;
        bool candidateHal = candidate->deviceType == D3DDEVTYPE_HAL;
        // The first candidate is always taken, hardware replaces non-hardware, and hardware whose
        // back buffer matches the adapter format replaces whatever is held. For example, a
        // reference entry gives way to hardware with X8R8G8B8 and an A8R8G8B8 back buffer, which
        // gives way to hardware with X8R8G8B8 for both, and that ends the walk.
        if (best == NULL || (best->deviceType != D3DDEVTYPE_HAL && candidateHal) ||
            (candidateHal && MatchesBackBuffer(candidate))) {
          bestAdapter = adapter;
          bestDevice = deviceEntry;
          best = candidate;
          return candidateHal && MatchesBackBuffer(candidate);
        }
        return false;
      });
  if (best == NULL) return false;

  settings.windowedAdapter = bestAdapter;
  settings.windowedDevice = bestDevice;
  settings.windowedCombination = best;
  settings.windowed = true;
  settings.windowedDisplayMode = primaryDesktopDisplayMode;
  // Taken from clientRect, which must be current before this search runs; Create reads it just
  // before choosing the settings.
  settings.windowedWidth = clientRect.right - clientRect.left;
  settings.windowedHeight = clientRect.bottom - clientRect.top;
  if (enumerator.wantsDepthBuffer)
    settings.windowedDepthStencilFormat = FirstEntry<D3DFORMAT>(best->depthStencilFormats);
  settings.windowedMultisampleType = FirstEntry<D3DMULTISAMPLE_TYPE>(best->multisampleTypes);
  settings.windowedMultisampleQuality = 0;
  settings.windowedVertexProcessing = FirstEntry<VertexProcessingType>(best->vertexProcessingTypes);
  settings.windowedPresentInterval = FirstEntry<UINT>(best->presentIntervals);
  return true;
}

bool CAppShell::FindFullscreenSettings(bool requireHal, bool requireRef) {
  D3DDISPLAYMODE bestAdapterDesktopDisplayMode;
  memset(&bestAdapterDesktopDisplayMode, 0, sizeof(bestAdapterDesktopDisplayMode));
  CAdapterEntry* bestAdapter = NULL;
  CDeviceEntry* bestDevice = NULL;
  CDeviceCombination* best = NULL;
  D3DDISPLAYMODE adapterDesktopDisplayMode;
  WalkCombinations(
      enumerator.adapters, requireHal, requireRef,
      [&](CAdapterEntry* adapter) {
        memset(&adapterDesktopDisplayMode, 0, sizeof(adapterDesktopDisplayMode));
        // Refreshed before each adapter's devices, because the visitor below compares every
        // candidate with the desktop format of its own adapter.
        direct3d->GetAdapterDisplayMode(adapter->adapterOrdinal, &adapterDesktopDisplayMode);
      },
      [&](CAdapterEntry* adapter, CDeviceEntry* deviceEntry, CDeviceCombination* candidate) {
        if (candidate->windowed) return false;
        bool deviceHal = deviceEntry->deviceType == D3DDEVTYPE_HAL;
        bool candidateHal = candidate->deviceType == D3DDEVTYPE_HAL;
        bool matchesDesktop = candidate->adapterFormat == adapterDesktopDisplayMode.Format;
        // Besides the first candidate and hardware over non-hardware, a hardware candidate in the
        // desktop format replaces a best that is not in it. With an X8R8G8B8 desktop, hardware in
        // R5G6B5 loses to X8R8G8B8 with an A8R8G8B8 back buffer, and that loses to X8R8G8B8 for
        // both, which ends the walk.
        if (best == NULL || (best->deviceType != D3DDEVTYPE_HAL && deviceHal) ||
            (candidateHal && best->adapterFormat != adapterDesktopDisplayMode.Format &&
             matchesDesktop) ||
            (candidateHal && matchesDesktop && MatchesBackBuffer(candidate))) {
          // Copied along with the winner, since the walk may go on to other adapters and overwrite
          // the shared variable.
          bestAdapterDesktopDisplayMode = adapterDesktopDisplayMode;
          bestAdapter = adapter;
          bestDevice = deviceEntry;
          best = candidate;
          return deviceHal && matchesDesktop && MatchesBackBuffer(candidate);
        }
        return false;
      });
  if (best == NULL) return false;

  D3DDISPLAYMODE bestDisplayMode;
  memset(&bestDisplayMode, 0, sizeof(bestDisplayMode));
  const D3DDISPLAYMODE& desktop = bestAdapterDesktopDisplayMode;
  for (UINT m = 0; m < bestAdapter->displayModes->Count(); ++m) {
    const D3DDISPLAYMODE* mode = (const D3DDISPLAYMODE*)bestAdapter->displayModes->At(m);
    if (mode->Format != best->adapterFormat) continue;
    if (mode->Width == desktop.Width && mode->Height == desktop.Height &&
        mode->RefreshRate == desktop.RefreshRate) {
      bestDisplayMode = *mode;
      break;
    }
    // Without an exact match, the last listed mode of the desktop's width stands, or the first of
    // the right format if none has that width. For a 1280x1024 desktop at 75 Hz, the list 640x480,
    // 1280x720, 1280x1024 at 60 Hz selects each in turn and ends on the third.
    if ((mode->Width == desktop.Width && mode->Height == desktop.Height &&
         mode->RefreshRate > bestDisplayMode.RefreshRate) ||
        mode->Width == desktop.Width || bestDisplayMode.Width == 0)
      bestDisplayMode = *mode;
  }

  settings.fullscreenAdapter = bestAdapter;
  settings.fullscreenDevice = bestDevice;
  settings.fullscreenCombination = best;
  settings.windowed = false;
  settings.fullscreenDisplayMode = bestDisplayMode;
  if (enumerator.wantsDepthBuffer)
    settings.fullscreenDepthStencilFormat = FirstEntry<D3DFORMAT>(best->depthStencilFormats);
  settings.fullscreenMultisampleType = FirstEntry<D3DMULTISAMPLE_TYPE>(best->multisampleTypes);
  settings.fullscreenMultisampleQuality = 0;
  settings.fullscreenVertexProcessing =
      FirstEntry<VertexProcessingType>(best->vertexProcessingTypes);
  settings.fullscreenPresentInterval = D3DPRESENT_INTERVAL_DEFAULT;
  return true;
}

HRESULT CAppShell::ChooseInitialSettings() {
  // Both searches run so that each half of the settings is filled where possible. The windowed one
  // goes second, so a success there leaves windowed mode selected unless startFullscreen reverses
  // it below.
  bool foundFullscreen = FindFullscreenSettings(false, false);
  bool foundWindowed = FindWindowedSettings(false, false);
  if (startFullscreen && foundFullscreen) settings.windowed = false;
  if (!foundWindowed && foundFullscreen) settings.windowed = false;
  if (!foundWindowed && !foundFullscreen) return SHELLERR_NO_COMPATIBLE_DEVICES;
  return S_OK;
}
