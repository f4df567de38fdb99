// Constant tables built by hand the way a broken or hostile file would be:
// regression inputs from fuzzing, kept in tests/fuzz/regressions/bytecode
// (the fuzz targets replay them too).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <d3dx9.h>

namespace {

std::vector<DWORD> Shader(const std::string& name) {
  std::ifstream in(std::string(FIXTURES_DIR) + "/../fuzz/regressions/bytecode/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<DWORD> tokens(bytes.size() / 4);
  std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
  return tokens;
}

// A constant with a default value but no registers: it has no default to
// copy and no values to set.
TEST(ConstantTableFiles, DefaultValueWithoutRegistersIsEmpty) {
  const std::vector<DWORD> tokens = Shader("ctab_default_no_registers.vso");
  ID3DXConstantTable* table = nullptr;
  ASSERT_EQ(D3DXGetShaderConstantTable(tokens.data(), &table), D3D_OK);
  D3DXCONSTANT_DESC desc;
  UINT count = 1;
  ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, "c"), &desc, &count), D3D_OK);
  EXPECT_EQ(desc.RegisterCount, 0u);
  EXPECT_EQ(desc.DefaultValue, nullptr);
  table->Release();
}

// A struct whose members are the struct itself: a few hundred bytes that
// would expand without end are refused.
TEST(ConstantTableFiles, SelfReferringTypesAreInvalidData) {
  const std::vector<DWORD> tokens = Shader("ctab_self_member.vso");
  ID3DXConstantTable* table = nullptr;
  EXPECT_EQ(D3DXGetShaderConstantTable(tokens.data(), &table), D3DXERR_INVALIDDATA);
  EXPECT_EQ(table, nullptr);
}

// 65535 structs of two arrays of 65535 vectors: more constants, elements
// and members than any register file holds.
TEST(ConstantTableFiles, ArraysBeyondTheRegisterFileAreInvalidData) {
  const std::vector<DWORD> tokens = Shader("ctab_nested_arrays.vso");
  ID3DXConstantTable* table = nullptr;
  EXPECT_EQ(D3DXGetShaderConstantTable(tokens.data(), &table), D3DXERR_INVALIDDATA);
  EXPECT_EQ(table, nullptr);
}

}  // namespace
