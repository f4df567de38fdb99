// D3DX 9 frame hierarchies: the frames and mesh containers a program's
// allocator makes while a .X file's hierarchy is loaded.
#pragma once

#include "d3dx9mesh.h"

typedef enum _D3DXMESHDATATYPE {
  D3DXMESHTYPE_MESH = 1,
  D3DXMESHTYPE_PMESH = 2,
  D3DXMESHTYPE_PATCHMESH = 3,
  D3DXMESHTYPE_FORCE_DWORD = 0x7fffffff,
} D3DXMESHDATATYPE;

interface ID3DXPMesh;
interface ID3DXPatchMesh;
interface ID3DXSkinInfo;
interface ID3DXAnimationController;
typedef ID3DXSkinInfo* LPD3DXSKININFO;
typedef ID3DXAnimationController* LPD3DXANIMATIONCONTROLLER;

typedef struct _D3DXMESHDATA {
  D3DXMESHDATATYPE Type;
  union {
    LPD3DXMESH pMesh;
    ID3DXPMesh* pPMesh;
    ID3DXPatchMesh* pPatchMesh;
  };
} D3DXMESHDATA, *LPD3DXMESHDATA;

typedef struct _D3DXMESHCONTAINER {
  LPSTR Name;
  D3DXMESHDATA MeshData;
  LPD3DXMATERIAL pMaterials;
  LPD3DXEFFECTINSTANCE pEffects;
  DWORD NumMaterials;
  DWORD* pAdjacency;
  LPD3DXSKININFO pSkinInfo;
  struct _D3DXMESHCONTAINER* pNextMeshContainer;
} D3DXMESHCONTAINER, *LPD3DXMESHCONTAINER;

typedef struct _D3DXFRAME {
  LPSTR Name;
  D3DXMATRIX TransformationMatrix;
  LPD3DXMESHCONTAINER pMeshContainer;
  struct _D3DXFRAME* pFrameSibling;
  struct _D3DXFRAME* pFrameFirstChild;
} D3DXFRAME, *LPD3DXFRAME;

// Implemented by the program: makes and frees its own frames and mesh
// containers (usually larger structures that begin with these).
interface ID3DXAllocateHierarchy {
  STDMETHOD(CreateFrame)(LPCSTR Name, LPD3DXFRAME* ppNewFrame) PURE;
  STDMETHOD(CreateMeshContainer)(LPCSTR Name, CONST D3DXMESHDATA* pMeshData, CONST D3DXMATERIAL* pMaterials,
                                 CONST D3DXEFFECTINSTANCE* pEffectInstances, DWORD NumMaterials,
                                 CONST DWORD* pAdjacency, LPD3DXSKININFO pSkinInfo,
                                 LPD3DXMESHCONTAINER* ppNewMeshContainer) PURE;
  STDMETHOD(DestroyFrame)(LPD3DXFRAME pFrameToFree) PURE;
  STDMETHOD(DestroyMeshContainer)(LPD3DXMESHCONTAINER pMeshContainerToFree) PURE;
};
typedef ID3DXAllocateHierarchy* LPD3DXALLOCATEHIERARCHY;

// Implemented by the program: receives the data objects the loader does
// not know.
interface ID3DXLoadUserData {
  STDMETHOD(LoadTopLevelData)(ID3DXFileData* pXofChildData) PURE;
  STDMETHOD(LoadFrameChildData)(LPD3DXFRAME pFrame, ID3DXFileData* pXofChildData) PURE;
  STDMETHOD(LoadMeshChildData)(LPD3DXMESHCONTAINER pMeshContainer, ID3DXFileData* pXofChildData) PURE;
};
typedef ID3DXLoadUserData* LPD3DXLOADUSERDATA;

#ifdef __cplusplus
extern "C" {
#endif

HRESULT WINAPI D3DXLoadMeshHierarchyFromXA(LPCSTR Filename, DWORD MeshOptions, LPDIRECT3DDEVICE9 pD3DDevice,
                                           LPD3DXALLOCATEHIERARCHY pAlloc, LPD3DXLOADUSERDATA pUserDataLoader,
                                           LPD3DXFRAME* ppFrameHierarchy,
                                           LPD3DXANIMATIONCONTROLLER* ppAnimController);
HRESULT WINAPI D3DXLoadMeshHierarchyFromXW(LPCWSTR Filename, DWORD MeshOptions, LPDIRECT3DDEVICE9 pD3DDevice,
                                           LPD3DXALLOCATEHIERARCHY pAlloc, LPD3DXLOADUSERDATA pUserDataLoader,
                                           LPD3DXFRAME* ppFrameHierarchy,
                                           LPD3DXANIMATIONCONTROLLER* ppAnimController);
HRESULT WINAPI D3DXLoadMeshHierarchyFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD MeshOptions,
                                                  LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXALLOCATEHIERARCHY pAlloc,
                                                  LPD3DXLOADUSERDATA pUserDataLoader, LPD3DXFRAME* ppFrameHierarchy,
                                                  LPD3DXANIMATIONCONTROLLER* ppAnimController);
HRESULT WINAPI D3DXFrameDestroy(LPD3DXFRAME pFrameRoot, LPD3DXALLOCATEHIERARCHY pAlloc);
LPD3DXFRAME WINAPI D3DXFrameFind(CONST D3DXFRAME* pFrameRoot, LPCSTR Name);

#ifdef __cplusplus
}
#endif

#ifdef UNICODE
#define D3DXLoadMeshHierarchyFromX D3DXLoadMeshHierarchyFromXW
#else
#define D3DXLoadMeshHierarchyFromX D3DXLoadMeshHierarchyFromXA
#endif
