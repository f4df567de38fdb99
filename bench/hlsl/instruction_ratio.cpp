// Code quality against the reference compiler: the effects of
// ../shared/corpus/fx/fna-stock/HLSL compiled by our compiler, and the
// reference's binaries of the same effects (FXB/), whose shaders are read
// from the file. For every shader parameter (and every element of shader arrays)
// it prints our instruction count, the reference's and their ratio, then the
// median and the largest ratio. Instructions are the executed ones:
// declarations, definitions and comments are not counted.
//
// Usage: hlsl_instruction_ratio [CORPUS_DIR]   (default: found from the source dir)
#include <d3d9.h>
#include <d3dx9.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

int CountInstructions(const DWORD* t, size_t n) {
  int count = 0;
  for (size_t i = 1; i < n;) {
    DWORD tok = t[i];
    if (tok == 0x0000FFFF) break;
    DWORD op = tok & 0xFFFF;
    if (op == 0xFFFE) {
      i += 1 + ((tok >> 16) & 0x7FFF);
      continue;
    }
    if (op != D3DSIO_DCL && op != D3DSIO_DEF && op != D3DSIO_DEFI && op != D3DSIO_DEFB) ++count;
    i += 1 + ((tok >> 24) & 0xF);
  }
  return count;
}

int ShaderInstructions(ID3DXEffect* fx, D3DXHANDLE h, bool pixel) {
  std::vector<BYTE> code;
  UINT size = 0;
  if (pixel) {
    IDirect3DPixelShader9* s = nullptr;
    if (FAILED(fx->GetPixelShader(h, &s)) || !s) return -1;
    s->GetFunction(nullptr, &size);
    code.resize(size);
    s->GetFunction(code.data(), &size);
    s->Release();
  } else {
    IDirect3DVertexShader9* s = nullptr;
    if (FAILED(fx->GetVertexShader(h, &s)) || !s) return -1;
    s->GetFunction(nullptr, &size);
    code.resize(size);
    s->GetFunction(code.data(), &size);
    s->Release();
  }
  if (code.size() < 8) return -1;
  return CountInstructions(reinterpret_cast<const DWORD*>(code.data()), code.size() / 4);
}

struct Shader {
  std::string name;
  bool pixel = false;
  int count = -1;
};

std::vector<Shader> Shaders(ID3DXEffect* fx) {
  std::vector<Shader> out;
  D3DXEFFECT_DESC desc;
  fx->GetDesc(&desc);
  for (UINT i = 0; i < desc.Parameters; ++i) {
    D3DXHANDLE p = fx->GetParameter(nullptr, i);
    D3DXPARAMETER_DESC pd;
    fx->GetParameterDesc(p, &pd);
    if (pd.Type != D3DXPT_VERTEXSHADER && pd.Type != D3DXPT_PIXELSHADER) continue;
    bool pixel = pd.Type == D3DXPT_PIXELSHADER;
    UINT n = pd.Elements ? pd.Elements : 1;
    for (UINT e = 0; e < n; ++e) {
      D3DXHANDLE h = pd.Elements ? fx->GetParameterElement(p, e) : p;
      Shader s;
      s.name = std::string(pd.Name) + (pd.Elements ? "[" + std::to_string(e) + "]" : "");
      s.pixel = pixel;
      s.count = ShaderInstructions(fx, h, pixel);
      out.push_back(s);
    }
  }
  return out;
}

// The shaders of a compiled effect file, in the order they are stored: each
// is a byte count followed by that many bytes of bytecode, from a version
// token to the end token.
std::vector<Shader> BinaryShaders(const std::string& fxb) {
  std::vector<Shader> out;
  const DWORD* w = reinterpret_cast<const DWORD*>(fxb.data());
  size_t n = fxb.size() / 4;
  for (size_t i = 1; i < n; ++i) {
    DWORD v = w[i];
    bool vs = (v & 0xFFFF0000u) == 0xFFFE0000u, ps = (v & 0xFFFF0000u) == 0xFFFF0000u;
    if (!(vs || ps) || (v & 0xFFFF) < 0x0101 || (v & 0xFFFF) > 0x0300) continue;
    DWORD bytes = w[i - 1];
    if (bytes % 4 || bytes < 8 || i + bytes / 4 > n || w[i + bytes / 4 - 1] != 0x0000FFFF) continue;
    Shader s;
    s.pixel = ps;
    s.count = CountInstructions(w + i, bytes / 4);
    out.push_back(s);
    i += bytes / 4 - 1;
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus = argc > 1 ? argv[1] : std::string(SOURCE_DIR) + "/../shared/corpus/fx/fna-stock";
  if (argc <= 1) {
    // ../shared beside the clone, or beside a parent of it (a worktree).
    std::string d = SOURCE_DIR;
    for (int up = 0; up < 4; ++up) {
      std::string c = d + "/../shared/corpus/fx/fna-stock";
      if (DIR* h = opendir((c + "/HLSL").c_str())) {
        closedir(h);
        corpus = c;
        break;
      }
      d += "/..";
    }
  }
  DIR* dir = opendir((corpus + "/HLSL").c_str());
  if (!dir) {
    std::printf("SKIP: %s/HLSL is absent\n", corpus.c_str());
    return 0;
  }
  std::vector<std::string> effects;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".fx") == 0) effects.push_back(n.substr(0, n.size() - 3));
  }
  closedir(dir);
  std::sort(effects.begin(), effects.end());

  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 64;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = FakeWindow();
  pp.Windowed = TRUE;
  IDirect3DDevice9* dev = nullptr;
  if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) {
    std::printf("no device\n");
    return 1;
  }
  std::vector<double> ratios;
  int failures = 0;
  std::printf("%-22s %-28s %6s %6s %7s\n", "effect", "shader", "ours", "ref", "ratio");
  for (const std::string& name : effects) {
    ID3DXEffect* ours = nullptr;
    ID3DXBuffer* err = nullptr;
    std::string path = corpus + "/HLSL/" + name + ".fx";
    HRESULT hr = D3DXCreateEffectFromFileA(dev, path.c_str(), nullptr, nullptr, 0, nullptr, &ours, &err);
    if (FAILED(hr)) {
      std::printf("%-22s our compiler refuses it: %s\n", name.c_str(),
                  err ? static_cast<const char*>(err->GetBufferPointer()) : "");
      if (err) err->Release();
      ++failures;
      continue;
    }
    if (err) err->Release();
    // The reference's shaders are stored in the order of the shader
    // parameters (and of their elements): the n-th vertex (pixel) shader of
    // one is the n-th of the other.
    std::vector<Shader> a = Shaders(ours), b = BinaryShaders(ReadFile(corpus + "/FXB/" + name + ".fxb"));
    size_t seen[2] = {0, 0};
    std::vector<const Shader*> refOf[2];
    for (const Shader& r : b) refOf[r.pixel].push_back(&r);
    for (const Shader& s : a) {
      size_t k = seen[s.pixel]++;
      const Shader* r = k < refOf[s.pixel].size() ? refOf[s.pixel][k] : nullptr;
      if (!r || r->count <= 0 || s.count < 0) {
        std::printf("%-22s %-28s %6d %6s\n", name.c_str(), s.name.c_str(), s.count, "?");
        continue;
      }
      double ratio = static_cast<double>(s.count) / r->count;
      ratios.push_back(ratio);
      std::printf("%-22s %-28s %6d %6d %7.3f\n", name.c_str(), s.name.c_str(), s.count, r->count, ratio);
    }
    if (seen[0] != refOf[0].size() || seen[1] != refOf[1].size())
      std::printf("%-22s shader counts differ: ours %zu vs + %zu ps, reference %zu + %zu\n", name.c_str(), seen[0],
                  seen[1], refOf[0].size(), refOf[1].size());
    ours->Release();
  }
  dev->Release();
  d3d->Release();
  if (ratios.empty()) {
    std::printf("no shader compared\n");
    return 1;
  }
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  size_t n = sorted.size();
  double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  double sum = 0;
  for (double r : ratios) sum += r;
  std::printf("shaders compared: %zu, instruction count ours/reference: median %.3f, mean %.3f, max %.3f%s\n", n,
              median, sum / static_cast<double>(n), sorted.back(),
              failures ? (", " + std::to_string(failures) + " effects not compared").c_str() : "");
  return 0;
}
