// Cursors and icons: the standard arrow and icons drawn by the layer, and
// the program's icons from its resources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace winlin::user {

// The image of a cursor or icon as 0xAARRGGBB pixels (alpha 0 where it is
// transparent), for backends that show it natively.
bool CursorImage(HCURSOR cursor, int* width, int* height, POINT* hotspot, std::vector<uint32_t>* pixels);
HCURSOR CurrentCursor();
bool CursorVisible();
// The confining rectangle of ClipCursor; false when the cursor is free.
bool CursorClip(RECT* clip);

}  // namespace winlin::user
