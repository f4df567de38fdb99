// The terrain demo: a terrain lit by a light that circles around it, with
// shadows from eight cover maps (the horizon of the terrain in 32 directions)
// computed on the device whenever the device is created or reset.
#pragma once

// The C library's mathematics before the platform's min and max macros.
#include <math.h>

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "mesh/mesh_object.h"
#include "shell/app_shell.h"
#include "text/text_font.h"

// The 32 directions in the plane of the height target: entry k holds
// (cos a, sin a) for a = k * pi / 16, in single precision.
struct DirEntry {
  FLOAT x;
  FLOAT y;
};
extern DirEntry dirTable[32];

// The keys held in the current frame, 1 while held.
struct KeyState {
  BOOL bKeyUp;
  BOOL bKeyDown;
  BOOL bKeyLeft;
  BOOL bKeyRight;
  BOOL bKeyZ;
  BOOL bKeyX;
};

class CSceneApp : public CAppShell {
 public:
  CSceneApp();
  ~CSceneApp() override;

  HRESULT CheckDeviceCaps(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT backBufferFormat) override;
  HRESULT InitScene() override;
  HRESULT CreateDeviceResources() override;
  HRESULT RestoreDeviceResources() override;
  HRESULT UpdateFrame() override;
  HRESULT RenderFrame() override;
  HRESULT InvalidateDeviceResources() override;
  HRESULT DestroyDeviceResources() override;
  HRESULT ShutdownScene() override;
  LRESULT HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Polls the six keys (none while the shell is paused).
  KeyState& ReadKeys(KeyState& state);
  HRESULT DrawOverlay();
  // The 32 direction weights of the light at application time t, weight k
  // in component k mod 4 of vector k div 4.
  static void ComputeLightWeights(FLOAT t, D3DXVECTOR4 weights[8]);

  CMeshObject* pMesh;
  LPD3DXEFFECT pEffect;
  D3DXHANDLE hTechnique;
  D3DXHANDLE hWVP;
  D3DXHANDLE hCol;
  D3DXHANDLE hLightDir;
  D3DXHANDLE hSrcTex;
  IDirect3DSurface9* pDepthSurface;
  IDirect3DTexture9* pHeightTexture;
  IDirect3DSurface9* pHeightSurface;
  IDirect3DTexture9* pCoverTextures[8];
  IDirect3DSurface9* pCoverSurfaces[8];
  D3DXMATRIX matWorld;
  D3DXMATRIX matView;
  D3DXMATRIX matProj;
  BOOL bLoading;
  CTextFont* pFont;
  KeyState keys;
  FLOAT fAngleX;
  FLOAT fAngleY;
  FLOAT fDistance;

 private:
  void ComputeCoverMaps();
  void DrawTerrain();
};
