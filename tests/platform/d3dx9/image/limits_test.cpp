// Files whose headers ask for more than their data or a device can hold:
// regression inputs from fuzzing, kept in tests/fuzz/regressions/image_texture
// (the fuzz targets replay them too).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <d3dx9.h>

#include "d3dx9/image/image.h"
#include "pixels/formats.h"
#include "fake_device.h"

namespace {

std::vector<uint8_t> Regression(const std::string& name) {
  std::ifstream in(std::string(FIXTURES_DIR) + "/../fuzz/regressions/image_texture/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Limits : public fake::DeviceTest {};

// A four-character code that names no format is refused as a number, before
// it could be taken for a D3DFORMAT.
TEST_F(Limits, DdsWithAnUnknownFourCCIsInvalidData) {
  const std::vector<uint8_t> file = Regression("dds_fourcc_ffffffff.dds");
  D3DXIMAGE_INFO info;
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), D3DXERR_INVALIDDATA);
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device_, file.data(), static_cast<UINT>(file.size()), &texture),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
}

// 566 bytes of run-length bitmap declaring 2056 x 15622 texels: the header
// is read, the indices are decoded (32 MB), but the picture is too large to
// turn into colours for a texture, and that fails before any texture is made.
TEST_F(Limits, RunLengthBitmapTooLargeToConvertFailsCleanly) {
  const std::vector<uint8_t> file = Regression("rle8_2056x15622.bmp");
  ASSERT_EQ(file.size(), 566u);
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK);
  EXPECT_EQ(info.Width, 2056u);
  EXPECT_EQ(info.Height, 15622u);
  EXPECT_EQ(info.Format, D3DFMT_P8);
  winlin::image::Image image;
  winlin::image::Failure failure;
  ASSERT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), S_OK) << failure.message;
  ASSERT_EQ(image.levels.size(), 1u);
  // Rows count from the bottom of the file: its 25 rows of 2048 texels of
  // index 1 are the last rows of the picture.
  const std::vector<uint8_t>& indices = image.levels[0].data;
  EXPECT_EQ(indices[size_t{15621} * 2056], 1);
  EXPECT_EQ(indices[size_t{15621} * 2056 + 2047], 1);
  EXPECT_EQ(indices[size_t{15621} * 2056 + 2048], 0);
  EXPECT_EQ(indices[size_t{15597} * 2056], 1);
  EXPECT_EQ(indices[size_t{15596} * 2056], 0);
  EXPECT_EQ(indices[0], 0);

  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            E_OUTOFMEMORY);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(device_->texturesCreated, 0);
}

// More texels than the largest texture a device makes: only the header is
// read, nothing is allocated for the picture.
TEST_F(Limits, ImageLargerThanAnyTextureIsNotDecoded) {
  const std::vector<uint8_t> file = Regression("rle8_8192x16384.bmp");
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK);
  EXPECT_EQ(info.Height, 16384u);
  winlin::image::Image image;
  winlin::image::Failure failure;
  EXPECT_EQ(winlin::image::ReadImage(file.data(), file.size(), false, &image, &failure), E_OUTOFMEMORY);
  EXPECT_TRUE(image.levels.empty());
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device_, file.data(), static_cast<UINT>(file.size()), &texture),
            E_OUTOFMEMORY);
  EXPECT_EQ(texture, nullptr);
}

}  // namespace

namespace {

// A DDS file of zero texels in `format` with every level of the chain.
std::vector<uint8_t> FullChainDds(D3DFORMAT format, uint32_t width, uint32_t height) {
  winlin::image::Image image;
  uint32_t levels = 0;
  for (uint32_t w = width, h = height;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
    winlin::image::Level l;
    l.width = w;
    l.height = h;
    l.data.assign(size_t{winlin::pixels::RowPitch(format, w)} * winlin::pixels::RowCount(format, h), 0);
    image.levels.push_back(std::move(l));
    ++levels;
    if (w == 1 && h == 1) break;
  }
  image.info = {width, height, 1, levels, format, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
  std::vector<uint8_t> file;
  winlin::image::Failure failure;
  EXPECT_EQ(winlin::image::WriteDds(image, &file, &failure), S_OK) << failure.message;
  return file;
}

}  // namespace

// More texels than a conversion takes (8192 x 4096), but stored in the
// texture's own format with all its levels: copied as they are, never
// turned into colours, so the texture loads.
TEST_F(Limits, AStoredChainTooLargeToConvertIsCopied) {
  d3d_->formats.insert(D3DFMT_DXT1);
  device_->caps.MaxTextureWidth = device_->caps.MaxTextureHeight = 8192;
  const std::vector<uint8_t> file = FullChainDds(D3DFMT_DXT1, 8192, 4096);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 14u);
  texture->Release();
  // Converted into another format it is too large.
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
            E_OUTOFMEMORY);
}
