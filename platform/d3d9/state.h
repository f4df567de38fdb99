// The state a program sets on the device, as Get... returns it. The device
// and its state blocks share this type; a state block adds a mask of what
// it holds.
#pragma once

#include <d3d9.h>

#include <bitset>
#include <map>

#include "d3d9/object.h"

namespace winlin::d3d9 {

class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class VertexShader;
class PixelShader;

constexpr int kRenderStates = 256;
constexpr int kStages = 8;
constexpr int kStageStates = 33;
constexpr int kPixelSamplers = 16;
constexpr int kSamplers = kPixelSamplers + 1 + 4;  // pixel, displacement map, vertex
constexpr int kSamplerStates = 14;
constexpr int kStreams = 16;
constexpr int kTransforms = 2 + 8 + 256;  // view, projection, texture 0..7, world 0..255
constexpr int kClipPlanes = 6;
constexpr float kMaxPointSize = 64.0f;  // the caps' MaxPointSize
constexpr int kVsConstantsF = 256;
constexpr int kPsConstantsF = 224;
constexpr int kConstantsI = 16;
constexpr int kConstantsB = 16;

// Index of a sampler number (0..15, D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER0..3), -1 if invalid.
int SamplerSlot(DWORD sampler);
// Index of a transform, -1 if invalid.
int TransformSlot(D3DTRANSFORMSTATETYPE type);
constexpr int kViewSlot = 0;
constexpr int kProjectionSlot = 1;
constexpr int kTextureSlot0 = 2;
constexpr int kWorldSlot0 = 10;

struct StreamBinding {
  BoundRef<VertexBuffer> buffer;
  UINT offset = 0;
  UINT stride = 0;
  UINT frequency = 1;
};

struct LightSlot {
  D3DLIGHT9 light;
  bool enabled = false;
};

struct DeviceState {
  DeviceState();  // the documented defaults
  ~DeviceState();
  DeviceState(const DeviceState&);
  DeviceState& operator=(const DeviceState&);

  DWORD renderStates[kRenderStates];
  DWORD stageStates[kStages][kStageStates];
  DWORD samplerStates[kSamplers][kSamplerStates];
  D3DMATRIX transforms[kTransforms];
  D3DVIEWPORT9 viewport{};
  D3DMATERIAL9 material{};
  std::map<DWORD, LightSlot> lights;
  float clipPlanes[kClipPlanes][4]{};
  RECT scissor{};

  BoundRef<IDirect3DBaseTexture9> textures[kSamplers];
  StreamBinding streams[kStreams];
  BoundRef<IndexBuffer> indices;
  BoundRef<VertexDeclaration> declaration;
  DWORD fvf = 0;
  BoundRef<VertexShader> vertexShader;
  BoundRef<PixelShader> pixelShader;

  float vsConstF[kVsConstantsF][4]{};
  int vsConstI[kConstantsI][4]{};
  BOOL vsConstB[kConstantsB]{};
  float psConstF[kPsConstantsF][4]{};
  int psConstI[kConstantsI][4]{};
  BOOL psConstB[kConstantsB]{};
};

// Which parts of a DeviceState a state block holds.
struct StateMask {
  std::bitset<kRenderStates> renderStates;
  std::bitset<kStages * kStageStates> stageStates;
  std::bitset<kSamplers * kSamplerStates> samplerStates;
  std::bitset<kTransforms> transforms;
  bool viewport = false;
  bool material = false;
  bool scissor = false;
  std::bitset<kClipPlanes> clipPlanes;
  std::map<DWORD, bool> lights;  // light index -> its parameters (true) or only its enable flag (false)
  std::bitset<kSamplers> textures;
  std::bitset<kStreams> streams;
  std::bitset<kStreams> streamFrequencies;
  bool indices = false;
  bool declaration = false;  // the declaration and the FVF
  bool vertexShader = false;
  bool pixelShader = false;
  std::bitset<kVsConstantsF> vsConstF;
  std::bitset<kConstantsI> vsConstI;
  std::bitset<kConstantsB> vsConstB;
  std::bitset<kPsConstantsF> psConstF;
  std::bitset<kConstantsI> psConstI;
  std::bitset<kConstantsB> psConstB;
};

// The masks of D3DSBT_ALL, D3DSBT_PIXELSTATE and D3DSBT_VERTEXSTATE; for
// the vertex and all kinds, every light the device has at creation time.
StateMask MaskForType(D3DSTATEBLOCKTYPE type, const DeviceState& current);

}  // namespace winlin::d3d9
