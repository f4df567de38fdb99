// Multisampling: how many samples a multisample type and quality give,
// where the samples lie in a pixel, and the resolve of a surface's samples
// into one image.
//
// A multisampled surface keeps one plane of pixels per sample. A draw into
// it is rasterized once per sample: the sample's plane, coverage and depth
// at the sample's position, the colour shaded at the pixel's centre as the
// platform shades it (once per pixel), so every sample of a pixel that a
// triangle covers gets the same colour.
#pragma once

#include <d3d9.h>

#include <vector>

#include "d3d9/memory.h"

namespace winlin::d3d9 {

// Quality levels of D3DMULTISAMPLE_NONMASKABLE: level q has 2 << q samples
// (2, 4, 8, 16). The counted types 2..16 have one level each.
constexpr DWORD kNonmaskableQualityLevels = 4;
constexpr int kMaxSamples = 16;

// The quality levels the device has for a type (0: the type is unknown).
DWORD MultisampleQualityLevels(D3DMULTISAMPLE_TYPE type);
// Samples per pixel of a type and quality the device has; 0 for others.
int SampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality);

// Sample i of a pixel with count samples, as an offset from the pixel's
// centre in pixels (y down). Counts 2, 4, 8 and 16 are the platform's
// standard patterns; the others spread their samples one to a row and one
// to a column of the pixel.
void SampleOffset(int count, int index, float* dx, float* dy);

// One plane of pixels per sample of a surface described by desc (one for
// a single-sample surface); empty when an allocation fails or the desc's
// multisample type and quality are not the device's.
std::vector<MemoryPtr> AllocateSamplePlanes(const D3DSURFACE_DESC& desc);

// The mean of the planes (all of one format and size) in a new memory of
// that format; null when the allocation fails.
MemoryPtr ResolveSamples(const std::vector<MemoryPtr>& planes);

}  // namespace winlin::d3d9
