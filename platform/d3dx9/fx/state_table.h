// The states a pass or a sampler_state block may assign: their numbers in
// compiled effects, their names in effect files, what they set on the
// device, and the names of their values.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <string>

namespace winlin::fx {

enum class StateKind {
  Render,        // SetRenderState(index)
  Sampler,       // SetSamplerState(stage, index)
  TextureStage,  // SetTextureStageState(stage, index)
  Texture,       // SetTexture(stage) / Texture in a sampler_state
  SamplerBind,   // Sampler[n] = <sampler>: a sampler_state applied to stage n
  VertexShader,
  PixelShader,
  Transform,     // SetTransform(index + n)
  LightEnable,
  Light,         // a member of D3DLIGHT9 (index = member)
  Material,      // a member of D3DMATERIAL9 (index = member)
  Fvf,
  NPatchMode,
  VertexConstant,  // SetVertexShaderConstantF(n), index registers (0: the value's)
  PixelConstant,
  VertexConstantB,  // SetVertexShaderConstantB(n): one BOOL per value
  VertexConstantI,  // SetVertexShaderConstantI(n): four INTs per register
  PixelConstantB,
  PixelConstantI,
};

// Families of value names (Linear, CCW, Max, ...).
enum class ValueNames {
  None, Bool, ZBuffer, Fill, Shade, Blend, BlendOp, Cmp, Cull, Fog, StencilOp, MaterialSource, VertexBlend,
  ColorWrite, Filter, Address, TextureOp, TextureArg, TexCoordIndex, TextureTransform, LightType, Wrap, Fvf,
  PatchEdge, Degree
};

struct StateInfo {
  const char* name;
  StateKind kind;
  DWORD index;
  ValueNames values;
  bool indexed;  // takes [n] (stage, light, transform, register)
  uint32_t op;   // the state's number in compiled effects
};

// The sampler states (AddressU ... DMapOffset) and the Texture of a
// sampler_state block have these numbers; the Texture state of a pass too.
constexpr uint32_t kOpTexture = 164;
constexpr uint32_t kOpVertexShader = 146;
constexpr uint32_t kOpPixelShader = 147;
// The index compiled effects give the states inside a sampler_state block.
constexpr uint32_t kSamplerBlockIndex = 256;

// Looks up a state name (case-insensitive); null when unknown. `inSampler`
// selects the names of sampler_state blocks.
const StateInfo* FindState(const std::string& name, bool inSampler);
// The state of a number of a compiled effect; null when there is none.
const StateInfo* StateOfOp(uint32_t op);
// The value of a value name for a state, or false.
bool FindValueName(ValueNames family, const std::string& name, DWORD* value);

}  // namespace winlin::fx
