/*
 * Checks the conversions between FVF codes and vertex declarations in both directions. The first
 * test takes a table of codes, compares size and elements with expected values, then converts the
 * declaration back and wants the same code. The second feeds in codes and declarations that have
 * no counterpart and expects D3DERR_INVALIDCALL. Elements turns a declaration into a vector that
 * EXPECT_EQ can compare.
 */
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Leaves out the stream and the method of an element, so a comparison of these says nothing about
// them.
struct Element {
  WORD offset;
  BYTE type, usage, index;
};

std::vector<Element> Elements(const D3DVERTEXELEMENT9* decl) {
  std::vector<Element> out;
  // Stream 0xFF is the mark that D3DDECL_END sets; an array without it would be read past its end.
  for (int i = 0; decl[i].Stream != 0xFF; ++i) out.push_back({decl[i].Offset, decl[i].Type, decl[i].Usage, decl[i].UsageIndex});
  return out;
}

// Comparing two vectors of Element with EXPECT_EQ needs this operator.
bool operator==(const Element& a, const Element& b) {
  return a.offset == b.offset && a.type == b.type && a.usage == b.usage && a.index == b.index;
}

}  // namespace

TEST(VertexFormat, DeclarationsAndSizesOfFlexibleFormats) {
  struct Case {
    DWORD fvf;
    UINT size;
    std::vector<Element> elements;
  };
  // Offsets add up in the fixed FVF order. In the third case the position takes 16 bytes, the two
  // colours stand at 16 and 20, the first texture coordinate has the default two floats at 24 and
  // the second three floats at 32, 44 bytes in all. In the fourth, LASTBETA_UBYTE4 turns the last
  // of three betas into packed indices, leaving two weights at 12, the indices at 20 and the
  // normal at 24.
  const Case cases[] = {
      {D3DFVF_XYZ, 12, {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}}},
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32,
       {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
        {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}}},
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1) , 16 + 8 + 8 + 12,
       {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0},
        {16, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
        {20, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1},
        {24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
        {32, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 1}}},
      {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 12 + 12 + 12,
       {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
        {12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {20, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0},
        {24, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0}}},
      {D3DFVF_XYZB1 | D3DFVF_PSIZE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0), 16 + 4 + 4,
       {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
        {12, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {16, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0},
        {20, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 0}}},
      {D3DFVF_XYZW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0), 32,
       {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0}, {16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
    // MAX_FVF_DECL_SIZE leaves room for the end mark as well.
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(c.fvf, decl), D3D_OK) << std::hex << c.fvf;
    EXPECT_EQ(Elements(decl), c.elements) << std::hex << c.fvf;
    EXPECT_EQ(D3DXGetDeclVertexSize(decl, 0), c.size);
    // The length does not count the end mark.
    EXPECT_EQ(D3DXGetDeclLength(decl), c.elements.size());
    DWORD back = 0;
    ASSERT_EQ(D3DXFVFFromDeclarator(decl, &back), D3D_OK) << std::hex << c.fvf;
    // The way back has to restore the texture coordinate sizes too, not just the component flags.
    EXPECT_EQ(back, c.fvf);
  }
}

TEST(VertexFormat, RejectsWhatNoFlexibleFormatDescribes) {
  // Shared by the failing calls below; its contents are not looked at.
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  for (DWORD fvf : {DWORD{D3DFVF_XYZ | D3DFVF_LASTBETA_UBYTE4}, DWORD{D3DFVF_XYZB5}, DWORD{D3DFVF_XYZ | 0x0900},
                    DWORD{D3DFVF_XYZ | D3DFVF_RESERVED0}})
    EXPECT_EQ(D3DXDeclaratorFromFVF(fvf, decl), D3DERR_INVALIDCALL) << std::hex << fvf;

  // Normal before position, a second stream, and a gap: valid
  // declarations, but no FVF says them.
  const D3DVERTEXELEMENT9 swapped[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                       {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       D3DDECL_END()};
  const D3DVERTEXELEMENT9 twoStreams[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                          D3DDECL_END()};
  // The position ends at byte 12 but the normal starts at 16, and an FVF has no way to say that
  // four bytes are skipped.
  const D3DVERTEXELEMENT9 gap[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                   {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                   D3DDECL_END()};
  // Laid out without a gap, but there is no FVF flag for a tangent.
  const D3DVERTEXELEMENT9 tangent[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                       D3DDECL_END()};
  for (const D3DVERTEXELEMENT9* d : {swapped, twoStreams, gap, tangent}) {
    // A marker value: a failed conversion has to leave the caller's variable as it was.
    DWORD fvf = 0x1234;
    EXPECT_EQ(D3DXFVFFromDeclarator(d, &fvf), D3DERR_INVALIDCALL);
    EXPECT_EQ(fvf, 0x1234u);
  }
  // The size runs to the end of the last element, 16 + 12 = 28, so the gap counts.
  EXPECT_EQ(D3DXGetDeclVertexSize(gap, 0), 28u);
  // Only the elements of the stream asked for are measured.
  EXPECT_EQ(D3DXGetDeclVertexSize(twoStreams, 1), 12u);
}
