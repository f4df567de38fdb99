// The device's objects at their edges: implicit declarations, private
// data holding interfaces, reference counts, queries, locks.
#include "test_device.h"

#include <cstring>

using d3d9test::DeviceTest;

namespace {

// {6c2f1b3e-9a41-4d0b-8f5e-2a7c9d10e3b4}
const GUID kDataGuid = {0x6c2f1b3e, 0x9a41, 0x4d0b, {0x8f, 0x5e, 0x2a, 0x7c, 0x9d, 0x10, 0xe3, 0xb4}};

// AddRef raises the count by one and Release returns it after taking that one off again, so the
// result is the count as it stood before the call. The caller must hold a reference of its own, or
// the Release here would be the last one.
ULONG Count(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

}  // namespace

// Checks both directions of the link between an FVF and a declaration: SetFVF must make a
// declaration that GetVertexDeclaration hands out, and SetVertexDeclaration must change what
// GetFVF returns.
TEST_F(DeviceTest, SetFvfSetsTheDeclarationItStandsFor) {
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1);
  ASSERT_EQ(device->SetFVF(fvf), D3D_OK);
  IDirect3DVertexDeclaration9* implicit = nullptr;
  ASSERT_EQ(device->GetVertexDeclaration(&implicit), D3D_OK);
  ASSERT_NE(implicit, nullptr);
  // GetDeclaration is not told the size of the array, so it has room for the longest declaration
  // and the end marker.
  D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
  UINT count = 0;
  ASSERT_EQ(implicit->GetDeclaration(elements, &count), D3D_OK);
  ASSERT_EQ(count, 6u);  // five elements and the end
  EXPECT_EQ(elements[0].Usage, D3DDECLUSAGE_POSITION);
  EXPECT_EQ(elements[1].Usage, D3DDECLUSAGE_NORMAL);
  // The position's three floats take bytes 0 to 11, so the normal starts at 12.
  EXPECT_EQ(elements[1].Offset, 12);
  EXPECT_EQ(elements[2].Type, D3DDECLTYPE_D3DCOLOR);
  // Element 4 is the second texture coordinate set. D3DFVF_TEXCOORDSIZE3(1) makes it three floats
  // wide, while set 0 keeps the default of two.
  EXPECT_EQ(elements[4].Type, D3DDECLTYPE_FLOAT3);
  EXPECT_EQ(elements[4].UsageIndex, 1);
  // The same FVF again: the same declaration.
  device->SetFVF(D3DFVF_XYZRHW);
  // The FVF set in between replaces the current declaration, so this call has to find the first
  // one again rather than leave it in place. The test still holds implicit, so no new object can
  // take its address and equal pointers mean the same object.
  device->SetFVF(fvf);
  IDirect3DVertexDeclaration9* again = nullptr;
  device->GetVertexDeclaration(&again);
  EXPECT_EQ(again, implicit);
  // Each GetVertexDeclaration added a reference, so the one object is released twice, once through
  // each pointer.
  again->Release();
  implicit->Release();

  // A declaration that an FVF gives sets that FVF; one that none gives, 0.
  const D3DVERTEXELEMENT9 matching[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  // The texture coordinates come from stream 1. An FVF describes the layout of a single stream, so
  // none can stand for this declaration.
  const D3DVERTEXELEMENT9 other[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                     D3DDECL_END()};
  IDirect3DVertexDeclaration9 *a = nullptr, *b = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(matching, &a), D3D_OK);
  ASSERT_EQ(device->CreateVertexDeclaration(other, &b), D3D_OK);
  // Starts at a value that neither check expects, so a GetFVF that wrote nothing would not pass.
  // By the second call it holds the first FVF, so the 0 has to be written too.
  DWORD got = 1;
  device->SetVertexDeclaration(a);
  device->GetFVF(&got);
  EXPECT_EQ(got, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
  device->SetVertexDeclaration(b);
  device->GetFVF(&got);
  EXPECT_EQ(got, 0u);
  device->SetVertexDeclaration(nullptr);
  a->Release();
  b->Release();
}

// Follows the reference counts as private data is set, read, replaced, refused, freed and dropped
// with its owner. For held the count runs 1 after creation, 2 when stored, 3 when read back, 2
// after out is released and 1 once next replaces it.
TEST_F(DeviceTest, PrivateDataHoldsAnInterfacePointer) {
  IDirect3DTexture9 *texture = nullptr, *held = nullptr, *next = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &held, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &next, nullptr), D3D_OK);
  // The data is the pointer itself.
  ASSERT_EQ(texture->SetPrivateData(kDataGuid, held, sizeof(IUnknown*), D3DSPD_IUNKNOWN), D3D_OK);
  // One reference is the test's from CreateTexture, the other belongs to the private data.
  EXPECT_EQ(Count(held), 2u);
  IUnknown* out = nullptr;
  // The size goes in as the room in out, which is exactly one pointer.
  DWORD size = sizeof out;
  ASSERT_EQ(texture->GetPrivateData(kDataGuid, &out, &size), D3D_OK);
  EXPECT_EQ(out, static_cast<IUnknown*>(held));
  EXPECT_EQ(Count(held), 3u);  // handed out with a reference
  out->Release();
  // Replacing releases the old one; freeing the new one.
  ASSERT_EQ(texture->SetPrivateData(kDataGuid, next, sizeof(IUnknown*), D3DSPD_IUNKNOWN), D3D_OK);
  EXPECT_EQ(Count(held), 1u);
  EXPECT_EQ(Count(next), 2u);
  // Three bytes cannot be a pointer, so the size is refused. The call must fail before it touches
  // the stored entry: a lone release would leave next at 1, and a lone new reference would leave
  // it at 3.
  EXPECT_EQ(texture->SetPrivateData(kDataGuid, next, 3, D3DSPD_IUNKNOWN), D3DERR_INVALIDCALL);
  EXPECT_EQ(Count(next), 2u);  // a refused call keeps what was there
  ASSERT_EQ(texture->FreePrivateData(kDataGuid), D3D_OK);
  EXPECT_EQ(Count(next), 1u);
  // Released with the resource.
  texture->SetPrivateData(kDataGuid, next, sizeof(IUnknown*), D3DSPD_IUNKNOWN);
  // The count of 0 means that the texture goes away here, and its private data has to give up next
  // without a FreePrivateData call. Only the reference from CreateTexture is then left.
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(Count(next), 1u);
  held->Release();
  next->Release();
}

TEST_F(DeviceTest, ReleasePastZeroAndNullPointers) {
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  // The count seen from outside covers only the references handed out, so it reaches 0 while the
  // device goes on using the back buffer.
  EXPECT_EQ(back->Release(), 0u);
  EXPECT_EQ(back->Release(), 0u);  // the device still holds it: no wrap, no harm
  // Shows that the extra Release did not push the count below zero. Had it gone to -1, this call
  // would bring it to 0 and the Release after it would not return 0.
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(back->Release(), 0u);

  // From here on, null where a call must write its result or read its input is refused with an
  // error code. CreateQuery is different: the queries test passes it null to ask about support.
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateVertexDeclaration(nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetDeviceCaps(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetViewport(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTransform(D3DTS_WORLD, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetFVF(nullptr), D3DERR_INVALIDCALL);
}

// Covers which query types exist and how large their results are, then the counting of an
// occlusion query, then the order and unit of timestamps.
TEST_F(DeviceTest, QueriesCountSamplesAndTellTime) {
  struct Case {
    D3DQUERYTYPE type;
    DWORD size;
  };
  const Case supported[] = {{D3DQUERYTYPE_EVENT, sizeof(BOOL)},          {D3DQUERYTYPE_OCCLUSION, sizeof(DWORD)},
                            {D3DQUERYTYPE_TIMESTAMP, sizeof(UINT64)},    {D3DQUERYTYPE_TIMESTAMPFREQ, sizeof(UINT64)},
                            {D3DQUERYTYPE_TIMESTAMPDISJOINT, sizeof(BOOL)}, {D3DQUERYTYPE_VCACHE, sizeof(D3DDEVINFO_VCACHE)}};
  for (const Case& c : supported) {
    EXPECT_EQ(device->CreateQuery(c.type, nullptr), D3D_OK) << c.type;
    IDirect3DQuery9* q = nullptr;
    ASSERT_EQ(device->CreateQuery(c.type, &q), D3D_OK);
    // GetDataSize tells the caller how many bytes GetData will fill, so it must match the type
    // that the query reports.
    EXPECT_EQ(q->GetDataSize(), c.size);
    q->Release();
  }
  // A type that is not supported is told apart from a bad call by D3DERR_NOTAVAILABLE.
  EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_PIPELINETIMINGS, nullptr), D3DERR_NOTAVAILABLE);

  // Occlusion: the samples that pass the depth test, of the draws in between.
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  // The depth of 0.5 decides the draws below: under the default comparison 0.2 and 0.4 are nearer
  // and pass, 0.8 is farther and fails.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  IDirect3DQuery9* occlusion = nullptr;
  ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &occlusion), D3D_OK);
  device->BeginScene();
  DrawRect(0, 0, 8, 8, 0xffffffff, 0.9f);  // outside the query
  ASSERT_EQ(occlusion->Issue(D3DISSUE_BEGIN), D3D_OK);
  // The three rectangles do not overlap, so none changes the depth that another is tested against.
  // Their areas are 10 * 10 = 100, 10 * 4 = 40 and 3 * 5 = 15, and the passing ones give 100 + 15
  // = 115.
  DrawRect(0, 0, 10, 10, 0xffffffff, 0.2f);   // 100 pass
  DrawRect(20, 20, 30, 24, 0xffffffff, 0.8f);  // 40 fail
  DrawRect(40, 40, 43, 45, 0xffffffff, 0.4f);  // 15 pass
  ASSERT_EQ(occlusion->Issue(D3DISSUE_END), D3D_OK);
  // Nearer than everything drawn before, so it passes all over its 64 x 64 area and would add 4096
  // samples if the query were still counting.
  DrawRect(0, 0, 64, 64, 0xffffffff, 0.1f);  // after it
  device->EndScene();
  DWORD samples = 0;
  // GetData is asked once, without a loop, so the result must be ready at the first flushing call.
  // An answer of S_FALSE, for a result still pending, fails the test.
  EXPECT_EQ(occlusion->GetData(&samples, sizeof samples, D3DGETDATA_FLUSH), S_OK);
  EXPECT_EQ(samples, 115u);
  occlusion->Release();

  // Timestamps grow; the frequency is their unit; event queries end only.
  IDirect3DQuery9 *t0 = nullptr, *t1 = nullptr, *frequency = nullptr;
  device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, &t0);
  device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, &t1);
  device->CreateQuery(D3DQUERYTYPE_TIMESTAMPFREQ, &frequency);
  // A timestamp marks one moment, so it has no beginning to issue.
  EXPECT_EQ(t0->Issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
  t0->Issue(D3DISSUE_END);
  t1->Issue(D3DISSUE_END);
  frequency->Issue(D3DISSUE_END);
  UINT64 a = 0, b = 0, hz = 0;
  EXPECT_EQ(t0->GetData(&a, sizeof a, D3DGETDATA_FLUSH), S_OK);
  EXPECT_EQ(t1->GetData(&b, sizeof b, D3DGETDATA_FLUSH), S_OK);
  EXPECT_EQ(frequency->GetData(&hz, sizeof hz, D3DGETDATA_FLUSH), S_OK);
  // Equal values are allowed, because both queries can end within one tick of the clock. The
  // frequency check below asks for ticks of a microsecond or finer.
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0u);
  EXPECT_GE(hz, 1000000u);
  t0->Release();
  t1->Release();
  frequency->Release();
}

// BeginEvent returns the level of the event it opens, counted from 0, and EndEvent the level of
// the one it closes, or -1 when none is open. The first line relies on that: an event left open
// earlier would make it return something else.
TEST(Perf, EventsNestAndMarkersDoNothing) {
  EXPECT_EQ(D3DPERF_EndEvent(), -1);
  EXPECT_EQ(D3DPERF_BeginEvent(0xffffffff, L"frame"), 0);
  EXPECT_EQ(D3DPERF_BeginEvent(0xffffffff, L"pass"), 1);
  D3DPERF_SetMarker(0xff00ff00, L"here");
  // The marker between the events opened no level, so the innermost event is still the one at
  // level 1.
  EXPECT_EQ(D3DPERF_EndEvent(), 1);
  EXPECT_EQ(D3DPERF_EndEvent(), 0);
  EXPECT_EQ(D3DPERF_EndEvent(), -1);
  EXPECT_EQ(D3DPERF_GetStatus(), 0u);
  EXPECT_FALSE(D3DPERF_QueryRepeatFrame());
}

// Locks work on whole blocks in compressed formats, one lock at a time for a level, and a refused
// lock gives no pointer to use. The same one-lock rule is then checked on a volume.
TEST_F(DeviceTest, LockRules) {
  IDirect3DTexture9* dxt = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt, nullptr), D3D_OK);
  D3DLOCKED_RECT whole, part;
  ASSERT_EQ(dxt->LockRect(0, &whole, nullptr, 0), D3D_OK);
  EXPECT_EQ(whole.Pitch, 4 * 8);  // a row of four 8-byte blocks
  // Locked twice: refused.
  EXPECT_EQ(dxt->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(dxt->UnlockRect(0), D3D_OK);
  EXPECT_EQ(dxt->UnlockRect(0), D3DERR_INVALIDCALL);
  struct Case {
    RECT rect;
    HRESULT result;
    int offset;  // bytes from the start, when it locks
  };
  // The offset is block row * pitch + block column * 8. The rectangle at (4, 4) starts in row 1,
  // column 1, giving 32 + 8 = 40 bytes; the one at (8, 0) starts in row 0, column 2, giving 16.
  const Case cases[] = {
      {{4, 4, 8, 8}, D3D_OK, 32 + 8},
      {{8, 0, 16, 8}, D3D_OK, 16},
      {{2, 0, 8, 4}, D3DERR_INVALIDCALL, 0},   // not on a block
      {{0, 0, 6, 4}, D3DERR_INVALIDCALL, 0},   // ends inside a block
      {{0, 0, 16, 9}, D3DERR_INVALIDCALL, 0},  // past the bottom
      {{4, 4, 4, 8}, D3DERR_INVALIDCALL, 0},   // empty
  };
  for (const Case& c : cases) {
    // Packs the left and right edges into one number for the failure message: 4 and 8 give 4008.
    SCOPED_TRACE(c.rect.left * 1000 + c.rect.right);
    HRESULT hr = dxt->LockRect(0, &part, &c.rect, 0);
    EXPECT_EQ(hr, c.result);
    if (SUCCEEDED(hr)) {
      // The lock that gave whole has ended, so its pointer serves only as a base address to
      // measure from. The check needs the level's memory to stay in place from one lock to the
      // next.
      EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), c.offset);
      // The pitch is that of the whole level, not of the rectangle, so stepping by it from any
      // block leads to the block below.
      EXPECT_EQ(part.Pitch, whole.Pitch);
      // Only a lock that succeeded is ended, since an unlock without one is an error. Without this
      // the second case would be refused as a double lock.
      dxt->UnlockRect(0);
    }
  }
  dxt->Release();

  // A block-sized texture smaller than a block: its rectangle ends at the edge.
  IDirect3DTexture9* small = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &small, nullptr), D3D_OK);
  // The right and bottom edges of 2 are not multiples of 4, but they are the level's own edges. In
  // the larger texture an edge at 6 was refused because it fell inside a block with more texels
  // beyond it.
  RECT edge{0, 0, 2, 2};
  EXPECT_EQ(small->LockRect(0, &part, &edge, 0), D3D_OK);
  small->UnlockRect(0);
  small->Release();

  // Volumes: boxes inside, one lock at a time.
  IDirect3DVolumeTexture9* volume = nullptr;
  // Volume textures are treated as optional: if the creation fails, the checks on them are
  // skipped.
  if (SUCCEEDED(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr))) {
    D3DLOCKED_BOX box, other;
    // A D3DBOX lists left, top, right, bottom, front, back. The first box spans x and y 1 to 3 and
    // z 1 to 4, up to the back of the volume; the second has its right edge at 5, past the width
    // of 4.
    D3DBOX inside{1, 1, 3, 3, 1, 4}, outside{0, 0, 5, 1, 0, 1};
    ASSERT_EQ(volume->LockBox(0, &box, &inside, 0), D3D_OK);
    // Both pitches describe the whole level, not the 2 x 2 box: 4 texels * 4 bytes = 16 a row, and
    // 16 * 4 rows = 64 a slice.
    EXPECT_EQ(box.RowPitch, 16);
    EXPECT_EQ(box.SlicePitch, 64);
    EXPECT_EQ(volume->LockBox(0, &other, nullptr, 0), D3DERR_INVALIDCALL);
    volume->UnlockBox(0);
    // The first lock was ended just above, so the refusal comes from the box and not from a lock
    // still held.
    EXPECT_EQ(volume->LockBox(0, &other, &outside, 0), D3DERR_INVALIDCALL);
    volume->Release();
  }
}

// Alpha is compared after clamping to [0, 1]: 1.5 passes EQUAL 1.0.
TEST_F(DeviceTest, AlphaTestUsesTheClampedAlpha) {
  // The shader puts out the alpha from its own constant, because a vertex colour could not carry
  // 1.5.
  IDirect3DPixelShader9* ps = PixelShader("ps_2_0\ndef c0, 1, 1, 1, 1.5\nmov oC0, c0\n");
  device->SetPixelShader(ps);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_EQUAL);
  // The reference is given in 8 bits, where 0xff stands for 1.0.
  device->SetRenderState(D3DRS_ALPHAREF, 0xff);
  // Black is what stays if the test rejects the pixel. Comparing 1.5 unclamped with 1.0 would not
  // be equal, so the white read at the end proves the clamp.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  DrawRect(0, 0, 8, 8, 0xffffffff);
  device->EndScene();
  device->SetPixelShader(nullptr);
  ps->Release();
  auto px = ReadTarget();
  EXPECT_EQ(Pixel(px, 4, 4), 0xffffffu);
}

// Instancing: the geometry once per instance (the count on stream 0), the
// instance stream read at element instance / divisor.
TEST_F(DeviceTest, InstancingRepeatsTheGeometryPerInstance) {
  // The declaration reads these four floats as one position for the vertex shader. The shader
  // copies z and rhw into the output's z and w, so rhw must be 1 here to leave x and y undivided.
  struct Corner {
    float x, y, z, rhw;
  };
  struct Instance {
    float dx;
    D3DCOLOR color;
  };
  const Corner corners[4] = {{0, 0, 0.5f, 1}, {4, 0, 0.5f, 1}, {0, 4, 0.5f, 1}, {4, 4, 0.5f, 1}};
  // Both instances share the 4 x 4 square; the second one moves 10 pixels right and is green.
  const Instance instances[2] = {{0, 0xffff0000}, {10, 0xff00ff00}};
  const WORD indices[6] = {0, 1, 2, 2, 1, 3};
  IDirect3DVertexBuffer9 *geometry = nullptr, *perInstance = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  void* p = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof corners, 0, 0, D3DPOOL_MANAGED, &geometry, nullptr), D3D_OK);
  geometry->Lock(0, 0, &p, 0);
  std::memcpy(p, corners, sizeof corners);
  geometry->Unlock();
  ASSERT_EQ(device->CreateVertexBuffer(sizeof instances, 0, 0, D3DPOOL_MANAGED, &perInstance, nullptr), D3D_OK);
  perInstance->Lock(0, 0, &p, 0);
  std::memcpy(p, instances, sizeof instances);
  perInstance->Unlock();
  ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, indices, sizeof indices);
  ib->Unlock();
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                        {1, 0, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        {1, 4, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  // Clip space from pixels: x / 32 - 1, 1 - y / 32, moved by the instance's dx.
  IDirect3DVertexShader9* vs = VertexShader(
      "vs_3_0\n"
      "def c0, 0.03125, -0.03125, -1, 1\n"
      "dcl_position v0\n"
      "dcl_texcoord v1\n"
      "dcl_color v2\n"
      "dcl_position o0\n"
      "dcl_color o1\n"
      "add r0.x, v0.x, v1.x\n"
      "mad o0.x, r0.x, c0.x, c0.z\n"
      "mad o0.y, v0.y, c0.y, c0.w\n"
      "mov o0.zw, v0\n"
      "mov o1, v2\n");
  IDirect3DPixelShader9* ps = PixelShader("ps_3_0\ndcl_color v0\nmov oC0, v0\n");
  // Stream 0 carries the geometry and its repeat count, so it cannot be marked as instance data. A
  // frequency of 0 is refused as well.
  EXPECT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetStreamSourceFreq(1, 0), D3DERR_INVALIDCALL);
  // The number joined to each flag means different things: on stream 0 it is how many instances to
  // draw, on stream 1 how many instances share one element before the stream moves on.
  ASSERT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 2), D3D_OK);
  ASSERT_EQ(device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3D_OK);
  UINT setting = 0;
  device->GetStreamSourceFreq(0, &setting);
  // The setting reads back with its flag, not just the count.
  EXPECT_EQ(setting, D3DSTREAMSOURCE_INDEXEDDATA | 2u);
  device->SetVertexDeclaration(decl);
  device->SetVertexShader(vs);
  device->SetPixelShader(ps);
  device->SetStreamSource(0, geometry, 0, sizeof(Corner));
  device->SetStreamSource(1, perInstance, 0, sizeof(Instance));
  device->SetIndices(ib);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  // The call names four vertices and two triangles, for one square. That it is drawn twice comes
  // only from the count on stream 0.
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  device->EndScene();
  auto px = ReadTarget();
  // The first square covers x 0 to 4. For the second the right edge is 4 + 10 = 14, which the
  // shader turns into 14 / 32 - 1 = -0.5625 and the 64-pixel viewport back into 14. Pixel 12 lies
  // in it, and pixel 7 in the gap between the two.
  EXPECT_EQ(Pixel(px, 2, 2), 0xff0000u);
  EXPECT_EQ(Pixel(px, 12, 2), 0x00ff00u);
  EXPECT_EQ(Pixel(px, 7, 2), 0u);
  // A frequency of 1 is ordinary drawing. The frequencies and bindings are put back before the
  // test drops its references, so the device is not left set up for instancing.
  device->SetStreamSourceFreq(0, 1);
  device->SetStreamSourceFreq(1, 1);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetVertexDeclaration(nullptr);
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetStreamSource(1, nullptr, 0, 0);
  device->SetIndices(nullptr);
  vs->Release();
  ps->Release();
  decl->Release();
  geometry->Release();
  perInstance->Release();
  ib->Release();
}

// GDI draws into a surface between GetDC and ReleaseDC; meanwhile it is locked.
TEST_F(DeviceTest, GetDcDrawsIntoTheSurface) {
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  // The 64 bytes are 16 pixels of 4 bytes. Rows are stepped by the pitch, which may be larger than
  // that.
  for (int y = 0; y < 8; ++y) std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0x20, 64);
  surface->UnlockRect();
  HDC dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), D3D_OK);
  ASSERT_NE(dc, nullptr);
  HDC second = nullptr;
  // While the DC is out, neither a second DC nor a lock may be had; both work on the same pixels.
  EXPECT_EQ(surface->GetDC(&second), D3DERR_INVALIDCALL);
  EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0x20, 0x20, 0x20));  // what the surface held
  // Three different channel values show up a mix-up of the order: GDI's RGB keeps red in the
  // lowest byte, the surface keeps blue there, and a missing swap would read back as 0xf08010.
  SetPixel(dc, 5, 2, RGB(0x10, 0x80, 0xf0));
  EXPECT_EQ(surface->ReleaseDC(dc), D3D_OK);
  EXPECT_EQ(surface->ReleaseDC(dc), D3DERR_INVALIDCALL);
  // This lock succeeds only because ReleaseDC ended the hold on the surface; the second ReleaseDC
  // was refused and changed nothing.
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + 2 * locked.Pitch);
  // The top byte is masked off because X8R8G8B8 gives it no meaning.
  EXPECT_EQ(row[5] & 0xffffff, 0x1080f0u);
  EXPECT_EQ(row[4] & 0xffffff, 0x202020u);
  surface->UnlockRect();
  surface->Release();
  // Formats GDI cannot draw into refuse.
  IDirect3DSurface9* alpha = nullptr;
  ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM, &alpha, nullptr), D3D_OK);
  EXPECT_EQ(alpha->GetDC(&dc), D3DERR_INVALIDCALL);
  alpha->Release();
}

// The 16- and 24-bit formats GDI draws into: their pixels show in the DC
// as colours and what GDI draws comes back in the format; pixels GDI did
// not touch keep their bits. A8R8G8B8 is not one of them.
TEST_F(DeviceTest, GetDcOnTheOtherFormatsGdiDrawsInto) {
  struct Case {
    D3DFORMAT format;
    UINT bytes;
    // In R5G6B5, for instance, red is the top five bits, 0xf800, and green the six below, 0x07e0.
    // The low bytes of these values are copied as they are, which relies on little-endian order.
    uint32_t red, green;  // the pixel's bits
  } cases[] = {
      {D3DFMT_R5G6B5, 2, 0xf800, 0x07e0},
      {D3DFMT_X1R5G5B5, 2, 0x7c00, 0x03e0},
      {D3DFMT_R8G8B8, 3, 0xff0000, 0x00ff00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, c.format, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * c.bytes, &c.red, c.bytes);
    surface->UnlockRect();
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), D3D_OK);
    // Full red in five bits must widen to 0xff, not to 0xf8.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0xff, 0, 0));
    SetPixel(dc, 2, 1, RGB(0, 0xff, 0));
    ASSERT_EQ(surface->ReleaseDC(dc), D3D_OK);
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Both start at zero because only two or three bytes are copied into them, and the comparison
    // takes in all four.
    uint32_t left = 0, right = 0;
    // Row 1 again: pixel 1 was only read through the DC and must keep its bits, pixel 2 was set to
    // green.
    std::memcpy(&left, static_cast<uint8_t*>(locked.pBits) + locked.Pitch + 1 * c.bytes, c.bytes);
    std::memcpy(&right, static_cast<uint8_t*>(locked.pBits) + locked.Pitch + 2 * c.bytes, c.bytes);
    EXPECT_EQ(left, c.red);
    EXPECT_EQ(right, c.green);
    surface->UnlockRect();
    surface->Release();
  }
  IDirect3DSurface9* argb = nullptr;
  ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &argb, nullptr), D3D_OK);
  HDC dc = nullptr;
  EXPECT_EQ(argb->GetDC(&dc), D3DERR_INVALIDCALL);
  argb->Release();
}

// The scan line runs over the display's rows and reads 0 in the blank.
TEST_F(DeviceTest, GetRasterStatusFollowsTheRefresh) {
  D3DCAPS9 caps;
  device->GetDeviceCaps(&caps);
  EXPECT_TRUE(caps.Caps & D3DCAPS_READ_SCANLINE);
  D3DDISPLAYMODE mode;
  d3d->GetAdapterDisplayMode(0, &mode);
  bool blank = false, rows = false;
  UINT first = 0;
  bool moved = false;
  // Polls until it has seen the blank, a visible row and a change of row. The limit of 20000 turns
  // a scan line that stands still into a failure instead of an endless loop.
  for (int i = 0; i < 20000 && !(blank && rows && moved); ++i) {
    D3DRASTER_STATUS status{};
    ASSERT_EQ(device->GetRasterStatus(0, &status), D3D_OK);
    if (status.InVBlank) {
      EXPECT_EQ(status.ScanLine, 0u);
      blank = true;
    } else {
      EXPECT_LT(status.ScanLine, mode.Height);
      // Remembers the first visible row, so that any later row that differs counts as movement,
      // including a smaller one after the next blank.
      if (!rows) first = status.ScanLine;
      moved = moved || status.ScanLine != first;
      rows = true;
    }
    // One sleep in every 100 polls makes up to 200 sleeps in all, which stretches the polling over
    // several refreshes without skipping whole frames between polls.
    if (i % 100 == 99) Sleep(1);
  }
  EXPECT_TRUE(blank);
  EXPECT_TRUE(rows && moved);
  // Swap chain 1 does not exist, so the call is refused with a valid pointer as well as with null.
  EXPECT_EQ(device->GetRasterStatus(1, nullptr), D3DERR_INVALIDCALL);
  D3DRASTER_STATUS status;
  EXPECT_EQ(device->GetRasterStatus(1, &status), D3DERR_INVALIDCALL);
}

// ProcessVertices writes the vertex stage's screen positions and colours
// into a buffer of pretransformed vertices.
TEST_F(DeviceTest, ProcessVerticesWritesScreenVertices) {
  struct In {
    float x, y, z;
    D3DCOLOR color;
  } in[3] = {{0, 0, 0.5f, 0xff102030}, {-1, 1, 0.25f, 0xff405060}, {0.5f, -0.5f, 1, 0xff708090}};
  struct Out {
    float x, y, z, rhw;
    D3DCOLOR color;
  };
  // With all three matrices the identity and w = 1, the input positions are already in clip space,
  // and only the viewport changes them.
  D3DMATRIX id{};
  id._11 = id._22 = id._33 = id._44 = 1.0f;
  device->SetTransform(D3DTS_WORLD, &id);
  device->SetTransform(D3DTS_VIEW, &id);
  device->SetTransform(D3DTS_PROJECTION, &id);
  IDirect3DVertexBuffer9 *source = nullptr, *dest = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof in, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_SYSTEMMEM, &source, nullptr),
            D3D_OK);
  void* p = nullptr;
  source->Lock(0, 0, &p, 0);
  std::memcpy(p, in, sizeof in);
  source->Unlock();
  ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Out), 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_SYSTEMMEM, &dest,
                                       nullptr),
            D3D_OK);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->SetStreamSource(0, source, 0, sizeof(In));
  // Vertices 0 to 3 are asked of a source that holds three, and would go to places 1 to 4 of a
  // destination that has room for four, 0 to 3.
  EXPECT_EQ(device->ProcessVertices(0, 1, 4, dest, nullptr, 0), D3DERR_INVALIDCALL);  // past the end
  // Source vertices 1 and 2 go to destination places 1 and 2; place 0 is left out on purpose for
  // the check below.
  ASSERT_EQ(device->ProcessVertices(1, 1, 2, dest, nullptr, 0), D3D_OK);
  device->SetStreamSource(0, nullptr, 0, 0);
  Out* out = nullptr;
  ASSERT_EQ(dest->Lock(0, 0, reinterpret_cast<void**>(&out), D3DLOCK_READONLY), D3D_OK);
  // Neither the refused call nor the good one may write here, so the new buffer's zero is still
  // found.
  EXPECT_EQ(out[0].color, 0u);  // untouched
  // The 64 x 64 viewport maps x to (x + 1) * 32 and y to (1 - y) * 32. So (-1, 1) lands at (0, 0),
  // and (0.5, -0.5) at (48, 48).
  EXPECT_FLOAT_EQ(out[1].x, 0.0f);
  EXPECT_FLOAT_EQ(out[1].y, 0.0f);
  EXPECT_FLOAT_EQ(out[1].z, 0.25f);
  EXPECT_FLOAT_EQ(out[1].rhw, 1.0f);
  EXPECT_EQ(out[1].color, 0xff405060u);
  EXPECT_FLOAT_EQ(out[2].x, 48.0f);
  EXPECT_FLOAT_EQ(out[2].y, 48.0f);
  EXPECT_EQ(out[2].color, 0xff708090u);
  dest->Unlock();
  source->Release();
  dest->Release();
}

// vs_3_0 reads textures bound to the vertex samplers.
TEST_F(DeviceTest, VertexShadersReadTextures) {
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE,
                                   D3DFMT_A32B32G32R32F),
            D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  // The two texels differ, green on the left and red on the right, so the final colour tells which
  // one the vertex shader read.
  static_cast<uint32_t*>(locked.pBits)[0] = 0xff00ff00;
  static_cast<uint32_t*>(locked.pBits)[1] = 0xffff0000;
  texture->UnlockRect(0);
  ASSERT_EQ(device->SetTexture(D3DVERTEXTEXTURESAMPLER0, texture), D3D_OK);
  // texldl takes u and v from c0.xy and the mip level from c0.w, here 0; the level is explicit
  // because a vertex shader has no neighbouring pixels to derive it from. In a texture two texels
  // wide u = 0.75 is the centre of the second.
  IDirect3DVertexShader9* vs = VertexShader(
      "vs_3_0\n"
      "def c0, 0.75, 0.5, 0, 0\n"
      "dcl_position v0\n"
      "dcl_2d s0\n"
      "dcl_position o0\n"
      "dcl_color o1\n"
      "mov o0, v0\n"
      "texldl o1, c0, s0\n");
  IDirect3DPixelShader9* ps = PixelShader("ps_3_0\ndcl_color v0\nmov oC0, v0\n");
  device->SetVertexShader(vs);
  device->SetPixelShader(ps);
  struct P {
    // The corners are in clip space, which the shader passes on unchanged, so the strip covers the
    // whole target. All four vertices fetch the same texel, so the colour is even across it.
    float x, y, z;
  } quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
  device->SetFVF(D3DFVF_XYZ);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  device->EndScene();
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
  vs->Release();
  ps->Release();
  texture->Release();
  auto px = ReadTarget();
  EXPECT_EQ(Pixel(px, 32, 32), 0xff0000u);  // the texel at u = 0.75
}

// Null pointers where the platform expects memory: D3DERR_INVALIDCALL, no crash.
TEST_F(DeviceTest, NullPointersAreRefused) {
  const HRESULT bad = D3DERR_INVALIDCALL;
  EXPECT_EQ(device->SetVertexShaderConstantF(0, nullptr, 1), bad);
  EXPECT_EQ(device->GetVertexShaderConstantF(0, nullptr, 1), bad);
  EXPECT_EQ(device->SetPixelShaderConstantF(0, nullptr, 1), bad);
  EXPECT_EQ(device->GetPixelShaderConstantI(0, nullptr, 1), bad);
  EXPECT_EQ(device->SetVertexShaderConstantB(0, nullptr, 1), bad);
  EXPECT_EQ(device->SetClipPlane(0, nullptr), bad);
  EXPECT_EQ(device->GetClipPlane(0, nullptr), bad);
  EXPECT_EQ(device->SetMaterial(nullptr), bad);
  EXPECT_EQ(device->GetMaterial(nullptr), bad);
  EXPECT_EQ(device->SetLight(0, nullptr), bad);
  EXPECT_EQ(device->GetLightEnable(0, nullptr), bad);
  EXPECT_EQ(device->SetViewport(nullptr), bad);
  EXPECT_EQ(device->GetRenderState(D3DRS_ZENABLE, nullptr), bad);
  EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, nullptr), bad);
  EXPECT_EQ(device->GetSamplerState(0, D3DSAMP_MINFILTER, nullptr), bad);
  EXPECT_EQ(device->GetTexture(0, nullptr), bad);
  EXPECT_EQ(device->GetIndices(nullptr), bad);
  EXPECT_EQ(device->GetVertexShader(nullptr), bad);
  EXPECT_EQ(device->GetPixelShader(nullptr), bad);
  EXPECT_EQ(device->GetVertexDeclaration(nullptr), bad);
  EXPECT_EQ(device->SetScissorRect(nullptr), bad);
  EXPECT_EQ(device->GetScissorRect(nullptr), bad);
  EXPECT_EQ(device->CreateStateBlock(D3DSBT_ALL, nullptr), bad);
  EXPECT_EQ(device->SetClipStatus(nullptr), bad);
  EXPECT_EQ(device->GetClipStatus(nullptr), bad);
  EXPECT_EQ(device->GetDirect3D(nullptr), bad);
  EXPECT_EQ(device->GetDisplayMode(0, nullptr), bad);
  EXPECT_EQ(device->GetCreationParameters(nullptr), bad);
  EXPECT_EQ(device->GetSwapChain(0, nullptr), bad);
  EXPECT_EQ(device->GetDepthStencilSurface(nullptr), bad);
  EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3D_OK);  // asks whether the type exists
  EXPECT_EQ(device->CreateVertexShader(nullptr, nullptr), bad);
  EXPECT_EQ(device->CreatePixelShader(nullptr, nullptr), bad);
  EXPECT_EQ(device->StretchRect(nullptr, nullptr, nullptr, nullptr, D3DTEXF_NONE), bad);
  EXPECT_EQ(device->UpdateSurface(nullptr, nullptr, nullptr, nullptr), bad);
  EXPECT_EQ(device->UpdateTexture(nullptr, nullptr), bad);
  EXPECT_EQ(device->GetRenderTargetData(nullptr, nullptr), bad);
  EXPECT_EQ(device->GetFrontBufferData(0, nullptr), bad);
  EXPECT_EQ(device->ColorFill(nullptr, nullptr, 0), bad);
  EXPECT_EQ(device->SetCursorProperties(0, 0, nullptr), bad);
  EXPECT_EQ(device->CreateAdditionalSwapChain(nullptr, nullptr), bad);
  EXPECT_EQ(device->ProcessVertices(0, 0, 1, nullptr, nullptr, 0), bad);
  // The draws are made inside a scene, so their refusal is due to the null vertices or indices and
  // not to a missing BeginScene.
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 16), bad);
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, nullptr, D3DFMT_INDEX16, nullptr, 16), bad);
  device->EndScene();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  EXPECT_EQ(texture->GetSurfaceLevel(0, nullptr), bad);
  EXPECT_EQ(texture->GetLevelDesc(0, nullptr), bad);
  EXPECT_EQ(texture->LockRect(0, nullptr, nullptr, 0), bad);
  EXPECT_EQ(texture->GetDevice(nullptr), bad);
  EXPECT_EQ(texture->GetPrivateData(kDataGuid, nullptr, nullptr), bad);
  // QueryInterface answers in the COM manner, with E_POINTER rather than a Direct3D error.
  EXPECT_EQ(texture->QueryInterface(IID_IDirect3DTexture9, nullptr), E_POINTER);
  texture->Release();
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  EXPECT_EQ(vb->Lock(0, 0, nullptr, 0), bad);
  EXPECT_EQ(vb->GetDesc(nullptr), bad);
  vb->Release();
  IDirect3DQuery9* query = nullptr;
  ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
  query->Issue(D3DISSUE_END);
  // Null is allowed here because the size is 0: the call asks only whether the event has been
  // reached, and wants no data.
  EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), S_OK);
  query->Release();
}
