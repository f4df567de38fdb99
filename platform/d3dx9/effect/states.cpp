/*
 * Turns the words of an effect's state assignments into Direct3D 9 numbers. FindState maps a state
 * name to its entry, choosing between a table for passes and one for sampler blocks. FindValueName
 * then maps a value word within one family, which each entry names, because the same word can have
 * different numbers in different families. Both search constant tables from the front and ignore
 * case, so nothing here changes at run time and a returned entry stays valid throughout.
 */
#include "d3dx9/effect/states.h"

#include <cctype>
#include <cstring>

namespace winlin::fx {

namespace {

using K = StateKind;
using V = ValueNames;

// States a pass may assign. The third field depends on the kind: a D3DRS_, D3DTSS_, D3DSAMP_ or
// D3DTS_ code, or for lights and materials the member's position in D3DLIGHT9 or D3DMATERIAL9, so
// LightRange is 6 and MaterialPower is 4. The last field is true for states with numbered slots,
// such as stages, samplers, lights and registers. Keep names distinct even when case is ignored,
// since the first match is returned.
const StateInfo kStates[] = {
    {"ZEnable", K::Render, D3DRS_ZENABLE, V::ZBuffer, false},
    {"FillMode", K::Render, D3DRS_FILLMODE, V::Fill, false},
    {"ShadeMode", K::Render, D3DRS_SHADEMODE, V::Shade, false},
    {"ZWriteEnable", K::Render, D3DRS_ZWRITEENABLE, V::Bool, false},
    {"AlphaTestEnable", K::Render, D3DRS_ALPHATESTENABLE, V::Bool, false},
    {"LastPixel", K::Render, D3DRS_LASTPIXEL, V::Bool, false},
    {"SrcBlend", K::Render, D3DRS_SRCBLEND, V::Blend, false},
    {"DestBlend", K::Render, D3DRS_DESTBLEND, V::Blend, false},
    {"CullMode", K::Render, D3DRS_CULLMODE, V::Cull, false},
    {"ZFunc", K::Render, D3DRS_ZFUNC, V::Cmp, false},
    {"AlphaRef", K::Render, D3DRS_ALPHAREF, V::None, false},
    {"AlphaFunc", K::Render, D3DRS_ALPHAFUNC, V::Cmp, false},
    {"DitherEnable", K::Render, D3DRS_DITHERENABLE, V::Bool, false},
    {"AlphaBlendEnable", K::Render, D3DRS_ALPHABLENDENABLE, V::Bool, false},
    {"FogEnable", K::Render, D3DRS_FOGENABLE, V::Bool, false},
    {"SpecularEnable", K::Render, D3DRS_SPECULARENABLE, V::Bool, false},
    {"FogColor", K::Render, D3DRS_FOGCOLOR, V::None, false},
    {"FogTableMode", K::Render, D3DRS_FOGTABLEMODE, V::Fog, false},
    {"FogStart", K::Render, D3DRS_FOGSTART, V::None, false},
    {"FogEnd", K::Render, D3DRS_FOGEND, V::None, false},
    {"FogDensity", K::Render, D3DRS_FOGDENSITY, V::None, false},
    {"RangeFogEnable", K::Render, D3DRS_RANGEFOGENABLE, V::Bool, false},
    {"StencilEnable", K::Render, D3DRS_STENCILENABLE, V::Bool, false},
    {"StencilFail", K::Render, D3DRS_STENCILFAIL, V::StencilOp, false},
    {"StencilZFail", K::Render, D3DRS_STENCILZFAIL, V::StencilOp, false},
    {"StencilPass", K::Render, D3DRS_STENCILPASS, V::StencilOp, false},
    {"StencilFunc", K::Render, D3DRS_STENCILFUNC, V::Cmp, false},
    {"StencilRef", K::Render, D3DRS_STENCILREF, V::None, false},
    {"StencilMask", K::Render, D3DRS_STENCILMASK, V::None, false},
    {"StencilWriteMask", K::Render, D3DRS_STENCILWRITEMASK, V::None, false},
    {"TextureFactor", K::Render, D3DRS_TEXTUREFACTOR, V::None, false},
    {"Wrap0", K::Render, D3DRS_WRAP0, V::Wrap, false},
    {"Wrap1", K::Render, D3DRS_WRAP1, V::Wrap, false},
    {"Wrap2", K::Render, D3DRS_WRAP2, V::Wrap, false},
    {"Wrap3", K::Render, D3DRS_WRAP3, V::Wrap, false},
    {"Wrap4", K::Render, D3DRS_WRAP4, V::Wrap, false},
    {"Wrap5", K::Render, D3DRS_WRAP5, V::Wrap, false},
    {"Wrap6", K::Render, D3DRS_WRAP6, V::Wrap, false},
    {"Wrap7", K::Render, D3DRS_WRAP7, V::Wrap, false},
    {"Clipping", K::Render, D3DRS_CLIPPING, V::Bool, false},
    {"Lighting", K::Render, D3DRS_LIGHTING, V::Bool, false},
    {"Ambient", K::Render, D3DRS_AMBIENT, V::None, false},
    {"FogVertexMode", K::Render, D3DRS_FOGVERTEXMODE, V::Fog, false},
    {"ColorVertex", K::Render, D3DRS_COLORVERTEX, V::Bool, false},
    {"LocalViewer", K::Render, D3DRS_LOCALVIEWER, V::Bool, false},
    {"NormalizeNormals", K::Render, D3DRS_NORMALIZENORMALS, V::Bool, false},
    {"DiffuseMaterialSource", K::Render, D3DRS_DIFFUSEMATERIALSOURCE, V::MaterialSource, false},
    {"SpecularMaterialSource", K::Render, D3DRS_SPECULARMATERIALSOURCE, V::MaterialSource, false},
    {"AmbientMaterialSource", K::Render, D3DRS_AMBIENTMATERIALSOURCE, V::MaterialSource, false},
    {"EmissiveMaterialSource", K::Render, D3DRS_EMISSIVEMATERIALSOURCE, V::MaterialSource, false},
    {"VertexBlend", K::Render, D3DRS_VERTEXBLEND, V::VertexBlend, false},
    {"ClipPlaneEnable", K::Render, D3DRS_CLIPPLANEENABLE, V::None, false},
    {"PointSize", K::Render, D3DRS_POINTSIZE, V::None, false},
    {"PointSize_Min", K::Render, D3DRS_POINTSIZE_MIN, V::None, false},
    {"PointSpriteEnable", K::Render, D3DRS_POINTSPRITEENABLE, V::Bool, false},
    {"PointScaleEnable", K::Render, D3DRS_POINTSCALEENABLE, V::Bool, false},
    {"PointScale_A", K::Render, D3DRS_POINTSCALE_A, V::None, false},
    {"PointScale_B", K::Render, D3DRS_POINTSCALE_B, V::None, false},
    {"PointScale_C", K::Render, D3DRS_POINTSCALE_C, V::None, false},
    {"MultiSampleAntialias", K::Render, D3DRS_MULTISAMPLEANTIALIAS, V::Bool, false},
    {"MultiSampleMask", K::Render, D3DRS_MULTISAMPLEMASK, V::None, false},
    {"PointSize_Max", K::Render, D3DRS_POINTSIZE_MAX, V::None, false},
    {"IndexedVertexBlendEnable", K::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, V::Bool, false},
    {"ColorWriteEnable", K::Render, D3DRS_COLORWRITEENABLE, V::ColorWrite, false},
    {"TweenFactor", K::Render, D3DRS_TWEENFACTOR, V::None, false},
    {"BlendOp", K::Render, D3DRS_BLENDOP, V::BlendOp, false},
    {"ScissorTestEnable", K::Render, D3DRS_SCISSORTESTENABLE, V::Bool, false},
    {"SlopeScaleDepthBias", K::Render, D3DRS_SLOPESCALEDEPTHBIAS, V::None, false},
    {"AntialiasedLineEnable", K::Render, D3DRS_ANTIALIASEDLINEENABLE, V::Bool, false},
    {"TwoSidedStencilMode", K::Render, D3DRS_TWOSIDEDSTENCILMODE, V::Bool, false},
    {"CCW_StencilFail", K::Render, D3DRS_CCW_STENCILFAIL, V::StencilOp, false},
    {"CCW_StencilZFail", K::Render, D3DRS_CCW_STENCILZFAIL, V::StencilOp, false},
    {"CCW_StencilPass", K::Render, D3DRS_CCW_STENCILPASS, V::StencilOp, false},
    {"CCW_StencilFunc", K::Render, D3DRS_CCW_STENCILFUNC, V::Cmp, false},
    {"ColorWriteEnable1", K::Render, D3DRS_COLORWRITEENABLE1, V::ColorWrite, false},
    {"ColorWriteEnable2", K::Render, D3DRS_COLORWRITEENABLE2, V::ColorWrite, false},
    {"ColorWriteEnable3", K::Render, D3DRS_COLORWRITEENABLE3, V::ColorWrite, false},
    {"BlendFactor", K::Render, D3DRS_BLENDFACTOR, V::None, false},
    {"SRGBWriteEnable", K::Render, D3DRS_SRGBWRITEENABLE, V::Bool, false},
    {"DepthBias", K::Render, D3DRS_DEPTHBIAS, V::None, false},
    {"SeparateAlphaBlendEnable", K::Render, D3DRS_SEPARATEALPHABLENDENABLE, V::Bool, false},
    {"SrcBlendAlpha", K::Render, D3DRS_SRCBLENDALPHA, V::Blend, false},
    {"DestBlendAlpha", K::Render, D3DRS_DESTBLENDALPHA, V::Blend, false},
    {"BlendOpAlpha", K::Render, D3DRS_BLENDOPALPHA, V::BlendOp, false},
    // Texture stages.
    {"ColorOp", K::TextureStage, D3DTSS_COLOROP, V::TextureOp, true},
    {"ColorArg1", K::TextureStage, D3DTSS_COLORARG1, V::TextureArg, true},
    {"ColorArg2", K::TextureStage, D3DTSS_COLORARG2, V::TextureArg, true},
    {"AlphaOp", K::TextureStage, D3DTSS_ALPHAOP, V::TextureOp, true},
    {"AlphaArg1", K::TextureStage, D3DTSS_ALPHAARG1, V::TextureArg, true},
    {"AlphaArg2", K::TextureStage, D3DTSS_ALPHAARG2, V::TextureArg, true},
    {"BumpEnvMat00", K::TextureStage, D3DTSS_BUMPENVMAT00, V::None, true},
    {"BumpEnvMat01", K::TextureStage, D3DTSS_BUMPENVMAT01, V::None, true},
    {"BumpEnvMat10", K::TextureStage, D3DTSS_BUMPENVMAT10, V::None, true},
    {"BumpEnvMat11", K::TextureStage, D3DTSS_BUMPENVMAT11, V::None, true},
    {"TexCoordIndex", K::TextureStage, D3DTSS_TEXCOORDINDEX, V::TexCoordIndex, true},
    {"BumpEnvLScale", K::TextureStage, D3DTSS_BUMPENVLSCALE, V::None, true},
    {"BumpEnvLOffset", K::TextureStage, D3DTSS_BUMPENVLOFFSET, V::None, true},
    {"TextureTransformFlags", K::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, V::TextureTransform, true},
    {"ColorArg0", K::TextureStage, D3DTSS_COLORARG0, V::TextureArg, true},
    {"AlphaArg0", K::TextureStage, D3DTSS_ALPHAARG0, V::TextureArg, true},
    {"ResultArg", K::TextureStage, D3DTSS_RESULTARG, V::TextureArg, true},
    {"Constant", K::TextureStage, D3DTSS_CONSTANT, V::None, true},
    // Samplers of a pass: MinFilter[0] = Linear.
    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Address, true},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Address, true},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Address, true},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::None, true},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Filter, true},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Filter, true},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Filter, true},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::None, true},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::None, true},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::None, true},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Bool, true},
    {"ElementIndex", K::Sampler, D3DSAMP_ELEMENTINDEX, V::None, true},
    {"DMapOffset", K::Sampler, D3DSAMP_DMAPOFFSET, V::None, true},
    {"Texture", K::Texture, 0, V::None, true},
    {"Sampler", K::SamplerBind, 0, V::None, true},
    {"VertexShader", K::VertexShader, 0, V::None, false},
    {"PixelShader", K::PixelShader, 0, V::None, false},
    {"WorldTransform", K::Transform, 256, V::None, true},
    {"ViewTransform", K::Transform, D3DTS_VIEW, V::None, false},
    {"ProjectionTransform", K::Transform, D3DTS_PROJECTION, V::None, false},
    {"TextureTransform", K::Transform, D3DTS_TEXTURE0, V::None, true},
    {"LightEnable", K::LightEnable, 0, V::Bool, true},
    {"LightType", K::Light, 0, V::LightType, true},
    {"LightDiffuse", K::Light, 1, V::None, true},
    {"LightSpecular", K::Light, 2, V::None, true},
    {"LightAmbient", K::Light, 3, V::None, true},
    {"LightPosition", K::Light, 4, V::None, true},
    {"LightDirection", K::Light, 5, V::None, true},
    {"LightRange", K::Light, 6, V::None, true},
    {"LightFalloff", K::Light, 7, V::None, true},
    {"LightAttenuation0", K::Light, 8, V::None, true},
    {"LightAttenuation1", K::Light, 9, V::None, true},
    {"LightAttenuation2", K::Light, 10, V::None, true},
    {"LightTheta", K::Light, 11, V::None, true},
    {"LightPhi", K::Light, 12, V::None, true},
    {"MaterialDiffuse", K::Material, 0, V::None, false},
    {"MaterialAmbient", K::Material, 1, V::None, false},
    {"MaterialSpecular", K::Material, 2, V::None, false},
    {"MaterialEmissive", K::Material, 3, V::None, false},
    {"MaterialPower", K::Material, 4, V::None, false},
    {"FVF", K::Fvf, 0, V::Fvf, false},
    // The index of the shader constant states is the number of registers
    // they set (0: as many as the value fills).
    {"VertexShaderConstant", K::VertexConstant, 0, V::None, true},
    {"VertexShaderConstantF", K::VertexConstant, 0, V::None, true},
    {"VertexShaderConstant1", K::VertexConstant, 1, V::None, true},
    {"VertexShaderConstant2", K::VertexConstant, 2, V::None, true},
    {"VertexShaderConstant3", K::VertexConstant, 3, V::None, true},
    {"VertexShaderConstant4", K::VertexConstant, 4, V::None, true},
    {"PixelShaderConstant", K::PixelConstant, 0, V::None, true},
    {"PixelShaderConstantF", K::PixelConstant, 0, V::None, true},
    {"PixelShaderConstant1", K::PixelConstant, 1, V::None, true},
    {"PixelShaderConstant2", K::PixelConstant, 2, V::None, true},
    {"PixelShaderConstant3", K::PixelConstant, 3, V::None, true},
    {"PixelShaderConstant4", K::PixelConstant, 4, V::None, true},
    {"VertexShaderConstantB", K::VertexConstantB, 0, V::Bool, true},
    {"VertexShaderConstantI", K::VertexConstantI, 0, V::None, true},
    {"PixelShaderConstantB", K::PixelConstantB, 0, V::Bool, true},
    {"PixelShaderConstantI", K::PixelConstantI, 0, V::None, true},
};

// The states of a sampler block. Codes and value families equal those of the same names in
// kStates, but the last field is false: the block describes a single sampler, so there is no slot
// to number. Texture is the one entry without a D3DSAMP_ code. A state added for samplers usually
// belongs in both tables.
const StateInfo kSamplerStates[] = {
    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Address, false},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Address, false},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Address, false},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::None, false},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Filter, false},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Filter, false},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Filter, false},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::None, false},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::None, false},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::None, false},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Bool, false},
    {"ElementIndex", K::Sampler, D3DSAMP_ELEMENTINDEX, V::None, false},
    {"DMapOffset", K::Sampler, D3DSAMP_DMAPOFFSET, V::None, false},
    {"Texture", K::Texture, 0, V::None, false},
};

// Compares without regard to case. The length check rules out prefixes and lets the loop index
// both strings without further bounds tests.
bool SameName(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  // The casts to unsigned char are required: tolower is undefined for negative values other than
  // EOF, which a plain char above 127 can be.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One word of a value family with the number Direct3D 9 gives it. The numbers go to the device as
// they are, so they must equal the SDK's constants.
struct Named {
  const char* name;
  DWORD value;
};

// Plain on/off states use only these two words.
const Named kBool[] = {{"TRUE", 1}, {"FALSE", 0}};
// The D3DZBUFFERTYPE values: the booleans plus USEW for a w-buffer, which is why ZEnable does not
// use kBool.
const Named kZBuffer[] = {{"TRUE", 1}, {"FALSE", 0}, {"USEW", 2}};
// D3DFILLMODE starts at 1, so 0 is not a fill mode.
const Named kFill[] = {{"POINT", 1}, {"WIREFRAME", 2}, {"SOLID", 3}};
// D3DSHADEMODE values, also counted from 1.
const Named kShade[] = {{"FLAT", 1}, {"GOURAUD", 2}, {"PHONG", 3}};
// D3DBLEND values. The words ZERO and ONE are blend factors numbered 1 and 2, not the numbers 0
// and 1. The alpha versions of the blend states use this table too.
const Named kBlend[] = {{"ZERO", 1},         {"ONE", 2},           {"SRCCOLOR", 3},      {"INVSRCCOLOR", 4},
                        {"SRCALPHA", 5},     {"INVSRCALPHA", 6},   {"DESTALPHA", 7},     {"INVDESTALPHA", 8},
                        {"DESTCOLOR", 9},    {"INVDESTCOLOR", 10}, {"SRCALPHASAT", 11},  {"BOTHSRCALPHA", 12},
                        {"BOTHINVSRCALPHA", 13}, {"BLENDFACTOR", 14}, {"INVBLENDFACTOR", 15}};
// D3DBLENDOP values, shared by BlendOp and BlendOpAlpha.
const Named kBlendOp[] = {{"ADD", 1}, {"SUBTRACT", 2}, {"REVSUBTRACT", 3}, {"MIN", 4}, {"MAX", 5}};
// D3DCMPFUNC values, shared by the depth, alpha and stencil tests. Past NEVER, subtracting 1
// leaves one bit each for less, equal and greater: LESSEQUAL is 4, and 3 is less plus equal.
const Named kCmp[] = {{"NEVER", 1},   {"LESS", 2},     {"EQUAL", 3},        {"LESSEQUAL", 4},
                      {"GREATER", 5}, {"NOTEQUAL", 6}, {"GREATEREQUAL", 7}, {"ALWAYS", 8}};
// D3DCULL values. NONE is 1 here but 0 in the fog and filter tables.
const Named kCull[] = {{"NONE", 1}, {"CW", 2}, {"CCW", 3}};
// D3DFOGMODE values, used for both table fog and vertex fog.
const Named kFog[] = {{"NONE", 0}, {"EXP", 1}, {"EXP2", 2}, {"LINEAR", 3}};
// D3DSTENCILOP values. INCRSAT and DECRSAT clamp at the ends of the range, while INCR and DECR
// wrap around. ZERO is 2 here but 1 as a blend factor.
const Named kStencilOp[] = {{"KEEP", 1},    {"ZERO", 2},   {"REPLACE", 3}, {"INCRSAT", 4},
                            {"DECRSAT", 5}, {"INVERT", 6}, {"INCR", 7},    {"DECR", 8}};
// D3DMATERIALCOLORSOURCE values: the material itself, or the first or second vertex colour.
const Named kMaterialSource[] = {{"MATERIAL", 0}, {"COLOR1", 1}, {"COLOR2", 2}};
// D3DVERTEXBLENDFLAGS values. The words start with a digit because that is what follows D3DVBF_ in
// the SDK's constants. 0WEIGHTS is 256 and not 0, which means DISABLE.
const Named kVertexBlend[] = {{"DISABLE", 0},  {"1WEIGHTS", 1},   {"2WEIGHTS", 2},
                              {"3WEIGHTS", 3}, {"TWEENING", 255}, {"0WEIGHTS", 256}};
// One bit per channel, so words can be combined: RED with BLUE is 5, and all four are 15.
const Named kColorWrite[] = {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}, {"ALPHA", 8}};
// D3DTEXTUREFILTERTYPE values. The numbering jumps from 3 to 6, so a value cannot be derived from
// its place in the table.
const Named kFilter[] = {{"NONE", 0},        {"POINT", 1},         {"LINEAR", 2},
                         {"ANISOTROPIC", 3}, {"PYRAMIDALQUAD", 6}, {"GAUSSIANQUAD", 7}};
// D3DTEXTUREADDRESS values, shared by the U, V and W directions.
const Named kAddress[] = {{"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 3}, {"BORDER", 4}, {"MIRRORONCE", 5}};
// D3DTEXTUREOP values, for colour and alpha operations alike. DISABLE is 1 here but 0 for vertex
// blending and texture transforms. Some words contain an underscore themselves, which matters for
// how FindValueName cuts off a prefix.
const Named kTextureOp[] = {
    {"DISABLE", 1},           {"SELECTARG1", 2},          {"SELECTARG2", 3},
    {"MODULATE", 4},          {"MODULATE2X", 5},          {"MODULATE4X", 6},
    {"ADD", 7},               {"ADDSIGNED", 8},           {"ADDSIGNED2X", 9},
    {"SUBTRACT", 10},         {"ADDSMOOTH", 11},          {"BLENDDIFFUSEALPHA", 12},
    {"BLENDTEXTUREALPHA", 13}, {"BLENDFACTORALPHA", 14},  {"BLENDTEXTUREALPHAPM", 15},
    {"BLENDCURRENTALPHA", 16}, {"PREMODULATE", 17},       {"MODULATEALPHA_ADDCOLOR", 18},
    {"MODULATECOLOR_ADDALPHA", 19}, {"MODULATEINVALPHA_ADDCOLOR", 20}, {"MODULATEINVCOLOR_ADDALPHA", 21},
    {"BUMPENVMAP", 22},       {"BUMPENVMAPLUMINANCE", 23}, {"DOTPRODUCT3", 24},
    {"MULTIPLYADD", 25},      {"LERP", 26}};
// The D3DTA_ values. The first seven select a source; COMPLEMENT and ALPHAREPLICATE are modifier
// bits to combine with one, so the inverted texture colour is 2 | 0x10, or 0x12.
const Named kTextureArg[] = {{"DIFFUSE", 0},    {"CURRENT", 1},        {"TEXTURE", 2},       {"TFACTOR", 3},
                             {"SPECULAR", 4},   {"TEMP", 5},           {"CONSTANT", 6},      {"COMPLEMENT", 0x10},
                             {"ALPHAREPLICATE", 0x20}};
// The D3DTSS_TCI_ modes sit in the upper 16 bits and leave the lower ones for a coordinate set
// number: CAMERASPACENORMAL with set 1 is 0x10001. PASSTHRU adds nothing, so the plain set number
// remains.
const Named kTexCoordIndex[] = {{"PASSTHRU", 0},
                                {"CAMERASPACENORMAL", 0x10000},
                                {"CAMERASPACEPOSITION", 0x20000},
                                {"CAMERASPACEREFLECTIONVECTOR", 0x30000},
                                {"SPHEREMAP", 0x40000}};
// D3DTEXTURETRANSFORMFLAGS values. The COUNT words are alternatives, while PROJECTED is a flag
// added to one of them: COUNT3 with PROJECTED is 259.
const Named kTextureTransform[] = {{"DISABLE", 0}, {"COUNT1", 1}, {"COUNT2", 2},
                                   {"COUNT3", 3},  {"COUNT4", 4}, {"PROJECTED", 256}};
// D3DLIGHTTYPE values, counted from 1.
const Named kLightType[] = {{"POINT", 1}, {"SPOT", 2}, {"DIRECTIONAL", 3}};
// Vertex format parts meant to be combined, for example XYZ, NORMAL and TEX1 as 0x112. The TEX
// words are a count held in one bit field, not separate flags: TEX1 | TEX2 has the same bits as
// TEX3, so a format should name just one of them.
const Named kFvf[] = {{"XYZ", D3DFVF_XYZ},         {"XYZRHW", D3DFVF_XYZRHW}, {"XYZW", D3DFVF_XYZW},
                      {"NORMAL", D3DFVF_NORMAL},   {"PSIZE", D3DFVF_PSIZE},   {"DIFFUSE", D3DFVF_DIFFUSE},
                      {"SPECULAR", D3DFVF_SPECULAR}, {"TEX0", D3DFVF_TEX0},   {"TEX1", D3DFVF_TEX1},
                      {"TEX2", D3DFVF_TEX2},       {"TEX3", D3DFVF_TEX3},     {"TEX4", D3DFVF_TEX4},
                      {"TEX5", D3DFVF_TEX5},       {"TEX6", D3DFVF_TEX6},     {"TEX7", D3DFVF_TEX7},
                      {"TEX8", D3DFVF_TEX8}};
// Two spellings of the same bits: U, V and W equal COORD0, COORD1 and COORD2. The fourth
// coordinate has only the COORD3 form.
const Named kWrap[] = {{"U", 1}, {"V", 2}, {"W", 4}, {"COORD0", 1}, {"COORD1", 2}, {"COORD2", 4}, {"COORD3", 8}};

// The table's length is deduced from the array, so adding a word to a table needs no other change.
// When nothing matches, *value keeps what it held.
template <size_t N>
bool Lookup(const Named (&table)[N], const std::string& name, DWORD* value) {
  for (const Named& n : table)
    if (SameName(n.name, name)) {
      *value = n.value;
      // The first match ends the search, so a repeated word later in a table would have no effect.
      return true;
    }
  return false;
}

}  // namespace

// The result points into a constant table; the caller neither frees nor changes it. Null means
// that the name is unknown in this context.
const StateInfo* FindState(const std::string& name, bool inSampler) {
  // A sampler block never falls back to the pass table, so FillMode inside one is unknown rather
  // than a render state.
  if (inSampler) {
    for (const StateInfo& s : kSamplerStates)
      if (SameName(s.name, name)) return &s;
    return nullptr;
  }
  // Here the name MinFilter finds the slotted entry, whose sampler is given by an index.
  for (const StateInfo& s : kStates)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

// Succeeds only for a word of the given family; on failure *value is left as it was, so the result
// must be checked before using it.
bool FindValueName(ValueNames family, const std::string& rawName, DWORD* value) {
  // D3DBLEND_ONE, D3DTOP_MODULATE, ... are taken as ONE, MODULATE.
  std::string name = rawName;
  // Only all upper or all lower case prefixes are recognised, although the table lookup itself
  // ignores case.
  if (name.size() > 3 && (name.compare(0, 3, "D3D") == 0 || name.compare(0, 3, "d3d") == 0)) {
    // Cuts at the first underscore, so D3DTOP_MODULATEALPHA_ADDCOLOR keeps its second one and
    // becomes MODULATEALPHA_ADDCOLOR, as the table spells it. What stands before the cut is not
    // compared with the family. Without an underscore the word stays whole.
    size_t us = name.find('_');
    if (us != std::string::npos) name = name.substr(us + 1);
  }
  // The family settles what a shared word means: NONE is 1 for Cull but 0 for Fog and Filter. A
  // new family needs its own table and a case here.
  switch (family) {
    // States of this family, such as AlphaRef or FogStart, have no named values, so no word can
    // match.
    case V::None: return false;
    case V::Bool: return Lookup(kBool, name, value);
    case V::ZBuffer: return Lookup(kZBuffer, name, value);
    case V::Fill: return Lookup(kFill, name, value);
    case V::Shade: return Lookup(kShade, name, value);
    case V::Blend: return Lookup(kBlend, name, value);
    case V::BlendOp: return Lookup(kBlendOp, name, value);
    case V::Cmp: return Lookup(kCmp, name, value);
    case V::Cull: return Lookup(kCull, name, value);
    case V::Fog: return Lookup(kFog, name, value);
    case V::StencilOp: return Lookup(kStencilOp, name, value);
    case V::MaterialSource: return Lookup(kMaterialSource, name, value);
    case V::VertexBlend: return Lookup(kVertexBlend, name, value);
    case V::ColorWrite: return Lookup(kColorWrite, name, value);
    case V::Filter: return Lookup(kFilter, name, value);
    case V::Address: return Lookup(kAddress, name, value);
    case V::TextureOp: return Lookup(kTextureOp, name, value);
    case V::TextureArg: return Lookup(kTextureArg, name, value);
    case V::TexCoordIndex: return Lookup(kTexCoordIndex, name, value);
    case V::TextureTransform: return Lookup(kTextureTransform, name, value);
    case V::LightType: return Lookup(kLightType, name, value);
    case V::Wrap: return Lookup(kWrap, name, value);
    case V::Fvf: return Lookup(kFvf, name, value);
  }
  // Reached only by a family value that has no case above, which is treated as an unknown word.
  return false;
}

}  // namespace winlin::fx
