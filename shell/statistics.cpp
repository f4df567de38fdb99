// The frame statistics line and the messages to the user.
#include "shell/app_shell.h"

#include <stdio.h>
#include <string.h>

#include "devices/value_names.h"
#include "util/media_search.h"

// Set by the first fatal report; from then on ReportError shows nothing more and only hands the
// code back.
bool fatalReported = false;
// Start of the running measurement, in timer seconds. Zero makes the first measurement reach back
// to the timer's own zero.
float lastStatsTime = 0.0f;
DWORD framesSinceStats = 0;

// The enum value is the table index: none is 0, nonmaskable is 1, and from 2 on the value equals
// the sample count, so D3DMULTISAMPLE_4_SAMPLES picks " (4x Multisample)". The order of the rows
// must therefore stay. Each non-empty text starts with a space because it is appended directly to
// the line.
static const CHAR* MultisampleText(D3DMULTISAMPLE_TYPE type) {
  static const CHAR* const kTexts[] = {
      "",                    " (Nonmaskable Multisample)", " (2x Multisample)",
      " (3x Multisample)",   " (4x Multisample)",          " (5x Multisample)",
      " (6x Multisample)",   " (7x Multisample)",          " (8x Multisample)",
      " (9x Multisample)",   " (10x Multisample)",         " (11x Multisample)",
      " (12x Multisample)",  " (13x Multisample)",         " (14x Multisample)",
      " (15x Multisample)",  " (16x Multisample)",
  };
  // As an unsigned number a negative value becomes very large, so the one comparison below covers
  // both ends of the table.
  UINT index = (UINT)type;
  return index < sizeof(kTexts) / sizeof(kTexts[0]) ? kTexts[index] : "";
}

// Counts one frame per call and rewrites frameStats only when more than a second has passed. With
// 61 calls in 1.22 seconds the rate is 61 / 1.22 = 50 fps.
void CAppShell::UpdateStatistics() {
  float t = Timer(TimerReadAbsolute);
  ++framesSinceStats;
  // This also keeps the divisor below above 1, so the division can never be by zero.
  if (t - lastStatsTime <= 1.0f) return;

  framesPerSecond = (float)framesSinceStats / (t - lastStatsTime);
  // The restart must follow the division, which still needs the old time and count.
  lastStatsTime = t;
  framesSinceStats = 0;

  CHAR strFmt[100];
  D3DFORMAT displayFormat = settings.GetDisplayMode().Format;
  // One name is enough when the back buffer has the display's format; otherwise both are named.
  if (displayFormat == backBufferDesc.Format) {
    CopyStringCch(strFmt, FormatName(backBufferDesc.Format, false), 100);
  } else {
    snprintf(strFmt, 100, "backbuf %s, adapter %s", FormatName(backBufferDesc.Format, false),
             FormatName(displayFormat, false));
  }
  strFmt[99] = '\0';

  CHAR strDepthFmt[100];
  // Stays empty without a depth buffer, so its %s adds nothing to the line.
  strDepthFmt[0] = '\0';
  if (enumerator.wantsDepthBuffer) {
    snprintf(strDepthFmt, 100, " (%s)", FormatName(settings.GetDepthStencilFormat(), false));
    strDepthFmt[99] = '\0';
  }

  // Formatted whole, then cut to the 89 characters the line holds.
  CHAR strLine[320];
  // The texts take at most 99 + 99 + 26 characters, which leaves 95 for the numbers and the fixed
  // words.
  snprintf(strLine, sizeof(strLine), "%.02f fps (%dx%d), %s%s%s", (double)framesPerSecond,
           (int)backBufferDesc.Width, (int)backBufferDesc.Height, strFmt, strDepthFmt,
           MultisampleText(settings.GetMultisampleType()));
  // The multisample text stands last, so it is the first to be lost when the line is too long.
  CopyStringCch(frameStats, strLine, 90);
}

// Returns string literals, so the caller frees nothing and copies the text before adding to it. A
// code without a case of its own, such as E_FAIL, gets the generic text.
static const CHAR* ErrorText(HRESULT code) {
  switch (code) {
    case SHELLERR_NO_DIRECT3D:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
             "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
             "was compiled with header files that match\nthe installed DirectX DLLs.";
    case SHELLERR_NO_COMPATIBLE_DEVICES:
      return "Could not find any compatible Direct3D\ndevices.";
    case SHELLERR_DESKTOP_MODE_UNUSABLE:
      return "This sample cannot run in a desktop\nwindow with the current display settings.\n"
             "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
             "sample.";
    case SHELLERR_NO_HARDWARE_DEVICE:
      return "No hardware-accelerated Direct3D devices\nwere found.";
    case SHELLERR_HARDWARE_LACKS_FEATURES:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator.";
    case SHELLERR_HARDWARE_CANNOT_WINDOW:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case SHELLERR_HARDWARE_CANNOT_WINDOW_IN_MODE:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
             "desktop display settings.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case SHELLERR_HARDWARE_LACKS_FEATURES_IN_MODE:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
             "accelerator with the current desktop display\nsettings.\n"
             "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case SHELLERR_OBJECTS_NOT_RELEASED:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
             "cleaned up).";
    case SHELLERR_MEDIA_NOT_FOUND:
    // The literal is too large for a signed 32-bit value, so the cast is needed to make it a valid
    // label for an HRESULT.
    case (HRESULT)0x80070002L:  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
      return "Could not load required media.";
    case SHELLERR_RESET_FAILED:
      return "Could not reset the Direct3D device.";
    case SHELLERR_NULL_REFERENCE_DEVICE:
      return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but "
             "your\ncomputer only has a reduced-functionality reference device\ninstalled.  "
             "Install the DirectX SDK to get the full\nreference device.\n";
    case E_OUTOFMEMORY:
      return "Not enough memory.";
    case D3DERR_OUTOFVIDEOMEMORY:
      return "Not enough video memory.";
    default:
      return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

// Returns the code unchanged, which lets callers write "return ReportError(...)" and still pass on
// the original failure.
HRESULT CAppShell::ReportError(HRESULT code, ReportKind kind) {
  if (fatalReported) return code;

  CHAR strMsg[512];
  CopyStringCch(strMsg, ErrorText(code), 512);

  if (kind == REPORT_FATAL) {
    // Set before the box opens, because MessageBoxA runs its own message loop and another failure
    // could be reported while the box is up.
    fatalReported = true;
    // The count given to strncat leaves out the terminator: a text of 36 characters leaves 511 -
    // 36 = 475 for the addition.
    strncat(strMsg, "\n\nThis sample will now exit.", 511 - strlen(strMsg));
    MessageBoxA(NULL, strMsg, windowTitle, MB_ICONERROR);
    // Sent rather than posted, so the WM_CLOSE handling has finished before this returns to the
    // caller. The window is still null if the failure came before its creation.
    if (window) SendMessageA(window, WM_CLOSE, 0, 0);
  } else if (kind == REPORT_SWITCHED_TO_REF) {
    strncat(strMsg,
            "\n\nSwitching to the reference rasterizer,\na software device that implements the "
            "entire\nDirect3D feature set, but runs very slowly.",
            511 - strlen(strMsg));
    MessageBoxA(NULL, strMsg, windowTitle, MB_ICONWARNING);
  } else {
    MessageBoxA(NULL, strMsg, windowTitle, MB_ICONWARNING);
  }
  return code;
}
