// Names and descriptions of result codes, and the trace call that writes a
// failure to the debugger output.
#include <d3d9.h>
#include <d3dx9.h>
#include <d3dx9xof.h>
#include <dxerr9.h>

#include <cstdio>
#include <cstring>

// Shown when the caller asks for a pop-up and the program has a user
// interface linked in; otherwise the trace goes to the debugger output only.
extern "C" int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) __attribute__((weak));

namespace {

// Maps result codes to fixed texts through one constant table and builds trace messages from it.
// Both lookup calls go through Find, which gives a table entry or null, and each puts its own
// fallback text in place of a missing entry. DXTraceA takes the name from the first of them, sends
// its line to the debugger output and, when asked and possible, shows a message box as well. The
// table does not change, so the calls keep no state between them and may come in any order.
struct ErrorEntry {
  // Compared as a whole value, so success codes such as S_FALSE can have entries beside the
  // failures.
  HRESULT code;
  // Points to a string literal, as the description does. What the lookups return therefore stays
  // valid for the life of the program and must not be freed or changed.
  const char* name;
  const char* description;
};

// The name is typed out beside the constant, so a new entry must spell it the same in both places.
// A code with several names shows under the one listed: D3D_OK has the value of S_OK and comes out
// as "S_OK". Win32 errors match only in their HRESULT form: ERROR_FILE_NOT_FOUND is 2, which
// HRESULT_FROM_WIN32 turns into 0x80070002, while a bare 2 finds nothing.
const ErrorEntry kErrors[] = {
    {S_OK, "S_OK", "The operation completed successfully."},
    {S_FALSE, "S_FALSE", "The operation completed with a false result."},
    {E_FAIL, "E_FAIL", "Unspecified error."},
    {E_INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed to the returning function."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory."},
    {E_NOTIMPL, "E_NOTIMPL", "The function called is not supported at this time."},
    {E_NOINTERFACE, "E_NOINTERFACE", "The requested interface is not supported."},
    {E_POINTER, "E_POINTER", "An invalid pointer was passed."},
    {E_UNEXPECTED, "E_UNEXPECTED", "Catastrophic failure."},
    {E_ABORT, "E_ABORT", "The operation was aborted."},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "Access is denied."},
    {E_HANDLE, "E_HANDLE", "The handle is invalid."},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)",
     "The system cannot find the file specified."},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)",
     "The system cannot find the path specified."},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "Wrong texture format."},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION", "Unsupported color operation."},
    {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG", "Unsupported color argument."},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION", "Unsupported alpha operation."},
    {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG", "Unsupported alpha argument."},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS", "Too many operations."},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER", "Conflicting texture filter."},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE", "Unsupported factor value."},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE", "Conflicting render state."},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "Unsupported texture filter."},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE", "Conflicting texture palette."},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "Driver internal error."},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "The requested item was not found."},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA", "There is more data available than the specified buffer can hold."},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "The device has been lost but cannot be reset at this time."},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset at this time."},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "This device does not support the queried technique."},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "Out of video memory."},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "Invalid call."},
    {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL", "Driver invalid call."},
    {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING", "The device was still drawing."},
    {D3DOK_NOAUTOGEN, "D3DOK_NOAUTOGEN", "The format is supported, but mipmaps cannot be generated automatically."},
    {D3DERR_DEVICEREMOVED, "D3DERR_DEVICEREMOVED", "The hardware adapter has been removed."},
    {D3DERR_DEVICEHUNG, "D3DERR_DEVICEHUNG", "The device stopped responding and was reset."},
    {S_NOT_RESIDENT, "S_NOT_RESIDENT", "A resource is not in the memory the device draws from."},
    {S_RESIDENT_IN_SHARED_MEMORY, "S_RESIDENT_IN_SHARED_MEMORY", "A resource lives in shared system memory."},
    {S_PRESENT_MODE_CHANGED, "S_PRESENT_MODE_CHANGED", "The display mode has changed; nothing was presented."},
    {S_PRESENT_OCCLUDED, "S_PRESENT_OCCLUDED", "The presentation area is occluded."},
    {D3DERR_UNSUPPORTEDOVERLAY, "D3DERR_UNSUPPORTEDOVERLAY", "The overlay is not supported at this size or mode."},
    {D3DERR_UNSUPPORTEDOVERLAYFORMAT, "D3DERR_UNSUPPORTEDOVERLAYFORMAT", "The overlay is not supported in this format."},
    {D3DERR_CANNOTPROTECTCONTENT, "D3DERR_CANNOTPROTECTCONTENT", "The content cannot be protected."},
    {D3DERR_UNSUPPORTEDCRYPTO, "D3DERR_UNSUPPORTEDCRYPTO", "The encryption algorithm is not supported."},
    {D3DERR_PRESENT_STATISTICS_DISJOINT, "D3DERR_PRESENT_STATISTICS_DISJOINT",
     "The present statistics have no order: no present has been made since."},
    {D3DXERR_CANNOTMODIFYINDEXBUFFER, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    {D3DXERR_INVALIDMESH, "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    {D3DXERR_CANNOTATTRSORT, "D3DXERR_CANNOTATTRSORT", "Attribute sort is not supported as an optimization technique."},
    {D3DXERR_SKINNINGNOTSUPPORTED, "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported."},
    {D3DXERR_TOOMANYINFLUENCES, "D3DXERR_TOOMANYINFLUENCES", "Too many influences specified."},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "The data is invalid."},
    {D3DXERR_LOADEDMESHASNODATA, "D3DXERR_LOADEDMESHASNODATA", "The mesh has no data."},
    {D3DXERR_DUPLICATENAMEDFRAGMENT, "D3DXERR_DUPLICATENAMEDFRAGMENT", "A fragment with that name already exists."},
    {D3DXERR_CANNOTREMOVELASTITEM, "D3DXERR_CANNOTREMOVELASTITEM", "The last item cannot be deleted."},
    {D3DXFERR_BADOBJECT, "D3DXFERR_BADOBJECT", "The object of the .X file is invalid."},
    {D3DXFERR_BADVALUE, "D3DXFERR_BADVALUE", "A value in the .X file is invalid."},
    {D3DXFERR_BADTYPE, "D3DXFERR_BADTYPE", "A type in the .X file is invalid."},
    {D3DXFERR_NOTFOUND, "D3DXFERR_NOTFOUND", "The object or template was not found."},
    {D3DXFERR_NOTDONEYET, "D3DXFERR_NOTDONEYET", "The operation has not been completed yet."},
    {D3DXFERR_FILENOTFOUND, "D3DXFERR_FILENOTFOUND", "The file could not be found."},
    {D3DXFERR_RESOURCENOTFOUND, "D3DXFERR_RESOURCENOTFOUND", "The resource could not be found."},
    {D3DXFERR_BADRESOURCE, "D3DXFERR_BADRESOURCE", "The resource is invalid."},
    {D3DXFERR_BADFILETYPE, "D3DXFERR_BADFILETYPE", "The file is not a .X file."},
    {D3DXFERR_BADFILEVERSION, "D3DXFERR_BADFILEVERSION", "The version of the .X file is not supported."},
    {D3DXFERR_BADFILEFLOATSIZE, "D3DXFERR_BADFILEFLOATSIZE", "The float size of the .X file is not supported."},
    {D3DXFERR_BADFILE, "D3DXFERR_BADFILE", "The .X file is invalid."},
    {D3DXFERR_PARSEERROR, "D3DXFERR_PARSEERROR", "The .X file could not be parsed."},
    {D3DXFERR_BADARRAYSIZE, "D3DXFERR_BADARRAYSIZE", "An array size in the .X file is invalid."},
    {D3DXFERR_BADDATAREFERENCE, "D3DXFERR_BADDATAREFERENCE", "A data reference in the .X file is invalid."},
    {D3DXFERR_NOMOREOBJECTS, "D3DXFERR_NOMOREOBJECTS", "There are no more objects."},
    {D3DXFERR_NOMOREDATA, "D3DXFERR_NOMOREDATA", "There is no more data."},
    {D3DXFERR_BADCACHEFILE, "D3DXFERR_BADCACHEFILE", "The cache file is invalid."},
};

// Null means that the code is not listed, and callers must test for it. The scan runs from the
// top, so if two entries held the same code, the earlier one would win.
const ErrorEntry* Find(HRESULT hr) {
  // Taken by reference, because the address returned must be that of the table's own entry and not
  // of a copy that ends with the loop.
  for (const ErrorEntry& e : kErrors)
    if (e.code == hr) return &e;
  return nullptr;
}

}  // namespace

extern "C" {

// Does not return null, so DXTraceA can pass the result straight to "%s". E_FAIL gives "E_FAIL"
// and an unlisted code gives "Unknown".
const char* WINAPI DXGetErrorString9A(HRESULT hr) {
  const ErrorEntry* e = Find(hr);
  return e ? e->name : "Unknown";
}

// Works like the name lookup but falls back to "n/a". For S_FALSE it gives "The operation
// completed with a false result."
const char* WINAPI DXGetErrorDescription9A(HRESULT hr) {
  const ErrorEntry* e = Find(hr);
  return e ? e->description : "n/a";
}

// One line: "file(line): 0xXXXXXXXX (NAME): message", then the line on a
// pop-up when asked for. Returns the code it was given.
HRESULT WINAPI DXTraceA(const char* file, DWORD line, HRESULT hr, const char* message, BOOL popMessageBox) {
  // A longer line is cut to 1023 characters and still terminated; the cut takes the end of the
  // message and the line break with it.
  char text[1024];
  std::snprintf(text, sizeof text, "%s(%u): 0x%08X (%s): %s\n", file ? file : "", (unsigned)line, (unsigned)hr,
                DXGetErrorString9A(hr), message ? message : "");
  // Sent whether or not a pop-up is asked for, and before it, so the line is already out while the
  // box waits for the user.
  OutputDebugStringA(text);
  // The function is declared weak, so its address is null when nothing linked in defines it.
  // Without the second test a program with no user interface would call through a null address.
  if (popMessageBox && MessageBoxA) {
    // Built afresh instead of reusing `text`, because the box spreads the same facts over four
    // labelled lines. It is cut at its own size in the same way.
    char box[1200];
    // The name comes before the number here, the other way round from the trace line, and the
    // caller's message follows "Calling:". Null strings need the same replacement as above.
    std::snprintf(box, sizeof box, "File: %s\nLine: %u\nError Code: %s (0x%08X)\nCalling: %s", file ? file : "",
                  (unsigned)line, DXGetErrorString9A(hr), (unsigned)hr, message ? message : "");
    // The box has no owner window, and the call returns only once the user has closed it, so the
    // calling thread waits here. With the icon flag alone there is just an OK button, so the
    // result tells nothing and is dropped.
    MessageBoxA(nullptr, box, "Unexpected error encountered", 0x10 /* MB_ICONERROR */);
  }
  // Handed back unchanged, for success codes as well as failures, so a caller can trace a code and
  // return it in one expression.
  return hr;
}

}  // extern "C"
