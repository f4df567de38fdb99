// Filled in by the user-interface and GDI parts of the layer.
#pragma once
#include "windef.h"
