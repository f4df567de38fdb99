// Runs the data-driven shader tests of tests/fixtures/hlsl/shader_tests:
// "[pixel shader <profile>]" or "[vertex shader <profile>]" with the source,
// then "[test]" with commands (uniform <name> v..., register c<n> v...,
// input <SEMANTIC> v..., probe <SEMANTIC> v... tolerance), or a "fail"
// shader followed by "[expect]" and text the errors must contain.
#include <dirent.h>

#include <fstream>
#include <sstream>

#include "harness.h"

namespace hlsltest {
namespace {

// Splits at the first digit: "TEXCOORD3" gives TEXCOORD and 3, while "COLOR" has no digits and
// gives index 0. For an unknown name it returns false and leaves usage unset, so the result must
// be checked before usage is read.
bool SplitSemantic(const std::string& s, BYTE* usage, BYTE* index) {
  static const std::pair<const char*, BYTE> names[] = {{"POSITION", D3DDECLUSAGE_POSITION},
                                                       {"TEXCOORD", D3DDECLUSAGE_TEXCOORD},
                                                       {"COLOR", D3DDECLUSAGE_COLOR},
                                                       {"NORMAL", D3DDECLUSAGE_NORMAL},
                                                       {"DEPTH", D3DDECLUSAGE_DEPTH}};
  size_t digits = s.find_first_of("0123456789");
  std::string name = s.substr(0, digits);
  *index = digits == std::string::npos ? 0 : BYTE(std::atoi(s.c_str() + digits));
  for (const auto& n : names)
    if (name == n.first) {
      *usage = n.second;
      return true;
    }
  return false;
}

// Reads up to the first word that is not a number, or to the end of the line.
std::vector<float> Numbers(std::istringstream& in) {
  std::vector<float> v;
  float f;
  while (in >> f) v.push_back(f);
  return v;
}

// Walks the file line by line, with section deciding what a line means. Source text is gathered
// first and compiled when a [test] header arrives. A failed ASSERT leaves this function only, so
// the remaining files still run.
void RunFile(const std::string& path) {
  std::ifstream file(path);
  ASSERT_TRUE(file) << path;
  std::string line, section, profile, source, expect;
  bool fail = false;
  int lineNo = 0;
  std::unique_ptr<Shader> shader;
  // The text that a failing shader must report comes after its source, so the check waits until
  // the next shader header or the end of the file.
  auto finishShader = [&]() {
    if (section == "expect" && fail) {
      Shader s;
      EXPECT_FALSE(s.Compile(source, profile.c_str())) << path << ": compiled although it should not\n" << source;
      EXPECT_NE(s.errors.find(expect), std::string::npos) << path << ": expected '" << expect << "' in\n" << s.errors;
    }
  };
  while (std::getline(file, line)) {
    ++lineNo;
    // Within a shader, a line that starts with # is an HLSL directive and has to be kept.
    if (!line.empty() && line[0] == '#' && section != "shader") continue;
    // A bracket in the first column counts as a header even inside source, so an HLSL attribute
    // such as [unroll] must be indented there.
    if (!line.empty() && line[0] == '[') {
      std::string head = line.substr(1, line.find(']') - 1);
      if (head.find("shader") != std::string::npos) {
        finishShader();
        std::istringstream h(head);
        std::string kind, word;
        // Takes off the two words "pixel shader" or "vertex shader". What follows is the profile,
        // or "fail" and then the profile.
        h >> kind >> word;
        fail = false;
        h >> profile;
        if (profile == "fail") {
          fail = true;
          h >> profile;
        }
        section = "shader";
        source.clear();
        expect.clear();
        shader.reset();
      } else if (head == "test") {
        section = "test";
        // Each [test] compiles the kept source into a new Shader, so several can follow one source
        // without sharing constants or inputs.
        shader = std::make_unique<Shader>();
        ASSERT_TRUE(shader->Compile(source, profile.c_str())) << path << ":" << lineNo << "\n" << shader->errors;
      } else if (head == "expect") {
        section = "expect";
      }
      continue;
    }
    if (section == "shader") {
      source += line + "\n";
      continue;
    }
    if (section == "expect") {
      // Only the first line that is not empty is searched for in the errors.
      if (expect.empty()) expect = line;
      continue;
    }
    if (section != "test" || line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string cmd, what;
    in >> cmd >> what;
    SCOPED_TRACE(path + ":" + std::to_string(lineNo) + ": " + line);
    if (cmd == "uniform") {
      shader->SetConst(what.c_str(), Numbers(in));
    } else if (cmd == "register") {
      std::vector<float> v = Numbers(in);
      // Skips the letter, so "c12" addresses register 12 directly, without the constant table.
      int r = std::atoi(what.c_str() + 1);
      for (size_t i = 0; i < v.size() && i < 4; ++i) shader->constF[r][i] = v[i];
    } else if (cmd == "input" || cmd == "probe") {
      BYTE usage, index;
      ASSERT_TRUE(SplitSemantic(what, &usage, &index)) << what;
      std::vector<float> v = Numbers(in);
      if (cmd == "input") {
        shader->SetInput(usage, index, v);
      } else {
        // A probe needs at least one expected component and then the tolerance, which is the last
        // number.
        ASSERT_GE(v.size(), 2u);
        float tol = v.back();
        v.pop_back();
        // The shader runs again for each probe, so inputs and constants changed between two probes
        // take effect.
        shader->Run();
        EXPECT_TRUE(Near(shader->Output(usage, index), v, tol)) << shader->Disassembly();
      }
    } else {
      ADD_FAILURE() << "unknown command '" << cmd << "'";
    }
  }
  finishShader();
}

TEST(HlslShaderFiles, EveryFileRuns) {
  std::string dir = std::string(FIXTURES_DIR) + "/hlsl/shader_tests";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  int files = 0;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // The suffix ".shader_test" is 12 characters long, and shorter names must be skipped before
    // the subtraction.
    if (name.size() < 12 || name.compare(name.size() - 12, 12, ".shader_test") != 0) continue;
    ++files;
    RunFile(dir + "/" + name);
  }
  closedir(d);
  // An empty directory would otherwise pass without testing anything.
  EXPECT_GE(files, 2);
}

}  // namespace
}  // namespace hlsltest
