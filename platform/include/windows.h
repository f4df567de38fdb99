// The Win32 API as far as the layer provides it.
#pragma once
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "unknwn.h"
#include "wingdi.h"
#include "winuser.h"
#ifndef WIN32_LEAN_AND_MEAN
#include "mmsystem.h"
#endif
