/*
 * Translates shader versions and registers between their numeric values and their spelling in
 * assembly text. The functions work from fixed tables and switches and share no mutable state. The
 * version token is passed along because one register type can be spelled differently in vertex and
 * pixel shaders, or from model 3 on. Printing goes through RegisterName, which falls back to
 * RegisterPrefix plus a number; ParseRegisterName works in the opposite direction.
 */
#include "d3dbc/syntax.h"

#include <cctype>

#include "d3dbc/tokens.h"

namespace winlin::sh {

std::string VersionName(DWORD version) {
  const char* kind = IsVertexVersion(version) ? "vs" : IsPixelVersion(version) ? "ps" : nullptr;
  if (!kind) return "";
  unsigned major = D3DSHADER_VERSION_MAJOR(version), minor = D3DSHADER_VERSION_MINOR(version);
  std::string s = std::string(kind) + "_" + std::to_string(major) + "_";
  // Minor 1 of model 2 stands for the extended profiles, so 0xFFFE0201 prints as vs_2_x. Names
  // such as ps_2_a and ps_2_b parse to that same version and therefore come back as ps_2_x.
  s += (major == 2 && minor == 1) ? "x" : std::to_string(minor);
  return s;
}

DWORD VersionFromName(std::string_view name) {
  static const struct {
    const char* name;
    DWORD version;
  } kVersions[] = {
      {"vs_1_0", D3DVS_VERSION(1, 0)}, {"vs_1_1", D3DVS_VERSION(1, 1)}, {"vs_2_0", D3DVS_VERSION(2, 0)},
      {"vs_2_x", D3DVS_VERSION(2, 1)}, {"vs_2_a", D3DVS_VERSION(2, 1)}, {"vs_3_0", D3DVS_VERSION(3, 0)},
      {"ps_1_0", D3DPS_VERSION(1, 0)}, {"ps_1_1", D3DPS_VERSION(1, 1)}, {"ps_1_2", D3DPS_VERSION(1, 2)},
      {"ps_1_3", D3DPS_VERSION(1, 3)}, {"ps_1_4", D3DPS_VERSION(1, 4)}, {"ps_2_0", D3DPS_VERSION(2, 0)},
      {"ps_2_x", D3DPS_VERSION(2, 1)}, {"ps_2_a", D3DPS_VERSION(2, 1)}, {"ps_2_b", D3DPS_VERSION(2, 1)},
      {"ps_3_0", D3DPS_VERSION(3, 0)},
  };
  for (const auto& v : kVersions)
    if (name == v.name) return v.version;
  return 0;
}

std::string RegisterPrefix(DWORD version, DWORD regType) {
  const bool vertex = IsVertexVersion(version);
  const bool sm3 = VersionNumber(version) >= 0x300;
  switch (regType) {
    case D3DSPR_TEMP: return "r";
    case D3DSPR_INPUT: return "v";
    case D3DSPR_CONST: return "c";
    // Direct3D gives D3DSPR_ADDR and D3DSPR_TEXTURE the same value, so only the shader kind tells
    // a0 from t0.
    case D3DSPR_ADDR: return vertex ? "a" : "t";
    case D3DSPR_RASTOUT: return "oPos";
    case D3DSPR_ATTROUT: return "oD";
    // D3DSPR_OUTPUT shares this value too: index 3 prints as oT3 in vs_2_0 and as o3 in vs_3_0.
    case D3DSPR_TEXCRDOUT: return vertex && !sm3 ? "oT" : "o";
    case D3DSPR_CONSTINT: return "i";
    case D3DSPR_COLOROUT: return "oC";
    case D3DSPR_DEPTHOUT: return "oDepth";
    case D3DSPR_SAMPLER: return "s";
    case D3DSPR_CONSTBOOL: return "b";
    case D3DSPR_LOOP: return "aL";
    case D3DSPR_MISCTYPE: return "vPos";
    case D3DSPR_LABEL: return "l";
    case D3DSPR_PREDICATE: return "p";
    default: return "?";
  }
}

std::string RegisterName(DWORD version, DWORD regType, int index) {
  switch (regType) {
    case D3DSPR_RASTOUT:
      return index == D3DSRO_POSITION ? "oPos" : index == D3DSRO_FOG ? "oFog" : index == D3DSRO_POINT_SIZE ? "oPts" : "oRast" + std::to_string(index);
    case D3DSPR_DEPTHOUT: return "oDepth";
    case D3DSPR_LOOP: return "aL";
    case D3DSPR_MISCTYPE: return index == D3DSMO_FACE ? "vFace" : "vPos";
    default: return RegisterPrefix(version, regType) + std::to_string(index);
  }
}

bool ParseRegisterName(DWORD version, std::string_view name, DWORD* regType, int* index, bool* hasIndex) {
  const bool vertex = IsVertexVersion(version);
  const bool sm3 = VersionNumber(version) >= 0x300;
  *hasIndex = true;
  *index = 0;
  struct Fixed {
    const char* name;
    DWORD type;
    int index;
  };
  static const Fixed kFixed[] = {
      {"oPos", D3DSPR_RASTOUT, D3DSRO_POSITION}, {"oFog", D3DSPR_RASTOUT, D3DSRO_FOG},
      {"oPts", D3DSPR_RASTOUT, D3DSRO_POINT_SIZE}, {"oDepth", D3DSPR_DEPTHOUT, 0},
      {"aL", D3DSPR_LOOP, 0}, {"vPos", D3DSPR_MISCTYPE, D3DSMO_POSITION}, {"vFace", D3DSPR_MISCTYPE, D3DSMO_FACE},
  };
  // Whole names come first because their index is implied by the name rather than written in
  // digits; *hasIndex stays true for them.
  for (const Fixed& f : kFixed)
    if (name == f.name) {
      *regType = f.type;
      *index = f.index;
      return true;
    }
  // Scans back from the end, so "oT7" splits into prefix "oT" and number "7". The cast keeps
  // isdigit defined for negative char values.
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  std::string_view prefix = name.substr(0, digits);
  std::string_view number = name.substr(digits);
  if (number.empty()) {
    *hasIndex = false;
  } else {
    // At most five digits keeps the value within 99999, so stoi cannot overflow or throw.
    if (number.size() > 5) return false;
    *index = std::stoi(std::string(number));
  }
  struct Prefix {
    const char* name;
    DWORD type;
  };
  // These prefixes depend on the shader kind or model. In the wrong version they fall through to
  // the table below, which lacks them, so "oT0" is rejected in vs_3_0.
  if (prefix == "a" && vertex) *regType = D3DSPR_ADDR;
  else if (prefix == "t" && !vertex) *regType = D3DSPR_TEXTURE;
  else if (prefix == "oT" && vertex && !sm3) *regType = D3DSPR_TEXCRDOUT;
  else if (prefix == "o" && vertex && sm3) *regType = D3DSPR_OUTPUT;
  else {
    static const Prefix kPrefixes[] = {{"r", D3DSPR_TEMP},     {"v", D3DSPR_INPUT},      {"c", D3DSPR_CONST},
                                       {"oD", D3DSPR_ATTROUT}, {"i", D3DSPR_CONSTINT},   {"oC", D3DSPR_COLOROUT},
                                       {"s", D3DSPR_SAMPLER},  {"b", D3DSPR_CONSTBOOL},  {"l", D3DSPR_LABEL},
                                       {"p", D3DSPR_PREDICATE}};
    bool found = false;
    for (const Prefix& p : kPrefixes)
      if (prefix == p.name) {
        *regType = p.type;
        found = true;
        break;
      }
    if (!found) return false;
  }
  // A missing number is accepted just for files that may be followed by a bracketed address; a
  // bare "r" fails.
  return *hasIndex || *regType == D3DSPR_CONST || *regType == D3DSPR_INPUT || *regType == D3DSPR_TEXCRDOUT ||
         *regType == D3DSPR_OUTPUT;
}

}  // namespace winlin::sh
