/*
 * Checks that HRESULT codes map to their symbolic names, and that the trace call writes one
 * formatted line to stderr and hands back the code it was given.
 */
#include <d3dx9.h>
#include <dxerr9.h>

#include <gtest/gtest.h>

TEST(DxErr, NamesTheDirect3DAndCommonCodes) {
  EXPECT_STREQ(DXGetErrorString9A(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_STREQ(DXGetErrorString9A(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  EXPECT_STREQ(DXGetErrorString9A(E_OUTOFMEMORY), "E_OUTOFMEMORY");
  EXPECT_STREQ(DXGetErrorString9A(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
  EXPECT_STREQ(DXGetErrorString9A((HRESULT)0x82000001), "Unknown");
  EXPECT_EQ((unsigned)D3DERR_DEVICELOST, 0x88760868u);
  EXPECT_EQ((unsigned)D3DERR_INVALIDCALL, 0x8876086Cu);
}

TEST(DxErr, TraceWritesFileLineCodeNameAndMessageOnOneLine) {
  // Capture has to start before the trace call, since just the stderr output between the two
  // capture calls reaches the string.
  testing::internal::CaptureStderr();
  HRESULT hr = DXTraceA("main", 42, D3DERR_NOTAVAILABLE, "Load BG", FALSE);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(hr, D3DERR_NOTAVAILABLE);
  EXPECT_EQ(out, "main(42): 0x8876086A (D3DERR_NOTAVAILABLE): Load BG\n");
}
