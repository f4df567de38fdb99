// The effect compiler takes arithmetic on parameters alone out of the
// shaders into their preshaders: for each kind of instruction, the effect
// draws the same values (on a float target) as with D3DXSHADER_NO_PRESHADER,
// which keeps the arithmetic in the shader, and the shader is no longer.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/platform/d3d9/test_device.h"

namespace fxtest {
namespace {

const D3DXVECTOR4 kA(0.3f, -0.7f, 1.5f, 2.0f), kB(0.25f, 0.5f, -2.0f, 4.0f), kC(1.0f, -1.0f, 0.5f, 0.125f);

// Builds an effect around two expressions: `ps` is what the pixel shader returns, and `vs` is what
// the vertex shader writes to t1, which the pixel shader can read back. W is filled by Draw, while
// D keeps the initial values written here, so array cases mix set and default parameters.
std::string Source(const std::string& ps, const std::string& vs) {
  return "float4 A; float4 B; float4 C; float4 W[3];\n"
         "float4 D[3] = {{1, 0.5, 0.25, 2}, {-1, 3, 0.5, 0}, {0.125, -2, 1, 4}};\n"
         "struct V { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 t1 : TEXCOORD1; };\n"
         "V QuadVS(float3 p : POSITION, float2 uv : TEXCOORD0) { V o; o.pos = float4(p, 1); o.uv = uv; o.t1 = " +
         vs + "; return o; }\n"
         "float4 PS(float2 uv : TEXCOORD0, float4 t1 : TEXCOORD1) : COLOR { return " + ps + "; }\n"
         "technique T { pass P { VertexShader = compile vs_2_0 QuadVS(); PixelShader = compile ps_2_0 PS();"
         " ZEnable = FALSE; CullMode = NONE; } }\n";
}

// The layout has to match D3DFVF_XYZ | D3DFVF_TEX1, three position floats and then two texture
// coordinates, because Draw passes sizeof(QuadVertex) as the stride.
struct QuadVertex {
  float x, y, z, u, v;
};
// The corners go round the clip-space square in triangle fan order and cover the whole target. v
// is 0 at the top, so uv grows rightwards and downwards like the pixel coordinates.
const QuadVertex kQuad[4] = {{-1, -1, 0.1f, 0, 1}, {1, -1, 0.1f, 1, 1}, {1, 1, 0.1f, 1, 0}, {-1, 1, 0.1f, 0, 0}};

// Counts instructions by walking the token stream from behind the version token to the end token
// 0x0000FFFF. Declarations and constant definitions are left out, as they do no arithmetic. The
// walk relies on the length field in bits 24 to 27, which instructions carry from shader model 2
// on; the effects here compile for vs_2_0 and ps_2_0.
int Instructions(const DWORD* t) {
  int n = 0;
  for (size_t i = 1; t[i] != 0x0000FFFF;) {
    DWORD op = t[i] & 0xFFFF;
    if (op == 0xFFFE) {
      // A comment holds its length in the upper 16 bits instead. Skipping it whole keeps the
      // preshader's own tokens from being counted as shader instructions.
      i += 1 + (t[i] >> 16);
      continue;
    }
    if (op != D3DSIO_DCL && op != D3DSIO_DEF) ++n;
    i += 1 + ((t[i] >> 24) & 0xF);
  }
  return n;
}

bool HasPreshader(const DWORD* t) {
  const void* data = nullptr;
  UINT size = 0;
  // The comparison is with D3D_OK and not SUCCEEDED, because a missing comment is reported as
  // S_FALSE, which is also a success code.
  return D3DXFindShaderComment(t, MAKEFOURCC('P', 'R', 'E', 'S'), &data, &size) == D3D_OK && size > 0;
}

class UniformPreshader : public d3d9test::DeviceTest {
 protected:
  // The initial values keep the fields defined when a failed ASSERT makes Draw return before it
  // has filled them.
  struct Drawn {
    float value[4] = {};
    bool vsPreshader = false, psPreshader = false;
    int instructions = 0;  // of both shaders
  };

  // Compiles the effect with `flags` (through its fx_2_0 binary with
  // `binary`) and draws it into a float target.
  void Draw(const std::string& src, DWORD flags, bool binary, Drawn* out) {
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* err = nullptr;
    HRESULT hr;
    if (binary) {
      ID3DXEffectCompiler* compiler = nullptr;
      ID3DXBuffer* bytes = nullptr;
      // On this path the effect is compiled to bytes first and created from those bytes, so the
      // preshaders have to survive being written and read back. The flags matter at this stage;
      // the later D3DXCreateEffect gets 0.
      hr = D3DXCreateEffectCompiler(src.data(), UINT(src.size()), nullptr, nullptr, flags, &compiler, &err);
      if (SUCCEEDED(hr)) hr = compiler->CompileEffect(flags, &bytes, nullptr);
      if (compiler) compiler->Release();
      if (SUCCEEDED(hr))
        hr = D3DXCreateEffect(device, bytes->GetBufferPointer(), bytes->GetBufferSize(), nullptr, nullptr, 0, nullptr,
                              &e, nullptr);
      if (bytes) bytes->Release();
    } else {
      hr = D3DXCreateEffect(device, src.data(), UINT(src.size()), nullptr, nullptr, flags, nullptr, &e, &err);
    }
    // The message is copied out so that the buffer can be released before the ASSERT, which may
    // leave the function.
    std::string text = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
    if (err) err->Release();
    ASSERT_EQ(hr, D3D_OK) << text << src;
    D3DXPASS_DESC pd;
    ASSERT_EQ(e->GetPassDesc(e->GetPass(e->GetTechnique(0), 0), &pd), D3D_OK);
    // The function pointers in the pass description belong to the effect, so they are read while
    // `e` is still held.
    out->vsPreshader = HasPreshader(pd.pVertexShaderFunction);
    out->psPreshader = HasPreshader(pd.pPixelShaderFunction);
    out->instructions = Instructions(pd.pVertexShaderFunction) + Instructions(pd.pPixelShaderFunction);
    e->SetVector("A", &kA);
    e->SetVector("B", &kB);
    e->SetVector("C", &kC);
    // W holds the three vectors in another order than A, B, C, so an array element read from the
    // wrong register shows up in the result.
    const D3DXVECTOR4 w[3] = {kC, kA, kB};
    e->SetVectorArray("W", w, 3);

    IDirect3DTexture9* target = nullptr;
    // A float target keeps results that a normalised format would clamp: A * B, for example, is
    // (0.075, -0.35, -3, 8).
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9 *surface = nullptr, *old = nullptr, *copy = nullptr;
    target->GetSurfaceLevel(0, &surface);
    // GetRenderTarget adds a reference. `old` is put back as the target before it is released, so
    // the next Draw starts from the same device state.
    device->GetRenderTarget(0, &old);
    device->SetRenderTarget(0, surface);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    e->Begin(nullptr, 0);
    e->BeginPass(0);
    // The quad comes from user memory without a vertex declaration of its own; the FVF tells the
    // device how to feed the vertex shader's POSITION and TEXCOORD0.
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kQuad, sizeof(QuadVertex)), D3D_OK);
    e->EndPass();
    e->End();
    device->EndScene();
    // A render target in the default pool cannot be locked here, so its pixels are copied to a
    // system memory surface. GetRenderTargetData needs that surface to have the same size and
    // format.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pixel (2, 1): u = 0.625. The target holds R, G, B, A.
    std::memcpy(out->value, static_cast<const uint8_t*>(lr.pBits) + lr.Pitch + 2 * 16, 16);
    copy->UnlockRect();
    copy->Release();
    device->SetRenderTarget(0, old);
    old->Release();
    surface->Release();
    target->Release();
    e->Release();
  }
};

// Draws each case three times: with preshaders, with the arithmetic kept in the shaders, and with
// preshaders through the effect binary. The second draw is the reference for the values and the
// instruction count; the third is compared with the first.
TEST_F(UniformPreshader, EachInstructionComputesWhatTheShaderWould) {
  struct Case {
    const char* name;
    const char* ps;
    const char* vs;
  } cases[] = {
      {"mul", "A * B", "0"},
      {"mad", "A * B + C", "0"},
      {"sub and swizzles", "A - B.wzyx", "0"},
      {"rcp", "1 / A", "0"},
      {"rsq", "rsqrt(abs(A))", "0"},
      {"dp3", "dot(A.xyz, B.xyz).xxxx", "0"},
      {"dp4", "dot(A, B) * C", "0"},
      {"min and max", "min(A, B) + max(A, C)", "0"},
      {"comparisons", "step(A, B) + (A < C)", "0"},
      {"one scalar for every component", "(A.x < B) + (B >= A.y) + max(A.z, B) + min(B, C.y) + B * A.w", "0"},
      {"exp and log", "exp2(A) + log2(abs(B))", "0"},
      {"frc", "frac(A * 3)", "0"},
      {"lrp", "lerp(A, B, C)", "0"},
      {"pow", "pow(abs(A), B)", "0"},
      {"crs", "float4(cross(A.xyz, B.xyz), 1)", "0"},
      {"nrm", "float4(normalize(A.xyz), 0)", "0"},
      {"nrm of a zero vector", "float4(normalize(A.xyz * (C.x - 1)), 1)", "0"},
      {"sincos", "float4(sin(A.x), cos(A.y), 0, 1)", "0"},
      {"cmp", "A.x >= 0.5 ? B : C", "0"},
      {"saturate", "saturate(A * 2)", "0"},
      {"modifiers", "-A.wzyx * abs(B.yxwz)", "0"},
      {"with a varying part", "A * B * uv.x + C", "0"},
      {"in the vertex shader", "t1", "A * B + C"},
      {"in both", "t1 * (A.x + B.y)", "float4(normalize(C.xyz), 1) * A.w"},
      {"a register the shader fills in part", "float4(uv.x * A.x, 1, A.y * 2, uv.y)", "0"},
      {"in part in the vertex shader", "t1", "float4(p.x * A.x, 1, A.z * B.z, 0.5)"},
      {"arrays", "dot(W[0], D[0]) + dot(W[1], D[1]) + W[2] * D[2]", "0"},
      {"arrays in the vertex shader", "t1", "(dot(W[0], D[1]) + dot(W[2], D[0])).xxxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string src = Source(c.ps, c.vs);
    Drawn split, kept, loaded;
    Draw(src, 0, false, &split);
    Draw(src, D3DXSHADER_NO_PRESHADER, false, &kept);
    Draw(src, 0, true, &loaded);
    // The strings themselves say where uniform arithmetic is expected: a vertex expression of "0"
    // has none, and a pixel expression of "t1" only passes on the interpolated value. The case "in
    // both" differs from both strings, so both shaders must have a preshader.
    bool vsUniform = std::string(c.vs) != "0";
    bool psUniform = std::string(c.ps) != "t1";
    EXPECT_EQ(split.vsPreshader, vsUniform);
    EXPECT_EQ(split.psPreshader, psUniform);
    EXPECT_FALSE(kept.vsPreshader || kept.psPreshader);
    // Strictly fewer, since each case has some arithmetic on parameters that can move out. The sum
    // over both shaders is compared, so it does not matter which of them shrinks.
    EXPECT_LT(split.instructions, kept.instructions);
    EXPECT_EQ(loaded.psPreshader, split.psPreshader);
    for (int k = 0; k < 4; ++k) {
      // The tolerance is relative above 1 and absolute below: a reference of 8 allows 8e-5, one of
      // 0.3 allows 1e-5. The binary, by contrast, must reproduce the first draw exactly.
      EXPECT_NEAR(split.value[k], kept.value[k], 1e-5f * std::max(1.0f, std::fabs(kept.value[k]))) << "component " << k;
      EXPECT_EQ(loaded.value[k], split.value[k]) << "component " << k << " from the binary";
    }
  }
}

// A parameter that only a preshader reads (a shader's or a state's) is used
// by the technique.
TEST_F(UniformPreshader, ParametersOnlyThePreshaderReadsAreUsed) {
  // A and B are read only by the product in the pixel shader, Flip only by the expression for
  // CullMode. Unused is declared but read nowhere, which checks that the answer is not simply true
  // for each parameter.
  const std::string src =
      "float4 A; float4 B; float4 Unused; bool Flip;\n"
      "float4 PS() : COLOR { return A * B; }\n"
      "technique T { pass P { CullMode = (Flip ? 2 : 3); PixelShader = compile ps_2_0 PS(); } }\n";
  ID3DXEffect* e = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device, src.data(), UINT(src.size()), nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
  D3DXHANDLE t = e->GetTechnique(0);
  EXPECT_TRUE(e->IsParameterUsed("A", t));
  EXPECT_TRUE(e->IsParameterUsed("B", t));
  EXPECT_TRUE(e->IsParameterUsed("Flip", t)) << "read by the value of a state";
  EXPECT_FALSE(e->IsParameterUsed("Unused", t));
  e->Release();
}

// D3DXDisassembleEffect lists the effect as fxc does: its techniques, the
// shaders and their preshaders.
TEST_F(UniformPreshader, DisassembleEffectListsTheShadersAndTheirPreshaders) {
  const std::string src = Source("A * B", "0");
  ID3DXEffect* e = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device, src.data(), UINT(src.size()), nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
  ID3DXBuffer* text = nullptr;
  ASSERT_EQ(D3DXDisassembleEffect(e, FALSE, &text), D3D_OK);
  std::string listing = static_cast<const char*>(text->GetBufferPointer());
  text->Release();
  // "mul c" stands for a multiplication that writes a constant register. A shader instruction
  // cannot do that, so the text can only come from the preshader's listing.
  for (const char* part : {"technique T", "pass P", "vs_2_0", "ps_2_0", "preshader", "mul c"})
    EXPECT_NE(listing.find(part), std::string::npos) << part << "\n" << listing;
  ASSERT_EQ(D3DXDisassembleEffect(e, TRUE, &text), D3D_OK);
  listing = static_cast<const char*>(text->GetBufferPointer());
  text->Release();
  // rfind with position 0 can match only at the very start, so the result is 0 exactly when the
  // listing begins with the tag.
  EXPECT_EQ(listing.rfind("<html>", 0), 0u);
  EXPECT_EQ(D3DXDisassembleEffect(nullptr, FALSE, &text), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXDisassembleEffect(e, FALSE, nullptr), D3DERR_INVALIDCALL);
  e->Release();
}

// What the program keeps in registers itself (D3DXCreateEffectEx's
// constants to skip) the effect does not know the value of: arithmetic on
// it stays in the shader.
TEST_F(UniformPreshader, ConstantsToSkipStayInTheShader) {
  const std::string src =
      "float4 A : register(c0); float4 B;\n"
      "float4 PS() : COLOR { return A * B; }\n"
      "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n";
  for (const char* skip : {"", "A"}) {
    ID3DXEffect* e = nullptr;
    ASSERT_EQ(D3DXCreateEffectEx(device, src.data(), UINT(src.size()), nullptr, nullptr, skip, 0, nullptr, &e, nullptr),
              D3D_OK);
    D3DXPASS_DESC pd;
    ASSERT_EQ(e->GetPassDesc(e->GetPass(e->GetTechnique(0), 0), &pd), D3D_OK);
    // *skip == 0 holds when the list has no characters, and only then is a preshader expected.
    // With A skipped, one factor of A * B is unknown to the effect and the product has to stay in
    // the pixel shader.
    EXPECT_EQ(HasPreshader(pd.pPixelShaderFunction), *skip == 0) << "skipping '" << skip << "'";
    e->Release();
  }
}

}  // namespace
}  // namespace fxtest
