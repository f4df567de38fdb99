// The user interface's costs per frame and per start: presenting a frame
// into a window (copied and stretched), a message round trip, and building
// a glyph atlas with GDI text.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "win32/user/present.h"

namespace {

HWND Window(int width, int height) {
  static bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Bench";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  RECT r = {0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExA(0, "Bench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left, r.bottom - r.top,
                         nullptr, nullptr, nullptr, nullptr);
}

// range(0): the image's width and height; the window is 512 x 512.
void BM_PresentToWindow(benchmark::State& state) {
  int size = (int)state.range(0);
  HWND h = Window(512, 512);
  std::vector<uint32_t> image((size_t)size * size, 0x00336699);
  for (auto _ : state) winlin::PresentToWindow(h, image.data(), size, size, size * 4);
  state.SetBytesProcessed(state.iterations() * 512 * 512 * 4);
  DestroyWindow(h);
}
BENCHMARK(BM_PresentToWindow)->Arg(512)->Arg(1024)->Arg(256);

void BM_PostAndDispatch(benchmark::State& state) {
  HWND h = Window(64, 64);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  for (auto _ : state) {
    PostMessageA(h, WM_USER, 0, 0);
    PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    DispatchMessageA(&m);
  }
  DestroyWindow(h);
}
BENCHMARK(BM_PostAndDispatch);

// The printable ASCII characters of a 12-point bold Arial drawn one by one
// into a 256 x 256 top-down DIB, as a glyph atlas is made.
void BM_GlyphAtlas(benchmark::State& state) {
  BITMAPINFO bmi = {};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 256, -256, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  for (auto _ : state) {
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                             VARIABLE_PITCH, "Arial");
    HGDIOBJ oldBitmap = SelectObject(dc, bm), oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0);
    int x = 0, y = 0;
    for (char c = 32; c < 127; ++c) {
      SIZE s;
      GetTextExtentPoint32A(dc, &c, 1, &s);
      if (x + s.cx > 256) {
        x = 0;
        y += s.cy + 1;
      }
      ExtTextOutA(dc, x, y, ETO_OPAQUE, nullptr, &c, 1, nullptr);
      x += s.cx;
    }
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(bm);
    DeleteDC(dc);
  }
}
BENCHMARK(BM_GlyphAtlas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("WINLIN_BACKEND", "headless", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
