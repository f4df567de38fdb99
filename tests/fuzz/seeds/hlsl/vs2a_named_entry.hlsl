
float4 vOffset[4];
float4 VS(float4 p : POSITION, uint i : BLENDINDICES) : POSITION
{
  float4x4 m = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
  return mul(p + vOffset[(int)p.w], m);
}
float4 PS() : COLOR { return 1; }
