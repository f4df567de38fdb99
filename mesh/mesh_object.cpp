#include "mesh/mesh_object.h"

#include <new>

#include <d3dx9xof.h>

#include "util/media_search.h"

CMeshObject::CMeshObject(const CHAR* name)
    : pSourceMesh(NULL),
      pDeviceMesh(NULL),
      materialCount(0),
      pMaterialList(NULL),
      pTextureList(NULL) {
  meshName[0] = '\0';
  if (name != NULL) CopyStringCch(meshName, name, 512);
}

CMeshObject::~CMeshObject() { Destroy(); }

HRESULT CMeshObject::Create(IDirect3DDevice9* device, const CHAR* fileName) {
  CHAR strPath[MAX_PATH];
  LPD3DXBUFFER pAdjacencyBuffer = NULL;
  LPD3DXBUFFER pMtrlBuffer = NULL;
  HRESULT hr;

  // Loading again replaces whatever the object held.
  Destroy();

  // On a miss the loader is given the name as passed, so that its report
  // names the file (without an SDK folder the search leaves nothing).
  if (FAILED(LocateMediaFile(strPath, MAX_PATH, fileName)) && strPath[0] == '\0')
    CopyStringCch(strPath, fileName, MAX_PATH);

  hr = D3DXLoadMeshFromXA(strPath, D3DXMESH_SYSTEMMEM, device, &pAdjacencyBuffer, &pMtrlBuffer, NULL,
                          &materialCount, &pSourceMesh);
  if (FAILED(hr)) {
    // A loader that fails must leave nothing behind, but do not count on it.
    if (pAdjacencyBuffer) pAdjacencyBuffer->Release();
    if (pMtrlBuffer) pMtrlBuffer->Release();
    if (pSourceMesh) {
      pSourceMesh->Release();
      pSourceMesh = NULL;
    }
    materialCount = 0;
    // A file that is not there is missing media to the caller, who tells
    // the user so instead of showing a generic failure.
    if (hr == D3DXFERR_FILENOTFOUND) hr = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    return hr;
  }

  hr = pSourceMesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                    pAdjacencyBuffer ? (const DWORD*)pAdjacencyBuffer->GetBufferPointer() : NULL,
                                    NULL, NULL, NULL);
  if (FAILED(hr)) {
    if (pAdjacencyBuffer) pAdjacencyBuffer->Release();
    if (pMtrlBuffer) pMtrlBuffer->Release();
    return hr;
  }

  hr = S_OK;
  if (pMtrlBuffer != NULL && materialCount > 0) {
    D3DXMATERIAL* d3dxMtrls = (D3DXMATERIAL*)pMtrlBuffer->GetBufferPointer();
    pMaterialList = new (std::nothrow) D3DMATERIAL9[materialCount];
    if (pMaterialList != NULL) pTextureList = new (std::nothrow) LPDIRECT3DTEXTURE9[materialCount];
    if (pMaterialList == NULL || pTextureList == NULL) {
      hr = E_OUTOFMEMORY;
    } else {
      for (DWORD i = 0; i < materialCount; i++) {
        pMaterialList[i] = d3dxMtrls[i].MatD3D;
        pTextureList[i] = NULL;
        if (d3dxMtrls[i].pTextureFilename != NULL) {
          CHAR strTexture[MAX_PATH];
          CHAR strTextureTemp[MAX_PATH];
          CopyStringCch(strTextureTemp, d3dxMtrls[i].pTextureFilename, MAX_PATH);
          if (FAILED(LocateMediaFile(strTexture, MAX_PATH, strTextureTemp)) && strTexture[0] == '\0')
            CopyStringCch(strTexture, strTextureTemp, MAX_PATH);
          // A missing or unreadable texture leaves the subset untextured.
          if (FAILED(D3DXCreateTextureFromFileA(device, strTexture, &pTextureList[i]))) pTextureList[i] = NULL;
        }
      }
    }
  }

  if (pAdjacencyBuffer) pAdjacencyBuffer->Release();
  if (pMtrlBuffer) pMtrlBuffer->Release();
  return hr;
}

HRESULT CMeshObject::RestoreDeviceResources(IDirect3DDevice9* device) {
  if (pSourceMesh == NULL) return E_FAIL;
  // A second restore without an invalidation in between must not leak the old copy.
  InvalidateDeviceResources();
  if (FAILED(pSourceMesh->CloneMeshFVF(0, pSourceMesh->GetFVF(), device, &pDeviceMesh))) {
    pDeviceMesh = NULL;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CMeshObject::InvalidateDeviceResources() {
  if (pDeviceMesh != NULL) {
    pDeviceMesh->Release();
    pDeviceMesh = NULL;
  }
  return S_OK;
}

HRESULT CMeshObject::Destroy() {
  InvalidateDeviceResources();
  if (pTextureList != NULL) {
    for (DWORD i = 0; i < materialCount; i++) {
      if (pTextureList[i] != NULL) {
        pTextureList[i]->Release();
        pTextureList[i] = NULL;
      }
    }
  }
  delete[] pTextureList;
  pTextureList = NULL;
  delete[] pMaterialList;
  pMaterialList = NULL;
  if (pSourceMesh != NULL) {
    pSourceMesh->Release();
    pSourceMesh = NULL;
  }
  materialCount = 0;
  return S_OK;
}
