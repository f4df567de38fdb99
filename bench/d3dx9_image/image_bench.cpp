// Image file reading, block compression and mip filtering on a 1024 x 1024
// picture: bytes per second of file read, texels per second of the rest.
#include <benchmark/benchmark.h>

#include <cmath>

#include "d3dx9/image/image.h"
#include "pixels/formats.h"
#include "d3dx9/image/resample.h"

namespace {

// A power of two, so the mip loop halves it to 1 in exactly ten steps, and both sides are whole
// numbers of 4 x 4 blocks for the DXT formats.
constexpr uint32_t kSize = 1024;

// A smooth picture with some detail, like a terrain texture.
const winlin::image::Picture& Source() {
  // Built once, on the first call, and then shared by const reference, so the benchmarks work on
  // the same texels.
  static const winlin::image::Picture picture = [] {
    winlin::image::Picture p;
    p.width = p.height = kSize;
    p.hasAlpha = true;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) {
        const float u = x / float(kSize), v = y / float(kSize);
        // Every channel stays within 0 to 1: the waves are scaled by 0.5 and shifted by 0.5, and u
        // * v is below 1. At x = 512, y = 0 (u = 0.5, v = 0) the colour is about 0.90, 1, 0, 0.97.
        // Alpha varies too, which gives DXT5 real alpha blocks to encode.
        p.pixels.push_back({0.5f + 0.5f * std::sin(u * 17 + v * 3), 0.5f + 0.5f * std::cos(v * 11),
                            u * v, 0.5f + 0.5f * std::sin((u - v) * 29)});
      }
    return p;
  }();
  return picture;
}

// The writer passed in decides the format. It runs once before the loop, so only reading is timed;
// the new Image in each iteration makes its allocations part of that time.
void ReadFile(benchmark::State& state, HRESULT (*write)(const winlin::image::Picture&, std::vector<uint8_t>*,
                                                         winlin::image::Failure*)) {
  std::vector<uint8_t> file;
  winlin::image::Failure failure;
  write(Source(), &file, &failure);
  for (auto _ : state) {
    winlin::image::Image image;
    winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure);
    benchmark::DoNotOptimize(image.levels.data());
  }
  // The rate counts encoded bytes, not texels. Of two formats read in the same time, the one with
  // the smaller file shows the lower rate, so use file_bytes to compare them.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

void BM_ReadBmp(benchmark::State& s) { ReadFile(s, winlin::image::WriteBmp); }
void BM_ReadTga(benchmark::State& s) { ReadFile(s, winlin::image::WriteTga); }
void BM_ReadPng(benchmark::State& s) { ReadFile(s, winlin::image::WritePng); }
void BM_ReadJpeg(benchmark::State& s) { ReadFile(s, winlin::image::WriteJpeg); }

void Encode(benchmark::State& state, D3DFORMAT format) {
  std::vector<uint8_t> out(winlin::pixels::ImageSize(format, kSize, kSize));
  for (auto _ : state) {
    winlin::pixels::EncodeImage(format, Source().pixels.data(), kSize, kSize, nullptr, out.data(),
                                winlin::pixels::RowPitch(format, kSize));
    benchmark::DoNotOptimize(out.data());
  }
  // Widening iterations first keeps the product in 64 bits; in 32 bits it would wrap at 4096
  // iterations of 1048576 texels.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

void Decode(benchmark::State& state, D3DFORMAT format) {
  std::vector<uint8_t> data(winlin::pixels::ImageSize(format, kSize, kSize));
  // Encoding happens once, outside the loop, to give the decoder valid blocks without adding to
  // its time.
  winlin::pixels::EncodeImage(format, Source().pixels.data(), kSize, kSize, nullptr, data.data(),
                              winlin::pixels::RowPitch(format, kSize));
  std::vector<winlin::pixels::Color> out(kSize * kSize);
  for (auto _ : state) {
    winlin::pixels::DecodeImage(format, data.data(), winlin::pixels::RowPitch(format, kSize), kSize, kSize, nullptr,
                                out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

void BM_EncodeDxt1(benchmark::State& s) { Encode(s, D3DFMT_DXT1); }
void BM_EncodeDxt5(benchmark::State& s) { Encode(s, D3DFMT_DXT5); }
void BM_EncodeA8R8G8B8(benchmark::State& s) { Encode(s, D3DFMT_A8R8G8B8); }
void BM_DecodeDxt5(benchmark::State& s) { Decode(s, D3DFMT_DXT5); }
void BM_DecodeA8R8G8B8(benchmark::State& s) { Decode(s, D3DFMT_A8R8G8B8); }

// A whole mip chain below the top level, by box halving.
void BM_BoxMipChain(benchmark::State& state) {
  for (auto _ : state) {
    // The loop overwrites level, so each iteration starts from a fresh copy of the full picture,
    // and that copy is timed. The picture is square, so testing the width alone is enough: both
    // sides reach 1 together.
    winlin::image::Colours level = Source();
    while (level.width > 1) level = winlin::image::Resample(level, level.width / 2, level.height / 2, 5);
    benchmark::DoNotOptimize(level.pixels.data());
  }
  // Counts the texels of the top level, not the 349525 texels written to the ten levels below it.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

BENCHMARK(BM_ReadBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeA8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeA8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxMipChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
