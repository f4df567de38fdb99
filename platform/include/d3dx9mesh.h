// D3DX 9 meshes: ID3DXBaseMesh and ID3DXMesh, mesh creation and .X
// loading, optimisation, adjacency, normals and vertex-format helpers.
#pragma once
#include "d3dx9math.h"
#include "d3dx9core.h"

// DEFINE_GUID just declares the identifier unless INITGUID is defined before the include, in which
// case it also emits the storage. A program that uses these names therefore needs one source file
// with INITGUID, or a library that holds the values.
DEFINE_GUID(IID_ID3DXBaseMesh, 0x7ed943dd, 0x52e8, 0x40b5, 0xa8, 0xd8, 0x76, 0x68, 0x5c, 0x40, 0x63, 0x30);
DEFINE_GUID(IID_ID3DXMesh, 0x4020e5c2, 0x1403, 0x4929, 0x88, 0x3f, 0xe2, 0xe8, 0x49, 0xfa, 0xc1, 0x95);
DEFINE_GUID(IID_ID3DXSkinInfo, 0x11eaa540, 0xf9a6, 0x4d49, 0xae, 0x6a, 0xe1, 0x92, 0x21, 0xf7, 0x0c, 0xc4);

// All bits set at 16 or 32 bits marks an entry that refers to nothing, so neither value can serve
// as a real index. With 16-bit indices that leaves 0 to 65534 for vertices.
#define UNUSED16 (0xffff)
#define UNUSED32 (0xffffffff)

// The extra element is for the D3DDECL_END() terminator: MAXD3DDECLLENGTH is 64, so a declaration
// buffer has 65 entries. Arrays handed to GetDeclaration or D3DXDeclaratorFromFVF must have this
// size, whatever the length of the actual layout.
enum _MAX_FVF_DECL_SIZE { MAX_FVF_DECL_SIZE = MAXD3DDECLLENGTH + 1 };

// Creation options for a mesh, combined with OR in an Options argument. The VB_ bits govern the
// vertex buffer and the IB_ bits the index buffer, so the two can live in different pools.
enum _D3DXMESH {
  // Without this bit the index buffer holds 16-bit indices. Code that locks it must check
  // GetOptions for this bit before choosing between WORD and DWORD access.
  D3DXMESH_32BIT = 0x001,
  D3DXMESH_DONOTCLIP = 0x002,
  D3DXMESH_POINTS = 0x004,
  D3DXMESH_RTPATCHES = 0x008,
  D3DXMESH_NPATCHES = 0x4000,
  D3DXMESH_VB_SYSTEMMEM = 0x010,
  D3DXMESH_VB_MANAGED = 0x020,
  D3DXMESH_VB_WRITEONLY = 0x040,
  D3DXMESH_VB_DYNAMIC = 0x080,
  D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000,
  D3DXMESH_IB_SYSTEMMEM = 0x100,
  D3DXMESH_IB_MANAGED = 0x200,
  D3DXMESH_IB_WRITEONLY = 0x400,
  D3DXMESH_IB_DYNAMIC = 0x800,
  D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000,
  // Meant for cloning: the clone refers to the same vertex buffer as its source, so a write
  // through one mesh shows in the other.
  D3DXMESH_VB_SHARE = 0x1000,
  D3DXMESH_USEHWONLY = 0x2000,
  // This and the four names below join a VB_ bit with its IB_ partner, for example 0x010 | 0x100 =
  // 0x110. Testing such a value for non-zero is true when just one of the two buffers has the
  // option; compare with the whole mask to require both.
  D3DXMESH_SYSTEMMEM = 0x110,
  D3DXMESH_MANAGED = 0x220,
  D3DXMESH_WRITEONLY = 0x440,
  D3DXMESH_DYNAMIC = 0x880,
  D3DXMESH_SOFTWAREPROCESSING = 0x18000,
};

// Optimisation steps for Optimize and OptimizeInplace. The lowest bit here, 0x00400000, lies above
// the highest D3DXMESH_ bit, 0x10000, so Optimize can take both sets in one DWORD without a clash.
enum _D3DXMESHOPT {
  D3DXMESHOPT_DEVICEINDEPENDENT = 0x00400000,
  D3DXMESHOPT_COMPACT = 0x01000000,
  // Groups faces by attribute number, which is what lets a subset be described by one
  // D3DXATTRIBUTERANGE and drawn without searching the faces.
  D3DXMESHOPT_ATTRSORT = 0x02000000,
  // An alternative to D3DXMESHOPT_STRIPREORDER: one orders faces for vertex cache hits, the other
  // for long strips, and the two are not to be combined.
  D3DXMESHOPT_VERTEXCACHE = 0x04000000,
  D3DXMESHOPT_STRIPREORDER = 0x08000000,
  D3DXMESHOPT_IGNOREVERTS = 0x10000000,
  // Attribute sorting may duplicate a vertex shared by two subsets so that their vertex ranges
  // stay apart. This bit keeps such vertices shared.
  D3DXMESHOPT_DONOTSPLIT = 0x20000000,
};

// One subset of an attribute-sorted mesh. FaceStart counts triangles, not indices: FaceStart 10
// with FaceCount 4 begins at index 30 and covers 12 indices. VertexStart and VertexCount bound the
// vertices those faces refer to, as DrawIndexedPrimitive requires.
typedef struct _D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

typedef struct _D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  // Null for a material without a texture, so test it before building a path or loading the image.
  LPSTR pTextureFilename;
} D3DXMATERIAL, *LPD3DXMATERIAL;

// Tells how the bytes behind pValue in D3DXEFFECTDEFAULT are to be read.
typedef enum _D3DXEFFECTDEFAULTTYPE {
  D3DXEDT_STRING = 1,
  D3DXEDT_FLOATS = 2,
  D3DXEDT_DWORD = 3,
  D3DXEDT_FORCEDWORD = 0x7fffffff,
} D3DXEFFECTDEFAULTTYPE;

// A value for one effect parameter. NumBytes is the size of the data at pValue, so with
// D3DXEDT_FLOATS the element count is NumBytes / 4: 16 bytes make four floats.
typedef struct _D3DXEFFECTDEFAULT {
  LPSTR pParamName;
  D3DXEFFECTDEFAULTTYPE Type;
  DWORD NumBytes;
  LPVOID pValue;
} D3DXEFFECTDEFAULT, *LPD3DXEFFECTDEFAULT;

// Names an effect file and the values to set in it; pDefaults points to NumDefaults consecutive
// entries.
typedef struct _D3DXEFFECTINSTANCE {
  LPSTR pEffectFilename;
  DWORD NumDefaults;
  LPD3DXEFFECTDEFAULT pDefaults;
} D3DXEFFECTINSTANCE, *LPD3DXEFFECTINSTANCE;

// Needed ahead of the definition because the clone methods of ID3DXBaseMesh return an ID3DXMesh,
// which itself derives from ID3DXBaseMesh.
interface ID3DXMesh;
interface ID3DXFileData;

// The order of the methods is the COM vtable layout, so moving or inserting one breaks binaries
// built against it. Adjacency arrays hold three DWORDs per face: entry 3 * f + e is the face
// across edge e of face f, or 0xffffffff at an open edge. A null table passed to GetAttributeTable
// yields just the entry count, to size the array for a second call. Pair each successful lock with
// its unlock before drawing.
interface ID3DXBaseMesh : public IUnknown {
  STDMETHOD(DrawSubset)(DWORD AttribId) PURE;
  STDMETHOD_(DWORD, GetNumFaces)(THIS) PURE;
  STDMETHOD_(DWORD, GetNumVertices)(THIS) PURE;
  STDMETHOD_(DWORD, GetFVF)(THIS) PURE;
  STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) PURE;
  STDMETHOD_(DWORD, GetNumBytesPerVertex)(THIS) PURE;
  STDMETHOD_(DWORD, GetOptions)(THIS) PURE;
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(CloneMeshFVF)(DWORD Options, DWORD FVF, IDirect3DDevice9* pD3DDevice, ID3DXMesh** ppCloneMesh) PURE;
  STDMETHOD(CloneMesh)(DWORD Options, CONST D3DVERTEXELEMENT9* pDeclaration, IDirect3DDevice9* pD3DDevice,
                       ID3DXMesh** ppCloneMesh) PURE;
  STDMETHOD(GetVertexBuffer)(IDirect3DVertexBuffer9** ppVB) PURE;
  STDMETHOD(GetIndexBuffer)(IDirect3DIndexBuffer9** ppIB) PURE;
  STDMETHOD(LockVertexBuffer)(DWORD Flags, LPVOID* ppData) PURE;
  STDMETHOD(UnlockVertexBuffer)(THIS) PURE;
  STDMETHOD(LockIndexBuffer)(DWORD Flags, LPVOID* ppData) PURE;
  STDMETHOD(UnlockIndexBuffer)(THIS) PURE;
  STDMETHOD(GetAttributeTable)(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) PURE;
  STDMETHOD(ConvertPointRepsToAdjacency)(CONST DWORD* pPRep, DWORD* pAdjacency) PURE;
  STDMETHOD(ConvertAdjacencyToPointReps)(CONST DWORD* pAdjacency, DWORD* pPRep) PURE;
  STDMETHOD(GenerateAdjacency)(FLOAT Epsilon, DWORD* pAdjacency) PURE;
  STDMETHOD(UpdateSemantics)(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) PURE;
};
typedef ID3DXBaseMesh* LPD3DXBASEMESH;

// Adds the parts that change a mesh. The attribute buffer holds one DWORD per face, the subset
// number that DrawSubset selects by. Optimize leaves this mesh alone and returns a new one, while
// OptimizeInplace reorders this one, so arrays indexed by the old face or vertex order must then
// be rebuilt from the remap outputs. In pFaceRemap, entry i gives the former number of the face
// now at i.
interface ID3DXMesh : public ID3DXBaseMesh {
  STDMETHOD(LockAttributeBuffer)(DWORD Flags, DWORD** ppData) PURE;
  STDMETHOD(UnlockAttributeBuffer)(THIS) PURE;
  STDMETHOD(Optimize)(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                      LPD3DXBUFFER* ppVertexRemap, ID3DXMesh** ppOptMesh) PURE;
  STDMETHOD(OptimizeInplace)(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                             LPD3DXBUFFER* ppVertexRemap) PURE;
  STDMETHOD(SetAttributeTable)(CONST D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) PURE;
};
typedef ID3DXMesh* LPD3DXMESH;

// One draw call of a mesh converted for hardware blending. It has the fields of D3DXATTRIBUTERANGE
// plus the bones whose matrices must be set first, so one attribute may occur in several entries
// when its faces need different bones.
typedef struct _D3DXBONECOMBINATION {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
  // Points to the bone numbers for the matrix slots. The length isn't stored here; it follows from
  // the influence count or palette size of the conversion. Unused slots hold UNUSED32 and must be
  // skipped.
  DWORD* BoneId;
} D3DXBONECOMBINATION, *LPD3DXBONECOMBINATION;

// The bones of a skinned mesh: for each bone its name, its offset matrix
// (mesh space to the bone's space) and the vertices it moves with their
// weights.
interface ID3DXSkinInfo : public IUnknown {
  STDMETHOD(SetBoneInfluence)(DWORD Bone, DWORD numInfluences, CONST DWORD* vertices, CONST FLOAT* weights) PURE;
  STDMETHOD(SetBoneVertexInfluence)(DWORD boneNum, DWORD influenceNum, float weight) PURE;
  STDMETHOD_(DWORD, GetNumBoneInfluences)(DWORD bone) PURE;
  STDMETHOD(GetBoneInfluence)(DWORD bone, DWORD* vertices, FLOAT* weights) PURE;
  STDMETHOD(GetBoneVertexInfluence)(DWORD boneNum, DWORD influenceNum, float* pWeight, DWORD* pVertexNum) PURE;
  STDMETHOD(GetMaxVertexInfluences)(DWORD* maxVertexInfluences) PURE;
  STDMETHOD_(DWORD, GetNumBones)() PURE;
  STDMETHOD(FindBoneVertexInfluenceIndex)(DWORD boneNum, DWORD vertexNum, DWORD* pInfluenceIndex) PURE;
  STDMETHOD(GetMaxFaceInfluences)(LPDIRECT3DINDEXBUFFER9 pIB, DWORD NumFaces, DWORD* maxFaceInfluences) PURE;
  STDMETHOD(SetMinBoneInfluence)(FLOAT MinInfl) PURE;
  STDMETHOD_(FLOAT, GetMinBoneInfluence)() PURE;
  STDMETHOD(SetBoneName)(DWORD Bone, LPCSTR pName) PURE;
  STDMETHOD_(LPCSTR, GetBoneName)(DWORD Bone) PURE;
  STDMETHOD(SetBoneOffsetMatrix)(DWORD Bone, CONST D3DXMATRIX* pBoneTransform) PURE;
  STDMETHOD_(LPD3DXMATRIX, GetBoneOffsetMatrix)(DWORD Bone) PURE;
  STDMETHOD(Clone)(ID3DXSkinInfo** ppSkinInfo) PURE;
  STDMETHOD(Remap)(DWORD NumVertices, DWORD* pVertexRemap) PURE;
  STDMETHOD(SetFVF)(DWORD FVF) PURE;
  STDMETHOD(SetDeclaration)(CONST D3DVERTEXELEMENT9* pDeclaration) PURE;
  STDMETHOD_(DWORD, GetFVF)() PURE;
  STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) PURE;
  STDMETHOD(UpdateSkinnedMesh)(CONST D3DXMATRIX* pBoneTransforms, CONST D3DXMATRIX* pBoneInvTransposeTransforms,
                               LPCVOID pVerticesSrc, PVOID pVerticesDst) PURE;
  STDMETHOD(ConvertToBlendedMesh)(LPD3DXMESH pMesh, DWORD Options, CONST DWORD* pAdjacencyIn, LPDWORD pAdjacencyOut,
                                  DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap, DWORD* pMaxFaceInfl,
                                  DWORD* pNumBoneCombinations, LPD3DXBUFFER* ppBoneCombinationTable,
                                  LPD3DXMESH* ppMesh) PURE;
  STDMETHOD(ConvertToIndexedBlendedMesh)(LPD3DXMESH pMesh, DWORD Options, DWORD paletteSize,
                                         CONST DWORD* pAdjacencyIn, LPDWORD pAdjacencyOut, DWORD* pFaceRemap,
                                         LPD3DXBUFFER* ppVertexRemap, DWORD* pMaxVertexInfl,
                                         DWORD* pNumBoneCombinations, LPD3DXBUFFER* ppBoneCombinationTable,
                                         LPD3DXMESH* ppMesh) PURE;
};
typedef ID3DXSkinInfo* LPD3DXSKININFO;

#ifdef __cplusplus
extern "C" {
#endif

// NumFaces fixes the index buffer at three indices per face. The buffers start without geometry:
// the caller locks and fills vertices, indices and attributes. Options takes D3DXMESH_ bits.
HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options, CONST D3DVERTEXELEMENT9* pDeclaration,
                              IDirect3DDevice9* pD3DDevice, LPD3DXMESH* ppMesh);
// The same with the vertex layout given as an FVF code, for layouts an FVF can express.
HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                 IDirect3DDevice9* pD3DDevice, LPD3DXMESH* ppMesh);

// The adjacency buffer holds three DWORDs per face and ppMaterials holds *pNumMaterials
// D3DXMATERIAL entries. A face's attribute number is the index of its material, so drawing sets
// material i before DrawSubset(i). The caller releases the returned buffers and mesh.
HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, IDirect3DDevice9* pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                  LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
// Takes the contents of a .X file already in memory, SizeOfMemory bytes long; the outputs are
// those of the file version.
HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                         IDirect3DDevice9* pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                         LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                         DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
// The mesh of one Mesh data object enumerated through the file API.
HRESULT WINAPI D3DXLoadMeshFromXof(ID3DXFileData* pxofMesh, DWORD Options, IDirect3DDevice9* pD3DDevice,
                                   LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                   LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
// The same with the mesh's skin (no bones when it has no SkinWeights).
HRESULT WINAPI D3DXLoadSkinMeshFromXof(ID3DXFileData* pxofMesh, DWORD Options, IDirect3DDevice9* pD3DDevice,
                                       LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                       LPD3DXBUFFER* ppEffectInstances, DWORD* pMatOut, LPD3DXSKININFO* ppSkinInfo,
                                       LPD3DXMESH* ppMesh);
// Writes the mesh as a .X file; `Format` is a D3DXF_FILEFORMAT_ value.
HRESULT WINAPI D3DXSaveMeshToXA(LPCSTR pFilename, LPD3DXMESH pMesh, CONST DWORD* pAdjacency,
                                CONST D3DXMATERIAL* pMaterials, CONST D3DXEFFECTINSTANCE* pEffectInstances,
                                DWORD NumMaterials, DWORD Format);
#ifndef UNICODE
// The plain names exist in non-Unicode builds, where they map to the char versions.
#define D3DXLoadMeshFromX D3DXLoadMeshFromXA
#define D3DXSaveMeshToX D3DXSaveMeshToXA
#endif

// The mesh must already have a normal in its vertex layout; clone it with one first if not. With
// adjacency given, normals are also smoothed across duplicated vertices at the same position; with
// null they are averaged over faces sharing a vertex index.
HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, CONST DWORD* pAdjacency);

// Starts a skin with room for NumBones bones; names, offset matrices and influences are then set
// bone by bone. The declaration describes the vertices that UpdateSkinnedMesh will read and write,
// so it has to match the mesh.
HRESULT WINAPI D3DXCreateSkinInfo(DWORD NumVertices, CONST D3DVERTEXELEMENT9* pDeclaration, DWORD NumBones,
                                  LPD3DXSKININFO* ppSkinInfo);
HRESULT WINAPI D3DXCreateSkinInfoFVF(DWORD NumVertices, DWORD FVF, DWORD NumBones, LPD3DXSKININFO* ppSkinInfo);

// Bytes per vertex for an FVF code: D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 gives 12 + 12 + 8 =
// 32.
UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF);
// The size covers just the elements of the given stream, so a layout over two streams needs one
// call for each stride.
UINT WINAPI D3DXGetDeclVertexSize(CONST D3DVERTEXELEMENT9* pDecl, DWORD Stream);
// Counts the elements before D3DDECL_END(); add one when allocating a copy.
UINT WINAPI D3DXGetDeclLength(CONST D3DVERTEXELEMENT9* pDecl);
HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]);
// The reverse works for layouts that match an FVF's fixed order and types. Other declarations,
// such as those with tangents, have no FVF and the call fails.
HRESULT WINAPI D3DXFVFFromDeclarator(CONST D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF);

#ifdef __cplusplus
}
#endif
