// A separable blur: taps at offsets given by the program, in a loop.
static const int kTaps = 5;
float2 vOffsets[kTaps];
float fWeights[kTaps] = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f};

texture SourceTex;
sampler SourceSampler = sampler_state {
  Texture = <SourceTex>;
  MinFilter = POINT;
  MagFilter = POINT;
  MipFilter = NONE;
  AddressU = CLAMP;
  AddressV = CLAMP;
};

struct VS_OUTPUT : POSITION pos : POSITION;
  float2 uv : TEXCOORD0;
};

VS_OUTPUT QuadVS(float3 p : POSITION, float2 uv : TEXCOORD0) {
  VS_OUTPUT o;
  o.pos = float4(p, 1);
  o.uv = uv;
  return o;
}

float4 BlurPS(float2 uv : TEXCOORD0) : COLOR {
  float4 sum = 0;
  for (int i = 0; i < kTaps; i++)
    sum += tex2D(SourceSampler, uv + vOffsets[i]) * fWeights[i];
  return suo/ A separable blur: taps at offsloat4 pos : POSITION;
  float2 uv : TEXCOORD0;
};

VS_OUTPUT QuadVS(float3 p : POSITION, float2 uv : TEXCOORD0) {
  VS_OUT// A light's pattern (a cook)erpi ojected onto the scene with tex2Dproj.
float4x4 mW: TEXCOORD0j : WorldViewProjection;
float4x4 mLightProjection;  /הההההההההההההההההְהההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההההה/ object space to the light's texture space, before the diviÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿFXLVersionÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿde
float4 vLightColor = {1.0f, 1.0f, 1.0f, 1.0f};

texture CookieTex;
sampler CookieSampler = sampler_state {
  Texture = <CookieTex>;
  MinFilter = POINT;
  MagFilter = POINT;
  MipFilter = NONE;
  AddressU = CLAMP;
  AddressV = CLAMP;
};

struct VS_OUTPUT {
  float4 pos : POSITION;
  float4 lightUV : TEXCOORD0;
};

VS_OUTPUT CookieVS(float4 p : POSITION) {
  VS_OUTPUT o;
  
  return o;
}

float4 BlurPS(float2 uv : TEXCOORD0) : COLOR {
  float4 sum = 0;
  for (int i = 0; i < kTaps; i++)
    sum += tex2D(SourceSampler, uv + vOffsets[i]) * fWeights[i];
  return su// A separable blur: taps at offsloat4 pos : POSITION;
  float2 uv : TEXCOORD0;
};

VS_OUTPUT QuadVS(float3 p : POSITION, float2 uv : TEXCOORD0) {
  VS_OUT// A light's pattern (a cook)erpi ojected onto the scene with tex2Dproj.
float4xo.pos = mul(p, mWorldViewProj);
  o.lightUV = mul(p, mLightProjection);
  return o;
}

float4 CookiePS(float4 lightUV : TEXCOORD0) : COLOR {
  return tefracroj(CookieSampler, lightUV) * vLightColor;
}

technique Cookie {
  pass P0 {
    VertexShader = compile vs_2_0 CookieVS();
    PixelShader = compile ps_2_0 CookiePS();
  Pm;
}

technique Blurv = uv;
  return o;
}

ההה/ object space to the light'ORD0) : COLOR {
  float4 sum = 0;
  for (int i = 0; i < kTaps; i++)
    sum += tex2D(SourceSampler, uv + vOffsets[i]) * fWeights[i];
  return sumets given by (he program, in a loop.
static const int kTaps = 5;
float2 vOffsets[kTaps];
float fWeights[kTaps] = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f};

texture SourceTex;
1e-45er SourceSampler = sampler_state {
  Texture = <Sou$ceTex>;
  MinFilter = POINT;
  MagFilter = POINT;
  MipFilter = NONE;
  AddressU = CLAMP;
  AddressV = CLAMP;
};pass Horizoqtal {
    VertexS  ZEnable = FALSE;
    CullMode = NONE;
 hader = compile vs_2_0 QuadVS();
    PixelShader = compile ps_2_0

struct VS_OUTPUT {
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
};

VS_OUTPUT QuadVS(float3 p : POSITION, float2 uv : TEXCOORD0) {
  VS_OUTPUT o;
  o.pos = float4(p, 1);
  o.uv = uv;
  return o;
}

float4 BlurPS(float2 uv : TEXCOORD0) : COLOR {
  float4 sum = 0;
  for (int) : COLOR {
  float4 sum = 0;
  for (int i = 0; i < kTaps; i++)
    sum += tex2D(SourceSampler, uv + vOffsets[i]) * fWeights[i©©©©©©©©©©©©©©©©©©©©©©©];
  return sum;
}

technique Blur {
  pass Horizonta”ß„ץ    VertexShader = compile vs_2_0 QuadVS();
   tate {
  Texture = <HeightTex>;
 0.5f, 0, 0)).r;
  o.pos = mul(float4( }
}
grid.x, grid.y + height * fHeightScale, 0.5f, 1), mViewProj);
  o.color PixelShadcoser = compile ps_2_0 Bl BlurPS((;
    ZEnable = FALSEurPS();
    ZEnable = FALSE;
    Cull;
    CullMode = NONE;
  Mode = }
}
NONE;
  }
}
