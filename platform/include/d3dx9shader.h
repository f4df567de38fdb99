// D3DX 9 shaders: the HLSL compiler, the assembler and disassembler, and
// the constant table that tells where each uniform lives.
#pragma once
#include "d3dx9math.h"
#include "d3dx9core.h"

// The declarations below use these types through pointers, so their names are enough here.
struct IDirect3DDevice9;
struct D3DXVECTOR4;
struct D3DXMATRIX;

// Bits for the Flags argument of the compile and assemble functions, combined with OR.
#define D3DXSHADER_DEBUG 0x1
#define D3DXSHADER_SKIPVALIDATION 0x2
#define D3DXSHADER_SKIPOPTIMIZATION 0x4
// Fixes how matrices are laid out in registers and so whether the program must transpose before
// upload. Choose this or the column-major bit, not both.
#define D3DXSHADER_PACKMATRIX_ROWMAJOR 0x8
#define D3DXSHADER_PACKMATRIX_COLUMNMAJOR 0x10
#define D3DXSHADER_PARTIALPRECISION 0x20
#define D3DXSHADER_FORCE_VS_SOFTWARE_NOOPT 0x40
#define D3DXSHADER_FORCE_PS_SOFTWARE_NOOPT 0x80
#define D3DXSHADER_NO_PRESHADER 0x100
// Opposite hints to D3DXSHADER_PREFER_FLOW_CONTROL; pass at most one of them.
#define D3DXSHADER_AVOID_FLOW_CONTROL 0x200
#define D3DXSHADER_PREFER_FLOW_CONTROL 0x400
#define D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY 0x1000
#define D3DXSHADER_IEEE_STRICTNESS 0x2000
// The four levels share bits 14 and 15 and are not in numeric order: 0 is 0x4000, 1 is 0, 2 is
// 0xC000 and 3 is 0x8000. Level 1 is thus what a caller gets by passing none. Compare (Flags &
// 0xC000) with a level rather than testing single bits, as level 2 contains the bits of levels 0
// and 3.
#define D3DXSHADER_OPTIMIZATION_LEVEL0 0x4000
#define D3DXSHADER_OPTIMIZATION_LEVEL1 0x0
#define D3DXSHADER_OPTIMIZATION_LEVEL2 0xC000
#define D3DXSHADER_OPTIMIZATION_LEVEL3 0x8000

// A handle has the type of a string, which lets callers pass a constant's name where a handle is
// expected. A handle returned by a table is opaque: don't print it or read it as text. Looking it
// up once spares the name search on later calls.
typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

// Arrays of these carry no count: the last entry must have null for both Name and Definition, or
// the reader runs past the end.
typedef struct _D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
} D3DXMACRO, *LPD3DXMACRO;

// Usage is a D3DDECLUSAGE value and UsageIndex the number after the name: TEXCOORD1 is
// D3DDECLUSAGE_TEXCOORD with index 1.
typedef struct _D3DXSEMANTIC {
  UINT Usage;
  UINT UsageIndex;
} D3DXSEMANTIC, *LPD3DXSEMANTIC;

// Selects the register file, b, i, c or s, that a constant occupies. Register numbers are counted
// separately in each, so an index means nothing without its set.
typedef enum _D3DXREGISTER_SET {
  D3DXRS_BOOL = 0,
  D3DXRS_INT4 = 1,
  D3DXRS_FLOAT4 = 2,
  D3DXRS_SAMPLER = 3,
  D3DXRS_FORCE_DWORD = 0x7fffffff
} D3DXREGISTER_SET, *LPD3DXREGISTER_SET;

// The two matrix classes differ in what one register holds. A matrix of 4 rows and 3 columns takes
// 4 registers when stored by rows and 3 when stored by columns.
typedef enum _D3DXPARAMETER_CLASS {
  D3DXPC_SCALAR = 0,
  D3DXPC_VECTOR = 1,
  D3DXPC_MATRIX_ROWS = 2,
  D3DXPC_MATRIX_COLUMNS = 3,
  D3DXPC_OBJECT = 4,
  D3DXPC_STRUCT = 5,
  D3DXPC_FORCE_DWORD = 0x7fffffff
} D3DXPARAMETER_CLASS, *LPD3DXPARAMETER_CLASS;

typedef enum _D3DXPARAMETER_TYPE {
  D3DXPT_VOID = 0,
  D3DXPT_BOOL = 1,
  D3DXPT_INT = 2,
  D3DXPT_FLOAT = 3,
  D3DXPT_STRING = 4,
  D3DXPT_TEXTURE = 5,
  D3DXPT_TEXTURE1D = 6,
  D3DXPT_TEXTURE2D = 7,
  D3DXPT_TEXTURE3D = 8,
  D3DXPT_TEXTURECUBE = 9,
  D3DXPT_SAMPLER = 10,
  D3DXPT_SAMPLER1D = 11,
  D3DXPT_SAMPLER2D = 12,
  D3DXPT_SAMPLER3D = 13,
  D3DXPT_SAMPLERCUBE = 14,
  D3DXPT_PIXELSHADER = 15,
  D3DXPT_VERTEXSHADER = 16,
  D3DXPT_PIXELFRAGMENT = 17,
  D3DXPT_VERTEXFRAGMENT = 18,
  D3DXPT_UNSUPPORTED = 19,
  D3DXPT_FORCE_DWORD = 0x7fffffff
} D3DXPARAMETER_TYPE, *LPD3DXPARAMETER_TYPE;

// Constants counts the top-level constants, the upper bound for the index given to GetConstant
// with a null parent; members and elements aren't included.
typedef struct _D3DXCONSTANTTABLE_DESC {
  LPCSTR Creator;
  DWORD Version;
  UINT Constants;
} D3DXCONSTANTTABLE_DESC, *LPD3DXCONSTANTTABLE_DESC;

// Where a constant lives and what shape it has. It occupies RegisterCount registers from
// RegisterIndex on, in the file named by RegisterSet. The count can be below what the declared
// shape suggests, since the compiler drops trailing registers the shader doesn't read. The
// pointers refer to data of the constant table, so they last no longer than the table does.
typedef struct _D3DXCONSTANT_DESC {
  LPCSTR Name;
  D3DXREGISTER_SET RegisterSet;
  UINT RegisterIndex;
  UINT RegisterCount;
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  UINT Rows;
  UINT Columns;
  UINT Elements;
  UINT StructMembers;
  // Size of the value in the caller's memory, as for SetValue: a float4x4 is 64 bytes.
  UINT Bytes;
  LPCVOID DefaultValue;
} D3DXCONSTANT_DESC, *LPD3DXCONSTANT_DESC;

// The "CTAB" comment block of compiled bytecode; offsets count bytes from
// the start of the block.
typedef struct _D3DXSHADER_CONSTANTTABLE {
  // Size of this header itself, 7 DWORDs or 28 bytes, which serves as a sanity check before the
  // offsets are used.
  DWORD Size;
  DWORD Creator;
  DWORD Version;
  DWORD Constants;
  // Offset of an array of `Constants` D3DXSHADER_CONSTANTINFO records.
  DWORD ConstantInfo;
  DWORD Flags;
  // Offset of the profile string, such as "ps_3_0"; like Creator, a byte offset and not a pointer.
  DWORD Target;
} D3DXSHADER_CONSTANTTABLE, *LPD3DXSHADER_CONSTANTTABLE;

// A record of 20 bytes, so entry i starts at ConstantInfo + 20 * i. Name, TypeInfo and
// DefaultValue are offsets from the start of the block, not from this record.
typedef struct _D3DXSHADER_CONSTANTINFO {
  DWORD Name;
  WORD RegisterSet;
  WORD RegisterIndex;
  WORD RegisterCount;
  // Fills the fourth WORD so that TypeInfo falls at byte 12, on a DWORD boundary.
  WORD Reserved;
  DWORD TypeInfo;
  DWORD DefaultValue;
} D3DXSHADER_CONSTANTINFO, *LPD3DXSHADER_CONSTANTINFO;

// A record of 16 bytes: six WORDs, then an offset to StructMembers member records. The WORDs hold
// values of D3DXPARAMETER_CLASS and D3DXPARAMETER_TYPE, whose enums are 32 bits wide in memory and
// so can't be used as the field types here.
typedef struct _D3DXSHADER_TYPEINFO {
  WORD Class;
  WORD Type;
  WORD Rows;
  WORD Columns;
  WORD Elements;
  WORD StructMembers;
  DWORD StructMemberInfo;
} D3DXSHADER_TYPEINFO, *LPD3DXSHADER_TYPEINFO;

// TypeInfo leads back to a D3DXSHADER_TYPEINFO, so nested structs form a tree that a reader walks
// recursively.
typedef struct _D3DXSHADER_STRUCTMEMBERINFO {
  DWORD Name;
  DWORD TypeInfo;
} D3DXSHADER_STRUCTMEMBERINFO, *LPD3DXSHADER_STRUCTMEMBERINFO;

// LOCAL stands for #include "name" and SYSTEM for #include <name>, letting a handler search
// different places.
typedef enum _D3DXINCLUDE_TYPE {
  D3DXINC_LOCAL = 0,
  D3DXINC_SYSTEM = 1,
  D3DXINC_FORCE_DWORD = 0x7fffffff
} D3DXINCLUDE_TYPE, *LPD3DXINCLUDE_TYPE;

// Supplies the text of #include files; Close is called once for every
// successful Open.
interface ID3DXInclude {
  STDMETHOD(Open)(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData, LPCVOID* ppData,
                  UINT* pBytes) PURE;
  STDMETHOD(Close)(LPCVOID pData) PURE;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

DEFINE_GUID(IID_ID3DXConstantTable, 0xab3c758f, 0x093e, 0x4356, 0xb7, 0x62, 0x4d, 0xb1, 0x8f, 0x1b, 0x3a, 0x01);

// Being an ID3DXBuffer, the table also exposes its raw bytes. A null hConstant in the lookup
// methods means the top level; a struct or array handle searches inside it. The Set methods write
// to the device's constant registers at once and keep no copy, so values must be set again after
// another shader has used the same registers. A constant used in several register sets has several
// descriptions, which is why GetConstantDesc takes a count.
interface ID3DXConstantTable : public ID3DXBuffer {
  STDMETHOD(GetDesc)(D3DXCONSTANTTABLE_DESC* pDesc) PURE;
  STDMETHOD(GetConstantDesc)(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pConstantDesc, UINT* pCount) PURE;
  STDMETHOD_(UINT, GetSamplerIndex)(D3DXHANDLE hConstant) PURE;
  STDMETHOD_(D3DXHANDLE, GetConstant)(D3DXHANDLE hConstant, UINT Index) PURE;
  STDMETHOD_(D3DXHANDLE, GetConstantByName)(D3DXHANDLE hConstant, LPCSTR pName) PURE;
  STDMETHOD_(D3DXHANDLE, GetConstantElement)(D3DXHANDLE hConstant, UINT Index) PURE;
  STDMETHOD(SetDefaults)(IDirect3DDevice9* pDevice) PURE;
  STDMETHOD(SetValue)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, LPCVOID pData, UINT Bytes) PURE;
  STDMETHOD(SetBool)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, BOOL b) PURE;
  STDMETHOD(SetBoolArray)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const BOOL* pb, UINT Count) PURE;
  STDMETHOD(SetInt)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, INT n) PURE;
  STDMETHOD(SetIntArray)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const INT* pn, UINT Count) PURE;
  STDMETHOD(SetFloat)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, FLOAT f) PURE;
  STDMETHOD(SetFloatArray)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const FLOAT* pf, UINT Count) PURE;
  STDMETHOD(SetVector)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector) PURE;
  STDMETHOD(SetVectorArray)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector,
                            UINT Count) PURE;
  STDMETHOD(SetMatrix)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) PURE;
  STDMETHOD(SetMatrixArray)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix,
                            UINT Count) PURE;
  STDMETHOD(SetMatrixPointerArray)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXMATRIX** ppMatrix,
                                   UINT Count) PURE;
  STDMETHOD(SetMatrixTranspose)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) PURE;
  STDMETHOD(SetMatrixTransposeArray)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix,
                                     UINT Count) PURE;
  STDMETHOD(SetMatrixTransposePointerArray)(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                            const D3DXMATRIX** ppMatrix, UINT Count) PURE;
};
typedef ID3DXConstantTable* LPD3DXCONSTANTTABLE;

// Bit 17, for the Flags of D3DXGetShaderConstantTableEx. With it the high address bit no longer
// separates handles from strings, so callers must pass real handles instead of names.
#define D3DXCONSTTABLE_LARGEADDRESSAWARE (1 << 17)

#ifdef __cplusplus
extern "C" {
#endif

// The first token holds the version: 0xFFFE0300 is vs_3_0 and 0xFFFF0300 is ps_3_0. The high word
// tells the two kinds apart.
DWORD WINAPI D3DXGetShaderVersion(const DWORD* pFunction);
// Bytes, not tokens. No length is passed, so the stream must be complete up to its end token,
// 0x0000FFFF.
UINT WINAPI D3DXGetShaderSize(const DWORD* pFunction);
// Finds a comment block by its four-character tag; MAKEFOURCC('C', 'T', 'A', 'B') selects the
// constant table laid out above.
HRESULT WINAPI D3DXFindShaderComment(const DWORD* pFunction, DWORD FourCC, LPCVOID* ppData, UINT* pSizeInBytes);
// Same as the Ex form with Flags 0. It needs the CTAB comment, so a shader stripped of its
// comments yields no table.
HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable);
HRESULT WINAPI D3DXGetShaderConstantTableEx(const DWORD* pFunction, DWORD Flags, LPD3DXCONSTANTTABLE* ppConstantTable);
// Call with pSamplers null to get the count, then again with an array of that size. The names
// point into pFunction and must not outlive it.
HRESULT WINAPI D3DXGetShaderSamplers(const DWORD* pFunction, LPCSTR* pSamplers, UINT* pCount);
// Fills up to MAXD3DDECLLENGTH entries; a null pSemantics returns the count alone.
HRESULT WINAPI D3DXGetShaderInputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount);
HRESULT WINAPI D3DXGetShaderOutputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount);
// The highest profile the device supports, in the form that pProfile of D3DXCompileShader takes.
LPCSTR WINAPI D3DXGetVertexShaderProfile(IDirect3DDevice9* pDevice);
LPCSTR WINAPI D3DXGetPixelShaderProfile(IDirect3DDevice9* pDevice);

// Expands macros and includes without compiling, which shows the text the compiler would see.
HRESULT WINAPI D3DXPreprocessShader(LPCSTR pSrcData, UINT SrcDataSize, const D3DXMACRO* pDefines,
                                    LPD3DXINCLUDE pInclude, LPD3DXBUFFER* ppShaderText, LPD3DXBUFFER* ppErrorMsgs);
HRESULT WINAPI D3DXPreprocessShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                             LPD3DXBUFFER* ppShaderText, LPD3DXBUFFER* ppErrorMsgs);

// Turns assembly text into bytecode. The version comes from the source text itself, so there is no
// profile or entry point argument.
HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                  LPD3DXBUFFER* ppErrorMsgs);
HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);

// pFunctionName is the entry point and pProfile the target, such as "vs_2_0". ppErrorMsgs can hold
// warnings even on success, so release it on both paths. The constant table can also be obtained
// later from the bytecode with D3DXGetShaderConstantTable.
HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                 LPD3DXINCLUDE pInclude, LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                 LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                 LPD3DXCONSTANTTABLE* ppConstantTable);
HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                          LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                          LPD3DXCONSTANTTABLE* ppConstantTable);

// With EnableColorCode the text comes back as HTML with colours; otherwise it is plain.
HRESULT WINAPI D3DXDisassembleShader(const DWORD* pShader, BOOL EnableColorCode, LPCSTR pComments,
                                     LPD3DXBUFFER* ppDisassembly);

#ifdef __cplusplus
}
#endif
