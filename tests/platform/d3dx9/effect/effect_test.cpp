// The effect runtime on a device that records its state: passes applying
// their states, parameters reaching their registers, Begin/End restoring.
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the platform macros
#endif
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "state_device.h"

namespace fxtest {
namespace {

// Runs effects against a device that records what it is told, then compares the recorded states,
// shaders and constants with what the effect should have sent. Tests of the fixture class share
// one effect file, loaded afresh for each test, while the others carry their source inline. The
// usual path is to set parameters, call Begin, enter a pass, read the device, and call End, after
// which the device should hold its earlier values unless saving was switched off. Registers are
// looked up in the shader bound at that moment, so a test has to ask for them while the pass is
// active.
std::string Fixture(const char* name) { return std::string(FIXTURES_DIR) + "/hlsl/" + name; }

// Gives each test its own recording device and an effect loaded from passes.fx. The effect is
// released in TearDown, before the device member it was created on is destroyed.
struct EffectTest : ::testing::Test {
  StateDevice device;
  ID3DXEffect* effect = nullptr;
  std::string errors;

  void SetUp() override {
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(&device, Fixture("passes.fx").c_str(), nullptr, nullptr, D3DXSHADER_DEBUG,
                                           nullptr, &effect, &err);
    // The text is copied out first, because the buffer's memory is gone after Release.
    if (err) {
      errors = static_cast<const char*>(err->GetBufferPointer());
      err->Release();
    }
    // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which is why
    // TearDown checks for a null effect.
    ASSERT_EQ(hr, D3D_OK) << errors;
  }
  void TearDown() override {
    if (effect) {
      // A test that keeps a reference to the effect fails here, even if its own checks passed.
      EXPECT_EQ(effect->Release(), 0u);
    }
  }
  // The register of a constant of the shader now set on the device.
  int Register(bool pixel, const char* name) {
    // Finds the register through the constant table inside the bound shader's bytecode, because
    // the compiler chooses registers and tests should not fix them. The result is -1 when no
    // shader is bound, when it has no table or when the name is not in it, so callers check for 0
    // or more before indexing with it.
    const std::vector<DWORD>* t = pixel ? device.PixelTokens() : device.VertexTokens();
    if (!t) return -1;
    ID3DXConstantTable* table = nullptr;
    if (FAILED(D3DXGetShaderConstantTable(t->data(), &table))) return -1;
    D3DXHANDLE h = table->GetConstantByName(nullptr, name);
    D3DXCONSTANT_DESC d{};
    // Passed in as room for one description; GetConstantDesc writes back how many it filled.
    UINT n = 1;
    int r = h && SUCCEEDED(table->GetConstantDesc(h, &d, &n)) ? static_cast<int>(d.RegisterIndex) : -1;
    table->Release();
    return r;
  }
};

TEST_F(EffectTest, DescribesTechniquesPassesParametersAndAnnotations) {
  D3DXEFFECT_DESC desc;
  ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Techniques, 2u);
  // Handles are checked before use, so that a missing technique fails here and not in a later
  // call.
  D3DXHANDLE t = effect->GetTechniqueByName("TShader");
  ASSERT_NE(t, nullptr);
  D3DXTECHNIQUE_DESC td;
  ASSERT_EQ(effect->GetTechniqueDesc(t, &td), D3D_OK);
  EXPECT_EQ(td.Passes, 3u);
  EXPECT_STREQ(td.Name, "TShader");
  D3DXHANDLE note = effect->GetAnnotationByName(t, "Description");
  // GetString hands out a pointer to the effect's own text, so nothing is freed here.
  LPCSTR text = nullptr;
  ASSERT_EQ(effect->GetString(note, &text), D3D_OK);
  EXPECT_STREQ(text, "three passes");
  D3DXHANDLE p2 = effect->GetPassByName(t, "P2");
  D3DXPASS_DESC pd;
  ASSERT_EQ(effect->GetPassDesc(p2, &pd), D3D_OK);
  EXPECT_NE(pd.pVertexShaderFunction, nullptr);
  EXPECT_NE(pd.pPixelShaderFunction, nullptr);
  // Looking up a pass by index and by name must give the same handle, so handles can be compared
  // directly.
  EXPECT_EQ(effect->GetPass(t, 0), effect->GetPassByName(t, "P0"));

  D3DXHANDLE wvp = effect->GetParameterBySemantic(nullptr, "WORLDVIEWPROJECTION");
  EXPECT_EQ(wvp, effect->GetParameterByName(nullptr, "mWVP"));
  D3DXPARAMETER_DESC d;
  ASSERT_EQ(effect->GetParameterDesc(wvp, &d), D3D_OK);
  // Four rows of four floats of 4 bytes each make the 64 bytes checked below.
  EXPECT_EQ(d.Class, D3DXPC_MATRIX_COLUMNS);
  EXPECT_EQ(d.Rows, 4u);
  EXPECT_EQ(d.Bytes, 64u);
  ASSERT_EQ(effect->GetParameterDesc(effect->GetParameterByName(nullptr, "vWeight"), &d), D3D_OK);
  EXPECT_EQ(d.Elements, 8u);
  D3DXHANDLE src = effect->GetParameterByName(nullptr, "SrcTex");
  // Starts at 0 so that the 2 has to come from the annotation. Annotations are read with the same
  // getters as parameters.
  INT level = 0;
  EXPECT_EQ(effect->GetInt(effect->GetAnnotationByName(src, "Level"), &level), D3D_OK);
  EXPECT_EQ(level, 2);
  // The getters take a parameter's name in place of a handle.
  ASSERT_EQ(effect->GetString("sName", &text), D3D_OK);
  EXPECT_STREQ(text, "terrain");
}

TEST_F(EffectTest, ValuesConvertBetweenTypesAndKeepTheirLayout) {
  D3DXVECTOR4 v;
  ASSERT_EQ(effect->GetVector("vCol", &v), D3D_OK);
  EXPECT_FLOAT_EQ(v.y, 0.5f);
  // The integer is converted, not copied bit by bit: 3 must read back as 3.0, while the bits of
  // the integer 3 taken as a float would be almost zero.
  EXPECT_EQ(effect->SetInt("fRayHeight", 3), D3D_OK);
  FLOAT f = 0;
  effect->GetFloat("fRayHeight", &f);
  EXPECT_FLOAT_EQ(f, 3.0f);
  BOOL b = FALSE;
  effect->SetFloat("bCull", 0.0f);
  effect->GetBool("bCull", &b);
  EXPECT_FALSE(b);
  D3DXVECTOR4 w[8];
  // The x of each vector is its own index, so element 3 must show x = 3 and a wrong stride would
  // show another number.
  for (int i = 0; i < 8; ++i) w[i] = D3DXVECTOR4(float(i), 0, 0, 1);
  ASSERT_EQ(effect->SetVectorArray("vWeight", w, 8), D3D_OK);
  D3DXHANDLE e3 = effect->GetParameterElement(effect->GetParameterByName(nullptr, "vWeight"), 3);
  effect->GetVector(e3, &v);
  EXPECT_FLOAT_EQ(v.x, 3.0f);
  // The name with a subscript leads to the same element handle as GetParameterElement.
  EXPECT_EQ(effect->GetParameterByName(nullptr, "vWeight[3]"), e3);

  D3DXMATRIX m, back, tr;
  // Filled with 0 to 15 along the rows, which makes _12 equal to 1 and _21 equal to 4. The
  // transposed copy must therefore have 4 in _12, and a getter that forgot to transpose would give
  // 1.
  for (int i = 0; i < 16; ++i) reinterpret_cast<float*>(&m)[i] = float(i);
  effect->SetMatrix("mWVP", &m);
  effect->GetMatrix("mWVP", &back);
  // Set and get must be exact inverses, however the parameter is laid out inside the effect.
  EXPECT_EQ(0, std::memcmp(&m, &back, sizeof m));
  effect->GetMatrixTranspose("mWVP", &tr);
  EXPECT_FLOAT_EQ(tr._12, m._21);
}

TEST_F(EffectTest, HandlesThatDoNotExistFailQuietly) {
  EXPECT_EQ(effect->GetParameterByName(nullptr, "vLightDir"), nullptr);
  EXPECT_EQ(effect->GetTechniqueByName("Missing"), nullptr);
  EXPECT_EQ(effect->SetFloat(nullptr, 1.0f), D3DERR_INVALIDCALL);
  // The failed lookup's null handle goes straight into the setter, which must return an error for
  // it and not crash.
  EXPECT_EQ(effect->SetMatrix(effect->GetParameterByName(nullptr, "vLightDir"), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTexture("NoSuchTexture", nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTechnique(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTexture("vCol", nullptr), D3DERR_INVALIDCALL);  // not a texture
  EXPECT_EQ(effect->Pass(0), D3DERR_INVALIDCALL);                      // not begun
}

TEST_F(EffectTest, PassesApplyStatesShadersAndSamplers) {
  // Values that pass 0 changes, put there first so that the restoring done by End can be seen.
  device.render[D3DRS_ZENABLE] = D3DZB_TRUE;
  device.render[D3DRS_CULLMODE] = D3DCULL_CCW;
  auto* tex = reinterpret_cast<IDirect3DBaseTexture9*>(0x1000);  // never dereferenced without AddRef
  (void)tex;
  ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("TShader")), D3D_OK);
  // Begin reports how many passes the current technique has, so the technique is chosen before it.
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 3u);
  ASSERT_EQ(effect->Pass(0), D3D_OK);
  EXPECT_EQ(device.render[D3DRS_ZENABLE], DWORD(D3DZB_FALSE));
  EXPECT_EQ(device.render[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  EXPECT_NE(device.vs, nullptr);
  // Pass 0 sets a vertex shader but leaves the pixel shader null; pass 1 is the one that brings
  // it.
  EXPECT_EQ(device.ps, nullptr);

  // Pass moves straight from one pass to the next, with no closing call between them as BeginPass
  // and EndPass would need.
  ASSERT_EQ(effect->Pass(1), D3D_OK);
  EXPECT_EQ(device.render[D3DRS_BLENDOP], DWORD(D3DBLENDOP_MAX));
  EXPECT_EQ(device.render[D3DRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(device.render[D3DRS_COLORWRITEENABLE], DWORD(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA));
  ASSERT_NE(device.ps, nullptr);
  // The sampler's states reach the stage the shader reads it from.
  int s = Register(true, "SrcSampler");
  ASSERT_GE(s, 0);
  // The recorder keys sampler states by stage and state. The stage is the register the compiler
  // gave SrcSampler, so it is looked up and not written as a number.
  EXPECT_EQ((device.sampler[std::make_pair(DWORD(s), DWORD(D3DSAMP_MINFILTER))]), DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ((device.sampler[std::make_pair(DWORD(s), DWORD(D3DSAMP_MAGFILTER))]), DWORD(D3DTEXF_POINT));
  EXPECT_EQ((device.sampler[std::make_pair(DWORD(s), DWORD(D3DSAMP_ADDRESSV))]), DWORD(D3DTADDRESS_WRAP));

  // Pass(n) sends parameter changes at once.
  effect->SetFloat("fRayHeight", 0.25f);
  // Asked for after Pass(1), because the lookup reads the pixel shader that pass has just bound.
  int c = Register(true, "fRayHeight");
  ASSERT_GE(c, 0);
  EXPECT_FLOAT_EQ(device.psConst[c][0], 0.25f);
  D3DXVECTOR4 off(0.5f, -0.5f, 0, 0);
  effect->SetVector("vOffset", &off);
  int vo = Register(false, "vOffset");
  ASSERT_GE(vo, 0);
  // Index 1 is the y component, where -0.5 was set; x holds +0.5, so a swapped order would show.
  EXPECT_FLOAT_EQ(device.vsConst[vo][1], -0.5f);

  ASSERT_EQ(effect->Pass(2), D3D_OK);
  // The cull mode of this pass follows bCull, which this test leaves at its initial value; another
  // test sets it to FALSE and gets D3DCULL_NONE.
  EXPECT_EQ(device.render[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
  EXPECT_EQ(device.render[D3DRS_SRCBLEND], 5u);
  ASSERT_EQ(effect->End(), D3D_OK);
  // End puts back what Begin found.
  EXPECT_EQ(device.render[D3DRS_ZENABLE], DWORD(D3DZB_TRUE));
  EXPECT_EQ(device.render[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
  // The test never set this state itself, so it has to return to the recorder's initial 0.
  EXPECT_EQ(device.render[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(device.vs, nullptr);
  EXPECT_EQ(device.ps, nullptr);
}

TEST_F(EffectTest, EndPutsBackTheShaderConstantsThePassesSet) {
  // The 7 is a value the effect does not send, so a register that holds something else was written
  // by a pass, and one that is 7 again was restored.
  for (auto& reg : device.vsConst) reg[0] = reg[1] = reg[2] = reg[3] = 7.0f;
  for (auto& reg : device.psConst) reg[0] = reg[1] = reg[2] = reg[3] = 7.0f;
  effect->SetTechnique("TShader");
  // Set before Begin, these values have no register yet; they reach the device when a pass that
  // uses them begins.
  effect->SetFloat("fRayHeight", 0.25f);
  D3DXVECTOR4 off(0.5f, -0.5f, 0, 0);
  effect->SetVector("vOffset", &off);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(1), D3D_OK);
  // The registers are kept in variables because End unbinds the shaders, and Register would then
  // return -1.
  int height = Register(true, "fRayHeight"), offset = Register(false, "vOffset");
  ASSERT_GE(height, 0);
  ASSERT_GE(offset, 0);
  EXPECT_FLOAT_EQ(device.psConst[height][0], 0.25f);
  EXPECT_FLOAT_EQ(device.vsConst[offset][1], -0.5f);
  effect->EndPass();
  ASSERT_EQ(effect->BeginPass(2), D3D_OK);
  int wvp = Register(false, "mWVP"), colour = Register(true, "vCol");
  ASSERT_GE(wvp, 0);
  ASSERT_GE(colour, 0);
  // The 0.5 is the y of vCol's initial value, since this test does not set vCol.
  EXPECT_FLOAT_EQ(device.psConst[colour][1], 0.5f);
  effect->EndPass();
  ASSERT_EQ(effect->End(), D3D_OK);
  EXPECT_FLOAT_EQ(device.psConst[height][0], 7.0f);
  EXPECT_FLOAT_EQ(device.vsConst[offset][1], 7.0f);
  EXPECT_FLOAT_EQ(device.psConst[colour][1], 7.0f);
  // A 4x4 matrix takes four registers, wvp to wvp + 3, and the whole run must be restored, not
  // just its start.
  for (int r = wvp; r < wvp + 4; ++r) EXPECT_FLOAT_EQ(device.vsConst[r][3], 7.0f) << "c" << r;

  // Told not to save shader state, End leaves the effect's constants.
  for (DWORD flags : {DWORD(D3DXFX_DONOTSAVESHADERSTATE), DWORD(D3DXFX_DONOTSAVESTATE)}) {
    // Put back to 7 because the previous round leaves 0.25 behind, which would let the second flag
    // pass without anything being sent.
    device.psConst[height][0] = 7.0f;
    ASSERT_EQ(effect->Begin(nullptr, flags), D3D_OK);
    ASSERT_EQ(effect->BeginPass(1), D3D_OK);
    effect->EndPass();
    ASSERT_EQ(effect->End(), D3D_OK);
    EXPECT_FLOAT_EQ(device.psConst[height][0], 0.25f) << flags;
  }
}

TEST_F(EffectTest, StateExpressionsFollowParametersAndBeginPassNeedsCommit) {
  effect->SetTechnique("TShader");
  // With this flag End restores nothing, which the last check of the test relies on.
  effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE);
  // The expression is evaluated when the pass begins, so bCull has to be changed before BeginPass
  // to count for it.
  effect->SetBool("bCull", FALSE);
  ASSERT_EQ(effect->BeginPass(2), D3D_OK);
  EXPECT_EQ(device.render[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
  // The matrix lands column by column in four registers.
  D3DXMATRIX m;
  // Filled with 1 to 16 along the rows, so the second column is 2, 6, 10, 14. After the commit,
  // register r + 1 must start with _12 = 2 and end with _42 = 14.
  for (int i = 0; i < 16; ++i) reinterpret_cast<float*>(&m)[i] = float(i + 1);
  effect->SetMatrix("mWVP", &m);
  int r = Register(false, "mWVP");
  ASSERT_GE(r, 0);
  EXPECT_NE(device.vsConst[r + 1][0], m._12);  // not yet committed
  // Neither this change nor the matrix has reached the device yet. After BeginPass, changes wait
  // for CommitChanges, which sends constants and evaluates state expressions again.
  effect->SetBool("bCull", TRUE);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  EXPECT_FLOAT_EQ(device.vsConst[r + 1][0], m._12);
  EXPECT_FLOAT_EQ(device.vsConst[r + 1][3], m._42);
  EXPECT_EQ(device.render[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
  // The uniform argument of the compile statement became a literal.
  EXPECT_EQ(Register(true, "$scale"), -1);
  EXPECT_EQ(effect->EndPass(), D3D_OK);
  // An arbitrary marker: if End restored the state, it would be overwritten.
  device.render[D3DRS_ZENABLE] = 7;
  EXPECT_EQ(effect->End(), D3D_OK);
  EXPECT_EQ(device.render[D3DRS_ZENABLE], 7u);  // nothing saved, nothing restored
}

TEST_F(EffectTest, ParameterBlocksReplayTheValuesSetWhileRecording) {
  effect->SetFloat("fRayHeight", 1.0f);
  ASSERT_EQ(effect->BeginParameterBlock(), D3D_OK);
  // The parameter is set twice while recording, and the later value, 3, is the one the block must
  // replay.
  effect->SetFloat("fRayHeight", 2.0f);
  effect->SetFloat("fRayHeight", 3.0f);
  effect->SetString("sName", "block");
  D3DXHANDLE block = effect->EndParameterBlock();
  ASSERT_NE(block, nullptr);
  // Changed after the recording has ended, so that 3 and "block" can come back only through
  // ApplyParameterBlock.
  effect->SetFloat("fRayHeight", 9.0f);
  effect->SetString("sName", "other");
  ASSERT_EQ(effect->ApplyParameterBlock(block), D3D_OK);
  FLOAT f = 0;
  effect->GetFloat("fRayHeight", &f);
  EXPECT_FLOAT_EQ(f, 3.0f);
  LPCSTR text = nullptr;
  effect->GetString("sName", &text);
  EXPECT_STREQ(text, "block");
  EXPECT_EQ(effect->DeleteParameterBlock(block), D3D_OK);
  // After deletion the handle must be refused. The line below covers the other misuse, ending a
  // block that was not begun, which gives null.
  EXPECT_EQ(effect->ApplyParameterBlock(block), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->EndParameterBlock(), nullptr);
}

// Stands in for the device as the receiver of a pass. It keeps the render states and counts the
// shader calls; the other setters accept their values and drop them, returning S_OK so that the
// pass goes on.
struct RecordingManager : ID3DXEffectStateManager {
  std::map<DWORD, DWORD> render;
  // Counts vertex and pixel shader calls together.
  int shaders = 0;
  // Starts at 1 for the test's own reference. Release only counts down and deletes nothing, which
  // lets the object live on the stack.
  ULONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP SetTransform(D3DTRANSFORMSTATETYPE, CONST D3DMATRIX*) override { return S_OK; }
  STDMETHODIMP SetMaterial(CONST D3DMATERIAL9*) override { return S_OK; }
  STDMETHODIMP SetLight(DWORD, CONST D3DLIGHT9*) override { return S_OK; }
  STDMETHODIMP LightEnable(DWORD, BOOL) override { return S_OK; }
  STDMETHODIMP SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    render[s] = v;
    return S_OK;
  }
  STDMETHODIMP SetTexture(DWORD, IDirect3DBaseTexture9*) override { return S_OK; }
  STDMETHODIMP SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return S_OK; }
  STDMETHODIMP SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return S_OK; }
  STDMETHODIMP SetNPatchMode(FLOAT) override { return S_OK; }
  STDMETHODIMP SetFVF(DWORD) override { return S_OK; }
  // The comma operator raises the count first and then yields S_OK as the value returned.
  STDMETHODIMP SetVertexShader(IDirect3DVertexShader9*) override { return ++shaders, S_OK; }
  STDMETHODIMP SetVertexShaderConstantF(UINT, CONST FLOAT*, UINT) override { return S_OK; }
  STDMETHODIMP SetVertexShaderConstantI(UINT, CONST INT*, UINT) override { return S_OK; }
  STDMETHODIMP SetVertexShaderConstantB(UINT, CONST BOOL*, UINT) override { return S_OK; }
  STDMETHODIMP SetPixelShader(IDirect3DPixelShader9*) override { return ++shaders, S_OK; }
  STDMETHODIMP SetPixelShaderConstantF(UINT, CONST FLOAT*, UINT) override { return S_OK; }
  STDMETHODIMP SetPixelShaderConstantI(UINT, CONST INT*, UINT) override { return S_OK; }
  STDMETHODIMP SetPixelShaderConstantB(UINT, CONST BOOL*, UINT) override { return S_OK; }
};

TEST_F(EffectTest, AStateManagerReceivesThePassInsteadOfTheDevice) {
  RecordingManager manager;
  ASSERT_EQ(effect->SetStateManager(&manager), D3D_OK);
  // The opposite of what pass 0 sets, so the check below would notice a state that went to the
  // device after all.
  device.render[D3DRS_ZENABLE] = D3DZB_TRUE;
  effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE);
  effect->Pass(0);
  EXPECT_EQ(manager.render[D3DRS_ZENABLE], DWORD(D3DZB_FALSE));
  EXPECT_EQ(device.render[D3DRS_ZENABLE], DWORD(D3DZB_TRUE));
  // Pass 0 makes two shader calls, although on a device it leaves just a vertex shader set and the
  // pixel shader null.
  EXPECT_EQ(manager.shaders, 2);
  effect->End();
  ID3DXEffectStateManager* got = nullptr;
  effect->GetStateManager(&got);
  EXPECT_EQ(got, &manager);
  // GetStateManager adds a reference for the caller, which has to be given back for the count at
  // the end to fit.
  got->Release();
  // The effect outlives this local manager, since TearDown releases it later. Detaching here makes
  // the effect drop its reference while the object still exists, and the count returns to 1.
  effect->SetStateManager(nullptr);
  EXPECT_EQ(manager.refs, 1u);
}

TEST_F(EffectTest, CloneKeepsValuesAndPoolsShareParameters) {
  // Changed before cloning, so the clone has to copy the current value and not the initial one
  // from the file.
  effect->SetFloat("fRayHeight", 4.0f);
  ID3DXEffect* clone = nullptr;
  ASSERT_EQ(effect->CloneEffect(&device, &clone), D3D_OK);
  FLOAT f = 0;
  clone->GetFloat("fRayHeight", &f);
  EXPECT_FLOAT_EQ(f, 4.0f);
  // The clone is a separate object with its own count; TearDown still expects the first effect to
  // reach 0.
  clone->Release();

  const char* src = "shared float4 gColour = {1, 2, 3, 4}; float4 PS() : COLOR { return gColour; }"
                    "technique T { pass { PixelShader = compile ps_2_0 PS(); } }";
  ID3DXEffectPool* pool = nullptr;
  ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
  ID3DXEffect* a = nullptr;
  ID3DXEffect* b = nullptr;
  // Both effects must be created with the same pool, as that is what joins their shared
  // parameters.
  ASSERT_EQ(D3DXCreateEffect(&device, src, UINT(strlen(src)), nullptr, nullptr, 0, pool, &a, nullptr), D3D_OK);
  ASSERT_EQ(D3DXCreateEffect(&device, src, UINT(strlen(src)), nullptr, nullptr, 0, pool, &b, nullptr), D3D_OK);
  // Differs from the initial {1, 2, 3, 4} in its x, so reading 9 through b proves that the value
  // set through a is the one b sees.
  D3DXVECTOR4 v(9, 8, 7, 6), got;
  a->SetVector("gColour", &v);
  b->GetVector("gColour", &got);
  EXPECT_FLOAT_EQ(got.x, 9.0f);
  D3DXPARAMETER_DESC d;
  b->GetParameterDesc("gColour", &d);
  EXPECT_TRUE(d.Flags & D3DX_PARAMETER_SHARED);
  a->Release();
  b->Release();
  pool->Release();
}

TEST(EffectAsm, AssemblyShadersAndConstantStates) {
  StateDevice device;
  // Covers shaders written as assembly, inline and through a parameter, and states that write
  // constant registers directly. No constant table is involved here, so the tests below can name
  // registers by number.
  const char* src = R"(
    float4 vColour = {0.5, 0.25, 1, 1};
    float4x4 mRows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    PixelShader tinted = asm {
      ps_2_0
      mov oC0, c3
    };
    technique T {
      pass {
        VertexShader = asm { vs_1_1
                             dcl_position v0
                             mov oPos, v0 };
        PixelShader = (tinted);
        PixelShaderConstantF[3] = (vColour);
        VertexShaderConstant4[8] = (mRows);
        PixelShaderConstant1[5] = (mRows);
        VertexShaderConstantB[2] = TRUE;
        PixelShaderConstantI[1] = (int4(3, 2, 1, 0));
        FVF = XYZ | NORMAL | TEX1;
        ColorOp[1] = Modulate;
      }
    })";
  ID3DXEffect* e = nullptr;
  ID3DXBuffer* err = nullptr;
  HRESULT hr = D3DXCreateEffect(&device, src, UINT(strlen(src)), nullptr, nullptr, 0, nullptr, &e, &err);
  // The messages are copied before the buffer is released, so a failed creation can still print
  // them.
  std::string text = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
  if (err) err->Release();
  ASSERT_EQ(hr, D3D_OK) << text;
  // A program's own value in a register the pass writes; the end of the test expects it back.
  device.psConst[3][1] = 9.0f;
  e->Begin(nullptr, 0);
  ASSERT_EQ(e->Pass(0), D3D_OK);
  EXPECT_NE(device.vs, nullptr);
  EXPECT_NE(device.ps, nullptr);
  EXPECT_FLOAT_EQ(device.psConst[3][1], 0.25f);
  // The numbered forms set that many registers.
  EXPECT_FLOAT_EQ(device.vsConst[8][0], 1.0f);
  // VertexShaderConstant4[8] writes the four registers c8 to c11. The matrix's rows hold 1 to 16
  // in order, so c8 starts with 1 and the last component of c11 is 16.
  EXPECT_FLOAT_EQ(device.vsConst[11][3], 16.0f);
  EXPECT_FLOAT_EQ(device.psConst[5][3], 4.0f);
  // PixelShaderConstant1[5] writes a single register: c5 takes the first row, 1 to 4, and c6 keeps
  // its 0 although the matrix has more rows.
  EXPECT_FLOAT_EQ(device.psConst[6][0], 0.0f);
  EXPECT_EQ(device.vsBool[2], TRUE);
  // int4(3, 2, 1, 0) goes into i1, so its x is 3 and its z is 1.
  EXPECT_EQ(device.psInt[1][0], 3);
  EXPECT_EQ(device.psInt[1][2], 1);
  EXPECT_EQ((device.stage[std::make_pair(DWORD(1), DWORD(D3DTSS_COLOROP))]), DWORD(D3DTOP_MODULATE));
  e->End();
  // The test set nothing here before Begin, so End brings back the recorder's initial zero, and
  // likewise for the boolean and integer registers.
  EXPECT_FLOAT_EQ(device.vsConst[11][3], 0.0f);
  EXPECT_EQ(device.vsBool[2], FALSE);
  EXPECT_EQ(device.psInt[1][0], 0);
  EXPECT_FLOAT_EQ(device.psConst[3][1], 9.0f);  // the constant state is put back too
  e->Release();
  // A broken asm block names the line.
  const char* bad = "technique T { pass { VertexShader = asm { vs_2_0\n  frobnicate r0\n }; } }";
  hr = D3DXCreateEffect(&device, bad, UINT(strlen(bad)), nullptr, nullptr, 0, nullptr, &e, &err);
  EXPECT_TRUE(FAILED(hr));
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(err->GetBufferPointer())).find("memory(2,"), std::string::npos)
      << static_cast<const char*>(err->GetBufferPointer());
  err->Release();
}

TEST(EffectSkipConstants, SkippedConstantsAreLeftToTheProgram) {
  StateDevice device;
  const char* src = R"(float4 vSkipped : register(c10);
float4 vSent;
float4 PS() : COLOR { return vSkipped + vSent; }
technique T { pass { PixelShader = compile ps_2_0 PS(); } })";
  // Creates an effect with a given skip list. The messages come back as a string, empty when there
  // were none, and on success the caller owns the effect.
  auto create = [&](const char* skip, ID3DXEffect** e, std::string* text) {
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXCreateEffectEx(&device, src, UINT(strlen(src)), nullptr, nullptr, skip, 0, nullptr, e, &err);
    *text = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
    if (err) err->Release();
    return hr;
  };
  ID3DXEffect* e = nullptr;
  std::string text;
  // Names are separated by semicolons, and spaces around them are ignored. An unknown name brings
  // a warning, not a failure.
  ASSERT_EQ(create(" vSkipped ; vMissing", &e, &text), D3D_OK) << text;
  EXPECT_NE(text.find("warning X3582: 'vMissing' of the constants to skip is not a parameter of the effect"),
            std::string::npos)
      << text;
  for (float& f : device.psConst[10]) f = 7.0f;
  D3DXVECTOR4 skipped(1, 2, 3, 4), sent(0.5f, 0.5f, 0.5f, 0.5f);
  // A skipped constant can still be set as a parameter; its value is simply not sent to c10 when
  // the pass starts.
  e->SetVector("vSkipped", &skipped);
  e->SetVector("vSent", &sent);
  e->Begin(nullptr, 0);
  ASSERT_EQ(e->Pass(0), D3D_OK);
  EXPECT_FLOAT_EQ(device.psConst[10][0], 7.0f);  // the program's value stays
  bool sentFound = false;
  // The register of vSent is the compiler's choice, so the first 32 are searched for its 0.5,
  // leaving out c10, which belongs to the skipped constant.
  for (int r = 0; r < 32; ++r) sentFound = sentFound || (r != 10 && device.psConst[r][0] == 0.5f);
  EXPECT_TRUE(sentFound);
  e->End();
  // A clone skips the same constants.
  ID3DXEffect* clone = nullptr;
  ASSERT_EQ(e->CloneEffect(&device, &clone), D3D_OK);
  // The clone is given the value as well, so c10 staying at 7 means that the clone holds the send
  // back, not that it has nothing to send.
  clone->SetVector("vSkipped", &skipped);
  clone->Begin(nullptr, 0);
  clone->Pass(0);
  EXPECT_FLOAT_EQ(device.psConst[10][0], 7.0f);
  clone->End();
  clone->Release();
  e->Release();
  // The program can only know the register of a constant bound to one.
  EXPECT_EQ(create("vSent", &e, &text), D3DXERR_INVALIDDATA);
  EXPECT_NE(text.find("memory(2,8): error X3581: 'vSent' is a constant to skip, so it must be bound to a register "
                      "with register(c#)"),
            std::string::npos)
      << text;
}

TEST(EffectErrors, BrokenEffectsReportEveryErrorWithItsPlace) {
  StateDevice device;
  struct Case {
    // Creating an effect from this text must fail.
    const char* source;
    const char* expected;  // a line of the error text
  };
  // Places are written as (line,column), both counted from 1. In the second case "technique T {
  // pass { CullMode = " is 32 characters long, so Sideways is reported at (1,33). Changing the
  // spacing of a source moves the numbers expected for it.
  const Case cases[] = {
      {"float4 PS() : COLOR { return 1; }\ntechnique T { pass { PixelShader = compile ps_2_0 PX(); } }",
       "memory(2,51): error X3004: undeclared identifier 'PX'"},
      {"technique T { pass { CullMode = Sideways; } }", "memory(1,33): error X3004: 'Sideways' is not a value of state 'CullMode'"},
      {"technique T { pass { Bogus = 1; } }", "memory(1,22): error X3004: 'Bogus' is not a known state"},
      {"float4 PS() : COLOR { return undefinedThing; }\ntechnique T { pass { PixelShader = compile ps_2_0 PS(); } }",
       "memory(1,30): error X3004: undeclared identifier 'undefinedThing'"},
      {"float4 VS() : POSITION { return 0; }\ntechnique T { pass { PixelShader = compile ps_2_0 VS(); } }",
       "error X4541: pixel shader must write COLOR0 or DEPTH"},
  };
  for (const Case& c : cases) {
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXCreateEffect(&device, c.source, UINT(strlen(c.source)), nullptr, nullptr, 0, nullptr, &e, &err);
    EXPECT_TRUE(FAILED(hr)) << c.source;
    EXPECT_EQ(e, nullptr);
    // Fatal, because the text is read through this pointer next.
    ASSERT_NE(err, nullptr) << c.source;
    std::string text = static_cast<const char*>(err->GetBufferPointer());
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    err->Release();
  }
  // A missing file: a failure and no error text; the debugger output names
  // the file.
  ID3DXEffect* e = nullptr;
  // Starts as a pointer that is not null and is not to be used, so the null expected at the end
  // shows that the call itself cleared it.
  ID3DXBuffer* err = reinterpret_cast<ID3DXBuffer*>(1);
  // Has to start before the call, since the message naming the file is read from stderr;
  // GetCapturedStderr ends the capture.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(FAILED(D3DXCreateEffectFromFileA(&device, "no/such/file.fx", nullptr, nullptr, 0, nullptr, &e, &err)));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no/such/file.fx: cannot open the file"), std::string::npos);
  EXPECT_EQ(err, nullptr);
}

}  // namespace
}  // namespace fxtest
