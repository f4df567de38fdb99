/*
 * Renders compiled shaders and whole effect descriptions as readable text. An effect is printed
 * from its description in order: parameters, then techniques with their passes and states, then
 * each shader through the same routine that lists a single shader. Programs attached to states or
 * embedded in shaders are formatted by the preshader code. A part that cannot be decoded leaves a
 * comment line in its place, so one bad shader does not stop the listing.
 */
#include "d3dx9/fx/listing.h"

#include <d3dx9.h>

#include <cstdio>
#include <cstring>

#include "d3dx9/fx/preshader.h"
#include "d3dx9/fx/state_table.h"

namespace winlin::fx {

std::string ShaderListing(const DWORD* tokens, size_t count) {
  ID3DXBuffer* text = nullptr;
  if (FAILED(D3DXDisassembleShader(tokens, FALSE, nullptr, &text))) return "// the shader cannot be disassembled\n";
  std::string s(static_cast<const char*>(text->GetBufferPointer()));
  text->Release();
  bool found = false;
  Preshader preshader;
  std::string why;
  // A damaged preshader costs only its own listing: the reason goes into a comment line and the
  // disassembly still follows.
  if (!FindShaderPreshader(tokens, count, &found, &preshader, &why)) return "// preshader: " + why + "\n" + s;
  return found ? PreshaderListing(preshader) + "\n" + s : s;
}

std::string EffectListing(const EffectDesc& d) {
  std::string out = "//\n// fx_2_0 effect\n//\n";
  for (const ParamDesc& p : d.params) {
    out += "// parameter " + p.type.name;
    if (p.type.elements) out += "[" + std::to_string(p.type.elements) + "]";
    if (!p.type.semantic.empty()) out += " : " + p.type.semantic;
    out += "\n";
  }
  for (const TechniqueDesc& t : d.techniques) {
    out += "\ntechnique " + t.name + "\n{\n";
    for (const PassDesc& p : t.passes) {
      out += "    pass " + p.name + "\n    {\n";
      for (const StateDesc& s : p.states) {
        const StateInfo* info = StateOfOp(s.op);
        // A state without a table entry is still listed, under its number and without an index.
        std::string name = info ? info->name : "state" + std::to_string(s.op);
        if (info && info->indexed) name += "[" + std::to_string(s.index) + "]";
        std::string value;
        switch (s.kind) {
          case ValueKind::Constant:
            for (size_t i = 0; i < s.words.size(); ++i) {
              char b[32];
              float f;
              // The words are raw bits, so 0x3F800000 prints as 1 for a float type and as
              // 1065353216 otherwise.
              std::memcpy(&f, &s.words[i], 4);
              if (s.type.type == D3DXPT_FLOAT) std::snprintf(b, sizeof b, "%g", f);
              else std::snprintf(b, sizeof b, "%d", static_cast<int>(s.words[i]));
              value += (i ? ", " : "") + std::string(b);
            }
            break;
          case ValueKind::Param: value = "(" + s.param + ")"; break;
          case ValueKind::Expression: value = "<expression>"; break;
          case ValueKind::ArraySelect: value = s.param + "[<expression>]"; break;
          case ValueKind::Shader: value = s.shader < 0 ? "NULL" : "shader " + std::to_string(s.shader); break;
        }
        out += "        " + name + " = " + value + ";\n";
        if (s.expression) out += PreshaderListing(*s.expression);
      }
      out += "    }\n";
    }
    out += "}\n";
  }
  for (size_t i = 0; i < d.shaders.size(); ++i)
    out += "\n// shader " + std::to_string(i) + "\n" + ShaderListing(d.shaders[i].tokens.data(), d.shaders[i].tokens.size());
  return out;
}

}  // namespace winlin::fx
