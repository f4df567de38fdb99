sampler2D tex : register(s0);
float4 weights[8];
int count;
bool useTex;
float4 main(float2 uv : TEXCOORD0, float2 vpos : VPOS) : COLOR
{
  float4 c = 0;
  [loop] for (int i = 0; i < count; i++) c += weights[i] * tex2Dlod(tex, float4(uv + i * 0.01, 0, 0));
  if (useTex) c *= tex2D(tex, uv);
  c.rg += ddx(uv) + ddy(uv);
  clip(c.a - 0.5);
  return c + frac(vpos.x * 0.5);
}
