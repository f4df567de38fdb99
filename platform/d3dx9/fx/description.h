// One description of an effect: what the effect compiler produces from a
// source, what an fx_2_0 binary holds, and what the effect runtime is built
// from. Plain data; nothing here knows the compiler's syntax tree.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winlin::fx {

struct Preshader;

// A parameter's or a value's type, as D3DXPARAMETER_DESC tells it: matrices
// by their declared rows and columns, the class saying how they are packed.
struct TypeDesc {
  D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
  D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
  std::string name, semantic;
  uint32_t elements = 0;  // 0: not an array
  uint32_t rows = 0, cols = 0;
  std::vector<TypeDesc> members;  // structs

  bool IsNumeric() const { return cls <= D3DXPC_MATRIX_COLUMNS; }
  bool IsObject() const { return cls == D3DXPC_OBJECT; }
  bool IsTexture() const { return type >= D3DXPT_TEXTURE && type <= D3DXPT_TEXTURECUBE; }
  bool IsSampler() const { return type >= D3DXPT_SAMPLER && type <= D3DXPT_SAMPLERCUBE; }
  bool IsShader() const { return type == D3DXPT_VERTEXSHADER || type == D3DXPT_PIXELSHADER; }
  uint32_t Count() const { return elements ? elements : 1; }
  // Scalars of one element (objects: none), of the whole value.
  size_t ElementWords() const;
  size_t Words() const { return ElementWords() * Count(); }
  // The float4 registers of one element in a shader's constants.
  size_t ElementRegisters() const;
  // The register and component of scalar `k` (of the whole value).
  void Component(size_t k, size_t* reg, size_t* comp) const;
  // The same type without its array part (one element).
  TypeDesc Element() const {
    TypeDesc e = *this;
    e.elements = 0;
    return e;
  }
};

// How a state assignment gets its value.
enum class ValueKind {
  Constant,     // `words` of `type`
  Param,        // the parameter named `param` (a texture, a sampler, a shader)
  Expression,   // `expression` of the parameters, evaluated when the pass is applied
  ArraySelect,  // element `expression` of the array of shaders or samplers named `param`
  Shader,       // shader `shader` of the description; -1 for NULL
};

struct StateDesc {
  uint32_t op = 0;     // the state's number in the fx_2_0 table (state_table.h)
  uint32_t index = 0;  // stage, light, register, transform index
  ValueKind kind = ValueKind::Constant;
  TypeDesc type;  // of the value
  std::vector<uint32_t> words;
  std::string param;
  std::shared_ptr<const Preshader> expression;
  int shader = -1;
};

// A parameter or an annotation with its initial value. Numeric values are
// scalars in the order of the type (row by row, element by element, member
// by member), 4 bytes each as FLOAT, INT or BOOL.
struct ParamDesc {
  TypeDesc type;
  DWORD flags = 0;  // D3DX_PARAMETER_SHARED
  std::vector<ParamDesc> annotations;
  std::vector<uint32_t> words;
  std::vector<std::string> strings;  // string parameters, one per element
  std::vector<int> shaders;  // shader parameters: the shader of each element (-1: none)
  std::vector<std::vector<StateDesc>> samplers;  // samplers: the states of each element
};

struct ShaderDesc {
  std::vector<DWORD> tokens;
  bool pixel = false;
};

struct PassDesc {
  std::string name;
  std::vector<ParamDesc> annotations;
  std::vector<StateDesc> states;
};

struct TechniqueDesc {
  std::string name;
  std::vector<ParamDesc> annotations;
  std::vector<PassDesc> passes;
};

struct EffectDesc {
  std::vector<ParamDesc> params;
  std::vector<TechniqueDesc> techniques;
  std::vector<ShaderDesc> shaders;
  std::vector<std::string> functions;  // entry points compiled (ID3DXBaseEffect::GetFunction)
  std::string creator;
};

}  // namespace winlin::fx
