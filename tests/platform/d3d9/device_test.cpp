// The device's life: reference counts, reset with resources held, loss,
// state blocks and the states Get... returns.
#include "d3d9/testing.h"
#include "test_device.h"

using d3d9test::DeviceTest;

// AddRef and Release return the new count, so the test reads the counts through them. An AddRef
// made only to look is paired with a Release, or the later counts would be one too high.
TEST_F(DeviceTest, FinalReleaseCountsTheObjectsStillHeld) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // Asking for 0 levels gives the full chain: 8, 4, 2 and 1 pixels wide, so 4 levels.
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
  // A level keeps its texture alive; both hold the device.
  EXPECT_EQ(texture->Release(), 1u);
  device->SetTexture(0, texture);  // the device's own reference does not count
  // Three is the test's own reference, one for the texture and its level together, and this one.
  // Binding the texture to stage 0 added none.
  EXPECT_EQ(device->AddRef(), 3u);
  EXPECT_EQ(device->Release(), 2u);
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  // GetTexture hands out a counted reference. Releasing it leaves 1, which is the level still
  // holding its texture.
  EXPECT_EQ(bound->Release(), 1u);
  // The texture is still bound to stage 0, yet the count reaches 0 because the binding is not part
  // of it. The stage is emptied only afterwards.
  EXPECT_EQ(level->Release(), 0u);
  device->SetTexture(0, nullptr);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(device->AddRef(), 3u);  // ours, the back buffer's, this one
  device->Release();
  EXPECT_EQ(back->Release(), 0u);
}

// Two objects hold up the reset here, a default-pool render target and a state block. They are
// released one at a time, so each is shown to be enough to make Reset fail.
TEST_F(DeviceTest, ResetFailsWhileDefaultPoolResourcesAreHeld) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                  nullptr),
            D3D_OK);
  // This texture stays held across all three Reset calls. The last one succeeds, so a managed
  // resource does not hold up a reset.
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  IDirect3DStateBlock9* block = nullptr;
  ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
  // The new size goes into a copy, and the fixture's pp takes it over only once a Reset has
  // succeeded.
  D3DPRESENT_PARAMETERS resized = pp;
  resized.BackBufferWidth = 32;
  resized.BackBufferHeight = 16;
  EXPECT_EQ(device->Reset(&resized), D3DERR_INVALIDCALL);
  // A failed Reset is not without effect: the device worked before, and now reports that it needs
  // a reset until one succeeds.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(device->Reset(&resized), D3DERR_INVALIDCALL);  // the state block still holds up the reset
  EXPECT_EQ(block->Release(), 0u);
  ASSERT_EQ(device->Reset(&resized), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  pp = resized;
  // Managed resources survive; the back buffer has the new size; state is back to defaults.
  D3DSURFACE_DESC desc;
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  back->GetDesc(&desc);
  back->Release();
  EXPECT_EQ(desc.Width, 32u);
  EXPECT_EQ(desc.Height, 16u);
  D3DVIEWPORT9 vp;
  device->GetViewport(&vp);
  // Nobody set a viewport after the reset, so its width shows that Reset made it follow the new
  // back buffer.
  EXPECT_EQ(vp.Width, 32u);
  // Zero is not a cull mode, so a GetRenderState that wrote nothing would fail the comparison.
  DWORD cull = 0;
  device->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
  // (31, 15) is the last pixel of the 32 by 16 target, so the clear must have covered the new size
  // to its far corner.
  EXPECT_EQ(Pixel(ReadTarget(), 31, 15), 0x00ff00u);
  EXPECT_EQ(managed->Release(), 0u);
}

// Loss has two stages. While the screen is away even Reset fails; once it is back, the device
// stays unusable for Present until a Reset succeeds.
TEST_F(DeviceTest, LostDeviceReportsLostThenNotReset) {
  ASSERT_TRUE(winlin::d3d9::testing::SetScreenLost(device, true));
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
  // Drawing while lost succeeds and does nothing.
  device->BeginScene();
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  device->EndScene();
  winlin::d3d9::testing::SetScreenLost(device, false);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Getting the screen back is not enough: Present still answers with the lost code here, while
  // TestCooperativeLevel already says that a reset will do.
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Two blocks are compared: a recorded one that holds just the two states set between Begin and
// End, and a pixel-state one that takes a snapshot of a whole group. The order of the Set calls
// around them decides what each block holds.
TEST_F(DeviceTest, StateBlocksCaptureAndApply) {
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // Recording keeps the calls in the block and leaves the device alone.
  ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  IDirect3DStateBlock9* recorded = nullptr;
  ASSERT_EQ(device->EndStateBlock(&recorded), D3D_OK);
  DWORD value = 0;
  device->GetRenderState(D3DRS_SRCBLEND, &value);
  // The ZERO set during recording went into the block, so the device still has the SRCALPHA from
  // before it.
  EXPECT_EQ(value, DWORD(D3DBLEND_SRCALPHA));
  IDirect3DStateBlock9* pixel = nullptr;
  // The snapshot is taken before the recorded block is applied, so it holds SRCALPHA and LINEAR.
  // Created after Apply, it would hold ZERO and could not bring SRCALPHA back.
  ASSERT_EQ(device->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
  ASSERT_EQ(recorded->Apply(), D3D_OK);
  device->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, DWORD(D3DBLEND_ZERO));
  device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, DWORD(D3DTOP_ADD));
  // This and the next call move the device away from the snapshot, so the Apply below has one
  // state to restore and one to leave alone.
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // a vertex state: not in the pixel block
  ASSERT_EQ(pixel->Apply(), D3D_OK);
  device->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, DWORD(D3DBLEND_SRCALPHA));
  device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
  EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, DWORD(D3DCULL_CW));
  // Capture refreshes what the block holds, and only that.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
  // The recorded block held ZERO for SRCBLEND. Capture replaces it with the device's DESTCOLOR, so
  // the Apply after the change to ONE brings back DESTCOLOR.
  ASSERT_EQ(recorded->Capture(), D3D_OK);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  recorded->Apply();
  device->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, DWORD(D3DBLEND_DESTCOLOR));
  // No recording is open, so this fails. It must also leave the pointer as it was, because the
  // block is released through it on the next line.
  EXPECT_EQ(device->EndStateBlock(&recorded), D3DERR_INVALIDCALL);
  recorded->Release();
  pixel->Release();
}

TEST_F(DeviceTest, StatesAreStoredAndRangesChecked) {
  D3DMATRIX m{};
  m._11 = 2;
  m._22 = 3;
  m._33 = 4;
  m._44 = 1;
  ASSERT_EQ(device->SetTransform(D3DTS_WORLDMATRIX(5), &m), D3D_OK);
  D3DMATRIX out;
  ASSERT_EQ(device->GetTransform(D3DTS_WORLDMATRIX(5), &out), D3D_OK);
  EXPECT_EQ(out._22, 3.0f);
  // The matrix is diagonal, so the order of the product does not matter: _33 becomes 4 * 4 = 16.
  ASSERT_EQ(device->MultiplyTransform(D3DTS_WORLDMATRIX(5), &m), D3D_OK);
  device->GetTransform(D3DTS_WORLDMATRIX(5), &out);
  EXPECT_EQ(out._33, 16.0f);
  float c[8] = {1, 2, 3, 4, 5, 6, 7, 8}, back[8] = {};
  // Two registers of four floats starting at 222 fill 222 and 223, the last ones a pixel shader
  // has. Starting at 223, the same call would reach 224 and is refused as a whole.
  EXPECT_EQ(device->SetPixelShaderConstantF(222, c, 2), D3D_OK);
  EXPECT_EQ(device->SetPixelShaderConstantF(223, c, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetPixelShaderConstantF(222, back, 2), D3D_OK);
  // Element 7 is the fourth component of register 223, so both registers made the round trip.
  EXPECT_EQ(back[7], 8.0f);
  EXPECT_EQ(device->SetVertexShaderConstantF(255, c, 1), D3D_OK);
  // Pixel samplers run from 0 to 15. The vertex texture samplers have a separate range of numbers
  // further up, so the check cannot be a single upper limit.
  EXPECT_EQ(device->SetSamplerState(16, D3DSAMP_MAGFILTER, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
  EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, 0, 1};
  EXPECT_EQ(device->SetLight(3, &light), D3D_OK);
  EXPECT_EQ(device->LightEnable(3, TRUE), D3D_OK);
  BOOL enabled = FALSE;
  EXPECT_EQ(device->GetLightEnable(3, &enabled), D3D_OK);
  // Any nonzero BOOL means enabled, so the test does not ask for the exact value TRUE.
  EXPECT_NE(enabled, FALSE);
  // Light 3 was set but light 4 never was, and reading a light that was never set is an error.
  EXPECT_EQ(device->GetLight(4, &light), D3DERR_INVALIDCALL);
  D3DVIEWPORT9 tooBig{0, 0, 65, 64, 0, 1};
  EXPECT_EQ(device->SetViewport(&tooBig), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // outside a scene
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

// The buffers hold exactly one triangle: three vertices, and 6 bytes for three 16-bit indices. The
// vertices are never filled in, since only the return codes are checked.
TEST_F(DeviceTest, DrawsThatReadPastTheirBuffersFail) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(d3d9test::TLVertex), 0, d3d9test::kTLFvf, D3DPOOL_MANAGED, &vb,
                                       nullptr),
            D3D_OK);
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  uint16_t* indices = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&indices), 0), D3D_OK);
  indices[0] = 0;
  indices[1] = 1;
  indices[2] = 7;  // beyond the three vertices
  ib->Unlock();
  device->SetFVF(d3d9test::kTLFvf);
  device->SetStreamSource(0, vb, 0, sizeof(d3d9test::TLVertex));
  device->SetIndices(ib);
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  // Starting at vertex 1, the triangle needs vertices 1, 2 and 3, and the buffer ends at 2.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
  // The three indices fit their buffer and the call declares three vertices, so only the stored
  // value 7 can make it fail. The draw has to look at the index values.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL);  // 6 indices, 3 held
  device->EndScene();
  // The device lets go of both buffers before the test gives up its own references.
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

TEST_F(DeviceTest, ReferenceDeviceRendersOnOneThread) {
  EXPECT_GE(winlin::d3d9::testing::RasterThreads(device), 1);
  // Create fills the fixture's pointers anew, so the old objects have to be released first or they
  // would leak.
  device->Release();
  d3d->Release();
  Create(16, 16, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DDEVTYPE_REF);
  EXPECT_EQ(winlin::d3d9::testing::RasterThreads(device), 1);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff102030, 1.0f, 0);
  EXPECT_EQ(Pixel(ReadTarget(), 15, 15), 0x102030u);
}
