// The reference compiler's fx_2_0 binaries of ../shared/corpus/fx/fna-stock
// against our compilation of their sources: the same parameters, techniques
// and passes, and the same pictures from every pass with every shader the
// technique can pick.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "d3dbc/writer.h"
#include "d3dx9/fx/binary.h"
#include "d3dx9/fx/compile.h"
#include "state_device.h"
#include "tests/platform/d3d9/test_device.h"

namespace fxtest {
namespace {

// Climbs from the fixtures directory, trying the given path and then up to three more "/.." steps,
// and returns the first one holding an FXB directory. An empty string means none was found, and
// both callers turn that into a skipped test.
std::string CorpusDir() {
  std::string up = std::string(FIXTURES_DIR) + "/../../..";
  for (int i = 0; i < 4; ++i, up += "/..") {
    std::string dir = up + "/shared/corpus/fx/fna-stock";
    struct stat st;
    if (stat((dir + "/FXB").c_str(), &st) == 0) return dir;
  }
  return "";
}

// A file that can't be opened gives an empty vector, not an error, so a caller that cares has to
// test for it as LoadBinary does.
std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

const char* const kEffects[] = {"AlphaTestEffect", "BasicEffect", "DualTextureEffect", "EnvironmentMapEffect",
                                "SkinnedEffect", "SpriteEffect"};

// The byte layout has to agree with the offsets in kElements, and sizeof(Vertex) is the stride of
// the draw, so a field added or moved here means changing both.
struct Vertex {
  float pos[4];
  float normal[3];
  float uv[2];
  float uv2[2];
  D3DCOLOR color;
  BYTE indices[4];
  float weights[4];
};

// Offsets are running sums of the Vertex fields: 16 bytes of position put the normal at 16, its 12
// bytes put uv at 28, then 36, 44, 48 and 52, for 68 bytes in all.
const D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 44, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 48, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 52, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    D3DDECL_END()};

// A value in [0, 1) for a parameter's component, the same for both effects.
float Pick(const std::string& name, int k) {
  // An FNV-1a hash over the name's bytes and then the component index. It depends on nothing else,
  // so two effects get equal values even if they list their parameters in different orders. A hash
  // ending in 250 gives 0.25, and the largest result is 0.999.
  unsigned h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  h = (h ^ static_cast<unsigned>(k)) * 16777619u;
  return static_cast<float>(h % 1000) / 1000.0f;
}

class FxCorpus : public d3d9test::DeviceTest {
 protected:
  // The corpus is looked for before the base class sets up, so a skip comes before any device
  // work. GoogleTest still calls TearDown after a skip, and then owned is empty.
  void SetUp() override {
    dir = CorpusDir();
    if (dir.empty()) GTEST_SKIP() << "../shared/corpus/fx/fna-stock is not there";
    d3d9test::DeviceTest::SetUp();
  }
  // The effects and textures are released before the base class tears down the device they were
  // created on.
  void TearDown() override {
    for (IUnknown* u : owned) u->Release();
    owned.clear();
    d3d9test::DeviceTest::TearDown();
  }

  // The returned effect belongs to owned, so callers must not release it. A failure is recorded
  // without ending the test and comes back as null, which is why the tests assert on the pointers
  // before using them.
  ID3DXEffect* FromBytes(const void* bytes, size_t size, const std::string& name) {
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXCreateEffect(device, bytes, static_cast<UINT>(size), nullptr, nullptr, 0, nullptr, &e, &err);
    EXPECT_EQ(hr, D3D_OK) << name << ": " << (err ? static_cast<const char*>(err->GetBufferPointer()) : "");
    if (err) err->Release();
    if (e) owned.push_back(e);
    return e;
  }
  ID3DXEffect* LoadBinary(const std::string& name) {
    std::vector<char> bytes = ReadBytes(dir + "/FXB/" + name + ".fxb");
    EXPECT_FALSE(bytes.empty());
    return FromBytes(bytes.data(), bytes.size(), name);
  }
  // Passes D3DX the path and not the text, so that #include directives in the source can be
  // resolved. Ownership and failure work as in FromBytes.
  ID3DXEffect* CompileSource(const std::string& name) {
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(device, (dir + "/HLSL/" + name + ".fx").c_str(), nullptr, nullptr, 0,
                                           nullptr, &e, &err);
    EXPECT_EQ(hr, D3D_OK) << name << ": " << (err ? static_cast<const char*>(err->GetBufferPointer()) : "");
    if (err) err->Release();
    if (e) owned.push_back(e);
    return e;
  }

  // The source compiled by us and written as a binary, then loaded.
  ID3DXEffect* WriteAndLoad(const std::string& name) {
    std::vector<char> text = ReadBytes(dir + "/HLSL/" + name + ".fx");
    winlin::fx::EffectSource source;
    source.text.assign(text.begin(), text.end());
    source.fileName = dir + "/HLSL/" + name + ".fx";
    winlin::fx::EffectDesc desc;
    std::string messages;
    EXPECT_TRUE(winlin::fx::CompileEffect(source, &desc, &messages)) << messages;
    // The written bytes go through the same loader as the reference binary, so what is drawn later
    // has passed through both our writer and our reader.
    std::vector<uint8_t> bytes = winlin::fx::WriteEffectBinary(desc);
    return FromBytes(bytes.data(), bytes.size(), name);
  }

  // Returns a texture with one mip level that owned holds the reference to. The seed varies the
  // texels, so that textures made with different seeds can be told apart.
  IDirect3DBaseTexture9* Texture(bool cube, int seed) {
    if (cube) {
      IDirect3DCubeTexture9* t = nullptr;
      EXPECT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
      // Red encodes the face, green the column and blue the row, so a wrong face or a flipped axis
      // changes the colour. Face 2 at x 1, y 3 with seed 10 has red 80, green 60 and blue 190.
      for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT r;
        t->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &r, nullptr, 0);
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] =
                0x80000000u | DWORD(f * 40) << 16 | DWORD(x * 60) << 8 | DWORD(y * 60 + seed);
        t->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
      }
      owned.push_back(t);
      return t;
    }
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    // A checkerboard whose phase depends on whether the seed is odd. The other squares also get a
    // ramp along x, and the two kinds differ in alpha, 0xC0 against 0x40. Rows are stepped by
    // Pitch because a locked row may be longer than its 32 bytes of texels.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] =
            ((x + y + seed) & 1) ? 0xC0FF8040u : DWORD(0x40204080u + DWORD(x * 20 + seed));
    t->UnlockRect(0);
    owned.push_back(t);
    return t;
  }

  // The same values on both effects, by name.
  void SetParameters(ID3DXEffect* e, int shaderIndex) {
    // Walks the effect's own parameter list and derives each value from the name, in three
    // branches: textures, float matrices and other floats. Parameters of other types keep their
    // defaults, apart from ShaderIndex at the end.
    D3DXEFFECT_DESC d;
    e->GetDesc(&d);
    for (UINT i = 0; i < d.Parameters; ++i) {
      D3DXHANDLE h = e->GetParameter(nullptr, i);
      D3DXPARAMETER_DESC p;
      e->GetParameterDesc(h, &p);
      std::string name = p.Name;
      if (p.Type == D3DXPT_TEXTURE2D || p.Type == D3DXPT_TEXTURECUBE) {
        // Each texture is made on first use and then shared, so the effects being compared sample
        // the same object. The key is the name alone, so a name has to mean the same kind of
        // texture throughout a test.
        auto& t = textures[name];
        if (!t) t = Texture(p.Type == D3DXPT_TEXTURECUBE, static_cast<int>(name.size()));
        e->SetTexture(h, t);
        continue;
      }
      if (p.Type != D3DXPT_FLOAT) continue;
      if (p.Class == D3DXPC_MATRIX_ROWS || p.Class == D3DXPC_MATRIX_COLUMNS) {
        // Elements is 0 for a parameter that is not an array, which counts as one matrix here.
        UINT n = p.Elements ? p.Elements : 1;
        std::vector<D3DXMATRIX> m(n);
        for (UINT k = 0; k < n; ++k) {
          // Matrices not named below stay identity, so a position multiplied by one comes out
          // unchanged.
          D3DXMatrixIdentity(&m[k]);
          // Gives neighbouring bones different transforms, so a wrong index shows in the picture.
          // Bone 5 is scaled by 0.85, turned by 0.5 radians and moved by 0.1 along x. D3DX uses
          // row vectors, so the scale applies before the rotation and _41 is the x translation.
          if (name == "Bones") {
            float s = 0.8f + 0.05f * static_cast<float>(k % 4);
            D3DXMATRIX r;
            D3DXMatrixRotationZ(&r, 0.1f * static_cast<float>(k));
            D3DXMatrixScaling(&m[k], s, s, 1);
            m[k] = m[k] * r;
            m[k]._41 = 0.05f * static_cast<float>(k % 3);
          } else if (name == "World") {
            D3DXMatrixRotationY(&m[k], 0.3f);
          } else if (name == "WorldInverseTranspose") {
            D3DXMatrixRotationY(&m[k], 0.3f);
            m[k]._12 = 0.1f;  // shows a transposition
          }
        }
        e->SetMatrixArray(h, m.data(), n);
        continue;
      }
      // Counts floats, not elements: an array of three float3 values gives 3 * 1 * 3 = 9.
      UINT count = (p.Elements ? p.Elements : 1) * p.Rows * p.Columns;
      std::vector<float> v(count);
      for (UINT k = 0; k < count; ++k) v[k] = Pick(name, static_cast<int>(k));
      // Scales by the length of the first three components, so a direction needs at least three.
      // The small addend keeps the division defined when all are zero. Picked values are never
      // negative, so the sign flip leaves no component above zero.
      if (name.find("Direction") != std::string::npos) {
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) + 1e-3f;
        for (float& f : v) f = -f / len;
      }
      // Pick stays below 1, so the exponent is set by hand.
      if (name == "SpecularPower") v[0] = 8;
      // The assignment resizes v to four floats while count keeps the declared size, so this
      // relies on FogVector having four components.
      if (name == "FogVector") v = {0.0f, 0.0f, 0.3f, 0.2f};
      e->SetFloatArray(h, v.data(), count);
    }
    // The result is ignored on purpose of the loop over choices: an effect without this parameter
    // is simply drawn with its one set of shaders.
    e->SetInt("ShaderIndex", shaderIndex);
  }

  // Draws one quad with each pass of the effect's current technique and returns the target's
  // pixels. Parameters must be set beforehand, since only the geometry and the clear colour are
  // fixed here.
  std::vector<uint32_t> Draw(ID3DXEffect* e) {
    IDirect3DVertexDeclaration9* decl = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(kElements, &decl), D3D_OK);
    Vertex quad[4] = {};
    // The corners run round the quad, as a triangle fan needs, and are not symmetric, so a
    // mirrored or turned picture differs.
    const float xy[4][2] = {{-0.8f, -0.8f}, {0.8f, -0.7f}, {0.7f, 0.8f}, {-0.7f, 0.7f}};
    for (int i = 0; i < 4; ++i) {
      Vertex& v = quad[i];
      v.pos[0] = xy[i][0], v.pos[1] = xy[i][1], v.pos[2] = 0.5f, v.pos[3] = 1;
      v.normal[0] = 0.3f * static_cast<float>(i) - 0.4f, v.normal[1] = 0.5f, v.normal[2] = -0.8f;
      // Corners 0 to 3 get (0,0), (1,0), (0,1) and (1,1). The second set swaps u and v, so reading
      // the wrong set shows at corners 1 and 2.
      v.uv[0] = static_cast<float>(i & 1), v.uv[1] = static_cast<float>(i >> 1);
      v.uv2[0] = v.uv[1], v.uv2[1] = v.uv[0];
      // Red rises and blue falls from corner to corner: corner 1 is 0xFF4080CF.
      v.color = 0xFF000000u | static_cast<DWORD>(0x40 * i) << 16 | 0x8000u | static_cast<DWORD>(0xFF - 0x30 * i);
      // Corner 3 gets 3, 8, 13 and 18, the largest used, so each influence reads a different bone.
      for (int k = 0; k < 4; ++k) v.indices[k] = static_cast<BYTE>((i + k * 5) % 72);
      // The weights sum to 1 and are all different, so swapping two of them changes the blend.
      v.weights[0] = 0.4f, v.weights[1] = 0.3f, v.weights[2] = 0.2f, v.weights[3] = 0.1f;
    }
    // The drawing test counts pixels that differ from this colour, so the two values have to
    // change together.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    device->BeginScene();
    UINT passes = 0;
    // With flags of 0, D3DX saves the device state here and restores it in End, so one effect's
    // states do not leak into the next picture.
    e->Begin(&passes, 0);
    for (UINT p = 0; p < passes; ++p) {
      e->BeginPass(p);
      device->SetVertexDeclaration(decl);
      device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
      e->EndPass();
    }
    e->End();
    device->EndScene();
    decl->Release();
    return ReadTarget();
  }

  std::string dir;
  // Holds one reference for each effect and texture made through the helpers, released in
  // TearDown.
  std::vector<IUnknown*> owned;
  // Borrowed pointers by parameter name; the references are in owned.
  std::map<std::string, IDirect3DBaseTexture9*> textures;
};

// Compares the reference binary with the compiled source through the reflection calls alone,
// without drawing. Parameters, techniques and passes are paired by index, so their order has to
// match too.
TEST_F(FxCorpus, EveryBinaryLoadsAndDescribesWhatItsSourceCompilesTo) {
  for (const char* name : kEffects) {
    SCOPED_TRACE(name);
    ID3DXEffect* bin = LoadBinary(name);
    ID3DXEffect* src = CompileSource(name);
    ASSERT_TRUE(bin && src);
    D3DXEFFECT_DESC bd, sd;
    ASSERT_EQ(bin->GetDesc(&bd), D3D_OK);
    ASSERT_EQ(src->GetDesc(&sd), D3D_OK);
    EXPECT_EQ(bd.Parameters, sd.Parameters);
    EXPECT_EQ(bd.Techniques, sd.Techniques);
    // The smaller count bounds the loop, so a mismatch is reported above and the pairs that do
    // exist are still compared.
    for (UINT i = 0; i < std::min(bd.Parameters, sd.Parameters); ++i) {
      D3DXPARAMETER_DESC b, s;
      bin->GetParameterDesc(bin->GetParameter(nullptr, i), &b);
      src->GetParameterDesc(src->GetParameter(nullptr, i), &s);
      SCOPED_TRACE(s.Name);
      EXPECT_STREQ(b.Name, s.Name);
      // Only the presence of a semantic is compared, not its text.
      EXPECT_EQ(b.Semantic == nullptr, s.Semantic == nullptr);
      EXPECT_EQ(b.Class, s.Class);
      EXPECT_EQ(b.Type, s.Type);
      EXPECT_EQ(b.Rows, s.Rows);
      EXPECT_EQ(b.Columns, s.Columns);
      EXPECT_EQ(b.Elements, s.Elements);
      EXPECT_EQ(b.Annotations, s.Annotations);
      EXPECT_EQ(b.StructMembers, s.StructMembers);
      EXPECT_EQ(b.Flags, s.Flags);
      EXPECT_EQ(b.Bytes, s.Bytes);
      // Objects such as textures and shaders have no plain value to copy out. The sizes must agree
      // before the bytes can be compared.
      if (b.Class != D3DXPC_OBJECT && b.Bytes == s.Bytes) {
        std::vector<char> bv(b.Bytes), sv(s.Bytes);
        ASSERT_EQ(bin->GetValue(b.Name, bv.data(), b.Bytes), D3D_OK);
        ASSERT_EQ(src->GetValue(s.Name, sv.data(), s.Bytes), D3D_OK);
        EXPECT_EQ(bv, sv) << "default values";
      }
      // Every element of an array of shaders has its shader, whose
      // bytecode GetFunction gives back whole.
      for (UINT k = 0; (b.Type == D3DXPT_VERTEXSHADER || b.Type == D3DXPT_PIXELSHADER) && k < b.Elements; ++k) {
        // The loop condition includes the type, so other parameters never get here, and neither
        // does a single shader, whose Elements is 0.
        D3DXHANDLE element = bin->GetParameterElement(b.Name, k);
        std::vector<DWORD> code;
        UINT size = 0;
        if (b.Type == D3DXPT_VERTEXSHADER) {
          IDirect3DVertexShader9* vs = nullptr;
          EXPECT_EQ(bin->GetVertexShader(element, &vs), D3D_OK);
          if (!vs) continue;
          // The first call, with no buffer, only reports the size in bytes; the second fills the
          // buffer of size / 4 tokens.
          EXPECT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
          code.resize(size / 4);
          EXPECT_EQ(vs->GetFunction(code.data(), &size), D3D_OK);
          vs->Release();
        } else {
          IDirect3DPixelShader9* ps = nullptr;
          EXPECT_EQ(bin->GetPixelShader(element, &ps), D3D_OK);
          if (!ps) continue;
          EXPECT_EQ(ps->GetFunction(nullptr, &size), D3D_OK);
          code.resize(size / 4);
          EXPECT_EQ(ps->GetFunction(code.data(), &size), D3D_OK);
          ps->Release();
        }
        ASSERT_GE(code.size(), 2u);
        // The high half of the version token tells the kind: 0xFFFE for a vertex shader, 0xFFFF
        // for a pixel shader.
        EXPECT_EQ(code[0] >> 16, b.Type == D3DXPT_VERTEXSHADER ? 0xFFFEu : 0xFFFFu);
        // D3DXGetShaderSize finds the length from the tokens themselves, so a match shows the code
        // runs to its end token and no further.
        EXPECT_EQ(D3DXGetShaderSize(code.data()), size);
      }
    }
    for (UINT t = 0; t < std::min(bd.Techniques, sd.Techniques); ++t) {
      D3DXTECHNIQUE_DESC b, s;
      bin->GetTechniqueDesc(bin->GetTechnique(t), &b);
      src->GetTechniqueDesc(src->GetTechnique(t), &s);
      EXPECT_STREQ(b.Name, s.Name);
      EXPECT_EQ(b.Passes, s.Passes);
      EXPECT_EQ(b.Annotations, s.Annotations);
      for (UINT p = 0; p < std::min(b.Passes, s.Passes); ++p) {
        D3DXPASS_DESC bp, sp;
        bin->GetPassDesc(bin->GetPass(bin->GetTechnique(t), p), &bp);
        src->GetPassDesc(src->GetPass(src->GetTechnique(t), p), &sp);
        EXPECT_STREQ(bp.Name, sp.Name);
        EXPECT_EQ(bp.Annotations, sp.Annotations);
        EXPECT_NE(bp.pVertexShaderFunction, nullptr);
        EXPECT_NE(bp.pPixelShaderFunction, nullptr);
      }
    }
  }
}

// Draws each effect three ways for each shader choice. Our written binary must match our compiled
// source exactly, while the reference binary may differ from it by up to 2 in a colour channel.
TEST_F(FxCorpus, EveryPassOfABinaryAndOfOurBinaryDrawsAsTheSourceDoesWithEveryShaderItPicks) {
  for (const char* name : kEffects) {
    SCOPED_TRACE(name);
    ID3DXEffect* bin = LoadBinary(name);
    ID3DXEffect* src = CompileSource(name);
    ID3DXEffect* ours = WriteAndLoad(name);
    ASSERT_TRUE(bin && src && ours);
    D3DXPARAMETER_DESC indices{};
    UINT choices = 1;
    // The longer of the two index arrays sets how many ShaderIndex values are tried. An effect
    // with neither array is drawn once.
    if (bin->GetParameterDesc("VSIndices", &indices) == D3D_OK) choices = std::max(choices, indices.Elements);
    if (bin->GetParameterDesc("PSIndices", &indices) == D3D_OK) choices = std::max(choices, indices.Elements);
    for (UINT i = 0; i < choices; ++i) {
      SCOPED_TRACE("ShaderIndex " + std::to_string(i));
      SetParameters(bin, static_cast<int>(i));
      std::vector<uint32_t> a = Draw(bin);
      SetParameters(src, static_cast<int>(i));
      std::vector<uint32_t> b = Draw(src);
      SetParameters(ours, static_cast<int>(i));
      EXPECT_EQ(Draw(ours), b) << "our binary draws as our source";
      ASSERT_EQ(a.size(), b.size());
      int worst = 0, differing = 0, drawn = 0;
      for (size_t k = 0; k < a.size(); ++k) {
        // Counts pixels that are not the clear colour, ignoring alpha.
        if (a[k] != 0xFF102030u && (a[k] & 0xFFFFFF) != 0x102030u) ++drawn;
        int d = 0;
        // Visits blue, green and red and leaves alpha out. 0xFF102030 against 0xFF102233 gives 3,
        // 2 and 0, so d is 3 and the pixel counts as differing.
        for (int c = 0; c < 24; c += 8)
          d = std::max(d, std::abs(static_cast<int>((a[k] >> c) & 0xFF) - static_cast<int>((b[k] >> c) & 0xFF)));
        worst = std::max(worst, d);
        differing += d > 2;
      }
      EXPECT_LE(differing, 0) << "pixels differ by up to " << worst;
      // Two blank pictures would agree, so this makes sure something was drawn.
      EXPECT_GT(drawn, 200) << "the pass draws the quad";
    }
  }
}

// What identifies the function a shader was compiled from whatever the
// compiler: the parameters it reads and the inputs it declares.
std::set<std::string> Signature(const std::vector<DWORD>* tokens) {
  std::set<std::string> out;
  // A stage with no shader has an empty signature.
  if (!tokens) return out;
  size_t count = 0;
  const DWORD* ctab = winlin::sh::FindConstantTable(tokens->data(), tokens->size(), &count);
  winlin::sh::ConstantTableDesc table;
  if (ctab && winlin::sh::DecodeConstantTable(ctab, count, &table))
    for (const auto& c : table.constants) out.insert(c.name);
  bool vertex = ((*tokens)[0] >> 16) == 0xFFFE;
  // Starts after the version token and stops while two more tokens remain, so reading the usage
  // token at i + 1 stays in range.
  for (size_t i = 1; i + 2 < tokens->size(); ++i) {
    DWORD op = (*tokens)[i] & 0xFFFF;
    if (op == 0xFFFE) {
      // Skips the comment's payload, whose length in tokens is in the high half, so the constant
      // table is not read as instructions. With 0x0003FFFE at 1, i becomes 4 and the loop's
      // increment moves it to 5.
      i += (*tokens)[i] >> 16;
    } else if (op == 0x1F && vertex) {
      // The usage is in the low five bits of the token after dcl and its index in bits 16 to 19,
      // so 0x80010005 gives "dcl 5.1", the second texture coordinate.
      out.insert("dcl " + std::to_string((*tokens)[i + 1] & 0x1F) + "." + std::to_string(((*tokens)[i + 1] >> 16) & 0xF));
      i += 2;
    }
  }
  return out;
}

// Unlike the fixture's helpers, this leaves the caller to release the effect.
ID3DXEffect* OnDevice(IDirect3DDevice9* device, const void* bytes, size_t size) {
  ID3DXEffect* e = nullptr;
  EXPECT_EQ(D3DXCreateEffect(device, bytes, static_cast<UINT>(size), nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
  return e;
}

// Runs the binary and the source on separate recording devices and compares what each was told to
// set. Only pass 0 of the current technique is begun.
TEST(FxCorpusStates, EveryPassSetsTheStatesAndPicksTheFunctionsItsSourceDoes) {
  std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "../shared/corpus/fx/fna-stock is not there";
  for (const char* name : kEffects) {
    SCOPED_TRACE(name);
    std::vector<char> bin = ReadBytes(dir + "/FXB/" + std::string(name) + ".fxb");
    std::vector<char> src = ReadBytes(dir + "/HLSL/" + std::string(name) + ".fx");
    StateDevice a, b;
    ID3DXEffect* fromBinary = OnDevice(&a, bin.data(), bin.size());
    ID3DXEffect* fromSource = nullptr;
    ASSERT_EQ(D3DXCreateEffectFromFileA(&b, (dir + "/HLSL/" + name + ".fx").c_str(), nullptr, nullptr, 0, nullptr,
                                        &fromSource, nullptr),
              D3D_OK);
    ASSERT_TRUE(fromBinary && fromSource);
    D3DXPARAMETER_DESC indices{};
    UINT choices = 1;
    for (const char* n : {"VSIndices", "PSIndices"})
      if (fromBinary->GetParameterDesc(n, &indices) == D3D_OK) choices = std::max(choices, indices.Elements);
    for (UINT i = 0; i < choices; ++i) {
      SCOPED_TRACE("ShaderIndex " + std::to_string(i));
      for (ID3DXEffect* e : {fromBinary, fromSource}) {
        e->SetInt("ShaderIndex", static_cast<int>(i));
        UINT passes = 0;
        e->Begin(&passes, 0);
        e->BeginPass(0);
      }
      // Compared while both passes are still open, because ending an effect restores the state it
      // changed.
      EXPECT_EQ(a.render, b.render);
      EXPECT_EQ(a.sampler, b.sampler);
      EXPECT_EQ(a.stage, b.stage);
      // The same function: the same inputs, and every parameter the
      // reference's shader reads (ours may keep a constant whose use the
      // reference's optimiser removed).
      for (bool pixel : {false, true}) {
        std::set<std::string> ref = Signature(pixel ? a.PixelTokens() : a.VertexTokens());
        std::set<std::string> ours = Signature(pixel ? b.PixelTokens() : b.VertexTokens());
        // Constants are checked in this direction only, while vertex inputs are also checked the
        // other way below.
        for (const std::string& n : ref) EXPECT_TRUE(ours.count(n)) << (pixel ? "pixel" : "vertex") << " shader: " << n;
        for (const std::string& n : ours) {
          if (n.rfind("dcl ", 0) == 0) {
            EXPECT_TRUE(ref.count(n)) << "vertex shader input " << n;
          }
        }
      }
      for (ID3DXEffect* e : {fromBinary, fromSource}) {
        e->EndPass();
        e->End();
      }
    }
    // The effects are released inside the loop body, before the devices a and b that they use go
    // out of scope.
    fromBinary->Release();
    fromSource->Release();
  }
}

}  // namespace
}  // namespace fxtest
