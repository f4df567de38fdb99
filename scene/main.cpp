// The terrain demo: the scene object, its direction table and the program
// entry.
#include <math.h>
#include <new>

#include <windows.h>
#include <commctrl.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>

#include "scene/scene_app.h"

namespace {

// pi / 16 in single precision: the angle between neighbouring directions.
const FLOAT kDirStep = D3DX_PI / 16;

// The trace names this file as the source of the scene's load failures.
const CHAR kSourceFile[] = "main.cpp";

// Side of the square height and cover targets. ComputeCoverMaps divides by a literal 512.0, which
// makes one ray step exactly one texel long at this size, so the two have to change together.
const UINT kTargetSize = 512;
// One less than the target size: the longest ray offset is 511/512 of the target, just short of
// its full width.
const UINT kRaySteps = 511;

// The full-target quad of the ray steps.
struct RayVertex {
  FLOAT x, y, z;
  FLOAT u, v;
};
// The format fixes the field order: position first, then one texture coordinate pair. Reordering
// RayVertex without changing this makes the device misread the vertices.
const DWORD kRayVertexFvf = D3DFVF_XYZ | D3DFVF_TEX1;

// A thumbnail in screen space.
struct ThumbVertex {
  FLOAT x, y, z, rhw;
  FLOAT u, v;
};
// XYZRHW marks the positions as already transformed, so x and y are taken as pixels and no matrix
// applies to them.
const DWORD kThumbVertexFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Filled before the entry runs and never changed afterwards.
struct DirTableInit {
  // The angle is k steps of pi / 16, so 32 entries make one full turn and entry 31 lies one step
  // before entry 0. For example, k = 8 gives pi / 2, about (0, 1).
  DirTableInit() {
    for (int k = 0; k < 32; k++) {
      FLOAT a = (FLOAT)k * kDirStep;
      dirTable[k].x = (FLOAT)cos((double)a);
      dirTable[k].y = (FLOAT)sin((double)a);
    }
  }
} dirTableInit;

// The effect applies a pass with Pass(n). Parameters set while a pass is
// applied (the subset's texture, the ray step's offset) are committed before
// each draw, so that they reach the device whether or not the effect applies
// them at the draw itself. The D3DX releases of other SDKs bracket a pass
// with BeginPass/EndPass instead.
inline void ApplyPass(LPD3DXEFFECT pEffect, UINT pass) {
#if defined(_WIN32)
  // Needs an enclosing Begin on the effect, and LeavePass must follow before another pass is
  // applied or End is called.
  pEffect->BeginPass(pass);
#else
  pEffect->Pass(pass);
#endif
}
inline void LeavePass(LPD3DXEFFECT pEffect) {
#if defined(_WIN32)
  pEffect->EndPass();
#else
  (void)pEffect;
#endif
}
// Parameters set after ApplyPass reach the device through this call, so it belongs between the
// last Set call and the draw.
inline void CommitPass(LPD3DXEFFECT pEffect) { pEffect->CommitChanges(); }

// Clearing the pointer makes a second call harmless and lets the cleanup methods run after a
// creation sequence that stopped half way.
template <class T>
void SafeRelease(T*& p) {
  if (p != NULL) {
    p->Release();
    p = NULL;
  }
}

}  // namespace

// Index k means the same direction in ComputeCoverMaps, which draws its map, and in
// ComputeLightWeights, which weighs it. Changing the order or the count affects both, along with
// the packing of four directions to a texture.
DirEntry dirTable[32];

CSceneApp::CSceneApp()
    : pMesh(NULL),
      pEffect(NULL),
      hTechnique(NULL),
      hWVP(NULL),
      hCol(NULL),
      hLightDir(NULL),
      hSrcTex(NULL),
      pDepthSurface(NULL),
      pHeightTexture(NULL),
      pHeightSurface(NULL),
      bLoading(TRUE),
      pFont(NULL),
      fAngleX(-0.5f),
      fAngleY(0.0f),
      fDistance(13.0f) {
  // InvalidateDeviceResources tests these pointers before releasing them, so they must be null
  // until RestoreDeviceResources fills them.
  for (int i = 0; i < 8; i++) {
    pCoverTextures[i] = NULL;
    pCoverSurfaces[i] = NULL;
  }
  ZeroMemory(&keys, sizeof(keys));
  // A failed allocation leaves a null pointer instead of throwing. The constructor cannot return
  // an error, so InitScene reports it later.
  pMesh = new (std::nothrow) CMeshObject("CD3DFile_Mesh");
  pFont = new (std::nothrow) CTextFont("Arial", 12, FontBold);

  // These settings are in place before WinMain calls Create on the object.
  windowTitle = "main";
  createWidth = 512;
  createHeight = 512;
  enumerator.wantsDepthBuffer = true;
  showCursorFullscreen = false;
  startFullscreen = false;
}

// When Create fails before the window exists there is no shutdown sequence:
// the mesh and font objects are then deleted here.
CSceneApp::~CSceneApp() { ShutdownScene(); }

HRESULT CSceneApp::CheckDeviceCaps(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT) {
  // Shader version codes grow with the version, so a plain comparison works: a device with pixel
  // shader 1.4 is refused, one with 2.0 or 3.0 passes.
  if (caps->PixelShaderVersion < D3DPS_VERSION(2, 0)) return E_FAIL;
  // Vertex shader support in hardware matters only when the device processes vertices itself; with
  // software vertex processing the runtime runs the shader on the CPU, so a card without any is
  // accepted.
  if (caps->VertexShaderVersion < D3DVS_VERSION(1, 1) && (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) == 0)
    return E_FAIL;
  return S_OK;
}

HRESULT CSceneApp::InitScene() {
  // SendMessageA returns after the message has been handled, so the loading text is drawn while
  // bLoading is still TRUE. Clearing the flag first would suppress it.
  SendMessageA(window, WM_PAINT, 0, 0);
  bLoading = FALSE;
  // The scene cannot run without its terrain and overlay objects.
  if (pMesh == NULL || pFont == NULL) return E_OUTOFMEMORY;
  return S_OK;
}

LRESULT CSceneApp::HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class still receives the message afterwards, so the loading text is an addition to
  // the normal paint handling and not a replacement for it.
  if (message == WM_PAINT && bLoading) {
    // The device does not exist yet: say so with GDI.
    HDC hDC = GetDC(hWnd);
    CHAR strMsg[MAX_PATH];
    wsprintfA(strMsg, "Loading... Please wait");
    RECT rct;
    GetClientRect(hWnd, &rct);
    DrawTextA(hDC, strMsg, -1, &rct, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ReleaseDC(hWnd, hDC);
  }
  return CAppShell::HandleMessage(hWnd, message, wParam, lParam);
}

HRESULT CSceneApp::CreateDeviceResources() {
  HRESULT hr;
  if (pMesh == NULL) return E_OUTOFMEMORY;

  // Creates what lasts across a device reset: the mesh, the effect and the font. Objects in the
  // default pool are made in RestoreDeviceResources instead.
  hr = pMesh->Create(device, "map.x");
  if (FAILED(hr)) {
    DXTraceA(kSourceFile, (DWORD)__LINE__, hr, "Load BG", FALSE);
    return hr;
  }

  LPD3DXBUFFER pErr = NULL;
  hr = D3DXCreateEffectFromFileA(device, "hlsl.fx", NULL, NULL, D3DXSHADER_DEBUG, NULL, &pEffect, &pErr);
  if (FAILED(hr)) {
    // A null effect is the signal the drawing methods test for, so the failure path makes sure of
    // it.
    pEffect = NULL;
    // On a compile error the buffer holds the compiler's text; it can be null for other failures,
    // such as a file that cannot be opened.
    if (pErr != NULL) MessageBoxA(NULL, (LPCSTR)pErr->GetBufferPointer(), "ERROR", MB_OK);
    SafeRelease(pErr);
    DXTraceA(kSourceFile, (DWORD)__LINE__, hr, "CreateEffectFromFile", FALSE);
    return hr;
  }
  // Warnings of a successful compilation are not shown.
  SafeRelease(pErr);

  // The handles belong to this effect object. They stay usable across a reset, because the effect
  // is kept then, and end when DestroyDeviceResources releases it.
  hTechnique = pEffect->GetTechniqueByName("TShader");
  hWVP = pEffect->GetParameterByName(NULL, "mWVP");
  hCol = pEffect->GetParameterByName(NULL, "vCol");
  hLightDir = pEffect->GetParameterByName(NULL, "vLightDir");
  hSrcTex = pEffect->GetParameterByName(NULL, "SrcTex");

  if (pFont != NULL) pFont->CreateDeviceResources(device);
  return S_OK;
}

// Runs for a new device and again after a reset. On a failure part way, what was already created
// stays in the members, where InvalidateDeviceResources can release it.
HRESULT CSceneApp::RestoreDeviceResources() {
  if (pMesh != NULL) pMesh->RestoreDeviceResources(device);

  D3DMATERIAL9 mtrl;
  ZeroMemory(&mtrl, sizeof(mtrl));
  mtrl.Diffuse.r = mtrl.Ambient.r = 1.0f;
  mtrl.Diffuse.g = mtrl.Ambient.g = 0.0f;
  mtrl.Diffuse.b = mtrl.Ambient.b = 0.0f;
  mtrl.Diffuse.a = mtrl.Ambient.a = 1.0f;
  device->SetMaterial(&mtrl);

  device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);

  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

  D3DXMatrixIdentity(&matWorld);
  D3DXVECTOR3 vFromPt(0.0f, 0.0f, -5.0f);
  D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&matView, &vFromPt, &vLookatPt, &vUpVec);
  // UpdateFrame rebuilds the world and view matrices but not the projection, so a new back buffer
  // shape takes effect here. A 640 by 480 buffer gives an aspect of about 1.333.
  FLOAT fAspect = (FLOAT)((double)backBufferDesc.Width / (double)backBufferDesc.Height);
  D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, fAspect, 1.0f, 100.0f);

  if (pFont != NULL) pFont->RestoreDeviceResources();

  if (FAILED(device->CreateDepthStencilSurface(kTargetSize, kTargetSize, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                               &pDepthSurface, NULL)))
    return E_FAIL;
  if (FAILED(device->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                   D3DPOOL_DEFAULT, &pHeightTexture, NULL)))
    return E_FAIL;
  if (FAILED(pHeightTexture->GetSurfaceLevel(0, &pHeightSurface))) return E_FAIL;
  for (int i = 0; i < 8; i++) {
    if (FAILED(device->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &pCoverTextures[i], NULL)))
      return E_FAIL;
    if (FAILED(pCoverTextures[i]->GetSurfaceLevel(0, &pCoverSurfaces[i]))) return E_FAIL;
  }

  // The effect has to be told of the reset before it is used again, so this precedes
  // ComputeCoverMaps. It pairs with OnLostDevice in InvalidateDeviceResources.
  if (pEffect != NULL) pEffect->OnResetDevice();

  // Default pool targets lose their contents with the device, so the maps are computed again after
  // each restoration. RenderFrame then just samples them.
  ComputeCoverMaps();
  return S_OK;
}

// Callers must have a pass applied and a non-null effect. The same method serves the height pass
// and the final picture; the applied pass decides what the shaders write.
void CSceneApp::DrawTerrain() {
  // A mesh without its device copy (a failed restoration) draws nothing.
  if (pMesh == NULL || pMesh->pDeviceMesh == NULL) return;
  for (DWORD i = 0; i < pMesh->materialCount; i++) {
    // Subset i goes with texture i. The commit is needed because the texture changes while the
    // pass is already applied.
    pEffect->SetTexture(hSrcTex, pMesh->pTextureList != NULL ? pMesh->pTextureList[i] : NULL);
    CommitPass(pEffect);
    pMesh->pDeviceMesh->DrawSubset(i);
  }
}

// Works in two stages: pass 0 draws the terrain into the height target, then pass 1 reads that
// target and builds one cover channel per direction. The caller's targets and viewport are put
// back at the end.
void CSceneApp::ComputeCoverMaps() {
  if (FAILED(device->BeginScene())) return;

  IDirect3DSurface9* pOldBackBuffer = NULL;
  IDirect3DSurface9* pOldZBuffer = NULL;
  D3DVIEWPORT9 oldViewport;
  // Both getters add a reference, which is why the saved surfaces are released after being set
  // again. A reference left over would make a later device reset fail.
  device->GetRenderTarget(0, &pOldBackBuffer);
  device->GetDepthStencilSurface(&pOldZBuffer);
  device->GetViewport(&oldViewport);

  if (pEffect != NULL) {
    pEffect->SetTechnique(hTechnique);
    pEffect->Begin(NULL, 0);

    // The terrain's height, seen from above, with no depth buffer.
    device->SetRenderTarget(0, pHeightSurface);
    device->SetDepthStencilSurface(NULL);
    D3DVIEWPORT9 viewport = {0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->Clear(0, NULL, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0L);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ApplyPass(pEffect, 0);
    DrawTerrain();
    LeavePass(pEffect);

    // 511 steps of a ray in each of the 32 directions over the whole target;
    // blending keeps the largest value each texel receives.
    RayVertex Vertex[4] = {
        {-1.0f, -1.0f, 0.1f, 0.0f, 1.0f},
        {1.0f, -1.0f, 0.1f, 1.0f, 1.0f},
        {1.0f, 1.0f, 0.1f, 1.0f, 0.0f},
        {-1.0f, 1.0f, 0.1f, 0.0f, 0.0f},
    };
    device->SetFVF(kRayVertexFvf);
    // The height surface is still the render target at this point. The loop binds a cover surface
    // before its first draw, so the texture is not read and written by the same draw.
    pEffect->SetTexture(hSrcTex, pHeightTexture);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ApplyPass(pEffect, 1);

    // Direction k goes to channel k mod 4 of cover map k div 4.
    for (int k = 0; k < 32; k++) {
      // Four directions share a target, so it is bound and cleared at the first of them alone;
      // clearing at each k would erase the channels already drawn.
      if (k % 4 == 0) {
        device->SetRenderTarget(0, pCoverSurfaces[k / 4]);
        device->Clear(0, NULL, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0L);
      }
      // Bits 0 to 3 stand for red, green, blue and alpha. Direction 5, for example, writes green
      // of cover map 1, which matches weights[1].y in ComputeLightWeights.
      device->SetRenderState(D3DRS_COLORWRITEENABLE, 1u << (k % 4));
      for (UINT j = 1; j <= kRaySteps; j++) {
        // The ray climbs 10/512 per texel, with a small bias on top: about 0.0196 at step 1 and
        // 9.9806 at step 511. The offset below moves by the same j, so height and distance stay in
        // step.
        FLOAT fRayHeight = (FLOAT)(j * 10.0 / 512.0 + 0.0001);
        pEffect->SetFloat("fRayHeight", fRayHeight);
        D3DXVECTOR4 vOffset((FLOAT)(j * (double)dirTable[k].x / 512.0), (FLOAT)(j * (double)dirTable[k].y / 512.0),
                            0.0f, 0.0f);
        pEffect->SetVector("vOffset", &vOffset);
        CommitPass(pEffect);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, Vertex, sizeof(RayVertex));
      }
    }

    // RenderFrame relies on these values. After the last direction only alpha is writable, so
    // without the full mask the scene would lose its colours.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x0F);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    LeavePass(pEffect);
    pEffect->End();
  }

  device->SetRenderTarget(0, pOldBackBuffer);
  device->SetDepthStencilSurface(pOldZBuffer);
  // Setting render target 0 resets the viewport to the whole surface, so the saved viewport has to
  // be restored after the target.
  device->SetViewport(&oldViewport);
  SafeRelease(pOldBackBuffer);
  SafeRelease(pOldZBuffer);
  device->EndScene();
}

KeyState& CSceneApp::ReadKeys(KeyState& state) {
  // The high bit means the key is down now. Testing active as well keeps the scene still while the
  // user types in another window.
  state.bKeyUp = (active && (GetAsyncKeyState(VK_UP) & 0x8000)) ? 1 : 0;
  state.bKeyDown = (active && (GetAsyncKeyState(VK_DOWN) & 0x8000)) ? 1 : 0;
  state.bKeyLeft = (active && (GetAsyncKeyState(VK_LEFT) & 0x8000)) ? 1 : 0;
  state.bKeyRight = (active && (GetAsyncKeyState(VK_RIGHT) & 0x8000)) ? 1 : 0;
  state.bKeyZ = (active && (GetAsyncKeyState('Z') & 0x8000)) ? 1 : 0;
  state.bKeyX = (active && (GetAsyncKeyState('X') & 0x8000)) ? 1 : 0;
  return state;
}

HRESULT CSceneApp::UpdateFrame() {
  FLOAT e = elapsedTime;
  ReadKeys(keys);

  // Opposite keys held together cancel out. Scaling by the elapsed time makes the turning speed
  // independent of the frame rate.
  if (keys.bKeyLeft && !keys.bKeyRight) fAngleY += e;
  if (keys.bKeyRight && !keys.bKeyLeft) fAngleY -= e;
  if (keys.bKeyUp && !keys.bKeyDown) fAngleX += e;
  if (keys.bKeyDown && !keys.bKeyUp) fAngleX -= e;

  D3DXMATRIX matRotX, matRotY;
  D3DXMatrixRotationX(&matRotX, fAngleX);
  D3DXMatrixRotationY(&matRotY, fAngleY);
  // With row vectors the left matrix applies first: the terrain turns about its own vertical axis
  // and is then tilted about the viewer's horizontal one. Swapping them would make the turn axis
  // fixed to the viewer.
  D3DXMatrixMultiply(&matWorld, &matRotY, &matRotX);

  if (keys.bKeyZ && !keys.bKeyX) fDistance += e;
  if (keys.bKeyX && !keys.bKeyZ) fDistance -= e;

  D3DXVECTOR3 vFromPt(0.0f, 0.0f, -fDistance);
  D3DXVECTOR3 vLookatPt(0.0f, 0.3f, 0.0f);
  D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&matView, &vFromPt, &vLookatPt, &vUpVec);
  return S_OK;
}

void CSceneApp::ComputeLightWeights(FLOAT t, D3DXVECTOR4 weights[8]) {
  // The light turns at half a radian per second.
  FLOAT phi = (FLOAT)fmod((double)t * 0.5, (double)6.2831854820251465);
  // Sine is in x and cosine in y, so the light starts at table entry 8 and moves towards lower
  // indices. At t = 0 direction 8 has excess 1 - 0.9808 = 0.0192 and takes practically all the
  // weight, in weights[2].x.
  FLOAT dir[2] = {(FLOAT)sin((double)phi), (FLOAT)cos((double)phi)};
  // Only directions less than one table step from the light's get a weight.
  const double threshold = cos((double)kDirStep);
  FLOAT weight[32];
  for (int k = 0; k < 32; k++) {
    FLOAT d = dir[0] * dirTable[k].x + dir[1] * dirTable[k].y;
    double excess = (double)d - threshold;
    weight[k] = excess >= 0.0 ? (FLOAT)excess : 0.0f;
  }
  FLOAT total = 0.0f;
  for (int i = 0; i < 8; i++)
    total = (weight[4 * i] + weight[4 * i + 1] + weight[4 * i + 2] + weight[4 * i + 3]) + total;
  // The total cannot be zero, since the light is at most half a step from some entry. Exactly half
  // way, two neighbours each have 0.9952 - 0.9808 = 0.0144 and become 0.5 each, so the shadow
  // blends smoothly from one direction to the next.
  for (int k = 0; k < 32; k++) weight[k] /= total;
  for (int i = 0; i < 8; i++)
    weights[i] = D3DXVECTOR4(weight[4 * i], weight[4 * i + 1], weight[4 * i + 2], weight[4 * i + 3]);
}

HRESULT CSceneApp::RenderFrame() {
  // A scene that cannot begin skips this frame and still reports success to the caller.
  if (FAILED(device->BeginScene())) return S_OK;

  device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0L);

  if (pEffect != NULL) {
    pEffect->SetTechnique(hTechnique);
    pEffect->Begin(NULL, 0);
    ApplyPass(pEffect, 2);

    D3DXVECTOR4 array[8];
    // The weights, matrix and cover textures are set after the pass is applied; the commit inside
    // DrawTerrain is what carries them to the device.
    ComputeLightWeights(time, array);
    pEffect->SetVectorArray("vWeight", array, 8);

    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &matWorld, &matView);
    // The order is world, view, projection, for row vectors. D3DX allows the output to be one of
    // the inputs.
    D3DXMatrixMultiply(&m, &m, &matProj);
    pEffect->SetMatrix(hWVP, &m);

    static const CHAR* const coverNames[8] = {"CoverTex0", "CoverTex1", "CoverTex2", "CoverTex3",
                                              "CoverTex4", "CoverTex5", "CoverTex6", "CoverTex7"};
    for (int i = 0; i < 8; i++) pEffect->SetTexture(coverNames[i], pCoverTextures[i]);

    DrawTerrain();
    LeavePass(pEffect);
    pEffect->End();
  }

  DrawOverlay();

  // The height target and the first four cover maps down the left edge.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // The thumbnails use the fixed pipeline, so any shader still set must be removed for the vertex
  // format and the stage states above to apply.
  device->SetVertexShader(NULL);
  device->SetFVF(kThumbVertexFvf);
  device->SetPixelShader(NULL);
  const FLOAT size = 128.0f;
  for (int n = 0; n < 5; n++) {
    // Thumbnail n covers y from 128n to 128(n + 1); n = 1, which shows cover map 0, runs from 128
    // to 256.
    ThumbVertex Vertex[4] = {
        {0.0f, size * n, 0.0f, 1.0f, 0.0f, 0.0f},
        {size, size * n, 0.0f, 1.0f, 1.0f, 0.0f},
        {size, size * (n + 1), 0.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, size * (n + 1), 0.0f, 1.0f, 0.0f, 1.0f},
    };
    device->SetTexture(0, n == 0 ? pHeightTexture : pCoverTextures[n - 1]);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, Vertex, sizeof(ThumbVertex));
  }

  device->EndScene();
  return S_OK;
}

HRESULT CSceneApp::DrawOverlay() {
  if (pFont == NULL) return S_OK;
  const D3DCOLOR fontColor = D3DCOLOR_ARGB(255, 255, 255, 0);
  const FLOAT x = 2.0f;
  // Lines are stacked upwards from the bottom edge, 20 pixels apart: with a height of 512 they
  // start at 492, 472 and 452.
  FLOAT y = (FLOAT)backBufferDesc.Height;
  CHAR szMsg[MAX_PATH];

  y -= 20.0f;
  lstrcpyA(szMsg, "Press 'F2' to configure display");
  pFont->DrawString(x, y, fontColor, szMsg, 0);

  y -= 20.0f;
  lstrcpyA(szMsg, frameStats);
  pFont->DrawString(x, y, fontColor, szMsg, 0);

  y -= 20.0f;
  lstrcpyA(szMsg, deviceStats);
  pFont->DrawString(x, y, fontColor, szMsg, 0);
  return S_OK;
}

// Default pool objects must all be gone before the device can be reset. The effect survives, but
// has to give up its own device objects through OnLostDevice.
HRESULT CSceneApp::InvalidateDeviceResources() {
  for (int i = 0; i < 8; i++) {
    // The surface holds its own reference on the texture's storage, so both have to be released
    // for the memory to be freed.
    SafeRelease(pCoverSurfaces[i]);
    SafeRelease(pCoverTextures[i]);
  }
  SafeRelease(pHeightSurface);
  SafeRelease(pHeightTexture);
  SafeRelease(pDepthSurface);
  if (pMesh != NULL) pMesh->InvalidateDeviceResources();
  if (pFont != NULL) pFont->InvalidateDeviceResources();
  if (pEffect != NULL) pEffect->OnLostDevice();
  return S_OK;
}

HRESULT CSceneApp::DestroyDeviceResources() {
  SafeRelease(pEffect);
  if (pMesh != NULL) pMesh->Destroy();
  if (pFont != NULL) pFont->DestroyDeviceResources();
  return S_OK;
}

HRESULT CSceneApp::ShutdownScene() {
  // The destructor runs this again after a normal shutdown. Nulling the pointers makes the second
  // run do nothing, as deleting a null pointer has no effect.
  delete pMesh;
  pMesh = NULL;
  delete pFont;
  pFont = NULL;
  return S_OK;
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
  CSceneApp d3dApp;
  InitCommonControls();
  // The object lives on this stack frame, so its destructor frees the mesh and font on both the
  // failure return and the normal one.
  if (FAILED(d3dApp.Create(hInst))) return 0;
  return d3dApp.Run();
}
