// Load time of a 100,000-face .X mesh in each variant of the format, as
// MB/s of file bytes: the parse alone, and the whole D3DXLoadMeshFromX-
// InMemory (parse, merge, mesh on the layer's own device, adjacency).
// Then the vertex-cache
// optimisation of that mesh, with the cache misses per face before and
// after as counters.
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include <cstdio>
#include <string>
#include <vector>

#include "d3dx9/mesh/optimize.h"
#include "d3dx9/xfile/xfile_reader.h"
#include "d3dx9/xfile/xfile_writer.h"

namespace {

using winlin::xfile::XFormat;

// 250 x 200 quads: 100,000 faces, 50,451 vertices, with normals, texture
// coordinates and one textured material.
std::string TerrainText() {
  // A grid of w x h quads needs one more vertex each way: 251 * 201 = 50,451. This stays below
  // 65,536, which the 16-bit index reads in OptimizeForVertexCache depend on.
  const int w = 250, h = 200, vw = w + 1, vh = h + 1;
  std::string s = "xof 0303txt 0032\nMesh Terrain {\n" + std::to_string(vw * vh) + ";\n";
  char line[96];
  // A repeatable bumpy surface from 0 to about 0.235. At x = 1, y = 1 the remainder is 20 % 17 =
  // 3, giving 0.25 * 3 / 17, about 0.044.
  auto height = [](int x, int y) { return 0.25f * ((x * 7 + y * 13) % 17) / 17.0f; };
  for (int i = 0; i < vw * vh; ++i) {
    // Each number ends with a semicolon; after that a comma separates the vertices and a further
    // semicolon closes the list. The same rule holds for the faces, normals and texture
    // coordinates.
    std::snprintf(line, sizeof line, "%.6f;%.6f;%.6f;%s\n", (i % vw) / float(w), height(i % vw, i / vw), (i / vw) / float(h),
                  i + 1 < vw * vh ? "," : ";");
    s += line;
  }
  s += std::to_string(2 * w * h) + ";\n";
  // Kept apart from s because the normals block repeats the same face list: there is one normal
  // per vertex, so the indices are identical.
  std::string faces;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The first quad has a = 0, b = 1, c = 251 and d = 252, written as faces 0,251,1 and
      // 1,251,252.
      const int a = y * vw + x, b = a + 1, c = a + vw, d = c + 1;
      const bool last = y == h - 1 && x == w - 1;
      // Two faces are written per call, and only the second can be the last of the list, so only
      // its separator varies.
      std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n3;%d,%d,%d;%s\n", a, c, b, b, c, d, last ? ";" : ",");
      faces += line;
    }
  s += faces;
  s += " MeshNormals {\n" + std::to_string(vw * vh) + ";\n";
  for (int i = 0; i < vw * vh; ++i) s += std::string("0.000000;1.000000;0.000000;") + (i + 1 < vw * vh ? ",\n" : ";\n");
  s += std::to_string(2 * w * h) + ";\n" + faces + " }\n";
  s += " MeshTextureCoords {\n" + std::to_string(vw * vh) + ";\n";
  for (int i = 0; i < vw * vh; ++i) {
    std::snprintf(line, sizeof line, "%.6f;%.6f;%s\n", (i % vw) / float(w), (i / vw) / float(h), i + 1 < vw * vh ? "," : ";");
    s += line;
  }
  // One material and a single face index of 0, in place of 100,000 entries.
  s += " }\n MeshMaterialList { 1; 1; 0;;\n  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n";
  s += "   TextureFilename { \"terrain.png\"; }\n  }\n }\n}\n";
  return s;
}

// Returns the encoded file for an index from 0 to 4, in the order of kinds. The index is not
// range-checked, so callers must stay within that range.
const std::vector<uint8_t>& Variant(int index) {
  // Runs once, on the first call. The text is parsed into one document and each variant is written
  // from it, so the files hold the same mesh and differ only in encoding. The vector is not
  // changed afterwards, which keeps the returned references valid.
  static std::vector<std::vector<uint8_t>> variants = [] {
    const std::string text = TerrainText();
    winlin::xfile::XDocument document;
    std::string message;
    // Without a parsed document there is no input for any benchmark here, so a failure ends the
    // process.
    if (FAILED(winlin::xfile::ReadXFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "terrain", &document,
                                        &message))) {
      std::fprintf(stderr, "%s\n", message.c_str());
      std::abort();
    }
    std::vector<std::vector<uint8_t>> out;
    // The order has to match kNames, and entry 1 must remain the 32-bit binary form that
    // OptimizeForVertexCache loads.
    const struct {
      XFormat format;
      uint32_t bits;
    } kinds[] = {{XFormat::Text, 32}, {XFormat::Binary, 32}, {XFormat::TextCompressed, 32},
                 {XFormat::BinaryCompressed, 32}, {XFormat::Binary, 64}};
    for (const auto& k : kinds) {
      winlin::xfile::XWriteOptions options;
      options.format = k.format;
      options.floatBits = k.bits;
      std::vector<uint8_t> bytes;
      winlin::xfile::WriteXFile(document, options, &bytes, &message);
      out.push_back(std::move(bytes));
    }
    return out;
  }();
  return variants[static_cast<size_t>(index)];
}

// Labels indexed by the benchmark argument, in step with kinds in Variant.
const char* const kNames[] = {"txt", "bin", "tzip", "bzip", "bin64"};

// A windowed device of the layer, kept for the whole run.
IDirect3DDevice9* Device() {
  // The initialiser runs on the first call only, and later calls return the same pointer. A
  // failure aborts, so callers never receive null.
  static IDirect3DDevice9* device = [] {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // The handle is a fixed number and not a window made here; nothing in these benchmarks
    // presents to it.
    pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t(0x1000));
    pp.Windowed = TRUE;
    IDirect3DDevice9* created = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                         &created))) {
      std::fprintf(stderr, "no device\n");
      std::abort();
    }
    return created;
  }();
  return device;
}

void Parse(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Variant(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Declared inside the loop so that building and freeing the document counts as part of the
    // parse.
    winlin::xfile::XDocument document;
    std::string message;
    benchmark::DoNotOptimize(winlin::xfile::ReadXFile(bytes.data(), bytes.size(), "terrain", &document, &message));
  }
  state.SetLabel(kNames[state.range(0)]);
  // Based on the size of the encoded file, so the compressed variants are rated per compressed
  // byte; compare times, not rates, to see which form loads fastest.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = bytes.size() / 1e6;
}

void Load(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Variant(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    if (FAILED(D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), D3DXMESH_SYSTEMMEM, Device(),
                                         &adjacency, &materials, nullptr, &count, &mesh))) {
      // Marking the run as failed does not leave a range-based loop, so the break is needed to
      // keep the null pointers below from being used.
      state.SkipWithError("load failed");
      break;
    }
    // Each iteration receives new objects and must release all three, or a 100,000-face mesh would
    // pile up per pass.
    mesh->Release();
    adjacency->Release();
    materials->Release();
  }
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void OptimizeForVertexCache(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Variant(1);
  double before = 0, after = 0;
  for (auto _ : state) {
    // Optimising changes the mesh in place, so each iteration loads a new one with the clock
    // stopped.
    state.PauseTiming();
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), D3DXMESH_SYSTEMMEM, Device(), &adjacency,
                              nullptr, nullptr, nullptr, &mesh);
    std::vector<uint32_t> indices(mesh->GetNumFaces() * 3);
    void* data = nullptr;
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    // Widens the indices to the 32 bits that the miss counter takes. The mesh is loaded without
    // the 32-bit index option, so its buffer holds 16-bit values.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<const uint16_t*>(data)[i];
    mesh->UnlockIndexBuffer();
    before = winlin::d3dx::AverageCacheMissRatio(indices.data(), mesh->GetNumFaces(), mesh->GetNumVertices(), 32);
    state.ResumeTiming();
    // The only timed call. It takes the adjacency from the load as input, and the null arguments
    // decline the new adjacency and the face and vertex remaps.
    mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                          static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr);
    state.PauseTiming();
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    // Read again because the optimisation reordered the faces and renumbered the vertices.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<const uint16_t*>(data)[i];
    mesh->UnlockIndexBuffer();
    // The counts are queried afresh, since compacting can remove unused vertices or faces.
    after = winlin::d3dx::AverageCacheMissRatio(indices.data(), mesh->GetNumFaces(), mesh->GetNumVertices(), 32);
    mesh->Release();
    adjacency->Release();
    // The clock must be running again at the end of the body, because the next iteration begins by
    // pausing it.
    state.ResumeTiming();
  }
  // Both figures come from the last iteration; each one loads the same bytes.
  state.counters["misses_per_face_before"] = before;
  state.counters["misses_per_face_after"] = after;
}

}  // namespace

// DenseRange includes both ends, so this runs arguments 0 to 4, one for each variant.
BENCHMARK(Parse)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(OptimizeForVertexCache)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
