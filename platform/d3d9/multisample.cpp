/*
 * Handles multisampled surfaces as one full-size plane of memory per sample. SampleCount checks a
 * type and quality and gives the number of planes, AllocateSamplePlanes creates them, and
 * ResolveSamples averages them into a single surface. SampleOffset gives the position of each
 * sample within the pixel.
 */
#include "d3d9/multisample.h"

#include <cmath>
#include <numeric>

#include "d3d9/raster/texel.h"

namespace winlin::d3d9 {
namespace {

struct Offset {
  signed char x, y;  // sixteenths of a pixel from the centre
};

// The platform's standard sample patterns.
constexpr Offset kPattern2[] = {{4, 4}, {-4, -4}};
constexpr Offset kPattern4[] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
constexpr Offset kPattern8[] = {{1, -3}, {-1, 3}, {5, 1}, {-3, -5}, {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};
constexpr Offset kPattern16[] = {{1, 1},   {-1, -3}, {-3, 2}, {4, -1},  {-5, -2}, {2, 5},  {5, 3},   {3, -5},
                                 {-2, 6},  {0, -7},  {-4, -6}, {-6, 4}, {-8, 0},  {7, -4}, {6, 7},   {-7, -8}};

}  // namespace

// Valid qualities run from 0 to one below the result, so 0 means that the type is not supported.
DWORD MultisampleQualityLevels(D3DMULTISAMPLE_TYPE type) {
  if (type == D3DMULTISAMPLE_NONE) return 1;
  if (type == D3DMULTISAMPLE_NONMASKABLE) return kNonmaskableQualityLevels;
  if (type >= D3DMULTISAMPLE_2_SAMPLES && type <= D3DMULTISAMPLE_16_SAMPLES) return 1;
  return 0;
}

int SampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality) {
  if (quality >= MultisampleQualityLevels(type)) return 0;
  // Each quality level doubles the samples: 0 gives 2, 1 gives 4, 2 gives 8.
  if (type == D3DMULTISAMPLE_NONMASKABLE) return 2 << quality;
  // The maskable enumerators have their sample count as their value.
  return type == D3DMULTISAMPLE_NONE ? 1 : int(type);
}

// index must be below count, since the tables are read without a check. The result is in pixels
// from the centre, from -0.5 up to below 0.5.
void SampleOffset(int count, int index, float* dx, float* dy) {
  Offset o{0, 0};
  switch (count) {
    case 1: break;
    case 2: o = kPattern2[index]; break;
    case 4: o = kPattern4[index]; break;
    case 8: o = kPattern8[index]; break;
    case 16: o = kPattern16[index]; break;
    default: {
      // One sample to a column (index) and to a row (index * step, the
      // step prime to count near its golden section, so that the rows
      // do not follow the columns along a diagonal).
      int step = std::max(2, int(std::lround(count * 0.618)));
      while (std::gcd(step, count) != 1) ++step;
      // For count 3 the step is 2 and the rows are 0, 2, 1, giving offsets (-5, -5), (0, 5) and
      // (5, 0) in sixteenths.
      const int row = index * step % count;
      o.x = static_cast<signed char>(std::lround((2 * index + 1) * 8.0 / count) - 8);
      o.y = static_cast<signed char>(std::lround((2 * row + 1) * 8.0 / count) - 8);
      break;
    }
  }
  *dx = float(o.x) / 16.0f;
  *dy = float(o.y) / 16.0f;
}

std::vector<MemoryPtr> AllocateSamplePlanes(const D3DSURFACE_DESC& desc) {
  std::vector<MemoryPtr> planes;
  const FormatInfo* info = FindFormat(desc.Format);
  const int count = SampleCount(desc.MultiSampleType, desc.MultiSampleQuality);
  if (!info || count == 0) return planes;
  for (int i = 0; i < count; ++i) {
    MemoryPtr plane = AllocateSurfaceMemory(*info, desc.Width, desc.Height);
    // All planes or none: the ones already made are released with the vector.
    if (!plane) return {};
    planes.push_back(std::move(plane));
  }
  return planes;
}

// Size and format are taken from the first plane, so the planes must all match it.
MemoryPtr ResolveSamples(const std::vector<MemoryPtr>& planes) {
  if (planes.empty()) return nullptr;
  const SurfaceMemory& first = *planes[0];
  MemoryPtr out = AllocateSurfaceMemory(*first.info, first.width, first.height);
  if (!out) return nullptr;
  const uint32_t n = uint32_t(planes.size());
  if (first.format == D3DFMT_A8R8G8B8 || first.format == D3DFMT_X8R8G8B8) {
    // Each byte the rounded mean of the samples' bytes.
    for (uint32_t y = 0; y < first.height; ++y) {
      uint8_t* row = out->Row(y);
      for (uint32_t i = 0; i < first.width * 4; ++i) {
        // Starting at half of n rounds to nearest: 0, 0, 255, 255 sum to 512 with the 2, and 512 /
        // 4 is 128.
        uint32_t sum = n / 2;
        for (const MemoryPtr& p : planes) sum += p->Row(y)[i];
        row[i] = uint8_t(sum / n);
      }
    }
    return out;
  }
  LoadPixelFn load = PixelLoader(first.format);
  StorePixelFn store = PixelStorer(first.format);
  if (!load || !store) {
    // A format that cannot be both loaded and stored is not averaged; the first sample stands for
    // the pixel.
    out->bytes = first.bytes;
    return out;
  }
  const uint32_t bpp = first.info->bytes;
  for (uint32_t y = 0; y < first.height; ++y) {
    for (uint32_t x = 0; x < first.width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (const MemoryPtr& p : planes) {
        float v[4];
        load(p->Row(y) + size_t(x) * bpp, v);
        for (int c = 0; c < 4; ++c) sum[c] += v[c];
      }
      for (float& c : sum) c /= float(n);
      store(out->Row(y) + size_t(x) * bpp, sum);
    }
  }
  return out;
}

}  // namespace winlin::d3d9
