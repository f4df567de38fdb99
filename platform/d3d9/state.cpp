/*
 * Fills a new device state with its defaults, maps Direct3D's sparse sampler and transform numbers
 * to dense array slots, and builds the masks for the predefined state block kinds. The masks use
 * the same indices as the arrays in DeviceState, with two-dimensional arrays flattened row by row.
 * MaskForType takes its render states from the two tables below; the lights are the only part that
 * depends on the state passed in.
 */
#include "d3d9/state.h"

#include <cstring>
#include <initializer_list>

#include "d3d9/objects.h"
#include "d3d9/resources.h"

namespace winlin::d3d9 {
namespace {

// Render states are DWORDs, and float-valued ones hold the float's bits. 1.0f gives 0x3F800000,
// where a plain cast would give 1.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Render states that a pixel state block holds. Some, such as D3DRS_FOGSTART and D3DRS_SHADEMODE,
// are also in the vertex table, so the two kinds overlap.
constexpr D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZFUNC, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_ALPHABLENDENABLE,
    D3DRS_DEPTHBIAS, D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2, D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6, D3DRS_WRAP7,
    D3DRS_WRAP8, D3DRS_WRAP9, D3DRS_WRAP10, D3DRS_WRAP11, D3DRS_WRAP12, D3DRS_WRAP13, D3DRS_WRAP14,
    D3DRS_WRAP15, D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
    D3DRS_COLORWRITEENABLE3, D3DRS_BLENDOP, D3DRS_SCISSORTESTENABLE, D3DRS_SLOPESCALEDEPTHBIAS,
    D3DRS_ANTIALIASEDLINEENABLE, D3DRS_TWOSIDEDSTENCILMODE, D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL,
    D3DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILFUNC, D3DRS_BLENDFACTOR, D3DRS_SRGBWRITEENABLE,
    D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA,
};

// Render states that a vertex state block holds. A state missing from both tables is covered only
// by D3DSBT_ALL.
constexpr D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND,
    D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_AMBIENT, D3DRS_COLORVERTEX, D3DRS_FOGVERTEXMODE,
    D3DRS_CLIPPING, D3DRS_LIGHTING, D3DRS_LOCALVIEWER, D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE, D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_VERTEXBLEND, D3DRS_CLIPPLANEENABLE, D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN, D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A, D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C,
    D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK, D3DRS_PATCHEDGESTYLE, D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_TWEENFACTOR, D3DRS_POSITIONDEGREE, D3DRS_NORMALDEGREE,
    D3DRS_MINTESSELLATIONLEVEL, D3DRS_MAXTESSELLATIONLEVEL, D3DRS_ADAPTIVETESS_X, D3DRS_ADAPTIVETESS_Y,
    D3DRS_ADAPTIVETESS_Z, D3DRS_ADAPTIVETESS_W, D3DRS_ENABLEADAPTIVETESSELLATION, D3DRS_NORMALIZENORMALS,
    D3DRS_SPECULARENABLE, D3DRS_SHADEMODE,
};

// Divides the texture stage states between the two kinds: these two go to the vertex mask, the
// others to the pixel mask.
bool IsVertexStageState(int type) { return type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS; }

}  // namespace

// Closes the gap between the pixel samplers and the special ones. 0 to 15 map to themselves,
// D3DDMAPSAMPLER (256) to 16 and the vertex samplers (257 to 260) to 17 to 20. Callers must check
// for -1 before indexing.
int SamplerSlot(DWORD sampler) {
  if (sampler < DWORD(kPixelSamplers)) return int(sampler);
  if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
    return kPixelSamplers + int(sampler - D3DDMAPSAMPLER);
  return -1;
}

// Packs the transform numbers into 0 to 265: D3DTS_TEXTURE0 (16) becomes slot 2, world matrix 0
// (256) slot 10 and world matrix 255 (511) slot 265. Numbers in the gaps give -1.
int TransformSlot(D3DTRANSFORMSTATETYPE type) {
  DWORD t = DWORD(type);
  if (t == D3DTS_VIEW) return kViewSlot;
  if (t == D3DTS_PROJECTION) return kProjectionSlot;
  if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return kTextureSlot0 + int(t - D3DTS_TEXTURE0);
  if (t >= 256 && t < 512) return kWorldSlot0 + int(t - 256);
  return -1;
}

DeviceState::DeviceState() {
  // Clearing comes first, so a render state not assigned below starts as 0, which is also FALSE.
  std::memset(renderStates, 0, sizeof renderStates);
  DWORD* rs = renderStates;
  // The constructor knows nothing about a depth buffer, so depth testing starts off; whoever
  // creates one has to turn it on.
  rs[D3DRS_ZENABLE] = D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGSTART] = FloatBits(0.0f);
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xffffffff;
  rs[D3DRS_STENCILWRITEMASK] = 0xffffffff;
  rs[D3DRS_TEXTUREFACTOR] = 0xffffffff;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xffffffff;
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 0xf;
  rs[D3DRS_COLORWRITEENABLE1] = 0xf;
  rs[D3DRS_COLORWRITEENABLE2] = 0xf;
  rs[D3DRS_COLORWRITEENABLE3] = 0xf;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONDEGREE] = D3DDEGREE_CUBIC;
  rs[D3DRS_NORMALDEGREE] = D3DDEGREE_LINEAR;
  rs[D3DRS_MINTESSELLATIONLEVEL] = FloatBits(1.0f);
  rs[D3DRS_MAXTESSELLATIONLEVEL] = FloatBits(1.0f);
  rs[D3DRS_ADAPTIVETESS_W] = FloatBits(1.0f);
  rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_BLENDFACTOR] = 0xffffffff;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

  std::memset(stageStates, 0, sizeof stageStates);
  for (int s = 0; s < kStages; ++s) {
    DWORD* ts = stageStates[s];
    // Only stage 0 is active. The first disabled color operation ends the cascade, so stage 1
    // stops it by default.
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the texture coordinate set of its own number.
    ts[D3DTSS_TEXCOORDINDEX] = DWORD(s);
    ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }

  std::memset(samplerStates, 0, sizeof samplerStates);
  // Covers all 21 slots, so the displacement map and vertex samplers get the same defaults as the
  // pixel samplers.
  for (auto& ss : samplerStates) {
    ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss[D3DSAMP_MAXANISOTROPY] = 1;
  }

  std::memset(transforms, 0, sizeof transforms);
  // The matrices are zero at this point, so setting the diagonal makes each one the identity.
  for (auto& m : transforms) m._11 = m._22 = m._33 = m._44 = 1.0f;
  // The member initializer left the viewport at zero, which would flatten the depth range to a
  // single value. With MinZ at 0 this gives 0 to 1; the size stays 0 until it is set elsewhere.
  viewport.MaxZ = 1.0f;
}

// These are defined here because the header only forward-declares the buffer, declaration and
// shader types that the BoundRef members name.
DeviceState::~DeviceState() = default;
DeviceState::DeviceState(const DeviceState&) = default;
DeviceState& DeviceState::operator=(const DeviceState&) = default;

// D3DSBT_ALL passes through all three blocks below, while the pixel and vertex kinds pass through
// one each. Another value yields an empty mask.
StateMask MaskForType(D3DSTATEBLOCKTYPE type, const DeviceState& current) {
  StateMask mask;
  bool pixel = type == D3DSBT_ALL || type == D3DSBT_PIXELSTATE;
  bool vertex = type == D3DSBT_ALL || type == D3DSBT_VERTEXSTATE;
  // Adds what neither smaller kind holds, such as transforms, textures, stream bindings and the
  // viewport. Shaders, constants, lights and stream frequencies are left to the blocks below, so
  // D3DSBT_ALL depends on those running too.
  if (type == D3DSBT_ALL) {
    mask.renderStates.set();
    mask.stageStates.set();
    mask.samplerStates.set();
    mask.transforms.set();
    mask.viewport = mask.material = mask.scissor = true;
    mask.clipPlanes.set();
    mask.textures.set();
    mask.streams.set();
    mask.indices = true;
  }
  if (pixel) {
    for (D3DRENDERSTATETYPE rs : kPixelRenderStates) mask.renderStates.set(rs);
    // Stage state numbers start at 1, so index 0 of each row is skipped. The bit is stage * 33 +
    // state: D3DTSS_COLOROP (1) of stage 2 is bit 67. Code that reads the mask must use the same
    // formula.
    for (int s = 0; s < kStages; ++s)
      for (int t = 1; t < kStageStates; ++t)
        if (!IsVertexStageState(t)) mask.stageStates.set(s * kStageStates + t);
    // D3DSAMP_DMAPOFFSET is left to the vertex kind; the other sampler states are marked for every
    // slot, vertex samplers included.
    for (int s = 0; s < kSamplers; ++s)
      for (int t = 1; t < kSamplerStates; ++t)
        if (t != D3DSAMP_DMAPOFFSET) mask.samplerStates.set(s * kSamplerStates + t);
    mask.pixelShader = true;
    mask.psConstF.set();
    mask.psConstI.set();
    mask.psConstB.set();
  }
  if (vertex) {
    for (D3DRENDERSTATETYPE rs : kVertexRenderStates) mask.renderStates.set(rs);
    for (int s = 0; s < kStages; ++s) {
      mask.stageStates.set(s * kStageStates + D3DTSS_TEXCOORDINDEX);
      mask.stageStates.set(s * kStageStates + D3DTSS_TEXTURETRANSFORMFLAGS);
    }
    // One bit per sampler: for slot 1 it is 1 * 14 + 13 = 27.
    for (int s = 0; s < kSamplers; ++s) mask.samplerStates.set(s * kSamplerStates + D3DSAMP_DMAPOFFSET);
    // Takes the light indices present now, enabled or not, and true selects their parameters as
    // well. A light added to the device later is not in this mask.
    for (const auto& [index, slot] : current.lights) mask.lights[index] = true;
    // Frequencies have their own bits: a vertex state block holds them without the buffer, offset
    // and stride, which only D3DSBT_ALL marks through streams.
    mask.streamFrequencies.set();
    mask.declaration = true;
    mask.vertexShader = true;
    mask.vsConstF.set();
    mask.vsConstI.set();
    mask.vsConstB.set();
  }
  return mask;
}

}  // namespace winlin::d3d9
