// Direct3D 9 shader bytecode as the device runs it: a stream of tokens is
// validated and decoded once into a ShaderProgram; RunShader then executes that
// program on 16 vertices or pixels at a time (component-major, SIMD).
//
// How the device uses it
// ----------------------
//  * CreateVertexShader / CreatePixelShader: ParseShader(tokens, vertex, &prog).
//    D3DERR_INVALIDCALL for a malformed or unsupported stream. prog->tokens is
//    the copy that GetFunction returns (prog->tokens.size() * 4 bytes).
//  * Per draw: fill a ShaderContext with the device's constant registers
//    (vertex: 256 float4, pixel: 224 float4; 16 int4; 16 BOOL) and a
//    TextureSampler that knows the bound textures and sampler states.
//    Constants defined in the shader (def/defi/defb) are applied by the
//    interpreter itself and override the context's values for those registers.
//  * Per block of up to kLanes elements: fill the input slots the program uses
//    (see "Register slots" below), call RunShader, read the output slots.
//    laneMask has bit i set for each lane that holds a real element; lanes not
//    in the mask are computed or not, their outputs are meaningless. Pixel
//    lanes are ordered by 2x2 quads (lane 4q+0..3 = (x,y), (x+1,y), (x,y+1),
//    (x+1,y+1)); a quad's helper pixels (outside the primitive) should be
//    given interpolated inputs and left in laneMask so that derivatives and
//    texture LOD are right; discard their results afterwards. *killMask
//    receives the lanes that texkill discarded (pixel shaders; may be null for
//    vertex shaders).
//  * Vertex output -> pixel input: LinkBySemantic(vsProgram.outputs,
//    psProgram.inputs) gives, for each pixel shader input slot, the vertex
//    output slot with the same usage and usage index. The device interpolates
//    along those pairs (honouring InputDecl::centroid for ps_3_0).
//
// Register slots
// --------------
//  Vertex inputs:   slot = v register number (0..15); the dcl of each input
//                   (ShaderProgram::inputs) gives its usage and usage index,
//                   which the device matches against the vertex declaration.
//  Vertex outputs:  vs_1_1..vs_2_x use fixed slots (kVsOutPosition ...);
//                   vs_3_0 uses slot = o register number (0..11). In both cases
//                   ShaderProgram::outputs lists every output with its usage
//                   and index, and positionSlot/fogSlot/pointSizeSlot say
//                   where those are (-1 when not written).
//  Pixel inputs:    ps_2_x: v0, v1 -> slots 0, 1 (COLOR0, COLOR1), t0..t7 ->
//                   slots 2..9 (TEXCOORD0..7); ps_3_0: slot = v register number
//                   (0..9). vPos (x, y of the pixel centre in window
//                   coordinates) is slot kPsInPosition, vFace (x > 0 front
//                   facing, < 0 back facing) slot kPsInFace.
//  Pixel outputs:   oC0..oC3 -> slots 0..3, oDepth -> slot kPsOutDepth (x).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <d3d9.h>

namespace winlin::sh {

constexpr int kLanes = 16;
// The range of the registers of pixel shaders 1.x (PixelShader1xMaxValue).
constexpr float kPs1xMaxValue = 8.0f;
constexpr uint32_t kAllLanes = (1u << kLanes) - 1;

// Four components (x, y, z, w) of one register for every lane: v[c][lane].
struct Vec4Lanes {
  alignas(64) float v[4][kLanes];
};

constexpr int kVsFloatConstants = 256;
constexpr int kPsFloatConstants = 224;
constexpr int kIntConstants = 16;
constexpr int kBoolConstants = 16;
constexpr int kMaxSamplers = 16;  // s0..s15 (vs_3_0 uses s0..s3)

// Input and output slot counts and the fixed slots.
constexpr int kVsInputSlots = 16;
constexpr int kVsOutPosition = 0;   // oPos
constexpr int kVsOutColor0 = 1;     // oD0, oD1
constexpr int kVsOutTexCoord0 = 3;  // oT0..oT7
constexpr int kVsOutFog = 11;       // oFog (x)
constexpr int kVsOutPointSize = 12; // oPts (x)
constexpr int kVsOutputSlots = 13;
constexpr int kPsInColor0 = 0;      // v0, v1 of ps_2_x
constexpr int kPsInTexCoord0 = 2;   // t0..t7 of ps_2_x
constexpr int kPsInPosition = 10;   // vPos
constexpr int kPsInFace = 11;       // vFace
constexpr int kPsInputSlots = 12;
constexpr int kPsOutDepth = 4;      // oDepth (x)
constexpr int kPsOutputSlots = 5;
// Pixel shaders 1.x: the float constant registers where the device puts the
// bump-environment matrix of stage n, (BUMPENVMAT00, 01, 10, 11), and its
// (BUMPENVLSCALE, BUMPENVLOFFSET, 0, 0), for the stages in bumpStages.
constexpr int kPsBumpMatrixConstant = 16;
constexpr int kPsBumpLuminanceConstant = 24;

enum class SampleKind {
  Normal,     // texld: LOD from the quad's derivatives (ddx, ddy)
  Projected,  // texldp: coordinates already divided by w; LOD as Normal
  Bias,       // texldb: LOD from derivatives plus lodBiasOrLod[lane]
  Lod,        // texldl: LOD is lodBiasOrLod[lane] (no derivatives)
  Grad,       // texldd: LOD from the given ddx, ddy
};

// Implemented by the device: addressing, filtering, mip selection, formats.
// coords.v[0..2] are u, v, w (unused components hold whatever the shader had).
// ddx/ddy are the coordinate derivatives along x and y (per lane, the same for
// the lanes of one quad) for Normal, Projected, Bias and Grad, null for Lod.
// lodBiasOrLod points to kLanes floats for Bias and Lod, else null. Only lanes
// in laneMask must be written; out receives r, g, b, a as floats. For vertex
// shaders (texldl of vs_3_0) samplerIndex 0..3 means D3DVERTEXTEXTURESAMPLER0..3.
class TextureSampler {
 public:
  virtual ~TextureSampler() = default;
  virtual void Sample(int samplerIndex, const Vec4Lanes& coords, const Vec4Lanes* ddx,
                      const Vec4Lanes* ddy, const float* lodBiasOrLod, SampleKind kind,
                      uint32_t laneMask, Vec4Lanes* out) = 0;
  // The same, when the program reads only some channels of the colour (bit 0
  // red .. bit 3 alpha): the others may be left unwritten.
  virtual void SampleChannels(int samplerIndex, const Vec4Lanes& coords, const Vec4Lanes* ddx,
                              const Vec4Lanes* ddy, const float* lodBiasOrLod, SampleKind kind,
                              uint32_t laneMask, uint32_t channels, Vec4Lanes* out);
  // False when the sampler reads one level whatever the level of detail: a
  // Normal, Projected or Bias read then gets null ddx and ddy.
  virtual bool UsesDerivatives(int samplerIndex);
  // A wide span of `lanes` lanes (a multiple of kLanes, all of them real),
  // each argument a row per component (ddx, ddy and lodBiasOrLod may be
  // null as for Sample). By default, kLanes at a time through SampleChannels.
  virtual void SampleRows(int samplerIndex, const float* const coords[4], const float* const ddx[4],
                          const float* const ddy[4], const float* lodBiasOrLod, SampleKind kind, int lanes,
                          uint32_t channels, float* const out[4]);
};

struct ShaderContext {
  const float (*constF)[4] = nullptr;  // 256 (vertex) or 224 (pixel) registers
  const int (*constI)[4] = nullptr;    // 16 registers
  const BOOL* constB = nullptr;        // 16 registers
  TextureSampler* sampler = nullptr;   // null: texture reads return (0,0,0,1)
  // Pixel programs on wide spans: the output components the caller keeps
  // (bit 4 * slot + component); copies into the others may be left out.
  uint32_t wideOutputs = ~0u;
};

// A declared input or output register with its meaning.
struct InputDecl {
  int slot = 0;           // see "Register slots"
  BYTE usage = 0;         // D3DDECLUSAGE_* value
  BYTE usageIndex = 0;
  DWORD mask = 0xF;       // components, bit 0 = x
  bool centroid = false;  // _centroid (pixel inputs)
  bool partialPrecision = false;
};
using OutputDecl = InputDecl;

struct SamplerDecl {
  int index = 0;                             // s register number
  D3DSAMPLER_TEXTURE_TYPE type = D3DSTT_2D;  // D3DSTT_UNKNOWN for ps_2_0 texld on an undeclared sampler
};

struct FloatDef {
  int index;
  float value[4];
};
struct IntDef {
  int index;
  int value[4];
};
struct BoolDef {
  int index;
  BOOL value;
};

struct DecodedProgram;  // the executable form (interpreter.h)

struct ShaderProgram {
  DWORD version = 0;  // the version token, e.g. D3DPS_VERSION(2, 0)
  bool vertex = false;
  int major = 0, minor = 0;

  std::vector<InputDecl> inputs;    // vertex: dcl'd v registers; pixel: inputs read or dcl'd
  std::vector<OutputDecl> outputs;  // vertex: outputs written or dcl'd; pixel: oC/oDepth written
  std::vector<SamplerDecl> samplers;
  std::vector<FloatDef> floatDefs;
  std::vector<IntDef> intDefs;
  std::vector<BoolDef> boolDefs;

  int positionSlot = -1;   // vertex programs: the slot holding the clip position
  int fogSlot = -1;
  int pointSizeSlot = -1;
  bool writesDepth = false;  // pixel programs: oDepth written
  bool usesPosition = false; // pixel programs: vPos read (input slot kPsInPosition)
  bool usesFace = false;     // pixel programs: vFace read (input slot kPsInFace)
  bool usesTexkill = false;
  uint32_t colorOutputs = 0;  // pixel programs: bit n = oCn written
  uint32_t bumpStages = 0;    // pixel programs 1.x: bit n = reads the bump-environment states of stage n
  // One past the highest float constant register a run reads from the
  // context (matrix rows included; all of them when constants are indexed).
  int floatConstantsRead = 0;
  int instructionCount = 0;   // executable instructions (no dcl/def/comments)

  std::vector<DWORD> tokens;  // the stream as given, up to and including the end token
  size_t SizeInBytes() const { return tokens.size() * sizeof(DWORD); }

  std::shared_ptr<const DecodedProgram> code;
};

// Validates and decodes a token stream. The stream ends with the end token;
// the first form reads at most maxTokens DWORDs (a bound the caller knows),
// the second at most kMaxShaderTokens. vertex says which kind of shader the
// caller expects. D3DERR_INVALIDCALL for a malformed, unsupported or
// wrong-kind stream, with the reason in *error when error is non-null.
constexpr size_t kMaxShaderTokens = 1u << 20;
HRESULT ParseShader(const DWORD* tokens, size_t maxTokens, bool vertex,
                    std::shared_ptr<const ShaderProgram>* program, std::string* error = nullptr);
HRESULT ParseShader(const DWORD* tokens, bool vertex, std::shared_ptr<const ShaderProgram>* program);

// Runs the program on one block. inputs and outputs are indexed by slot and
// must hold kVsInputSlots/kVsOutputSlots (vertex) or kPsInputSlots/
// kPsOutputSlots (pixel) entries. Output slots the program does not write are
// left as they were. Safe to call from several threads at once.
void RunShader(const ShaderProgram& program, const ShaderContext& context, const Vec4Lanes* inputs,
               Vec4Lanes* outputs, uint32_t laneMask, uint32_t* killMask);

// Pixel programs whose ExecProgram is `straight` may also run on wide spans
// of kWideLanes lanes, all of them active: the same arithmetic, lane for
// lane, as RunShader, as row operations translated once from the program
// (or, for programs the translation does not cover, through the interpreter
// with the dispatch of each instruction shared by more lanes). Lanes are
// ordered as for RunShader (2x2 quads of 4 lanes).
constexpr int kWideLanes = 128;
struct WideLanes {
  alignas(64) float v[4][kWideLanes];
};
// False (and nothing run) when the program is not straight or this
// processor runs shaders with the baseline interpreter.
bool RunShaderWide(const ShaderProgram& program, const ShaderContext& context, const WideLanes* inputs,
                   WideLanes* outputs);
bool CanRunShaderWide(const ShaderProgram& program);

// For each pixel shader input, the vertex output of the same usage and usage
// index (usage COLOR matches COLOR, TEXCOORD matches TEXCOORD, ...).
struct Link {
  int outputSlot;  // -1: no vertex output has that semantic (the input reads 0)
  int inputSlot;
  DWORD mask;      // components the pixel shader reads
  bool centroid;
};
std::vector<Link> LinkBySemantic(const std::vector<OutputDecl>& vertexOutputs,
                                 const std::vector<InputDecl>& pixelInputs);

// What a pixel program reads in an input that no vertex output feeds: the
// colours v0 and v1 of shader models 1 and 2 read (1, 1, 1, 1), anything
// else 0.
float UnfedInputValue(const ShaderProgram& program, int slot);

// Reads the version token: D3D_OK and *version for a vs/ps version token.
HRESULT GetShaderVersion(const DWORD* tokens, DWORD* version);

}  // namespace winlin::sh
