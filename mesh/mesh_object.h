// A mesh read from a DirectX .X file with its materials and the textures they
// name. The loaded mesh stays in system memory, where it survives device
// resets; a copy in the device's default pool is made after every device
// creation or reset and released before every reset.
#pragma once

// The C library's mathematics before the platform's min and max macros.
#include <math.h>

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

class CMeshObject {
 public:
  explicit CMeshObject(const CHAR* name);
  virtual ~CMeshObject();

  // Loads the file (found by LocateMediaFile), optimises the mesh in place
  // and loads the texture of every material.
  HRESULT Create(IDirect3DDevice9* device, const CHAR* fileName);
  // Makes the device copy from the system-memory mesh.
  HRESULT RestoreDeviceResources(IDirect3DDevice9* device);
  // Releases the device copy.
  HRESULT InvalidateDeviceResources();
  // Releases everything; safe to call at any time, any number of times.
  HRESULT Destroy();

  CMeshObject(const CMeshObject&) = delete;
  CMeshObject& operator=(const CMeshObject&) = delete;

  CHAR meshName[512];
  ID3DXMesh* pSourceMesh;
  ID3DXMesh* pDeviceMesh;
  DWORD materialCount;
  D3DMATERIAL9* pMaterialList;
  IDirect3DTexture9** pTextureList;
};
