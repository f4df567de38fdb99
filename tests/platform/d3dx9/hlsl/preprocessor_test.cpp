// The preprocessor through the D3DX entry points: macros, conditionals,
// includes through an ID3DXInclude or beside the including file, #line.
#include <map>

#include "harness.h"

namespace hlsltest {
namespace {

// Returns the preprocessed text as a single line, or "<failed>" when the call fails. Messages are
// copied to errors when the caller passes it, and a run without messages leaves that string as it
// was.
std::string Preprocess(const std::string& src, const D3DXMACRO* macros = nullptr, ID3DXInclude* inc = nullptr,
                       std::string* errors = nullptr) {
  ID3DXBuffer* text = nullptr;
  ID3DXBuffer* err = nullptr;
  HRESULT hr = D3DXPreprocessShader(src.c_str(), UINT(src.size()), macros, inc, &text, &err);
  if (err) {
    if (errors) *errors = static_cast<const char*>(err->GetBufferPointer());
    err->Release();
  }
  if (FAILED(hr)) return "<failed>";
  std::string out = static_cast<const char*>(text->GetBufferPointer());
  text->Release();
  // Drop the #line markers and spacing for comparison.
  std::string flat;
  // A last line without a newline ends at out.size(), and at then moves past the end and stops the
  // loop.
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    // rfind with position 0 matches only at the start of the line, so it works as a prefix test.
    // The kept lines are joined by one space, which lets a test ignore how many blank lines the
    // directives leave behind.
    if (line.rfind("#line", 0) != 0 && !line.empty()) flat += (flat.empty() ? "" : " ") + line;
    at = end + 1;
  }
  return flat;
}

TEST(HlslPreprocessor, MacrosExpandAsInC) {
  // The replacement is textual, with no parentheses added around 1 + 2.
  EXPECT_EQ(Preprocess("#define A 1 + 2\nA * A"), "1 + 2 * 1 + 2");
  EXPECT_EQ(Preprocess("#define SQ(x) ((x) * (x))\nSQ(a + 1)"), "((a + 1) * (a + 1))");
  // Stringizing shrinks each run of spaces inside the argument to one.
  EXPECT_EQ(Preprocess("#define STR(x) #x\nSTR(a  +  b)"), "\"a + b\"");
  EXPECT_EQ(Preprocess("#define CAT(a, b) a##b\nCAT(tex, 2D)"), "tex2D");
  // F(1) becomes G(1), then 1 + F. The final F has no argument list after it and stays a plain
  // name.
  EXPECT_EQ(Preprocess("#define F(x) G(x)\n#define G(y) y + F\nF(1)"), "1 + F");  // no endless recursion
  EXPECT_EQ(Preprocess("#define A 1\n#undef A\nA"), "A");
  // The backslash joins the two lines before the macro is defined, so its body is a and b.
  EXPECT_EQ(Preprocess("#define LONG a \\\n b\nLONG"), "a b");
  EXPECT_EQ(Preprocess("__LINE__\n__LINE__"), "1 2");
}

TEST(HlslPreprocessor, ConditionalsPickTheRightBranch) {
  // With LEVEL at 2 the first test is false and the #elif is true, so #else must be skipped even
  // though it follows. The #error sits in a group that is not taken and must not stop the run.
  const char* src =
      "#define LEVEL 2\n"
      "#if LEVEL > 2\nhigh\n#elif LEVEL == 2 && defined(LEVEL)\nmiddle\n#else\nlow\n#endif\n"
      "#ifdef NOPE\nno\n#endif\n#ifndef NOPE\nyes\n#endif\n"
      "#if 0\n#error not reached\n#endif\n";
  EXPECT_EQ(Preprocess(src), "middle yes");
  // The pair of null pointers ends the macro list.
  D3DXMACRO macros[] = {{"NOPE", "7"}, {nullptr, nullptr}};
  EXPECT_EQ(Preprocess("#ifdef NOPE\nNOPE\n#endif", macros), "7");
}

// Serves includes from memory and records the traffic. Open hands out pointers into the strings of
// files, so an entry must not be changed or erased while an include is open.
struct MapInclude : ID3DXInclude {
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;
  int closes = 0;
  STDMETHODIMP Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
    // The request is recorded before the lookup, so a name that is not found also appears in
    // opened. The leading character keeps the two include forms apart, without a closing mark:
    // "<b.fxh".
    opened.push_back(std::string(type == D3DXINC_SYSTEM ? "<" : "\"") + name);
    auto it = files.find(name);
    if (it == files.end()) return E_FAIL;
    *data = it->second.data();
    *bytes = UINT(it->second.size());
    return S_OK;
  }
  STDMETHODIMP Close(LPCVOID) override {
    ++closes;
    return S_OK;
  }
};

TEST(HlslPreprocessor, IncludesGoThroughTheHandler) {
  MapInclude inc;
  inc.files["a.fxh"] = "#include <b.fxh>\nfrom_a";
  inc.files["b.fxh"] = "from_b";
  // a.fxh includes b.fxh on its first line, so the text of b comes out before the rest of a.
  EXPECT_EQ(Preprocess("#include \"a.fxh\"\nmain", nullptr, &inc), "from_b from_a main");
  EXPECT_EQ(inc.opened, (std::vector<std::string>{"\"a.fxh", "<b.fxh"}));
  // Both successful opens must be matched by a close, the nested one too.
  EXPECT_EQ(inc.closes, 2);
  // Errors in an included file name that file.
  inc.files["bad.fxh"] = "\n#error broken include";
  std::string errors;
  EXPECT_EQ(Preprocess("#include \"bad.fxh\"", nullptr, &inc, &errors), "<failed>");
  EXPECT_NE(errors.find("bad.fxh(2,2): error X1503: #error broken include"), std::string::npos) << errors;
}

TEST(HlslPreprocessor, FilesIncludeRelativeToThemselvesAndLineRenames) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* err = nullptr;
  std::string file = std::string(FIXTURES_DIR) + "/hlsl/include_main.fx";
  // No include handler is passed, so the includes have to be found on disk from the location of
  // the file itself.
  HRESULT hr = D3DXCompileShaderFromFileA(file.c_str(), nullptr, nullptr, "main", "ps_2_0", 0, &code, &err, nullptr);
  ASSERT_EQ(hr, D3D_OK) << (err ? static_cast<const char*>(err->GetBufferPointer()) : "");
  code->Release();
  if (err) err->Release();
  Shader s;
  // The #line directive numbers the line after it 40. In that line two spaces, "return" and
  // another space take up nine columns, which puts the unknown name at column 10.
  EXPECT_FALSE(s.Compile("float4 main() : COLOR {\n#line 40 \"virtual.fx\"\n  return nothing;\n}", "ps_2_0"));
  EXPECT_NE(s.errors.find("virtual.fx(40,10): error X3004: undeclared identifier 'nothing'"), std::string::npos) << s.errors;
}

TEST(HlslShaderApi, AssembleDisassembleAndVersion) {
  const char* text = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
  ID3DXBuffer* code = nullptr;
  ASSERT_EQ(D3DXAssembleShader(text, UINT(strlen(text)), nullptr, nullptr, 0, &code, nullptr), D3D_OK);
  const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
  EXPECT_EQ(D3DXGetShaderVersion(tokens), DWORD(D3DVS_VERSION(2, 0)));
  // The size found by walking the tokens must equal the buffer size, so no bytes follow the end
  // token.
  EXPECT_EQ(D3DXGetShaderSize(tokens), code->GetBufferSize());
  ID3DXBuffer* dis = nullptr;
  ASSERT_EQ(D3DXDisassembleShader(tokens, FALSE, nullptr, &dis), D3D_OK);
  EXPECT_NE(std::string(static_cast<const char*>(dis->GetBufferPointer())).find("mov oPos, v0"), std::string::npos);
  dis->Release();
  code->Release();
  // Macros work in assembly too.
  const char* withMacro = "#define OUT oPos\nvs_2_0\ndcl_position v0\nmov OUT, v0\n";
  ASSERT_EQ(D3DXAssembleShader(withMacro, UINT(strlen(withMacro)), nullptr, nullptr, 0, &code, nullptr), D3D_OK);
  code->Release();
  ID3DXBuffer* err = nullptr;
  // An unknown instruction must both fail the call and produce a message buffer.
  EXPECT_TRUE(FAILED(D3DXAssembleShader("vs_2_0\nbogus r0\n", 17, nullptr, nullptr, 0, &code, &err)));
  ASSERT_NE(err, nullptr);
  err->Release();
  // The compiler's own output carries a readable constant table.
  Shader s;
  // m is bound to c8 explicitly, which leaves register 0 free for the uniform named c0.
  ASSERT_TRUE(s.Compile("float4 c0; float4x4 m : register(c8); float4 main(float4 p : POSITION) : POSITION { return mul(p, m) + c0; }",
                        "vs_2_0"));
  D3DXCONSTANTTABLE_DESC d;
  ASSERT_EQ(s.table->GetDesc(&d), D3D_OK);
  EXPECT_EQ(d.Constants, 2u);
  EXPECT_EQ(s.Register("m"), 8);
  EXPECT_EQ(s.Register("c0"), 0);
  UINT n = 8;
  D3DXSEMANTIC sem[8];
  ASSERT_EQ(D3DXGetShaderInputSemantics(s.tokens.data(), sem, &n), D3D_OK);
  // The count comes back as 1, since position is the one input of the shader.
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(sem[0].Usage, UINT(D3DDECLUSAGE_POSITION));
}

}  // namespace
}  // namespace hlsltest
