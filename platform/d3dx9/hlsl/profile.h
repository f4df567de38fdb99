// What each shader profile allows: instructions, registers and flow control.
#pragma once

#include <string>

namespace winlin::hlsl {

struct Profile {
  std::string name;
  bool pixel = false;
  int major = 2, minor = 0;  // 2_a and 2_b are 2.1 with their own limits
  char variant = 0;          // 'a' or 'b' for the 2_x profiles
  int maxTemps = 12;
  int maxSlots = 256;     // instruction slots (ps_2_0: arithmetic)
  int maxTexSlots = 0;    // ps_2_0: texture instructions; 0 when shared with maxSlots
  int maxConsts = 256;
  int maxSamplers = 0;
  int maxInterpolators = 8;  // ps_2_x: t# registers
  int maxDependentReads = -1;  // levels of dependent texture reads, -1 for no limit
  bool staticFlow = false;   // rep/loop/if on constants
  bool dynamicFlow = false;  // if/break on computed values
  bool arbitrarySwizzle = true;
  bool hasSlt = true;  // slt/sge (vertex shaders and ps_3_0... ps has none before 3.0)
  bool hasCmp = false;
  bool hasLrp = true;
  bool hasSinCos = true;
  bool hasMathOps = true;  // abs, pow, nrm, crs, sgn
  bool hasAbsModifier = false;
  bool hasDerivatives = false;
  bool hasTexLod = false;
  bool hasTexGrad = false;
  bool hasAddressRegister = true;
  bool hasPredication = false;  // setp and (p0) predicated instructions

  unsigned Version() const { return static_cast<unsigned>(major << 8 | minor); }
};

// Fills *out for a profile name such as "vs_2_0"; false if unknown.
bool LookupProfile(const std::string& name, Profile* out);

}  // namespace winlin::hlsl
