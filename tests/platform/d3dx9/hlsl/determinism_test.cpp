// The same source gives the same bytes whatever the process and its memory
// layout: the stock effects' shaders (../shared/corpus/fx/fna-stock) are
// compiled here and in child processes whose heaps are laid out differently,
// and the bytecode compared.
#include <d3dx9.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string CorpusDir() {
  std::string d = FIXTURES_DIR;  // <source>/tests/fixtures
  for (int up = 0; up < 5; ++up) {
    std::string c = d + "/../shared/corpus/fx/fna-stock/HLSL";
    if (DIR* h = opendir(c.c_str())) {
      closedir(h);
      return c;
    }
    d += "/..";
  }
  return "";
}

// FNV-1a of every shader of every stock effect, in a fixed order.
uint64_t CompileAll(const std::string& dir, int* shaders) {
  uint64_t h = 1469598103934665603ull;
  *shaders = 0;
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 3 && n.compare(n.size() - 3, 3, ".fx") == 0) files.push_back(n);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  const std::regex compile(R"(compile\s+(vs_\d_\d|ps_\d_\d)\s+(\w+)\s*\()");
  for (const std::string& f : files) {
    std::ifstream in(dir + "/" + f);
    std::stringstream text;
    text << in.rdbuf();
    std::string src = text.str();
    for (auto it = std::sregex_iterator(src.begin(), src.end(), compile); it != std::sregex_iterator(); ++it) {
      std::string profile = (*it)[1], entry = (*it)[2];
      ID3DXBuffer* code = nullptr;
      HRESULT hr = D3DXCompileShaderFromFileA((dir + "/" + f).c_str(), nullptr, nullptr, entry.c_str(), profile.c_str(),
                                              0, &code, nullptr, nullptr);
      if (FAILED(hr)) continue;
      const auto* p = static_cast<const unsigned char*>(code->GetBufferPointer());
      for (DWORD i = 0; i < code->GetBufferSize(); ++i) h = (h ^ p[i]) * 1099511628211ull;
      code->Release();
      ++*shaders;
    }
  }
  return h;
}

TEST(HlslDeterminism, SameBytesInOtherProcessesAndHeapLayouts) {
  std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "../shared/corpus/fx/fna-stock is absent";
  int shaders = 0;
  uint64_t here = CompileAll(dir, &shaders);
  ASSERT_GT(shaders, 50);
  for (int child = 1; child <= 2; ++child) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // Another layout: blocks of odd sizes held while compiling.
      std::vector<void*> held;
      for (int i = 0; i < 200 * child; ++i) held.push_back(std::malloc(static_cast<size_t>(24 + (i * 37 * child) % 4000)));
      int n = 0;
      uint64_t h = CompileAll(dir, &n);
      ssize_t w = write(fds[1], &h, sizeof h);
      (void)w;
      for (void* p : held) std::free(p);
      _exit(0);
    }
    close(fds[1]);
    uint64_t there = 0;
    ASSERT_EQ(read(fds[0], &there, sizeof there), static_cast<ssize_t>(sizeof there));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(there, here) << "child " << child;
  }
}

}  // namespace
