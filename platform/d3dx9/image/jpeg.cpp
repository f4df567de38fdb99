// JPEG through libjpeg (baseline and progressive, grey, colour and CMYK),
// written as baseline colour at high quality.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d3dx9/image/image.h"

// libjpeg's INT32 would clash with the Windows one already declared.
#define XMD_H
#include <jpeglib.h>
#include <jerror.h>

namespace winlin::image {
namespace {

// libjpeg reports errors through a callback that must not return; it jumps
// back to the call that set `resume`, with the message kept.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf resume;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->resume, 1);
}

// Warnings are not errors, except data that ends early: libjpeg would fill
// the rest of the picture with grey, and a half picture is a broken file.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) OnError(info);
}

// The decoding itself, with only trivially destructible locals between the
// jump target and the calls that may jump.
bool Decode(const uint8_t* data, size_t size, bool infoOnly, Image* out, Level* level, ErrorManager* errors) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&errors->base);
  errors->base.error_exit = OnError;
  errors->base.emit_message = OnMessage;
  if (setjmp(errors->resume)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxDimension ||
      info.image_height > kMaxDimension) {
    std::snprintf(errors->message, sizeof errors->message, "bad JPEG size %u x %u", info.image_width, info.image_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  out->info = {info.image_width, info.image_height, 1, 1, grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8, D3DRTYPE_TEXTURE,
               D3DXIFF_JPG};
  if (infoOnly) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  const uint32_t pitch = info.image_width * (grey ? 1 : 4);
  level->width = info.image_width;
  level->height = info.image_height;
  level->data.resize(static_cast<size_t>(pitch) * info.image_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = level->data.data() + static_cast<size_t>(info.output_scanline) * pitch;
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (cmyk) {
    // Adobe's CMYK files store inverted values: each channel times K.
    for (size_t i = 0; i < level->data.size(); i += 4) {
      uint8_t* p = &level->data[i];
      const uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
      p[0] = static_cast<uint8_t>(y * k / 255);
      p[1] = static_cast<uint8_t>(m * k / 255);
      p[2] = static_cast<uint8_t>(c * k / 255);
      p[3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool Encode(const std::vector<uint8_t>& bgrx, uint32_t width, uint32_t height, unsigned char** buffer,
            unsigned long* bytes, ErrorManager* errors) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&errors->base);
  errors->base.error_exit = OnError;
  errors->base.emit_message = OnMessage;
  if (setjmp(errors->resume)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, bytes);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  // Full-resolution colour: textures are small and sharp colour edges matter.
  info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(bgrx.data()) + static_cast<size_t>(info.next_scanline) * width * 4;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

HRESULT ReadJpeg(const uint8_t* data, size_t size, bool infoOnly, Image* out, Failure* failure) {
  ErrorManager errors;
  errors.message[0] = 0;
  Level level;
  if (!Decode(data, size, infoOnly, out, &level, &errors))
    return Fail(failure, D3DXERR_INVALIDDATA, std::string("JPEG: ") + errors.message);
  if (!infoOnly) out->levels.push_back(std::move(level));
  return S_OK;
}

HRESULT WriteJpeg(const Picture& picture, std::vector<uint8_t>* out, Failure* failure) {
  std::vector<uint8_t> bgrx(static_cast<size_t>(picture.width) * picture.height * 4);
  pixels::EncodeImage(D3DFMT_X8R8G8B8, picture.pixels.data(), picture.width, picture.height, nullptr, bgrx.data(),
                      picture.width * 4);
  ErrorManager errors;
  errors.message[0] = 0;
  unsigned char* buffer = nullptr;
  unsigned long bytes = 0;
  const bool ok = Encode(bgrx, picture.width, picture.height, &buffer, &bytes, &errors);
  if (ok) out->assign(buffer, buffer + bytes);
  std::free(buffer);
  if (!ok) return Fail(failure, E_FAIL, std::string("JPEG: ") + errors.message);
  return S_OK;
}

}  // namespace winlin::image
