// Cursors and icons. The standard cursors are monochrome 32 x 32 images
// (an AND mask above an XOR mask, as the platform keeps them); icons are
// colour images with a mask.
#include "win32/user/cursor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "win32/gdi/surface.h"
#include "win32/kernel/codepage.h"
#include "win32/kernel/files.h"
#include "win32/kernel/log.h"
#include "win32/resources/resources.h"
#include "win32/user/backend.h"
#include "win32/user/window.h"

namespace winlin::user {

namespace {

// Keeps cursors and icons as one kind of user object, with the pixels held either as two
// monochrome masks or as ARGB colour beside a mask. Objects are drawn from polygons and squares,
// decoded from icon file bytes or built from bitmaps, then registered with AddObject, whose handle
// is what callers pass around. The current cursor, the show count and the clip rectangle are
// shared state under one mutex. The setters change that state under the lock and tell the backend
// after releasing it; CursorImage turns a handle into plain pixels.
constexpr int kSize = 32;

// A monochrome object fills andMask and xorMask and leaves color empty; a colour one fills color
// and andMask and leaves xorMask empty. Test monochrome before indexing either.
struct CursorObject : UserObject {
  bool icon = false;
  bool shared = false;  // loaded from the system or resources: DestroyCursor leaves it
  POINT hotspot = {0, 0};
  int width = kSize, height = kSize;
  // Monochrome: AND and XOR masks, one byte per pixel (0 or 1).
  bool monochrome = true;
  // Rows run from the top, at index y * width + x. An AND value of 1 means transparent; where it
  // is 0, the XOR value picks white (1) or black (0).
  std::vector<uint8_t> andMask, xorMask;
  // Colour: 0xAARRGGBB pixels.
  std::vector<uint32_t> color;
};

// Guards the four variables below. It is not recursive, so code that holds it must not call
// CurrentCursor, CursorVisible or CursorClip.
std::mutex stateMutex;
HCURSOR current = nullptr;
// The cursor may show while this is 0 or more, so every hide needs its own matching show.
int showCount = 0;
bool clipped = false;
// Holds a meaningful rectangle only while clipped is true.
RECT clipRect = {0, 0, 0, 0};

// The unchecked cast relies on objects of kind Cursor being CursorObjects, which is why each
// creator here sets kind before AddObject.
std::shared_ptr<CursorObject> FindCursor(HCURSOR h) {
  return std::static_pointer_cast<CursorObject>(FindObject((uintptr_t)h, ObjectKind::Cursor));
}

// Whether a pixel centre lies inside a polygon (even-odd rule).
bool Inside(const std::vector<POINT>& poly, double x, double y) {
  bool in = false;
  // j trails i by one and starts at the last point, so the edge that closes the polygon is tested
  // too.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    // An edge counts only when its ends lie on different sides of y. A horizontal edge therefore
    // never counts, and yj - yi is not zero in the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// A cursor from a polygon: black outline one pixel wide, white inside,
// transparent outside.
std::shared_ptr<CursorObject> PolygonCursor(const std::vector<POINT>& poly, POINT hotspot) {
  auto c = std::make_shared<CursorObject>();
  c->kind = ObjectKind::Cursor;
  c->hotspot = hotspot;
  c->shared = true;
  // Everything starts transparent (AND 1, XOR 0); the loop below changes only the pixels inside
  // the polygon.
  c->andMask.assign(kSize * kSize, 1);
  c->xorMask.assign(kSize * kSize, 0);
  // Samples pixel centres. Points beyond the image count as outside, so a shape that touches the
  // image's border still gets its outline there.
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize && Inside(poly, x + 0.5, y + 0.5); };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (!in(x, y)) continue;
      // A pixel belongs to the outline when one of its four direct neighbours is outside; diagonal
      // neighbours do not count.
      bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
      c->andMask[y * kSize + x] = 0;
      c->xorMask[y * kSize + x] = edge ? 0 : 1;
    }
  return c;
}

// Makes a new object on each call; LoadCursorA does the caching. Ids without a shape of their own
// get the arrow, so the result is never null.
std::shared_ptr<CursorObject> StandardCursor(uintptr_t id) {
  switch (id) {
    case 32513:  // I-beam
      return PolygonCursor({{3, 0}, {10, 0}, {10, 2}, {7, 2}, {7, 16}, {10, 16}, {10, 18}, {3, 18}, {3, 16},
                            {6, 16}, {6, 2}, {3, 2}},
                           {6, 9});
    case 32515:  // cross
      return PolygonCursor({{9, 0}, {12, 0}, {12, 9}, {21, 9}, {21, 12}, {12, 12}, {12, 21}, {9, 21}, {9, 12},
                            {0, 12}, {0, 9}, {9, 9}},
                           {10, 10});
    default:  // the arrow, and the others the layer draws alike
      // The tip starts at y = -1 so that the hotspot pixel (0, 0) is drawn. At its centre, y =
      // 0.5, the slanted edge is at x = 1.5, which puts x = 0.5 inside; with a tip at y = 0 the
      // edge would be at 0.5 and the pixel would be lost.
      return PolygonCursor({{0, -1}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {13, 12}}, {0, 0});
  }
}

// Expects w * h pixels. The result is marked as a shared icon with a centred hotspot; LoadImageA
// overwrites those fields when a file asks for something else.
std::shared_ptr<CursorObject> NewIcon(const std::vector<uint32_t>& argb, int w, int h) {
  auto c = std::make_shared<CursorObject>();
  c->kind = ObjectKind::Cursor;
  c->icon = true;
  c->shared = true;
  c->monochrome = false;
  c->width = w;
  c->height = h;
  c->hotspot = {w / 2, h / 2};
  c->color = argb;
  c->andMask.resize((size_t)w * h);
  // The mask has one bit of transparency, so alpha is split in the middle: 127 becomes
  // transparent, 128 opaque.
  for (size_t i = 0; i < argb.size(); ++i) c->andMask[i] = (argb[i] >> 24) < 128 ? 1 : 0;
  return c;
}

// The layer's own icon for the standard icons and a program icon whose
// file is not readable: a rounded square in the kind's colour.
std::shared_ptr<CursorObject> DrawnIcon(uint32_t rgb) {
  std::vector<uint32_t> px(kSize * kSize, 0);
  for (int y = 2; y < 30; ++y)
    for (int x = 2; x < 30; ++x) {
      // The distance into a corner, zero along the straight sides. At (2, 2) both are 4 and 32 >
      // 16 cuts the pixel; at (2, 6) the sum is 16 and it stays.
      int dx = std::max(0, std::max(6 - x, x - 25)), dy = std::max(0, std::max(6 - y, y - 25));
      if (dx * dx + dy * dy > 16) continue;
      // The square covers 2 to 29, so this makes a border two pixels thick.
      bool border = x < 4 || x > 27 || y < 4 || y > 27;
      px[y * kSize + x] = 0xFF000000 | (border ? 0x202020 : rgb);
    }
  return NewIcon(px, kSize, kSize);
}

// Reads byte by byte, so the data needs no alignment. The caller checks that the bytes exist.
uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, which keeps a value of 0x80 or more out of
// an int's sign bit.
uint32_t Le32(const uint8_t* p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

// Reads the entry of an .ico (or .cur, with its hotspot) file closest to
// 32 x 32 that is a 32-, 24- or 8-bit DIB (PNG-compressed entries are
// skipped).
bool DecodeIco(const std::vector<uint8_t>& f, std::vector<uint32_t>* out, int* width, int* height,
               POINT* hotspot = nullptr) {
  // The second word tells the two file types apart: 1 for icons, 2 for cursors, whose entries
  // carry a hotspot.
  if (f.size() < 6 || Le16(&f[0]) != 0 || (Le16(&f[2]) != 1 && Le16(&f[2]) != 2)) return false;
  int count = Le16(&f[4]);
  int best = -1, bestScore = 1 << 30;
  // The count comes from the file, so the loop also stops at the first directory entry that would
  // run past the end.
  for (int i = 0; i < count && 6 + 16 * (size_t)(i + 1) <= f.size(); ++i) {
    const uint8_t* e = &f[6 + 16 * i];
    uint32_t off = Le32(e + 12), size = Le32(e + 8);
    // The sum is made in 64 bits so that a large offset cannot wrap around. An entry that does not
    // begin with a 40-byte DIB header, as PNG data does not, is passed over.
    if ((uint64_t)off + size > f.size() || size < 40 || Le32(&f[off]) != 40) continue;
    // The width is a single byte, in which 0 stands for 256.
    int w = e[0] ? e[0] : 256;
    int bpp = Le16(&f[off + 14]);
    if (bpp != 32 && bpp != 24 && bpp != 8) continue;
    // Lower is better, and size outweighs depth: a 32-wide 8-bit image scores 24, a 48-wide 32-bit
    // one 64. On a tie the earlier entry stays.
    int score = std::abs(w - 32) * 4 + (32 - bpp);
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  if (best < 0) return false;
  const uint8_t* e = &f[6 + 16 * best];
  uint32_t off = Le32(e + 12);
  // (-1, -1) tells the caller that the file has no hotspot; LoadImageA then keeps the centre
  // NewIcon chose.
  if (hotspot) *hotspot = Le16(&f[2]) == 2 ? POINT{Le16(e + 4), Le16(e + 6)} : POINT{-1, -1};
  const uint8_t* h = &f[off];
  // The header's height counts the colour rows and the mask rows together, so a 32 x 32 image says
  // 64.
  int w = (int)Le32(h + 4), hh = (int)Le32(h + 8) / 2;
  int bpp = Le16(h + 14);
  uint32_t colors = Le32(h + 32);
  if (w <= 0 || hh <= 0 || w > 256 || hh > 256) return false;
  // A colour count of 0 means the full 256 entries for an 8-bit image.
  size_t palette = bpp == 8 ? (colors ? colors : 256) : 0;
  size_t pos = off + 40 + palette * 4;
  // Rows are padded to four bytes: 33 pixels at 24 bits take 99 bytes, stored as 100.
  size_t stride = ((size_t)w * bpp / 8 + 3) & ~(size_t)3;
  // The mask has one bit a pixel, padded in the same way: 33 pixels take 8 bytes.
  size_t maskStride = (((size_t)w + 31) / 32) * 4;
  // The colour rows and the mask behind them must both fit, so a file cut short is refused before
  // its pixels are read.
  if (pos + stride * hh + maskStride * hh > f.size()) return false;
  out->assign((size_t)w * hh, 0);
  bool anyAlpha = false;
  for (int y = 0; y < hh; ++y) {
    // The file stores its rows from the bottom; the output runs from the top.
    const uint8_t* row = &f[pos + stride * (hh - 1 - y)];
    const uint8_t* mrow = &f[pos + stride * hh + maskStride * (hh - 1 - y)];
    for (int x = 0; x < w; ++x) {
      uint32_t px;
      if (bpp == 32) px = Le32(row + 4 * x);
      else if (bpp == 24) px = 0xFF000000 | row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
      else px = 0xFF000000 | (Le32(&f[off + 40 + 4 * row[x]]) & 0xFFFFFF);
      if (bpp == 32 && (px >> 24)) anyAlpha = true;
      // The leftmost pixel is the highest bit of its byte: x = 10 is byte 1, shifted right by 5.
      bool masked = (mrow[x / 8] >> (7 - x % 8)) & 1;
      // A 32-bit pixel is not masked yet, because whether the image uses alpha is known only after
      // the last pixel.
      if (bpp != 32 && masked) px = 0;
      (*out)[(size_t)y * w + x] = px;
    }
  }
  // A 32-bit image without alpha takes its transparency from the mask.
  if (bpp == 32 && !anyAlpha) {
    for (int y = 0; y < hh; ++y) {
      const uint8_t* mrow = &f[pos + stride * hh + maskStride * (hh - 1 - y)];
      for (int x = 0; x < w; ++x) {
        bool masked = (mrow[x / 8] >> (7 - x % 8)) & 1;
        uint32_t& px = (*out)[(size_t)y * w + x];
        px = masked ? 0 : (px | 0xFF000000);
      }
    }
  }
  *width = w;
  *height = hh;
  return true;
}

}  // namespace

HCURSOR CurrentCursor() {
  std::lock_guard<std::mutex> lock(stateMutex);
  return current;
}

bool CursorVisible() {
  std::lock_guard<std::mutex> lock(stateMutex);
  return showCount >= 0 && current != nullptr;
}

bool CursorClip(RECT* clip) {
  std::lock_guard<std::mutex> lock(stateMutex);
  // The rectangle is written only while a clip is set; a null clip just asks whether there is one.
  if (clipped && clip) *clip = clipRect;
  return clipped;
}

bool CursorImage(HCURSOR cursor, int* width, int* height, POINT* hotspot, std::vector<uint32_t>* pixels) {
  auto c = FindCursor(cursor);
  // On failure none of the outputs has been touched.
  if (!c) return false;
  *width = c->width;
  *height = c->height;
  *hotspot = c->hotspot;
  // Starts fully transparent. A monochrome pixel whose AND value is 1 stays that way whatever its
  // XOR value is, since ARGB cannot express inverting the screen.
  pixels->assign((size_t)c->width * c->height, 0);
  for (size_t i = 0; i < pixels->size(); ++i) {
    if (!c->monochrome) (*pixels)[i] = c->color[i];
    else if (!c->andMask[i]) (*pixels)[i] = c->xorMask[i] ? 0xFFFFFFFF : 0xFF000000;
  }
  return true;
}

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  static std::mutex m;
  static std::map<uintptr_t, HCURSOR> loaded;
  if (instance || !IS_INTRESOURCE(name)) {
    // The program's own cursors are not embedded by the layer.
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  uintptr_t id = (uintptr_t)name;
  if (id < 32512 || id > 32651) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(m);
  HCURSOR& h = loaded[id];
  // One object per id is kept and handed out again; it is remade only if its handle no longer
  // finds a cursor.
  if (!FindCursor(h)) h = (HCURSOR)AddObject(StandardCursor(id));
  return h;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  static std::mutex m;
  static std::map<std::string, HICON> loaded;
  // The # keeps a numeric id apart from a name with the same digits, and the prefix below keeps
  // system icons apart from the program's: id 32513 without an instance becomes system#32513.
  std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : std::string(name ? name : "");
  if (!instance) key = "system" + key;
  std::lock_guard<std::mutex> lock(m);
  auto it = loaded.find(key);
  if (it != loaded.end() && FindCursor(it->second)) return it->second;
  std::shared_ptr<CursorObject> icon;
  if (!instance) {
    // A name given as a string becomes id 0 here, which the range check below refuses.
    uintptr_t id = IS_INTRESOURCE(name) ? (uintptr_t)name : 0;
    uint32_t color = id == 32513 ? 0xD03030 : id == 32514 ? 0x3060D0 : id == 32515 ? 0xE0C020
                     : id == 32516 ? 0x3090E0 : 0x70A0D0;
    if (id < 32512 || id > 32518) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    icon = DrawnIcon(color);
  } else {
    // A resource that does not exist is an error, while one that exists but cannot be decoded
    // still gets a drawn icon below.
    if (!resources::HasIcon(name)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    const std::vector<uint8_t>* file = resources::FindIconFile(name);
    if (file && DecodeIco(*file, &px, &w, &h)) icon = NewIcon(px, w, h);
    else icon = DrawnIcon(0x70A0D0);
  }
  HICON h = (HICON)AddObject(icon);
  loaded[key] = h;
  return h;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR old;
  bool visible;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    old = current;
    // A handle that is not a cursor is stored as null, which hides the cursor just as passing null
    // does.
    current = FindCursor(cursor) ? cursor : nullptr;
    visible = showCount >= 0 && current;
  }
  // Called outside the lock, so the backend can ask for CurrentCursor. Setting the cursor that is
  // already current tells it nothing.
  if (old != cursor) CurrentBackend().CursorChanged(visible);
  return old;
}

HCURSOR WINAPI GetCursor(void) { return CurrentCursor(); }

int WINAPI ShowCursor(BOOL show) {
  int count;
  bool visible;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    // Returns the new count: two hides from 0 give -2, and it takes two shows to make the cursor
    // visible again.
    count = show ? ++showCount : --showCount;
    visible = showCount >= 0 && current;
  }
  CurrentBackend().CursorChanged(visible);
  return count;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
  RECT clip = {};
  if (rect) {
    // The rectangle is kept within the screen; an empty one holds the
    // cursor at its corner.
    RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Stopping one short of the right edge leaves room for left + 1 below, so that clamp never
    // gets a lower bound above its upper one. With left and right both 500, the clip becomes 500
    // to 501.
    clip.left = std::clamp(rect->left, screen.left, screen.right - 1);
    clip.top = std::clamp(rect->top, screen.top, screen.bottom - 1);
    clip.right = std::clamp(rect->right, clip.left + 1, screen.right);
    clip.bottom = std::clamp(rect->bottom, clip.top + 1, screen.bottom);
  }
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    clipped = rect != nullptr;
    clipRect = clip;
  }
  WINLIN_TRACE("user", "ClipCursor(%ld,%ld %ldx%ld)", (long)clip.left, (long)clip.top,
               (long)(clip.right - clip.left), (long)(clip.bottom - clip.top));
  CurrentBackend().CursorClipChanged(rect ? &clip : nullptr);
  // The cursor goes inside the rectangle at once.
  POINT p;
  if (rect && GetCursorPos(&p)) SetCursorPos(p.x, p.y);
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  std::lock_guard<std::mutex> lock(stateMutex);
  // Without a clip the answer is the whole virtual screen rather than an error, so a program can
  // save it and hand it back to ClipCursor later.
  if (clipped) {
    *rect = clipRect;
  } else {
    rect->left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    rect->top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    rect->right = rect->left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    rect->bottom = rect->top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  }
  return TRUE;
}

// Makes new bitmaps the caller deletes: for a monochrome cursor one mask
// bitmap twice the height (AND mask on top of the XOR mask) and no colour
// bitmap; for an icon a mask bitmap and a 32-bit colour bitmap.
BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  auto c = FindCursor(icon);
  if (!c || !info) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  int w = c->width, h = c->height;
  // Rows of these bitmaps are padded to 16 bits: 33 pixels take 6 bytes.
  int rowBytes = ((w + 15) / 16) * 2;
  info->fIcon = c->icon;
  info->xHotspot = (DWORD)c->hotspot.x;
  info->yHotspot = (DWORD)c->hotspot.y;
  // Packs one byte a pixel into one bit, leftmost pixel in the highest bit. row0 moves the whole
  // block down, which puts the XOR mask below the AND mask.
  auto pack = [&](const std::vector<uint8_t>& bits, std::vector<uint8_t>* out, int row0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (bits[(size_t)y * w + x]) (*out)[(size_t)(row0 + y) * rowBytes + x / 8] |= (uint8_t)(0x80 >> (x % 8));
  };
  if (c->monochrome) {
    std::vector<uint8_t> rows((size_t)rowBytes * h * 2, 0);
    pack(c->andMask, &rows, 0);
    pack(c->xorMask, &rows, h);
    info->hbmMask = gdi::CreateMonochromeBitmap(w, h * 2, rows.data(), rowBytes);
    info->hbmColor = nullptr;
  } else {
    std::vector<uint8_t> rows((size_t)rowBytes * h, 0);
    pack(c->andMask, &rows, 0);
    info->hbmMask = gdi::CreateMonochromeBitmap(w, h, rows.data(), rowBytes);
    std::vector<uint32_t> rgb(c->color.size());
    // Transparent pixels are made black and alpha is dropped, so the colour bitmap is meant to be
    // combined with the mask.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = c->andMask[i] ? 0 : (c->color[i] & 0xFFFFFF);
    info->hbmColor = gdi::CreateColorBitmap(w, h, rgb.data());
  }
  return info->hbmMask != nullptr;
}

BOOL WINAPI DestroyIcon(HICON icon) {
  auto c = FindCursor(icon);
  if (!c) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  // A shared object reports success but stays, because LoadCursorA and LoadIconA go on handing out
  // the same handle.
  if (!c->shared) RemoveObject((uintptr_t)icon);
  return TRUE;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// An icon or cursor from a mask bitmap and a colour bitmap (none: a
// monochrome one whose mask holds the AND mask above the XOR mask).
HICON WINAPI CreateIconIndirect(PICONINFO info) {
  BITMAP mask;
  if (!info || !info->hbmMask || !GetObjectA(info->hbmMask, sizeof mask, &mask)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Reads any bitmap as 32-bit pixels; the negative height asks for rows from the top. Getting
  // fewer rows than asked counts as failure.
  auto read = [](HBITMAP b, int w, int h, std::vector<uint32_t>* px) {
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    px->assign((size_t)w * h, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, b, 0, (UINT)h, px->data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    return lines == h;
  };
  auto c = std::make_shared<CursorObject>();
  c->kind = ObjectKind::Cursor;
  c->icon = info->fIcon != FALSE;
  int w = mask.bmWidth;
  // Without a colour bitmap the mask holds two images, one above the other: a 32 x 64 mask makes a
  // 32 x 32 cursor.
  int h = info->hbmColor ? mask.bmHeight : mask.bmHeight / 2;
  if (w <= 0 || h <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  c->width = w;
  c->height = h;
  // The given hotspot counts only for cursors; an icon takes its centre.
  c->hotspot = c->icon ? POINT{w / 2, h / 2} : POINT{(LONG)info->xHotspot, (LONG)info->yHotspot};
  std::vector<uint32_t> m;
  if (!read(info->hbmMask, w, info->hbmColor ? h : 2 * h, &m)) return nullptr;
  c->andMask.resize((size_t)w * h);
  // White in the mask means transparent. The top byte is ignored, as it carries no colour.
  for (size_t i = 0; i < c->andMask.size(); ++i) c->andMask[i] = (m[i] & 0xFFFFFF) ? 1 : 0;
  if (!info->hbmColor) {
    c->xorMask.resize((size_t)w * h);
    // The XOR half begins right after the w * h pixels of the AND half.
    for (size_t i = 0; i < c->xorMask.size(); ++i) c->xorMask[i] = (m[(size_t)w * h + i] & 0xFFFFFF) ? 1 : 0;
  } else {
    std::vector<uint32_t> color;
    BITMAP cb;
    if (!GetObjectA(info->hbmColor, sizeof cb, &cb) || !read(info->hbmColor, w, h, &color)) return nullptr;
    // 32-bit colour with alpha keeps its alpha; otherwise the mask decides.
    bool alpha = false;
    // The pixels read are 32-bit whatever the source is, so the top byte can be alpha only if the
    // bitmap itself has 32 bits.
    if (cb.bmBitsPixel == 32)
      for (uint32_t p : color) alpha |= (p >> 24) != 0;
    c->monochrome = false;
    c->color.resize(color.size());
    for (size_t i = 0; i < color.size(); ++i)
      c->color[i] = alpha ? color[i] : (c->andMask[i] ? 0 : (0xFF000000 | color[i]));
    // With real alpha the mask is worked out again from it, by the same threshold as in NewIcon,
    // and the given mask no longer matters.
    if (alpha)
      for (size_t i = 0; i < color.size(); ++i) c->andMask[i] = (color[i] >> 24) < 128 ? 1 : 0;
  }
  // shared was left false, so DestroyIcon really removes this object.
  return (HICON)AddObject(c);
}

// Images from files (icons, cursors, bitmaps) and the system's images.
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!(flags & LR_LOADFROMFILE)) {
    if (type == IMAGE_CURSOR) return LoadCursorA(instance, name);
    if (type == IMAGE_ICON) return LoadIconA(instance, name);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::vector<uint8_t> file;
  if (IS_INTRESOURCE(name) || !ReadWholeFile(name, &file)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    POINT hot;
    if (!DecodeIco(file, &px, &w, &h, &hot)) {
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
    auto c = NewIcon(px, w, h);
    // Without LR_SHARED the caller owns the image and DestroyIcon removes it, unlike icons from
    // LoadIconA.
    c->shared = (flags & LR_SHARED) != 0;
    c->icon = type == IMAGE_ICON;
    if (hot.x >= 0) c->hotspot = hot;
    return (HANDLE)AddObject(c);
  }
  if (type == IMAGE_BITMAP) {
    // A .bmp file: its header, then the DIB.
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') {
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
    uint32_t offset = Le32(&file[10]);
    const BITMAPINFO* info = (const BITMAPINFO*)&file[14];
    if (offset >= file.size()) return nullptr;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b) return nullptr;
    BITMAP bm;
    GetObjectA(b, sizeof bm, &bm);
    // The size comes from the bitmap just made, padded rows included, and is checked against the
    // file before the copy.
    size_t size = (size_t)bm.bmWidthBytes * bm.bmHeight;
    if (offset + size > file.size()) {
      DeleteObject(b);
      SetLastError(ERROR_BAD_FORMAT);
      return nullptr;
    }
    memcpy(bits, &file[offset], size);
    return b;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  // An integer id is not a pointer to text, so it is passed on unconverted.
  if (IS_INTRESOURCE(name)) return LoadImageA(instance, (LPCSTR)name, type, cx, cy, flags);
  return LoadImageA(instance, winlin::WideToUtf8(name).c_str(), type, cx, cy, flags);
}

}  // extern "C"
