// The fixed-function pipeline as the platform runs it: texture stages
// without textures, lighting under transformed worlds, specular, fog.

#include "test_device.h"

#include <cmath>
#include <cstring>

using d3d9test::DeviceTest;
using d3d9test::TLVertex;

namespace {

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DMATRIX Scale(float x, float y, float z) {
  D3DMATRIX m = Identity();
  m._11 = x, m._22 = y, m._33 = z;
  return m;
}

D3DMATRIX RotationZ(float a) {
  D3DMATRIX m = Identity();
  m._11 = std::cos(a), m._12 = std::sin(a);
  m._21 = -std::sin(a), m._22 = std::cos(a);
  return m;
}

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xff); }

}  // namespace

class FixedFunctionTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    D3DMATRIX id = Identity();
    device->SetTransform(D3DTS_WORLD, &id);
    device->SetTransform(D3DTS_VIEW, &id);
    device->SetTransform(D3DTS_PROJECTION, &id);
  }

  // A quad over the whole target at z = 0.1 with one normal (object space).
  void DrawLitQuad(float nx, float ny, float nz, float extent = 1.0f) {
    LitVertex v[4] = {{-extent, extent, 0.1f, nx, ny, nz},
                      {extent, extent, 0.1f, nx, ny, nz},
                      {-extent, -extent, 0.1f, nx, ny, nz},
                      {extent, -extent, 0.1f, nx, ny, nz}};
    device->SetFVF(kLitFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
  }

  void SetDirectionalLight(float dx, float dy, float dz, D3DCOLORVALUE diffuse, D3DCOLORVALUE specular = {}) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = diffuse;
    light.Specular = specular;
    light.Direction = {dx, dy, dz};
    ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
  }

  void SetMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE specular = {}, float power = 0.0f) {
    D3DMATERIAL9 m{};
    m.Diffuse = diffuse;
    m.Specular = specular;
    m.Power = power;
    ASSERT_EQ(device->SetMaterial(&m), D3D_OK);
  }

  uint32_t Centre() {
    auto px = ReadTarget();
    return Pixel(px, 32, 32);
  }
};

// A stage that reads a texture when none is bound reads the diffuse colour
// and alpha instead.
TEST_F(FixedFunctionTest, TextureArgumentWithoutTexturePassesDiffuse) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80ff0000, 1.0f, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->BeginScene();
  DrawRect(0, 0, 64, 64, 0x4000ff00);
  device->EndScene();
  EXPECT_EQ(Centre(), 0x00bf4000u);
}

// Normals go through the inverse transpose of world * view: a rotation
// turns them with the geometry, a non-uniform scale does not shear them.
TEST_F(FixedFunctionTest, NormalsFollowTheInverseTransposeOfWorldView) {
  struct Case {
    const char* name;
    D3DMATRIX world;
    float normal[3];
    float light[3];
    BOOL normalize;
    int red;  // expected red of the lit centre, +-3
  };
  const float s = 1.0f / std::sqrt(2.0f);
  const Case cases[] = {
      // (1, 0, 0) turned by 90 degrees about z faces +y; the light shines down -y.
      {"rotation", RotationZ(1.5707963f), {1, 0, 0}, {0, -1, 0}, FALSE, 255},
      // (1, 0, -1)/sqrt2 under scale (1, 1, 4): the inverse transpose gives
      // (1, 0, -0.25), normalized 0.2425 towards the viewer.
      {"scale, normalized", Scale(1, 1, 4), {s, 0, -s}, {0, 0, 1}, TRUE, 62},
      // Without normalization its length stays: 0.25 / sqrt2 = 0.177.
      {"scale, not normalized", Scale(1, 1, 4), {s, 0, -s}, {0, 0, 1}, FALSE, 45},
      // A uniform scale of 2 scales the normal by 1/2.
      {"uniform scale", Scale(2, 2, 2), {0, 0, -1}, {0, 0, 1}, FALSE, 128},
      {"uniform scale, normalized", Scale(2, 2, 2), {0, 0, -1}, {0, 0, 1}, TRUE, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->SetTransform(D3DTS_WORLD, &c.world);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
    SetDirectionalLight(c.light[0], c.light[1], c.light[2], {1, 1, 1, 1});
    SetMaterial({1, 1, 1, 1});
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    DrawLitQuad(c.normal[0], c.normal[1], c.normal[2], 0.4f);
    device->EndScene();
    EXPECT_NEAR(Channel(Centre(), 16), c.red, 3);
  }
}

// Specular: off unless enabled; the half vector of a distant viewer
// (0, 0, -1) or of a local one; sharper with the power; added to the
// colour after the texture stages.
TEST_F(FixedFunctionTest, SpecularHighlights) {
  struct Case {
    const char* name;
    BOOL enable, localViewer;
    float power;
    DWORD colorOp;  // stage 0 over the diffuse (blue here)
    int red, blue;  // centre, +-3; red is the specular part
  };
  const Case cases[] = {
      {"off", FALSE, FALSE, 10, D3DTOP_SELECTARG1, 0, 128},
      {"distant viewer", TRUE, FALSE, 10, D3DTOP_SELECTARG1, 255, 128},
      // Added after the stages: a stage that drops the diffuse keeps the specular.
      {"after the stages", TRUE, FALSE, 10, D3DTOP_SELECTARG2, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->SetRenderState(D3DRS_SPECULARENABLE, c.enable);
    device->SetRenderState(D3DRS_LOCALVIEWER, c.localViewer);
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
    SetDirectionalLight(0, 0, 1, {0, 0, 1, 1}, {1, 0, 0, 1});
    SetMaterial({0, 0, 0.5f, 1}, {1, 1, 1, 1}, c.power);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    DrawLitQuad(0, 0, -1);
    device->EndScene();
    uint32_t centre = Centre();
    EXPECT_NEAR(Channel(centre, 16), c.red, 3);
    EXPECT_NEAR(Channel(centre, 0), c.blue, 3);
  }
}

// A local viewer sees a distant light's highlight move: off the axis the
// half vector leans away from the normal, and a high power darkens it.
TEST_F(FixedFunctionTest, LocalViewerAndPowerShapeTheHighlight) {
  auto corner = [&](BOOL local, float power) {
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_LOCALVIEWER, local);
    SetDirectionalLight(0, 0, 1, {0, 0, 0, 1}, {1, 1, 1, 1});
    SetMaterial({0, 0, 0, 1}, {1, 1, 1, 1}, power);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    DrawLitQuad(0, 0, -1);
    device->EndScene();
    auto px = ReadTarget();
    return Channel(Pixel(px, 1, 1), 16);
  };
  EXPECT_GE(corner(FALSE, 50), 250);
  int local = corner(TRUE, 4), sharper = corner(TRUE, 50);
  EXPECT_LT(local, 250);
  EXPECT_LT(sharper, local);
}

// Fog: the vertex modes from the eye depth (or distance with range fog),
// the table modes from each pixel's depth, a vertex shader's oFog, the
// specular alpha of pretransformed vertices; ps_2_0 output is fogged,
// ps_3_0 output is not.
class FogTest : public FixedFunctionTest {
 protected:
  void SetUp() override {
    FixedFunctionTest::SetUp();
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xff0000ff);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  }
  static DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
  }
  // A white quad at depth z (eye space = clip space here), x and y in
  // [-extent, extent].
  uint32_t DrawUnlit(float z) {
    struct Vertex {
      float x, y, z;
      D3DCOLOR color;
    } v[4] = {{-1, 1, z, 0xffffffff}, {1, 1, z, 0xffffffff}, {-1, -1, z, 0xffffffff}, {1, -1, z, 0xffffffff}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    device->EndScene();
    return Centre();
  }
};

TEST_F(FogTest, VertexAndTableModes) {
  struct Case {
    const char* name;
    DWORD vertexMode, tableMode;
    float start, end, density;
    float z;
    int red;  // the white that is left: 255 * f, +-3
  };
  const Case cases[] = {
      {"vertex linear", D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, 1.0f, 1, 0.25f, 191},
      {"vertex linear, before the start", D3DFOG_LINEAR, D3DFOG_NONE, 0.5f, 1.0f, 1, 0.25f, 255},
      {"vertex exp", D3DFOG_EXP, D3DFOG_NONE, 0, 1, 2.0f, 0.5f, 94},      // e^-1
      {"vertex exp2", D3DFOG_EXP2, D3DFOG_NONE, 0, 1, 2.0f, 0.5f, 94},    // e^-1
      {"table linear", D3DFOG_NONE, D3DFOG_LINEAR, 0.0f, 0.5f, 1, 0.25f, 128},
      {"table over vertex", D3DFOG_EXP, D3DFOG_LINEAR, 0.0f, 0.5f, 1, 0.25f, 128},
      {"table exp", D3DFOG_NONE, D3DFOG_EXP, 0, 1, 4.0f, 0.25f, 94},
      {"table exp2", D3DFOG_NONE, D3DFOG_EXP2, 0, 1, 2.0f, 0.5f, 94},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode);
    device->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode);
    device->SetRenderState(D3DRS_FOGSTART, Bits(c.start));
    device->SetRenderState(D3DRS_FOGEND, Bits(c.end));
    device->SetRenderState(D3DRS_FOGDENSITY, Bits(c.density));
    uint32_t centre = DrawUnlit(c.z);
    EXPECT_NEAR(Channel(centre, 16), c.red, 3);
    EXPECT_NEAR(Channel(centre, 0), 255, 1);  // white and blue mixed: blue stays
  }
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  EXPECT_EQ(DrawUnlit(0.5f), 0xffffffu);
}

TEST_F(FogTest, RangeFogUsesTheDistanceFromTheEye) {
  device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  device->SetRenderState(D3DRS_FOGSTART, Bits(0.0f));
  device->SetRenderState(D3DRS_FOGEND, Bits(2.0f));
  // The quad's corners are sqrt(1 + 1 + 0.25) = 1.5 away, 0.5 deep: a
  // factor 0.25 with range fog, 0.75 without.
  EXPECT_NEAR(Channel(DrawUnlit(0.5f), 16), 191, 3);
  device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  EXPECT_NEAR(Channel(DrawUnlit(0.5f), 16), 64, 3);
}

TEST_F(FogTest, FogFromSpecularAlphaShadersAndTheirVersions) {
  // Pretransformed vertices without a fog mode: the specular alpha.
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
  };
  Vertex v[4] = {{0, 0, 0.5f, 1, 0xffffffff, 0x40000000},
                 {64, 0, 0.5f, 1, 0xffffffff, 0x40000000},
                 {0, 64, 0.5f, 1, 0xffffffff, 0x40000000},
                 {64, 64, 0.5f, 1, 0xffffffff, 0x40000000}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  device->EndScene();
  EXPECT_NEAR(Channel(Centre(), 16), 64, 2);

  // A vertex shader's oFog, with a ps_2_0 and a ps_3_0 shader.
  IDirect3DVertexShader9* vs = VertexShader(
      "vs_2_0\n"
      "dcl_position v0\n"
      "mov oPos, v0\n"
      "mov oFog, c0.x\n"
      "mov oD0, c1\n");
  IDirect3DVertexShader9* vs3 = VertexShader(
      "vs_3_0\n"
      "dcl_position v0\n"
      "dcl_position o0\n"
      "dcl_fog o1.x\n"
      "dcl_color o2\n"
      "mov o0, v0\n"
      "mov o1.x, c0.x\n"
      "mov o2, c1\n");
  IDirect3DPixelShader9* ps2 = PixelShader("ps_2_0\ndcl v0\nmov oC0, v0\n");
  IDirect3DPixelShader9* ps3 = PixelShader("ps_3_0\ndcl_color v0\nmov oC0, v0\n");
  const float fog[4] = {0.5f, 0, 0, 0}, white[4] = {1, 1, 1, 1};
  device->SetVertexShaderConstantF(0, fog, 1);
  device->SetVertexShaderConstantF(1, white, 1);
  struct Case {
    const char* name;
    IDirect3DVertexShader9* vs;
    IDirect3DPixelShader9* ps;
    int red;
  };
  const Case cases[] = {
      {"fixed-function pixels", vs, nullptr, 128},
      {"ps_2_0", vs, ps2, 128},
      {"ps_3_0", vs3, ps3, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->SetVertexShader(c.vs);
    device->SetPixelShader(c.ps);
    EXPECT_NEAR(Channel(DrawUnlit(0.5f), 16), c.red, 3);
  }
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  vs->Release();
  vs3->Release();
  ps2->Release();
  ps3->Release();
}

// Cube faces are read as if clamped, whatever the address mode: a linear
// read at a face's edge does not wrap round to its other side.
TEST_F(FixedFunctionTest, CubeMapsIgnoreWrapAtFaceEdges) {
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  for (int face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
      row[0] = 0xffff0000;  // left column red, right column blue
      row[1] = 0xff0000ff;
    }
    cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
  }
  device->SetTexture(0, cube);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // On the +x face, the direction (1, 0, 1) reads u = 0: its left edge.
  struct Vertex {
    float x, y, z, rhw;
    float s, t, r;
  } v[4] = {{0, 0, 0.5f, 1, 1, 0, 1}, {64, 0, 0.5f, 1, 1, 0, 1}, {0, 64, 0.5f, 1, 1, 0, 1}, {64, 64, 0.5f, 1, 1, 0, 1}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  device->EndScene();
  device->SetTexture(0, nullptr);
  cube->Release();
  EXPECT_EQ(Centre(), 0xff0000u);
}

// The most detailed level a sampler reads (D3DSAMP_MAXMIPLEVEL, the
// texture's LOD) holds without a mip filter too.
TEST_F(FixedFunctionTest, MaxMipLevelWithoutMipFilter) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  const uint32_t colours[3] = {0xffff0000, 0xff00ff00, 0xff0000ff};
  for (UINT level = 0; level < 3; ++level) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    UINT size = 4u >> level;
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = colours[level];
    texture->UnlockRect(level);
  }
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  struct Case {
    DWORD filter, mipFilter, maxLevel, lod;
    uint32_t expected;
  };
  const Case cases[] = {
      {D3DTEXF_POINT, D3DTEXF_NONE, 0, 0, 0xff0000},   {D3DTEXF_POINT, D3DTEXF_NONE, 1, 0, 0x00ff00},
      {D3DTEXF_LINEAR, D3DTEXF_NONE, 2, 0, 0x0000ff},  {D3DTEXF_POINT, D3DTEXF_NONE, 0, 1, 0x00ff00},
      {D3DTEXF_POINT, D3DTEXF_NONE, 1, 2, 0x0000ff},   {D3DTEXF_POINT, D3DTEXF_POINT, 1, 0, 0x00ff00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLevel * 10 + c.lod);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mipFilter);
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, c.maxLevel);
    texture->SetLOD(c.lod);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xffffffff);
    device->EndScene();
    EXPECT_EQ(Centre(), c.expected);
  }
  device->SetTexture(0, nullptr);
  texture->Release();
}

// Volume textures are read in three dimensions: the slice by w, blended
// between slices by a linear filter.
TEST_F(FixedFunctionTest, VolumeTexturesAreSampled) {
  D3DCAPS9 caps;
  device->GetDeviceCaps(&caps);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP);
  IDirect3DVolumeTexture9* volume = nullptr;
  // Filled in system memory, copied to the default pool by UpdateTexture.
  IDirect3DVolumeTexture9* staging = nullptr;
  ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume, nullptr), D3D_OK);
  D3DLOCKED_BOX box;
  ASSERT_EQ(staging->LockBox(0, &box, nullptr, 0), D3D_OK);
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch)[x] =
            z ? 0xff0000ff : 0xffff0000;  // slice 0 red, slice 1 blue
  staging->UnlockBox(0);
  ASSERT_EQ(device->UpdateTexture(staging, volume), D3D_OK);
  staging->Release();
  device->SetTexture(0, volume);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
  struct Case {
    DWORD filter;
    float w;
    uint32_t expected;
  };
  const Case cases[] = {{D3DTEXF_POINT, 0.25f, 0xff0000},
                        {D3DTEXF_POINT, 0.75f, 0x0000ff},
                        {D3DTEXF_LINEAR, 0.5f, 0x800080},
                        {D3DTEXF_LINEAR, 0.625f, 0x4000bf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
    struct Vertex {
      float x, y, z, rhw;
      float s, t, r;
    } v[4] = {{0, 0, 0.5f, 1, 0.5f, 0.5f, c.w},
              {64, 0, 0.5f, 1, 0.5f, 0.5f, c.w},
              {0, 64, 0.5f, 1, 0.5f, 0.5f, c.w},
              {64, 64, 0.5f, 1, 0.5f, 0.5f, c.w}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    device->EndScene();
    uint32_t centre = Centre();
    EXPECT_NEAR(Channel(centre, 16), Channel(c.expected, 16), 2);
    EXPECT_NEAR(Channel(centre, 0), Channel(c.expected, 0), 2);
  }
  device->SetTexture(0, nullptr);
  volume->Release();
}

namespace {

// A texture of one level filled texel by texel.
IDirect3DTexture9* FilledTexture(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format, UINT bytes,
                                 const std::vector<uint32_t>& texels) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * bytes, &texels[y * width + x], bytes);
  texture->UnlockRect(0);
  return texture;
}

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

}  // namespace

// A bump-mapping stage moves the next stage's coordinates by its texel's
// du and dv through the stage's matrix; with luminance, its l scaled and
// offset multiplies the next stage's colour. The environment map is four
// texels (red, green, blue, white) across; the probed pixel reads u = 1/8.
TEST_F(FixedFunctionTest, BumpEnvironmentMapping) {
  IDirect3DTexture9* environment =
      FilledTexture(device, 4, 1, D3DFMT_A8R8G8B8, 4, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff});
  struct Case {
    D3DFORMAT format;
    UINT bytes;
    uint32_t texel;  // the bump map's one texel: du, dv (signed) [, l]
    D3DTEXTUREOP op;
    float m00, m01, m10, m11, scale, offset;
    uint32_t expected;
  } cases[] = {
      {D3DFMT_V8U8, 2, 0x0040, D3DTOP_BUMPENVMAP, 0, 0, 0, 0, 0, 0, 0xff0000},
      {D3DFMT_V8U8, 2, 0x0040, D3DTOP_BUMPENVMAP, 0.5f, 0, 0, 0, 0, 0, 0x00ff00},      // u + 0.25
      {D3DFMT_V8U8, 2, 0x4000, D3DTOP_BUMPENVMAP, 0, 0, 0.5f, 0, 0, 0, 0x00ff00},      // dv into u
      {D3DFMT_V8U8, 2, 0x0040, D3DTOP_BUMPENVMAP, 1.0f, 0, 0, 0, 0, 0, 0x0000ff},      // u + 0.5
      {D3DFMT_V8U8, 2, 0x00c0, D3DTOP_BUMPENVMAP, 0.5f, 0, 0, 0, 0, 0, 0xffffff},      // u - 0.25, wrapped
      {D3DFMT_V8U8, 2, 0x0040, D3DTOP_BUMPENVMAP, 0, 1.0f, 0, 1.0f, 0, 0, 0xff0000},   // v only
      {D3DFMT_X8L8V8U8, 4, 0xff0000, D3DTOP_BUMPENVMAPLUMINANCE, 0, 0, 0, 0, 1.0f, 0, 0xff0000},
      {D3DFMT_X8L8V8U8, 4, 0x400000, D3DTOP_BUMPENVMAPLUMINANCE, 0, 0, 0, 0, 2.0f, 0, 0x800000},
      {D3DFMT_X8L8V8U8, 4, 0xff0040, D3DTOP_BUMPENVMAPLUMINANCE, 0.5f, 0, 0, 0, 0.25f, 0.25f, 0x008000},
      {D3DFMT_X8L8V8U8, 4, 0xff0000, D3DTOP_BUMPENVMAPLUMINANCE, 0, 0, 0, 0, 1.0f, -2.0f, 0x000000},
  };
  device->SetTexture(1, environment);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.format << " texel " << std::hex << c.texel);
    IDirect3DTexture9* bump = FilledTexture(device, 1, 1, c.format, c.bytes, {c.texel});
    device->SetTexture(0, bump);
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatBits(c.m00));
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(c.m01));
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(c.m10));
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatBits(c.m11));
    device->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, FloatBits(c.scale));
    device->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, FloatBits(c.offset));
    DWORD passes = 0;
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xffffffff);
    device->EndScene();
    const uint32_t got = Pixel(ReadTarget(), 8, 32);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(Channel(got, shift), Channel(c.expected, shift), 1) << std::hex << got;
    device->SetTexture(0, nullptr);
    bump->Release();
  }
  // A bump stage with no stage after it does not validate.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  DWORD passes = 0;
  EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
  device->SetTexture(1, nullptr);
  environment->Release();

  D3DCAPS9 caps;
  device->GetDeviceCaps(&caps);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_LEGACYBUMPMAP, D3DRTYPE_TEXTURE,
                                   D3DFMT_V8U8),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_LEGACYBUMPMAP, D3DRTYPE_TEXTURE,
                                   D3DFMT_A8R8G8B8),
            D3DERR_NOTAVAILABLE);
}

// Anisotropic filtering keeps the detail across a squeezed texture: rows
// of black and white, eight texels per pixel across and one down, stay
// rows where an isotropic read takes a smaller level (grey).
TEST_F(FixedFunctionTest, AnisotropicFiltering) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
    D3DLOCKED_RECT locked;
    texture->LockRect(level, &locked, nullptr, 0);
    const UINT size = 64u >> level;
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
            level > 0 ? 0xff808080 : (y % 2 ? 0xffffffff : 0xff000000);
    texture->UnlockRect(level);
  }
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  struct Case {
    DWORD minFilter, maxAnisotropy;
    uint32_t row10, row11;
  } cases[] = {
      {D3DTEXF_ANISOTROPIC, 8, 0x000000, 0xffffff},
      {D3DTEXF_ANISOTROPIC, 16, 0x000000, 0xffffff},
      {D3DTEXF_ANISOTROPIC, 4, 0x808080, 0x808080},  // four reads at level 1
      {D3DTEXF_ANISOTROPIC, 1, 0x808080, 0x808080},
      {D3DTEXF_LINEAR, 8, 0x808080, 0x808080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.minFilter << " " << c.maxAnisotropy);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, c.minFilter);
    device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, c.maxAnisotropy);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    DrawRect(-0.5f, -0.5f, 7.5f, 63.5f, 0xffffffff);
    device->EndScene();
    std::vector<uint32_t> pixels = ReadTarget();
    EXPECT_EQ(Pixel(pixels, 3, 10), c.row10);
    EXPECT_EQ(Pixel(pixels, 3, 11), c.row11);
  }
  device->SetTexture(0, nullptr);
  texture->Release();
  D3DCAPS9 caps;
  device->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.MaxAnisotropy, 16u);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY);
  EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC);
}
