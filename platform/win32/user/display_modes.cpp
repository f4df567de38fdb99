// The displays' modes as EnumDisplaySettings lists them: each display's
// own size and the common smaller sizes, at 32 bits and the display's
// rate. ChangeDisplaySettings accepts a listed mode and reports it as the
// current one from then on; the desktop keeps its own mode (a window that
// covers the display is shown fullscreen at the desktop's size).
#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "win32/kernel/codepage.h"
#include "win32/user/present.h"

namespace winlin::user {

namespace {

// Lists the modes each display offers and remembers which one a program has selected, without
// touching the real display. ModesOf builds the sorted list afresh from the display's description
// on each call; enumeration indexes into it and a change request must match an entry. The
// selection lives in two vectors indexed by display, written by ChangeDisplaySettingsExA and read
// back as the current settings. The wide calls convert names and records and go through the narrow
// ones.
struct Mode {
  DWORD width, height, bits, rate;
  bool operator==(const Mode& o) const {
    return width == o.width && height == o.height && bits == o.bits && rate == o.rate;
  }
};

std::vector<Mode> ModesOf(const DisplayDesc& d) {
  static const DWORD kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                    {1280, 800},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},
                                    {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440},
                                    {3840, 2160}};
  std::vector<Mode> modes;
  for (auto& s : kSizes)
    if (s[0] <= (DWORD)d.width && s[1] <= (DWORD)d.height) modes.push_back({s[0], s[1], 32, (DWORD)d.refreshRate});
  Mode own = {(DWORD)d.width, (DWORD)d.height, 32, (DWORD)d.refreshRate};
  // The display's own size is added only if the table did not supply it. A 1920 by 1080 display
  // already has it, while a 1536 by 864 one gets it appended here.
  if (std::find(modes.begin(), modes.end(), own) == modes.end()) modes.push_back(own);
  // Programs refer to modes by their index in this list, so the order has to come out the same on
  // each call; width and then height settle it, as depth and rate are equal throughout.
  std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) {
    return a.width != b.width ? a.width < b.width : a.height < b.height;
  });
  return modes;
}

// The mode a program set for each display (none: the display's own).
std::vector<Mode> chosen;
// Both vectors stay empty until the first change request and are then sized together, so a reader
// must check the index against the size first.
std::vector<bool> hasChosen;

// A null or empty name means display 0, and names are compared without regard to case. An unknown
// name gives -1, which callers must reject before using it as an index.
int DisplayIndex(const char* name) {
  if (!name || !*name) return 0;
  for (int i = 0; i < GetDisplayCount(); ++i) {
    DisplayDesc d;
    GetDisplayDesc(i, &d);
    if (strcasecmp(d.name, name) == 0) return i;
  }
  return -1;
}

void Fill(DEVMODEA* dm, const DisplayDesc& d, const Mode& m) {
  // The count of extra driver bytes belongs to the caller, so it is saved across the clearing of
  // the record.
  WORD extra = dm->dmDriverExtra;
  memset(dm, 0, sizeof *dm);
  lstrcpynA((char*)dm->dmDeviceName, d.name, CCHDEVICENAME);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof *dm;
  dm->dmDriverExtra = extra;
  dm->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS | DM_POSITION;
  // The position is the display's real place on the desktop, even when the mode is one the program
  // chose.
  dm->dmPosition = {d.x, d.y};
  dm->dmBitsPerPel = m.bits;
  dm->dmPelsWidth = m.width;
  dm->dmPelsHeight = m.height;
  dm->dmDisplayFrequency = m.rate;
}
// The display fields of a mode record, between the A and W forms.
template <typename From, typename To>
void CopyModeFields(const From& f, To* t) {
  // The size, the extra byte count and the device name are left to the callers, because they
  // differ between the two forms.
  t->dmSpecVersion = f.dmSpecVersion;
  t->dmFields = f.dmFields;
  t->dmPosition = f.dmPosition;
  t->dmDisplayOrientation = f.dmDisplayOrientation;
  t->dmDisplayFixedOutput = f.dmDisplayFixedOutput;
  t->dmBitsPerPel = f.dmBitsPerPel;
  t->dmPelsWidth = f.dmPelsWidth;
  t->dmPelsHeight = f.dmPelsHeight;
  t->dmDisplayFlags = f.dmDisplayFlags;
  t->dmDisplayFrequency = f.dmDisplayFrequency;
}
}  // namespace

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

BOOL WINAPI EnumDisplaySettingsA(LPCSTR device, DWORD modeNumber, DEVMODEA* dm) {
  int index = DisplayIndex(device);
  if (index < 0 || !dm) return FALSE;
  DisplayDesc d;
  GetDisplayDesc(index, &d);
  std::vector<Mode> modes = ModesOf(d);
  // Both special numbers start from the display's own mode; only the current settings are then
  // replaced by a mode the program chose.
  if (modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == ENUM_REGISTRY_SETTINGS) {
    Mode m = {(DWORD)d.width, (DWORD)d.height, 32, (DWORD)d.refreshRate};
    if (modeNumber == ENUM_CURRENT_SETTINGS && index < (int)hasChosen.size() && hasChosen[index]) m = chosen[index];
    Fill(dm, d, m);
    return TRUE;
  }
  // Programs count up from 0 until the call fails, so FALSE past the end is what stops them.
  if (modeNumber >= modes.size()) return FALSE;
  Fill(dm, d, modes[modeNumber]);
  return TRUE;
}

BOOL WINAPI EnumDisplaySettingsExA(LPCSTR device, DWORD modeNumber, DEVMODEA* dm, DWORD flags) {
  return EnumDisplaySettingsA(device, modeNumber, dm);
}

LONG WINAPI ChangeDisplaySettingsExA(LPCSTR device, DEVMODEA* dm, HWND hwnd, DWORD flags, LPVOID param) {
  int index = DisplayIndex(device);
  if (index < 0) return DISP_CHANGE_BADPARAM;
  // Growing keeps the earlier choices, and new entries start as not chosen.
  if ((int)hasChosen.size() < GetDisplayCount()) {
    hasChosen.resize(GetDisplayCount());
    chosen.resize(GetDisplayCount());
  }
  if (!dm) {
    // Back to the registry's mode: the display's own.
    hasChosen[index] = false;
    return DISP_CHANGE_SUCCESSFUL;
  }
  DisplayDesc d;
  GetDisplayDesc(index, &d);
  // The mode now in force fills in whatever the request leaves out.
  Mode current = hasChosen[index] ? chosen[index] : Mode{(DWORD)d.width, (DWORD)d.height, 32, (DWORD)d.refreshRate};
  // Only fields flagged in dmFields count, and a rate of 0 or 1 stands for the default, so the
  // current rate is used. On a 1920 by 1080 display now at 1280 by 720, asking for width 1920
  // alone makes 1920 by 720, which is not listed and is refused.
  Mode want = {(dm->dmFields & DM_PELSWIDTH) ? dm->dmPelsWidth : current.width,
               (dm->dmFields & DM_PELSHEIGHT) ? dm->dmPelsHeight : current.height,
               (dm->dmFields & DM_BITSPERPEL) ? dm->dmBitsPerPel : current.bits,
               (dm->dmFields & DM_DISPLAYFREQUENCY) && dm->dmDisplayFrequency > 1 ? dm->dmDisplayFrequency
                                                                                  : current.rate};
  std::vector<Mode> modes = ModesOf(d);
  if (std::find(modes.begin(), modes.end(), want) == modes.end()) return DISP_CHANGE_BADMODE;
  // The test comes after the check against the list and before anything is stored, so it gives the
  // true answer without side effects.
  if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
  Mode own = {(DWORD)d.width, (DWORD)d.height, 32, (DWORD)d.refreshRate};
  // Choosing the display's own mode clears the flag, which leaves the same state as a reset with a
  // null record; the stored mode is then not read.
  hasChosen[index] = !(want == own);
  chosen[index] = want;
  return DISP_CHANGE_SUCCESSFUL;
}

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* dm, DWORD flags) {
  return ChangeDisplaySettingsExA(nullptr, dm, nullptr, flags, nullptr);
}

BOOL WINAPI EnumDisplayDevicesA(LPCSTR device, DWORD index, PDISPLAY_DEVICEA info, DWORD flags) {
  // A device name asks for the monitors attached to an adapter, and none are listed, so only a
  // null name enumerates.
  if (device || !info || index >= (DWORD)GetDisplayCount()) return FALSE;
  DisplayDesc d;
  GetDisplayDesc((int)index, &d);
  // The caller's cb is kept, since clearing the record would wipe it.
  DWORD size = info->cb;
  memset(info, 0, sizeof *info);
  info->cb = size;
  lstrcpynA(info->DeviceName, d.name, sizeof info->DeviceName);
  lstrcpynA(info->DeviceString, "winlin display", sizeof info->DeviceString);
  // Display 0 is the primary one, the same display that a null name selects in the settings calls.
  info->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
  return TRUE;
}

// The W forms: the same record with the names wide.
BOOL WINAPI EnumDisplaySettingsW(LPCWSTR device, DWORD modeNumber, DEVMODEW* dm) {
  if (!dm) return FALSE;
  DEVMODEA a = {};
  a.dmSize = sizeof a;
  std::string name = device ? WideToUtf8(device) : "";
  // A null device is passed on as null rather than as the empty name.
  if (!EnumDisplaySettingsA(device ? name.c_str() : nullptr, modeNumber, &a)) return FALSE;
  WORD extra = dm->dmDriverExtra;
  memset(dm, 0, sizeof *dm);
  CopyModeFields(a, dm);
  lstrcpynW(dm->dmDeviceName, Utf8ToWide((const char*)a.dmDeviceName).c_str(), CCHDEVICENAME);
  dm->dmSize = sizeof *dm;
  dm->dmDriverExtra = extra;
  return TRUE;
}

LONG WINAPI ChangeDisplaySettingsExW(LPCWSTR device, DEVMODEW* dm, HWND hwnd, DWORD flags, LPVOID param) {
  std::string name = device ? WideToUtf8(device) : "";
  // A null record asks for a reset, so it must reach the narrow call as null and not as an empty
  // record.
  if (!dm) return ChangeDisplaySettingsExA(device ? name.c_str() : nullptr, nullptr, hwnd, flags, param);
  DEVMODEA a = {};
  // The name in the record is not carried over; the display is chosen by the device argument
  // alone.
  CopyModeFields(*dm, &a);
  a.dmSize = sizeof a;
  return ChangeDisplaySettingsExA(device ? name.c_str() : nullptr, &a, hwnd, flags, param);
}

LONG WINAPI ChangeDisplaySettingsW(DEVMODEW* dm, DWORD flags) {
  return ChangeDisplaySettingsExW(nullptr, dm, nullptr, flags, nullptr);
}

BOOL WINAPI SetProcessDPIAware(void) { return TRUE; }
BOOL WINAPI IsProcessDPIAware(void) { return TRUE; }

}  // extern "C"
