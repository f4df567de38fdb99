// The scene on the layer's device: loading and its failures, the cover maps
// of a small synthetic terrain (one tall block in a plain) and the shadow it
// casts in the rendered frame as the light turns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <winlin/testing.h>

#include "scene/scene_app.h"
#include "tests/mesh/bitmap_file.h"
#include "tests/scene/recording_device.h"
#include "tests/scene/test_device.h"

namespace fs = std::filesystem;

namespace {

using scenetest::TestDevice;

class SceneUnderTest : public CSceneApp {
 public:
  using CAppShell::active;
  using CAppShell::backBufferDesc;
  using CAppShell::device;
  using CAppShell::elapsedTime;
  using CAppShell::time;
};

// The plain spans -1..1 in x and z at height 0; the block stands on
// |x|, |z| <= kBlock with a height of kBlockHeight.
const float kBlock = 0.15f;
const float kBlockHeight = 0.4f;

struct Normal {
  float x, y, z;
};

// A grid mesh of n x n vertices over -1..1 in x and z in the terrain's
// vertex format, with a white texture: heights and normals from the
// functions given.
template <class Height, class NormalAt>
std::string GridMesh(int n, Height height, NormalAt normal) {
  std::ostringstream x;
  x.setf(std::ios::fixed);
  x.precision(6);
  auto coord = [&](int i) { return -1.0f + 2.0f * i / (n - 1); };
  x << "xof 0303txt 0032\nMesh Grid {\n " << n * n << ";\n";
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++)
      x << " " << coord(c) << ";" << height(coord(c), -coord(r)) << ";" << -coord(r) << ";"
        << (r * n + c == n * n - 1 ? ";" : ",") << "\n";
  int faces = (n - 1) * (n - 1) * 2, written = 0;
  std::ostringstream f;
  for (int r = 0; r + 1 < n; r++)
    for (int c = 0; c + 1 < n; c++) {
      int a = r * n + c, b = a + 1, cc = a + n, d = cc + 1;
      f << " 3;" << cc << "," << a << "," << b << ";" << (++written == faces ? ";" : ",") << "\n";
      f << " 3;" << cc << "," << b << "," << d << ";" << (++written == faces ? ";" : ",") << "\n";
    }
  x << " " << faces << ";\n" << f.str();
  x << " MeshMaterialList { 1; " << faces << ";";
  for (int i = 0; i < faces; i++) x << " 0" << (i == faces - 1 ? ";" : ",");
  x << " Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"white.bmp\"; } } }\n";
  x << " MeshNormals { " << n * n << ";";
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) {
      Normal v = normal(coord(c), -coord(r));
      x << " " << v.x << ";" << v.y << ";" << v.z << ";" << (r * n + c == n * n - 1 ? ";" : ",");
    }
  x << " " << faces << ";\n" << f.str() << " }\n";
  x << " MeshTextureCoords { " << n * n << ";";
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++)
      x << " " << c / float(n - 1) << ";" << r / float(n - 1) << ";" << (r * n + c == n * n - 1 ? ";" : ",");
  x << " }\n}\n";
  return x.str();
}

// One tall block in a plain; every normal points up, so that only shadows
// make the plain darker.
std::string BlockMesh(int n) {
  return GridMesh(
      n,
      [](float px, float pz) {
        return (std::fabs(px) <= kBlock + 1e-4f && std::fabs(pz) <= kBlock + 1e-4f) ? kBlockHeight : 0.0f;
      },
      [](float, float) { return Normal{0.0f, 1.0f, 0.0f}; });
}

// A roof whose ridge runs along x at z = 0, rising kRoofSlope per unit:
// one slope faces -z, the other +z, both too gentle to shade each other
// from the effect's light.
const float kRoofSlope = 0.3f;
std::string RoofMesh(int n) {
  return GridMesh(
      n, [](float, float pz) { return kRoofSlope * (1.0f - std::fabs(pz)); },
      [](float, float pz) {
        float side = pz < 0 ? -1.0f : pz > 0 ? 1.0f : 0.0f;
        float length = std::sqrt(1.0f + kRoofSlope * kRoofSlope * side * side);
        return Normal{0.0f, 1.0f / length, side * kRoofSlope / length};
      });
}

// Lets through, of the 32 x 511 ray steps, the first and every 32nd step of
// the directions listed: the full computation is the costly part of the
// scene, and a stride of 32 texels still meets the block, 77 texels wide.
std::function<bool(size_t)> EveryStep32Of(std::vector<int> directions) {
  return [directions](size_t index) {
    int direction = (int)(index / 511);
    size_t step = index % 511 + 1;
    return std::find(directions.begin(), directions.end(), direction) != directions.end() &&
           (step % 32 == 0 || step == 1);
  };
}

class SceneDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(d.device, nullptr);
    winlin::testing::Reset();
    dir = fs::temp_directory_path() / ("scene-device-" + std::to_string(getpid()));
    fs::create_directories(dir);
    old = fs::current_path();
    fs::current_path(dir);
    fs::copy_file(fs::path(MEDIA_DIR) / "hlsl.fx", dir / "hlsl.fx");
    scene.device = d.device;
    d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    backBuffer->GetDesc(&scene.backBufferDesc);
  }
  void TearDown() override {
    scene.InvalidateDeviceResources();
    scene.DestroyDeviceResources();
    scene.ShutdownScene();
    scene.device = NULL;
    if (backBuffer) backBuffer->Release();
    fs::current_path(old);
    fs::remove_all(dir);
    winlin::testing::Reset();
  }
  void WriteTerrain(const std::string& mesh) {
    std::ofstream("map.x") << mesh;
    meshtest::WriteBitmap24("white.bmp", 4, 4, std::vector<uint32_t>(16, 0xFFFFFF));
  }
  void WriteBlockTerrain() { WriteTerrain(BlockMesh(41)); }
  // Texel of a 512 x 512 map at a point of the terrain's plane.
  static size_t MapTexel(float x, float z) {
    int col = (int)std::lround((x + 1.0f) * 256.0f - 0.5f), row = (int)std::lround((1.0f - z) * 256.0f - 0.5f);
    return (size_t)row * 512 + col;
  }
  // Brightness of the rendered frame at a point of the terrain, projected
  // with the scene's own matrices and the effect's terrain scale.
  int BrightnessAt(const std::vector<uint32_t>& frame, float x, float y, float z) {
    FLOAT scale = 1.0f;
    scene.pEffect->GetFloat("fTerrainScale", &scale);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &scene.matWorld, &scene.matView);
    D3DXMatrixMultiply(&m, &m, &scene.matProj);
    D3DXVECTOR3 p(x * scale, y * scale, z * scale), s;
    D3DXVec3TransformCoord(&s, &p, &m);
    int px = (int)((s.x + 1) * 0.5f * 512), py = (int)((1 - s.y) * 0.5f * 512);
    EXPECT_TRUE(px >= 128 && px < 512 && py >= 0 && py < 512) << x << "," << z << " off the terrain view";
    uint32_t c = frame[(size_t)std::clamp(py, 0, 511) * 512 + std::clamp(px, 0, 511)];
    return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
  }
  std::vector<uint32_t> RenderAt(float t) {
    scene.time = t;
    scene.RenderFrame();
    return d.ReadBackBuffer();
  }

  TestDevice d{512, 512};
  // Passes calls on to d; the scene uses it where a test counts calls.
  scenetest::RecordingDevice recorder{d.device};
  SceneUnderTest scene;
  IDirect3DSurface9* backBuffer = NULL;
  fs::path dir, old;
};

TEST_F(SceneDeviceTest, MissingTerrainIsTracedAndReturned) {
  testing::internal::CaptureStderr();
  HRESULT hr = scene.CreateDeviceResources();
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(trace.find("Load BG"), std::string::npos) << trace;
  EXPECT_EQ(scene.pEffect, nullptr);
  EXPECT_TRUE(winlin::testing::MessageBoxes().empty());
}

TEST_F(SceneDeviceTest, BrokenEffectShowsTheCompilerText) {
  WriteBlockTerrain();
  std::ofstream("hlsl.fx", std::ios::trunc) << "float4 f(float4 p : POSITION) : POSITION\n{\n  return p +;\n}\n";
  testing::internal::CaptureStderr();
  HRESULT hr = scene.CreateDeviceResources();
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(scene.pEffect, nullptr);
  EXPECT_NE(trace.find("CreateEffectFromFile"), std::string::npos) << trace;
  const auto& boxes = winlin::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "ERROR");
  EXPECT_EQ(boxes[0].type, (UINT)MB_OK);
  EXPECT_NE(boxes[0].text.find("(3,"), std::string::npos) << boxes[0].text;
  // The terrain stays loaded.
  EXPECT_NE(scene.pMesh->pSourceMesh, nullptr);
}

TEST_F(SceneDeviceTest, MissingEffectIsTracedWithoutABox) {
  WriteBlockTerrain();
  fs::remove("hlsl.fx");
  testing::internal::CaptureStderr();
  HRESULT hr = scene.CreateDeviceResources();
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(trace.find("CreateEffectFromFile"), std::string::npos) << trace;
  EXPECT_TRUE(winlin::testing::MessageBoxes().empty());
}

TEST_F(SceneDeviceTest, EffectHandlesAndReleaseTwice) {
  WriteBlockTerrain();
  ASSERT_EQ(scene.CreateDeviceResources(), S_OK);
  EXPECT_NE(scene.hTechnique, nullptr);
  EXPECT_NE(scene.hWVP, nullptr);
  EXPECT_NE(scene.hSrcTex, nullptr);
  EXPECT_NE(scene.hCol, nullptr);
  EXPECT_NE(scene.hLightDir, nullptr);
  EXPECT_NE(scene.pFont->texture, nullptr);
  scene.InvalidateDeviceResources();
  scene.InvalidateDeviceResources();
  EXPECT_EQ(scene.pHeightTexture, nullptr);
  scene.DestroyDeviceResources();
  scene.DestroyDeviceResources();
  EXPECT_EQ(scene.pEffect, nullptr);
  EXPECT_EQ(scene.pMesh->pSourceMesh, nullptr);
  EXPECT_EQ(scene.pFont->texture, nullptr);
}

// The constructor could not allocate the mesh or the font object.
TEST_F(SceneDeviceTest, MissingMeshOrFontObjectsDoNotCrash) {
  WriteBlockTerrain();
  delete scene.pMesh;
  scene.pMesh = NULL;
  EXPECT_EQ(scene.InitScene(), E_OUTOFMEMORY);
  EXPECT_EQ(scene.CreateDeviceResources(), E_OUTOFMEMORY);
  scene.DestroyDeviceResources();

  scene.pMesh = new CMeshObject("CD3DFile_Mesh");
  delete scene.pFont;
  scene.pFont = NULL;
  EXPECT_EQ(scene.InitScene(), E_OUTOFMEMORY);
  ASSERT_EQ(scene.CreateDeviceResources(), S_OK);
  // No cover maps are computed here: the frame draws without them.
  scene.pMesh->RestoreDeviceResources(d.device);
  scene.elapsedTime = 0.0f;
  scene.UpdateFrame();
  EXPECT_EQ(scene.RenderFrame(), S_OK);
  EXPECT_EQ(scene.DrawOverlay(), S_OK);
  scene.InvalidateDeviceResources();
  // A mesh without its device copy draws nothing.
  EXPECT_EQ(scene.RenderFrame(), S_OK);
  scene.DestroyDeviceResources();
  EXPECT_EQ(scene.ShutdownScene(), S_OK);
  EXPECT_EQ(scene.pMesh, nullptr);
}

// One computation of the cover maps serves every check of this test.
TEST_F(SceneDeviceTest, CoverMapsOfABlock) {
  WriteBlockTerrain();
  scene.device = &recorder;
  ASSERT_EQ(scene.CreateDeviceResources(), S_OK);
  recorder.Clear();
  // Every call is recorded, but only the directions that the checks below
  // read are drawn, in strides.
  recorder.passRayStep = EveryStep32Of({0, 1, 2, 3, 16, 24});

  // The caller's targets and viewport, to be found again afterwards.
  IDirect3DSurface9* depth = NULL;
  d.device->GetDepthStencilSurface(&depth);
  D3DVIEWPORT9 viewport = {0, 0, 512, 512, 0.0f, 1.0f};
  d.device->SetViewport(&viewport);
  ASSERT_EQ(scene.RestoreDeviceResources(), S_OK);

  // 511 steps of a quad in each of the 32 directions, one channel at a time.
  size_t fans = 0;
  for (const auto& draw : recorder.upDraws) fans += draw.first == D3DPT_TRIANGLEFAN && draw.second == 2;
  EXPECT_EQ(fans, 32u * 511u);
  EXPECT_EQ(recorder.upDraws.size(), 32u * 511u);
  std::vector<DWORD> masks, expectedMasks;
  for (const auto& state : recorder.renderStates)
    if (state.first == D3DRS_COLORWRITEENABLE) masks.push_back(state.second);
  for (int k = 0; k < 32; k++) expectedMasks.push_back(1u << (k % 4));
  expectedMasks.push_back(0x0F);
  // The font's state blocks record their own mask first.
  ASSERT_GE(masks.size(), expectedMasks.size());
  EXPECT_EQ(std::vector<DWORD>(masks.end() - expectedMasks.size(), masks.end()), expectedMasks);
  EXPECT_EQ(recorder.Count("BeginScene"), 1u);
  EXPECT_EQ(recorder.Count("EndScene"), 1u);
  EXPECT_EQ(recorder.Count("SetRenderTarget"), 1u + 8u + 1u) << "height target, 8 cover maps, back buffer";

  IDirect3DSurface9* target = NULL;
  d.device->GetRenderTarget(0, &target);
  EXPECT_EQ(target, backBuffer);
  if (target) target->Release();
  IDirect3DSurface9* depthAfter = NULL;
  d.device->GetDepthStencilSurface(&depthAfter);
  EXPECT_EQ(depthAfter, depth);
  if (depthAfter) depthAfter->Release();
  if (depth) depth->Release();
  D3DVIEWPORT9 after;
  d.device->GetViewport(&after);
  EXPECT_EQ(after.Width, 512u);
  EXPECT_EQ(after.MaxZ, 1.0f);
  DWORD value = 0;
  d.device->GetRenderState(D3DRS_COLORWRITEENABLE, &value);
  EXPECT_EQ(value, 0x0Fu);
  d.device->GetRenderState(D3DRS_ZENABLE, &value);
  EXPECT_EQ(value, (DWORD)D3DZB_TRUE);
  d.device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, (DWORD)D3DCULL_CCW);
  d.device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, (DWORD)FALSE);

  // The height target: the block stands out of a plain of 0.
  std::vector<uint32_t> height = d.ReadTexture(scene.pHeightTexture);
  ASSERT_EQ(height.size(), 512u * 512u);
  EXPECT_GT(height[MapTexel(0, 0)] & 0xFF, 100u);
  EXPECT_EQ(height[MapTexel(-0.6f, 0.5f)], 0u);

  // Direction 24 points along -v, that is +z: from the plain in front of the
  // block (z < 0) it meets the block, beyond it (z > 0) nothing.
  std::vector<uint32_t> maps[8];
  for (int i = 0; i < 8; i++) maps[i] = d.ReadTexture(scene.pCoverTextures[i]);
  auto channel = [&](int k, float x, float z) {
    uint32_t texel = maps[k / 4][MapTexel(x, z)];
    const int shift[4] = {16, 8, 0, 24};  // red, green, blue, alpha of A8R8G8B8
    return (texel >> shift[k % 4]) & 0xFF;
  };
  EXPECT_GT(channel(24, 0, -0.3f), 40u);
  EXPECT_GT(channel(24, 0, -0.6f), channel(24, 0, -0.9f)) << "the block rises less steeply from further away";
  EXPECT_EQ(channel(24, 0, 0.3f), 0u);
  EXPECT_EQ(channel(24, 0, 0.8f), 0u);
  // Each channel is its own direction: from the plain left of the block
  // directions 0 (+x) and 1 meet it, 2 and 3 pass beside it and the
  // direction away from it (16) sees nothing.
  EXPECT_GT(channel(0, -0.8f, 0), 40u);
  EXPECT_GT(channel(1, -0.8f, 0), 40u);
  EXPECT_EQ(channel(2, -0.8f, 0), 0u);
  EXPECT_EQ(channel(3, -0.8f, 0), 0u);
  EXPECT_EQ(channel(16, -0.8f, 0), 0u);
  EXPECT_GT(channel(16, 0.8f, 0), 40u);
}

// The rendered frame: the block's shadow falls away from the light and turns
// with it. The terrain is seen from straight above, so that the block hides
// none of the plain behind it (from the default view, tilted half a radian,
// the block hides about as much of the plain behind it as its shadow covers).
TEST_F(SceneDeviceTest, ShadowOfABlockTurnsWithTheLight) {
  WriteBlockTerrain();
  scene.device = &recorder;
  ASSERT_EQ(scene.CreateDeviceResources(), S_OK);
  // The directions of the light at the times below.
  recorder.passRayStep = EveryStep32Of({8, 4, 0, 28});
  ASSERT_EQ(scene.RestoreDeviceResources(), S_OK);
  scene.device = d.device;
  scene.active = true;
  scene.elapsedTime = 0.0f;
  scene.fAngleX = -D3DX_PI / 2;
  scene.UpdateFrame();

  // The light turns from direction 8 (+v in the maps, towards -z on the
  // terrain) through direction 4 to direction 0 (+x) and on to 28.
  struct Case {
    float time;
    float towardsLightX, towardsLightZ;
  };
  const float d45 = 0.70710678f;
  const Case cases[] = {
      {0.0f, 0, -1},
      {D3DX_PI / 2, d45, -d45},
      {D3DX_PI, 1, 0},
      {3 * D3DX_PI / 2, d45, d45},
  };
  const float r = 0.42f;  // 0.27 beyond the block's edge along an axis
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time " << c.time);
    std::vector<uint32_t> frame = RenderAt(c.time);
    int shadowed = BrightnessAt(frame, -r * c.towardsLightX, 0, -r * c.towardsLightZ);
    int lit = BrightnessAt(frame, r * c.towardsLightX, 0, r * c.towardsLightZ);
    int side = BrightnessAt(frame, r * c.towardsLightZ, 0, -r * c.towardsLightX);
    int otherSide = BrightnessAt(frame, -r * c.towardsLightZ, 0, r * c.towardsLightX);
    EXPECT_LT(shadowed, lit * 2 / 3) << "shadowed " << shadowed << " lit " << lit;
    EXPECT_NEAR(side, lit, lit / 8 + 4);
    EXPECT_NEAR(otherSide, lit, lit / 8 + 4);
  }

  // The thumbnails: the height target at the top left, the block bright.
  std::vector<uint32_t> frame = d.ReadBackBuffer();
  EXPECT_GT(frame[(size_t)64 * 512 + 64] & 0xFF, 100u);
  EXPECT_EQ(frame[(size_t)10 * 512 + 10] & 0xFFFFFF, 0u);
}

// A reset (a resized window) computes the maps again, and the projection
// follows the new back buffer's shape. The ray steps are counted, not drawn.
TEST_F(SceneDeviceTest, AResetComputesTheMapsAgainForTheNewBackBuffer) {
  WriteBlockTerrain();
  scene.device = &recorder;
  ASSERT_EQ(scene.CreateDeviceResources(), S_OK);
  recorder.passRayStep = [](size_t) { return false; };
  ASSERT_EQ(scene.RestoreDeviceResources(), S_OK);
  EXPECT_NEAR(scene.matProj._22 / scene.matProj._11, 1.0f, 1e-6f);
  scene.InvalidateDeviceResources();
  EXPECT_EQ(scene.pHeightTexture, nullptr);
  recorder.Clear();
  scene.backBufferDesc.Width = 640;
  scene.backBufferDesc.Height = 480;
  ASSERT_EQ(scene.RestoreDeviceResources(), S_OK);
  EXPECT_EQ(recorder.upDraws.size(), 32u * 511u);
  EXPECT_EQ(recorder.Count("SetRenderTarget"), 1u + 8u + 1u);
  EXPECT_NEAR(scene.matProj._22 / scene.matProj._11, 640.0f / 480.0f, 1e-6f);
  EXPECT_NEAR(scene.matProj._22, 1.0f / std::tan(D3DX_PI / 8), 1e-5f);
  // The height pass ran again on the new target.
  std::vector<uint32_t> height = d.ReadTexture(scene.pHeightTexture);
  ASSERT_EQ(height.size(), 512u * 512u);
  EXPECT_GT(height[MapTexel(0, 0)] & 0xFF, 100u);
}

// The diffuse term turns with the light as the shadows do: the slope that
// faces the light is the brighter one. No ray step is drawn, so the cover
// maps hold no horizon and nothing is shadowed.
TEST_F(SceneDeviceTest, TheSlopeFacingTheLightIsTheBrighter) {
  WriteTerrain(RoofMesh(41));
  scene.device = &recorder;
  ASSERT_EQ(scene.CreateDeviceResources(), S_OK);
  recorder.passRayStep = [](size_t) { return false; };
  ASSERT_EQ(scene.RestoreDeviceResources(), S_OK);
  scene.device = d.device;
  scene.elapsedTime = 0.0f;
  scene.fAngleX = -D3DX_PI / 2;
  scene.UpdateFrame();

  const float y = kRoofSlope * 0.5f;
  // At time 0 the light lies towards -z, at 2 pi seconds towards +z, at pi
  // seconds towards +x, along the ridge.
  std::vector<uint32_t> frame = RenderAt(0.0f);
  int front = BrightnessAt(frame, 0, y, -0.5f), back = BrightnessAt(frame, 0, y, 0.5f);
  EXPECT_GT(front, back * 4 / 3) << "front " << front << " back " << back;
  frame = RenderAt(2 * D3DX_PI);
  front = BrightnessAt(frame, 0, y, -0.5f), back = BrightnessAt(frame, 0, y, 0.5f);
  EXPECT_GT(back, front * 4 / 3) << "front " << front << " back " << back;
  frame = RenderAt(D3DX_PI);
  front = BrightnessAt(frame, 0, y, -0.5f), back = BrightnessAt(frame, 0, y, 0.5f);
  EXPECT_NEAR(front, back, back / 16 + 4);
}

}  // namespace
