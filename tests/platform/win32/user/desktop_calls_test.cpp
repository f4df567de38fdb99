// The clipboard, the displays' modes, window placement, and icons and
// cursors made from bitmaps or files.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <unistd.h>

#include <vector>

#include "recorder.h"
#include "win32/user/clipboard_image.h"

namespace {

// Copies the bytes into a moveable global block, the kind SetClipboardData takes. The lock is
// released before the handle is passed on. Callers hand the result straight to the clipboard and
// never free it, since a block the clipboard has accepted belongs to it.
HGLOBAL Block(const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  return h;
}

TEST_F(UserTest, TheClipboardKeepsTextInBothForms) {
  HWND h = Make();
  // Emptying needs the clipboard open, so this is tried before OpenClipboard. GetLastError has to
  // be read right after it, before another call can change the value.
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLIPBOARD_NOT_OPEN);
  ASSERT_TRUE(OpenClipboard(h));
  EXPECT_FALSE(OpenClipboard(h));  // open already
  // Emptying is what makes the window given to OpenClipboard the owner, so the owner is checked
  // only after it.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), h);
  const WCHAR text[] = L"caf\u00E9 \u2603";
  // sizeof counts the terminating zero too: six characters and the zero, seven WCHARs, so a reader
  // of the block finds the end of the string.
  HGLOBAL block = Block(text, sizeof text);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
  EXPECT_TRUE(CloseClipboard());

  // Only the wide text was set; the narrow form is reported because it can be made from it. Asking
  // for availability works on a closed clipboard, while fetching data does not.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
  // Reading needs no window, so null will do here.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(wide);
  EXPECT_STREQ((const WCHAR*)GlobalLock(wide), text);
  GlobalUnlock(wide);
  HANDLE narrow = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(narrow);
  char expected[32];
  // The expected bytes come from the same CP_ACP conversion instead of a literal, so the check
  // holds even if the code page lacks one of the characters.
  WideCharToMultiByte(CP_ACP, 0, text, -1, expected, sizeof expected, nullptr, nullptr);
  EXPECT_STREQ((const char*)GlobalLock(narrow), expected);
  GlobalUnlock(narrow);
  // Enumeration starts from 0 and goes on by passing the last format back in. The format that was
  // really set comes first, the one made from it after.
  EXPECT_EQ(EnumClipboardFormats(0), (UINT)CF_UNICODETEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), (UINT)CF_TEXT);

  // A program's own format next to the text, found by its registered name.
  UINT mine = RegisterClipboardFormatA("WinLin Points");
  // Registered formats are numbered from 0xC000 up, clear of the predefined CF_ values.
  EXPECT_GE(mine, 0xC000u);
  // Names are compared without regard to case, and the A and W calls share one table, so this
  // spelling finds the same number.
  EXPECT_EQ(RegisterClipboardFormatW(L"winlin points"), mine);
  int points[3] = {1, 2, 3};
  // There is no EmptyClipboard before this, so the new format joins the text instead of replacing
  // it.
  SetClipboardData(mine, Block(points, sizeof points));
  EXPECT_TRUE(IsClipboardFormatAvailable(mine));
  EXPECT_EQ(((int*)GlobalLock(GetClipboardData(mine)))[2], 3);
  GlobalUnlock(GetClipboardData(mine));
  // Emptying drops the text, the form made from it and the private format together, so the wide
  // text read further down can only come from the new ANSI text.
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  // ANSI text in, wide text out.
  SetClipboardData(CF_TEXT, Block("plain", 6));
  // The block set above has six bytes, five letters and the zero, and the wide form is made from
  // them when asked for.
  HANDLE back = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(back);
  EXPECT_STREQ((const WCHAR*)GlobalLock(back), L"plain");
  GlobalUnlock(back);
  EXPECT_TRUE(CloseClipboard());
}

// A 2 x 2 image as a 24-bit DIB (rows from the bottom, padded to 4 bytes):
// red, green on the top row, blue, white below.
std::vector<uint8_t> SmallDib() {
  // The image size is 16 because two 3-byte pixels make 6 bytes, padded to 8, and there are two
  // rows.
  BITMAPINFOHEADER h = {sizeof h, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
  std::vector<uint8_t> dib((const uint8_t*)&h, (const uint8_t*)&h + sizeof h);
  // Each pixel is stored blue, green, red. The first eight bytes are the bottom row: blue, white,
  // two bytes of padding. The last eight are the top row: red, green, padding.
  const uint8_t rows[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  dib.insert(dib.end(), rows, rows + 16);
  return dib;
}

// The pixels of a bitmap from the top, 0x00RRGGBB.
std::vector<uint32_t> PixelsOf(HBITMAP bitmap) {
  BITMAP bm = {};
  GetObjectA(bitmap, sizeof bm, &bm);
  BITMAPINFO info = {};
  // The negative height asks for rows from the top. At 32 bits a row has no padding, so pixel (x,
  // y) lands at index y * width + x.
  info.bmiHeader = {sizeof info.bmiHeader, bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> pixels((size_t)(bm.bmWidth * bm.bmHeight));
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  // The fourth byte of a BI_RGB pixel carries no colour, so it is cleared to keep it out of the
  // comparisons.
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// An image put there in one form is there in the other: CF_BITMAP from
// CF_DIB and CF_DIB from CF_BITMAP; the clipboard frees a bitmap as a
// bitmap.
TEST_F(UserTest, TheClipboardGivesAnImageInBothForms) {
  HWND h = Make();
  ASSERT_TRUE(OpenClipboard(h));
  ASSERT_TRUE(EmptyClipboard());
  std::vector<uint8_t> dib = SmallDib();
  SetClipboardData(CF_DIB, Block(dib.data(), dib.size()));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  // The bitmap made here stays the clipboard's, so the test does not delete it; the next
  // EmptyClipboard does.
  HBITMAP bitmap = (HBITMAP)GetClipboardData(CF_BITMAP);
  ASSERT_TRUE(bitmap);
  // The DIB stores its bottom row first, so red and green coming first here shows that the rows
  // were turned the right way up.
  EXPECT_EQ(PixelsOf(bitmap), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  EXPECT_EQ(EnumClipboardFormats(0), (UINT)CF_DIB);
  EXPECT_EQ(EnumClipboardFormats(CF_DIB), (UINT)CF_BITMAP);

  // A bitmap of the program's own, 3 x 1.
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof info.bmiHeader, 3, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  // The section's pixels are the memory at bits, so the memcpy below paints the bitmap. Three
  // 32-bit pixels fill 12 bytes, with no padding.
  HBITMAP own = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(own && bits);
  const uint32_t row[3] = {0x112233, 0x445566, 0x778899};
  memcpy(bits, row, sizeof row);
  ASSERT_TRUE(EmptyClipboard());  // frees the bitmap made above as a bitmap
  // From here the bitmap belongs to the clipboard, which is why own is not deleted in this test.
  SetClipboardData(CF_BITMAP, own);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  HANDLE block = GetClipboardData(CF_DIB);
  ASSERT_TRUE(block);
  const auto* header = (const BITMAPINFOHEADER*)GlobalLock(block);
  EXPECT_EQ(header->biWidth, 3);
  EXPECT_EQ(header->biHeight, 1);
  EXPECT_EQ(header->biBitCount, 32);
  // A 32-bit BI_RGB DIB has neither palette nor masks, so the pixels start right behind the
  // header. Index 2 is the third pixel, and with a single row the row order does not matter.
  EXPECT_EQ(((const uint32_t*)(header + 1))[2] & 0xFFFFFF, 0x778899u);
  GlobalUnlock(block);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(CloseClipboard());
}

// DIBs of the other depths and layouts read as the same pixels; broken
// ones not at all.
TEST(ClipboardImage, DibsOfEveryDepthReadAsRgba) {
  // The reads field says whether the decoder should accept the DIB; the pixels are compared only
  // for those it should.
  struct Case {
    const char* name;
    std::vector<uint8_t> dib;
    bool reads;
  };
  // Puts the header and what follows it, palette or masks and then rows, into one packed block. In
  // the 1-bit case below, the row byte 0x40 is binary 01000000: the first pixel takes entry 0,
  // red, the second entry 1, blue. In the 565 case the masks are 0xF800, 0x07E0 and 0x001F, and
  // the pixels 0xF800 and 0x001F.
  auto dib = [](BITMAPINFOHEADER h, std::vector<uint8_t> tail) {
    std::vector<uint8_t> d((const uint8_t*)&h, (const uint8_t*)&h + sizeof h);
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
  };
  // Two pixels, a red one then a blue one, in each form.
  std::vector<Case> cases = {
      {"8-bit palette", dib({40, 2, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 1, 0, 0}), true},
      {"1-bit", dib({40, 2, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0x40, 0, 0, 0}), true},
      {"16-bit 565", dib({40, 2, 1, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0},
                         {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0, 0xF8, 0x1F, 0}), true},
      {"32-bit top-down", dib({40, 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}), true},
      {"cut short", dib({40, 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {0, 0, 0xFF}), false},
      {"compressed", dib({40, 2, 1, 1, 8, 1 /* BI_RLE8 */, 0, 0, 0, 0, 0}, {0, 0, 0, 0}), false},
  };
  for (const Case& c : cases) {
    winlin::user::RgbaImage image;
    bool reads = winlin::user::DibToRgba(c.dib.data(), c.dib.size(), &image);
    EXPECT_EQ(reads, c.reads) << c.name;
    // A refused DIB has no pixels to compare, and one accepted by mistake has already failed the
    // check above.
    if (!reads || !c.reads) continue;
    // Two pixels of four bytes each. This has to be an ASSERT, as the iterators below step four
    // bytes into the vector.
    ASSERT_EQ(image.rgba.size(), 8u) << c.name;
    // Alpha is 255 although the 32-bit case stores 0 in its fourth byte: that byte is not read as
    // transparency.
    EXPECT_EQ(std::vector<uint8_t>(image.rgba.begin(), image.rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}))
        << c.name;
    EXPECT_EQ(std::vector<uint8_t>(image.rgba.begin() + 4, image.rgba.end()), (std::vector<uint8_t>{0, 0, 255, 255}))
        << c.name;
  }
}

TEST_F(UserTest, DisplayModesAreListedAndAListedOneIsAccepted) {
  DEVMODEA dm = {};
  // The caller states the structure's size before the call, as for the DEVMODE structures below.
  dm.dmSize = sizeof dm;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
  EXPECT_EQ(dm.dmPelsWidth, (DWORD)GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(dm.dmPelsHeight, (DWORD)GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(dm.dmBitsPerPel, 32u);
  DWORD count = 0;
  bool has640 = false;
  // The count doubles as the mode index: modes are numbered from 0 and the first index without a
  // mode ends the loop.
  while (EnumDisplaySettingsA(nullptr, count, &dm)) {
    has640 |= dm.dmPelsWidth == 640 && dm.dmPelsHeight == 480;
    EXPECT_LE(dm.dmPelsWidth, (DWORD)GetSystemMetrics(SM_CXSCREEN));
    ++count;
  }
  EXPECT_GT(count, 1u);
  EXPECT_TRUE(has640);
  EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY9", 0, &dm));

  DEVMODEA want = {};
  want.dmSize = sizeof want;
  // dmFields names the members that count in the request.
  want.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  want.dmPelsWidth = 640;
  want.dmPelsHeight = 480;
  want.dmBitsPerPel = 32;
  // CDS_TEST only asks whether the mode would be accepted; the CDS_FULLSCREEN call after it makes
  // the change, which the current settings then show.
  EXPECT_EQ(ChangeDisplaySettingsA(&want, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ChangeDisplaySettingsA(&want, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm);
  EXPECT_EQ(dm.dmPelsWidth, 640u);
  // 641 x 480 is not a listed mode, and a near match is refused, not rounded.
  want.dmPelsWidth = 641;
  EXPECT_EQ(ChangeDisplaySettingsA(&want, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
  // A null mode goes back to the default one, undoing the 640 x 480 change.
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm);
  EXPECT_EQ(dm.dmPelsWidth, (DWORD)GetSystemMetrics(SM_CXSCREEN));
  // The W forms carry the same modes with wide names.
  DEVMODEW wide = {};
  wide.dmSize = sizeof wide;
  ASSERT_TRUE(EnumDisplaySettingsW(L"\\\\.\\DISPLAY1", 0, &wide));
  EXPECT_EQ(wide.dmPelsWidth, 640u);
  EXPECT_EQ(wide.dmBitsPerPel, 32u);
  EXPECT_STREQ(wide.dmDeviceName, L"\\\\.\\DISPLAY1");
  // Without DM_BITSPERPEL only the size is asked for, and that is enough for a match.
  wide.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  EXPECT_EQ(ChangeDisplaySettingsW(&wide, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
  wide.dmPelsHeight = 1;
  EXPECT_EQ(ChangeDisplaySettingsW(&wide, CDS_TEST), DISP_CHANGE_BADMODE);
}

TEST_F(UserTest, SetWindowPlacementMovesOrKeepsTheNormalPlace) {
  HWND h = Make();
  // The length member comes first and must hold the structure's size; the call at the end shows
  // that 0 is refused.
  WINDOWPLACEMENT wp = {sizeof wp};
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  wp.rcNormalPosition = {100, 120, 500, 420};
  wp.showCmd = SW_SHOWNORMAL;
  ASSERT_TRUE(SetWindowPlacement(h, &wp));
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_TRUE(EqualRect(&r, &wp.rcNormalPosition));
  wp.rcNormalPosition = {50, 60, 450, 360};
  wp.showCmd = SW_SHOWMAXIMIZED;
  // A maximized window does not take the normal rectangle now but keeps it, so SW_RESTORE below
  // brings it to exactly that place.
  ASSERT_TRUE(SetWindowPlacement(h, &wp));
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_TRUE(EqualRect(&r, &wp.rcNormalPosition));
  wp.length = 0;
  EXPECT_FALSE(SetWindowPlacement(h, &wp));
}

TEST_F(UserTest, IconsFromBitmapsAndFiles) {
  // A 16 x 16 icon: red where the mask is clear.
  std::vector<uint32_t> red(16 * 16, 0xFF0000);
  HBITMAP color = CreateBitmap(16, 16, 1, 32, red.data());
  // One bit a pixel makes two bytes a row for 16 rows. The highest bit of a byte is its leftmost
  // pixel, hence 0x80 for the corner.
  std::vector<uint8_t> maskBits(2 * 16, 0);
  maskBits[0] = 0x80;  // the top-left pixel is transparent
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, maskBits.data());
  ICONINFO ii = {TRUE, 0, 0, mask, color};
  // The icon gets copies of both bitmaps, so color and mask stay the test's and are deleted at the
  // end.
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_TRUE(icon);
  ICONINFO back;
  // GetIconInfo makes new bitmaps for the caller on each call, so both have to be deleted every
  // time.
  ASSERT_TRUE(GetIconInfo(icon, &back));
  EXPECT_TRUE(back.fIcon);
  BITMAP bm;
  GetObjectA(back.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);
  EXPECT_TRUE(DestroyIcon(icon));
  // An icon cannot be made without a mask, even with a colour bitmap. The mask variable still
  // holds the handle for the deletion below.
  ii.hbmMask = nullptr;
  EXPECT_EQ(CreateIconIndirect(&ii), nullptr);
  DeleteObject(color);
  DeleteObject(mask);

  // A .cur file with its hotspot: one 2 x 2 24-bit entry.
  const uint8_t head[22] = {0, 0, 2, 0, 1, 0,                                     // a cursor file, one entry
                             2, 2, 0, 0, 1, 0, 1, 0, 64, 0, 0, 0, 22, 0, 0, 0};  // 2 x 2, hotspot (1, 1)
  // The height is 4 for an image 2 pixels high, because in icon and cursor files it counts the
  // colour rows and the mask rows together.
  const uint8_t info[40] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0};
  const uint8_t rows[16] = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};  // two padded rows
  // The mask takes 8 bytes, two 1-bit rows padded to 4 bytes each. Header, colours and mask give
  // 40 + 16 + 8 = 64, the size in the directory entry, and they start at its offset 22.
  std::vector<uint8_t> cur(22 + 40 + 16 + 8, 0);                                      // and the mask
  memcpy(cur.data(), head, sizeof head);
  memcpy(cur.data() + 22, info, sizeof info);
  memcpy(cur.data() + 62, rows, sizeof rows);
  // The process id keeps test processes running side by side from sharing a file.
  std::string path = "/tmp/winlin-cursor-" + std::to_string(getpid()) + ".cur";
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(cur.data(), 1, cur.size(), f);
  fclose(f);
  // Zero for both sizes, without LR_DEFAULTSIZE, takes the size from the file.
  HCURSOR loaded = (HCURSOR)LoadImageA(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(GetIconInfo(loaded, &back));
  EXPECT_FALSE(back.fIcon);
  EXPECT_EQ(back.xHotspot, 1u);
  EXPECT_EQ(back.yHotspot, 1u);
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);
  unlink(path.c_str());
  EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(OCR_NORMAL), IMAGE_CURSOR, 0, 0, LR_SHARED),
            LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace

namespace {

// Returning TRUE keeps the enumeration going; FALSE would stop it at the first monitor.
BOOL CALLBACK CountMonitor(HMONITOR m, HDC, LPRECT r, LPARAM data) {
  ++*(int*)data;
  return TRUE;
}

TEST_F(UserTest, WindowsByTheirRelationsAndThreadMessages) {
  HWND a = Make();
  HWND child = CreateWindowExA(0, TestClass(), "child", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr,
                               nullptr);
  // This one is not WS_VISIBLE: hidden windows take part in the relations too. It is created later
  // and comes after its sibling in the order.
  HWND second = CreateWindowExA(0, TestClass(), "second", WS_CHILD, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(a, GW_CHILD), child);
  EXPECT_EQ(GetTopWindow(a), child);
  EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDPREV), child);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetAncestor(second, GA_PARENT), a);
  EXPECT_EQ(GetAncestor(second, GA_ROOT), a);
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(child, &process), GetCurrentThreadId());
  EXPECT_EQ(process, GetCurrentProcessId());
  EXPECT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 7, 1, 2));
  MSG m;
  // A thread message belongs to no window, and -1 as the window asks for just such messages.
  ASSERT_TRUE(PeekMessageA(&m, (HWND)-1, WM_APP + 7, WM_APP + 7, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_FALSE(PostThreadMessageA(GetCurrentThreadId() + 1000, WM_APP, 0, 0));
  int monitors = 0;
  EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, CountMonitor, (LPARAM)&monitors));
  EXPECT_EQ(monitors, GetSystemMetrics(SM_CMONITORS));
  RECT r = {10, 10, 20, 20};
  EXPECT_EQ(MonitorFromRect(&r, MONITOR_DEFAULTTONULL), MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONULL));
}

}  // namespace
