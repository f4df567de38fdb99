texture HeightTex;
sampler2D heights = sampler_state { Texture = <HeightTex>; };
float4x4 mWVP : WORLDVIEWPROJECTION;
struct O { float4 p : POSITION; float4 c : COLOR0; };
O main(float4 p : POSITION, float2 uv : TEXCOORD0)
{
  O o;
  float h = tex2Dlod(heights, float4(uv, 0, 0)).r;
  o.p = mul(float4(p.x, h, p.z, 1), mWVP);
  o.c = float4(h.xxx, 1);
  return o;
}
