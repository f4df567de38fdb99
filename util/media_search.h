// Finds the program's data files: at the name's full path, as the bare file
// name in the current folder, or in the DirectX SDK media folder that the
// registry records. Capacities are in characters.
#pragma once

#include <windows.h>

HRESULT LocateMediaFile(CHAR* dest, int capacity, const CHAR* fileName);
HRESULT ReadSdkMediaFolder(CHAR* dest, int capacity);
// Copies at most capacity characters and always terminates: a longer source
// is cut to capacity - 1 characters.
HRESULT CopyStringCch(CHAR* dest, const CHAR* source, int capacity);
