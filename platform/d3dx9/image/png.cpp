// PNG through libpng: every colour type and depth is read (16-bit channels
// are reduced to 8), and written as 8-bit RGB or RGBA.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "d3dx9/image/image.h"
#include "pixels/formats.h"

namespace winlin::image {

namespace {

struct ReadState {
  const uint8_t* data;
  size_t size, offset;
  char message[200];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (state->size - state->offset < length) png_error(png, "the file ends inside a chunk");
  std::memcpy(out, state->data + state->offset, length);
  state->offset += length;
}

// The decoding, with only trivially destructible locals between the jump
// target and the calls that may jump. Pixels keep their stored values (no
// gamma correction): palettes and transparency are expanded, grey stays
// grey, colour comes out as blue, green, red, alpha, and 16-bit channels
// are scaled to 8 bits.
bool Decode(ReadState* state, bool infoOnly, Image* out, Level* level) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(state->message, sizeof state->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, state, ReadFromMemory);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (width > kMaxDimension || height > kMaxDimension) png_error(png, "image too large");
  const int colourType = png_get_color_type(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS);
  const bool grey = !(colourType & PNG_COLOR_MASK_COLOR);
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
  const D3DFORMAT format = grey ? (alpha ? D3DFMT_A8L8 : D3DFMT_L8) : (alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  out->info = {width, height, 1, 1, format, D3DRTYPE_TEXTURE, D3DXIFF_PNG};
  if (infoOnly) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  // Deflate packs at most about 1032 bytes into one: a header that claims
  // more pixels than the file could hold is a broken file, not a reason to
  // allocate them.
  const uint64_t storedBytes = (static_cast<uint64_t>(width) * png_get_bit_depth(png, info) *
                                    png_get_channels(png, info) + 7) / 8 * height + height;
  if (storedBytes / 1032 > state->size) png_error(png, "the image data is far smaller than the picture it claims");
  png_set_scale_16(png);
  png_set_packing(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (grey) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (!grey) {
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t pitch = png_get_rowbytes(png, info);
  if (pitch != pixels::RowPitch(format, width)) png_error(png, "unexpected row size");
  level->width = width;
  level->height = height;
  level->data.resize(pitch * height);
  // Interlaced images take several passes over every row.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, level->data.data() + y * pitch, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

HRESULT ReadPng(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  ReadState state = {data, size, 0, ""};
  Level level;
  if (!Decode(&state, infoOnly, out, &level)) return Fail(failure, D3DXERR_INVALIDDATA, std::string("PNG: ") + state.message);
  if (!infoOnly) out->levels.push_back(std::move(level));
  return S_OK;
}

HRESULT WritePng(const Picture& picture, std::vector<uint8_t>* out, Failure* failure) {
  const bool alpha = picture.hasAlpha;
  std::vector<uint8_t> bgra(static_cast<size_t>(picture.width) * picture.height * 4);
  pixels::EncodeImage(D3DFMT_A8R8G8B8, picture.pixels.data(), picture.width, picture.height, nullptr, bgra.data(),
                      picture.width * 4);
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = picture.width;
  png.height = picture.height;
  png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  std::vector<uint8_t> pixels;
  const uint8_t* source = bgra.data();
  if (!alpha) {  // drop the fourth byte
    pixels.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(picture.width) * picture.height; i < n; ++i)
      std::memcpy(&pixels[3 * i], &bgra[4 * i], 3);
    source = pixels.data();
  }
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&png, nullptr, &bytes, 0, source, 0, nullptr))
    return Fail(failure, E_FAIL, std::string("PNG: ") + png.message);
  out->resize(bytes);
  if (!png_image_write_to_memory(&png, out->data(), &bytes, 0, source, 0, nullptr))
    return Fail(failure, E_FAIL, std::string("PNG: ") + png.message);
  out->resize(bytes);
  return S_OK;
}

}  // namespace winlin::image
