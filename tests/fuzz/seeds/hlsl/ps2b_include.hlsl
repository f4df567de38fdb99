#include "lighting.fxh"
#define SCALE(x) ((x) * 0.5f)
#if defined(FUZZ) && FUZZ > 0
static const float3 k = {1, 2, 3};
#else
static const float3 k = 0;
#endif
float4 main(float4 c : COLOR0, float3 n : TEXCOORD1) : COLOR
{
  float3 r = reflect(normalize(n), k);
  return float4(SCALE(r) + fuzzIncluded.xyz, lerp(c.a, 1, 0.5)) + pow(abs(c), 2.2);
}
