// Terrain media generator: writes the demo's terrain mesh as a text .X file
// and its colour texture as a PNG.
//
// The height field is fractal (a sum of octaves of gradient noise, shaped into
// a massif with valleys) on a square grid. The mesh spans -1..1 in x and z, so
// that its x and z passed straight through a vertex shader cover a whole
// render target; y is the height, 0..kHeightScale. Row 0 of the grid lies at
// z = +1 and maps to texture row 0, column 0 at x = -1 to texture column 0.
// Vertices carry a position, a normal and one texture coordinate pair
// (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1). Faces are clockwise seen from
// above (+y), the front-face winding of a left-handed system.
//
// The texture is coloured by height and slope: grass on low, gentle ground,
// rock on steep faces, snow on high ground that is not too steep.
//
// Usage: terrain OUT_DIR [GRID [TEXTURE_SIZE [SEED]]]
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float kHeightScale = 0.5f;  // mesh units for a height of 1
constexpr const char* kMeshFile = "map.x";
constexpr const char* kTextureFile = "terrain.png";

// Deterministic hash of a lattice point to a unit gradient.
struct Noise {
  uint32_t seed;
  float Grad(int x, int y, float dx, float dy) const {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    float a = static_cast<float>(h & 0xFFFF) / 65536.0f * 6.28318531f;
    return std::cos(a) * dx + std::sin(a) * dy;
  }
  static float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
  // Gradient noise, about -0.7..0.7.
  float At(float x, float y) const {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    float n00 = Grad(x0, y0, fx, fy), n10 = Grad(x0 + 1, y0, fx - 1, fy);
    float n01 = Grad(x0, y0 + 1, fx, fy - 1), n11 = Grad(x0 + 1, y0 + 1, fx - 1, fy - 1);
    float u = Fade(fx), v = Fade(fy);
    float a = n00 + (n10 - n00) * u, b = n01 + (n11 - n01) * u;
    return a + (b - a) * v;
  }
};

// Height 0..1 at (s, t) in 0..1 over the whole terrain.
float HeightAt(const Noise& noise, float s, float t) {
  // Ridged octaves for the massif, smooth octaves for the lowlands.
  float ridged = 0, smooth = 0, amplitude = 1, frequency = 3.0f, total = 0;
  for (int octave = 0; octave < 6; ++octave) {
    float n = noise.At(s * frequency + 17.3f * octave, t * frequency - 9.1f * octave);
    ridged += (0.7f - std::fabs(n)) * amplitude;
    smooth += n * amplitude;
    total += amplitude;
    amplitude *= 0.5f;
    frequency *= 2.0f;
  }
  ridged /= total;
  smooth /= total;
  // A massif off the centre, falling to plains towards two edges.
  float dx = s - 0.58f, dy = t - 0.42f;
  float massif = std::exp(-(dx * dx + dy * dy) * 6.0f);
  float h = 0.12f + 0.35f * smooth + massif * (0.25f + 1.1f * ridged * ridged);
  return h;
}

struct Field {
  int size = 0;
  std::vector<float> h;  // size * size, row-major, row 0 at z = +1
  float At(int x, int y) const {
    x = std::clamp(x, 0, size - 1);
    y = std::clamp(y, 0, size - 1);
    return h[static_cast<size_t>(y) * size + x];
  }
  // Bilinear sample at grid coordinates.
  float Sample(float x, float y) const {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    float a = At(x0, y0) + (At(x0 + 1, y0) - At(x0, y0)) * fx;
    float b = At(x0, y0 + 1) + (At(x0 + 1, y0 + 1) - At(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
  }
};

Field MakeField(int size, uint32_t seed) {
  Noise noise{seed};
  Field field;
  field.size = size;
  field.h.resize(static_cast<size_t>(size) * size);
  float lo = 1e9f, hi = -1e9f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float v = HeightAt(noise, x / float(size - 1), y / float(size - 1));
      field.h[static_cast<size_t>(y) * size + x] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  // Normalise to 0..1 and flatten the valley floors a little.
  for (float& v : field.h) {
    v = (v - lo) / (hi - lo);
    v = std::pow(v, 1.4f);
  }
  return field;
}

struct Vec3 {
  float x, y, z;
};

// Unit normal of the mesh surface at grid point (x, y), in mesh units.
Vec3 NormalAt(const Field& f, int x, int y) {
  float step = 2.0f / (f.size - 1);  // mesh units between grid points
  float dhdx = (f.At(x + 1, y) - f.At(x - 1, y)) * kHeightScale / (2 * step);
  // Grid rows run towards -z, so the z slope has the opposite sign.
  float dhdz = -(f.At(x, y + 1) - f.At(x, y - 1)) * kHeightScale / (2 * step);
  Vec3 n{-dhdx, 1.0f, -dhdz};
  float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return {n.x / len, n.y / len, n.z / len};
}

bool WriteMesh(const std::string& path, const Field& f) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  const int n = f.size;
  const int vertexCount = n * n;
  const int faceCount = (n - 1) * (n - 1) * 2;
  std::fprintf(out, "xof 0303txt 0032\n\n");
  std::fprintf(out, "Header {\n 1;\n 0;\n 1;\n}\n\n");
  std::fprintf(out, "Material TerrainMaterial {\n 1.000000;1.000000;1.000000;1.000000;;\n 0.000000;\n"
                    " 0.000000;0.000000;0.000000;;\n 0.000000;0.000000;0.000000;;\n"
                    " TextureFilename {\n  \"%s\";\n }\n}\n\n", kTextureFile);
  std::fprintf(out, "Mesh Terrain {\n %d;\n", vertexCount);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int i = y * n + x;
      std::fprintf(out, " %.6f;%.6f;%.6f;%s\n", -1.0f + 2.0f * x / (n - 1), f.At(x, y) * kHeightScale,
                   1.0f - 2.0f * y / (n - 1), i == vertexCount - 1 ? ";" : ",");
    }
  // Quad corners: a (x, y) and b (x+1, y) on the row nearer +z, c and d below them.
  std::fprintf(out, " %d;\n", faceCount);
  int face = 0;
  auto faceLine = [&](int v0, int v1, int v2) {
    ++face;
    std::fprintf(out, " 3;%d,%d,%d;%s\n", v0, v1, v2, face == faceCount ? ";" : ",");
  };
  auto writeFaces = [&]() {
    face = 0;
    for (int y = 0; y + 1 < n; ++y)
      for (int x = 0; x + 1 < n; ++x) {
        int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
        faceLine(c, a, b);
        faceLine(c, b, d);
      }
  };
  writeFaces();
  std::fprintf(out, "\n MeshMaterialList {\n  1;\n  %d;\n", faceCount);
  for (int i = 0; i < faceCount; ++i) std::fprintf(out, "  0%s\n", i == faceCount - 1 ? ";" : ",");
  std::fprintf(out, "  { TerrainMaterial }\n }\n");
  std::fprintf(out, "\n MeshNormals {\n  %d;\n", vertexCount);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Vec3 nv = NormalAt(f, x, y);
      std::fprintf(out, "  %.6f;%.6f;%.6f;%s\n", nv.x, nv.y, nv.z, y * n + x == vertexCount - 1 ? ";" : ",");
    }
  std::fprintf(out, "  %d;\n", faceCount);
  writeFaces();
  std::fprintf(out, " }\n");
  std::fprintf(out, "\n MeshTextureCoords {\n  %d;\n", vertexCount);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      std::fprintf(out, "  %.6f;%.6f;%s\n", x / float(n - 1), y / float(n - 1), y * n + x == vertexCount - 1 ? ";" : ",");
  std::fprintf(out, " }\n}\n");
  return std::fclose(out) == 0;
}

struct Colour {
  float r, g, b;
};
Colour Mix(Colour a, Colour b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
float SmoothStep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

bool WriteTexture(const std::string& path, const Field& f, int size, uint32_t seed) {
  Noise detail{seed * 7u + 3u};
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 3);
  const Colour grass{0.27f, 0.42f, 0.16f}, dryGrass{0.48f, 0.47f, 0.25f};
  const Colour rock{0.42f, 0.38f, 0.34f}, darkRock{0.28f, 0.26f, 0.25f};
  const Colour snow{0.93f, 0.94f, 0.97f};
  float scale = (f.size - 1) / float(size - 1);
  float step = 2.0f / (f.size - 1);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float gx = x * scale, gy = y * scale;
      float h = f.Sample(gx, gy);
      float dx = (f.Sample(gx + 1, gy) - f.Sample(gx - 1, gy)) * kHeightScale / (2 * step);
      float dy = (f.Sample(gx, gy + 1) - f.Sample(gx, gy - 1)) * kHeightScale / (2 * step);
      float slope = std::sqrt(dx * dx + dy * dy);  // tangent of the ground's steepness
      float u = x / float(size), v = y / float(size);
      float n1 = detail.At(u * 40, v * 40), n2 = detail.At(u * 160 + 5, v * 160 + 5);
      float grain = 0.6f * n1 + 0.4f * n2;
      Colour ground = Mix(grass, dryGrass, 0.5f + grain + (h - 0.3f));
      Colour stone = Mix(rock, darkRock, 0.5f + 1.2f * grain);
      Colour c = Mix(ground, stone, SmoothStep(0.45f, 0.85f, slope + 0.2f * grain));
      float snowLine = 0.62f + 0.08f * n1;
      float snowCover = SmoothStep(snowLine, snowLine + 0.08f, h) * (1.0f - SmoothStep(0.9f, 1.4f, slope));
      c = Mix(c, snow, snowCover);
      float shade = 1.0f + 0.12f * n2;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(c.r * shade, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[1] = static_cast<uint8_t>(std::clamp(c.g * shade, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[2] = static_cast<uint8_t>(std::clamp(c.b * shade, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, &pixels[static_cast<size_t>(y) * size * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [GRID [TEXTURE_SIZE [SEED]]]\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  int grid = argc > 2 ? std::atoi(argv[2]) : 128;
  int textureSize = argc > 3 ? std::atoi(argv[3]) : 512;
  uint32_t seed = argc > 4 ? static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 1979u;
  if (grid < 2 || grid > 256 || textureSize < 2 || textureSize > 4096) {
    std::fprintf(stderr, "grid must be 2..256 and texture size 2..4096\n");
    return 2;
  }
  Field field = MakeField(grid, seed);
  std::string meshPath = dir + "/" + kMeshFile, texturePath = dir + "/" + kTextureFile;
  if (!WriteMesh(meshPath, field)) {
    std::fprintf(stderr, "cannot write %s\n", meshPath.c_str());
    return 1;
  }
  if (!WriteTexture(texturePath, field, textureSize, seed)) {
    std::fprintf(stderr, "cannot write %s\n", texturePath.c_str());
    return 1;
  }
  std::printf("wrote %s (%d x %d vertices) and %s (%d x %d)\n", meshPath.c_str(), grid, grid, texturePath.c_str(),
              textureSize, textureSize);
  return 0;
}
