// D3DX 9 effects: techniques, passes and parameters compiled from an effect
// file, applied to a device pass by pass.
#pragma once
#include "d3d9.h"
#include "d3dx9math.h"
#include "d3dx9core.h"
#include "d3dx9shader.h"

// Declares the interfaces that create, inspect and run effects, and the records their queries
// fill. A create function takes source or a compiled binary and yields an ID3DXEffect, with any
// messages in a separate buffer. Techniques, passes and parameters are reached by handles, and
// values set through them stay in the effect until a pass applies them. Drawing keeps a fixed
// order: SetTechnique, Begin, then BeginPass, the draw calls and EndPass for each pass, and
// finally End. The resulting state changes go to the device, or to a state manager if one is set.
struct IDirect3DDevice9;
struct IDirect3DBaseTexture9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;

// Begin normally saves the device state that the effect changes, and End restores it. With this
// flag neither happens, so whatever the passes set stays on the device for later drawing.
#define D3DXFX_DONOTSAVESTATE (1 << 0)
// Leaves out only the saving of shaders and shader constants; other state is still saved and
// restored.
#define D3DXFX_DONOTSAVESHADERSTATE (1 << 1)
#define D3DXFX_DONOTSAVESAMPLERSTATE (1 << 2)
// Given at creation, not to Begin. The effect uses less memory, but CloneEffect fails and
// GetPassDesc cannot return the shader bytecode.
#define D3DXFX_NOT_CLONEABLE (1 << 11)
// Also a creation flag, for processes that use addresses above 2 GB. Parameter names can then no
// longer be passed in place of handles; look the handles up first.
#define D3DXFX_LARGEADDRESSAWARE (1 << 17)

// Bits of D3DXPARAMETER_DESC::Flags, tested with a mask since they can combine: a shared literal
// parameter has 1 | 2 = 3.
#define D3DX_PARAMETER_SHARED 1
// A literal's value is built into the shaders when they are compiled, so it cannot be changed on
// the finished effect.
#define D3DX_PARAMETER_LITERAL 2
// Annotations are described by the same record as parameters; this bit tells them apart.
#define D3DX_PARAMETER_ANNOTATION 4

// The counts bound the index loops: top-level parameters are GetParameter(NULL, i) for i from 0 to
// Parameters - 1, and techniques and functions work alike. Members of structures are not in
// Parameters.
typedef struct _D3DXEFFECT_DESC {
  LPCSTR Creator;
  UINT Parameters;
  UINT Techniques;
  UINT Functions;
} D3DXEFFECT_DESC;

// The strings point into the effect's own storage: do not free them, and copy them if they must
// outlive the effect.
typedef struct _D3DXPARAMETER_DESC {
  LPCSTR Name;
  LPCSTR Semantic;
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  UINT Rows;
  UINT Columns;
  // Zero means that the parameter is not an array, so an array of one element is distinguishable
  // from a single value.
  UINT Elements;
  UINT Annotations;
  // For a structure, the bound for GetParameter(hParameter, i), which then walks its members.
  UINT StructMembers;
  DWORD Flags;
  // The size of the whole value, array included. A float 4x4 matrix takes 4 * 4 * 4 = 64 bytes,
  // and an array of three takes 192. Use it to size the buffer for GetValue.
  UINT Bytes;
} D3DXPARAMETER_DESC;

typedef struct _D3DXTECHNIQUE_DESC {
  LPCSTR Name;
  // Valid pass indices run from 0 to Passes - 1, for GetPass as well as BeginPass.
  UINT Passes;
  UINT Annotations;
} D3DXTECHNIQUE_DESC;

typedef struct _D3DXPASS_DESC {
  LPCSTR Name;
  UINT Annotations;
  // Bytecode owned by the effect, or null when the pass sets no such shader. A vertex declaration
  // can be checked against its input signature.
  const DWORD* pVertexShaderFunction;
  const DWORD* pPixelShaderFunction;
} D3DXPASS_DESC;

typedef struct _D3DXFUNCTION_DESC {
  LPCSTR Name;
  UINT Annotations;
} D3DXFUNCTION_DESC;

// The state manager is implemented by the program, so its own QueryInterface is what answers this
// identifier.
DEFINE_GUID(IID_ID3DXEffectStateManager, 0x79aab587, 0x6dbc, 0x4fa7, 0x82, 0xde, 0x37, 0xfa, 0x17, 0x81, 0xc5, 0xce);

// The state manager receives a pass's device calls instead of the device
// when one is set; its methods follow the device's naming.
interface ID3DXEffectStateManager : public IUnknown {
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) PURE;
  STDMETHOD(SetMaterial)(CONST D3DMATERIAL9* pMaterial) PURE;
  STDMETHOD(SetLight)(DWORD Index, CONST D3DLIGHT9* pLight) PURE;
  STDMETHOD(LightEnable)(DWORD Index, BOOL Enable) PURE;
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) PURE;
  STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture9* pTexture) PURE;
  STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) PURE;
  STDMETHOD(SetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) PURE;
  STDMETHOD(SetNPatchMode)(FLOAT NumSegments) PURE;
  STDMETHOD(SetFVF)(DWORD FVF) PURE;
  STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* pShader) PURE;
  STDMETHOD(SetVertexShaderConstantF)(UINT RegisterIndex, CONST FLOAT* pConstantData, UINT RegisterCount) PURE;
  STDMETHOD(SetVertexShaderConstantI)(UINT RegisterIndex, CONST INT* pConstantData, UINT RegisterCount) PURE;
  STDMETHOD(SetVertexShaderConstantB)(UINT RegisterIndex, CONST BOOL* pConstantData, UINT RegisterCount) PURE;
  STDMETHOD(SetPixelShader)(IDirect3DPixelShader9* pShader) PURE;
  STDMETHOD(SetPixelShaderConstantF)(UINT RegisterIndex, CONST FLOAT* pConstantData, UINT RegisterCount) PURE;
  STDMETHOD(SetPixelShaderConstantI)(UINT RegisterIndex, CONST INT* pConstantData, UINT RegisterCount) PURE;
  STDMETHOD(SetPixelShaderConstantB)(UINT RegisterIndex, CONST BOOL* pConstantData, UINT RegisterCount) PURE;
};
typedef ID3DXEffectStateManager* LPD3DXEFFECTSTATEMANAGER;

DEFINE_GUID(IID_ID3DXEffectPool, 0x9537ab04, 0x3250, 0x412e, 0x82, 0x13, 0xfc, 0xd2, 0xf8, 0x67, 0x79, 0x33);

// Parameters declared `shared` have one value across every effect created
// with the same pool.
interface ID3DXEffectPool : public IUnknown {};
// The pool adds no methods: it serves as an identity passed to the create functions, and its
// lifetime is managed by reference counting alone.
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

DEFINE_GUID(IID_ID3DXBaseEffect, 0x017c18ac, 0x103f, 0x4417, 0x8c, 0x51, 0x6b, 0xf6, 0xef, 0x1e, 0x56, 0xbe);

// Lookups take a parent handle: null searches the top level, while a structure's handle searches
// its members. A failed lookup returns a null handle instead of an HRESULT. Handles belong to the
// effect that gave them and must not be used with an unrelated one. Fetching them once and keeping
// them avoids a name search on each set.
interface ID3DXBaseEffect : public IUnknown {
  STDMETHOD(GetDesc)(D3DXEFFECT_DESC* pDesc) PURE;
  STDMETHOD(GetParameterDesc)(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) PURE;
  STDMETHOD(GetTechniqueDesc)(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) PURE;
  STDMETHOD(GetPassDesc)(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) PURE;
  STDMETHOD(GetFunctionDesc)(D3DXHANDLE hShader, D3DXFUNCTION_DESC* pDesc) PURE;
  STDMETHOD_(D3DXHANDLE, GetParameter)(D3DXHANDLE hParameter, UINT Index) PURE;
  STDMETHOD_(D3DXHANDLE, GetParameterByName)(D3DXHANDLE hParameter, LPCSTR pName) PURE;
  STDMETHOD_(D3DXHANDLE, GetParameterBySemantic)(D3DXHANDLE hParameter, LPCSTR pSemantic) PURE;
  STDMETHOD_(D3DXHANDLE, GetParameterElement)(D3DXHANDLE hParameter, UINT Index) PURE;
  STDMETHOD_(D3DXHANDLE, GetTechnique)(UINT Index) PURE;
  STDMETHOD_(D3DXHANDLE, GetTechniqueByName)(LPCSTR pName) PURE;
  STDMETHOD_(D3DXHANDLE, GetPass)(D3DXHANDLE hTechnique, UINT Index) PURE;
  STDMETHOD_(D3DXHANDLE, GetPassByName)(D3DXHANDLE hTechnique, LPCSTR pName) PURE;
  STDMETHOD_(D3DXHANDLE, GetFunction)(UINT Index) PURE;
  STDMETHOD_(D3DXHANDLE, GetFunctionByName)(LPCSTR pName) PURE;
  STDMETHOD_(D3DXHANDLE, GetAnnotation)(D3DXHANDLE hObject, UINT Index) PURE;
  STDMETHOD_(D3DXHANDLE, GetAnnotationByName)(D3DXHANDLE hObject, LPCSTR pName) PURE;
  STDMETHOD(SetValue)(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) PURE;
  STDMETHOD(GetValue)(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) PURE;
  STDMETHOD(SetBool)(D3DXHANDLE hParameter, BOOL b) PURE;
  STDMETHOD(GetBool)(D3DXHANDLE hParameter, BOOL* pb) PURE;
  STDMETHOD(SetBoolArray)(D3DXHANDLE hParameter, const BOOL* pb, UINT Count) PURE;
  STDMETHOD(GetBoolArray)(D3DXHANDLE hParameter, BOOL* pb, UINT Count) PURE;
  STDMETHOD(SetInt)(D3DXHANDLE hParameter, INT n) PURE;
  STDMETHOD(GetInt)(D3DXHANDLE hParameter, INT* pn) PURE;
  STDMETHOD(SetIntArray)(D3DXHANDLE hParameter, const INT* pn, UINT Count) PURE;
  STDMETHOD(GetIntArray)(D3DXHANDLE hParameter, INT* pn, UINT Count) PURE;
  STDMETHOD(SetFloat)(D3DXHANDLE hParameter, FLOAT f) PURE;
  STDMETHOD(GetFloat)(D3DXHANDLE hParameter, FLOAT* pf) PURE;
  STDMETHOD(SetFloatArray)(D3DXHANDLE hParameter, const FLOAT* pf, UINT Count) PURE;
  STDMETHOD(GetFloatArray)(D3DXHANDLE hParameter, FLOAT* pf, UINT Count) PURE;
  STDMETHOD(SetVector)(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) PURE;
  STDMETHOD(GetVector)(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) PURE;
  STDMETHOD(SetVectorArray)(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector, UINT Count) PURE;
  STDMETHOD(GetVectorArray)(D3DXHANDLE hParameter, D3DXVECTOR4* pVector, UINT Count) PURE;
  STDMETHOD(SetMatrix)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) PURE;
  STDMETHOD(GetMatrix)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) PURE;
  STDMETHOD(SetMatrixArray)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) PURE;
  STDMETHOD(GetMatrixArray)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) PURE;
  STDMETHOD(SetMatrixPointerArray)(D3DXHANDLE hParameter, const D3DXMATRIX** ppMatrix, UINT Count) PURE;
  STDMETHOD(GetMatrixPointerArray)(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) PURE;
  STDMETHOD(SetMatrixTranspose)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) PURE;
  STDMETHOD(GetMatrixTranspose)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) PURE;
  STDMETHOD(SetMatrixTransposeArray)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) PURE;
  STDMETHOD(GetMatrixTransposeArray)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) PURE;
  STDMETHOD(SetMatrixTransposePointerArray)(D3DXHANDLE hParameter, const D3DXMATRIX** ppMatrix, UINT Count) PURE;
  STDMETHOD(GetMatrixTransposePointerArray)(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) PURE;
  STDMETHOD(SetString)(D3DXHANDLE hParameter, LPCSTR pString) PURE;
  STDMETHOD(GetString)(D3DXHANDLE hParameter, LPCSTR* ppString) PURE;
  STDMETHOD(SetTexture)(D3DXHANDLE hParameter, IDirect3DBaseTexture9* pTexture) PURE;
  STDMETHOD(GetTexture)(D3DXHANDLE hParameter, IDirect3DBaseTexture9** ppTexture) PURE;
  STDMETHOD(GetPixelShader)(D3DXHANDLE hParameter, IDirect3DPixelShader9** ppPShader) PURE;
  STDMETHOD(GetVertexShader)(D3DXHANDLE hParameter, IDirect3DVertexShader9** ppVShader) PURE;
  STDMETHOD(SetArrayRange)(D3DXHANDLE hParameter, UINT uStart, UINT uEnd) PURE;
};
// Count is in elements of the named type: SetVectorArray with 3 reads 12 floats. The PointerArray
// forms take an array of matrix pointers, so the matrices need not be contiguous. The Transpose
// forms swap rows and columns on the way. GetTexture and the shader getters add a reference that
// the caller releases, whereas GetString returns a pointer owned by the effect.
typedef ID3DXBaseEffect* LPD3DXBASEEFFECT;

DEFINE_GUID(IID_ID3DXEffect, 0xf6ceb4b3, 0x4e4c, 0x40dd, 0xb8, 0x83, 0x8d, 0x8d, 0xe5, 0xea, 0x0c, 0xd5);

// Begin reports the number of passes to loop over. Values set between BeginPass and EndPass reach
// the device only after CommitChanges, which must come before the draw that needs them. Around a
// device reset, OnLostDevice goes before Reset and OnResetDevice after it; otherwise resources the
// effect still holds can make Reset fail.
interface ID3DXEffect : public ID3DXBaseEffect {
  STDMETHOD(GetPool)(LPD3DXEFFECTPOOL* ppPool) PURE;
  STDMETHOD(SetTechnique)(D3DXHANDLE hTechnique) PURE;
  STDMETHOD_(D3DXHANDLE, GetCurrentTechnique)() PURE;
  STDMETHOD(ValidateTechnique)(D3DXHANDLE hTechnique) PURE;
  STDMETHOD(FindNextValidTechnique)(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) PURE;
  STDMETHOD_(BOOL, IsParameterUsed)(D3DXHANDLE hParameter, D3DXHANDLE hTechnique) PURE;
  STDMETHOD(Begin)(UINT* pPasses, DWORD Flags) PURE;
  // Applies pass n at once (the form of the first D3DX 9 releases): the
  // previous pass, if any, ends and the new one begins.
  STDMETHOD(Pass)(UINT Pass) PURE;
  STDMETHOD(BeginPass)(UINT Pass) PURE;
  STDMETHOD(CommitChanges)() PURE;
  STDMETHOD(EndPass)() PURE;
  STDMETHOD(End)() PURE;
  STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) PURE;
  STDMETHOD(OnLostDevice)() PURE;
  STDMETHOD(OnResetDevice)() PURE;
  STDMETHOD(SetStateManager)(ID3DXEffectStateManager* pManager) PURE;
  STDMETHOD(GetStateManager)(ID3DXEffectStateManager** ppManager) PURE;
  STDMETHOD(BeginParameterBlock)() PURE;
  STDMETHOD_(D3DXHANDLE, EndParameterBlock)() PURE;
  STDMETHOD(ApplyParameterBlock)(D3DXHANDLE hParameterBlock) PURE;
  STDMETHOD(DeleteParameterBlock)(D3DXHANDLE hParameterBlock) PURE;
  STDMETHOD(CloneEffect)(IDirect3DDevice9* pDevice, ID3DXEffect** ppEffect) PURE;
  STDMETHOD(SetRawValue)(D3DXHANDLE hParameter, LPCVOID pData, UINT ByteOffset, UINT Bytes) PURE;
};
// Between BeginParameterBlock and EndParameterBlock, Set calls are recorded instead of changing
// values. The handle returned replays them through ApplyParameterBlock and is freed with
// DeleteParameterBlock. SetRawValue copies bytes without converting types, so the caller must
// match the parameter's internal layout.
typedef ID3DXEffect* LPD3DXEFFECT;

DEFINE_GUID(IID_ID3DXEffectCompiler, 0x51b8a949, 0x1a31, 0x47e6, 0xbe, 0xa0, 0x4b, 0x30, 0xdb, 0x53, 0xf1, 0xe0);

// An effect source with its parameters, compiled on request into an effect
// binary or into the shader of one of its functions; parameters marked
// literal are compiled into the shaders as constants.
interface ID3DXEffectCompiler : public ID3DXBaseEffect {
  STDMETHOD(SetLiteral)(D3DXHANDLE hParameter, BOOL Literal) PURE;
  STDMETHOD(GetLiteral)(D3DXHANDLE hParameter, BOOL* pLiteral) PURE;
  STDMETHOD(CompileEffect)(DWORD Flags, LPD3DXBUFFER* ppEffect, LPD3DXBUFFER* ppErrorMsgs) PURE;
  STDMETHOD(CompileShader)(D3DXHANDLE hFunction, LPCSTR pTarget, DWORD Flags, LPD3DXBUFFER* ppShader,
                           LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable) PURE;
};
// SetLiteral has to come before the compile call that should see it. CompileShader takes a target
// profile such as "vs_2_0" and can also return the constant table needed to set that shader's
// constants without an effect. The buffers returned are released by the caller.
typedef ID3DXEffectCompiler* LPD3DXEFFECTCOMPILER;

#ifdef __cplusplus
extern "C" {
#endif

// Create the pool before the effects that share it, and pass it to each create call; a null pool
// there means no sharing.
HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* ppPool);
// SrcDataLen is in bytes. pDefines is an array ended by an entry with null members, or null for no
// macros. The error buffer can carry warnings even when creation succeeds, so release it whenever
// it is not null, and test it before printing, since a failure need not fill it.
HRESULT WINAPI D3DXCreateEffect(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
// pSkipConstants lists, separated by semicolons, the shader constants the effect must leave alone.
// With "a;b" the program sets a and b on the device itself, and the effect does not overwrite
// them.
HRESULT WINAPI D3DXCreateEffectEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                  const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, LPCSTR pSkipConstants,
                                  DWORD Flags, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                  LPD3DXBUFFER* ppCompilationErrors);
// With a null pInclude, #include directives are resolved by the default file handling; source
// passed from memory has no such default and needs an include handler.
HRESULT WINAPI D3DXCreateEffectFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                         LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
HRESULT WINAPI D3DXCreateEffectFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile,
                                           const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           LPCSTR pSkipConstants, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                           LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
// Only the path is wide. Macro definitions stay narrow, as do the skip list in the Ex form and the
// text in the error buffer.
HRESULT WINAPI D3DXCreateEffectFromFileW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, const D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                         LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
HRESULT WINAPI D3DXCreateEffectFromFileExW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile,
                                           const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           LPCSTR pSkipConstants, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                           LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
#ifdef UNICODE
// The unsuffixed names are macros resolved in each source file, so files built with and without
// UNICODE call different functions.
#define D3DXCreateEffectFromFile D3DXCreateEffectFromFileW
#define D3DXCreateEffectFromFileEx D3DXCreateEffectFromFileExW
#else
#define D3DXCreateEffectFromFile D3DXCreateEffectFromFileA
#define D3DXCreateEffectFromFileEx D3DXCreateEffectFromFileExA
#endif
// Resources are the program's own (the module handle is not looked at): an
// RCDATA resource of its resource script holding the source or a binary.
HRESULT WINAPI D3DXCreateEffectFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                             const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                             LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                             LPD3DXBUFFER* ppCompilationErrors);
// An integer resource identifier can be passed through MAKEINTRESOURCE in place of a name string.
HRESULT WINAPI D3DXCreateEffectFromResourceExA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                               const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                               LPCSTR pSkipConstants, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                               LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
// The wide form concerns the resource name only; the effect source in the resource is read the
// same way.
HRESULT WINAPI D3DXCreateEffectFromResourceW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                             const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                             LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                             LPD3DXBUFFER* ppCompilationErrors);
HRESULT WINAPI D3DXCreateEffectFromResourceExW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                               const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                               LPCSTR pSkipConstants, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                               LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
#ifdef UNICODE
#define D3DXCreateEffectFromResource D3DXCreateEffectFromResourceW
#define D3DXCreateEffectFromResourceEx D3DXCreateEffectFromResourceExW
#else
#define D3DXCreateEffectFromResource D3DXCreateEffectFromResourceA
#define D3DXCreateEffectFromResourceEx D3DXCreateEffectFromResourceExA
#endif

// With EnableColorCode set, the listing is HTML with colours; otherwise it is plain text. The
// caller releases the buffer.
HRESULT WINAPI D3DXDisassembleEffect(LPD3DXEFFECT pEffect, BOOL EnableColorCode, LPD3DXBUFFER* ppDisassembly);

// Takes no device, so effects can be compiled by a tool that never opens one. ppParseErrors covers
// reading the source only; code generation reports through the error buffers of CompileEffect and
// CompileShader.
HRESULT WINAPI D3DXCreateEffectCompiler(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                        LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTCOMPILER* ppCompiler,
                                        LPD3DXBUFFER* ppParseErrors);
// Has no Ex form or pool parameter: skipped constants and sharing are settled when an effect is
// created from the compiled binary.
HRESULT WINAPI D3DXCreateEffectCompilerFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                                 DWORD Flags, LPD3DXEFFECTCOMPILER* ppCompiler,
                                                 LPD3DXBUFFER* ppParseErrors);
HRESULT WINAPI D3DXCreateEffectCompilerFromResourceA(HMODULE hSrcModule, LPCSTR pSrcResource, const D3DXMACRO* pDefines,
                                                     LPD3DXINCLUDE pInclude, DWORD Flags,
                                                     LPD3DXEFFECTCOMPILER* ppCompiler, LPD3DXBUFFER* ppParseErrors);
HRESULT WINAPI D3DXCreateEffectCompilerFromFileW(LPCWSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                                 DWORD Flags, LPD3DXEFFECTCOMPILER* ppCompiler,
                                                 LPD3DXBUFFER* ppParseErrors);
HRESULT WINAPI D3DXCreateEffectCompilerFromResourceW(HMODULE hSrcModule, LPCWSTR pSrcResource, const D3DXMACRO* pDefines,
                                                     LPD3DXINCLUDE pInclude, DWORD Flags,
                                                     LPD3DXEFFECTCOMPILER* ppCompiler, LPD3DXBUFFER* ppParseErrors);
#ifdef UNICODE
// Only the file and resource forms need this choice; D3DXCreateEffectCompiler takes its source as
// narrow text in both builds.
#define D3DXCreateEffectCompilerFromFile D3DXCreateEffectCompilerFromFileW
#define D3DXCreateEffectCompilerFromResource D3DXCreateEffectCompilerFromResourceW
#else
#define D3DXCreateEffectCompilerFromFile D3DXCreateEffectCompilerFromFileA
#define D3DXCreateEffectCompilerFromResource D3DXCreateEffectCompilerFromResourceA
#endif

#ifdef __cplusplus
}
#endif
