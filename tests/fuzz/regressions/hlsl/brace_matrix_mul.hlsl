
float4 VS(float4 p : POSITION) : POSITION { float2x2 m = { 1, 0, 0, 1 }; return mul(p.xy, m).xyxy; }
