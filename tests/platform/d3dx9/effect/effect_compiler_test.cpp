// ID3DXEffectCompiler: an effect source compiled into a binary that loads,
// literal parameters folded into the shaders, one function compiled alone;
// effects from the program's resources.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "state_device.h"
#include "win32/kernel/codepage.h"
#include "win32/resources/resources.h"

namespace fxtest {
namespace {

// Drives the effect compiler from source text, disk files and program resources, and judges the
// result by loading it into real effects on a recording device. One source serves the tests that
// need a working effect: it has two numeric parameters, a texture and a sampler, and its pixel
// shader reads both numbers, so folding one of them shows in the shader's constant table. The
// first test keeps a single compiler alive through two compilations and changes one parameter's
// literal flag between them, so its steps depend on their order. The later tests feed the same
// text through the file and resource calls and check which error code each kind of bad input gets.
const char kSource[] = R"(
float4 vColor < string UIName = "Colour"; > = { 0.25, 0.5, 0.75, 1 };
float fGain = 2;
texture tBase;
sampler sBase = sampler_state { Texture = <tBase>; MinFilter = LINEAR; };
float4 Plain(float4 p : POSITION) : POSITION { return p; }
float4 Shade(float2 uv : TEXCOORD0) : COLOR { return tex2D(sBase, uv) * vColor * fGain; }
technique T { pass P0 { VertexShader = compile vs_2_0 Plain(); PixelShader = compile ps_2_0 Shade(); } }
)";

// Whether the pixel shader of the effect's first pass reads a constant.
bool PixelShaderReads(ID3DXEffect* e, const char* name) {
  // Looks at the compiled bytecode, not at the effect's parameter list: a folded parameter still
  // exists in the effect but is gone from the shader's constant table. The checks are EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  D3DXPASS_DESC pd;
  EXPECT_EQ(e->GetPassDesc(e->GetPass(e->GetTechnique(0), 0), &pd), D3D_OK);
  ID3DXConstantTable* table = nullptr;
  EXPECT_EQ(D3DXGetShaderConstantTable(pd.pPixelShaderFunction, &table), D3D_OK);
  // The failed call above is already recorded, so this return just avoids using a null table.
  if (!table) return false;
  bool reads = table->GetConstantByName(nullptr, name) != nullptr;
  table->Release();
  return reads;
}

// The buffer stays the caller's to release and the returned effect is the caller's too. A failed
// load is recorded here and gives null, so callers assert on the pointer before using it.
ID3DXEffect* Load(StateDevice* device, ID3DXBuffer* binary) {
  ID3DXEffect* e = nullptr;
  EXPECT_EQ(D3DXCreateEffect(device, binary->GetBufferPointer(), binary->GetBufferSize(), nullptr, nullptr, 0, nullptr,
                             &e, nullptr),
            D3D_OK);
  return e;
}

TEST(EffectCompiler, CompilesABinaryThatLoadsWithTheValuesSetAndFoldsLiterals) {
  ID3DXEffectCompiler* c = nullptr;
  ID3DXBuffer* err = nullptr;
  // sizeof counts the terminating zero of the literal, so 1 is taken off to pass the text alone.
  ASSERT_EQ(D3DXCreateEffectCompiler(kSource, sizeof kSource - 1, nullptr, nullptr, 0, &c, &err), D3D_OK);
  // Messages may come with a successful result as well, so the buffer is released whenever there
  // is one.
  if (err) err->Release();
  D3DXEFFECT_DESC d;
  ASSERT_EQ(c->GetDesc(&d), D3D_OK);
  // vColor, fGain, tBase and sBase make four; the annotation UIName is not counted as a parameter.
  EXPECT_EQ(d.Parameters, 4u);
  // Replaces the source's initial value 2, and the 3 must come out of the loaded binary further
  // down.
  EXPECT_EQ(c->SetFloat("fGain", 3.0f), D3D_OK);
  // Starts as TRUE so that the FALSE below can come from GetLiteral alone.
  BOOL literal = TRUE;
  ASSERT_EQ(c->GetLiteral("fGain", &literal), D3D_OK);
  EXPECT_FALSE(literal);
  // An annotation is refused even though its handle is valid, and so is a name that leads to no
  // parameter.
  EXPECT_EQ(c->SetLiteral(c->GetAnnotationByName("vColor", "UIName"), TRUE), D3DERR_INVALIDCALL);
  EXPECT_EQ(c->SetLiteral("tBase.nothing", TRUE), D3DERR_INVALIDCALL);
  // Setting the flag to the value it already has succeeds. The parameter is given by handle here
  // and by name elsewhere; both forms are accepted.
  EXPECT_EQ(c->SetLiteral(c->GetParameterByName(nullptr, "fGain"), FALSE), D3D_OK);

  StateDevice device;
  ID3DXBuffer* binary = nullptr;
  ASSERT_EQ(c->CompileEffect(0, &binary, nullptr), D3D_OK);
  ID3DXEffect* plain = Load(&device, binary);
  // Released before the effect is queried, so the effect has to work without the buffer it was
  // loaded from.
  binary->Release();
  ASSERT_NE(plain, nullptr);
  float gain = 0;
  EXPECT_EQ(plain->GetFloat("fGain", &gain), D3D_OK);
  EXPECT_EQ(gain, 3.0f) << "the value set on the compiler is the initial value";
  EXPECT_TRUE(PixelShaderReads(plain, "fGain"));
  plain->Release();

  // The literal flag is the one thing changed since the first compilation, so a difference between
  // the two shaders comes from it.
  ASSERT_EQ(c->SetLiteral("fGain", TRUE), D3D_OK);
  ASSERT_EQ(c->GetLiteral("fGain", &literal), D3D_OK);
  EXPECT_TRUE(literal);
  ASSERT_EQ(c->CompileEffect(0, &binary, nullptr), D3D_OK);
  ID3DXEffect* folded = Load(&device, binary);
  binary->Release();
  ASSERT_NE(folded, nullptr);
  EXPECT_FALSE(PixelShaderReads(folded, "fGain")) << "a literal is a constant of the shader";
  // The control for the line above: vColor is still listed, so fGain is not missing merely because
  // the table is empty.
  EXPECT_TRUE(PixelShaderReads(folded, "vColor"));
  D3DXPARAMETER_DESC pd;
  ASSERT_EQ(folded->GetParameterDesc("fGain", &pd), D3D_OK);
  // The parameter stays in the effect's description, marked as literal, although the shader no
  // longer reads it.
  EXPECT_TRUE(pd.Flags & D3DX_PARAMETER_LITERAL);
  folded->Release();

  // One function alone, with its constant table.
  ID3DXBuffer* shader = nullptr;
  ID3DXConstantTable* table = nullptr;
  D3DXHANDLE f = c->GetFunctionByName("Shade");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(c->CompileShader(f, "ps_2_0", 0, &shader, nullptr, &table), D3D_OK);
  // The first token of shader bytecode is its version: 0xFFFF marks a pixel shader, 02 is the
  // major and 00 the minor number, so this is ps_2_0.
  EXPECT_EQ(static_cast<const DWORD*>(shader->GetBufferPointer())[0], 0xFFFF0200u);
  ASSERT_NE(table, nullptr);
  EXPECT_NE(table->GetConstantByName(nullptr, "sBase"), nullptr);
  EXPECT_EQ(table->GetConstantByName(nullptr, "fGain"), nullptr) << "still a literal";
  table->Release();
  shader->Release();
  ID3DXBuffer* errors = nullptr;
  // A function's name can stand in for its handle. An unknown one fails with a message that
  // repeats the name.
  EXPECT_EQ(c->CompileShader("Missing", "ps_2_0", 0, &shader, &errors, nullptr), D3DXERR_INVALIDDATA);
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("Missing"), std::string::npos);
  errors->Release();
  // A count of 0 shows that the effects, tables and buffers made along the way left no reference
  // on the compiler.
  EXPECT_EQ(c->Release(), 0u);
}

TEST(EffectCompiler, BrokenSourcesAndFilesFailWithTheirMessages) {
  ID3DXEffectCompiler* c = nullptr;
  ID3DXBuffer* err = nullptr;
  // The undeclared name stands on the first of the two lines, hence the "memory(1," expected
  // below; "memory" takes the place of a file name for source passed as text.
  const char bad[] = "float4 f() : COLOR { return nope; }\ntechnique T { pass { PixelShader = compile ps_2_0 f(); } }";
  EXPECT_EQ(D3DXCreateEffectCompiler(bad, sizeof bad - 1, nullptr, nullptr, 0, &c, &err), D3DXERR_INVALIDDATA);
  EXPECT_EQ(c, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(err->GetBufferPointer())).find("memory(1,"), std::string::npos);
  err->Release();
  std::string file = std::string(FIXTURES_DIR) + "/hlsl/passes.fx";
  ASSERT_EQ(D3DXCreateEffectCompilerFromFileA(file.c_str(), nullptr, nullptr, 0, &c, nullptr), D3D_OK);
  ID3DXBuffer* binary = nullptr;
  EXPECT_EQ(c->CompileEffect(0, &binary, nullptr), D3D_OK);
  if (binary) binary->Release();
  c->Release();
  EXPECT_EQ(D3DXCreateEffectCompilerFromFileA("no/such/file.fx", nullptr, nullptr, 0, &c, nullptr), D3DXERR_INVALIDDATA);
}

TEST(EffectResources, AnEffectSourceOrBinaryInTheProgramsResourcesLoads) {
  // The script ties resource names to file names, and the contents are registered separately. It
  // can therefore mention effect.fxo before that binary exists.
  static const char kScript[] = "IDR_EFFECT RCDATA \"effect.fx\"\nIDR_BINARY RCDATA \"effect.fxo\"\n";
  winlin::resources::RegisterScript("fx_resources_test.rc", reinterpret_cast<const unsigned char*>(kScript),
                                    sizeof kScript - 1);
  winlin::resources::RegisterFile("fx_resources_test.rc", "effect.fx", reinterpret_cast<const unsigned char*>(kSource),
                                  sizeof kSource - 1);
  ID3DXEffectCompiler* c = nullptr;
  ASSERT_EQ(D3DXCreateEffectCompilerFromResourceA(nullptr, "IDR_EFFECT", nullptr, nullptr, 0, &c, nullptr), D3D_OK);
  ID3DXBuffer* binary = nullptr;
  ASSERT_EQ(c->CompileEffect(0, &binary, nullptr), D3D_OK);
  c->Release();
  // The binary is built from the first resource and then becomes the content of the second. Its
  // buffer is released after the loop, so the registered pointer stays valid during both loads.
  winlin::resources::RegisterFile("fx_resources_test.rc", "effect.fxo",
                                  static_cast<const unsigned char*>(binary->GetBufferPointer()), binary->GetBufferSize());
  StateDevice device;
  for (const char* name : {"IDR_EFFECT", "IDR_BINARY"}) {
    SCOPED_TRACE(name);
    ID3DXEffect* e = nullptr;
    // The same call takes source text and a compiled binary, telling them apart by content. The
    // null module stands for the program itself.
    ASSERT_EQ(D3DXCreateEffectFromResourceA(&device, nullptr, name, nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
    EXPECT_NE(e->GetTechniqueByName("T"), nullptr);
    e->Release();
  }
  binary->Release();
  ID3DXEffect* e = nullptr;
  EXPECT_EQ(D3DXCreateEffectFromResourceA(&device, nullptr, "IDR_NONE", nullptr, nullptr, 0, nullptr, &e, nullptr),
            D3DXERR_INVALIDDATA);
}

// The W calls of the family: a file under a name outside ASCII, resources by
// name and by number.
TEST(EffectResources, WideNamesOfFilesAndResources) {
  // The bytes C3 A9 are "é" in UTF-8. A hex escape runs on for as long as hex digits follow, so
  // the "t" and the "." are what end these; a letter from a to f there would be swallowed.
  std::string path = testing::TempDir() + "fx_wide_\xc3\xa9t\xc3\xa9.fx";  // "été"
  {
    // Binary mode writes the bytes unchanged, and the enclosing block closes the file before an
    // effect is loaded from it.
    std::ofstream f(path, std::ios::binary);
    f.write(kSource, sizeof kSource - 1);
  }
  std::wstring wide = winlin::Utf8ToWide(path.c_str());
  StateDevice device;
  ID3DXEffect* e = nullptr;
  ASSERT_EQ(D3DXCreateEffectFromFileW(&device, wide.c_str(), nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
  EXPECT_NE(e->GetTechniqueByName("T"), nullptr);
  e->Release();
  ASSERT_EQ(D3DXCreateEffectFromFileExW(&device, wide.c_str(), nullptr, nullptr, "fGain", 0, nullptr, &e, nullptr),
            D3DXERR_INVALIDDATA)
      << "fGain is not bound to a register, so it cannot be skipped";
  // The same call with no list of constants to skip succeeds, so the refusal above comes from the
  // list and not from the file.
  ASSERT_EQ(D3DXCreateEffectFromFileExW(&device, wide.c_str(), nullptr, nullptr, nullptr, 0, nullptr, &e, nullptr),
            D3D_OK);
  e->Release();
  ID3DXEffectCompiler* c = nullptr;
  ASSERT_EQ(D3DXCreateEffectCompilerFromFileW(wide.c_str(), nullptr, nullptr, 0, &c, nullptr), D3D_OK);
  c->Release();
  // With the file gone, the name that worked a moment ago must fail. A missing file gives
  // D3DXERR_INVALIDDATA, while a null name gives D3DERR_INVALIDCALL.
  std::remove(path.c_str());
  EXPECT_EQ(D3DXCreateEffectFromFileW(&device, wide.c_str(), nullptr, nullptr, 0, nullptr, &e, nullptr),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXCreateEffectCompilerFromFileW(wide.c_str(), nullptr, nullptr, 0, &c, nullptr), D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXCreateEffectFromFileW(&device, nullptr, nullptr, nullptr, 0, nullptr, &e, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateEffectCompilerFromFileW(nullptr, nullptr, nullptr, 0, &c, nullptr), D3DERR_INVALIDCALL);

  // Two entries share one file: one is found by its name, the other by the number 7.
  static const char kScript[] = "IDR_WIDE RCDATA \"wide.fx\"\n7 RCDATA \"wide.fx\"\n";
  winlin::resources::RegisterScript("fx_wide_test.rc", reinterpret_cast<const unsigned char*>(kScript),
                                    sizeof kScript - 1);
  winlin::resources::RegisterFile("fx_wide_test.rc", "wide.fx", reinterpret_cast<const unsigned char*>(kSource),
                                  sizeof kSource - 1);
  // MAKEINTRESOURCEW puts the number itself into the pointer value, so that element must not be
  // read as a string. The casts give both elements one type, which the braced list needs.
  for (LPCWSTR name : {static_cast<LPCWSTR>(L"IDR_WIDE"), static_cast<LPCWSTR>(MAKEINTRESOURCEW(7))}) {
    ASSERT_EQ(D3DXCreateEffectFromResourceW(&device, nullptr, name, nullptr, nullptr, 0, nullptr, &e, nullptr), D3D_OK);
    e->Release();
    ASSERT_EQ(D3DXCreateEffectFromResourceExW(&device, nullptr, name, nullptr, nullptr, nullptr, 0, nullptr, &e, nullptr),
              D3D_OK);
    e->Release();
    ASSERT_EQ(D3DXCreateEffectCompilerFromResourceW(nullptr, name, nullptr, nullptr, 0, &c, nullptr), D3D_OK);
    c->Release();
  }
  EXPECT_EQ(D3DXCreateEffectFromResourceW(&device, nullptr, L"IDR_NONE", nullptr, nullptr, 0, nullptr, &e, nullptr),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXCreateEffectCompilerFromResourceW(nullptr, L"IDR_NONE", nullptr, nullptr, 0, &c, nullptr),
            D3DXERR_INVALIDDATA);
}

}  // namespace
}  // namespace fxtest
