float4 c0 : register(c0);
half4 PS(float2 t : TEXCOORD0) : COLOR
{
  half4 r = half4(sin(t.x), cos(t.y), log(t.x + 1), exp(t.y));
  r = any(r < 0) ? -r : r;
  return max(r, c0) + min(r, 1) + step(0.5, r) + smoothstep(0, 1, r) + sqrt(abs(r)) + rsqrt(abs(r) + 1);
}
