// Writes small 24-bit Windows bitmaps (.bmp) for tests that need a texture
// file on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace meshtest {

// `pixels` holds width x height colours 0xRRGGBB, top row first; the file
// stores the rows bottom first, each padded to four bytes.
inline bool WriteBitmap24(const std::filesystem::path& path, int width, int height,
                          const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != (size_t)width * height) return false;
  const uint32_t rowBytes = ((uint32_t)width * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * (uint32_t)height;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  // BITMAPFILEHEADER, then a BITMAPINFOHEADER of 40 bytes: one plane, 24 bits,
  // no compression, 72 dots per inch.
  out.write("BM", 2);
  u32(14 + 40 + imageBytes);
  u32(0);
  u32(14 + 40);
  u32(40);
  u32((uint32_t)width);
  u32((uint32_t)height);
  u16(1);
  u16(24);
  u32(0);
  u32(imageBytes);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  std::vector<char> row(rowBytes, 0);
  for (int y = height - 1; y >= 0; y--) {
    for (int x = 0; x < width; x++) {
      uint32_t c = pixels[(size_t)y * width + x];
      row[3 * x] = (char)(c & 0xFF);
      row[3 * x + 1] = (char)((c >> 8) & 0xFF);
      row[3 * x + 2] = (char)((c >> 16) & 0xFF);
    }
    out.write(row.data(), rowBytes);
  }
  return (bool)out;
}

}  // namespace meshtest
