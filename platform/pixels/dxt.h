// DXT1 to DXT5 (S3 texture compression): one 4x4 block at a time, pixels in
// rows from the top left. DXT2 and DXT4 hold premultiplied colour; they
// decode to straight colour and encode from it.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "pixels/convert.h"

namespace winlin::pixels {

void DecodeBlock(D3DFORMAT format, const uint8_t* block, Color out[16]);
// The same texels as A8R8G8B8 words (D3DCOLOR), colour as the block holds
// it (premultiplied for DXT2 and DXT4), the way a device samples them.
void DecodeBlockArgb(D3DFORMAT format, const uint8_t* block, uint32_t out[16]);
void EncodeBlock(D3DFORMAT format, const Color in[16], uint8_t* block);

}  // namespace winlin::pixels
