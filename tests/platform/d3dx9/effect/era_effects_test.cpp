// Effects written as programs of the era write them (fixtures under
// hlsl/era), compiled for their profiles and drawn on the headless device;
// each pixel is checked against the value worked out by hand.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "d3d9/shader/shader.h"
#include "tests/platform/d3d9/test_device.h"

namespace fxtest {
namespace {

std::string EraFixture(const char* name) { return std::string(FIXTURES_DIR) + "/hlsl/era/" + name; }

// The shift binds tighter than the mask, so this is (c >> shift) & 0xff: for 0xffc86432 a shift of
// 16 gives 200, 8 gives 100 and 0 gives 50.
int Channel(uint32_t c, int shift) { return int(c >> shift & 0xff); }
// Clamps before scaling, as a render target saturates, so an expected value above 1 compares as
// 255. lround takes halves away from zero: 0.5 becomes 127.5 and then 128.
int ToByte(float v) { return int(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); }

// The red, green and blue bytes of a pixel against expected values in 0..1.
::testing::AssertionResult ColorNear(uint32_t got, float r, float g, float b, int tol = 2) {
  int want[3] = {ToByte(r), ToByte(g), ToByte(b)};
  // Alpha is left out of the comparison. Red sits at bit 16, green at 8 and blue at 0, the
  // D3DCOLOR layout.
  int have[3] = {Channel(got, 16), Channel(got, 8), Channel(got, 0)};
  // Stops at the first channel that differs by more than tol byte steps, but the message prints
  // all three so the whole colour can be seen.
  for (int i = 0; i < 3; ++i)
    if (std::abs(want[i] - have[i]) > tol)
      return ::testing::AssertionFailure() << "got (" << have[0] << ", " << have[1] << ", " << have[2] << ") want ("
                                           << want[0] << ", " << want[1] << ", " << want[2] << ")";
  return ::testing::AssertionSuccess();
}

// A vertex shader of a pass run on the interpreter, inputs and outputs by
// semantic.
struct VertexRun : winlin::sh::TextureSampler {
  // Filled by Load, which has to succeed before Set, Run or Output, since they all dereference it.
  std::shared_ptr<const winlin::sh::ShaderProgram> program;
  // Registers indexed by the slot of a declaration, then as v[component][lane]. Inputs that are
  // not set stay zero.
  winlin::sh::Vec4Lanes in[16] = {}, out[16] = {};
  float texel[4] = {0, 0, 0, 0};  // what every vertex texture read returns
  int samplesTaken = 0;

  // Null tokens give false without reaching the parser, so a test can pass a pass description's
  // function pointer straight in.
  bool Load(const DWORD* tokens) {
    return tokens && winlin::sh::ParseShader(tokens, winlin::sh::kMaxShaderTokens, true, &program) == D3D_OK;
  }
  // Gives every lane the same vertex by copying the four values across all lanes. v must hold at
  // least four values. A usage the shader does not declare with index 0 is skipped silently, and
  // the register keeps what it had.
  void Set(BYTE usage, std::vector<float> v) {
    for (const auto& d : program->inputs)
      if (d.usage == usage && d.usageIndex == 0)
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < winlin::sh::kLanes; ++l) in[d.slot].v[c][l] = v[size_t(c)];
  }
  // constants points at rows of four floats, and must cover each float register the shader reads;
  // the tests pass 256 rows read back from the device. Integer and boolean constants are all zero
  // here.
  void Run(const float (*constants)[4]) {
    int intConsts[16][4] = {};
    BOOL boolConsts[16] = {};
    winlin::sh::ShaderContext ctx;
    ctx.constF = constants;
    ctx.constI = intConsts;
    ctx.constB = boolConsts;
    // Sends the shader's texture reads to Sample below, so no real texture is needed.
    ctx.sampler = this;
    uint32_t kill = 0;
    winlin::sh::RunShader(*program, ctx, in, out, winlin::sh::kAllLanes, &kill);
  }
  // Reads lane 0 alone, which is enough because Set loads the lanes alike. The result is empty
  // when the shader declares no such output with index 0, so callers assert a size of 4 before
  // they index it.
  std::vector<float> Output(BYTE usage) const {
    for (const auto& d : program->outputs)
      if (d.usage == usage && d.usageIndex == 0)
        return {out[d.slot].v[0][0], out[d.slot].v[1][0], out[d.slot].v[2][0], out[d.slot].v[3][0]};
    return {};
  }
  // Ignores the coordinates and the sampler number: each read yields texel in all lanes. The count
  // lets a test tell a shader that sampled from one that never did.
  void Sample(int, const winlin::sh::Vec4Lanes&, const winlin::sh::Vec4Lanes*, const winlin::sh::Vec4Lanes*,
              const float*, winlin::sh::SampleKind, uint32_t, winlin::sh::Vec4Lanes* result) override {
    ++samplesTaken;
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < winlin::sh::kLanes; ++l) result->v[c][l] = texel[c];
  }
};

class EraEffects : public d3d9test::DeviceTest {
 protected:
  void TearDown() override {
    // A count of zero after Release shows that nothing else still holds the effect. Effects go
    // before the textures, as an effect keeps references to the textures set on it, and both go
    // before the base class tears down.
    for (ID3DXEffect* e : effects_) EXPECT_EQ(e->Release(), 0u);
    for (IDirect3DBaseTexture9* t : textures_) t->Release();
    d3d9test::DeviceTest::TearDown();
  }

  // The fixture keeps the one reference in effects_ and the caller only borrows the pointer. A
  // failure is recorded with the compiler's messages and may yield null, so tests assert on the
  // result before using it.
  ID3DXEffect* Load(const char* name, ID3DXEffectPool* pool = nullptr) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(device, EraFixture(name).c_str(), nullptr, nullptr, 0, pool, &effect, &err);
    // The text is copied out because the buffer is released on the next line, before the message
    // is printed.
    std::string text = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
    if (err) err->Release();
    EXPECT_EQ(hr, D3D_OK) << name << "\n" << text;
    if (effect) effects_.push_back(effect);
    return effect;
  }

  // A managed A8R8G8B8 texture with texel (x, y) = colour(x, y).
  IDirect3DTexture9* Texture(UINT w, UINT h, std::function<D3DCOLOR(UINT, UINT)> colour) {
    IDirect3DTexture9* tex = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns a pointer.
    EXPECT_EQ(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    if (!tex) return nullptr;
    D3DLOCKED_RECT lr;
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Rows are stepped by Pitch in bytes, not by w, since the driver may pad a row beyond w * 4
    // bytes.
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x)
        reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = colour(x, y);
    tex->UnlockRect(0);
    textures_.push_back(tex);
    return tex;
  }

  // Runs every pass of the effect's technique around draw().
  void DrawPasses(ID3DXEffect* effect, const char* technique, const std::function<void()>& draw, DWORD flags = 0) {
    // A fatal assertion here leaves only this function, and one inside draw leaves only the
    // callback; the test itself carries on. The technique is chosen and validated before the scene
    // opens.
    ASSERT_EQ(effect->SetTechnique(technique), D3D_OK);
    ASSERT_EQ(effect->ValidateTechnique(effect->GetTechniqueByName(technique)), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // With flags at 0, Begin saves the device state and End restores it. Several tests rely on
    // this: they read the state inside draw, then check after this call that it is back.
    ASSERT_EQ(effect->Begin(&passes, flags), D3D_OK);
    for (UINT p = 0; p < passes; ++p) {
      ASSERT_EQ(effect->BeginPass(p), D3D_OK);
      draw();
      ASSERT_EQ(effect->EndPass(), D3D_OK);
    }
    ASSERT_EQ(effect->End(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
  }

  // A quad over the whole target at depth z, corners in clip space.
  void DrawPositionQuad(float z) {
    // Lower left, upper left, upper right, lower right: clockwise on the screen, so the default
    // culling keeps the quad. The fan makes two triangles of it.
    const float quad[4][3] = {{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}};
    device->SetFVF(D3DFVF_XYZ);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
  }
  void DrawTexturedQuad() {
    struct V {
      float x, y, z, u, v;
    };
    // v runs downwards while y runs upwards, so the top edge (y = 1) has v = 0 and the texture
    // appears upright.
    const V quad[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)), D3D_OK);
  }

  // One reference per effect, released by TearDown even when a test stops early on a failed
  // assertion.
  std::vector<ID3DXEffect*> effects_;
  // Textures made by the fixture or handed over by a test, which must not release them itself.
  std::vector<IDirect3DBaseTexture9*> textures_;
};

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

TEST_F(EraEffects, PhongWithANormalMapLightsEachPixel) {
  ID3DXEffect* fx = Load("phong_normalmap.fx");
  ASSERT_NE(fx, nullptr);
  // The normal bytes (128, 180, 230) unpack to about (0.004, 0.412, 0.804), tilted away from the
  // surface normal so that an unused normal map would show in the result.
  const D3DCOLOR albedoTexel = 0xffc86432, normalTexel = 0xff80b4e6;  // albedo (200, 100, 50)
  fx->SetTexture("DiffuseTex", Texture(1, 1, [&](UINT, UINT) { return albedoTexel; }));
  fx->SetTexture("NormalTex", Texture(1, 1, [&](UINT, UINT) { return normalTexel; }));
  // With identity matrices, clip, world and object space coincide, so the corner positions can be
  // used directly in the hand calculation.
  D3DXMATRIX id = Identity();
  fx->SetMatrix("mWorld", &id);
  fx->SetMatrix(fx->GetParameterBySemantic(nullptr, "WorldViewProjection"), &id);
  const float light[3] = {0.0f, 0.6f, -0.8f};
  fx->SetFloatArray("vLightDir", light, 3);
  D3DXVECTOR4 lightColour(1.0f, 0.9f, 0.8f, 1.0f);
  fx->SetVector("vLightColor", &lightColour);

  // The quad faces the eye at (0, 0, -2): tangent +x, binormal +y, normal -z.
  struct V {
    float pos[3], normal[3], tangent[3], binormal[3], uv[2];
  };
  // The offsets follow the struct: four float3 fields at 0, 12, 24 and 36, then uv at 48, for a
  // stride of 56 bytes. Change the two together.
  const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
                                    {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
                                    {0, 48, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
                                    D3DDECL_END()};
  IDirect3DVertexDeclaration9* vd = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(decl, &vd), D3D_OK);
  V quad[4];
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};  // clockwise on the screen: front-facing
  for (int i = 0; i < 4; ++i)
    quad[i] = {{corners[i][0], corners[i][1], 0.5f}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {corners[i][0] * 0.5f + 0.5f, 0.5f - corners[i][1] * 0.5f}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
  DrawPasses(fx, "Phong", [&] {
    device->SetVertexDeclaration(vd);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)), D3D_OK);
  });
  vd->Release();
  std::vector<uint32_t> px = ReadTarget();

  // By hand, at the centre of pixel (x, y): tangent space is (x, y, -z) of
  // world space here.
  auto expected = [&](int x, int y, float out[3]) {
    float n[3] = {Channel(normalTexel, 16) / 255.0f * 2 - 1, Channel(normalTexel, 8) / 255.0f * 2 - 1,
                  Channel(normalTexel, 0) / 255.0f * 2 - 1};
    auto normalize = [](float* v) {
      float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      for (int k = 0; k < 3; ++k) v[k] /= len;
    };
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    normalize(n);
    // z is negated because the surface normal, world -z, is tangent space +z. The light (0, 0.6,
    // -0.8) becomes (0, 0.6, 0.8), a vector pointing towards the light.
    float l[3] = {light[0], light[1], -light[2]};
    normalize(l);
    // Maps a pixel of the 64 x 64 target to clip space, with y flipped: pixel (8, 56) gives wx =
    // -0.734 and wy = -0.766.
    float wx = (x + 0.5f) / 32.0f - 1, wy = 1 - (y + 0.5f) / 32.0f;
    // Eye minus surface point, (0, 0, -2) - (wx, wy, 0.5), with z negated for tangent space: 2.5.
    float v[3] = {0 - wx, 0 - wy, -(-2.0f - 0.5f)};
    normalize(v);
    float diffuse = std::min(1.0f, std::max(0.0f, dot(n, l)));
    float nl = dot(n, l);
    // The light mirrored about the normal, 2(n.l)n - l. It takes the unclamped n.l, while the
    // diffuse term uses the clamped one.
    float r[3] = {2 * nl * n[0] - l[0], 2 * nl * n[1] - l[1], 2 * nl * n[2] - l[2]};
    float specular = std::pow(std::min(1.0f, std::max(0.0f, dot(r, v))), 16.0f) * 0.5f;
    const float albedo[3] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f}, colour[3] = {1.0f, 0.9f, 0.8f};
    // The ambient 0.1 is scaled by albedo but not by the light colour, and the specular term is
    // not scaled by albedo. At pixel (32, 32) green is 0.392 * (0.1 + 0.887) + 0.244 * 0.9, about
    // 0.61; red passes 1 and saturates.
    for (int k = 0; k < 3; ++k) out[k] = albedo[k] * (0.1f + diffuse * colour[k]) + specular * colour[k];
  };
  // The centre and two opposite corners: the view vector differs between them, so the specular
  // term is checked away from the axis too.
  for (auto [x, y] : {std::make_pair(32, 32), std::make_pair(8, 56), std::make_pair(60, 4)}) {
    float want[3];
    expected(x, y, want);
    EXPECT_TRUE(ColorNear(Pixel(px, x, y), want[0], want[1], want[2])) << "pixel " << x << ", " << y;
  }
}

TEST_F(EraEffects, SkyboxSamplesTheCubeFaceItLooksAt) {
  ID3DXEffect* fx = Load("skybox.fx");
  ASSERT_NE(fx, nullptr);
  IDirect3DCubeTexture9* cube = nullptr;
  // One texel per face and a single level, so every direction that lands on a face returns exactly
  // its colour.
  ASSERT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  const D3DCOLOR faces[6] = {0xffff0000, 0xff00ffff, 0xff00ff00, 0xffff00ff, 0xff0000ff, 0xffffff00};  // +x -x +y -y +z -z
  for (int f = 0; f < 6; ++f) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &lr, nullptr, 0), D3D_OK);
    *static_cast<D3DCOLOR*>(lr.pBits) = faces[f];
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
  }
  textures_.push_back(cube);
  fx->SetTexture("SkyTex", cube);
  D3DXMATRIX id = Identity();
  fx->SetMatrix("mViewProj", &id);
  struct Look {
    // Three rows for row vectors: +z, (0, 0, 1), is carried to the third row. In the second entry
    // below that row is (1, 0, 0), hence face 0, +x.
    float rotation[9];
    int face;
  };
  const Look looks[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 4},   // straight ahead: +z
      {{0, 0, -1, 0, 1, 0, 1, 0, 0}, 0},  // turned: +z becomes +x
      {{1, 0, 0, 0, 0, 1, 0, -1, 0}, 3},  // +z becomes -y
  };
  for (const Look& look : looks) {
    fx->SetFloatArray("mSkyRotation", look.rotation, 9);
    // Depth is cleared to 1, the very depth of the quad drawn next, so the pixels appear only if
    // the pass's depth comparison accepts equality.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    DrawPasses(fx, "Sky", [&] { DrawPositionQuad(1.0f); });
    std::vector<uint32_t> px = ReadTarget();
    // Points of the quad are (x, y, 1) with x and y within -1 .. 1, so as directions they have z
    // as their largest part, and pixels near the corners must show the same face as the centre.
    for (auto [x, y] : {std::make_pair(32, 32), std::make_pair(4, 4), std::make_pair(60, 50)})
      EXPECT_EQ(Pixel(px, x, y), faces[look.face] & 0xffffff) << "face " << look.face << " pixel " << x << ", " << y;
  }
  // The pass left the depth test as it found it.
  DWORD zfunc = 0, zwrite = 0;
  device->GetRenderState(D3DRS_ZFUNC, &zfunc);
  device->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
  EXPECT_EQ(zfunc, DWORD(D3DCMP_LESSEQUAL));  // the device's default
  EXPECT_EQ(zwrite, DWORD(TRUE));
}

TEST_F(EraEffects, BlurSumsWeightedTapsAtTheOffsetsGiven) {
  ID3DXEffect* fx = Load("blur.fx");
  ASSERT_NE(fx, nullptr);
  // 8 x 8 texels: black on the left half, white on the right.
  fx->SetTexture("SourceTex", Texture(8, 8, [](UINT x, UINT) { return x < 4 ? 0xff000000u : 0xffffffffu; }));
  // Five (u, v) pairs, one texel (1/8) apart along u. With v at 0 the blur is purely horizontal.
  const float offsets[10] = {-2 / 8.0f, 0, -1 / 8.0f, 0, 0, 0, 1 / 8.0f, 0, 2 / 8.0f, 0};
  ASSERT_EQ(fx->SetFloatArray("vOffsets", offsets, 10), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  DrawPasses(fx, "Blur", [&] { DrawTexturedQuad(); });
  std::vector<uint32_t> px = ReadTarget();
  // Pixel x lies in texel x / 8; the taps read texels t-2 .. t+2 (clamped).
  const struct {
    // The expected sums follow from weights 0.1, 0.2, 0.4, 0.2, 0.1. Pixel 28 lies in texel 3 and
    // reads texels 1 to 5, of which 4 and 5 are white: 0.2 + 0.1 = 0.3. Pixel 36, in texel 4, adds
    // the centre weight: 0.7.
    int x;
    float value;
  } cases[] = {{4, 0.0f}, {20, 0.1f}, {28, 0.3f}, {36, 0.7f}, {44, 0.9f}, {60, 1.0f}};
  for (const auto& c : cases) EXPECT_TRUE(ColorNear(Pixel(px, c.x, 32), c.value, c.value, c.value)) << "pixel " << c.x;
}

TEST_F(EraEffects, TwoPassesBlendTheGlazeOverTheBase) {
  ID3DXEffect* fx = Load("two_pass_blend.fx");
  ASSERT_NE(fx, nullptr);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  DrawPasses(fx, "TwoPass", [&] { DrawPositionQuad(0.5f); });
  std::vector<uint32_t> px = ReadTarget();
  // 0.25 * (1, 1, 0) + 0.75 * (0.2, 0.4, 0.6)
  EXPECT_TRUE(ColorNear(Pixel(px, 32, 32), 0.4f, 0.55f, 0.45f));
  // End put the blending states back.
  DWORD enable = 1, src = 0, dest = 0;
  // The variables start at values that differ from the expected ones, so a read that wrote nothing
  // would fail the checks below.
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &enable);
  device->GetRenderState(D3DRS_SRCBLEND, &src);
  device->GetRenderState(D3DRS_DESTBLEND, &dest);
  EXPECT_EQ(enable, 0u);
  EXPECT_EQ(src, DWORD(D3DBLEND_ONE));
  EXPECT_EQ(dest, DWORD(D3DBLEND_ZERO));
}

// The device draws this pass with the fixed-function pixel pipeline; the
// vertex shader's results (colour and fog factor) are checked by running
// its bytecode on the interpreter with the constants the pass set.
TEST_F(EraEffects, VertexShaderOneOneLightsAndFogsForTheFixedPipeline) {
  ID3DXEffect* fx = Load("fog_vs11.fx");
  ASSERT_NE(fx, nullptr);
  D3DXMATRIX view = Identity(), proj = Identity();
  proj._33 = 0.1f;  // view depth 3 lands at 0.3
  fx->SetMatrix("mWorldView", &view);
  fx->SetMatrix("mWorldViewProj", &proj);
  struct V {
    float pos[3], normal[3];
  };
  const V quad[4] = {{{-1, -1, 3}, {0, 0, -1}}, {{-1, 1, 3}, {0, 0, -1}}, {{1, 1, 3}, {0, 0, -1}}, {{1, -1, 3}, {0, 0, -1}}};
  float constants[256][4] = {};
  DWORD fogDuringPass = 0, fogColour = 0;
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  DrawPasses(fx, "Fixed", [&] {
    // Read inside the pass, while the effect's constants are on the device; the interpreter run
    // further down uses this copy.
    ASSERT_EQ(device->GetVertexShaderConstantF(0, constants[0], 256), D3D_OK);
    device->GetRenderState(D3DRS_FOGENABLE, &fogDuringPass);
    device->GetRenderState(D3DRS_FOGCOLOR, &fogColour);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)), D3D_OK);
  });
  EXPECT_EQ(fogDuringPass, 1u);
  EXPECT_EQ(fogColour, 0x00ff0000u);
  DWORD fog = 1;
  device->GetRenderState(D3DRS_FOGENABLE, &fog);
  EXPECT_EQ(fog, 0u);  // put back by End

  D3DXPASS_DESC pass{};
  ASSERT_EQ(fx->GetPassDesc(fx->GetPass("Fixed", 0), &pass), D3D_OK);
  EXPECT_EQ(D3DXGetShaderVersion(pass.pVertexShaderFunction), DWORD(D3DVS_VERSION(1, 1)));
  VertexRun run;
  ASSERT_TRUE(run.Load(pass.pVertexShaderFunction));
  // A point of the same plane as the quad, view depth 3, so the depth and fog expected below hold
  // for the drawn quad as well.
  run.Set(D3DDECLUSAGE_POSITION, {0.5f, -0.5f, 3, 1});
  run.Set(D3DDECLUSAGE_NORMAL, {0, 0, -1, 0});
  run.Run(constants);
  std::vector<float> position = run.Output(D3DDECLUSAGE_POSITION), colour = run.Output(D3DDECLUSAGE_COLOR),
                     fogFactor = run.Output(D3DDECLUSAGE_FOG);
  ASSERT_EQ(position.size(), 4u);
  ASSERT_EQ(colour.size(), 4u);
  ASSERT_EQ(fogFactor.size(), 4u);
  EXPECT_NEAR(position[2], 0.3f, 1e-6f);
  // Lit: (1, 0.5, 0.25) * dot(n, l) = 1, plus the ambient 0.2.
  EXPECT_NEAR(colour[0], 1.2f, 1e-5f);
  EXPECT_NEAR(colour[1], 0.7f, 1e-5f);
  EXPECT_NEAR(colour[2], 0.45f, 1e-5f);
  EXPECT_NEAR(colour[3], 1.0f, 1e-5f);
  EXPECT_NEAR(fogFactor[0], 0.5f, 1e-5f);  // (5 - 3) / (5 - 1)
  // Red is the channel to check because both the saturated lit colour and the fog colour have red
  // at 255, so any mix of the two still gives 255.
  std::vector<uint32_t> px = ReadTarget();
  // The lit colour reaches the target (saturated); the fog blend itself is
  // the device's part.
  EXPECT_EQ(Channel(Pixel(px, 32, 32), 16), 255);
}

TEST_F(EraEffects, SkinningBlendsTheBonesTheTechniqueChooses) {
  ID3DXEffect* fx = Load("skinning_vs11.fx");
  ASSERT_NE(fx, nullptr);
  D3DXMATRIX bones[26];
  for (D3DXMATRIX& m : bones) D3DXMatrixIdentity(&m);
  // _41 is the x translation for row vectors. Half its 0.5 reaches the vertices through the
  // weights below: 0.25 in clip space, or 8 pixels of 64.
  bones[3]._41 = 0.5f;  // bone 3 moves half a screen to the right
  ASSERT_EQ(fx->SetMatrixArray("mBones", bones, 26), D3D_OK);
  D3DXMATRIX id = Identity();
  fx->SetMatrix("mViewProj", &id);
  struct V {
    float pos[3], weights[4];
    D3DCOLOR indices;
    float normal[3];
  };
  // The weights sit at 12, the packed indices at 28 and the normal at 32. A D3DCOLOR element
  // arrives as bytes over 255 with red in x, green in y and blue in z, so the 3 in byte 1 reaches
  // the shader as 3/255 in y.
  const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                    {0, 12, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
                                    {0, 28, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
                                    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                    D3DDECL_END()};
  IDirect3DVertexDeclaration9* vd = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(decl, &vd), D3D_OK);
  // Half on bone 0, half on bone 3: byte b of the colour is index b.
  const D3DCOLOR indices = 0x00000300;
  V quad[4];
  const float corners[4][2] = {{-0.25f, -0.25f}, {-0.25f, 0.25f}, {0.25f, 0.25f}, {0.25f, -0.25f}};
  for (int i = 0; i < 4; ++i) quad[i] = {{corners[i][0], corners[i][1], 0.5f}, {0.5f, 0.5f, 0, 0}, indices, {0, 0, -1}};
  // One bone: only bone 0, the quad stays on x -0.25 .. 0.25 (pixels 24 to
  // 40); two or four: moved by 0.25 (pixels 32 to 48).
  for (int bonesPerVertex : {1, 2, 4}) {
    // Set before DrawPasses so that the pass starts with the shader for this count. Counts 2 and 4
    // must give the same picture, as the third and fourth weights are zero.
    fx->SetInt("iBonesPerVertex", bonesPerVertex);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    DrawPasses(fx, "Skinned", [&] {
      device->SetVertexDeclaration(vd);
      ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)), D3D_OK);
    });
    std::vector<uint32_t> px = ReadTarget();
    bool moved = bonesPerVertex > 1;
    // Pixel 26 is covered only by the unmoved quad, 36 by both positions and 46 only by the moved
    // one, so the three together tell the cases apart.
    EXPECT_EQ(Pixel(px, 26, 32), moved ? 0u : 0xffffffu) << bonesPerVertex << " bones";
    EXPECT_EQ(Pixel(px, 36, 32), 0xffffffu) << bonesPerVertex << " bones";
    EXPECT_EQ(Pixel(px, 46, 32), moved ? 0xffffffu : 0u) << bonesPerVertex << " bones";
  }
  vd->Release();
}

TEST_F(EraEffects, ProjectedCookieDividesByW) {
  ID3DXEffect* fx = Load("projected_cookie.fx");
  ASSERT_NE(fx, nullptr);
  // 2 x 2 texels: red, green on top; blue, white below.
  const D3DCOLOR texels[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
  fx->SetTexture("CookieTex", Texture(2, 2, [&](UINT x, UINT y) { return texels[y * 2 + x]; }));
  D3DXMATRIX id = Identity();
  fx->SetMatrix("mWorldViewProj", &id);
  // (x, y) in -1 .. 1 to (u, v) in 0 .. 1, all scaled by w = 2 for the divide.
  D3DXMATRIX light;
  // Cleared first so that _33 and the other entries not set below are zero; an identity start
  // would let z through.
  std::memset(&light, 0, sizeof light);
  light._11 = 1;
  light._22 = -1;
  light._41 = 1;
  light._42 = 1;
  light._44 = 2;
  // A point (x, y, z, 1) becomes (x + 1, 1 - y, 0, 2). Pixel (16, 16) is near (-0.48, 0.48),
  // giving 0.52 / 2 = 0.26 for u and v, the red texel. Without the divide both would be 0.52 and
  // it would read white.
  fx->SetMatrix("mLightProjection", &light);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  DrawPasses(fx, "Cookie", [&] { DrawPositionQuad(0.5f); });
  std::vector<uint32_t> px = ReadTarget();
  EXPECT_EQ(Pixel(px, 16, 16), 0xff0000u);
  EXPECT_EQ(Pixel(px, 48, 16), 0x00ff00u);
  EXPECT_EQ(Pixel(px, 16, 48), 0x0000ffu);
  EXPECT_EQ(Pixel(px, 48, 48), 0xffffffu);
}

TEST_F(EraEffects, ShaderModelThreeLightsBothFacesAndBranches) {
  ID3DXEffect* fx = Load("two_sided_ps30.fx");
  ASSERT_NE(fx, nullptr);
  struct V {
    float x, y, z, u, v;
  };
  // The left half wound clockwise on the screen (front), the right half
  // counter-clockwise (back).
  const V tris[6] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {0, 1, 0.5f, 0.5f, 0},
                     {1, -1, 0.5f, 1, 1},  {1, 1, 0.5f, 1, 0},  {0, 1, 0.5f, 0.5f, 0}};
  for (float threshold : {0.5f, 2.0f}) {
    fx->SetFloat("fThreshold", threshold);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    DrawPasses(fx, "TwoSided", [&] {
      device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
      // One call draws both windings. The default culling would drop the counter-clockwise
      // triangle, so its colour appears only if the pass turns culling off.
      ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tris, sizeof(V)), D3D_OK);
    });
    std::vector<uint32_t> px = ReadTarget();
    // u is about 0.95 at pixel 60, above the threshold 0.5 but never above 2, so the two rounds
    // take opposite sides of the branch: green is 0.125 and then 0.25.
    float dim = threshold < 1 ? 0.5f : 1.0f;  // the right half has u > 0.5
    EXPECT_TRUE(ColorNear(Pixel(px, 4, 16), 1.0f, 0.5f, 0.0f)) << threshold;
    EXPECT_TRUE(ColorNear(Pixel(px, 60, 16), 0.0f, 0.25f * dim, 1.0f * dim)) << threshold;
  }
}

// The pass binds the height map to the first vertex sampler; the vertex
// shader, run on the interpreter with the constants the pass set, raises
// the grid by the height it reads.
TEST_F(EraEffects, TerrainRisesByTheHeightItsVertexShaderSamples) {
  ID3DXEffect* fx = Load("terrain_vtf_vs30.fx");
  ASSERT_NE(fx, nullptr);
  IDirect3DTexture9* height = nullptr;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &height, nullptr), D3D_OK);
  // Handed to the fixture at once, so it is released even if a later assertion ends the test. Its
  // texel is never written, since only the binding matters; the height comes from run.texel.
  textures_.push_back(height);
  fx->SetTexture("HeightTex", height);
  D3DXMATRIX id = Identity();
  fx->SetMatrix("mViewProj", &id);
  float constants[256][4] = {};
  IDirect3DBaseTexture9* bound = nullptr;
  DWORD minFilter = 0;
  // Draws nothing: the callback only records what the pass put on the device.
  DrawPasses(fx, "Terrain", [&] {
    ASSERT_EQ(device->GetVertexShaderConstantF(0, constants[0], 256), D3D_OK);
    device->GetTexture(D3DVERTEXTEXTURESAMPLER0, &bound);
    device->GetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, &minFilter);
  });
  EXPECT_EQ(bound, height);
  // GetTexture adds a reference to what it returns, and it has to be given back.
  if (bound) bound->Release();
  EXPECT_EQ(minFilter, DWORD(D3DTEXF_POINT));
  // Starts as a non-null marker, so the check passes only if GetTexture really writes null. It is
  // never dereferenced.
  IDirect3DBaseTexture9* after = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  device->GetTexture(D3DVERTEXTEXTURESAMPLER0, &after);
  EXPECT_EQ(after, nullptr);  // End took the vertex texture away again

  D3DXPASS_DESC pass{};
  ASSERT_EQ(fx->GetPassDesc(fx->GetPass("Terrain", 0), &pass), D3D_OK);
  VertexRun run;
  ASSERT_TRUE(run.Load(pass.pVertexShaderFunction));
  // Only the first component is set, as an R32F texture carries its height in red.
  run.texel[0] = 0.75f;
  run.Set(D3DDECLUSAGE_POSITION, {0.5f, -1.0f, 0, 1});
  run.Run(constants);
  // Makes sure the height came from a texture read. The checks below then expect y raised by half
  // of it, -1 + 0.375 = -0.625, x unchanged, and the raw height in green.
  EXPECT_GT(run.samplesTaken, 0);
  std::vector<float> position = run.Output(D3DDECLUSAGE_POSITION), colour = run.Output(D3DDECLUSAGE_COLOR);
  ASSERT_EQ(position.size(), 4u);
  ASSERT_EQ(colour.size(), 4u);
  EXPECT_FLOAT_EQ(position[0], 0.5f);
  EXPECT_FLOAT_EQ(position[1], -1.0f + 0.75f * 0.5f);
  EXPECT_FLOAT_EQ(colour[1], 0.75f);
}

TEST_F(EraEffects, SharedParametersReachEveryEffectOfThePool) {
  ID3DXEffectPool* pool = nullptr;
  ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
  ID3DXEffect* a = Load("shared_a.fx", pool);
  // Loaded with the same pool as a, so a parameter both declare as shared has a single value.
  ID3DXEffect* b = Load("shared_b.fx", pool);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  D3DXVECTOR4 tint(0.8f, 0.4f, 0.2f, 1.0f);
  // Each value is set through one effect only, yet both drawings below need the two of them, so a
  // value that failed to cross over would change a colour.
  ASSERT_EQ(a->SetVector("vSceneTint", &tint), D3D_OK);
  ASSERT_EQ(b->SetFloat("fSceneBrightness", 0.5f), D3D_OK);
  // The first effect is expected to give tint * 0.5 * 0.5, so red is 0.8 * 0.25 = 0.2. The second
  // gives tint * 0.5 plus 0.5 in blue: 0.2 * 0.5 + 0.5 = 0.6.
  for (auto [effect, technique, want] :
       {std::make_tuple(a, "Half", D3DXVECTOR3(0.2f, 0.1f, 0.05f)), std::make_tuple(b, "Add", D3DXVECTOR3(0.4f, 0.2f, 0.6f))}) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    DrawPasses(effect, technique, [&] { DrawPositionQuad(0.5f); });
    std::vector<uint32_t> px = ReadTarget();
    EXPECT_TRUE(ColorNear(Pixel(px, 32, 32), want.x, want.y, want.z)) << technique;
  }
  // Gives up the test's own reference only; both effects are still alive here and are released in
  // TearDown.
  pool->Release();
}

}  // namespace
}  // namespace fxtest
