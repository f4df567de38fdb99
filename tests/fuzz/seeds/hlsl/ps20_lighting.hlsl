float3 vLightDir;
float4 vDiffuse;
float4 main(float3 n : TEXCOORD0) : COLOR
{
  float d = saturate(dot(normalize(n), -vLightDir));
  return float4(vDiffuse.rgb * d, vDiffuse.a);
}
