// Multimedia timer.
#pragma once
#include "windef.h"

// Declares a millisecond clock and the paired calls that request and release timer resolution.
typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

#ifdef __cplusplus
extern "C" {
#endif
DWORD WINAPI timeGetTime(void);
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
#ifdef __cplusplus
}
#endif
