// Fixed display texts of the platform's and the framework's enumerated
// values. Each returns a constant text of static lifetime, never null; a
// value a function does not know gets that function's text for unknown values.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "devices/device_enumerator.h"

const CHAR* DeviceTypeName(D3DDEVTYPE deviceType);
const CHAR* MultisampleTypeName(D3DMULTISAMPLE_TYPE type);
const CHAR* VertexProcessingName(VertexProcessingType type);
const CHAR* PresentIntervalName(UINT interval);
// With withPrefix false the leading "D3DFMT_" is left out.
const CHAR* FormatName(D3DFORMAT format, bool withPrefix);
