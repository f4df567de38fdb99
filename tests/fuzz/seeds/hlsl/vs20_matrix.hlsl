float4x4 mWorld : register(c4);
float4 main(float4 p : POSITION) : POSITION { return mul(p, mWorld); }
