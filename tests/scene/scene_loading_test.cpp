// The loading text that the scene paints with GDI before its device exists.
#include <gtest/gtest.h>

#include <winlin/testing.h>

#include "scene/scene_app.h"
#include "tests/scene/ink.h"

namespace {

// Makes window public so that the test can store a handle it created itself, without going through
// the shell's own creation.
class SceneUnderTest : public CSceneApp {
 public:
  using CAppShell::window;
};

SceneUnderTest* current = nullptr;

LRESULT CALLBACK ForwardToScene(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent during CreateWindowExA arrive before scene.window is assigned, so the handle
  // comparison fails and they go to DefWindowProcA.
  if (current != nullptr && current->window == hWnd) return current->HandleMessage(hWnd, message, wParam, lParam);
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

using scenetest::DarkPixels;
using scenetest::InkBox;

void Whiten(HWND window) {
  HDC dc = GetDC(window);
  RECT rc;
  GetClientRect(window, &rc);
  FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
  ReleaseDC(window, dc);
}

TEST(SceneLoading, TextIsPaintedOnceCentred) {
  winlin::testing::Reset();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ForwardToScene;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "SceneLoadingTest";
  RegisterClassA(&wc);
  SceneUnderTest scene;
  current = &scene;
  RECT rc = {0, 0, 512, 512};
  // Enlarges the outer size so that the client area is 512 by 512, which puts its centre at the
  // 256 checked below.
  AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
  scene.window = CreateWindowExA(0, "SceneLoadingTest", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
  ASSERT_NE(scene.window, nullptr);
  winlin::testing::PumpMessages();
  // Starts from pure white, so dark pixels found later were drawn by InitScene.
  Whiten(scene.window);

  EXPECT_EQ(scene.InitScene(), S_OK);
  EXPECT_FALSE(scene.bLoading);
  InkBox text = DarkPixels(scene.window);
  ASSERT_TRUE(text.Any()) << "the loading text is painted before InitScene returns";
  EXPECT_NEAR((text.left + text.right) / 2, 256, 6);
  EXPECT_NEAR((text.top + text.bottom) / 2, 256, 6);
  EXPECT_GT(text.right - text.left, 60) << "a line of text, not a dot";
  EXPECT_LT(text.bottom - text.top, 40) << "one line";

  // Later paints are the shell's alone.
  Whiten(scene.window);
  // Tries a directly sent paint and then one caused by invalidation; bLoading is already false, so
  // neither may bring the text back.
  SendMessageA(scene.window, WM_PAINT, 0, 0);
  InvalidateRect(scene.window, NULL, TRUE);
  winlin::testing::PumpMessages();
  EXPECT_FALSE(DarkPixels(scene.window).Any());

  // Unhooks the scene first, so the messages of the destruction go to DefWindowProcA.
  current = nullptr;
  DestroyWindow(scene.window);
  scene.window = NULL;
  winlin::testing::Reset();
}

}  // namespace
