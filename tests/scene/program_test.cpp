// The program as a whole on the headless backend: it starts with the real
// media, draws the terrain, the overlay and the thumbnails, and closes with
// Esc; missing or broken media are reported in message boxes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <winlin/testing.h>

#include "scene/scene_app.h"
#include "tests/scene/ink.h"

namespace fs = std::filesystem;

namespace {

class SceneUnderTest : public CSceneApp {
 public:
  using CAppShell::window;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winlin::testing::Reset();
    // The shell's process-wide state, as at the start of a program.
    fatalReported = false;
    pauseCount = 0;
    old = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(old);
    if (!dir.empty()) fs::remove_all(dir);
    winlin::testing::Reset();
  }
  void UseFolder(const char* name) {
    dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  fs::path old, dir;
};

bool IsYellow(uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 60; }

// The costliest test of the scene: the program computes its cover maps in
// full (32 x 511 quads over 512 x 512 targets), some seconds in a release
// build and several minutes under the sanitizers, whose builds skip it.
TEST_F(ProgramTest, DrawsTheTerrainOverlayAndThumbnailsAndClosesWithEsc) {
#if defined(__has_feature)  // clang
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the full cover-map computation is too slow under the sanitizers";
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)  // gcc
  GTEST_SKIP() << "the full cover-map computation is too slow under the sanitizers";
#endif
  fs::current_path(MEDIA_DIR);
  SceneUnderTest app;
  ASSERT_EQ(app.Create(GetModuleHandleA(NULL)), S_OK);
  ASSERT_NE(app.window, nullptr);

  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  int frames = 0;
  // A few frames, then a look at the window, then Esc.
  for (int i = 0; i < 3; i++) winlin::testing::QueueAction([&] { ++frames; });
  winlin::testing::QueueAction([&] { winlin::testing::ReadClient(app.window, &pixels, &width, &height); });
  winlin::testing::QueueAction([] { winlin::testing::KeyPress(VK_ESCAPE); });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(app.window, nullptr);
  EXPECT_TRUE(winlin::testing::MessageBoxes().empty());

  ASSERT_EQ(width, 512);
  ASSERT_EQ(height, 512);
  auto at = [&](int x, int y) { return pixels[(size_t)y * width + x] & 0xFFFFFF; };
  // The terrain in the middle of the window is lit, not the black clear colour.
  int lit = 0;
  for (int y = 200; y < 320; y += 4)
    for (int x = 200; x < 320; x += 4) lit += at(x, y) != 0;
  EXPECT_GT(lit, 800);
  // Five thumbnails down the left edge: the height target and cover maps 0 to 3.
  for (int n = 0; n < 4; n++) {
    int shown = 0;
    for (int y = 128 * n + 8; y < 128 * (n + 1) - 8; y += 4)
      for (int x = 8; x < 120; x += 4) shown += at(x, y) != 0;
    EXPECT_GT(shown, 50) << "thumbnail " << n;
  }
  // The yellow overlay above the bottom edge, right of the thumbnails.
  int yellow = 0;
  for (int y = 452; y < 512; y++)
    for (int x = 128; x < 512; x++) yellow += IsYellow(at(x, y));
  EXPECT_GT(yellow, 100);
}

// The loading text as the program shows it: painted while its window is new,
// before the device and the media, and still there when InitScene returns.
class LoadingWatch : public CSceneApp {
 public:
  using CAppShell::window;
  HRESULT InitScene() override {
    HRESULT hr = CSceneApp::InitScene();
    ink = scenetest::DarkPixels(window);
    meshLoadedBefore = pMesh != NULL && pMesh->pSourceMesh != NULL;
    return hr;
  }
  scenetest::InkBox ink;
  bool meshLoadedBefore = true;
};

TEST_F(ProgramTest, ShowsTheLoadingTextBeforeTheMedia) {
  UseFolder("scene-loading");
  LoadingWatch app;
  testing::internal::CaptureStderr();
  app.Create(GetModuleHandleA(NULL));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app.meshLoadedBefore);
  ASSERT_TRUE(app.ink.Any()) << "the loading text was wiped before InitScene returned";
  EXPECT_NEAR((app.ink.left + app.ink.right) / 2, 256, 6);
  EXPECT_NEAR((app.ink.top + app.ink.bottom) / 2, 256, 6);
}

TEST_F(ProgramTest, MissingTerrainIsFatal) {
  UseFolder("scene-no-map");
  fs::copy_file(fs::path(MEDIA_DIR) / "hlsl.fx", dir / "hlsl.fx");
  SceneUnderTest app;
  testing::internal::CaptureStderr();
  HRESULT hr = app.Create(GetModuleHandleA(NULL));
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(trace.find("Load BG"), std::string::npos);
  const auto& boxes = winlin::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "main");
  EXPECT_EQ(boxes[0].text, "Could not load required media.\n\nThis sample will now exit.");
  EXPECT_EQ(boxes[0].type & MB_ICONERROR, (UINT)MB_ICONERROR);
  EXPECT_EQ(app.pMesh, nullptr) << "the shutdown sequence ran";
}

TEST_F(ProgramTest, BrokenEffectShowsTheCompilerTextThenExits) {
  UseFolder("scene-bad-fx");
  fs::copy_file(fs::path(MEDIA_DIR) / "map.x", dir / "map.x");
  std::ofstream("hlsl.fx") << "technique TShader { pass P0 { VertexShader = compile vs_2_0 Missing(); } }\n";
  SceneUnderTest app;
  testing::internal::CaptureStderr();
  HRESULT hr = app.Create(GetModuleHandleA(NULL));
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(trace.find("CreateEffectFromFile"), std::string::npos);
  const auto& boxes = winlin::testing::MessageBoxes();
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes.front().caption, "ERROR");
  EXPECT_NE(boxes.front().text.find("hlsl.fx"), std::string::npos) << boxes.front().text;
  EXPECT_NE(boxes.front().text.find("Missing"), std::string::npos) << boxes.front().text;
  // The last box is the fatal one of the shell.
  EXPECT_NE(boxes.back().text.find("This sample will now exit."), std::string::npos);
  EXPECT_EQ(app.pMesh, nullptr);
}

}  // namespace
