// DirectX error strings and the trace call.
#pragma once
#include "windows.h"

#ifdef __cplusplus
extern "C" {
#endif
// Turns an HRESULT into its symbolic name or a description, and traces errors with their source
// position through macros that shrink to plain values outside debug builds.
const char* WINAPI DXGetErrorString9A(HRESULT hr);
const char* WINAPI DXGetErrorDescription9A(HRESULT hr);
HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox);
#ifdef __cplusplus
}
#endif

#define DXGetErrorString9 DXGetErrorString9A
#define DXGetErrorDescription9 DXGetErrorDescription9A
#define DXTrace DXTraceA

#if defined(DEBUG) || defined(_DEBUG)
#define DXTRACE_MSG(str) DXTraceA(__FILE__, (DWORD)__LINE__, 0, str, FALSE)
#define DXTRACE_ERR(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, FALSE)
#define DXTRACE_ERR_MSGBOX(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, TRUE)
#else
#define DXTRACE_MSG(str) (0L)
// Here str is never evaluated, so side effects in it would happen only in debug builds.
#define DXTRACE_ERR(str, hr) (hr)
#define DXTRACE_ERR_MSGBOX(str, hr) (hr)
#endif
