/*
 * Translates between effect text, compiled effect numbers and Direct3D 9 numbers by searching
 * constant tables. A state is reached by its name or by its number in a compiled effect, and both
 * ways give a pointer to a table row. That row names the family of words its value may use, and
 * the family selects the small table in which a word such as SRCALPHA becomes a DWORD. Name
 * matching ignores case throughout. Nothing here is modified after initialisation, so the lookups
 * can be called in any order and the returned rows stay valid for the life of the program.
 */
#include "d3dx9/fx/state_table.h"

#include <cctype>
#include <cstring>

namespace winlin::fx {

namespace {

using K = StateKind;
using V = ValueNames;

// Every state in the order of its number in compiled effects (`op`).
const StateInfo kStates[] = {
    {"ZEnable", K::Render, D3DRS_ZENABLE, V::ZBuffer, false, 0},
    {"FillMode", K::Render, D3DRS_FILLMODE, V::Fill, false, 1},
    {"ShadeMode", K::Render, D3DRS_SHADEMODE, V::Shade, false, 2},
    {"ZWriteEnable", K::Render, D3DRS_ZWRITEENABLE, V::Bool, false, 3},
    {"AlphaTestEnable", K::Render, D3DRS_ALPHATESTENABLE, V::Bool, false, 4},
    {"LastPixel", K::Render, D3DRS_LASTPIXEL, V::Bool, false, 5},
    {"SrcBlend", K::Render, D3DRS_SRCBLEND, V::Blend, false, 6},
    {"DestBlend", K::Render, D3DRS_DESTBLEND, V::Blend, false, 7},
    {"CullMode", K::Render, D3DRS_CULLMODE, V::Cull, false, 8},
    {"ZFunc", K::Render, D3DRS_ZFUNC, V::Cmp, false, 9},
    {"AlphaRef", K::Render, D3DRS_ALPHAREF, V::None, false, 10},
    {"AlphaFunc", K::Render, D3DRS_ALPHAFUNC, V::Cmp, false, 11},
    {"DitherEnable", K::Render, D3DRS_DITHERENABLE, V::Bool, false, 12},
    {"AlphaBlendEnable", K::Render, D3DRS_ALPHABLENDENABLE, V::Bool, false, 13},
    {"FogEnable", K::Render, D3DRS_FOGENABLE, V::Bool, false, 14},
    {"SpecularEnable", K::Render, D3DRS_SPECULARENABLE, V::Bool, false, 15},
    {"FogColor", K::Render, D3DRS_FOGCOLOR, V::None, false, 16},
    {"FogTableMode", K::Render, D3DRS_FOGTABLEMODE, V::Fog, false, 17},
    {"FogStart", K::Render, D3DRS_FOGSTART, V::None, false, 18},
    {"FogEnd", K::Render, D3DRS_FOGEND, V::None, false, 19},
    {"FogDensity", K::Render, D3DRS_FOGDENSITY, V::None, false, 20},
    {"RangeFogEnable", K::Render, D3DRS_RANGEFOGENABLE, V::Bool, false, 21},
    {"StencilEnable", K::Render, D3DRS_STENCILENABLE, V::Bool, false, 22},
    {"StencilFail", K::Render, D3DRS_STENCILFAIL, V::StencilOp, false, 23},
    {"StencilZFail", K::Render, D3DRS_STENCILZFAIL, V::StencilOp, false, 24},
    {"StencilPass", K::Render, D3DRS_STENCILPASS, V::StencilOp, false, 25},
    {"StencilFunc", K::Render, D3DRS_STENCILFUNC, V::Cmp, false, 26},
    {"StencilRef", K::Render, D3DRS_STENCILREF, V::None, false, 27},
    {"StencilMask", K::Render, D3DRS_STENCILMASK, V::None, false, 28},
    {"StencilWriteMask", K::Render, D3DRS_STENCILWRITEMASK, V::None, false, 29},
    {"TextureFactor", K::Render, D3DRS_TEXTUREFACTOR, V::None, false, 30},
    {"Wrap0", K::Render, D3DRS_WRAP0, V::Wrap, false, 31},
    {"Wrap1", K::Render, D3DRS_WRAP1, V::Wrap, false, 32},
    {"Wrap2", K::Render, D3DRS_WRAP2, V::Wrap, false, 33},
    {"Wrap3", K::Render, D3DRS_WRAP3, V::Wrap, false, 34},
    {"Wrap4", K::Render, D3DRS_WRAP4, V::Wrap, false, 35},
    {"Wrap5", K::Render, D3DRS_WRAP5, V::Wrap, false, 36},
    {"Wrap6", K::Render, D3DRS_WRAP6, V::Wrap, false, 37},
    {"Wrap7", K::Render, D3DRS_WRAP7, V::Wrap, false, 38},
    {"Clipping", K::Render, D3DRS_CLIPPING, V::Bool, false, 39},
    {"Lighting", K::Render, D3DRS_LIGHTING, V::Bool, false, 40},
    {"Ambient", K::Render, D3DRS_AMBIENT, V::None, false, 41},
    {"FogVertexMode", K::Render, D3DRS_FOGVERTEXMODE, V::Fog, false, 42},
    {"ColorVertex", K::Render, D3DRS_COLORVERTEX, V::Bool, false, 43},
    {"LocalViewer", K::Render, D3DRS_LOCALVIEWER, V::Bool, false, 44},
    {"NormalizeNormals", K::Render, D3DRS_NORMALIZENORMALS, V::Bool, false, 45},
    {"DiffuseMaterialSource", K::Render, D3DRS_DIFFUSEMATERIALSOURCE, V::MaterialSource, false, 46},
    {"SpecularMaterialSource", K::Render, D3DRS_SPECULARMATERIALSOURCE, V::MaterialSource, false, 47},
    {"AmbientMaterialSource", K::Render, D3DRS_AMBIENTMATERIALSOURCE, V::MaterialSource, false, 48},
    {"EmissiveMaterialSource", K::Render, D3DRS_EMISSIVEMATERIALSOURCE, V::MaterialSource, false, 49},
    {"VertexBlend", K::Render, D3DRS_VERTEXBLEND, V::VertexBlend, false, 50},
    {"ClipPlaneEnable", K::Render, D3DRS_CLIPPLANEENABLE, V::None, false, 51},
    {"PointSize", K::Render, D3DRS_POINTSIZE, V::None, false, 52},
    {"PointSize_Min", K::Render, D3DRS_POINTSIZE_MIN, V::None, false, 53},
    {"PointSpriteEnable", K::Render, D3DRS_POINTSPRITEENABLE, V::Bool, false, 54},
    {"PointScaleEnable", K::Render, D3DRS_POINTSCALEENABLE, V::Bool, false, 55},
    {"PointScale_A", K::Render, D3DRS_POINTSCALE_A, V::None, false, 56},
    {"PointScale_B", K::Render, D3DRS_POINTSCALE_B, V::None, false, 57},
    {"PointScale_C", K::Render, D3DRS_POINTSCALE_C, V::None, false, 58},
    {"MultiSampleAntialias", K::Render, D3DRS_MULTISAMPLEANTIALIAS, V::Bool, false, 59},
    {"MultiSampleMask", K::Render, D3DRS_MULTISAMPLEMASK, V::None, false, 60},
    {"PatchEdgeStyle", K::Render, D3DRS_PATCHEDGESTYLE, V::PatchEdge, false, 61},
    {"DebugMonitorToken", K::Render, D3DRS_DEBUGMONITORTOKEN, V::None, false, 62},
    {"PointSize_Max", K::Render, D3DRS_POINTSIZE_MAX, V::None, false, 63},
    {"IndexedVertexBlendEnable", K::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, V::Bool, false, 64},
    {"ColorWriteEnable", K::Render, D3DRS_COLORWRITEENABLE, V::ColorWrite, false, 65},
    {"TweenFactor", K::Render, D3DRS_TWEENFACTOR, V::None, false, 66},
    {"BlendOp", K::Render, D3DRS_BLENDOP, V::BlendOp, false, 67},
    {"PositionDegree", K::Render, D3DRS_POSITIONDEGREE, V::Degree, false, 68},
    {"NormalDegree", K::Render, D3DRS_NORMALDEGREE, V::Degree, false, 69},
    {"ScissorTestEnable", K::Render, D3DRS_SCISSORTESTENABLE, V::Bool, false, 70},
    {"SlopeScaleDepthBias", K::Render, D3DRS_SLOPESCALEDEPTHBIAS, V::None, false, 71},
    {"AntialiasedLineEnable", K::Render, D3DRS_ANTIALIASEDLINEENABLE, V::Bool, false, 72},
    {"MinTessellationLevel", K::Render, D3DRS_MINTESSELLATIONLEVEL, V::None, false, 73},
    {"MaxTessellationLevel", K::Render, D3DRS_MAXTESSELLATIONLEVEL, V::None, false, 74},
    {"AdaptiveTess_X", K::Render, D3DRS_ADAPTIVETESS_X, V::None, false, 75},
    {"AdaptiveTess_Y", K::Render, D3DRS_ADAPTIVETESS_Y, V::None, false, 76},
    {"AdaptiveTess_Z", K::Render, D3DRS_ADAPTIVETESS_Z, V::None, false, 77},
    {"AdaptiveTess_W", K::Render, D3DRS_ADAPTIVETESS_W, V::None, false, 78},
    {"EnableAdaptiveTessellation", K::Render, D3DRS_ENABLEADAPTIVETESSELLATION, V::Bool, false, 79},
    {"TwoSidedStencilMode", K::Render, D3DRS_TWOSIDEDSTENCILMODE, V::Bool, false, 80},
    {"CCW_StencilFail", K::Render, D3DRS_CCW_STENCILFAIL, V::StencilOp, false, 81},
    {"CCW_StencilZFail", K::Render, D3DRS_CCW_STENCILZFAIL, V::StencilOp, false, 82},
    {"CCW_StencilPass", K::Render, D3DRS_CCW_STENCILPASS, V::StencilOp, false, 83},
    {"CCW_StencilFunc", K::Render, D3DRS_CCW_STENCILFUNC, V::Cmp, false, 84},
    {"ColorWriteEnable1", K::Render, D3DRS_COLORWRITEENABLE1, V::ColorWrite, false, 85},
    {"ColorWriteEnable2", K::Render, D3DRS_COLORWRITEENABLE2, V::ColorWrite, false, 86},
    {"ColorWriteEnable3", K::Render, D3DRS_COLORWRITEENABLE3, V::ColorWrite, false, 87},
    {"BlendFactor", K::Render, D3DRS_BLENDFACTOR, V::None, false, 88},
    {"SRGBWriteEnable", K::Render, D3DRS_SRGBWRITEENABLE, V::Bool, false, 89},
    {"DepthBias", K::Render, D3DRS_DEPTHBIAS, V::None, false, 90},
    {"Wrap8", K::Render, D3DRS_WRAP8, V::Wrap, false, 91},
    {"Wrap9", K::Render, D3DRS_WRAP9, V::Wrap, false, 92},
    {"Wrap10", K::Render, D3DRS_WRAP10, V::Wrap, false, 93},
    {"Wrap11", K::Render, D3DRS_WRAP11, V::Wrap, false, 94},
    {"Wrap12", K::Render, D3DRS_WRAP12, V::Wrap, false, 95},
    {"Wrap13", K::Render, D3DRS_WRAP13, V::Wrap, false, 96},
    {"Wrap14", K::Render, D3DRS_WRAP14, V::Wrap, false, 97},
    {"Wrap15", K::Render, D3DRS_WRAP15, V::Wrap, false, 98},
    {"SeparateAlphaBlendEnable", K::Render, D3DRS_SEPARATEALPHABLENDENABLE, V::Bool, false, 99},
    {"SrcBlendAlpha", K::Render, D3DRS_SRCBLENDALPHA, V::Blend, false, 100},
    {"DestBlendAlpha", K::Render, D3DRS_DESTBLENDALPHA, V::Blend, false, 101},
    {"BlendOpAlpha", K::Render, D3DRS_BLENDOPALPHA, V::BlendOp, false, 102},
    // Texture stages.
    {"ColorOp", K::TextureStage, D3DTSS_COLOROP, V::TextureOp, true, 103},
    {"ColorArg0", K::TextureStage, D3DTSS_COLORARG0, V::TextureArg, true, 104},
    {"ColorArg1", K::TextureStage, D3DTSS_COLORARG1, V::TextureArg, true, 105},
    {"ColorArg2", K::TextureStage, D3DTSS_COLORARG2, V::TextureArg, true, 106},
    {"AlphaOp", K::TextureStage, D3DTSS_ALPHAOP, V::TextureOp, true, 107},
    {"AlphaArg0", K::TextureStage, D3DTSS_ALPHAARG0, V::TextureArg, true, 108},
    {"AlphaArg1", K::TextureStage, D3DTSS_ALPHAARG1, V::TextureArg, true, 109},
    {"AlphaArg2", K::TextureStage, D3DTSS_ALPHAARG2, V::TextureArg, true, 110},
    {"ResultArg", K::TextureStage, D3DTSS_RESULTARG, V::TextureArg, true, 111},
    {"BumpEnvMat00", K::TextureStage, D3DTSS_BUMPENVMAT00, V::None, true, 112},
    {"BumpEnvMat01", K::TextureStage, D3DTSS_BUMPENVMAT01, V::None, true, 113},
    {"BumpEnvMat10", K::TextureStage, D3DTSS_BUMPENVMAT10, V::None, true, 114},
    {"BumpEnvMat11", K::TextureStage, D3DTSS_BUMPENVMAT11, V::None, true, 115},
    {"TexCoordIndex", K::TextureStage, D3DTSS_TEXCOORDINDEX, V::TexCoordIndex, true, 116},
    {"BumpEnvLScale", K::TextureStage, D3DTSS_BUMPENVLSCALE, V::None, true, 117},
    {"BumpEnvLOffset", K::TextureStage, D3DTSS_BUMPENVLOFFSET, V::None, true, 118},
    {"TextureTransformFlags", K::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, V::TextureTransform, true, 119},
    {"Constant", K::TextureStage, D3DTSS_CONSTANT, V::None, true, 120},
    {"NPatchMode", K::NPatchMode, 0, V::None, false, 121},
    {"FVF", K::Fvf, 0, V::Fvf, false, 122},
    {"ProjectionTransform", K::Transform, D3DTS_PROJECTION, V::None, false, 123},
    {"ViewTransform", K::Transform, D3DTS_VIEW, V::None, false, 124},
    {"WorldTransform", K::Transform, 256, V::None, true, 125},
    {"TextureTransform", K::Transform, D3DTS_TEXTURE0, V::None, true, 126},
    {"MaterialDiffuse", K::Material, 0, V::None, false, 127},
    {"MaterialAmbient", K::Material, 1, V::None, false, 128},
    {"MaterialSpecular", K::Material, 2, V::None, false, 129},
    {"MaterialEmissive", K::Material, 3, V::None, false, 130},
    {"MaterialPower", K::Material, 4, V::None, false, 131},
    {"LightType", K::Light, 0, V::LightType, true, 132},
    {"LightDiffuse", K::Light, 1, V::None, true, 133},
    {"LightSpecular", K::Light, 2, V::None, true, 134},
    {"LightAmbient", K::Light, 3, V::None, true, 135},
    {"LightPosition", K::Light, 4, V::None, true, 136},
    {"LightDirection", K::Light, 5, V::None, true, 137},
    {"LightRange", K::Light, 6, V::None, true, 138},
    {"LightFalloff", K::Light, 7, V::None, true, 139},
    {"LightAttenuation0", K::Light, 8, V::None, true, 140},
    {"LightAttenuation1", K::Light, 9, V::None, true, 141},
    {"LightAttenuation2", K::Light, 10, V::None, true, 142},
    {"LightTheta", K::Light, 11, V::None, true, 143},
    {"LightPhi", K::Light, 12, V::None, true, 144},
    {"LightEnable", K::LightEnable, 0, V::Bool, true, 145},
    {"VertexShader", K::VertexShader, 0, V::None, false, 146},
    {"PixelShader", K::PixelShader, 0, V::None, false, 147},
    // Shader constants: the index of the numbered forms is the number of
    // registers they set (0: as many as the value fills).
    {"VertexShaderConstantF", K::VertexConstant, 0, V::None, true, 148},
    {"VertexShaderConstantB", K::VertexConstantB, 0, V::Bool, true, 149},
    {"VertexShaderConstantI", K::VertexConstantI, 0, V::None, true, 150},
    {"VertexShaderConstant", K::VertexConstant, 0, V::None, true, 151},
    {"VertexShaderConstant1", K::VertexConstant, 1, V::None, true, 152},
    {"VertexShaderConstant2", K::VertexConstant, 2, V::None, true, 153},
    {"VertexShaderConstant3", K::VertexConstant, 3, V::None, true, 154},
    {"VertexShaderConstant4", K::VertexConstant, 4, V::None, true, 155},
    {"PixelShaderConstantF", K::PixelConstant, 0, V::None, true, 156},
    {"PixelShaderConstantB", K::PixelConstantB, 0, V::Bool, true, 157},
    {"PixelShaderConstantI", K::PixelConstantI, 0, V::None, true, 158},
    {"PixelShaderConstant", K::PixelConstant, 0, V::None, true, 159},
    {"PixelShaderConstant1", K::PixelConstant, 1, V::None, true, 160},
    {"PixelShaderConstant2", K::PixelConstant, 2, V::None, true, 161},
    {"PixelShaderConstant3", K::PixelConstant, 3, V::None, true, 162},
    {"PixelShaderConstant4", K::PixelConstant, 4, V::None, true, 163},
    {"Texture", K::Texture, 0, V::None, true, 164},
    // Samplers of a pass: MinFilter[0] = Linear.
    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Address, true, 165},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Address, true, 166},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Address, true, 167},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::None, true, 168},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Filter, true, 169},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Filter, true, 170},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Filter, true, 171},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::None, true, 172},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::None, true, 173},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::None, true, 174},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Bool, true, 175},
    {"ElementIndex", K::Sampler, D3DSAMP_ELEMENTINDEX, V::None, true, 176},
    {"DMapOffset", K::Sampler, D3DSAMP_DMAPOFFSET, V::None, true, 177},
    {"Sampler", K::SamplerBind, 0, V::None, true, 178},
};

// The names of a sampler_state block: the sampler states and Texture.
const StateInfo kSamplerStates[] = {
    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Address, false, 165},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Address, false, 166},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Address, false, 167},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::None, false, 168},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Filter, false, 169},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Filter, false, 170},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Filter, false, 171},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::None, false, 172},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::None, false, 173},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::None, false, 174},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Bool, false, 175},
    {"ElementIndex", K::Sampler, D3DSAMP_ELEMENTINDEX, V::None, false, 176},
    {"DMapOffset", K::Sampler, D3DSAMP_DMAPOFFSET, V::None, false, 177},
    {"Texture", K::Texture, 0, V::None, false, 164},
};

// Compares a table name with a name from outside, ignoring case, so "zenable" finds ZEnable. `a`
// must be a terminated, non-null string. An empty `b` equals only an empty `a`, and no table has
// an empty name.
bool SameName(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  // The lengths must agree before the loop, which indexes both strings up to `n`. This also keeps
  // a name from matching a longer one it begins: "Wrap1" has 5 characters and "Wrap10" has 6, so
  // they differ here.
  if (n != b.size()) return false;
  // std::tolower is undefined for negative arguments other than EOF, and a plain char may be
  // negative for bytes above 0x7F. The casts to unsigned char keep such bytes in range.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  // Same length and no differing character, so the names are equal apart from case.
  return true;
}

// One word of a value family and the number Direct3D gives it. Names are stored without their
// D3D..._ prefix, because FindValueName has cut that off before it searches; a row spelled with
// the prefix would miss those shortened names.
struct Named {
  const char* name;
  DWORD value;
};

// The same word can stand for different numbers in different families, which is why the tables are
// separate: ZERO is 1 as a blend factor but 2 as a stencil operation, and LINEAR is 3 for fog, 2
// for filters and 1 for degrees.
const Named kBool[] = {{"TRUE", 1}, {"FALSE", 0}};
// ZEnable takes the two boolean words and also USEW, which selects a w-buffer. It has a table of
// its own so that USEW is not accepted for ordinary boolean states.
const Named kZBuffer[] = {{"TRUE", 1}, {"FALSE", 0}, {"USEW", 2}};
// Numbering starts at 1, as in D3DFILLMODE, so a position in this table is not the value: SOLID is
// at index 2 and has the value 3.
const Named kFill[] = {{"POINT", 1}, {"WIREFRAME", 2}, {"SOLID", 3}};
const Named kShade[] = {{"FLAT", 1}, {"GOURAUD", 2}, {"PHONG", 3}};
// Shared by the source and destination factors of both the colour and the separate alpha blend.
// ZERO is 1 here, not 0, because the Direct3D enumeration starts at 1.
const Named kBlend[] = {{"ZERO", 1},         {"ONE", 2},           {"SRCCOLOR", 3},      {"INVSRCCOLOR", 4},
                        {"SRCALPHA", 5},     {"INVSRCALPHA", 6},   {"DESTALPHA", 7},     {"INVDESTALPHA", 8},
                        {"DESTCOLOR", 9},    {"INVDESTCOLOR", 10}, {"SRCALPHASAT", 11},  {"BOTHSRCALPHA", 12},
                        {"BOTHINVSRCALPHA", 13}, {"BLENDFACTOR", 14}, {"INVBLENDFACTOR", 15}};
// ADD and SUBTRACT also occur among the texture operations with other numbers (7 and 10 there, 1
// and 2 here), so the family of the state has to decide which table is searched.
const Named kBlendOp[] = {{"ADD", 1}, {"SUBTRACT", 2}, {"REVSUBTRACT", 3}, {"MIN", 4}, {"MAX", 5}};
// One table for the depth, alpha and stencil tests, including the stencil test of counterclockwise
// faces.
const Named kCmp[] = {{"NEVER", 1},   {"LESS", 2},     {"EQUAL", 3},        {"LESSEQUAL", 4},
                      {"GREATER", 5}, {"NOTEQUAL", 6}, {"GREATEREQUAL", 7}, {"ALWAYS", 8}};
// NONE is 1 here, while in the fog and filter tables it is 0. A 0 must not be taken as "no
// culling".
const Named kCull[] = {{"NONE", 1}, {"CW", 2}, {"CCW", 3}};
// Used for both table fog and vertex fog. NONE is a real 0 here, so a successful lookup can
// deliver 0; success has to be judged by the return value and not by the number.
const Named kFog[] = {{"NONE", 0}, {"EXP", 1}, {"EXP2", 2}, {"LINEAR", 3}};
// The SAT forms clamp at the ends of the stencil range, while INCR and DECR wrap round. The two
// pairs have different numbers (4 and 5 against 7 and 8) and must not be merged.
const Named kStencilOp[] = {{"KEEP", 1},    {"ZERO", 2},   {"REPLACE", 3}, {"INCRSAT", 4},
                            {"DECRSAT", 5}, {"INVERT", 6}, {"INCR", 7},    {"DECR", 8}};
// MATERIAL takes the colour from the material, COLOR1 and COLOR2 from the vertex's diffuse and
// specular colours.
const Named kMaterialSource[] = {{"MATERIAL", 0}, {"COLOR1", 1}, {"COLOR2", 2}};
// The numbers are not a plain count of weights: 0WEIGHTS is 256 because 0 already means DISABLE,
// and TWEENING is 255. Three of the names after DISABLE begin with a digit, as they do once
// D3DVBF_ is cut off.
const Named kVertexBlend[] = {{"DISABLE", 0},  {"1WEIGHTS", 1},   {"2WEIGHTS", 2},
                              {"3WEIGHTS", 3}, {"TWEENING", 255}, {"0WEIGHTS", 256}};
// These are bits meant to be combined: RED and ALPHA together are 1 | 8 = 9. A lookup gives the
// bit of a single name; joining several is left to the caller.
const Named kColorWrite[] = {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}, {"ALPHA", 8}};
// The numbers jump from 3 to 6, so they have to be written out and cannot be taken from the
// position in the table.
const Named kFilter[] = {{"NONE", 0},        {"POINT", 1},         {"LINEAR", 2},
                         {"ANISOTROPIC", 3}, {"PYRAMIDALQUAD", 6}, {"GAUSSIANQUAD", 7}};
// Serves the U, V and W address states alike. The values start at 1, so 0 is not an address mode.
const Named kAddress[] = {{"WRAP", 1}, {"MIRROR", 2}, {"CLAMP", 3}, {"BORDER", 4}, {"MIRRORONCE", 5}};
// Some of these names contain an underscore themselves, such as MODULATEALPHA_ADDCOLOR. The prefix
// cut in FindValueName has to leave that second part attached for them to match.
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
// The values 0 to 6 choose a source, while COMPLEMENT and ALPHAREPLICATE are modifier bits above
// them, to be ORed in. The inverted texture colour is 2 | 0x10 = 0x12.
const Named kTextureArg[] = {{"DIFFUSE", 0},    {"CURRENT", 1},        {"TEXTURE", 2},       {"TFACTOR", 3},
                             {"SPECULAR", 4},   {"TEMP", 5},           {"CONSTANT", 6},      {"COMPLEMENT", 0x10},
                             {"ALPHAREPLICATE", 0x20}};
// The generation mode sits in the upper 16 bits, and the lower 16 hold a texture coordinate set.
// Camera space position with set 1 is therefore 0x20000 | 1 = 0x20001; PASSTHRU adds nothing to
// the set number.
const Named kTexCoordIndex[] = {{"PASSTHRU", 0},
                                {"CAMERASPACENORMAL", 0x10000},
                                {"CAMERASPACEPOSITION", 0x20000},
                                {"CAMERASPACEREFLECTIONVECTOR", 0x30000},
                                {"SPHEREMAP", 0x40000}};
// The counts are alternatives to one another, and PROJECTED is a flag added to one of them: COUNT3
// with PROJECTED is 3 | 256 = 259.
const Named kTextureTransform[] = {{"DISABLE", 0}, {"COUNT1", 1}, {"COUNT2", 2},
                                   {"COUNT3", 3},  {"COUNT4", 4}, {"PROJECTED", 256}};
// There is no word for 0, since D3DLIGHTTYPE starts at 1.
const Named kLightType[] = {{"POINT", 1}, {"SPOT", 2}, {"DIRECTIONAL", 3}};
// The values come from the SDK macros because a vertex format packs several fields into one DWORD.
// XYZ, DIFFUSE and TEX1 combine to 0x002 | 0x040 | 0x100 = 0x142. The TEX names are a count stored
// from bit 8 and not separate flags: TEX1 | TEX2 equals TEX3.
const Named kFvf[] = {{"XYZ", D3DFVF_XYZ},         {"XYZRHW", D3DFVF_XYZRHW}, {"XYZW", D3DFVF_XYZW},
                      {"NORMAL", D3DFVF_NORMAL},   {"PSIZE", D3DFVF_PSIZE},   {"DIFFUSE", D3DFVF_DIFFUSE},
                      {"SPECULAR", D3DFVF_SPECULAR}, {"TEX0", D3DFVF_TEX0},   {"TEX1", D3DFVF_TEX1},
                      {"TEX2", D3DFVF_TEX2},       {"TEX3", D3DFVF_TEX3},     {"TEX4", D3DFVF_TEX4},
                      {"TEX5", D3DFVF_TEX5},       {"TEX6", D3DFVF_TEX6},     {"TEX7", D3DFVF_TEX7},
                      {"TEX8", D3DFVF_TEX8}};
const Named kPatchEdge[] = {{"DISCRETE", 0}, {"CONTINUOUS", 1}};
// Each number is the polynomial degree itself, which is why 4 is left out between CUBIC and
// QUINTIC.
const Named kDegree[] = {{"LINEAR", 1}, {"QUADRATIC", 2}, {"CUBIC", 3}, {"QUINTIC", 5}};
// The letters and the COORD names are two spellings of the same bits: U and COORD0 are both 1.
// Combined, U and V give 1 | 2 = 3. The fourth bit has only the COORD3 spelling.
const Named kWrap[] = {{"U", 1}, {"V", 2}, {"W", 4}, {"COORD0", 1}, {"COORD1", 2}, {"COORD2", 4}, {"COORD3", 8}};

// Searches one value table. `N` is deduced from the array argument, so the tables need no end
// marker or separate length, and a row can be added without changing this code. `*value` is
// written on a match alone; after false it still holds what the caller put there.
template <size_t N>
bool Lookup(const Named (&table)[N], const std::string& name, DWORD* value) {
  // A linear scan that stops at the first match. Names do not repeat within a table, so the order
  // of rows does not affect the result.
  for (const Named& n : table)
    if (SameName(n.name, name)) {
      *value = n.value;
      return true;
    }
  return false;
}

}  // namespace

// Uses the compiled effect number directly as an index into kStates, so a row's position must
// equal the number in its last column. Number 178 gives the Sampler row, and 179 or more gives
// null, which the caller must handle. Sampler states found this way are the kStates rows, not
// those of kSamplerStates.
const StateInfo* StateOfOp(uint32_t op) {
  constexpr size_t n = sizeof kStates / sizeof kStates[0];
  // Stops the build when a row is added or lost, which would shift the rows behind it. It checks
  // the count alone: two rows exchanged still compile, so their order has to be kept by hand.
  static_assert(n == 179, "the table has every number of compiled effects");
  // `op` is unsigned, so this one comparison covers the whole range of bad numbers.
  return op < n ? &kStates[op] : nullptr;
}

// Finds the row for a state name, or null for an unknown one. `inSampler` picks the table:
// MinFilter has number 170 in both, but its fifth column is true among the states of a pass, where
// it is written with an index, and false inside a sampler_state block.
const StateInfo* FindState(const std::string& name, bool inSampler) {
  if (inSampler) {
    for (const StateInfo& s : kSamplerStates)
      if (SameName(s.name, name)) return &s;
    // There is no fall back to kStates: a pass state such as ZEnable is unknown inside a sampler
    // block, even though the other table has it.
    return nullptr;
  }
  // The search by name does not depend on row order, unlike StateOfOp. It compares up to 179
  // names, and an unknown name goes through them all.
  for (const StateInfo& s : kStates)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

// Turns a word into the number it has within one family. The prefix is dropped without being
// compared with the family, so the family alone decides the table. Returns false, with `*value`
// untouched, when the family has no words or the word is not among them.
bool FindValueName(ValueNames family, const std::string& rawName, DWORD* value) {
  // D3DBLEND_ONE, D3DTOP_MODULATE, ... are taken as ONE, MODULATE.
  std::string name = rawName;
  // The prefix is recognised in all capitals or all small letters. A name without it goes on
  // unchanged, so MODULATEALPHA_ADDCOLOR written bare keeps its underscore.
  if (name.size() > 3 && (name.compare(0, 3, "D3D") == 0 || name.compare(0, 3, "d3d") == 0)) {
    // The first underscore ends the enumeration's prefix, and later ones belong to the name:
    // D3DTOP_MODULATEALPHA_ADDCOLOR becomes MODULATEALPHA_ADDCOLOR. Searching from the end would
    // leave ADDCOLOR, which no table has.
    size_t us = name.find('_');
    // Without an underscore the name stays whole. If the underscore is the last character, substr
    // gives an empty string, which matches nothing.
    if (us != std::string::npos) name = name.substr(us + 1);
  }
  // There is no default case, so a compiler with switch warnings enabled can point out a family
  // that has been added to the enumeration but not here.
  switch (family) {
    // States such as AlphaRef or FogColor have this family: their values have no symbolic names,
    // so whatever word is given is refused.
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
    // One table serves all sixteen wrap states, Wrap0 to Wrap15, although their rows lie in two
    // separate runs of kStates (31 to 38 and 91 to 98).
    case V::Wrap: return Lookup(kWrap, name, value);
    case V::Fvf: return Lookup(kFvf, name, value);
    case V::PatchEdge: return Lookup(kPatchEdge, name, value);
    case V::Degree: return Lookup(kDegree, name, value);
  }
  // Reached when `family` holds a value that none of the cases covers; it is treated like an
  // unknown name.
  return false;
}

}  // namespace winlin::fx
