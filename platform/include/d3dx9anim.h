// D3DX 9 frame hierarchies: the frames and mesh containers a program's
// allocator makes while a .X file's hierarchy is loaded.
#pragma once

#include "d3dx9mesh.h"

// Declares the records and interfaces through which a .X hierarchy is loaded, animated and freed.
// A load function calls the program's ID3DXAllocateHierarchy for the frames and mesh containers,
// links them into a tree and hands back its root with an animation controller. The controller
// writes into matrices registered with it by name: tracks choose, time and weight the animation
// sets, and AdvanceTime moves the clock and updates the outputs. Frame matrices are relative to
// the parent, so the program combines them down the tree after each advance, before drawing.
// D3DXFrameDestroy gives the tree back through an allocator that must match the one that built it.
typedef enum _D3DXMESHDATATYPE {
  D3DXMESHTYPE_MESH = 1,
  D3DXMESHTYPE_PMESH = 2,
  D3DXMESHTYPE_PATCHMESH = 3,
  // Not a mesh kind: a value this large keeps the enum at 32 bits, so the layout of records that
  // hold it does not depend on the compiler's choice of enum size. The same entry in the enums
  // below serves the same end.
  D3DXMESHTYPE_FORCE_DWORD = 0x7fffffff,
} D3DXMESHDATATYPE;

// These identifiers are what QueryInterface compares, so every byte is part of the binary
// contract. In the Windows headers DEFINE_GUID only declares the name unless INITGUID is defined
// first, so some source file or library has to supply the storage.
DEFINE_GUID(IID_ID3DXAnimationSet, 0x698cfb3f, 0x9289, 0x4d95, 0x9a, 0x57, 0x33, 0xa9, 0x4b, 0x5a, 0x65, 0xf9);
DEFINE_GUID(IID_ID3DXKeyframedAnimationSet, 0xfa4e8e3a, 0x9786, 0x407d, 0x8b, 0x4c, 0x59, 0x95, 0x89, 0x37, 0x64,
            0xaf);
DEFINE_GUID(IID_ID3DXAnimationController, 0xac8948ec, 0xf86d, 0x43e2, 0x96, 0xde, 0x31, 0xfc, 0x35, 0xf9, 0x6d, 0x9e);

// Forward declarations are enough here, because the union below holds only pointers to these
// types.
interface ID3DXPMesh;
interface ID3DXPatchMesh;

// Type says which pointer of the union is valid, and must be tested before one is used. With Type
// 2 (D3DXMESHTYPE_PMESH), for example, only pPMesh may be read.
typedef struct _D3DXMESHDATA {
  D3DXMESHDATATYPE Type;
  // The union is anonymous, so its members are reached directly, as in MeshData.pMesh. All three
  // share one pointer's storage, and writing one replaces the others.
  union {
    LPD3DXMESH pMesh;
    ID3DXPMesh* pPMesh;
    ID3DXPatchMesh* pPatchMesh;
  };
} D3DXMESHDATA, *LPD3DXMESHDATA;

// One mesh attached to a frame. The program's allocator creates it, so the memory behind its
// pointers is released by the matching DestroyMeshContainer.
typedef struct _D3DXMESHCONTAINER {
  LPSTR Name;
  D3DXMESHDATA MeshData;
  // An array of NumMaterials entries, indexed by the mesh's subset number when drawing subset by
  // subset.
  LPD3DXMATERIAL pMaterials;
  LPD3DXEFFECTINSTANCE pEffects;
  DWORD NumMaterials;
  // Three entries per face, one for each edge, giving the neighbouring face or 0xffffffff where
  // there is none. A mesh of 12 faces therefore has 36 entries.
  DWORD* pAdjacency;
  // Null for a mesh without skinning, so test it before taking the bone path.
  LPD3DXSKININFO pSkinInfo;
  // Chains further meshes of the same frame; null ends the list.
  struct _D3DXMESHCONTAINER* pNextMeshContainer;
} D3DXMESHCONTAINER, *LPD3DXMESHCONTAINER;

// A tree node in first-child, next-sibling form. For a parent with children A, B and C,
// pFrameFirstChild points to A, A's pFrameSibling to B and B's to C, whose sibling is null.
typedef struct _D3DXFRAME {
  LPSTR Name;
  // Relative to the parent frame. With D3DX's row vectors the combined matrix is this one times
  // the parent's combined matrix, in that order. Once registered with a controller, it is
  // overwritten as the animation advances.
  D3DXMATRIX TransformationMatrix;
  LPD3DXMESHCONTAINER pMeshContainer;
  struct _D3DXFRAME* pFrameSibling;
  struct _D3DXFRAME* pFrameFirstChild;
} D3DXFRAME, *LPD3DXFRAME;

// Animation: key frames of scale, rotation and translation per named
// output (usually a frame's matrix), animation sets of them, and the
// controller that plays sets on tracks and blends them.
typedef enum _D3DXCALLBACK_SEARCH_FLAGS {
  // The search flags are separate bits and can be joined: 0x01 | 0x02 searches backwards from the
  // start position and skips a key lying exactly on it.
  D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION = 0x01,
  D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION = 0x02,
  D3DXCALLBACK_SEARCH_FORCE_DWORD = 0x7fffffff,
} D3DXCALLBACK_SEARCH_FLAGS;

// Decides how a position beyond the keys is brought back into range. If the keys span 2 seconds,
// position 2.5 reads the keys at 0.5 when looping, at 2 when played once and at 1.5 when playing
// back and forth.
typedef enum _D3DXPLAYBACK_TYPE {
  D3DXPLAY_LOOP = 0,
  D3DXPLAY_ONCE = 1,
  D3DXPLAY_PINGPONG = 2,
  D3DXPLAY_FORCE_DWORD = 0x7fffffff,
} D3DXPLAYBACK_TYPE;

// Tracks are blended by weight within each priority group first; the low and high results are then
// mixed by the controller's priority blend weight.
typedef enum _D3DXPRIORITY_TYPE {
  D3DXPRIORITY_LOW = 0,
  D3DXPRIORITY_HIGH = 1,
  D3DXPRIORITY_FORCE_DWORD = 0x7fffffff,
} D3DXPRIORITY_TYPE;

typedef enum _D3DXEVENT_TYPE {
  D3DXEVENT_TRACKSPEED = 0,
  D3DXEVENT_TRACKWEIGHT = 1,
  D3DXEVENT_TRACKPOSITION = 2,
  D3DXEVENT_TRACKENABLE = 3,
  // Acts on the whole controller rather than on one track, which is why KeyPriorityBlend takes no
  // track number.
  D3DXEVENT_PRIORITYBLEND = 4,
  D3DXEVENT_FORCE_DWORD = 0x7fffffff,
} D3DXEVENT_TYPE;

// The path a value takes over an event's duration. A weight going linearly from 0 to 1 in 2
// seconds is 0.25 after half a second; the eased form starts and ends more slowly.
typedef enum _D3DXTRANSITION_TYPE {
  D3DXTRANSITION_LINEAR = 0,
  D3DXTRANSITION_EASEINEASEOUT = 1,
  D3DXTRANSITION_FORCE_DWORD = 0x7fffffff,
} D3DXTRANSITION_TYPE;

typedef struct _D3DXKEY_VECTOR3 {
  // In the set's source ticks, not seconds: at 4800 ticks per second, a key at 2400 falls at 0.5
  // seconds.
  FLOAT Time;
  D3DXVECTOR3 Value;
} D3DXKEY_VECTOR3, *LPD3DXKEY_VECTOR3;

typedef struct _D3DXKEY_QUATERNION {
  FLOAT Time;
  D3DXQUATERNION Value;
} D3DXKEY_QUATERNION, *LPD3DXKEY_QUATERNION;

typedef struct _D3DXKEY_CALLBACK {
  FLOAT Time;
  // Passed through to HandleCallback untouched. The library cannot know its size or type, so
  // whatever it points to must stay valid as long as the key can fire.
  LPVOID pCallbackData;
} D3DXKEY_CALLBACK, *LPD3DXKEY_CALLBACK;

// A track's settings gathered in one record, so that SetTrackDesc and GetTrackDesc can move them
// together.
typedef struct _D3DXTRACK_DESC {
  D3DXPRIORITY_TYPE Priority;
  FLOAT Weight;
  // Scales the time step for this track: at speed 0.5, advancing by 0.2 seconds moves the position
  // by 0.1.
  FLOAT Speed;
  DOUBLE Position;
  BOOL Enable;
} D3DXTRACK_DESC, *LPD3DXTRACK_DESC;

typedef struct _D3DXEVENT_DESC {
  D3DXEVENT_TYPE Type;
  UINT Track;
  // Measured on the controller's own clock, as returned by GetTime, not on the track's position.
  DOUBLE StartTime;
  DOUBLE Duration;
  D3DXTRANSITION_TYPE Transition;
  // Type selects the member to read; Weight serves both track weight and priority blend events.
  // Position and enable changes happen at once, so their Key methods take no duration or
  // transition.
  union {
    FLOAT Weight;
    FLOAT Speed;
    DOUBLE Position;
    BOOL Enable;
  };
} D3DXEVENT_DESC, *LPD3DXEVENT_DESC;

// Returned by the controller's Key methods; zero means that no event was made.
typedef DWORD D3DXEVENTHANDLE, *LPD3DXEVENTHANDLE;

// The source a track samples. GetSRT expects a position already mapped by GetPeriodicPosition,
// while GetCallback takes the unmapped one. Method order fixes the vtable layout, so methods must
// not be reordered or inserted here or in the interfaces below.
interface ID3DXAnimationSet : public IUnknown {
  STDMETHOD_(LPCSTR, GetName)() PURE;
  STDMETHOD_(DOUBLE, GetPeriod)() PURE;
  STDMETHOD_(DOUBLE, GetPeriodicPosition)(DOUBLE Position) PURE;
  STDMETHOD_(UINT, GetNumAnimations)() PURE;
  STDMETHOD(GetAnimationNameByIndex)(UINT Index, LPCSTR* ppName) PURE;
  STDMETHOD(GetAnimationIndexByName)(LPCSTR pName, UINT* pIndex) PURE;
  STDMETHOD(GetSRT)(DOUBLE PeriodicPosition, UINT Animation, D3DXVECTOR3* pScale, D3DXQUATERNION* pRotation,
                    D3DXVECTOR3* pTranslation) PURE;
  STDMETHOD(GetCallback)(DOUBLE Position, DWORD Flags, DOUBLE* pCallbackPosition, LPVOID* ppCallbackData) PURE;
};
typedef ID3DXAnimationSet* LPD3DXANIMATIONSET;

// Scale, rotation and translation keys belong to one animation index, whereas callback keys belong
// to the whole set. The array getters take no capacity: ask the matching GetNum method first and
// allocate that many keys.
interface ID3DXKeyframedAnimationSet : public ID3DXAnimationSet {
  STDMETHOD_(D3DXPLAYBACK_TYPE, GetPlaybackType)() PURE;
  STDMETHOD_(DOUBLE, GetSourceTicksPerSecond)() PURE;
  STDMETHOD_(UINT, GetNumScaleKeys)(UINT Animation) PURE;
  STDMETHOD(GetScaleKeys)(UINT Animation, LPD3DXKEY_VECTOR3 pScaleKeys) PURE;
  STDMETHOD(GetScaleKey)(UINT Animation, UINT Key, LPD3DXKEY_VECTOR3 pScaleKey) PURE;
  STDMETHOD(SetScaleKey)(UINT Animation, UINT Key, LPD3DXKEY_VECTOR3 pScaleKey) PURE;
  STDMETHOD_(UINT, GetNumRotationKeys)(UINT Animation) PURE;
  STDMETHOD(GetRotationKeys)(UINT Animation, LPD3DXKEY_QUATERNION pRotationKeys) PURE;
  STDMETHOD(GetRotationKey)(UINT Animation, UINT Key, LPD3DXKEY_QUATERNION pRotationKey) PURE;
  STDMETHOD(SetRotationKey)(UINT Animation, UINT Key, LPD3DXKEY_QUATERNION pRotationKey) PURE;
  STDMETHOD_(UINT, GetNumTranslationKeys)(UINT Animation) PURE;
  STDMETHOD(GetTranslationKeys)(UINT Animation, LPD3DXKEY_VECTOR3 pTranslationKeys) PURE;
  STDMETHOD(GetTranslationKey)(UINT Animation, UINT Key, LPD3DXKEY_VECTOR3 pTranslationKey) PURE;
  STDMETHOD(SetTranslationKey)(UINT Animation, UINT Key, LPD3DXKEY_VECTOR3 pTranslationKey) PURE;
  STDMETHOD_(UINT, GetNumCallbackKeys)() PURE;
  STDMETHOD(GetCallbackKeys)(LPD3DXKEY_CALLBACK pCallbackKeys) PURE;
  STDMETHOD(GetCallbackKey)(UINT Key, LPD3DXKEY_CALLBACK pCallbackKey) PURE;
  STDMETHOD(SetCallbackKey)(UINT Key, LPD3DXKEY_CALLBACK pCallbackKey) PURE;
  STDMETHOD(UnregisterScaleKey)(UINT Animation, UINT Key) PURE;
  STDMETHOD(UnregisterRotationKey)(UINT Animation, UINT Key) PURE;
  STDMETHOD(UnregisterTranslationKey)(UINT Animation, UINT Key) PURE;
  STDMETHOD(RegisterAnimationSRTKeys)(LPCSTR pName, UINT NumScaleKeys, UINT NumRotationKeys,
                                      UINT NumTranslationKeys, CONST D3DXKEY_VECTOR3* pScaleKeys,
                                      CONST D3DXKEY_QUATERNION* pRotationKeys,
                                      CONST D3DXKEY_VECTOR3* pTranslationKeys, DWORD* pAnimationIndex) PURE;
  STDMETHOD(Compress)(DWORD Flags, FLOAT Lossiness, LPD3DXFRAME pHierarchy, LPD3DXBUFFER* ppCompressedData) PURE;
  STDMETHOD(UnregisterAnimation)(UINT Index) PURE;
};
typedef ID3DXKeyframedAnimationSet* LPD3DXKEYFRAMEDANIMATIONSET;

// Implemented by the program: called for each callback key a track passes.
interface ID3DXAnimationCallbackHandler {
  STDMETHOD(HandleCallback)(UINT Track, LPVOID pCallbackData) PURE;
};
// The handler does not derive from IUnknown, so nothing counts references to it; the program keeps
// it alive while AdvanceTime runs.
typedef ID3DXAnimationCallbackHandler* LPD3DXANIMATIONCALLBACKHANDLER;

// Playback needs outputs and sets registered, a set put on a track and the track enabled before
// AdvanceTime has anything to show. The four maximums are fixed at creation; to outgrow them,
// clone the controller with larger ones. Sets returned by the getters carry a reference that the
// caller releases.
interface ID3DXAnimationController : public IUnknown {
  STDMETHOD_(UINT, GetMaxNumAnimationOutputs)() PURE;
  STDMETHOD_(UINT, GetMaxNumAnimationSets)() PURE;
  STDMETHOD_(UINT, GetMaxNumTracks)() PURE;
  STDMETHOD_(UINT, GetMaxNumEvents)() PURE;
  STDMETHOD(RegisterAnimationOutput)(LPCSTR pName, D3DXMATRIX* pMatrix, D3DXVECTOR3* pScale,
                                     D3DXQUATERNION* pRotation, D3DXVECTOR3* pTranslation) PURE;
  STDMETHOD(RegisterAnimationSet)(LPD3DXANIMATIONSET pAnimSet) PURE;
  STDMETHOD(UnregisterAnimationSet)(LPD3DXANIMATIONSET pAnimSet) PURE;
  STDMETHOD_(UINT, GetNumAnimationSets)() PURE;
  STDMETHOD(GetAnimationSet)(UINT Index, LPD3DXANIMATIONSET* ppAnimationSet) PURE;
  STDMETHOD(GetAnimationSetByName)(LPCSTR szName, LPD3DXANIMATIONSET* ppAnimationSet) PURE;
  STDMETHOD(AdvanceTime)(DOUBLE TimeDelta, LPD3DXANIMATIONCALLBACKHANDLER pCallbackHandler) PURE;
  STDMETHOD(ResetTime)() PURE;
  STDMETHOD_(DOUBLE, GetTime)() PURE;
  STDMETHOD(SetTrackAnimationSet)(UINT Track, LPD3DXANIMATIONSET pAnimSet) PURE;
  STDMETHOD(GetTrackAnimationSet)(UINT Track, LPD3DXANIMATIONSET* ppAnimSet) PURE;
  STDMETHOD(SetTrackPriority)(UINT Track, D3DXPRIORITY_TYPE Priority) PURE;
  STDMETHOD(SetTrackSpeed)(UINT Track, FLOAT Speed) PURE;
  STDMETHOD(SetTrackWeight)(UINT Track, FLOAT Weight) PURE;
  STDMETHOD(SetTrackPosition)(UINT Track, DOUBLE Position) PURE;
  STDMETHOD(SetTrackEnable)(UINT Track, BOOL Enable) PURE;
  STDMETHOD(SetTrackDesc)(UINT Track, LPD3DXTRACK_DESC pDesc) PURE;
  STDMETHOD(GetTrackDesc)(UINT Track, LPD3DXTRACK_DESC pDesc) PURE;
  STDMETHOD(SetPriorityBlend)(FLOAT BlendWeight) PURE;
  STDMETHOD_(FLOAT, GetPriorityBlend)() PURE;
  STDMETHOD_(D3DXEVENTHANDLE, KeyTrackSpeed)(UINT Track, FLOAT NewSpeed, DOUBLE StartTime, DOUBLE Duration,
                                             D3DXTRANSITION_TYPE Transition) PURE;
  STDMETHOD_(D3DXEVENTHANDLE, KeyTrackWeight)(UINT Track, FLOAT NewWeight, DOUBLE StartTime, DOUBLE Duration,
                                              D3DXTRANSITION_TYPE Transition) PURE;
  STDMETHOD_(D3DXEVENTHANDLE, KeyTrackPosition)(UINT Track, DOUBLE NewPosition, DOUBLE StartTime) PURE;
  STDMETHOD_(D3DXEVENTHANDLE, KeyTrackEnable)(UINT Track, BOOL NewEnable, DOUBLE StartTime) PURE;
  STDMETHOD_(D3DXEVENTHANDLE, KeyPriorityBlend)(FLOAT NewBlendWeight, DOUBLE StartTime, DOUBLE Duration,
                                                D3DXTRANSITION_TYPE Transition) PURE;
  STDMETHOD(UnkeyEvent)(D3DXEVENTHANDLE hEvent) PURE;
  STDMETHOD(UnkeyAllTrackEvents)(UINT Track) PURE;
  STDMETHOD(UnkeyAllPriorityBlends)() PURE;
  STDMETHOD_(D3DXEVENTHANDLE, GetCurrentTrackEvent)(UINT Track, D3DXEVENT_TYPE EventType) PURE;
  STDMETHOD_(D3DXEVENTHANDLE, GetCurrentPriorityBlend)() PURE;
  STDMETHOD_(D3DXEVENTHANDLE, GetUpcomingTrackEvent)(UINT Track, D3DXEVENTHANDLE hEvent) PURE;
  STDMETHOD_(D3DXEVENTHANDLE, GetUpcomingPriorityBlend)(D3DXEVENTHANDLE hEvent) PURE;
  STDMETHOD(ValidateEvent)(D3DXEVENTHANDLE hEvent) PURE;
  STDMETHOD(GetEventDesc)(D3DXEVENTHANDLE hEvent, LPD3DXEVENT_DESC pDesc) PURE;
  STDMETHOD(CloneAnimationController)(UINT MaxNumAnimationOutputs, UINT MaxNumAnimationSets, UINT MaxNumTracks,
                                      UINT MaxNumEvents, ID3DXAnimationController** ppAnimController) PURE;
};
typedef ID3DXAnimationController* LPD3DXANIMATIONCONTROLLER;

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
// The allocator is not reference counted either. The arguments of CreateMeshContainer belong to
// the loader, so an implementation copies the names, materials and adjacency it wants to keep and
// adds a reference to the mesh and skin info.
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

// pUserDataLoader may be null when extra data is of no interest. A file without animation gives no
// controller, so test the returned pointer before using it.
HRESULT WINAPI D3DXLoadMeshHierarchyFromXA(LPCSTR Filename, DWORD MeshOptions, LPDIRECT3DDEVICE9 pD3DDevice,
                                           LPD3DXALLOCATEHIERARCHY pAlloc, LPD3DXLOADUSERDATA pUserDataLoader,
                                           LPD3DXFRAME* ppFrameHierarchy,
                                           LPD3DXANIMATIONCONTROLLER* ppAnimController);
HRESULT WINAPI D3DXLoadMeshHierarchyFromXW(LPCWSTR Filename, DWORD MeshOptions, LPDIRECT3DDEVICE9 pD3DDevice,
                                           LPD3DXALLOCATEHIERARCHY pAlloc, LPD3DXLOADUSERDATA pUserDataLoader,
                                           LPD3DXFRAME* ppFrameHierarchy,
                                           LPD3DXANIMATIONCONTROLLER* ppAnimController);
// SizeOfMemory is in bytes. The data is the content of a .X file, so no narrow and wide pair is
// needed.
HRESULT WINAPI D3DXLoadMeshHierarchyFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD MeshOptions,
                                                  LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXALLOCATEHIERARCHY pAlloc,
                                                  LPD3DXLOADUSERDATA pUserDataLoader, LPD3DXFRAME* ppFrameHierarchy,
                                                  LPD3DXANIMATIONCONTROLLER* ppAnimController);
// Frees through the allocator's Destroy methods, so pointers into the tree are dead afterwards,
// including any held by a controller as outputs.
HRESULT WINAPI D3DXFrameDestroy(LPD3DXFRAME pFrameRoot, LPD3DXALLOCATEHIERARCHY pAlloc);
// Returns null when no frame has the name. The root is taken as const, yet the frame returned can
// be modified.
LPD3DXFRAME WINAPI D3DXFrameFind(CONST D3DXFRAME* pFrameRoot, LPCSTR Name);
// The controller keeps the addresses of the frames' matrices, so the frames must outlive its use
// of them. It needs room for as many outputs as D3DXFrameNumNamedMatrices reports.
HRESULT WINAPI D3DXFrameRegisterNamedMatrices(LPD3DXFRAME pFrameRoot, LPD3DXANIMATIONCONTROLLER pAnimController);
UINT WINAPI D3DXFrameNumNamedMatrices(CONST D3DXFRAME* pFrameRoot);
// The new set starts without animations: NumAnimations is the room reserved, filled by
// RegisterAnimationSRTKeys. Callback keys are supplied here, as no method adds them later.
HRESULT WINAPI D3DXCreateKeyframedAnimationSet(LPCSTR pName, DOUBLE TicksPerSecond, D3DXPLAYBACK_TYPE Playback,
                                               UINT NumAnimations, UINT NumCallbackKeys,
                                               CONST D3DXKEY_CALLBACK* pCallbackKeys,
                                               LPD3DXKEYFRAMEDANIMATIONSET* ppAnimationSet);
HRESULT WINAPI D3DXCreateAnimationController(UINT MaxNumAnimationOutputs, UINT MaxNumAnimationSets,
                                             UINT MaxNumTracks, UINT MaxNumEvents,
                                             LPD3DXANIMATIONCONTROLLER* ppAnimController);

#ifdef __cplusplus
}
#endif

#ifdef UNICODE
// Only the file name differs in width between the two forms; the remaining parameters are the
// same.
#define D3DXLoadMeshHierarchyFromX D3DXLoadMeshHierarchyFromXW
#else
#define D3DXLoadMeshHierarchyFromX D3DXLoadMeshHierarchyFromXA
#endif
