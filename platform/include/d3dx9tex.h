// D3DX 9 textures: image files (BMP, JPG, TGA, PNG, DDS, ...) read into
// and written from surfaces and textures, format conversion and filtering.
#pragma once
#include "d3dx9.h"

// Filters, for the Filter and MipFilter arguments.
#define D3DX_FILTER_NONE (1 << 0)
// The kinds of filter are consecutive numbers in the low bits, not flags: POINT 2, LINEAR 3,
// TRIANGLE 4, BOX 5. Pass exactly one. A test such as (Filter & D3DX_FILTER_POINT) would also
// match LINEAR, because 3 contains 2.
#define D3DX_FILTER_POINT (2 << 0)
// Blends the nearest source texels, so shrinking by much more than half skips source texels;
// TRIANGLE weighs every source texel, at a higher cost.
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
// Averages a 2x2 block, or 2x2x2 in a volume, so it fits halving the size, as in making mip
// levels.
#define D3DX_FILTER_BOX (5 << 0)

// From here on the values are true flags, added to a filter kind with OR. The mirror bits make the
// filter reflect at the edge along that axis instead of wrapping around.
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
// 7 << 16 is the three axis bits together: 1 + 2 + 4.
#define D3DX_FILTER_MIRROR (7 << 16)

// Bits 19 and 20 choose the dithering used when the destination has fewer bits per channel: an
// ordered pattern or error diffusion.
#define D3DX_FILTER_DITHER (1 << 19)
#define D3DX_FILTER_DITHER_DIFFUSION (2 << 19)

// IN treats the source as sRGB and OUT the destination, so filtering happens on linear values. The
// combined value 3 << 21 sets both.
#define D3DX_FILTER_SRGB_IN (1 << 21)
#define D3DX_FILTER_SRGB_OUT (2 << 21)
#define D3DX_FILTER_SRGB (3 << 21)

// With a DDS file, the number of top mip levels to skip, carried in the
// MipFilter argument.
#define D3DX_SKIP_DDS_MIP_LEVELS_MASK 0x1F
// The five bits of the mask land in bits 26 to 30. That keeps them clear of the filter flags,
// which end at bit 22, and of the sign bit.
#define D3DX_SKIP_DDS_MIP_LEVELS_SHIFT 26
// D3DX_DEFAULT has all bits set and would swallow the level count in the OR, hence the swap for
// BOX. Skipping 2 levels with the default filter gives (2 << 26) | 5 = 0x08000005. A count above
// 31 wraps through the mask: 33 becomes 1.
#define D3DX_SKIP_DDS_MIP_LEVELS(levels, filter) \
  ((((levels) & D3DX_SKIP_DDS_MIP_LEVELS_MASK) << D3DX_SKIP_DDS_MIP_LEVELS_SHIFT) | \
   ((filter) == D3DX_DEFAULT ? D3DX_FILTER_BOX : (filter)))

// Normal-map options.
#define D3DX_NORMALMAP_MIRROR_U (1 << 16)
// These share bit positions with the D3DX_FILTER_ flags: bits 16 and 17 with the mirror bits, 19
// and 20 with the dither bits. They belong to the normal-map argument and mean something else in a
// Filter argument.
#define D3DX_NORMALMAP_MIRROR_V (2 << 16)
#define D3DX_NORMALMAP_MIRROR (3 << 16)
// 8 << 16 is bit 19; it flips the direction of the computed normals.
#define D3DX_NORMALMAP_INVERTSIGN (8 << 16)
#define D3DX_NORMALMAP_COMPUTE_OCCLUSION (16 << 16)

// Blue comes before green here: red 1, blue 2, green 4. Use the names, as a mask built in RGB
// order would swap the two channels.
#define D3DX_CHANNEL_RED (1 << 0)
#define D3DX_CHANNEL_BLUE (1 << 1)
#define D3DX_CHANNEL_GREEN (1 << 2)
#define D3DX_CHANNEL_ALPHA (1 << 3)
#define D3DX_CHANNEL_LUMINANCE (1 << 4)

// Selects the encoder when saving and reports the format found when loading. BMP is 0, so a zeroed
// D3DXIMAGE_INFO reads as a bitmap and doesn't mean "unknown".
typedef enum _D3DXIMAGE_FILEFORMAT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

// Describes the image as stored in the file, before scaling or conversion. A texture made from it
// can have other dimensions, format and mip count; ask the texture itself for those.
typedef struct _D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  // 1 unless the file holds a volume.
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  // Tells whether the file holds a plain, cube or volume texture, and so which family of create
  // functions below fits it.
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

#ifdef __cplusplus
extern "C" {
#endif

// Image information
HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);
// Reads the description from a file image in memory. Useful for choosing sizes or the texture type
// before the full load.
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// Loading surfaces
HRESULT WINAPI D3DXLoadSurfaceFromFileA(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                        CONST RECT* pDestRect, LPCSTR pSrcFile, CONST RECT* pSrcRect, DWORD Filter,
                                        D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);
// pSrcData is an encoded image file, headers included, in contrast to the bare pixels
// D3DXLoadSurfaceFromMemory takes. A null rectangle means the whole image or surface.
HRESULT WINAPI D3DXLoadSurfaceFromFileInMemory(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                               CONST RECT* pDestRect, LPCVOID pSrcData, UINT SrcDataSize,
                                               CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                               D3DXIMAGE_INFO* pSrcInfo);
// Copies between surfaces with scaling when the rectangles differ in size and conversion when the
// formats differ. ColorKey is a 32-bit ARGB value whatever the source format: matching pixels
// become transparent black, and 0 turns keying off. Alpha counts in the match, so opaque black is
// 0xFF000000.
HRESULT WINAPI D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                          CONST RECT* pDestRect, LPDIRECT3DSURFACE9 pSrcSurface,
                                          CONST PALETTEENTRY* pSrcPalette, CONST RECT* pSrcRect, DWORD Filter,
                                          D3DCOLOR ColorKey);
// Raw pixels carry no description, so the caller states format, pitch and size; pSrcRect can't be
// null here. SrcPitch is bytes per row, or per row of 4x4 blocks in compressed formats: a 256-wide
// DXT1 image has 64 blocks of 8 bytes, a pitch of 512.
HRESULT WINAPI D3DXLoadSurfaceFromMemory(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                         CONST RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat,
                                         UINT SrcPitch, CONST PALETTEENTRY* pSrcPalette, CONST RECT* pSrcRect,
                                         DWORD Filter, D3DCOLOR ColorKey);

// Saving surfaces and textures
HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DSURFACE9 pSrcSurface, CONST PALETTEENTRY* pSrcPalette,
                                      CONST RECT* pSrcRect);
// Writes the encoded file into a new buffer instead of to disk; the caller releases it and takes
// the length from GetBufferSize.
HRESULT WINAPI D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                             LPDIRECT3DSURFACE9 pSrcSurface, CONST PALETTEENTRY* pSrcPalette,
                                             CONST RECT* pSrcRect);
// Takes the base texture type, so plain, cube and volume textures all fit. Of the formats, DDS can
// store mip levels, cube faces and slices; BMP or PNG holds a single picture.
HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DBASETEXTURE9 pSrcTexture, CONST PALETTEENTRY* pSrcPalette);
// The in-memory form, with the buffer owned by the caller as for D3DXSaveSurfaceToFileInMemory.
HRESULT WINAPI D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                             LPDIRECT3DBASETEXTURE9 pSrcTexture, CONST PALETTEENTRY* pSrcPalette);

// Creating textures
HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight,
                                            UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool);
// Size, mip count and format are adjusted to what the device supports, in the way
// D3DXCheckTextureRequirements reports, so read them back with GetLevelDesc before filling the
// texture. MipLevels 0 or D3DX_DEFAULT requests the full chain: 256x64 has 9 levels, down to 1x1.
HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                 D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DTEXTURE9* ppTexture);
// Shorthand for the Ex form with default size, mip chain and filters, the file's format, the
// managed pool and no colour key.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture);
// With D3DX_DEFAULT, Width and Height come from the file rounded up to powers of two, so an image
// 300 wide becomes 512 and is rescaled; D3DX_DEFAULT_NONPOW2 keeps 300. D3DFMT_UNKNOWN takes the
// format from the file. Filter is for fitting the image to the top level, MipFilter for the levels
// below it. pSrcInfo and pPalette are optional outputs.
HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture);
// The counterpart of D3DXCreateTextureFromFileA for a file already in memory, with the same
// defaults.
HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 LPDIRECT3DTEXTURE9* ppTexture);
// Combines the memory source with the full options. MipFilter can carry D3DX_SKIP_DDS_MIP_LEVELS,
// which drops the largest levels of a DDS file to save memory.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                   PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture);

// Expects a file that holds a cube map, such as a DDS with its faces; D3DXGetImageInfoFromFileA
// reports that in ResourceType.
HRESULT WINAPI D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                              LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
// One Size replaces width and height because cube faces are square. Memory grows by six: Size 256
// at 4 bytes per texel is 1.5 MB for the top level.
HRESULT WINAPI D3DXCreateCubeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Size, UINT MipLevels,
                                                DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
// Default options, as with the plain texture form, applied to the six faces.
HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                     LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                       UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                       D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                       D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                       LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
// Loads a file with depth slices into a volume texture, using default options.
HRESULT WINAPI D3DXCreateVolumeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);
// Depth follows the same default rule as Width and Height. Mip levels halve the depth as well:
// 64x64x16 is followed by 32x32x8.
HRESULT WINAPI D3DXCreateVolumeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                                  UINT Depth, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                  D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                  D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                  LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);
// The memory form with default options; SrcDataSize is the length of the encoded file, not of the
// decoded texels.
HRESULT WINAPI D3DXCreateVolumeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                       LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);
// Adds Depth to the options of the plain texture form; the other arguments have the same meaning.
HRESULT WINAPI D3DXCreateVolumeTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                         UINT SrcDataSize, UINT Width, UINT Height, UINT Depth,
                                                         UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                         DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                         D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                         LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);

// From the program's resources (RCDATA or BITMAP)
HRESULT WINAPI D3DXGetImageInfoFromResourceA(HMODULE hSrcModule, LPCSTR pSrcResource, D3DXIMAGE_INFO* pSrcInfo);
// Unlike the file functions, the resource functions come in char and wide versions. A null
// hSrcModule refers to the module that started the process, so a DLL must pass its own handle to
// reach its own images.
HRESULT WINAPI D3DXGetImageInfoFromResourceW(HMODULE hSrcModule, LPCWSTR pSrcResource, D3DXIMAGE_INFO* pSrcInfo);
// Loads into an existing surface: pDestRect picks the target area, and the image is scaled by
// Filter if pSrcRect differs from it in size.
HRESULT WINAPI D3DXLoadSurfaceFromResourceA(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                            CONST RECT* pDestRect, HMODULE hSrcModule, LPCSTR pSrcResource,
                                            CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo);
// pSrcResource can be a name or a number wrapped in MAKEINTRESOURCE, as with other Win32 resource
// calls.
HRESULT WINAPI D3DXLoadSurfaceFromResourceW(LPDIRECT3DSURFACE9 pDestSurface, CONST PALETTEENTRY* pDestPalette,
                                            CONST RECT* pDestRect, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                            CONST RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo);
// Takes the same defaults as D3DXCreateTextureFromFileA, with a module and resource in place of
// the path.
HRESULT WINAPI D3DXCreateTextureFromResourceA(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                              LPDIRECT3DTEXTURE9* ppTexture);
HRESULT WINAPI D3DXCreateTextureFromResourceW(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                              LPDIRECT3DTEXTURE9* ppTexture);
// The size, format, pool and filter arguments follow the rules of D3DXCreateTextureFromFileExA.
HRESULT WINAPI D3DXCreateTextureFromResourceExA(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                                UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                LPDIRECT3DTEXTURE9* ppTexture);
HRESULT WINAPI D3DXCreateTextureFromResourceExW(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                                UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                LPDIRECT3DTEXTURE9* ppTexture);
// The resource has to contain a cube map, so it is stored as RCDATA: a BITMAP resource holds one
// flat picture.
HRESULT WINAPI D3DXCreateCubeTextureFromResourceA(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                                  LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
HRESULT WINAPI D3DXCreateCubeTextureFromResourceW(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule,
                                                  LPCWSTR pSrcResource, LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
// As D3DXCreateCubeTextureFromFileExA, with Size giving the edge of a face.
HRESULT WINAPI D3DXCreateCubeTextureFromResourceExA(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule,
                                                    LPCSTR pSrcResource, UINT Size, UINT MipLevels, DWORD Usage,
                                                    D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                    D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                    PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
HRESULT WINAPI D3DXCreateCubeTextureFromResourceExW(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule,
                                                    LPCWSTR pSrcResource, UINT Size, UINT MipLevels, DWORD Usage,
                                                    D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                    D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                    PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture);
// A volume likewise needs an RCDATA resource in a format with depth slices, such as DDS.
HRESULT WINAPI D3DXCreateVolumeTextureFromResourceA(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule,
                                                    LPCSTR pSrcResource, LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);
HRESULT WINAPI D3DXCreateVolumeTextureFromResourceW(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule,
                                                    LPCWSTR pSrcResource, LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);
// As D3DXCreateVolumeTextureFromFileExA; only the source of the bytes differs.
HRESULT WINAPI D3DXCreateVolumeTextureFromResourceExA(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule,
                                                      LPCSTR pSrcResource, UINT Width, UINT Height, UINT Depth,
                                                      UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                      DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                      D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                      LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);
HRESULT WINAPI D3DXCreateVolumeTextureFromResourceExW(LPDIRECT3DDEVICE9 pDevice, HMODULE hSrcModule,
                                                      LPCWSTR pSrcResource, UINT Width, UINT Height, UINT Depth,
                                                      UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                      DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                      D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                      LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture);

// Filling a texture from a function of the texel's centre and size.
typedef VOID(WINAPI* LPD3DXFILL2D)(D3DXVECTOR4* pOut, CONST D3DXVECTOR2* pTexCoord, CONST D3DXVECTOR2* pTexelSize,
                                   LPVOID pData);
// Calls pFunction for the texels of every mip level, passing pData through untouched. Coordinates
// run from 0 to 1 at texel centres: at width 4 they are 0.125, 0.375, 0.625 and 0.875 with a texel
// size of 0.25, and at the next level 0.25 and 0.75 with 0.5. A function that ignores the texel
// size therefore samples its pattern more coarsely at small levels.
HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 pTexture, LPD3DXFILL2D pFunction, LPVOID pData);

// Mip levels from the top level
HRESULT WINAPI D3DXFilterTexture(LPDIRECT3DBASETEXTURE9 pBaseTexture, CONST PALETTEENTRY* pPalette, UINT SrcLevel,
                                 DWORD Filter);

#ifdef __cplusplus
}
#endif

#ifndef UNICODE
// The file functions are declared in char form alone, so the plain names are left undefined in
// Unicode builds and code there has to call the A names with char paths.
#define D3DXGetImageInfoFromFile D3DXGetImageInfoFromFileA
#define D3DXLoadSurfaceFromFile D3DXLoadSurfaceFromFileA
#define D3DXSaveSurfaceToFile D3DXSaveSurfaceToFileA
#define D3DXSaveTextureToFile D3DXSaveTextureToFileA
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA
#define D3DXCreateTextureFromFileEx D3DXCreateTextureFromFileExA
#define D3DXCreateCubeTextureFromFile D3DXCreateCubeTextureFromFileA
#define D3DXCreateCubeTextureFromFileEx D3DXCreateCubeTextureFromFileExA
#define D3DXCreateVolumeTextureFromFile D3DXCreateVolumeTextureFromFileA
#define D3DXCreateVolumeTextureFromFileEx D3DXCreateVolumeTextureFromFileExA
#endif

#ifdef UNICODE
// Both forms of the resource functions exist, so the plain names follow the UNICODE setting, like
// the Win32 API. A new resource function needs a line in this branch and one in the other.
#define D3DXGetImageInfoFromResource D3DXGetImageInfoFromResourceW
#define D3DXLoadSurfaceFromResource D3DXLoadSurfaceFromResourceW
#define D3DXCreateTextureFromResource D3DXCreateTextureFromResourceW
#define D3DXCreateTextureFromResourceEx D3DXCreateTextureFromResourceExW
#define D3DXCreateCubeTextureFromResource D3DXCreateCubeTextureFromResourceW
#define D3DXCreateCubeTextureFromResourceEx D3DXCreateCubeTextureFromResourceExW
#define D3DXCreateVolumeTextureFromResource D3DXCreateVolumeTextureFromResourceW
#define D3DXCreateVolumeTextureFromResourceEx D3DXCreateVolumeTextureFromResourceExW
#else
// The char branch has to name the same set of functions as the wide one, or code would build in
// one configuration and not in the other.
#define D3DXGetImageInfoFromResource D3DXGetImageInfoFromResourceA
#define D3DXLoadSurfaceFromResource D3DXLoadSurfaceFromResourceA
#define D3DXCreateTextureFromResource D3DXCreateTextureFromResourceA
#define D3DXCreateTextureFromResourceEx D3DXCreateTextureFromResourceExA
#define D3DXCreateCubeTextureFromResource D3DXCreateCubeTextureFromResourceA
#define D3DXCreateCubeTextureFromResourceEx D3DXCreateCubeTextureFromResourceExA
#define D3DXCreateVolumeTextureFromResource D3DXCreateVolumeTextureFromResourceA
#define D3DXCreateVolumeTextureFromResourceEx D3DXCreateVolumeTextureFromResourceExA
#endif

// D3DXFilterTexture takes the base texture type and so serves cube and volume textures too; these
// names are plain aliases for it.
#define D3DXFilterCubeTexture D3DXFilterTexture
#define D3DXFilterVolumeTexture D3DXFilterTexture
