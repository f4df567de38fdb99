// Direct3D 9 device capabilities.
#pragma once
#include "d3d9types.h"
