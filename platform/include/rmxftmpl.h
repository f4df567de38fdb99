// The standard .X templates (frames, meshes, materials, skinning,
// animation), to hand to ID3DXFile::RegisterTemplates:
//   file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
#pragma once
#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif
// The templates as a .X text file, and its size in bytes.
const unsigned char* WINAPI D3DXStandardTemplates(SIZE_T* size);
#ifdef __cplusplus
}
#endif

static inline SIZE_T D3DXStandardTemplatesSize(void) {
  SIZE_T size = 0;
  D3DXStandardTemplates(&size);
  return size;
}

#define D3DRM_XTEMPLATES (D3DXStandardTemplates(NULL))
#define D3DRM_XTEMPLATE_BYTES (D3DXStandardTemplatesSize())
