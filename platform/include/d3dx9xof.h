// D3DX 9 .X file support: the file formats and the result codes of the
// .X reader, which D3DXLoadMeshFromX and friends return for broken files.
#pragma once
#include "d3d9.h"

// Declares the COM interfaces that read and write .X files, with their option and result codes.
// D3DXFileCreate yields the root ID3DXFile. Templates are registered on it before objects of those
// types are handled, and it then creates an enumeration object for reading or a save object for
// writing. Reading descends through GetChild to data nodes, whose bytes are reached between Lock
// and Unlock. Writing builds a tree with AddDataObject and finishes with Save on the save object.
typedef DWORD D3DXF_FILEFORMAT;
#define D3DXF_FILEFORMAT_BINARY 0
#define D3DXF_FILEFORMAT_TEXT 1
// A separate bit, combined with one of the two formats above: 1 | 2 = 3 is compressed text.
#define D3DXF_FILEFORMAT_COMPRESSED 2

// Severity 1 sets the top bit, so these codes are negative and FAILED accepts them. Code 900
// (0x384) in this facility becomes 0x88760384.
#define _FACD3DXF 0x876
#define D3DXFERR_BADOBJECT MAKE_HRESULT(1, _FACD3DXF, 900)
#define D3DXFERR_BADVALUE MAKE_HRESULT(1, _FACD3DXF, 901)
#define D3DXFERR_BADTYPE MAKE_HRESULT(1, _FACD3DXF, 902)
#define D3DXFERR_NOTFOUND MAKE_HRESULT(1, _FACD3DXF, 903)
#define D3DXFERR_NOTDONEYET MAKE_HRESULT(1, _FACD3DXF, 904)
#define D3DXFERR_FILENOTFOUND MAKE_HRESULT(1, _FACD3DXF, 905)
#define D3DXFERR_RESOURCENOTFOUND MAKE_HRESULT(1, _FACD3DXF, 906)
#define D3DXFERR_BADRESOURCE MAKE_HRESULT(1, _FACD3DXF, 907)
#define D3DXFERR_BADFILETYPE MAKE_HRESULT(1, _FACD3DXF, 908)
#define D3DXFERR_BADFILEVERSION MAKE_HRESULT(1, _FACD3DXF, 909)
#define D3DXFERR_BADFILEFLOATSIZE MAKE_HRESULT(1, _FACD3DXF, 910)
#define D3DXFERR_BADFILE MAKE_HRESULT(1, _FACD3DXF, 911)
#define D3DXFERR_PARSEERROR MAKE_HRESULT(1, _FACD3DXF, 912)
#define D3DXFERR_BADARRAYSIZE MAKE_HRESULT(1, _FACD3DXF, 913)
#define D3DXFERR_BADDATAREFERENCE MAKE_HRESULT(1, _FACD3DXF, 914)
#define D3DXFERR_NOMOREOBJECTS MAKE_HRESULT(1, _FACD3DXF, 915)
#define D3DXFERR_NOMOREDATA MAKE_HRESULT(1, _FACD3DXF, 916)
#define D3DXFERR_BADCACHEFILE MAKE_HRESULT(1, _FACD3DXF, 917)

typedef DWORD D3DXF_FILESAVEOPTIONS;
// Tells CreateSaveObject whether its untyped pData is a char path or a wide path. The compiler
// cannot catch a mismatch.
#define D3DXF_FILESAVE_TOFILE 0x00
#define D3DXF_FILESAVE_TOWFILE 0x01

typedef DWORD D3DXF_FILELOADOPTIONS;
// Alternatives, not bits: 0x03 is not a union of 0x01 and 0x02. The value decides what pvSource
// points to: a char path, a wide path, a D3DXF_FILELOADRESOURCE or a D3DXF_FILELOADMEMORY.
#define D3DXF_FILELOAD_FROMFILE 0x00
#define D3DXF_FILELOAD_FROMWFILE 0x01
#define D3DXF_FILELOAD_FROMRESOURCE 0x02
#define D3DXF_FILELOAD_FROMMEMORY 0x03

typedef struct _D3DXF_FILELOADRESOURCE {
  HMODULE hModule;
  LPCSTR lpName;
  LPCSTR lpType;
} D3DXF_FILELOADRESOURCE;

typedef struct _D3DXF_FILELOADMEMORY {
  LPCVOID lpMemory;
  SIZE_T dSize;
} D3DXF_FILELOADMEMORY;

// The five ids differ only in the last digits of the first field, f9 to fd.
DEFINE_GUID(IID_ID3DXFile, 0xcef08cf9, 0x7b4f, 0x4429, 0x96, 0x24, 0x2a, 0x69, 0x0a, 0x93, 0x32, 0x01);
DEFINE_GUID(IID_ID3DXFileSaveObject, 0xcef08cfa, 0x7b4f, 0x4429, 0x96, 0x24, 0x2a, 0x69, 0x0a, 0x93, 0x32, 0x01);
DEFINE_GUID(IID_ID3DXFileSaveData, 0xcef08cfb, 0x7b4f, 0x4429, 0x96, 0x24, 0x2a, 0x69, 0x0a, 0x93, 0x32, 0x01);
DEFINE_GUID(IID_ID3DXFileEnumObject, 0xcef08cfc, 0x7b4f, 0x4429, 0x96, 0x24, 0x2a, 0x69, 0x0a, 0x93, 0x32, 0x01);
DEFINE_GUID(IID_ID3DXFileData, 0xcef08cfd, 0x7b4f, 0x4429, 0x96, 0x24, 0x2a, 0x69, 0x0a, 0x93, 0x32, 0x01);

// Declared ahead because the interfaces name one another in their parameters.
interface ID3DXFileSaveObject;
interface ID3DXFileSaveData;
interface ID3DXFileEnumObject;
interface ID3DXFileData;

// Declaration order fixes the virtual table slots, which follow the three of IUnknown, so
// inserting or reordering methods breaks callers already compiled.
interface ID3DXFile : public IUnknown {
  STDMETHOD(CreateEnumObject)(LPCVOID pvSource, D3DXF_FILELOADOPTIONS loadflags, ID3DXFileEnumObject** ppEnumObj) PURE;
  STDMETHOD(CreateSaveObject)(LPCVOID pData, D3DXF_FILESAVEOPTIONS flags, D3DXF_FILEFORMAT dwFileFormat,
                              ID3DXFileSaveObject** ppSaveObj) PURE;
  STDMETHOD(RegisterTemplates)(LPCVOID pvData, SIZE_T cbSize) PURE;
  STDMETHOD(RegisterEnumTemplates)(ID3DXFileEnumObject* pEnum) PURE;
};

interface ID3DXFileSaveObject : public IUnknown {
  STDMETHOD(GetFile)(ID3DXFile** ppFile) PURE;
  STDMETHOD(AddDataObject)(REFGUID rguidTemplate, LPCSTR szName, CONST GUID* pId, SIZE_T cbSize, LPCVOID pvData,
                           ID3DXFileSaveData** ppObj) PURE;
  STDMETHOD(Save)(THIS) PURE;
};

// Nodes nest by calling AddDataObject on a node. AddDataReference points to an existing object by
// name or id instead of repeating its data.
interface ID3DXFileSaveData : public IUnknown {
  STDMETHOD(GetSave)(ID3DXFileSaveObject** ppSaveObj) PURE;
  STDMETHOD(GetName)(LPSTR szName, SIZE_T* puiSize) PURE;
  STDMETHOD(GetId)(LPGUID pId) PURE;
  STDMETHOD(GetType)(GUID* pType) PURE;
  STDMETHOD(AddDataObject)(REFGUID rguidTemplate, LPCSTR szName, CONST GUID* pId, SIZE_T cbSize, LPCVOID pvData,
                           ID3DXFileSaveData** ppObj) PURE;
  STDMETHOD(AddDataReference)(LPCSTR szName, CONST GUID* pId) PURE;
};

interface ID3DXFileEnumObject : public IUnknown {
  STDMETHOD(GetFile)(ID3DXFile** ppFile) PURE;
  STDMETHOD(GetChildren)(SIZE_T* puiChildren) PURE;
  STDMETHOD(GetChild)(SIZE_T id, ID3DXFileData** ppObj) PURE;
  STDMETHOD(GetDataObjectById)(REFGUID rguid, ID3DXFileData** ppDataObj) PURE;
  STDMETHOD(GetDataObjectByName)(LPCSTR szName, ID3DXFileData** ppDataObj) PURE;
};

// IsReference returns its BOOL directly, so it must not be tested with SUCCEEDED or FAILED.
interface ID3DXFileData : public IUnknown {
  STDMETHOD(GetEnum)(ID3DXFileEnumObject** ppObj) PURE;
  STDMETHOD(GetName)(LPSTR szName, SIZE_T* puiSize) PURE;
  STDMETHOD(GetId)(LPGUID pId) PURE;
  STDMETHOD(Lock)(SIZE_T* pSize, LPCVOID* ppData) PURE;
  STDMETHOD(Unlock)(THIS) PURE;
  STDMETHOD(GetType)(GUID* pType) PURE;
  STDMETHOD_(BOOL, IsReference)(THIS) PURE;
  STDMETHOD(GetChildren)(SIZE_T* puiChildren) PURE;
  STDMETHOD(GetChild)(SIZE_T id, ID3DXFileData** ppObj) PURE;
};

typedef ID3DXFile* LPD3DXFILE;
typedef ID3DXFileSaveObject* LPD3DXFILESAVEOBJECT;
typedef ID3DXFileSaveData* LPD3DXFILESAVEDATA;
typedef ID3DXFileEnumObject* LPD3DXFILEENUMOBJECT;
typedef ID3DXFileData* LPD3DXFILEDATA;

#ifdef __cplusplus
extern "C" {
#endif
// The caller owns the returned reference and must Release it.
HRESULT WINAPI D3DXFileCreate(ID3DXFile** lplpDirectXFile);
#ifdef __cplusplus
}
#endif
