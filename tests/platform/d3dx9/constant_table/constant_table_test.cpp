// ID3DXConstantTable over a table written with every kind of constant:
// matrices by rows and by columns, arrays (one trimmed by the compiler),
// an array of structs, int and bool registers, a sampler; values set
// through the layer's device and read back from its registers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "d3dbc/writer.h"

namespace {

using winlin::sh::CtabConstant;
using winlin::sh::CtabType;

// Writes a constant table by hand, wraps it in a minimal shader and checks what D3DX makes of it.
// Type and Constant fill the descriptions, Shader encodes them into tokens, and the fixture parses
// those and marks the device's float registers. Tests then set values by name or handle and
// compare whole registers, so both the conversion and the place of each write are checked. The
// last test stands apart: it compiles real source and needs no device.
CtabType Type(WORD cls, WORD type, WORD rows, WORD columns, WORD elements = 1) {
  CtabType t;
  t.typeClass = cls;
  t.type = type;
  t.rows = rows;
  t.columns = columns;
  t.elements = elements;
  return t;
}

CtabConstant Constant(const char* name, WORD set, WORD reg, WORD count, CtabType type) {
  CtabConstant c;
  c.name = name;
  c.registerSet = set;
  c.registerIndex = reg;
  // May be less than the type would fill; the constant then owns only these registers.
  c.registerCount = count;
  c.type = std::move(type);
  return c;
}

// A vs_3_0 token stream holding only the table.
std::vector<DWORD> Shader() {
  winlin::sh::ConstantTableDesc table;
  table.creator = "test";
  table.version = 0xFFFE0300;
  table.target = "vs_3_0";
  // Seven columns are the 3 + 4 floats of the members. Each member still takes a whole register,
  // so one element spans two and the array of two spans four.
  CtabType light = Type(D3DXPC_STRUCT, D3DXPT_VOID, 1, 7, 2);
  light.members.push_back({"dir", Type(D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3)});
  light.members.push_back({"colour", Type(D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4)});
  // Float registers are handed out without gaps: mCol 0-3, mRow 4-7, arr 8-10, lights 11-14,
  // trimmed 15-20, fl 21. A write that runs too far therefore lands in the next constant. The
  // tests' expected register numbers depend on this layout.
  table.constants = {
      Constant("mCol", D3DXRS_FLOAT4, 0, 4, Type(D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4)),
      Constant("mRow", D3DXRS_FLOAT4, 4, 4, Type(D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 3)),
      Constant("arr", D3DXRS_FLOAT4, 8, 3, Type(D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 3)),
      Constant("lights", D3DXRS_FLOAT4, 11, 4, light),
      Constant("trimmed", D3DXRS_FLOAT4, 15, 6, Type(D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 2)),
      Constant("fl", D3DXRS_FLOAT4, 21, 1, Type(D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1)),
      Constant("counts", D3DXRS_INT4, 2, 1, Type(D3DXPC_VECTOR, D3DXPT_INT, 1, 4)),
      Constant("flags", D3DXRS_BOOL, 1, 3, Type(D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 3)),
      Constant("tex", D3DXRS_SAMPLER, 2, 1, Type(D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1)),
  };
  std::vector<DWORD> tokens = {0xFFFE0300};
  const std::vector<DWORD> payload = winlin::sh::EncodeConstantTable(table);
  // The comment token carries the payload's length in DWORDs, not bytes, and does not count
  // itself. A wrong length would make a reader miss the end token that follows.
  tokens.push_back(D3DSIO_COMMENT | (DWORD(payload.size()) << D3DSI_COMMENTSIZE_SHIFT));
  tokens.insert(tokens.end(), payload.begin(), payload.end());
  tokens.push_back(0x0000FFFF);
  return tokens;
}

class ConstantTable : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = pp.BackBufferHeight = 8;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t(0x1000));
    pp.Windowed = TRUE;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
    // Kept for the whole test: the shader helpers return pointers into these tokens.
    tokens_ = Shader();
    ASSERT_EQ(D3DXGetShaderConstantTable(tokens_.data(), &table_), D3D_OK);
    // Fills registers 0 to 31 with -9, a value that no test sets, so a register that was left
    // alone can be told from one written with zero.
    const std::vector<float> marks(32 * 4, -9.0f);
    device_->SetVertexShaderConstantF(0, marks.data(), 32);
  }
  void TearDown() override {
    if (table_) table_->Release();
    if (device_) {
      // The count must reach zero, so the table is released first and no test may leave a
      // reference to the device behind.
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) d3d_->Release();
  }
  std::vector<float> F(UINT reg, UINT count = 1) {
    // A float register has four components, so F(8, 3) returns twelve values.
    std::vector<float> out(count * 4);
    device_->GetVertexShaderConstantF(reg, out.data(), count);
    return out;
  }
  std::vector<int> I(UINT reg) {
    std::vector<int> out(4);
    device_->GetVertexShaderConstantI(reg, out.data(), 1);
    return out;
  }
  std::vector<BOOL> B(UINT reg, UINT count) {
    // Bool registers hold one value each, unlike the four of float and int registers.
    std::vector<BOOL> out(count);
    device_->GetVertexShaderConstantB(reg, out.data(), count);
    return out;
  }
  D3DXCONSTANT_DESC Desc(const char* name) {
    D3DXCONSTANT_DESC d = {};
    // Room for one description going in, the number found coming out. The name may also be a path
    // such as "lights[1].colour".
    UINT n = 1;
    EXPECT_EQ(table_->GetConstantDesc(table_->GetConstantByName(nullptr, name), &d, &n), D3D_OK) << name;
    return d;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  std::vector<DWORD> tokens_;
  ID3DXConstantTable* table_ = nullptr;
};

D3DXMATRIX Counting() {
  D3DXMATRIX m;
  // Row r, column c holds 4r + c + 1, so the first row is 1 2 3 4 and the first column 1 5 9 13; a
  // swap of the two shows at once.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = float(i + 1);
  return m;
}

// Column-major matrices take a register a column, row-major ones a row;
// the transposing setters swap them.
TEST_F(ConstantTable, MatricesByRowsAndByColumns) {
  const D3DXMATRIX m = Counting();
  ASSERT_EQ(table_->SetMatrix(device_, "mCol", &m), D3D_OK);
  EXPECT_EQ(F(0, 4), (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
  ASSERT_EQ(table_->SetMatrix(device_, "mRow", &m), D3D_OK);
  // The type has three columns, so the matrix's fourth is dropped and the last component is
  // written as 0, not left at -9.
  EXPECT_EQ(F(4, 4), (std::vector<float>{1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 0}));
  ASSERT_EQ(table_->SetMatrixTranspose(device_, "mCol", &m), D3D_OK);
  EXPECT_EQ(F(0, 2), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  const D3DXMATRIX* pointers[1] = {&m};
  ASSERT_EQ(table_->SetMatrixTransposePointerArray(device_, "mRow", pointers, 1), D3D_OK);
  // The first row of the transpose is 1 5 9 13, cut to the three columns of the type.
  EXPECT_EQ(F(4), (std::vector<float>{1, 5, 9, 0}));
}

// Elements have their own handles and registers; a trimmed array has
// registers only for what the shader uses, and nothing past them is written.
TEST_F(ConstantTable, ArraysAndTheirElements) {
  const D3DXVECTOR4 v[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  ASSERT_EQ(table_->SetVectorArray(device_, "arr", v, 3), D3D_OK);
  EXPECT_EQ(F(8, 3), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  D3DXHANDLE arr = table_->GetConstantByName(nullptr, "arr");
  D3DXHANDLE second = table_->GetConstantElement(arr, 1);
  ASSERT_NE(second, nullptr);
  // The array has elements 0 to 2; an index past the end gives a null handle.
  EXPECT_EQ(table_->GetConstantElement(arr, 3), nullptr);
  D3DXCONSTANT_DESC d;
  UINT n = 1;
  table_->GetConstantDesc(second, &d, &n);
  // The array starts at register 8 and each element takes one, so element 1 is at 9.
  EXPECT_EQ(d.RegisterIndex, 9u);
  EXPECT_EQ(d.RegisterCount, 1u);
  EXPECT_EQ(d.Elements, 1u);
  EXPECT_EQ(Desc("arr[2]").RegisterIndex, 10u);
  const D3DXVECTOR4 one(-1, -2, -3, -4);
  ASSERT_EQ(table_->SetVector(device_, second, &one), D3D_OK);
  // Setting through an element's handle changes register 9 and leaves its neighbours as they were.
  EXPECT_EQ(F(8, 3), (std::vector<float>{1, 2, 3, 4, -1, -2, -3, -4, 9, 10, 11, 12}));

  // Two 4x4 matrices would need eight registers, but the constant has six, 15 to 20. The call
  // still succeeds.
  const D3DXMATRIX ms[2] = {Counting(), Counting()};
  ASSERT_EQ(table_->SetMatrixArray(device_, "trimmed", ms, 2), D3D_OK);
  EXPECT_EQ(F(19, 2), (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14}));  // element 1's first two columns
  // Register 21 is where element 1's third column would have gone.
  EXPECT_EQ(F(21), (std::vector<float>{-9, -9, -9, -9}));                 // "fl" untouched
  // Element 0 takes four of the six registers, which leaves two for element 1, starting at 15 + 4
  // = 19.
  EXPECT_EQ(Desc("trimmed[1]").RegisterCount, 2u);
  EXPECT_EQ(Desc("trimmed[1]").RegisterIndex, 19u);
}

// An array of structs: members in turn, each in its own registers.
TEST_F(ConstantTable, StructsSpreadOverTheirMembers) {
  EXPECT_EQ(Desc("lights").StructMembers, 2u);
  // 11 for the start, 2 to pass element 0, 1 to pass dir: register 14.
  EXPECT_EQ(Desc("lights[1].colour").RegisterIndex, 14u);
  EXPECT_EQ(Desc("lights[0].dir").Columns, 3u);
  const float values[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  ASSERT_EQ(table_->SetFloatArray(device_, "lights", values, 14), D3D_OK);
  // The source floats are packed, 3 + 4 for each element, while registers are not: dir takes three
  // and has its last component zeroed, and colour starts in the next register.
  EXPECT_EQ(F(11, 4), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 0, 11, 12, 13, 14}));
  const D3DXVECTOR4 c(0.5f, 0.25f, 0.125f, 1);
  ASSERT_EQ(table_->SetVector(device_, table_->GetConstantByName(nullptr, "lights[0].colour"), &c), D3D_OK);
  EXPECT_EQ(F(12), (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
}

// Values become what the registers hold: ints as floats in float
// registers, floats rounded in int registers, anything non-zero TRUE.
TEST_F(ConstantTable, ConversionsIntoFloatIntAndBoolRegisters) {
  const float f[4] = {1.4f, 2.5f, -2.5f, 7.9f};
  ASSERT_EQ(table_->SetFloatArray(device_, "counts", f, 4), D3D_OK);
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would give
  // 2 and -2.
  EXPECT_EQ(I(2), (std::vector<int>{1, 3, -3, 8}));
  const INT n[4] = {5, -6, 7, 1 << 30};
  ASSERT_EQ(table_->SetIntArray(device_, "counts", n, 4), D3D_OK);
  EXPECT_EQ(I(2), (std::vector<int>{5, -6, 7, 1 << 30}));
  ASSERT_EQ(table_->SetBool(device_, "counts", TRUE), D3D_OK);
  EXPECT_EQ(I(2)[0], 1);
  const D3DXVECTOR4 v(9.6f, 0, 0, -1.2f);
  ASSERT_EQ(table_->SetVector(device_, "counts", &v), D3D_OK);
  EXPECT_EQ(I(2), (std::vector<int>{10, 0, 0, -1}));

  const BOOL b[3] = {TRUE, FALSE, 5};
  ASSERT_EQ(table_->SetBoolArray(device_, "flags", b, 3), D3D_OK);
  // 5 reads back as exactly TRUE, so values are reduced to 0 or 1.
  EXPECT_EQ(B(1, 3), (std::vector<BOOL>{TRUE, FALSE, TRUE}));
  const float bf[3] = {0.0f, 0.5f, -1.0f};
  ASSERT_EQ(table_->SetFloatArray(device_, "flags", bf, 3), D3D_OK);
  // 0.5 counts as true, so the float is compared with zero and not first cut to an integer.
  EXPECT_EQ(B(1, 3), (std::vector<BOOL>{FALSE, TRUE, TRUE}));
  // Element 2 of flags lives in bool register 1 + 2 = 3; the other two keep their values.
  ASSERT_EQ(table_->SetInt(device_, table_->GetConstantElement(table_->GetConstantByName(nullptr, "flags"), 2), 0), D3D_OK);
  EXPECT_EQ(B(1, 3), (std::vector<BOOL>{FALSE, TRUE, FALSE}));

  ASSERT_EQ(table_->SetInt(device_, "fl", 7), D3D_OK);
  EXPECT_EQ(F(21)[0], 7.0f);
  ASSERT_EQ(table_->SetBool(device_, "fl", 3), D3D_OK);
  // A BOOL of 3 becomes 1.0, not 3.0: it is reduced to true before the conversion, unlike the int
  // 7 above.
  EXPECT_EQ(F(21)[0], 1.0f);
  // SetValue takes raw bytes and their size; here four bytes supply just the first component.
  const INT raw = 12;
  ASSERT_EQ(table_->SetValue(device_, "counts", &raw, sizeof raw), D3D_OK);
  EXPECT_EQ(I(2)[0], 12);

  // A sampler has no value to set. Its register number is what GetSamplerIndex returns, and a
  // constant that is no sampler gives UINT(-1).
  EXPECT_EQ(table_->SetFloat(device_, "tex", 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(table_->GetSamplerIndex(table_->GetConstantByName(nullptr, "tex")), 2u);
  EXPECT_EQ(table_->GetSamplerIndex(table_->GetConstantByName(nullptr, "fl")), UINT(-1));
}

// The shader helpers over the same token stream.
TEST_F(ConstantTable, ShaderSizeCommentsAndSamplers) {
  // The size is in bytes and includes the version and end tokens.
  EXPECT_EQ(D3DXGetShaderSize(tokens_.data()), tokens_.size() * 4);
  LPCVOID data = nullptr;
  UINT size = 0;
  ASSERT_EQ(D3DXFindShaderComment(tokens_.data(), MAKEFOURCC('C', 'T', 'A', 'B'), &data, &size), D3D_OK);
  // The data starts after the version, the comment token and the four-character tag, which is
  // three DWORDs in. Those three and the end token are the four taken off the size.
  EXPECT_EQ(data, tokens_.data() + 3);
  EXPECT_EQ(size, (tokens_.size() - 4) * 4);
  // S_FALSE is a success code, so a caller that tests only for failure would miss that nothing was
  // found; the pointer is reset to null.
  EXPECT_EQ(D3DXFindShaderComment(tokens_.data(), MAKEFOURCC('N', 'O', 'N', 'E'), &data, &size), S_FALSE);
  EXPECT_EQ(data, nullptr);

  LPCSTR names[16] = {};
  UINT count = 0;
  ASSERT_EQ(D3DXGetShaderSamplers(tokens_.data(), names, &count), D3D_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(names[0], "tex");
  const char* begin = reinterpret_cast<const char*>(tokens_.data());
  // The names are not copies, so they last only as long as the token stream.
  EXPECT_TRUE(names[0] > begin && names[0] < begin + tokens_.size() * 4);  // inside the shader
  // Without an array for the names, only the count is returned.
  ASSERT_EQ(D3DXGetShaderSamplers(tokens_.data(), nullptr, &count), D3D_OK);
  EXPECT_EQ(count, 1u);

  ID3DXConstantTable* ex = nullptr;
  ASSERT_EQ(D3DXGetShaderConstantTableEx(tokens_.data(), D3DXCONSTTABLE_LARGEADDRESSAWARE, &ex), D3D_OK);
  D3DXCONSTANTTABLE_DESC desc;
  ex->GetDesc(&desc);
  // One for each entry of the table that Shader builds.
  EXPECT_EQ(desc.Constants, 9u);
  EXPECT_STREQ(desc.Creator, "test");
  ex->Release();
}

// Input and output semantics of a compiled vertex shader.
TEST(ShaderSemantics, InputsAndOutputsOfACompiledShader) {
  const char* source =
      "float4x4 m;\n"
      "void main(float4 p : POSITION, float2 t : TEXCOORD1, out float4 o : POSITION, out float4 c : COLOR0)\n"
      "{ o = mul(p, m); c = float4(t, 0, 1); }\n";
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  // On failure the compiler's messages are printed, if it gave a buffer for them.
  ASSERT_EQ(D3DXCompileShader(source, UINT(std::strlen(source)), nullptr, nullptr, "main", "vs_3_0", 0, &code, &errors,
                              nullptr),
            D3D_OK)
      << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
  D3DXSEMANTIC in[MAXD3DDECLLENGTH] = {}, out[MAXD3DDECLLENGTH] = {};
  UINT inCount = 0, outCount = 0;
  ASSERT_EQ(D3DXGetShaderInputSemantics(tokens, in, &inCount), D3D_OK);
  ASSERT_EQ(D3DXGetShaderOutputSemantics(tokens, out, &outCount), D3D_OK);
  // The input semantics come back in the order of the parameters, POSITION before TEXCOORD1, with
  // the number split off as the usage index.
  ASSERT_EQ(inCount, 2u);
  EXPECT_EQ(in[0].Usage, UINT(D3DDECLUSAGE_POSITION));
  EXPECT_EQ(in[1].Usage, UINT(D3DDECLUSAGE_TEXCOORD));
  EXPECT_EQ(in[1].UsageIndex, 1u);
  ASSERT_EQ(outCount, 2u);
  EXPECT_EQ(out[0].Usage, UINT(D3DDECLUSAGE_POSITION));
  EXPECT_EQ(out[1].Usage, UINT(D3DDECLUSAGE_COLOR));
  // The size found by walking the tokens equals the buffer's, so nothing follows the end token.
  EXPECT_EQ(D3DXGetShaderSize(tokens), code->GetBufferSize());
  code->Release();
  if (errors) errors->Release();
}

}  // namespace
