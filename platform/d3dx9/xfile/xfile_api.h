// What the mesh loader needs from the file API's objects.
#pragma once

#include <d3dx9xof.h>

#include "d3dx9/xfile/xfile_tree.h"

namespace winlin::xfile {

// The tree behind one of our ID3DXFileData objects (the referenced object
// for a reference); false for an object that is not ours.
bool InspectFileData(ID3DXFileData* data, const XDocument** document, const XDataObject** object);

}  // namespace winlin::xfile
