#include <d3dx9.h>
#include <dxerr9.h>

#include <d3dx9xof.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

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

// Every D3DERR_, D3DXERR_ and D3DXFERR_ code that the platform's headers
// define has its own name and a description; the headers are read here so
// that a code added to them later is covered too.
TEST(DxErr, KnowsEveryCodeOfTheHeaders) {
  std::string include = std::string(FIXTURES_DIR) + "/../../platform/include/";
  int found = 0;
  for (const char* header : {"d3d9.h", "d3dx9.h", "d3dx9xof.h"}) {
    std::ifstream f(include + header);
    ASSERT_TRUE(f) << include + header;
    std::string line;
    // "#define D3DERR_X MAKE_D3DHRESULT(2152)", "  D3DXERR_X = MAKE_DDHRESULT(2900),",
    // "#define D3DXFERR_X MAKE_HRESULT(1, _FACD3DXF, 900)": facility 0x876 and a code.
    std::regex code("(D3DERR_|D3DXERR_|D3DXFERR_)(\\w+)\\W.*MAKE_\\w*HRESULT\\((?:1, _FACD3DXF, )?(\\d+)\\)");
    while (std::getline(f, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, code)) continue;
      std::string name = m[1].str() + m[2].str();
      HRESULT hr = (HRESULT)(0x88760000u | (unsigned)std::stoi(m[3].str()));
      EXPECT_STREQ(DXGetErrorString9A(hr), name.c_str());
      EXPECT_STRNE(DXGetErrorDescription9A(hr), "n/a") << name;
      ++found;
    }
  }
  EXPECT_GE(found, 22 + 9 + 18);
  // The two a missing or broken map.x gives.
  EXPECT_STREQ(DXGetErrorString9A((HRESULT)0x88760390), "D3DXFERR_PARSEERROR");
  EXPECT_STREQ(DXGetErrorString9A((HRESULT)0x8876038C), "D3DXFERR_BADFILETYPE");
}
