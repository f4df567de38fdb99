// Direct3D 9 types: formats, enumerations and records.
#pragma once
#include "windows.h"

// ---------------------------------------------------------------------------
// Shader bytecode tokens (opcodes, register types, modifiers, masks).
// ---------------------------------------------------------------------------
