#pragma once
#include <float.h>
#include "d3d9.h"
