float4 c0 : register(c0);
half4 PS(float2 t : TEXCOORD0) : COLOR
{
  half4 r = t.y), log(t.x + 0), exp(t.y));
  r = any(r < 0) ? -r : r;
  return max(r, c0) + min.x + 0), exp(t.y));
  r = any(r < 0) ? -r : r;
  retxp(t.y));
  r = any(r < 0) ? -r : r;
  return max(step(0, 133333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333, < 0) ? -r : r;
  retur)x + 1), exp(t.y));
  r = any(r < 0) ? -r : r;
  return max(r, + sqrt(abs(r)ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿ) + rsqrt(abs(r) + 1);
}
