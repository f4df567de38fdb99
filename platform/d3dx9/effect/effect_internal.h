// The effect object's parts: parameters with their storage, compiled
// shaders with the constants they read, passes with their state
// assignments, and the device state saved by Begin.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <memory>
#include <string>
#include <vector>

#include "d3dx9/fx/description.h"
#include "d3dx9/fx/preshader.h"
#include "d3dx9/fx/state_table.h"

namespace winlin::fx {

// A parameter's value: scalars in the order of the type (row by row,
// element by element, member by member), 4 bytes each as float, INT or
// BOOL; objects hold a texture or a string. Shared parameters of a pool
// share one storage.
struct Storage {
  std::vector<uint32_t> words;
  IDirect3DBaseTexture9* texture = nullptr;
  std::string text;
  uint64_t version = 1;
  Storage() = default;
  Storage(const Storage&) = delete;
  ~Storage() {
    if (texture) texture->Release();
  }
};

struct Param;
struct ShaderObject;
struct StateAssign;

struct Param {
  std::string name, semantic;
  TypeDesc type;  // of this parameter, element or member
  D3DXPARAMETER_DESC desc{};
  std::shared_ptr<Storage> storage;
  size_t offset = 0;  // in words, for members and elements
  size_t count = 0;   // words
  Param* parent = nullptr;
  std::vector<Param*> members, elements, annotations;
  // Samplers: their sampler_state; shader variables: their shader.
  std::vector<StateAssign*> samplerStates;
  std::shared_ptr<ShaderObject> shader;
  const Param* Root() const { return parent ? parent->Root() : this; }
  // How the words of the value are read: FLOAT, INT or BOOL.
  D3DXPARAMETER_TYPE ScalarType() const {
    return type.type == D3DXPT_BOOL || type.type == D3DXPT_INT ? type.type : D3DXPT_FLOAT;
  }
  bool IsString() const { return type.cls == D3DXPC_OBJECT && type.type == D3DXPT_STRING; }
};

// A word of a value as a float, by the value's scalar type.
float WordToFloat(uint32_t w, D3DXPARAMETER_TYPE type);
uint32_t FloatToWord(float f, D3DXPARAMETER_TYPE type);

// Where a shader reads a parameter.
struct Binding {
  Param* param = nullptr;
  bool sampler = false;
  int reg = 0;
  int count = 0;
  bool rowMajor = false;
  uint64_t uploaded = 0;  // storage version last sent
};

// A preshader with the parameters its inputs read.
struct PreshaderRun {
  std::shared_ptr<const Preshader> program;
  std::vector<Param*> inputs;  // one per program input; null when not a parameter
  // Evaluates it with the parameters' current values.
  void Run(std::vector<float>* outputs) const;
  uint64_t Version() const;  // changes when an input does
};

struct ShaderObject {
  std::vector<DWORD> tokens;
  bool pixel = false;
  IUnknown* object = nullptr;  // IDirect3DVertexShader9 or IDirect3DPixelShader9
  std::vector<Binding> bindings;
  // The shader's preshader: constants computed from parameters before each
  // draw; `written` the registers it sets.
  std::unique_ptr<PreshaderRun> preshader;
  std::vector<UINT> written;
  uint64_t preshaderUploaded = 0;
  ShaderObject() = default;
  ShaderObject(const ShaderObject&) = delete;
  ~ShaderObject() {
    if (object) object->Release();
  }
};

struct StateAssign {
  const StateInfo* info = nullptr;
  int index = 0;
  bool isConst = false;
  std::vector<float> constant;  // value when isConst
  PreshaderRun expression;      // the value (or the index into `choices`) otherwise
  size_t width = 0;             // components of the expression's value
  Param* object = nullptr;      // texture, sampler or shader variable referenced
  std::shared_ptr<ShaderObject> shader;
  bool null = false;            // NULL shader or texture
  // A shader picked from an array of shaders by an expression of the
  // parameters (`VertexShader = (shaders[count - 1])`): the value is the
  // index, `shader` the choice it gave last.
  std::vector<std::shared_ptr<ShaderObject>> choices;
};

struct PassObject {
  std::string name;
  std::vector<Param*> annotations;
  std::vector<StateAssign*> states;
  ShaderObject* vs = nullptr;
  ShaderObject* ps = nullptr;
};

struct TechniqueObject {
  std::string name;
  std::vector<Param*> annotations;
  std::vector<PassObject*> passes;
};

// A device state as Begin found it, for End to put back.
struct SavedState {
  StateKind kind;
  DWORD stage = 0;
  DWORD index = 0;
  DWORD value = 0;
  IUnknown* object = nullptr;  // texture or shader, one reference held
  D3DMATRIX matrix{};
  D3DLIGHT9 light{};
  D3DMATERIAL9 material{};
  BOOL enabled = FALSE;
  std::vector<float> constants;  // shader constant registers from `stage` on
  std::vector<INT> integers;     // BOOL or INT constants from `stage` on
};

}  // namespace winlin::fx
