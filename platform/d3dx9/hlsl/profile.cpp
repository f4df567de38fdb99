/*
 * Fills a Profile for a known profile name by starting from the struct's defaults and overriding
 * what differs for that shader model, while an unknown name returns false and leaves the caller's
 * struct untouched.
 */
#include "d3dx9/hlsl/profile.h"

namespace winlin::hlsl {

bool LookupProfile(const std::string& name, Profile* out) {
  Profile p;
  p.name = name;
  if (name == "vs_1_1") {
    p.major = 1, p.minor = 1;
    p.maxSlots = 128, p.maxConsts = 96;
    p.hasLrp = false, p.hasSinCos = false, p.hasMathOps = false;
  } else if (name == "vs_2_0" || name == "vs_2_a" || name == "vs_2_sw") {
    p.maxSlots = 256;
    p.staticFlow = true;
    if (name != "vs_2_0") {
      // vs_2_a and vs_2_sw get the same limits, version 2.1 and variant 'a', so the name field
      // alone tells them apart.
      p.minor = 1, p.variant = 'a', p.maxTemps = 13, p.dynamicFlow = true, p.hasPredication = true;
    }
  } else if (name == "vs_3_0") {
    p.major = 3, p.maxSlots = 512, p.maxTemps = 32, p.staticFlow = p.dynamicFlow = true;
    p.hasTexLod = true, p.maxSamplers = 4, p.hasAbsModifier = true, p.hasPredication = true;
  } else if (name == "ps_2_0") {
    p.pixel = true, p.maxSlots = 64, p.maxTexSlots = 32, p.maxConsts = 32, p.maxSamplers = 16;
    p.maxDependentReads = 4;
    p.arbitrarySwizzle = false, p.hasSlt = false, p.hasCmp = true;
  } else if (name == "ps_2_a" || name == "ps_2_b") {
    // The variant is the sixth character of the name, so "ps_2_b" stores 'b'.
    p.pixel = true, p.minor = 1, p.variant = name[5];
    p.maxSlots = 512, p.maxConsts = 32, p.maxSamplers = 16, p.hasSlt = false, p.hasCmp = true;
    p.maxTemps = name == "ps_2_a" ? 22 : 32;
    p.arbitrarySwizzle = name == "ps_2_a";
    p.hasDerivatives = p.hasTexGrad = name == "ps_2_a";
    p.staticFlow = p.dynamicFlow = false;
  } else if (name == "ps_3_0") {
    p.pixel = true, p.major = 3, p.maxSlots = 512, p.maxTemps = 32, p.maxConsts = 224, p.maxSamplers = 16;
    p.maxInterpolators = 10, p.hasCmp = true, p.staticFlow = p.dynamicFlow = true, p.hasAbsModifier = true;
    p.hasDerivatives = p.hasTexLod = p.hasTexGrad = true;
  } else {
    return false;
  }
  // Has to follow the branches: the ps_3_0 branch leaves hasSlt at its default of true, and this
  // line turns it off for pixel profiles.
  if (p.pixel) p.hasAddressRegister = false, p.hasSlt = false;
  *out = p;
  return true;
}

}  // namespace winlin::hlsl
