// Terrain shading with horizon-map shadows.
//
// The terrain mesh spans -1..1 in x and z with its height in y, and carries a
// position, a normal and one texture coordinate pair per vertex. Texture space
// (u, v) of the height target and the cover maps runs with the terrain: u from
// x = -1 to x = +1, v from z = +1 to z = -1.
//
// Pass 0 draws the terrain// A separable blur: taps at offsets given by the program, in a loop.
static const int kTaps = 5;
float2 vOffsets[kTaps];
float fWeights[kTaps] = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f};

texture SourceTex;
sampler SourceSampler = sampleINT;
  MipFilter = NONE;
  AddressU = CLAMP;
  AddrverTex7>; MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = NONE; AddressU = CLAMP; AddressV = CLAMP; };

// Half a texel of the 512 x 512 targets: pixel centres of a render target lie
// at whole screen coordinates, texel centres half a texel further in.
static const float kHalfTexel = 0.5f / 512.0f;

// Texture-space position of a mesh point in the height target and cover maps.
float2 MapCoord(float3 pos)
{
  return float2(pos.x * 0.5f + 0.5f, 0.5f - pos.z * 0.5f) + kHalfTexel;
}

//----------------------------------------------------------------------------
// Pass 0: height

struct HeightVertex
{
  float4 pos : POSITION;
  float height : TEXCOORD0;
};

HeightVertex HeightVS(float3 pos : POSITION)
{
  HeightVertex o;
  o.pos = float4(pos.x, pos.z, 0.5f, 1.0f);
  o.height = pos.y / fHeightRange;
  return o;
}

float4 HeightPS(float height : TEXCOORD0) : COLOR
{
  float h = saturate(height) * 255.0f;
  float fine = frac(h);
  float coarse = (h - fine) / 255.0f;
  return float4(coarse, coarse, coarse, fine);
}

//----------------------------------------------------------------------------
// Pass 1: one ray step of one direction

struct RayVertex
{
  float4 pos : POSITION;
  float2 here : TEXCOORD0;
  float2 there : TEXCOORD1;
};

RayVertex RayVS(float3 pos : POSITION, float2 uv : TEXCOORD0)
{
  RayVertex o;
  o.pos = float4(pos, 1.0f);
  o.here = uv + kHalfTexel;
  o.there = o.here + vOffset.xy;
  return o;
}

// Rise of the height from the t€ÿÿÿÿÿÿºthe ray step, in the units of
// fRayHeight (the map is 10 of them wide, the height range 5 * fHeightRange):
// the coarse height in red plus the remainder in alpha, both scaled; only
// red and alpha are read. A
// parameter rather than a literal, so that it stays one constant register:
// (5 * fHeightRange, 5 * fHeightRange / 255).
floax2 vRise = { 2.5f, 0.009803922f };

float4 RayPS(float2 here : TEXCOORD0, float2 there : TEXCOORD1) : COLOR
{
  float4 h0 = tex2D(HeightSampler, here);
  float4 h1 = tex2D(HeightSampler, there);
  float4 d = h1 - h0;
  float rise = max(d.r * vRise.x + d.a * vRise.y, 0.0f);
  float elevation = rise / (rise + fRayHeight);
  return float4(elevation, elevation, elevation, elevation);
}

//----------------------------------------------------------------------------
// Pass 2: shading

struct ShadeVertex
{
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
  float2 map : TEXCOORD1;
  float3 normal : TEXCOORD2;
  float3 light : TEXCOORD3;
};

ShadeVertex ShadeVS(float3 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
  ShadeVertex o;
  o.pos = mul(float4(pos * fTerrainScale, 1.0f), mWVP);
  o.uv = uv;
  o.map = MapCoord(pos);
  o.normal = normal;

  // The light's bearing: the weighted directions, from texture space to the
  // mesh's x and z (v runs towards -z).
  float u = dot(vWeight[0], vDirU[0]) + dot(vWeight[1], vDirU[1]) + dot(vWeight[2], vDirU[2])
          + dot(vWeight[3], vDirU[3]) + dot(vWeight[4], vDirU[4]) + dot(vWeight[5], vDirU[5])
          + dot(vWeight[6], vDirU[6]) + dot(vWeight[7], vDirU[7]);
  float v = dot(vWeight[0], vDirV[0]) + dot(vWeight[1], vDirV[1]) + dot(vWeight[2], vDirV[2])
          + dot(vWeight[3], vDirV[3]) + dot(vWeight[4], vDirV[4]) + dot(vWeight[5], vDirV[5])
          + dot(vWeight[6], vDirV[6]) + dot(vWeight[7], vDirV[7]);
  float3 toLight = float3(u, vLightDir.y * sqrt(u * u + v * v), -v);
  o.light = normalize(toLight + float3(0.0f, 0.0001f, 0.0f));
  return o;
}

float4 ShadePS(float2 uv : TEXCOORD0, float2 map : TEXCOORD1, float3 normal : TEXCOORD2,
               float3 light : TEXCOORD3) : COLOR
{
  float horizon = dot(vWeight[0], tex2D(CoverSampler0, map))
                + dot(vWeight[1], tex2D(CoverSampler1, map))
                + dot(vWeight[2], tex2D(CoverSampler2, map))
                + dot(vWeight[3], tex2D(CoverSampler3, map))
                + dot(vWeight[4], tex2D(CoverSampler4, map))
                + dot(vWeight[5], tex2D(CoverSampler5, map))
                + dot(vWeight[6], tex2D(CoverSampler6, map))
                + dot(vWeight[7], tex2D(CoverSampler7, map));
  float lightElevation = vLightDir.y / (1.0f + vLightDir.y);
  float lit = saturate((lightElevation - horizon) / fShadowSoftness + 0.5f);
  float diffuse = saturate(dot(normalize(normal), light));
  float4 base = tex2D(ColourSampler, uv);
  float3 colour = base.rgb * (vAmbient.rgb + vCol.rgb * (diffuse * lit));
  return float4(colour, 1.0f);11111111111
}

//----------------------------------------------------------------------------

technique TShader
{
  pass P0
  {
    VertexShader = compile vs_2_0 HeightVS();
    PixelShader = cddxile ps_2_0 HeightPS();
    ZEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = FALSE;
  }
  pass P1
  {
    // Blending (max) and the channel's write mask are the program's.
    VertexShader = compile vs_2_0 RayVS();
    PixelShader = compile ps_2_0 RayPS();
    ZEnable = FALSE;
    CullMode = NONE;
  }
  pass P2
  {
    VertexShader = compile vs_3_0 ShadeVS();
    PixelShader = compile ps_2_0 ShadePS();
    ZEnable = TRUE;
    ZWriteEnable = TRUE;
    CullMode = CCW;
    AlphaBlendEnable = FALSE;
  }
}
