// The skin of a .X file's mesh as an ID3DXSkinInfo.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d3dx9/com_ref.h"
#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::d3dx {

// The bones of a Mesh data object (its SkinWeights children, in order) for
// the mesh built from it: `sourceVertices` holds the file vertex each mesh
// vertex was made from, so that a split vertex keeps its weights. S_OK with
// *skin null when the mesh has no SkinWeights; D3DXERR_INVALIDDATA with
// `error` set for broken weights.
HRESULT BuildSkinInfo(const xfile::XDocument& document, const xfile::XDataObject& mesh,
                      const std::vector<uint32_t>& sourceVertices, DWORD fvf, ID3DXSkinInfo** skin,
                      std::string* error);

}  // namespace winlin::d3dx
