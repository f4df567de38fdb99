// The mesh loader's pieces that the hierarchy loader shares.
#pragma once

#include <d3dx9.h>

#include <string>

#include "d3dx9/mesh/x_mesh_builder.h"

namespace winlin::d3dx {

// The mesh and the loader's buffers (each output may be null) from
// geometry; all or nothing. D3DXERR_LOADEDMESHASNODATA without faces.
HRESULT CreateLoadedMesh(const XGeometry& g, const std::string& sourceName, DWORD options, IDirect3DDevice9* device,
                         LPD3DXBUFFER* adjacencyOut, LPD3DXBUFFER* materialsOut, LPD3DXBUFFER* effectsOut,
                         DWORD* materialCount, LPD3DXMESH* meshOut);

// A problem of the file, as one line on the debugger output.
void Report(const std::string& message);

}  // namespace winlin::d3dx
