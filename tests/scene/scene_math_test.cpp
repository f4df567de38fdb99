// The direction table, the light's weights over time, the device check and
// the keyboard-driven view of the scene.
#include <gtest/gtest.h>

#include <cmath>

#include <winlin/testing.h>

#include "scene/scene_app.h"

namespace {

// Opens the shell's fields that the scene reads to the tests.
class SceneUnderTest : public CSceneApp {
 public:
  using CAppShell::active;
  using CAppShell::createHeight;
  using CAppShell::createWidth;
  using CAppShell::elapsedTime;
  using CAppShell::enumerator;
  using CAppShell::time;
  using CAppShell::windowTitle;
};

// Reads the eight vectors as 32 consecutive floats, one per direction: direction 7 is component 3
// (w) of vector 1, direction 8 component 0 (x) of vector 2.
float Weight(const D3DXVECTOR4 w[8], int k) {
  const float* v = (const float*)&w[k / 4];
  return v[k % 4];
}

TEST(DirectionTable, AnglesAreSinglePrecisionStepsOfPiOver16) {
  EXPECT_EQ(dirTable[0].x, 1.0f);
  EXPECT_EQ(dirTable[0].y, 0.0f);
  // This is pi / 16 rounded to float. The product with k is rounded to float again before cosine
  // and sine are taken in double, and the exact comparisons hold only for a table built with the
  // same order of roundings.
  const float step = 0.19634955f;
  for (int k = 0; k < 32; k++) {
    float a = (float)k * step;
    EXPECT_EQ(dirTable[k].x, (float)std::cos((double)a)) << k;
    EXPECT_EQ(dirTable[k].y, (float)std::sin((double)a)) << k;
  }
  // a(5) is 5 times the rounded step, not the nearest float to 5 pi / 16.
  EXPECT_EQ(dirTable[5].x, (float)std::cos(0.98174775));
  // The float nearest to pi / 2 is not pi / 2 itself, so the cosine comes out tiny but not zero
  // and needs a tolerance, while the sine rounds to exactly 1.
  EXPECT_NEAR(dirTable[8].x, 0.0f, 1e-7f);
  EXPECT_EQ(dirTable[8].y, 1.0f);
  EXPECT_NEAR(dirTable[16].x, -1.0f, 1e-7f);
}

TEST(LightWeights, OneOrTwoDirectionsNearTheLight) {
  // The light starts at direction 8 and turns back by half a radian per second. At 0.5 s its angle
  // is 1.5708 - 0.25 = 1.3208, or 6.73 steps, so directions 6 and 7 share the weight and the
  // nearer 7 gets more. A second of -1 matches no k, so that row expects a single direction.
  const struct {
    float time;
    int first, second;
    float firstWeight, secondWeight;
  } cases[] = {
      {0.0f, 8, -1, 1.0f, 0.0f},
      {0.5f, 6, 7, 0.3374f, 0.6626f},
      {1.0f, 5, 6, 0.5312f, 0.4688f},
  };
  for (const auto& c : cases) {
    D3DXVECTOR4 w[8];
    CSceneApp::ComputeLightWeights(c.time, w);
    float total = 0;
    for (int k = 0; k < 32; k++) {
      float expected = k == c.first ? c.firstWeight : k == c.second ? c.secondWeight : 0.0f;
      EXPECT_NEAR(Weight(w, k), expected, 1e-4f) << "time " << c.time << " direction " << k;
      EXPECT_GE(Weight(w, k), 0.0f);
      total += Weight(w, k);
    }
    // However many directions take part, the weights add up to one, so the total light does not
    // change as it turns.
    EXPECT_NEAR(total, 1.0f, 1e-6f);
  }
  // At time 0 direction 8 (the x component of vector 2) carries the light;
  // direction 7, whose single-precision angle lies a hair nearer, gets a
  // share of rounding size.
  D3DXVECTOR4 w[8];
  CSceneApp::ComputeLightWeights(0.0f, w);
  EXPECT_NEAR(w[2].x, 1.0f, 1e-5f);
  EXPECT_LT(Weight(w, 7), 1e-5f);
  EXPECT_EQ(Weight(w, 9), 0.0f);
  // At pi seconds the light points along direction 0; 31 barely counts.
  CSceneApp::ComputeLightWeights(3.14159265f, w);
  EXPECT_NEAR(Weight(w, 0), 1.0f, 1e-4f);
  EXPECT_LT(Weight(w, 31), 0.00001f);
  // One full turn every 4 pi seconds.
  D3DXVECTOR4 later[8];
  // The later time is about 13.07, where floats are spaced more widely than near 0.5, so the two
  // angles differ slightly and the tolerance is looser than above.
  CSceneApp::ComputeLightWeights(0.5f + 4.0f * 3.14159265f, later);
  CSceneApp::ComputeLightWeights(0.5f, w);
  for (int k = 0; k < 32; k++) EXPECT_NEAR(Weight(later, k), Weight(w, k), 1e-3f) << k;
}

TEST(SceneDefaults, ConstructorSetsTheShellOptionsAndView) {
  SceneUnderTest scene;
  EXPECT_STREQ(scene.windowTitle, "main");
  EXPECT_EQ(scene.createWidth, 512u);
  EXPECT_EQ(scene.createHeight, 512u);
  EXPECT_TRUE(scene.enumerator.wantsDepthBuffer);
  EXPECT_TRUE(scene.bLoading);
  ASSERT_NE(scene.pMesh, nullptr);
  EXPECT_STREQ(scene.pMesh->meshName, "CD3DFile_Mesh");
  ASSERT_NE(scene.pFont, nullptr);
  EXPECT_STREQ(scene.pFont->faceName, "Arial");
  EXPECT_EQ(scene.pFont->fontHeight, 12u);
  EXPECT_EQ(scene.pFont->fontFlags, (DWORD)FontBold);
  EXPECT_EQ(scene.fAngleX, -0.5f);
  EXPECT_EQ(scene.fAngleY, 0.0f);
  EXPECT_EQ(scene.fDistance, 13.0f);
  EXPECT_EQ(scene.pEffect, nullptr);
  scene.ShutdownScene();
  EXPECT_EQ(scene.pMesh, nullptr);
  EXPECT_EQ(scene.pFont, nullptr);
  // A second call finds both pointers already null and must get through without releasing anything
  // twice.
  scene.ShutdownScene();
}

TEST(SceneDeviceCheck, PixelShader2AndVertexShader11OrSoftware) {
  SceneUnderTest scene;
  const DWORD flags[] = {D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                         D3DCREATE_HARDWARE_VERTEXPROCESSING,
                         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE};
  const struct {
    DWORD ps, vs;
    bool softwareOk, otherOk;
  } cases[] = {
      {D3DPS_VERSION(1, 4), D3DVS_VERSION(3, 0), false, false},
      {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 0), true, false},
      {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 1), true, true},
      {D3DPS_VERSION(3, 0), D3DVS_VERSION(3, 0), true, true},
  };
  for (const auto& c : cases) {
    D3DCAPS9 caps = {};
    caps.PixelShaderVersion = c.ps;
    caps.VertexShaderVersion = c.vs;
    for (DWORD f : flags) {
      bool ok = SUCCEEDED(scene.CheckDeviceCaps(&caps, f, D3DFMT_X8R8G8B8));
      // Software vertex processing waives only the vertex shader minimum: with pixel shader 2.0
      // and vertex shader 1.0 the software flag passes and the other three fail. Pixel shader 1.4
      // fails with all four.
      bool expected = (f & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? c.softwareOk : c.otherOk;
      EXPECT_EQ(ok, expected) << std::hex << "ps " << c.ps << " vs " << c.vs << " flags " << f;
      // The back-buffer format plays no part.
      EXPECT_EQ(SUCCEEDED(scene.CheckDeviceCaps(&caps, f, D3DFMT_R5G6B5)), expected);
    }
  }
}

// Key state belongs to the winlin testing layer and not to the scene, so it is cleared before and
// after each test. The scene is made active because an inactive one reads no keys.
class SceneKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winlin::testing::Reset();
    scene.active = true;
  }
  void TearDown() override { winlin::testing::Reset(); }
  // Stands in for the shell's clock by setting elapsedTime before each update. A failed ASSERT
  // here leaves only this helper, and the calling test goes on.
  void Frames(int count, float elapsed) {
    for (int i = 0; i < count; i++) {
      scene.elapsedTime = elapsed;
      ASSERT_EQ(scene.UpdateFrame(), S_OK);
    }
  }
  SceneUnderTest scene;
};

TEST_F(SceneKeysTest, NoKeysGiveTheStartingView) {
  Frames(1, 0.016f);
  D3DXMATRIX rotX, view;
  D3DXMatrixRotationX(&rotX, -0.5f);
  // The eye sits at z = -fDistance, here -13, and looks at a point 0.3 above the origin.
  D3DXVECTOR3 eye(0, 0, -13.0f), at(0, 0.3f, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  for (int i = 0; i < 16; i++) {
    EXPECT_NEAR(((const float*)&scene.matWorld)[i], ((const float*)&rotX)[i], 1e-6f) << i;
    EXPECT_NEAR(((const float*)&scene.matView)[i], ((const float*)&view)[i], 1e-6f) << i;
  }
  EXPECT_EQ(scene.keys.bKeyUp | scene.keys.bKeyDown | scene.keys.bKeyLeft | scene.keys.bKeyRight |
                scene.keys.bKeyZ | scene.keys.bKeyX,
            0);
}

TEST_F(SceneKeysTest, KeysTurnAndMoveAtOneUnitPerSecond) {
  // The deltas are what two seconds at one unit per second add to the starting view. Opposite keys
  // held together cancel out, and keys for different axes act independently.
  const struct {
    std::vector<UINT> held;
    float dAngleX, dAngleY, dDistance;
  } cases[] = {
      {{VK_UP}, 2.0f, 0, 0},
      {{VK_DOWN}, -2.0f, 0, 0},
      {{VK_LEFT}, 0, 2.0f, 0},
      {{VK_RIGHT}, 0, -2.0f, 0},
      {{'Z'}, 0, 0, 2.0f},
      {{'X'}, 0, 0, -2.0f},
      {{VK_LEFT, VK_RIGHT}, 0, 0, 0},
      {{VK_UP, VK_DOWN}, 0, 0, 0},
      {{'Z', 'X'}, 0, 0, 0},
      {{VK_UP, VK_LEFT, 'Z'}, 2.0f, 2.0f, 2.0f},
  };
  for (const auto& c : cases) {
    // Angles and distance accumulate over frames, so each row needs a new scene that starts at
    // -0.5, 0 and 13.
    SceneUnderTest s;
    s.active = true;
    for (UINT key : c.held) winlin::testing::KeyDown(key);
    // Frames of uneven length adding up to two seconds.
    const float steps[] = {0.5f, 0.25f, 0.75f, 0.125f, 0.375f};
    // The steps are exact binary fractions, so their sum is exactly 2 and the tolerance only has
    // to cover rounding inside the scene.
    for (float e : steps) {
      s.elapsedTime = e;
      s.UpdateFrame();
    }
    // Held keys outlive the scene of this row, and one left down would also move the next row's
    // scene.
    for (UINT key : c.held) winlin::testing::KeyUp(key);
    EXPECT_NEAR(s.fAngleX, -0.5f + c.dAngleX, 1e-5f);
    EXPECT_NEAR(s.fAngleY, c.dAngleY, 1e-5f);
    EXPECT_NEAR(s.fDistance, 13.0f + c.dDistance, 1e-5f);
  }
}

TEST_F(SceneKeysTest, WorldTurnsAboutYThenXAndDistanceMayPassZero) {
  winlin::testing::KeyDown(VK_LEFT);
  winlin::testing::KeyDown('X');
  // Fourteen seconds of X take the distance from 13 to -1, which shows that it is not clamped at
  // zero.
  Frames(14, 1.0f);
  winlin::testing::KeyUp(VK_LEFT);
  winlin::testing::KeyUp('X');
  EXPECT_NEAR(scene.fDistance, -1.0f, 1e-5f);
  D3DXMATRIX rotX, rotY, world;
  D3DXMatrixRotationX(&rotX, scene.fAngleX);
  D3DXMatrixRotationY(&rotY, scene.fAngleY);
  // D3DX transforms row vectors, so in rotY * rotX the turn about Y is applied first and the tilt
  // about X second.
  D3DXMatrixMultiply(&world, &rotY, &rotX);
  for (int i = 0; i < 16; i++) EXPECT_NEAR(((const float*)&scene.matWorld)[i], ((const float*)&world)[i], 1e-6f);
  // The eye has moved to positive z: the origin is now in front of it along -z.
  D3DXVECTOR3 origin(0, 0.3f, 0), seen;
  D3DXVec3TransformCoord(&seen, &origin, &scene.matView);
  // With fDistance at -1 the eye is at (0, 0, 1), so the point it looks at is sqrt(1 + 0.09) away,
  // straight ahead on the view's positive z axis.
  EXPECT_NEAR(seen.z, std::sqrt(1.09f), 1e-4f);
}

TEST_F(SceneKeysTest, PausedShellReadsNoKeys) {
  scene.active = false;
  winlin::testing::KeyDown(VK_UP);
  winlin::testing::KeyDown('Z');
  Frames(3, 1.0f);
  EXPECT_EQ(scene.keys.bKeyUp, 0);
  EXPECT_EQ(scene.keys.bKeyZ, 0);
  EXPECT_EQ(scene.fAngleX, -0.5f);
  EXPECT_EQ(scene.fDistance, 13.0f);
  // Both keys are still down from before, and the first active frame picks them up without a new
  // key press: half a second of Up takes the angle from -0.5 to 0.
  scene.active = true;
  Frames(1, 0.5f);
  EXPECT_EQ(scene.keys.bKeyUp, 1);
  EXPECT_NEAR(scene.fAngleX, 0.0f, 1e-6f);
}

}  // namespace
