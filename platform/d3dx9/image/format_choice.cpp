/*
 * Picks a replacement when the device refuses a texture format. Each format is reduced to its bits
 * per channel, and a cost says how badly a candidate serves the wanted one. Candidates are ranked
 * by that cost, and the first one the caller's test accepts wins.
 */
#include "d3dx9/image/format_choice.h"

#include <algorithm>
#include <vector>

#include "pixels/formats.h"

namespace winlin::image {
namespace {

struct Bits {
  int r, g, b, a;
  bool floating;
  bool luminance;
};

Bits BitsOf(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_DXT1: return {5, 6, 5, 1, false, false};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return {5, 6, 5, 4, false, false};
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return {5, 6, 5, 8, false, false};
    case D3DFMT_P8: return {8, 8, 8, 0, false, false};
    case D3DFMT_A8P8: return {8, 8, 8, 8, false, false};
    default: break;
  }
  const pixels::FormatInfo* info = pixels::FindFormat(f);
  if (!info) return {0, 0, 0, 0, false, false};
  const bool floating = info->encoding == pixels::Encoding::kFloat16 || info->encoding == pixels::Encoding::kFloat32;
  // Grey counts as three equal colour channels, so it can be compared with colour formats.
  if (info->luminance) return {info->r.bits, info->r.bits, info->r.bits, info->a.bits, floating, true};
  return {info->r.bits, info->g.bits, info->b.bits, info->a.bits, floating, false};
}

// Lower is better, and missing bits weigh 100 times as much as wasted ones. For DXT2 (5, 6, 5, 4),
// DXT3 costs 0, DXT5 costs 4 for its wider alpha, and DXT1 costs 300 for three missing alpha bits.
int Cost(const Bits& want, const Bits& have) {
  int cost = 0;
  const int w[4] = {want.r, want.g, want.b, want.a}, h[4] = {have.r, have.g, have.b, have.a};
  for (int i = 0; i < 4; ++i) {
    if (w[i] && !h[i]) cost += 10000;  // a channel lost
    else if (h[i] < w[i]) cost += 100 * (w[i] - h[i]);
    else cost += h[i] - w[i];  // wasted bits
  }
  if (want.floating != have.floating) cost += 500;
  if (want.luminance && !have.luminance) cost += 2;  // grey kept in colour is fine, but grey formats fit better
  if (!want.luminance && have.luminance && (want.r || want.g || want.b)) cost += 20000;  // colour lost
  return cost;
}

// Order matters: among equal costs the earlier entry wins.
const D3DFORMAT kCandidates[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,        D3DFMT_X1R5G5B5,      D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_R8G8B8,        D3DFMT_A8B8G8R8,      D3DFMT_X8B8G8R8,
    D3DFMT_A2R10G10B10, D3DFMT_A2B10G10R10, D3DFMT_A16B16G16R16, D3DFMT_G16R16, D3DFMT_R3G3B2,
    D3DFMT_A8R3G3B2, D3DFMT_L8,       D3DFMT_A8L8,          D3DFMT_A4L4,          D3DFMT_L16,
    D3DFMT_A8,       D3DFMT_R16F,     D3DFMT_G16R16F,       D3DFMT_A16B16G16R16F, D3DFMT_R32F,
    D3DFMT_G32R32F,  D3DFMT_A32B32G32R32F, D3DFMT_DXT1,     D3DFMT_DXT3,          D3DFMT_DXT5,
};

}  // namespace

D3DFORMAT NearestFormat(D3DFORMAT wanted, const std::function<bool(D3DFORMAT)>& supported) {
  if (supported(wanted)) return wanted;
  const Bits want = BitsOf(wanted);
  std::vector<std::pair<int, D3DFORMAT>> ranked;
  for (D3DFORMAT f : kCandidates) {
    if (f == wanted) continue;
    // Block compression is lossy: only ever a stand-in for another block format.
    if (pixels::IsBlockFormat(f) && !pixels::IsBlockFormat(wanted)) continue;
    ranked.push_back({Cost(want, BitsOf(f)), f});
  }
  // The sort has to be stable to keep the order of kCandidates among ties.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [cost, f] : ranked)
    if (supported(f)) return f;
  // Reached when the device takes none of the candidates, so callers have to check for it.
  return D3DFMT_UNKNOWN;
}

}  // namespace winlin::image
