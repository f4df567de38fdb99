// Texture creation from image files, the texture requirements of a device,
// and mip-level filtering.
#include <d3dx9tex.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <functional>

#include "d3dx9/image/format_choice.h"
#include "d3dx9/image/load.h"
#include "pixels/formats.h"
#include "d3dx9/image/resample.h"
#include "d3dx9/image/surface.h"

namespace winlin::image {
namespace {

// Zero counts as a default here along with the three D3DX markers, so a caller that gives zero
// another meaning must test for it first, as `given` in CheckRequirements does.
bool IsDefault(UINT v) { return v == 0 || v == D3DX_DEFAULT || v == D3DX_DEFAULT_NONPOW2 || v == D3DX_FROM_FILE; }

// Doubles from 1 until `v` is reached: 640 gives 1024, 512 stays 512, and both 0 and 1 give 1.
uint32_t NextPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Counts the top level and one more for each halving until both sides are 1. A 256 x 64 texture
// has 9 levels: the height reaches 1 after six halvings and stays there while the width needs
// eight.
uint32_t FullChain(uint32_t w, uint32_t h) {
  uint32_t levels = 1;
  while (w > 1 || h > 1) {
    // Without the floor of 1 the shorter side would drop to 0, a size no mip level has.
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++levels;
  }
  return levels;
}

// Every level after `first` made from the one before it with the filter.
// `previous` holds the colours of level `first` (so repeated halving does
// not compound the loss of a compressed format).
HRESULT FilterChain(const std::function<HRESULT(DWORD, IDirect3DSurface9**)>& level, DWORD count, DWORD first,
                    Colours previous, DWORD filter, pixels::Palette palette, Failure* failure) {
  // Level `first` itself is not written, only read through `previous`. When `first` is the last
  // level the loop does not run and the result is S_OK.
  for (DWORD i = first + 1; i < count; ++i) {
    ComRef<IDirect3DSurface9> surface;
    if (HRESULT hr = level(i, &surface.p); FAILED(hr))
      return Fail(failure, hr, "cannot get texture level " + std::to_string(i));
    D3DSURFACE_DESC desc;
    // The size and format come from the level itself, so this code need not repeat the device's
    // halving rules.
    surface.p->GetDesc(&desc);
    Colours next = Resample(previous, desc.Width, desc.Height, filter);
    // Dithering goes into a copy. `next` stays undithered and becomes the source of the following
    // level, otherwise the dither pattern would be averaged into each smaller level.
    Colours stored = next;
    if (filter & D3DX_FILTER_DITHER) Dither(&stored, desc.Format, 0, 0);
    const RECT all = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (HRESULT hr = WriteSurfaceColours(surface.p, all, stored, palette, failure); FAILED(hr)) return hr;
    previous = std::move(next);
  }
  return S_OK;
}

// Remakes the levels below `srcLevel` in place, for a 2-D texture or for each face of a cube map.
// The arguments are checked before any surface is touched, but a failure while filtering leaves
// the levels and faces already written as they are.
HRESULT FilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette, UINT srcLevel, DWORD filter,
                      Failure* failure) {
  if (!texture) return Fail(failure, D3DERR_INVALIDCALL, "no texture");
  // The default has to be replaced before ValidFilter sees it, because D3DX_DEFAULT is a marker
  // with all bits set and not a filter.
  if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_BOX;
  if (!ValidFilter(filter)) return Fail(failure, D3DERR_INVALIDCALL, "unknown filter " + std::to_string(filter));
  if (srcLevel == D3DX_DEFAULT) srcLevel = 0;
  const DWORD count = texture->GetLevelCount();
  if (srcLevel >= count) return Fail(failure, D3DERR_INVALIDCALL, "the source level is past the last level");
  // The low byte holds the kind of filter and the higher bits hold flags such as dithering, so the
  // flags are masked off before the comparison. With no filter there is nothing to make, yet wrong
  // arguments have already been refused above.
  if ((filter & 0xff) == D3DX_FILTER_NONE) return S_OK;
  const auto pal = reinterpret_cast<pixels::Palette>(palette);
  // One entry per mip chain, each turning a level number into a surface. A 2-D texture gives one
  // entry and a cube map six, so the loop below and FilterChain need not know which kind they work
  // on.
  std::vector<std::function<HRESULT(DWORD, IDirect3DSurface9**)>> chains;
  if (texture->GetType() == D3DRTYPE_TEXTURE) {
    auto* t = static_cast<IDirect3DTexture9*>(texture);
    chains.push_back([t](DWORD i, IDirect3DSurface9** s) { return t->GetSurfaceLevel(i, s); });
  } else if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
    auto* t = static_cast<IDirect3DCubeTexture9*>(texture);
    // `face` is captured by value, so each getter keeps its own face after the loop variable has
    // moved on.
    for (int face = 0; face < 6; ++face)
      chains.push_back([t, face](DWORD i, IDirect3DSurface9** s) {
        return t->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), i, s);
      });
  } else {
    return Fail(failure, D3DERR_INVALIDCALL, "only 2-D and cube textures can be filtered");
  }
  for (const auto& chain : chains) {
    ComRef<IDirect3DSurface9> top;
    if (HRESULT hr = chain(srcLevel, &top.p); FAILED(hr)) return Fail(failure, hr, "cannot get the source level");
    Colours source;
    // The source level is decoded once per chain. The smaller levels are then made from these
    // colours in memory and not read back from the texture.
    if (HRESULT hr = ReadSurfaceColours(top.p, nullptr, pal, &source, failure); FAILED(hr)) return hr;
    if (HRESULT hr2 = FilterChain(chain, count, srcLevel, std::move(source), filter, pal, failure); FAILED(hr2))
      return hr2;
  }
  return S_OK;
}

// Turns the caller's wishes into values the device takes. Each pointer is both input and output
// and may be null, which counts as a default and skips the write. All failing paths return before
// the first write, so on an error the caller's values are unchanged.
HRESULT CheckRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                          D3DFORMAT* format, D3DPOOL pool, Failure* failure) {
  if (!device) return Fail(failure, D3DERR_INVALIDCALL, "no device");
  D3DCAPS9 caps;
  if (HRESULT hr = device->GetDeviceCaps(&caps); FAILED(hr)) return Fail(failure, hr, "cannot read the device caps");
  D3DDEVICE_CREATION_PARAMETERS params;
  if (HRESULT hr = device->GetCreationParameters(&params); FAILED(hr))
    return Fail(failure, hr, "cannot read the device's creation parameters");
  // GetDirect3D adds a reference to the object it returns. Holding it in a ComRef gives that
  // reference back on each of the returns below.
  ComRef<IDirect3D9> d3dRef;
  if (HRESULT hr = device->GetDirect3D(&d3dRef.p); FAILED(hr) || !d3dRef.p)
    return Fail(failure, FAILED(hr) ? hr : D3DERR_INVALIDCALL, "no Direct3D object");
  IDirect3D9* d3d = d3dRef.p;
  D3DDISPLAYMODE mode = {};
  d3d->GetAdapterDisplayMode(params.AdapterOrdinal, &mode);

  // Format: the wanted one, else the nearest one the device takes.
  D3DFORMAT wanted = format && *format != D3DFMT_UNKNOWN && static_cast<UINT>(*format) != D3DX_DEFAULT
                         ? *format
                         : D3DFMT_A8R8G8B8;
  // These are the usage bits that take part in the format question. Other bits in `usage` have no
  // influence on the format chosen.
  const DWORD checkUsage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                                    D3DUSAGE_AUTOGENMIPMAP);
  // The answer holds for the adapter's current display mode. A format that works but cannot
  // generate mipmaps yields D3DOK_NOAUTOGEN, which is a success code, so it still passes here.
  auto supported = [&](D3DFORMAT f) {
    return SUCCEEDED(d3d->CheckDeviceFormat(params.AdapterOrdinal, params.DeviceType, mode.Format, checkUsage,
                                            D3DRTYPE_TEXTURE, f));
  };
  const D3DFORMAT chosen = NearestFormat(wanted, supported);
  if (chosen == D3DFMT_UNKNOWN) return Fail(failure, D3DERR_NOTAVAILABLE, "the device takes no texture format");
  if (format) *format = chosen;

  // Size: 0 stands for 1; a default (D3DX_DEFAULT or no pointer) follows
  // the other size, 256 when both are defaults; then the device's rules.
  auto given = [](const UINT* v) -> uint32_t { return !v || IsDefault(*v) ? (v && *v == 0 ? 1 : 0) : *v; };
  // In `w` and `h` a 0 now means "follow the other side", since a caller's own 0 has become 1.
  // Width 300 with a default height gives 300 x 300, two defaults give 256 x 256, and width 0 with
  // a default height gives 1 x 1.
  uint32_t w = given(width), h = given(height);
  if (!w && !h) w = h = 256;
  if (!w) w = h;
  if (!h) h = w;
  // A missing level count means the full chain, so it counts as mipmapped just like any number
  // other than 1.
  const bool mipmapped = !levels || *levels != 1;
  // A device with the conditional cap takes other sizes as long as there are no mipmaps. On such a
  // device 300 x 200 with one level stays as it is, while with a chain it becomes 512 x 256.
  const bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                    !((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && !mipmapped);
  if (pow2) {
    w = NextPowerOfTwo(w);
    h = NextPowerOfTwo(h);
  }
  // This follows the rounding to powers of two, so the larger side that both take is already a
  // power of two where that is needed: 512 x 256 becomes 512 x 512.
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
  // A limit of 0 is taken as no limit, since clamping to it would leave an empty texture.
  if (caps.MaxTextureWidth) w = std::min<uint32_t>(w, caps.MaxTextureWidth);
  if (caps.MaxTextureHeight) h = std::min<uint32_t>(h, caps.MaxTextureHeight);
  // Adding 3 and clearing the two low bits rounds up to a multiple of 4: 10 becomes 13 and then
  // 12, while 12 becomes 15 and then 12 again. It comes after the clamping because it must see the
  // final size.
  if (pixels::IsBlockFormat(chosen)) {  // whole blocks
    w = (w + 3) & ~3u;
    h = (h + 3) & ~3u;
  }
  if (width) *width = w;
  if (height) *height = h;

  // Levels: the whole chain by default, one without mipmap support.
  if (levels) {
    // The chain length depends on the adjusted size, so this has to come after all size rules. For
    // 256 x 64 a default, which includes 0, gives 9 levels, and a request for 12 is cut to 9.
    const uint32_t full = FullChain(w, h);
    uint32_t n = IsDefault(*levels) ? full : std::min<uint32_t>(*levels, full);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) n = 1;
    // With automatic generation the driver makes the sublevels, and 0 is the count to hand to
    // CreateTexture. Such a texture reports a single level from GetLevelCount, so the filling code
    // writes just the top one.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) n = (caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) ? 0 : n;
    *levels = n;
  }
  (void)pool;
  return S_OK;
}

// The format a file's pixels go into by default: their own, or for
// palettes the 32-bit format that keeps the palette's alpha.
D3DFORMAT DefaultFormat(const Image& image) {
  const D3DFORMAT f = image.info.Format;
  if (f != D3DFMT_P8 && f != D3DFMT_A8P8) return f;
  // A8P8 carries alpha in each texel beside the palette index, so the palette's own alpha need not
  // be looked at.
  if (f == D3DFMT_A8P8) return D3DFMT_A8R8G8B8;
  // The palette is a run of 4-byte entries with alpha last, so the scan starts at byte 3 and steps
  // by 4. A single entry that is not fully opaque is enough to keep an alpha channel; an opaque or
  // empty palette falls through to X8R8G8B8.
  for (size_t i = 3; i < image.palette.size(); i += 4)
    if (image.palette[i] != 255) return D3DFMT_A8R8G8B8;
  return D3DFMT_X8R8G8B8;
}

// The creation arguments as the entry points received them. The entry points fill it by position
// and several neighbours share a type, so reordering the fields would still compile while swapping
// values. The creators take it by value, which lets PrepareFilters rewrite the filters without
// touching the caller's copy. For a cube map both width and height hold the edge.
struct CreateArgs {
  UINT width, height, mipLevels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  DWORD filter, mipFilter;
  D3DCOLOR colorKey;
};

using LevelGetter = std::function<HRESULT(DWORD, IDirect3DSurface9**)>;

// The `count` levels that `level` gives, from the mip chain `chain` of the
// image (a texture's levels or one face of a cube map), `skip` levels in.
HRESULT FillChain(const LevelGetter& level, DWORD count, const Image& image, const std::vector<Level>& chain,
                  uint32_t skip, const CreateArgs& a, Failure* failure) {
  Colours previous;
  // A level copied as the file stores it is decoded only when the next
  // level is made from it, so that a large file whose chain is complete
  // is never turned into colours.
  const Level* copied = nullptr;
  // Each pass either copies the file's bits, or decodes and scales a file level, or hands all
  // remaining levels to FilterChain and returns. Level 0 is filled in one of the first two ways,
  // so a later level has one above it to be made from.
  for (DWORD i = 0; i < count; ++i) {
    ComRef<IDirect3DSurface9> surface;
    if (HRESULT hr = level(i, &surface.p); FAILED(hr))
      return Fail(failure, hr, "cannot get texture level " + std::to_string(i));
    D3DSURFACE_DESC desc;
    surface.p->GetDesc(&desc);
    // Texture level 0 corresponds to file level `skip`: with two levels skipped, a 256 x 256 file
    // supplies its 64 x 64 level first.
    const size_t fileLevel = skip + i;
    // A file level is used only when its size matches exactly. If a file with levels of 256, 128
    // and 64 fills a 128-texel texture without skipping, level 0 is compared with 256 and level 1
    // (64) with 128, so neither matches: level 0 is scaled from the 256 level and the rest is
    // filtered.
    const bool fromFile = fileLevel < chain.size() && chain[fileLevel].width == desc.Width &&
                          chain[fileLevel].height == desc.Height;
    HRESULT hr = S_OK;
    if (i > 0 && !fromFile) {
      // The rest of the chain comes from the levels above, unless mipmaps are not to be made.
      if ((a.mipFilter & 0xff) == D3DX_FILTER_NONE) return S_OK;
      // `previous` does not hold the level above when that level was copied as stored, so it is
      // decoded now. No colour key has to be applied, because a level is copied only when there is
      // no key.
      if (copied && FAILED(hr = LevelColours(image, *copied, &previous, failure))) return hr;
      // `previous` holds the colours of level i - 1, and FilterChain starts writing one past the
      // level it is given, which is level i.
      return FilterChain(level, count, i - 1, std::move(previous), a.mipFilter, nullptr, failure);
    }
    // Only level 0 can get here without a matching file level, since later ones have left through
    // the branch above. It is then scaled from the first level that was not skipped.
    const Level& source = chain[fromFile ? fileLevel : skip];
    // Copying bits needs the same size, the same format and no colour key, which would have to
    // change texels. The depth test keeps out volume levels, whose data holds further slices that
    // a surface has no room for.
    if (fromFile && desc.Format == image.info.Format && !a.colorKey && source.depth == 1) {
      hr = WriteSurfaceLevel(surface.p, source, failure);  // the file's own bits, not decoded again
      copied = &source;
    } else {
      // Clearing this marks `previous` as the valid source for the next level; otherwise an older
      // copied level would be decoded over it.
      copied = nullptr;
      Colours colours;
      if (hr = LevelColours(image, source, &colours, failure); FAILED(hr)) return hr;
      // The key is applied before scaling. Afterwards the key colour would be blended with its
      // neighbours and would no longer match.
      ApplyColorKey(&colours, a.colorKey);
      previous = Resample(colours, desc.Width, desc.Height, a.filter);
      // As in FilterChain, only the stored copy is dithered, and `previous` stays clean for the
      // level below.
      Colours stored = previous;
      if (a.filter & D3DX_FILTER_DITHER) Dither(&stored, desc.Format, 0, 0);
      const RECT all = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
      hr = WriteSurfaceColours(surface.p, all, stored, nullptr, failure);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Binds FillChain to the levels of a 2-D texture. The level count is asked of the texture, because
// the count used to create it may have been 0, meaning the whole chain.
HRESULT FillTexture(IDirect3DTexture9* texture, const Image& image, uint32_t skip, const CreateArgs& a,
                    Failure* failure) {
  auto level = [texture](DWORD i, IDirect3DSurface9** s) { return texture->GetSurfaceLevel(i, s); };
  return FillChain(level, texture->GetLevelCount(), image, image.levels, skip, a, failure);
}

// The filters' defaults, and the DDS levels to skip from the mip filter.
HRESULT PrepareFilters(CreateArgs* a, uint32_t* skip, Failure* failure) {
  // This must run before either filter is used: FillChain and the volume code compare and pass on
  // the values as they stand after this call.
  if (a->filter == D3DX_DEFAULT) a->filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
  *skip = 0;
  // D3DX_DEFAULT has all bits set, so it has to be tested before the skip field is taken out. Read
  // as a plain value it would ask for the largest possible skip.
  if (a->mipFilter == D3DX_DEFAULT) {
    a->mipFilter = D3DX_FILTER_BOX;
  } else {
    *skip = (a->mipFilter >> D3DX_SKIP_DDS_MIP_LEVELS_SHIFT) & D3DX_SKIP_DDS_MIP_LEVELS_MASK;
    // The skip count shares the value with the filter. Its bits are cleared so that ValidFilter
    // and the later filtering see the filter alone.
    a->mipFilter &= ~(static_cast<DWORD>(D3DX_SKIP_DDS_MIP_LEVELS_MASK) << D3DX_SKIP_DDS_MIP_LEVELS_SHIFT);
  }
  if (!ValidFilter(a->filter) || !ValidFilter(a->mipFilter)) return Fail(failure, D3DERR_INVALIDCALL, "unknown filter");
  return S_OK;
}

// Three different values mean "as in the file": D3DFMT_UNKNOWN, D3DFMT_FROM_FILE and D3DX_DEFAULT.
// Any other format is passed on, and CheckRequirements may still replace it with one the device
// takes.
D3DFORMAT WantedFormat(const Image& image, D3DFORMAT format) {
  return format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE || static_cast<UINT>(format) == D3DX_DEFAULT
             ? DefaultFormat(image)
             : format;
}

// Settles filters, size, levels and format first, then creates the texture, fills it, and only
// then writes the caller's outputs. A failure on the way therefore leaves `out`, `srcInfo` and
// `palette` untouched, and the ComRefs release what was created.
HRESULT CreateFromImage(IDirect3DDevice9* device, const Image& image, CreateArgs a, D3DXIMAGE_INFO* srcInfo,
                        PALETTEENTRY* palette, IDirect3DTexture9** out, Failure* failure) {
  uint32_t skip = 0;
  if (HRESULT hr = PrepareFilters(&a, &skip, failure); FAILED(hr)) return hr;
  if (image.levels.empty()) return Fail(failure, D3DXERR_INVALIDDATA, "the file holds no picture");
  // A skip past the end settles on the smallest level. The test for an empty file must come first,
  // since size() - 1 would wrap around for no levels.
  skip = std::min<uint32_t>(skip, static_cast<uint32_t>(image.levels.size()) - 1);
  const Level& top = image.levels[skip];

  // A size of 0 takes the file's size here, before CheckRequirements could turn it into 1. With
  // levels skipped, the default is the size of the first level that is used.
  UINT width = IsDefault(a.width) ? top.width : a.width;
  UINT height = IsDefault(a.height) ? top.height : a.height;
  // With D3DX_FROM_FILE the skipped levels are not counted: 9 levels in the file and a skip of 2
  // give 7. D3DX_DEFAULT becomes 0, which CheckRequirements expands to the full chain.
  UINT levels = a.mipLevels == D3DX_FROM_FILE ? static_cast<UINT>(image.levels.size()) - skip
                : a.mipLevels == D3DX_DEFAULT ? 0
                                              : a.mipLevels;
  D3DFORMAT format = WantedFormat(image, a.format);
  if (HRESULT hr = CheckRequirements(device, &width, &height, &levels, a.usage, &format, a.pool, failure); FAILED(hr))
    return hr;

  // A picture that must be converted or scaled goes through colours: one
  // too large for that fails before the texture is made.
  const bool asStored = format == image.info.Format && width == top.width && height == top.height && !a.colorKey;
  // The width is widened to 64 bits before multiplying, because 65536 x 65536 would come out as 0
  // in 32 bits and pass the test.
  if (!asStored && uint64_t{top.width} * top.height > kMaxColourTexels)
    return Fail(failure, E_OUTOFMEMORY,
                "a picture of " + std::to_string(top.width) + " x " + std::to_string(top.height) +
                    " texels is too large to convert");

  ComRef<IDirect3DTexture9> texture;
  HRESULT hr = device->CreateTexture(width, height, levels, a.usage, format, a.pool, &texture.p, nullptr);
  if (FAILED(hr)) return Fail(failure, hr, "the device cannot create the texture");
  // Default-pool textures cannot be locked: they are filled through a
  // system-memory twin.
  ComRef<IDirect3DTexture9> staging;
  // Dynamic textures can be locked even in the default pool, so they need no twin.
  if (a.pool == D3DPOOL_DEFAULT && !(a.usage & D3DUSAGE_DYNAMIC)) {
    // UpdateTexture needs two textures with matching levels. The count is taken from the texture
    // just made, since `levels` may be 0, and the usage is 0 because the twin just holds texels.
    hr = device->CreateTexture(width, height, texture.p->GetLevelCount(), 0, format, D3DPOOL_SYSTEMMEM, &staging.p,
                               nullptr);
    if (FAILED(hr)) return Fail(failure, hr, "cannot create the system-memory copy of the texture");
  }
  if (HRESULT fill = FillTexture(staging.p ? staging.p : texture.p, image, skip, a, failure); FAILED(fill)) return fill;
  if (staging.p) {
    hr = device->UpdateTexture(staging.p, texture.p);
    if (FAILED(hr)) return Fail(failure, hr, "cannot copy the texels to the texture");
  }
  // This describes the file as read, not the texture: size and format can differ after scaling,
  // skipping or the device's rules.
  if (srcInfo) *srcInfo = image.info;
  // Copies 256 entries of 4 bytes, so the caller's array needs room for a full palette. Without a
  // palette in the file the array is left as it was.
  if (palette && !image.palette.empty()) std::memcpy(static_cast<void*>(palette), image.palette.data(), 1024);
  *out = texture.p;
  // Clearing the pointer keeps the ComRef from releasing the texture when it goes out of scope.
  texture.p = nullptr;  // the caller's reference now
  return S_OK;
}

// A cube map from a file's six faces, each face's chain made as a 2-D
// texture's would be. Files without six faces are refused.
HRESULT CreateCubeFromImage(IDirect3DDevice9* device, const Image& image, CreateArgs a, D3DXIMAGE_INFO* srcInfo,
                            PALETTEENTRY* palette, IDirect3DCubeTexture9** out, Failure* failure) {
  uint32_t skip = 0;
  if (HRESULT hr = PrepareFilters(&a, &skip, failure); FAILED(hr)) return hr;
  if (image.info.ResourceType != D3DRTYPE_CUBETEXTURE || image.faces.size() != 6 || image.faces[0].empty())
    return Fail(failure, D3DXERR_INVALIDDATA, "the file holds no cube map");
  // The first face stands for all six here: its chain decides the skip, the default edge and the
  // level count.
  skip = std::min<uint32_t>(skip, static_cast<uint32_t>(image.faces[0].size()) - 1);
  const Level& top = image.faces[0][skip];
  // The height in the arguments is not used, as a cube face is square. The second variable exists
  // because CheckRequirements works on a width and a height.
  UINT edge = IsDefault(a.width) ? top.width : a.width, edgeHeight = edge;
  UINT levels = a.mipLevels == D3DX_FROM_FILE ? static_cast<UINT>(image.faces[0].size()) - skip
                : a.mipLevels == D3DX_DEFAULT ? 0
                                              : a.mipLevels;
  D3DFORMAT format = WantedFormat(image, a.format);
  if (HRESULT hr = CheckRequirements(device, &edge, &edgeHeight, &levels, a.usage, &format, a.pool, failure);
      FAILED(hr))
    return hr;
  // Width and height are clamped separately and can come back different, while CreateCubeTexture
  // takes a single edge.
  edge = std::max(edge, edgeHeight);
  const bool asStored = format == image.info.Format && edge == top.width && !a.colorKey;
  if (!asStored && uint64_t{top.width} * top.height > kMaxColourTexels)
    return Fail(failure, E_OUTOFMEMORY, "a cube face of " + std::to_string(top.width) + " texels a side is too large to convert");

  ComRef<IDirect3DCubeTexture9> texture, staging;
  HRESULT hr = device->CreateCubeTexture(edge, levels, a.usage, format, a.pool, &texture.p, nullptr);
  if (FAILED(hr)) return Fail(failure, hr, "the device cannot create the cube texture");
  if (a.pool == D3DPOOL_DEFAULT && !(a.usage & D3DUSAGE_DYNAMIC)) {
    hr = device->CreateCubeTexture(edge, texture.p->GetLevelCount(), 0, format, D3DPOOL_SYSTEMMEM, &staging.p, nullptr);
    if (FAILED(hr)) return Fail(failure, hr, "cannot create the system-memory copy of the cube texture");
  }
  // All filling goes to this one pointer, whether it is the system-memory twin or the texture
  // itself. It is borrowed, and the ComRefs keep the ownership.
  IDirect3DCubeTexture9* target = staging.p ? staging.p : texture.p;
  // Each face runs through FillChain on its own, so the colours kept from one level to the next
  // never pass from one face to another.
  for (int face = 0; face < 6; ++face) {
    auto level = [target, face](DWORD i, IDirect3DSurface9** s) {
      return target->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), i, s);
    };
    if (hr = FillChain(level, target->GetLevelCount(), image, image.faces[face], skip, a, failure); FAILED(hr))
      return hr;
  }
  // A single call after the loop transfers all faces and levels, so it must not run before the
  // last face is filled.
  if (staging.p && FAILED(hr = device->UpdateTexture(staging.p, texture.p)))
    return Fail(failure, hr, "cannot copy the texels to the cube texture");
  if (srcInfo) *srcInfo = image.info;
  if (palette && !image.palette.empty()) std::memcpy(static_cast<void*>(palette), image.palette.data(), 1024);
  *out = texture.p;
  texture.p = nullptr;
  return S_OK;
}

// The slices of one level of a volume as colours.
HRESULT VolumeColours(const Image& image, const Level& level, std::vector<Colours>* out, Failure* failure) {
  // The first factor is 64 bits wide, which makes the whole product 64-bit. The check comes before
  // the slices are allocated.
  if (uint64_t{level.width} * level.height * level.depth > kMaxColourTexels)
    return Fail(failure, E_OUTOFMEMORY,
                "a volume of " + std::to_string(level.width) + " x " + std::to_string(level.height) + " x " +
                    std::to_string(level.depth) + " texels is too large to convert");
  const D3DFORMAT f = image.info.Format;
  // Slices lie one after another without gaps. For block formats RowCount counts rows of blocks: a
  // 16 x 16 DXT1 slice is 4 rows of 32 bytes, 128 bytes in all, so slice 3 starts at byte 384.
  const size_t sliceBytes = size_t{pixels::RowPitch(f, level.width)} * pixels::RowCount(f, level.height);
  const pixels::Palette pal = image.palette.empty() ? nullptr : image.palette.data();
  // Whatever `out` held is dropped, and it ends up with one entry per slice. After a failure it
  // may be only partly decoded, so callers must check the result first.
  out->assign(level.depth, Colours{});
  for (uint32_t z = 0; z < level.depth; ++z) {
    Colours& slice = (*out)[z];
    slice.width = level.width;
    slice.height = level.height;
    slice.pixels.resize(static_cast<size_t>(level.width) * level.height);
    if (!pixels::DecodeImage(f, level.data.data() + z * sliceBytes, pixels::RowPitch(f, level.width), level.width,
                             level.height, pal, slice.pixels.data()))
      return Fail(failure, D3DERR_INVALIDCALL, "the image's format holds no colour texels");
  }
  return S_OK;
}

// Writes colours into a locked level of a volume texture, slice by slice.
HRESULT WriteVolumeColours(const D3DLOCKED_BOX& box, const D3DVOLUME_DESC& desc, std::vector<Colours> slices,
                           DWORD filter, Failure* failure) {
  // `slices` is a copy taken by value, so dithering here does not reach the caller's colours, from
  // which the next level is made. It must hold at least desc.Depth slices of the level's size.
  for (uint32_t z = 0; z < desc.Depth; ++z) {
    if (filter & D3DX_FILTER_DITHER) Dither(&slices[z], desc.Format, 0, 0);
    // The device's own pitches are used because a locked box may pad its rows and slices beyond
    // the texels they hold.
    uint8_t* dst = static_cast<uint8_t*>(box.pBits) + static_cast<size_t>(z) * box.SlicePitch;
    if (!pixels::EncodeImage(desc.Format, slices[z].pixels.data(), desc.Width, desc.Height, nullptr, dst,
                             static_cast<uint32_t>(box.RowPitch)))
      return Fail(failure, D3DERR_NOTAVAILABLE, "no conversion of a volume into this format");
  }
  return S_OK;
}

// A volume texture from a file's volume (or a flat picture, one slice
// deep): scaled to the size asked for with the filter, the file's levels
// used where they have the sizes wanted, the rest of the chain made with
// the mip filter from the level above.
HRESULT CreateVolumeFromImage(IDirect3DDevice9* device, const Image& image, CreateArgs a, UINT depthArg,
                              D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette, IDirect3DVolumeTexture9** out,
                              Failure* failure) {
  uint32_t skip = 0;
  if (HRESULT hr = PrepareFilters(&a, &skip, failure); FAILED(hr)) return hr;
  if (image.levels.empty()) return Fail(failure, D3DXERR_INVALIDDATA, "the file holds no picture");
  skip = std::min<uint32_t>(skip, static_cast<uint32_t>(image.levels.size()) - 1);
  const Level& top = image.levels[skip];
  UINT width = IsDefault(a.width) ? top.width : a.width, height = IsDefault(a.height) ? top.height : a.height;
  UINT depth = IsDefault(depthArg) ? top.depth : depthArg;
  D3DFORMAT format = WantedFormat(image, a.format);
  UINT w = width, h = height, n = 1;  // the format the device takes (sizes follow the volume caps below)
  if (HRESULT hr = CheckRequirements(device, &w, &h, &n, a.usage, &format, a.pool, failure); FAILED(hr)) return hr;
  D3DCAPS9 caps;
  // CheckRequirements has already refused a null device, so this call has to stay after it.
  device->GetDeviceCaps(&caps);
  // Volumes have caps of their own, so the sizes CheckRequirements left in `w` and `h` are dropped
  // and the rules are applied again here, depth included.
  if (caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) {
    width = NextPowerOfTwo(width);
    height = NextPowerOfTwo(height);
    depth = NextPowerOfTwo(depth);
  }
  if (caps.MaxVolumeExtent) {
    width = std::min<UINT>(width, caps.MaxVolumeExtent);
    height = std::min<UINT>(height, caps.MaxVolumeExtent);
    depth = std::min<UINT>(depth, caps.MaxVolumeExtent);
  }
  // Blocks span 4 x 4 texels within one slice, so the depth needs no rounding.
  if (pixels::IsBlockFormat(format)) {
    width = (width + 3) & ~3u;
    height = (height + 3) & ~3u;
  }
  // The chain runs until all three sides are 1. A 32 x 32 x 4 volume has 6 levels, and its depth
  // goes 4, 2, 1 and then stays at 1.
  uint32_t full = 1;
  for (uint32_t x = width, y = height, z = depth; x > 1 || y > 1 || z > 1; ++full)
    x = std::max(1u, x / 2), y = std::max(1u, y / 2), z = std::max(1u, z / 2);
  // At least 1, because `skip` was limited to the last level of the file.
  const UINT available = static_cast<UINT>(image.levels.size()) - skip;
  // A count of 0 means the full chain, as with D3DX_DEFAULT. In each case the count ends between 1
  // and `full`, so the same number can be given to both the texture and its twin below.
  UINT levels = a.mipLevels == D3DX_FROM_FILE              ? std::min(available, full)
                : a.mipLevels == D3DX_DEFAULT || !a.mipLevels ? full
                                                              : std::min<UINT>(a.mipLevels, full);
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP)) levels = 1;
  const bool asStored = format == image.info.Format && width == top.width && height == top.height &&
                        depth == top.depth && !a.colorKey;
  // Conversion needs the whole volume as colours, so the limit is tested against the source size
  // and before any texture is created. VolumeColours tests again for the level it decodes.
  if (!asStored && uint64_t{top.width} * top.height * top.depth > kMaxColourTexels)
    return Fail(failure, E_OUTOFMEMORY,
                "a volume of " + std::to_string(top.width) + " x " + std::to_string(top.height) + " x " +
                    std::to_string(top.depth) + " texels is too large to convert");

  ComRef<IDirect3DVolumeTexture9> texture, staging;
  HRESULT hr = device->CreateVolumeTexture(width, height, depth, levels, a.usage, format, a.pool, &texture.p, nullptr);
  if (FAILED(hr)) return Fail(failure, hr, "the device cannot create the volume texture");
  if (a.pool == D3DPOOL_DEFAULT && !(a.usage & D3DUSAGE_DYNAMIC)) {
    hr = device->CreateVolumeTexture(width, height, depth, levels, 0, format, D3DPOOL_SYSTEMMEM, &staging.p, nullptr);
    if (FAILED(hr)) return Fail(failure, hr, "cannot create the system-memory copy of the volume texture");
  }
  IDirect3DVolumeTexture9* target = staging.p ? staging.p : texture.p;
  std::vector<Colours> previous;  // the colours of the level above, once a level is made rather than copied
  const Level* copied = nullptr;  // the level above when copied as stored: decoded only if needed
  // From the second level on, exactly one source for the level above is valid: `copied` when it
  // was copied as stored, or `previous` when it was made from colours. Each branch below has to
  // leave that true for the next pass.
  for (UINT i = 0; i < levels; ++i) {
    D3DVOLUME_DESC desc;
    target->GetLevelDesc(i, &desc);
    const size_t fileLevel = skip + i;
    const bool fromFile = fileLevel < image.levels.size() && image.levels[fileLevel].width == desc.Width &&
                          image.levels[fileLevel].height == desc.Height &&
                          image.levels[fileLevel].depth == desc.Depth;
    // The test comes before LockBox, so leaving the loop here leaves no level locked. The levels
    // below keep whatever the device put in them.
    if (i > 0 && !fromFile && (a.mipFilter & 0xff) == D3DX_FILTER_NONE) break;  // no levels to be made
    D3DLOCKED_BOX box;
    // From here to UnlockBox a failure is kept in `hr` and not returned at once, since an early
    // return would leave the level locked.
    if (FAILED(hr = target->LockBox(i, &box, nullptr, 0))) return Fail(failure, hr, "cannot lock a volume level");
    if (fromFile && format == image.info.Format && !a.colorKey) {
      // The file's own bits, row by row (rows of blocks for block formats).
      const Level& source = image.levels[fileLevel];
      // Copied row by row because the file's rows are tightly packed while the locked box has its
      // own row and slice pitches.
      const uint32_t rows = pixels::RowCount(format, source.height), pitch = pixels::RowPitch(format, source.width);
      for (uint32_t z = 0; z < source.depth; ++z)
        for (uint32_t y = 0; y < rows; ++y)
          std::memcpy(static_cast<uint8_t*>(box.pBits) + static_cast<size_t>(z) * box.SlicePitch +
                          static_cast<size_t>(y) * box.RowPitch,
                      source.data.data() + (static_cast<size_t>(z) * rows + y) * pitch, pitch);
      // The colours of an earlier level are out of date now, and clearing them lets `copied` stand
      // as the only source.
      previous.clear();
      copied = &source;
    } else if (i == 0 || fromFile) {
      copied = nullptr;
      std::vector<Colours> slices;
      // Without a matching file level this is level 0, which is scaled from the first level not
      // skipped.
      hr = VolumeColours(image, fromFile ? image.levels[fileLevel] : top, &slices, failure);
      if (SUCCEEDED(hr)) {
        // The key is applied before resampling, while the key colour still has its exact value.
        for (Colours& slice : slices) ApplyColorKey(&slice, a.colorKey);
        previous = ResampleVolume(slices, desc.Width, desc.Height, desc.Depth, a.filter);
        hr = WriteVolumeColours(box, desc, previous, a.filter, failure);
      }
    } else {
      // A level copied as stored is decoded only at this point, when a smaller one is made from
      // it. If the level above was already made from colours, `previous` is used directly.
      if (copied) hr = VolumeColours(image, *copied, &previous, failure);
      copied = nullptr;
      if (SUCCEEDED(hr)) {
        previous = ResampleVolume(previous, desc.Width, desc.Height, desc.Depth, a.mipFilter);
        hr = WriteVolumeColours(box, desc, previous, a.mipFilter, failure);
      }
    }
    // Reached after success and failure alike, so that the lock is given back before the error is
    // returned.
    target->UnlockBox(i);
    if (FAILED(hr)) return hr;
  }
  if (staging.p && FAILED(hr = device->UpdateTexture(staging.p, texture.p)))
    return Fail(failure, hr, "cannot copy the texels to the volume texture");
  if (srcInfo) *srcInfo = image.info;
  if (palette && !image.palette.empty()) std::memcpy(static_cast<void*>(palette), image.palette.data(), 1024);
  *out = texture.p;
  // The reference now belongs to the caller, so the ComRef must not release it.
  texture.p = nullptr;
  return S_OK;
}

}  // namespace
}  // namespace winlin::image

using winlin::image::CreateArgs;
using winlin::image::Failure;
using winlin::image::Image;
using winlin::image::ReportFailure;

// The function-level try keeps an allocation failure from crossing the C interface as an
// exception; it becomes E_OUTOFMEMORY. Any of the pointers but the device may be null, as
// CheckRequirements treats that as a default.
extern "C" HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight,
                                                       UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat,
                                                       D3DPOOL Pool) try {
  Failure failure;
  const HRESULT hr =
      winlin::image::CheckRequirements(pDevice, pWidth, pHeight, pNumMipLevels, Usage, pFormat, Pool, &failure);
  if (FAILED(hr)) ReportFailure("D3DXCheckTextureRequirements", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCheckTextureRequirements");
}

extern "C" HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 pDevice, UINT Width, UINT Height, UINT MipLevels,
                                            DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            LPDIRECT3DTEXTURE9* ppTexture) try {
  // Cleared before the arguments are checked, so the caller finds null after any failure and not a
  // stale pointer. The refusal that follows returns without a debugger message.
  if (ppTexture) *ppTexture = nullptr;
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  Failure failure;
  // The parameters are this function's own copies and are adjusted in place, so the caller does
  // not learn the final size from them and has to ask the texture.
  HRESULT hr = winlin::image::CheckRequirements(pDevice, &Width, &Height, &MipLevels, Usage, &Format, Pool, &failure);
  if (SUCCEEDED(hr)) {
    hr = pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture, nullptr);
    // `hr` already holds the error; this call adds the message that ReportFailure prints.
    if (FAILED(hr)) winlin::image::Fail(&failure, hr, "the device cannot create the texture");
  }
  if (FAILED(hr)) ReportFailure("D3DXCreateTexture", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateTexture");
}

// Reads the whole image into memory first and then lets CreateFromImage build the texture, so a
// file that cannot be read never reaches the device. `pSrcInfo` and `pPalette` may be null when
// the caller does not want them.
extern "C" HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(
    LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width, UINT Height, UINT MipLevels,
    DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
    D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture) try {
  if (ppTexture) *ppTexture = nullptr;
  if (!pDevice || !pSrcData || !SrcDataSize || !ppTexture) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  HRESULT hr = winlin::image::ReadImage(static_cast<const uint8_t*>(pSrcData), SrcDataSize, false, &image, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::CreateFromImage(pDevice, image,
                                        CreateArgs{Width, Height, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey},
                                        pSrcInfo, pPalette, ppTexture, &failure);
  if (FAILED(hr)) ReportFailure("D3DXCreateTextureFromFileInMemoryEx", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateTextureFromFileInMemoryEx");
}

// The short form: size and format follow the file, the full mip chain is made, and there is no
// colour key. The managed pool can be locked, so no system-memory twin is needed.
extern "C" HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                            UINT SrcDataSize, LPDIRECT3DTEXTURE9* ppTexture) try {
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                             nullptr, ppTexture);
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateTextureFromFileInMemory");
}

// The same path as the in-memory form, except that the image comes from a file and its name goes
// into the debugger message.
extern "C" HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width,
                                                       UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                       D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                       D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                       LPDIRECT3DTEXTURE9* ppTexture) try {
  if (ppTexture) *ppTexture = nullptr;
  if (!pDevice || !pSrcFile || !ppTexture) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  HRESULT hr = winlin::image::ReadImageFile(pSrcFile, false, &image, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::CreateFromImage(pDevice, image,
                                        CreateArgs{Width, Height, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey},
                                        pSrcInfo, pPalette, ppTexture, &failure);
  if (FAILED(hr)) ReportFailure("D3DXCreateTextureFromFileExA", pSrcFile, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateTextureFromFileExA");
}

// Uses the same defaults as D3DXCreateTextureFromFileInMemory.
extern "C" HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                     LPDIRECT3DTEXTURE9* ppTexture) try {
  return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateTextureFromFileA");
}

// Changes the given texture in place and creates none. A null texture is refused inside
// FilterTexture, so that mistake is reported to the debugger as well.
extern "C" HRESULT WINAPI D3DXFilterTexture(LPDIRECT3DBASETEXTURE9 pBaseTexture, CONST PALETTEENTRY* pPalette,
                                            UINT SrcLevel, DWORD Filter) try {
  Failure failure;
  const HRESULT hr = winlin::image::FilterTexture(pBaseTexture, pPalette, SrcLevel, Filter, &failure);
  if (FAILED(hr)) ReportFailure("D3DXFilterTexture", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXFilterTexture");
}

// Cube and volume textures from files and memory.

extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemoryEx(
    LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Size, UINT MipLevels, DWORD Usage,
    D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
    PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture) try {
  // Null is stored first, as in the 2-D entry points, so that a refused argument also leaves no
  // stale pointer behind.
  if (ppCubeTexture) *ppCubeTexture = nullptr;
  if (!pDevice || !pSrcData || !SrcDataSize || !ppCubeTexture) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  HRESULT hr = winlin::image::ReadImage(static_cast<const uint8_t*>(pSrcData), SrcDataSize, false, &image, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::CreateCubeFromImage(pDevice, image,
                                            CreateArgs{Size, Size, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey},
                                            pSrcInfo, pPalette, ppCubeTexture, &failure);
  if (FAILED(hr)) ReportFailure("D3DXCreateCubeTextureFromFileInMemoryEx", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateCubeTextureFromFileInMemoryEx");
}

// Needs no try of its own: it only forwards, and the Ex function turns an allocation failure into
// a result.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                                UINT SrcDataSize, LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
  return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                 D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                 nullptr, nullptr, ppCubeTexture);
}

// `Size` fills both the width and the height of CreateArgs, though CreateCubeFromImage reads just
// the width.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Size,
                                                           UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                           DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                           D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                           LPDIRECT3DCUBETEXTURE9* ppCubeTexture) try {
  if (ppCubeTexture) *ppCubeTexture = nullptr;
  if (!pDevice || !pSrcFile || !ppCubeTexture) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  HRESULT hr = winlin::image::ReadImageFile(pSrcFile, false, &image, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::CreateCubeFromImage(pDevice, image,
                                            CreateArgs{Size, Size, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey},
                                            pSrcInfo, pPalette, ppCubeTexture, &failure);
  if (FAILED(hr)) ReportFailure("D3DXCreateCubeTextureFromFileExA", pSrcFile, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateCubeTextureFromFileExA");
}

// The single default after the file name is the edge length and the next one the level count,
// followed by a usage of 0. The list is one shorter than for a 2-D texture.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                         LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
  return D3DXCreateCubeTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                          D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                          ppCubeTexture);
}

// The depth travels beside CreateArgs, which has no field for it. A flat picture is accepted too,
// and its default depth is that of the level read from the file.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromFileInMemoryEx(
    LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width, UINT Height, UINT Depth, UINT MipLevels,
    DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
    D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette, LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) try {
  if (ppVolumeTexture) *ppVolumeTexture = nullptr;
  if (!pDevice || !pSrcData || !SrcDataSize || !ppVolumeTexture) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  HRESULT hr = winlin::image::ReadImage(static_cast<const uint8_t*>(pSrcData), SrcDataSize, false, &image, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::CreateVolumeFromImage(
        pDevice, image, CreateArgs{Width, Height, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey}, Depth,
        pSrcInfo, pPalette, ppVolumeTexture, &failure);
  if (FAILED(hr)) ReportFailure("D3DXCreateVolumeTextureFromFileInMemoryEx", nullptr, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateVolumeTextureFromFileInMemoryEx");
}

// Four defaults in a row stand for width, height, depth and level count, so the volume takes the
// file's size and a full chain, subject to the device's caps.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                                  UINT SrcDataSize,
                                                                  LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
  return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                   D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppVolumeTexture);
}

// Differs from the in-memory form just in where the image is read from and in naming the file in a
// reported failure.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width,
                                                             UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                                             D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                             DWORD MipFilter, D3DCOLOR ColorKey,
                                                             D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                             LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) try {
  if (ppVolumeTexture) *ppVolumeTexture = nullptr;
  if (!pDevice || !pSrcFile || !ppVolumeTexture) return D3DERR_INVALIDCALL;
  Image image;
  Failure failure;
  HRESULT hr = winlin::image::ReadImageFile(pSrcFile, false, &image, &failure);
  if (SUCCEEDED(hr))
    hr = winlin::image::CreateVolumeFromImage(
        pDevice, image, CreateArgs{Width, Height, MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey}, Depth,
        pSrcInfo, pPalette, ppVolumeTexture, &failure);
  if (FAILED(hr)) ReportFailure("D3DXCreateVolumeTextureFromFileExA", pSrcFile, failure);
  return hr;
} catch (const std::bad_alloc&) {
  return winlin::image::OutOfMemory("D3DXCreateVolumeTextureFromFileExA");
}

// Forwards with the same defaults as the in-memory short form; errors are reported under the name
// of the Ex function.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                           LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
  return D3DXCreateVolumeTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                            nullptr, ppVolumeTexture);
}
