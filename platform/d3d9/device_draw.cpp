// Scenes, clears and draws: the front end resolves the device state into
// the rasterizer's per-draw state and runs the vertex stage; the pixel
// work goes into the rasterizer's queue.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "d3d9/device.h"
#include "d3d9/multisample.h"
#include "d3d9/raster/sampler.h"
#include "d3d9/raster/texel.h"
#include "win32/kernel/log.h"

namespace winlin::d3d9 {
namespace {

// Flush the queue when it holds this much, so that memory stays bounded.
constexpr size_t kMaxQueuedBytes = size_t(256) << 20;

// Float states arrive as DWORDs that hold the float's bits, so the bits are copied and not
// converted: 0x3f800000 gives 1.0, where a cast would give 1065353216.0. The memcpy avoids reading
// a DWORD through a float pointer, which the language leaves undefined.
float AsFloat(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void ColorToFloats(D3DCOLOR color, float out[4]) { UnpackArgb(color, out); }

// Rectangles that don't meet give an inverted result, not a zero one: {0,0,10,10} and {20,0,30,10}
// give {20,0,10,10}. Empty recognises this, and intersecting it further keeps it empty, so a chain
// of calls needs one test at its end.
RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The float constant registers a pixel shader can read: one past the
// highest it reads (matrix rows included), or all of them when it indexes
// constants relatively, as the validator found.
int ConstantRegistersRead(const sh::ShaderProgram& program) {
  // The cap keeps a shader's count within the device's constant array, from which Draw copies that
  // many registers.
  return std::min(program.floatConstantsRead, kPsConstantsF);
}

// Gauss-Jordan elimination on the matrix with the identity beside it: the row operations that turn
// the left half into the identity turn the right half into the inverse. Returns false for a
// singular matrix and leaves *out untouched, so the caller must not read it then.
bool Invert(const D3DMATRIX& m, D3DMATRIX* out) {
  float a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m.m[i][j] : (j - 4 == i ? 1.0f : 0.0f);
  for (int c = 0; c < 4; ++c) {
    // The row with the largest value in this column becomes the pivot row. This lets a matrix with
    // a zero on its diagonal be inverted, and keeps rounding errors small by not dividing by a
    // tiny number when a larger one is at hand.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-20f) return false;
    if (pivot != c)
      for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
    float inv = 1.0f / a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] *= inv;
    // The column is cleared above the pivot as well as below it, so no back substitution is needed
    // afterwards.
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      float f = a[r][c];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = a[i][j + 4];
  return true;
}

// Turns a bound texture and its sampler states into what the samplers read. A null texture fails
// all three casts and leaves the view without levels, which is how users of the view recognise it.
// The view holds references to the levels' memory, so the data stays alive for queued draws after
// the program unbinds the texture.
SamplerView MakeSamplerView(IDirect3DBaseTexture9* texture, const DWORD* states) {
  SamplerView view;
  view.address[0] = states[D3DSAMP_ADDRESSU];
  view.address[1] = states[D3DSAMP_ADDRESSV];
  view.address[2] = states[D3DSAMP_ADDRESSW];
  ColorToFloats(states[D3DSAMP_BORDERCOLOR], view.border);
  view.magFilter = states[D3DSAMP_MAGFILTER];
  view.minFilter = states[D3DSAMP_MINFILTER];
  view.mipFilter = states[D3DSAMP_MIPFILTER];
  view.lodBias = AsFloat(states[D3DSAMP_MIPMAPLODBIAS]);
  if (view.minFilter == D3DTEXF_ANISOTROPIC)
    view.maxAnisotropy = int(std::clamp<DWORD>(states[D3DSAMP_MAXANISOTROPY], 1, kMaxAnisotropy));
  // D3DSAMP_MAXMIPLEVEL names the finest level that may be used, and 0 is the largest image, so it
  // acts as a lower bound on the level index. The texture's own LOD is another such bound and the
  // stricter one wins. With a state of 2 and an LOD of 1, a chain of 4 levels starts at level 2; a
  // chain of 2 is held to its last level, 1.
  DWORD maxLevel = states[D3DSAMP_MAXMIPLEVEL];
  if (auto* t = dynamic_cast<Texture*>(texture)) {
    view.kind = SamplerView::k2D;
    view.levels = t->Chain();
    view.levelCount = int(t->levels());
    view.firstLevel = int(std::min<DWORD>(std::max(maxLevel, t->lod()), t->levels() - 1));
  } else if (auto* c = dynamic_cast<CubeTexture*>(texture)) {
    view.kind = SamplerView::kCube;
    // The faces go into one flat list, with face 0's whole chain first, then face 1's and so on.
    // levelCount below is the length of one face's chain, not of the list.
    for (UINT f = 0; f < 6; ++f)
      for (const MemoryPtr& m : c->Chain(f)) view.levels.push_back(m);
    view.levelCount = int(c->levels());
    view.firstLevel = int(std::min<DWORD>(std::max(maxLevel, c->lod()), c->levels() - 1));
    // A cube's faces end at their edges whatever the addressing: filtering
    // never wraps round to the face's other side.
    for (DWORD& mode : view.address) mode = D3DTADDRESS_CLAMP;
  } else if (auto* v = dynamic_cast<VolumeTexture*>(texture)) {
    view.kind = SamplerView::kVolume;
    // Each volume level adds one entry to levels and one to volume, so the same index serves both
    // lists. The second carries the height, depth and rows per slice needed to find a slice inside
    // the level's memory.
    for (UINT i = 0; i < v->levels(); ++i) {
      const Volume* level = v->level(i);
      view.levels.push_back(level->memory());
      view.volume.push_back({int(level->desc().Height), int(level->desc().Depth), int(level->sliceRows())});
    }
    view.levelCount = int(v->levels());
    view.firstLevel = int(std::min<DWORD>(std::max(maxLevel, v->lod()), v->levels() - 1));
  }
  // Done for each level when the view is made. When a later draw reuses the view with the pixel
  // state, Draw repeats this step.
  for (const MemoryPtr& m : view.levels) m->RefreshDecoded();
  return view;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scenes and clears
// ---------------------------------------------------------------------------

HRESULT Device::BeginScene() {
  // Scenes don't nest: a second BeginScene without an EndScene fails and leaves the first one
  // open.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  // Ending a scene doesn't flush the rasterizer; its draws may still be queued when this returns.
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// Slots without a surface keep their null memory.
RenderTargets Device::CurrentTargets() const {
  RenderTargets targets;
  for (int i = 0; i < kMaxRenderTargets; ++i)
    if (renderTargets_[i]) targets.color[i] = renderTargets_[i]->memory();
  if (depthStencil_) targets.depth = depthStencil_->memory();
  // With neither a colour target nor a depth buffer, width and height keep the values
  // RenderTargets starts with.
  const Surface* size = renderTargets_[0] ? renderTargets_[0].get() : depthStencil_.get();
  if (size) {
    targets.width = size->desc().Width;
    targets.height = size->desc().Height;
  }
  return targets;
}

// Picks the first surface by the same rule as CurrentTargets, so size and sample count come from
// the same one. The answer is 1 when nothing is bound.
int Device::TargetSamples() const {
  const Surface* first = renderTargets_[0] ? renderTargets_[0].get() : depthStencil_.get();
  return first ? first->sampleCount() : 1;
}

RenderTargets Device::SampleTargets(int sample, int samples) const {
  RenderTargets targets = CurrentTargets();
  // A target with other samples than the first one's (which the platform
  // leaves undefined) is drawn in the first pass only; such a depth buffer
  // serves every pass.
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    // Begins with CurrentTargets' result and replaces the memory of each matching target by the
    // plane of the wanted sample. For a 4-sample target 0 and a 1-sample target 1, pass 2 writes
    // plane 2 of the first and leaves the second out.
    if (!renderTargets_[i]) continue;
    if (renderTargets_[i]->sampleCount() == samples)
      targets.color[i] = renderTargets_[i]->plane(sample);
    else if (sample > 0)
      targets.color[i] = nullptr;
  }
  if (depthStencil_ && depthStencil_->sampleCount() == samples) targets.depth = depthStencil_->plane(sample);
  return targets;
}

// The caller must have a target or depth buffer bound, because first is used without a test. Draw
// ensures it by coming here only for more than one sample, a count TargetSamples can't return
// without a surface.
void Device::SubmitSamples(DrawCommand command, int samples) {
  const DWORD* rs = state_.renderStates;
  const Surface* first = renderTargets_[0] ? renderTargets_[0].get() : depthStencil_.get();
  // D3DMULTISAMPLE_NONMASKABLE ignores the mask; with MULTISAMPLEANTIALIAS
  // off every sample takes the pixel centre's coverage and depth.
  const DWORD mask = first->desc().MultiSampleType == D3DMULTISAMPLE_NONMASKABLE ? ~0u : rs[D3DRS_MULTISAMPLEMASK];
  const bool antialias = rs[D3DRS_MULTISAMPLEANTIALIAS] != 0;
  // Finds the last sample that will be drawn, so that its pass can take the command by move while
  // earlier ones copy it, vertices included. With 4 samples and a mask of 0x5, samples 0 and 2 are
  // drawn: 0 from a copy, 2 from the command itself. If the mask lets no sample through, last
  // stays -1 and nothing is queued.
  int last = -1;
  for (int i = 0; i < samples; ++i)
    if (mask & (1u << i)) last = i;
  // Read before the loop, since the last pass moves the command's contents away.
  const int stride = command.Stride();
  for (int i = 0; i <= last; ++i) {
    if (!(mask & (1u << i))) continue;
    DrawCommand pass = i == last ? std::move(command) : command;
    pass.targets = SampleTargets(i, samples);
    float dx = 0.0f, dy = 0.0f;
    if (antialias) SampleOffset(samples, i, &dx, &dy);
    if (dx != 0.0f || dy != 0.0f) {
      // The sample's position becomes the pixel centre.
      for (size_t v = 0; v + 1 < pass.vertices.size(); v += size_t(stride)) {
        // The first two floats of a vertex are its screen x and y. For a sample offset of 0.25, a
        // vertex at x = 10 moves to 9.75, so the rasterizer's usual test at the pixel centre
        // answers for the sample. Only this pass's own copy of the vertices is moved.
        pass.vertices[v] -= dx;
        pass.vertices[v + 1] -= dy;
      }
      pass.sampleOffset[0] = dx;
      pass.sampleOffset[1] = dy;
    }
    raster_.Submit(std::move(pass));
  }
}

// Checks the arguments, cuts the rectangles to the area that may be cleared and queues one command
// per sample. Nothing is written to the targets here; the clear runs in order with the queued
// draws.
HRESULT Device::Clear(DWORD count, CONST D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (count && !rects) return D3DERR_INVALIDCALL;
  if (flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
  if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
    if (!depthStencil_) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !depthStencil_->memory()->info->stencilBits) return D3DERR_INVALIDCALL;
  }
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
  // The depth is not looked at when the depth buffer isn't being cleared.
  if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  // Placed after the checks, so a lost device still reports bad arguments but accepts a valid
  // clear and drops it.
  if (needsReset_) return D3D_OK;
  ClearCommand command;
  command.targets = CurrentTargets();
  command.flags = flags;
  ColorToFloats(color, command.color);
  command.z = z;
  command.stencil = stencil;
  const D3DVIEWPORT9& vp = state_.viewport;
  RECT area{LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)};
  // The viewport may reach beyond the targets. For a viewport of 100 by 100 at (600, 0) on a
  // target 640 wide, the area ends at x = 640 and is 40 pixels wide.
  area = Intersect(area, RECT{0, 0, LONG(command.targets.width), LONG(command.targets.height)});
  if (state_.renderStates[D3DRS_SCISSORTESTENABLE]) area = Intersect(area, state_.scissor);
  // A count of 0 means the whole area. Given rectangles are cut to that area one by one, and those
  // with nothing left are dropped.
  if (count == 0) {
    if (!Empty(area)) command.rects.push_back(area);
  } else {
    for (DWORD i = 0; i < count; ++i) {
      RECT r = Intersect(area, RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
      if (!Empty(r)) command.rects.push_back(r);
    }
  }
  // Samples from 1 up get copies of the command with their own planes. The command itself goes
  // last with the targets from CurrentTargets and stands for sample 0, so this counts on memory()
  // being the first sample's plane. With one sample the loop doesn't run.
  const int samples = TargetSamples();
  for (int i = 1; i < samples; ++i) {
    ClearCommand sample = command;
    sample.targets = SampleTargets(i, samples);
    raster_.Submit(std::move(sample));
  }
  raster_.Submit(std::move(command));
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Resolving the state for a draw
// ---------------------------------------------------------------------------

void Device::BuildFixedVertexState(bool pretransformed) {
  // The same object is refilled for each build, so whatever a draw may read must be set again
  // here. Stages from stageCount up keep values from earlier builds and must not be read.
  FixedVertexState& f = fixedVertex_;
  const DeviceState& s = state_;
  const DWORD* rs = s.renderStates;
  // Vectors are rows and multiply from the left, so world comes first, then view, then projection.
  // Swapping the factors would give another transform.
  f.worldView = Multiply(s.transforms[kWorldSlot0], s.transforms[kViewSlot]);
  f.worldViewProj = Multiply(f.worldView, s.transforms[kProjectionSlot]);
  NormalMatrix(f.worldView, f.normalMatrix);
  // Vertices already in screen space are not lit, whatever the render state says.
  f.lighting = rs[D3DRS_LIGHTING] && !pretransformed;
  f.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
  f.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
  f.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
  f.colorVertex = rs[D3DRS_COLORVERTEX] != 0;
  f.diffuseSource = rs[D3DRS_DIFFUSEMATERIALSOURCE];
  f.specularSource = rs[D3DRS_SPECULARMATERIALSOURCE];
  f.ambientSource = rs[D3DRS_AMBIENTMATERIALSOURCE];
  f.emissiveSource = rs[D3DRS_EMISSIVEMATERIALSOURCE];
  ColorToFloats(rs[D3DRS_AMBIENT], f.ambient);
  f.material = s.material;
  f.lights.clear();
  const D3DMATRIX& view = s.transforms[kViewSlot];
  // Takes the first eight enabled lights in the order of the container; further enabled ones are
  // left out.
  for (const auto& [index, slot] : s.lights) {
    if (!slot.enabled || f.lights.size() >= 8) continue;
    FixedLight light{slot.light};
    const D3DVECTOR& p = slot.light.Position;
    const D3DVECTOR& d = slot.light.Direction;
    // Lights are moved to view space, where the lighting is computed. A position includes the
    // translation row _41 to _43 and a direction leaves it out: with a view that only moves by (0,
    // 0, 5), a light at the origin lands at (0, 0, 5) while its direction stays as it was.
    light.light.Position = {p.x * view._11 + p.y * view._21 + p.z * view._31 + view._41,
                            p.x * view._12 + p.y * view._22 + p.z * view._32 + view._42,
                            p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43};
    light.light.Direction = {d.x * view._11 + d.y * view._21 + d.z * view._31,
                             d.x * view._12 + d.y * view._22 + d.z * view._32,
                             d.x * view._13 + d.y * view._23 + d.z * view._33};
    f.lights.push_back(light);
  }
  // The texture stages' colour operations end the coordinates the stages
  // use; a pixel shader ignores them and reads the coordinates of every
  // stage up to its highest texture-coordinate input.
  int shaderStages = 0;
  // A shader whose only coordinate input is TEXCOORD2 gives 3 stages: 0 and 1 are filled as well,
  // because the stages are built from 0 without gaps. The count is capped at kStages.
  if (const PixelShader* ps = s.pixelShader.get())
    for (const sh::InputDecl& in : ps->program()->inputs)
      if (in.usage == D3DDECLUSAGE_TEXCOORD) shaderStages = std::max(shaderStages, std::min(int(in.usageIndex) + 1, kStages));
  f.stageCount = 0;
  for (int st = 0; st < kStages; ++st) {
    // Without a pixel shader the first disabled stage ends the list, even if later stages are
    // enabled. BuildPixelState stops at the same place, so both sides agree on the stages in use.
    if (s.pixelShader ? st >= shaderStages : s.stageStates[st][D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    FixedVertexState::Stage& stage = f.stages[st];
    // One state packs two things: the low bits select the vertex's coordinate set, the high half
    // the way coordinates are generated. 0x00010002 gives set 2 and the generation mode
    // 0x00010000.
    DWORD index = s.stageStates[st][D3DTSS_TEXCOORDINDEX];
    stage.set = int(index & 7);
    stage.generate = index & 0xffff0000u;
    stage.transformFlags = s.stageStates[st][D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte holds the coordinate count and D3DTTFF_PROJECTED lies above it, so the mask is
    // needed: the projected flag by itself doesn't switch the matrix on.
    stage.transform = (stage.transformFlags & 0xff) != D3DTTFF_DISABLE && !pretransformed;
    stage.matrix = s.transforms[kTextureSlot0 + st];
    f.stageCount = st + 1;
  }
}

void Device::BuildPixelState(const std::vector<VaryingSemantic>& semantics, bool pretransformed) {
  // A new object for each build, since queued draws may still hold the previous one.
  auto ps = std::make_shared<PixelState>();
  const DeviceState& s = state_;
  const DWORD* rs = s.renderStates;

  ps->cull = rs[D3DRS_CULLMODE];
  ps->fill = rs[D3DRS_FILLMODE];
  // Flat shading applies to colours; texture coordinates and other varyings are still
  // interpolated. The second bound protects the fixed-size array.
  for (size_t v = 0; v < semantics.size() && v < size_t(kMaxVaryings); ++v)
    ps->flatVarying[v] = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT && semantics[v].usage == D3DDECLUSAGE_COLOR;
  RenderTargets targets = CurrentTargets();
  const D3DVIEWPORT9& vp = s.viewport;
  RECT clip{LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)};
  // Screen-space vertices are not confined to the viewport, so the whole target replaces it. The
  // scissor rectangle below still applies to them.
  if (pretransformed) clip = RECT{0, 0, LONG(targets.width), LONG(targets.height)};
  clip = Intersect(clip, RECT{0, 0, LONG(targets.width), LONG(targets.height)});
  if (rs[D3DRS_SCISSORTESTENABLE]) clip = Intersect(clip, s.scissor);
  ps->clip = clip;
  ps->depthBias = AsFloat(rs[D3DRS_DEPTHBIAS]);
  ps->slopeScaleDepthBias = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);

  // -1 means that no varying feeds the input. It has to be set before the linking below, which
  // fills in only the inputs it finds a partner for.
  for (int& v : ps->inputVarying) v = -1;
  const PixelShader* shader = s.pixelShader.get();
  uint32_t samplers = 0;
  // Gives the position of a varying in the vertex stage's output, or -1 if the vertices don't
  // carry it. The colours, coordinates and fog factor are all looked up this way, and -1 is stored
  // as it is for the first two.
  auto find = [&](BYTE usage, BYTE index) {
    for (size_t v = 0; v < semantics.size(); ++v)
      if (semantics[v].usage == usage && semantics[v].usageIndex == index) return int(v);
    return -1;
  };
  // Fog: not after ps_3_0 shaders. A table mode fogs by each pixel's
  // depth, the eye distance w when the projection is a perspective one;
  // else the vertices' factor (their fog mode's, a vertex shader's oFog,
  // or the specular alpha) is interpolated.
  if (rs[D3DRS_FOGENABLE] && !(shader && shader->program()->major >= 3)) {
    ColorToFloats(rs[D3DRS_FOGCOLOR], ps->fogColor);
    ps->fogStart = AsFloat(rs[D3DRS_FOGSTART]);
    ps->fogEnd = AsFloat(rs[D3DRS_FOGEND]);
    ps->fogDensity = AsFloat(rs[D3DRS_FOGDENSITY]);
    DWORD table = rs[D3DRS_FOGTABLEMODE];
    if (table == D3DFOG_EXP || table == D3DFOG_EXP2 || table == D3DFOG_LINEAR) {
      ps->fogTableMode = table;
      const D3DMATRIX& projection = s.transforms[kProjectionSlot];
      // A fourth column of (0, 0, 0, 1) leaves w at 1 for each point, so w tells nothing about
      // distance and the depth is used. A perspective matrix with _34 = 1 and _44 = 0 makes w the
      // view-space z, and fog then goes by w.
      ps->fogFromW = !pretransformed && !(projection._14 == 0 && projection._24 == 0 && projection._34 == 0 &&
                                           projection._44 == 1);
      ps->fog = true;
    } else {
      // If the vertices carry no fog factor, fog is switched off for the draw, as there is nothing
      // to interpolate.
      ps->fogVarying = find(D3DDECLUSAGE_FOG, 0);
      ps->fog = ps->fogVarying >= 0;
    }
  }
  if (shader) {
    ps->shader = shader->program();
    std::vector<sh::OutputDecl> outputs;
    // The varying's index doubles as its output slot, so the slot that LinkBySemantic returns can
    // be stored as a varying index without translation.
    for (size_t v = 0; v < semantics.size(); ++v) {
      sh::OutputDecl o;
      o.slot = int(v);
      o.usage = semantics[v].usage;
      o.usageIndex = semantics[v].usageIndex;
      outputs.push_back(o);
    }
    for (const sh::Link& link : sh::LinkBySemantic(outputs, ps->shader->inputs))
      if (link.inputSlot >= 0 && link.inputSlot < sh::kPsInputSlots) ps->inputVarying[link.inputSlot] = link.outputSlot;
    // One bit per sampler the shader declares. Samplers it doesn't name get no view, even with a
    // texture bound, and so cause no flushes.
    for (const sh::SamplerDecl& d : ps->shader->samplers)
      if (d.index >= 0 && d.index < 16) samplers |= 1u << d.index;
  } else {
    ps->diffuseVarying = find(D3DDECLUSAGE_COLOR, 0);
    ps->specularVarying = find(D3DDECLUSAGE_COLOR, 1);
    ps->specularAdd = rs[D3DRS_SPECULARENABLE] != 0;
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], ps->textureFactor);
    bool shaderVertices = s.vertexShader.get() != nullptr;
    for (int st = 0; st < kStages; ++st) {
      const DWORD* ts = s.stageStates[st];
      // The cascade ends at the first disabled stage; anything set on later ones has no effect.
      if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
      StageState& stage = ps->stages[st];
      stage.colorOp = ts[D3DTSS_COLOROP];
      stage.colorArg[0] = ts[D3DTSS_COLORARG0];
      stage.colorArg[1] = ts[D3DTSS_COLORARG1];
      stage.colorArg[2] = ts[D3DTSS_COLORARG2];
      stage.alphaOp = ts[D3DTSS_ALPHAOP];
      stage.alphaArg[0] = ts[D3DTSS_ALPHAARG0];
      stage.alphaArg[1] = ts[D3DTSS_ALPHAARG1];
      stage.alphaArg[2] = ts[D3DTSS_ALPHAARG2];
      stage.resultArg = ts[D3DTSS_RESULTARG];
      ColorToFloats(ts[D3DTSS_CONSTANT], stage.constant);
      DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
      stage.projected = (flags & D3DTTFF_PROJECTED) != 0;
      // A count of 0 in the low byte means the transform is off and two coordinates are used.
      // D3DTTFF_COUNT3 with D3DTTFF_PROJECTED is 3 + 256 = 259, which gives a count of 3 and
      // projected = true.
      stage.coordCount = (flags & 0xff) ? int(flags & 0xff) : 2;
      // Fixed-function vertices carry one set per stage; a vertex shader's
      // oTn are chosen by the stage's coordinate index.
      stage.texCoord = shaderVertices ? find(D3DDECLUSAGE_TEXCOORD, BYTE(ts[D3DTSS_TEXCOORDINDEX] & 7))
                                      : find(D3DDECLUSAGE_TEXCOORD, BYTE(st));
      ps->stageCount = st + 1;
      // The stage number is also its sampler number. The bit is set even if no texture is bound
      // there.
      samplers |= 1u << st;
    }
  }
  // The bump-environment states of the texture stages.
  for (int st = 0; st < ps->stageCount; ++st) {
    const DWORD* ts = s.stageStates[st];
    StageState& stage = ps->stages[st];
    stage.bump[0] = AsFloat(ts[D3DTSS_BUMPENVMAT00]);
    stage.bump[1] = AsFloat(ts[D3DTSS_BUMPENVMAT01]);
    stage.bump[2] = AsFloat(ts[D3DTSS_BUMPENVMAT10]);
    stage.bump[3] = AsFloat(ts[D3DTSS_BUMPENVMAT11]);
    stage.bumpScale = AsFloat(ts[D3DTSS_BUMPENVLSCALE]);
    stage.bumpOffset = AsFloat(ts[D3DTSS_BUMPENVLOFFSET]);
  }
  // A sampler in use without a texture keeps its default view. Its bit stays in samplersUsed, so
  // readers of that mask must also check that the view has levels, as Draw does.
  for (int i = 0; i < 16; ++i) {
    if (!(samplers & (1u << i)) || !s.textures[i]) continue;
    ps->samplers[i] = MakeSamplerView(s.textures[i].get(), s.samplerStates[i]);
  }
  ps->samplersUsed = samplers;

  // Without a depth buffer both the depth test and the stencil test are off, whatever their states
  // say, because there is no memory to test against.
  bool depth = targets.depth != nullptr;
  ps->depthTest = depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  ps->depthWrite = rs[D3DRS_ZWRITEENABLE] != 0;
  ps->depthFunc = rs[D3DRS_ZFUNC];
  ps->stencil = depth && rs[D3DRS_STENCILENABLE] != 0;
  ps->twoSidedStencil = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
  // Entry 0 comes from the plain states, entry 1 from the counter-clockwise ones used with
  // two-sided stencil. The reference value and both masks exist once and serve both sides.
  ps->stencilFunc[0] = rs[D3DRS_STENCILFUNC];
  ps->stencilFail[0] = rs[D3DRS_STENCILFAIL];
  ps->stencilDepthFail[0] = rs[D3DRS_STENCILZFAIL];
  ps->stencilPass[0] = rs[D3DRS_STENCILPASS];
  ps->stencilFunc[1] = rs[D3DRS_CCW_STENCILFUNC];
  ps->stencilFail[1] = rs[D3DRS_CCW_STENCILFAIL];
  ps->stencilDepthFail[1] = rs[D3DRS_CCW_STENCILZFAIL];
  ps->stencilPass[1] = rs[D3DRS_CCW_STENCILPASS];
  ps->stencilRef = rs[D3DRS_STENCILREF];
  ps->stencilMask = rs[D3DRS_STENCILMASK];
  ps->stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
  ps->alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
  ps->alphaFunc = rs[D3DRS_ALPHAFUNC];
  // Only the low byte of the reference counts: 0x80 becomes 128 / 255, about 0.502.
  ps->alphaRef = float(rs[D3DRS_ALPHAREF] & 0xff) / 255.0f;
  ps->blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  ps->separateAlpha = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
  ps->srcBlend = rs[D3DRS_SRCBLEND];
  ps->destBlend = rs[D3DRS_DESTBLEND];
  ps->blendOp = rs[D3DRS_BLENDOP];
  ps->srcBlendAlpha = rs[D3DRS_SRCBLENDALPHA];
  ps->destBlendAlpha = rs[D3DRS_DESTBLENDALPHA];
  ps->blendOpAlpha = rs[D3DRS_BLENDOPALPHA];
  ColorToFloats(rs[D3DRS_BLENDFACTOR], ps->blendFactor);
  ps->writeMask[0] = rs[D3DRS_COLORWRITEENABLE];
  ps->writeMask[1] = rs[D3DRS_COLORWRITEENABLE1];
  ps->writeMask[2] = rs[D3DRS_COLORWRITEENABLE2];
  ps->writeMask[3] = rs[D3DRS_COLORWRITEENABLE3];
  // Releases the device's hold on the previous state; queued commands that share it keep it alive
  // until they are done.
  pixelState_ = std::move(ps);
}

// True if a texture of the current pixel state is still the target of queued work. Draw must then
// flush before it queues the new draw.
bool Device::TexturesPendingWrite() {
  for (const SamplerView& view : pixelState_->samplers)
    for (const MemoryPtr& m : view.levels)
      if (m->pendingWrite) return true;
  return false;
}

void Device::FlushIfLarge() {
  // Called after a draw has been submitted, so the queue may exceed the limit by that draw before
  // it is emptied.
  if (raster_.queuedBytes() > kMaxQueuedBytes) raster_.Flush();
}

// A declaration takes precedence over an FVF code, and with neither the draw fails. The stream
// pointers lead straight into the buffers, which is enough because the vertex stage has read them
// by the time the draw call returns.
HRESULT Device::BuildVertexSource(VertexSource* source, const uint8_t* upData, UINT upStride) {
  const DeviceState& s = state_;
  if (s.declaration) {
    source->elements = s.declaration->elements();
  } else if (s.fvf) {
    if (fvfElementsFor_ != s.fvf) {
      if (!DeclarationFromFvf(s.fvf, &fvfElements_)) return D3DERR_INVALIDCALL;
      fvfElementsFor_ = s.fvf;
    }
    source->elements = fvfElements_;
  } else {
    return D3DERR_INVALIDCALL;
  }
  if (upData) {
    // The size isn't known here, so it is left unlimited; both callers that pass user memory set
    // the real size right afterwards. Only stream 0 is filled.
    source->streams[0] = {upData, SIZE_MAX, upStride};
    return D3D_OK;
  }
  // Goes by the layout's elements and not by the streams, so a stream that the layout doesn't use
  // may be unbound. Several elements in one stream just store the same binding again.
  for (const D3DVERTEXELEMENT9& e : source->elements) {
    const StreamBinding& b = s.streams[e.Stream];
    if (!b.buffer) return D3DERR_INVALIDCALL;
    const D3DVERTEXBUFFER_DESC& desc = b.buffer->desc();
    // Keeps the subtraction below from wrapping: both values are unsigned, and a size of 100 less
    // an offset of 120 would come out as a limit of about 4 billion bytes. An offset equal to the
    // size passes and leaves 0 bytes to read.
    if (b.offset > desc.Size) return D3DERR_INVALIDCALL;
    source->streams[e.Stream] = {b.buffer->data() + b.offset, desc.Size - b.offset, b.stride};
  }
  return D3D_OK;
}

HRESULT Device::Draw(VertexJob& job, const VertexSource& source) {
  // The callers fill in the primitive type, counts and indices; the rest of the job comes from the
  // state here. The order matters: the vertex stage runs first, its varyings decide whether the
  // pixel state must be rebuilt, pending texture writes are flushed after that, and the command is
  // submitted last.
  const DeviceState& s = state_;
  job.source = &source;
  job.viewport = s.viewport;
  job.clipping = s.renderStates[D3DRS_CLIPPING] != 0;
  const DWORD* rs = s.renderStates;
  job.pointSize = AsFloat(rs[D3DRS_POINTSIZE]);
  job.pointSizeMin = AsFloat(rs[D3DRS_POINTSIZE_MIN]);
  job.pointSizeMax = std::min(AsFloat(rs[D3DRS_POINTSIZE_MAX]), kMaxPointSize);
  job.pointSprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
  job.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
  job.pointScaleA = AsFloat(rs[D3DRS_POINTSCALE_A]);
  job.pointScaleB = AsFloat(rs[D3DRS_POINTSCALE_B]);
  job.pointScaleC = AsFloat(rs[D3DRS_POINTSCALE_C]);
  job.fill = rs[D3DRS_FILLMODE];
  // Fixed-function vertices carry a fog factor when fog is on without a
  // table mode: by the vertex fog mode, else the specular alpha.
  job.fog = rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE;
  job.fogVertexMode = rs[D3DRS_FOGVERTEXMODE];
  job.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
  job.fogStart = AsFloat(rs[D3DRS_FOGSTART]);
  job.fogEnd = AsFloat(rs[D3DRS_FOGEND]);
  job.fogDensity = AsFloat(rs[D3DRS_FOGDENSITY]);
  job.cull = rs[D3DRS_CULLMODE];
  job.pool = &raster_.pool();
  bool declaresPositionT = false;
  for (const D3DVERTEXELEMENT9& e : source.elements) declaresPositionT |= e.Usage == D3DDECLUSAGE_POSITIONT;
  const VertexShader* vs = s.vertexShader.get();
  // A vertex shader computes its own positions, so with one bound a POSITIONT element doesn't skip
  // the transform.
  job.pretransformed = declaresPositionT && !vs;

  // dirty_ isn't cleared here but after the pixel state is built. A draw that returns in between
  // leaves it set, so the next one rebuilds both.
  if (dirty_ || job.pretransformed != lastPretransformed_) BuildFixedVertexState(job.pretransformed);
  // Vertex texture fetch: the vertex samplers' views, read on this thread
  // (the sampler keeps per-draw choices as it goes).
  SamplerView vertexViews[16];
  // Declared at this level because the job keeps a pointer to it: the sampler and the views it
  // reads must live until RunVertexStage is done.
  std::optional<DrawSampler> vertexSampler;
  if (vs && !vs->program()->samplers.empty()) {
    bool pending = false;
    for (const sh::SamplerDecl& d : vs->program()->samplers) {
      if (d.index < 0 || d.index >= 4) continue;
      int slot = SamplerSlot(D3DVERTEXTEXTURESAMPLER0 + DWORD(d.index));
      if (slot < 0 || !s.textures[slot]) continue;
      vertexViews[d.index] = MakeSamplerView(s.textures[slot].get(), s.samplerStates[slot]);
      for (const MemoryPtr& m : vertexViews[d.index].levels) pending |= m->pendingWrite;
    }
    // The vertex stage reads these textures right now and not from the queue, so draws that still
    // write to them have to be finished first.
    if (pending) raster_.Flush();
    vertexSampler.emplace(vertexViews);
    job.shaderContext.sampler = &*vertexSampler;
    // Without a pool the vertex stage can't spread over worker threads, which would share this one
    // sampler and its changing state.
    job.pool = nullptr;
  }
  if (vs) {
    // The program and constants are passed by pointer, without copies. The vertex stage finishes
    // within this call, so the program can't change them meanwhile; the pixel constants below are
    // copied because the queue reads them later.
    job.shader = vs->program().get();
    job.shaderContext.constF = s.vsConstF;
    job.shaderContext.constI = s.vsConstI;
    job.shaderContext.constB = s.vsConstB;
  } else {
    job.fixed = &fixedVertex_;
  }

  // User clip planes, in clip space (a shader's) or world space (fixed function).
  job.clipPlaneMask = s.renderStates[D3DRS_CLIPPLANEENABLE] & 0x3f;
  if (job.clipPlaneMask) {
    D3DMATRIX toWorld;
    D3DMATRIX viewProj = Multiply(s.transforms[kViewSlot], s.transforms[kProjectionSlot]);
    // If the view-projection matrix has no inverse, the planes are taken over untransformed, just
    // as with a vertex shader.
    bool invertible = vs ? false : Invert(viewProj, &toWorld);
    for (int i = 0; i < kClipPlanes; ++i) {
      const float* p = s.clipPlanes[i];
      if (vs || !invertible) {
        std::memcpy(job.clipPlanes[i], p, sizeof job.clipPlanes[i]);
      } else {
        // A clip-space point c is world point c * M^-1; the plane becomes M^-1 * p.
        for (int r = 0; r < 4; ++r)
          job.clipPlanes[i][r] = toWorld.m[r][0] * p[0] + toWorld.m[r][1] * p[1] + toWorld.m[r][2] * p[2] +
                                 toWorld.m[r][3] * p[3];
      }
    }
  }

  DrawCommand command;
  std::vector<VaryingSemantic> semantics;
  HRESULT hr = RunVertexStage(job, &command, &semantics);
  if (FAILED(hr)) return hr;
  // Tested after the vertex stage, so its errors are reported on a lost device too. No indices
  // means that no primitive is left to rasterize, which counts as success.
  if (needsReset_ || command.indices.empty()) return D3D_OK;

  // The sizes are compared first because std::equal takes its length from the first range and
  // would otherwise read past the end of a shorter lastSemantics_.
  bool semanticsChanged = semantics.size() != lastSemantics_.size() ||
                          !std::equal(semantics.begin(), semantics.end(), lastSemantics_.begin(),
                                      [](const VaryingSemantic& a, const VaryingSemantic& b) {
                                        return a.usage == b.usage && a.usageIndex == b.usageIndex;
                                      });
  // The last two conditions catch changes that no setter marks, since both follow from the
  // vertices of this draw. On a match the snapshot of the previous draw is shared.
  if (dirty_ || !pixelState_ || semanticsChanged || job.pretransformed != lastPretransformed_) {
    BuildPixelState(semantics, job.pretransformed);
    lastSemantics_ = semantics;
    lastPretransformed_ = job.pretransformed;
    dirty_ = false;
    constantsDirty_ = true;
  } else {
    // The textures' compressed levels may have changed since the state was built.
    for (const SamplerView& view : pixelState_->samplers)
      for (const MemoryPtr& m : view.levels) m->RefreshDecoded();
  }
  // Draws without a pixel shader skip this and leave constantsDirty_ set, so the copy is made by
  // the next draw that has a shader.
  if (pixelState_->shader && (constantsDirty_ || !pixelConstants_)) {
    auto constants = std::make_shared<PixelConstants>();
    // If the program has set 10 registers and the shader reads 4, 10 are copied, which is 40
    // floats. The shader's count matters in the opposite case, where it reads registers that were
    // not set. At least one register is copied, so the array isn't empty.
    int count = std::max(psConstantsUsed_, ConstantRegistersRead(*pixelState_->shader));
    count = std::max(1, std::min(count, kPsConstantsF));
    constants->f.assign(&s.psConstF[0][0], &s.psConstF[0][0] + size_t(count) * 4);
    // Pixel shaders 1.x read the bump-environment states of their stages as
    // constants after those they can name.
    const sh::ShaderProgram& ps = *pixelState_->shader;
    for (int stage = 0; stage < 8; ++stage) {
      // Bit n stands for stage n: a value of 4 selects stage 2 alone.
      if (!(ps.bumpStages >> stage & 1)) continue;
      const DWORD* tss = s.stageStates[stage];
      // Eight values for two registers: the 2x2 matrix first, then scale and offset padded with
      // zeros. The states already hold float bits, so the memcpy below moves them unconverted.
      const DWORD values[8] = {tss[D3DTSS_BUMPENVMAT00], tss[D3DTSS_BUMPENVMAT01],  tss[D3DTSS_BUMPENVMAT10],
                               tss[D3DTSS_BUMPENVMAT11], tss[D3DTSS_BUMPENVLSCALE], tss[D3DTSS_BUMPENVLOFFSET],
                               0, 0};
      // (the copy holds the registers the program reads)
      for (int k = 0; k < 2; ++k) {
        // Registers are four floats wide, hence the factor 4. The size test skips a register that
        // lies beyond the copied range.
        const size_t at = size_t((k ? sh::kPsBumpLuminanceConstant : sh::kPsBumpMatrixConstant) + stage) * 4;
        if (at + 4 <= constants->f.size()) std::memcpy(&constants->f[at], values + 4 * k, 4 * sizeof(float));
      }
    }
    std::memcpy(constants->i, s.psConstI, sizeof constants->i);
    std::memcpy(constants->b, s.psConstB, sizeof constants->b);
    pixelConstants_ = std::move(constants);
    constantsDirty_ = false;
  }
  // A texture that queued draws still render into must be finished first.
  if (TexturesPendingWrite()) raster_.Flush();
  // Levels read through float planes: their planes as the levels are now,
  // once those draws are done (the same set as the last draw's, mostly).
  DrawPlanes planes;
  bool any = false;
  // Visits the set bits from the lowest up; used &= used - 1 clears the one just handled. For
  // 0b1010 that is sampler 1, then 3. The loop ends at 0, for which __builtin_ctz has no defined
  // result.
  for (uint32_t used = pixelState_->samplersUsed; used; used &= used - 1) {
    const int i = __builtin_ctz(used);
    const SamplerView& view = pixelState_->samplers[i];
    // Must stay below the flush above, or the planes could be made from a level that queued draws
    // have yet to write.
    if (!view.levels.empty() && PlanesServe(view)) planes.sampler[i] = CurrentPlanes(*view.levels[size_t(view.firstLevel)], raster_.flushes());
    any = any || planes.sampler[i];
  }
  if (!any) {
    lastPlanes_.reset();
  } else if (!lastPlanes_ || !std::equal(std::begin(planes.sampler), std::end(planes.sampler),
                                         std::begin(lastPlanes_->sampler))) {
    // A new set is allocated only when an entry differs from the last draw's, so a run of draws
    // with the same textures shares one.
    lastPlanes_ = std::make_shared<const DrawPlanes>(planes);
  }
  command.planes = lastPlanes_;

  // From here on the command has its own references to everything it needs, and the program may
  // change or release what it likes without affecting it.
  command.state = pixelState_;
  command.constants = pixelConstants_;
  command.samples = occlusion_;
  command.targets = CurrentTargets();
  const int samples = TargetSamples();
  if (samples > 1)
    SubmitSamples(std::move(command), samples);
  else
    raster_.Submit(std::move(command));
  FlushIfLarge();
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// The draw calls
// ---------------------------------------------------------------------------

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  // A type for which one primitive takes no vertices is not a valid type, so the last test doubles
  // as the check of the enum value.
  if (!inScene_ || primitiveCount == 0 || VerticesForPrimitives(type, 1) == 0) return D3DERR_INVALIDCALL;
  VertexSource source;
  HRESULT hr = BuildVertexSource(&source, nullptr, 0);
  if (FAILED(hr)) return hr;
  VertexJob job;
  job.type = type;
  job.primitiveCount = primitiveCount;
  job.startVertex = startVertex;
  return Draw(job, source);
}

// The vertex range the program states is ignored, hence the unnamed parameters; the limits come
// from the sizes of the bound buffers.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                     UINT primitiveCount) {
  if (!inScene_ || primitiveCount == 0 || VerticesForPrimitives(type, 1) == 0) return D3DERR_INVALIDCALL;
  const IndexBuffer* ib = state_.indices.get();
  if (!ib) return D3DERR_INVALIDCALL;
  VertexSource source;
  HRESULT hr = BuildVertexSource(&source, nullptr, 0);
  if (FAILED(hr)) return hr;
  bool index32 = ib->desc().Format == D3DFMT_INDEX32;
  size_t indexSize = index32 ? 4 : 2;
  // Counts whole indices. A buffer of 100 bytes with 16-bit indices holds 50; with startIndex 10
  // the vertex stage may read 40. A start equal to the count passes and leaves 0.
  size_t available = ib->desc().Size / indexSize;
  if (startIndex > available) return D3DERR_INVALIDCALL;
  VertexJob job;
  job.type = type;
  job.primitiveCount = primitiveCount;
  job.indices = ib->data() + size_t(startIndex) * indexSize;
  job.indexCount = available - startIndex;
  job.index32 = index32;
  job.baseVertex = baseVertex;
  // Instancing: the draw once per instance, the streams of instance data
  // read at the instance's element for every vertex.
  UINT instances = 1;
  bool instanceData = false;
  for (const StreamBinding& b : state_.streams) {
    // The low 30 bits are the number, the two above them the flags: 0x40000064 on an indexed
    // stream means 100 instances. If several streams give a count, the largest is used.
    if (b.frequency & D3DSTREAMSOURCE_INDEXEDDATA) instances = std::max<UINT>(instances, b.frequency & 0x3fffffffu);
    instanceData |= (b.frequency & D3DSTREAMSOURCE_INSTANCEDATA) != 0;
  }
  // Instancing needs both halves: stream 0 marked as indexed data and at least one stream of
  // instance data. Otherwise the geometry is drawn once, whatever count is set.
  if (!(state_.streams[0].frequency & D3DSTREAMSOURCE_INDEXEDDATA) || !instanceData) return Draw(job, source);
  for (UINT instance = 0; instance < instances; ++instance) {
    // Starts again from the unchanged source, since the loop moves the stream pointers and the
    // skip is measured from the stream's beginning.
    VertexSource each = source;
    for (int i = 0; i < kStreams; ++i) {
      const UINT frequency = state_.streams[i].frequency;
      if (!(frequency & D3DSTREAMSOURCE_INSTANCEDATA)) continue;
      VertexSource::Stream& stream = each.streams[i];
      // The number is how many instances share one element. With 2 and a stride of 16, instance 5
      // uses element 5 / 2 = 2 and skips 32 bytes.
      size_t skip = size_t(instance / (frequency & 0x3fffffffu)) * stream.stride;
      // Fails when the instance data runs out. Instances before this one have already been
      // submitted and stay drawn.
      if (!stream.data || skip >= stream.size) return D3DERR_INVALIDCALL;
      stream.data += skip;
      stream.size -= skip;
      // With a stride of 0 each vertex of the instance reads the same element.
      stream.stride = 0;
    }
    // Draw writes into its job, including a pointer to a sampler that lives only during that call.
    // A fresh copy keeps such leftovers out of the next instance.
    VertexJob copy = job;
    hr = Draw(copy, each);
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, CONST void* data, UINT stride) {
  if (!inScene_ || !data || stride == 0 || primitiveCount == 0 || VerticesForPrimitives(type, 1) == 0)
    return D3DERR_INVALIDCALL;
  VertexSource source;
  HRESULT hr = BuildVertexSource(&source, static_cast<const uint8_t*>(data), stride);
  if (FAILED(hr)) return hr;
  // Limits reads to what the primitives need: 2 triangles of a list take 6 vertices, so a stride
  // of 20 gives 120 bytes.
  source.streams[0].size = size_t(VerticesForPrimitives(type, primitiveCount)) * stride;
  VertexJob job;
  job.type = type;
  job.primitiveCount = primitiveCount;
  // The user's memory is read within this call and the queue gets processed vertices, so the
  // program may free or reuse it on return.
  hr = Draw(job, source);
  // The platform leaves stream 0 unset after a draw from user memory.
  state_.streams[0] = StreamBinding();
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                       CONST void* indices, D3DFORMAT indexFormat, CONST void* data, UINT stride) {
  if (!inScene_ || !data || !indices || stride == 0 || primitiveCount == 0 || VerticesForPrimitives(type, 1) == 0)
    return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  VertexSource source;
  HRESULT hr = BuildVertexSource(&source, static_cast<const uint8_t*>(data), stride);
  if (FAILED(hr)) return hr;
  // Indices count from the start of data, not from minIndex, so the skipped vertices belong to the
  // size: minIndex 4 with 8 vertices and a stride of 12 gives 144 bytes.
  source.streams[0].size = size_t(minIndex + numVertices) * stride;
  VertexJob job;
  job.type = type;
  job.primitiveCount = primitiveCount;
  job.indices = indices;
  job.indexCount = VerticesForPrimitives(type, primitiveCount);
  job.index32 = indexFormat == D3DFMT_INDEX32;
  hr = Draw(job, source);
  // Both bindings are dropped whether or not the draw succeeded, but not when an argument was
  // refused above.
  state_.streams[0] = StreamBinding();
  state_.indices = BoundRef<IndexBuffer>();
  return hr;
}

HRESULT Device::ProcessVertices(UINT srcStart, UINT destIndex, UINT count, IDirect3DVertexBuffer9* dest,
                                IDirect3DVertexDeclaration9* decl, DWORD flags) {
  // The cast fails for null as well as for an object of another class. A null decl is allowed and
  // selects the buffer's FVF, while a non-null one that isn't a VertexDeclaration is refused.
  auto* buffer = dynamic_cast<VertexBuffer*>(dest);
  auto* declaration = dynamic_cast<VertexDeclaration*>(decl);
  if (!buffer || (decl && !declaration) || count == 0) return D3DERR_INVALIDCALL;
  // The output layout: the declaration given, else the buffer's FVF; it
  // holds screen positions.
  std::vector<D3DVERTEXELEMENT9> layout;
  if (declaration)
    layout = declaration->elements();
  else if (!buffer->desc().FVF || !DeclarationFromFvf(buffer->desc().FVF, &layout))
    return D3DERR_INVALIDCALL;
  // The stride is the end of the furthest element in stream 0. A FLOAT4 position at offset 0 and a
  // colour at offset 16 give 16 + 4 = 20 bytes.
  UINT destStride = 0;
  for (const D3DVERTEXELEMENT9& e : layout)
    if (e.Stream == 0) destStride = std::max<UINT>(destStride, e.Offset + DeclTypeSize(e.Type));
  // Computed in 64 bits so that a large index or count can't wrap round and pass. Index 10 and
  // count 5 at a stride of 20 need 300 bytes.
  if (destStride == 0 || (uint64_t(destIndex) + count) * destStride > buffer->desc().Size) return D3DERR_INVALIDCALL;

  VertexSource source;
  HRESULT hr = BuildVertexSource(&source, nullptr, 0);
  if (FAILED(hr)) return hr;
  VertexJob job;
  job.source = &source;
  // As a point list each vertex is a primitive of its own, so count primitives are count vertices
  // in sequence, which the copy loop below relies on.
  job.type = D3DPT_POINTLIST;
  job.primitiveCount = count;
  job.startVertex = srcStart;
  job.viewport = state_.viewport;
  job.shadeOnly = true;
  bool positionT = false;
  for (const D3DVERTEXELEMENT9& e : source.elements) positionT |= e.Usage == D3DDECLUSAGE_POSITIONT;
  const VertexShader* vs = state_.vertexShader.get();
  job.pretransformed = positionT && !vs;
  if (vs) {
    job.shader = vs->program().get();
    job.shaderContext.constF = state_.vsConstF;
    job.shaderContext.constI = state_.vsConstI;
    job.shaderContext.constB = state_.vsConstB;
  } else {
    BuildFixedVertexState(job.pretransformed);
    job.fixed = &fixedVertex_;
    dirty_ = true;  // the next draw builds its own again
  }
  DrawCommand shaded;
  std::vector<VaryingSemantic> semantics;
  // Runs at once and the result goes to the buffer from this thread; nothing is submitted to the
  // rasterizer, so no scene or target is needed.
  hr = RunVertexStage(job, &shaded, &semantics);
  if (FAILED(hr)) return hr;

  // Each output element from the varying of its meaning; with
  // D3DPV_DONOTCOPYDATA only what the vertex stage computed (positions,
  // and the colours when lit) is written.
  const bool copyAll = !(flags & D3DPV_DONOTCOPYDATA);
  const bool lit = !vs && fixedVertex_.lighting;
  const int stride = shaded.Stride();
  uint8_t* out = buffer->data() + size_t(destIndex) * destStride;
  for (UINT i = 0; i < count; ++i, out += destStride) {
    // A shaded vertex is a run of floats: four for the position, then four per varying in the
    // order of semantics. Varying 2 therefore starts at float 4 + 4 * 2 = 12.
    const float* v = shaded.vertices.data() + size_t(i) * stride;
    for (const D3DVERTEXELEMENT9& e : layout) {
      if (e.Stream != 0) continue;
      const float* value = nullptr;
      if (e.Usage == D3DDECLUSAGE_POSITIONT || e.Usage == D3DDECLUSAGE_POSITION) {
        value = v;
      } else {
        if (!copyAll && !(lit && e.Usage == D3DDECLUSAGE_COLOR)) continue;
        for (size_t k = 0; k < semantics.size(); ++k)
          if (semantics[k].usage == e.Usage && semantics[k].usageIndex == e.UsageIndex) value = v + 4 + 4 * k;
        // An element the vertex stage produced nothing for is skipped, and its bytes in the buffer
        // stay as they were.
        if (!value) continue;
      }
      uint8_t* at = out + e.Offset;
      if (e.Type == D3DDECLTYPE_D3DCOLOR) {
        auto byte = [](float f) { return uint32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
        // Values are in the order red, green, blue, alpha, while a D3DCOLOR has alpha in its top
        // byte. Opaque red (1, 0, 0, 1) becomes 0xffff0000. Clamping comes before the scaling, so
        // an overbright colour can't spill into the neighbouring byte.
        uint32_t color = byte(value[3]) << 24 | byte(value[0]) << 16 | byte(value[1]) << 8 | byte(value[2]);
        std::memcpy(at, &color, 4);
      } else if (e.Type <= D3DDECLTYPE_FLOAT4) {
        // D3DDECLTYPE_FLOAT1 to FLOAT4 are consecutive, so the difference plus one is the number
        // of floats: FLOAT3 copies 3, or 12 bytes. Elements of other types are not written.
        std::memcpy(at, value, sizeof(float) * (e.Type - D3DDECLTYPE_FLOAT1 + 1));
      }
    }
  }
  return D3D_OK;
}

// Patches are not supported: these three calls fail for any arguments and change nothing.
HRESULT Device::DrawRectPatch(UINT, CONST float*, CONST D3DRECTPATCH_INFO*) { return D3DERR_INVALIDCALL; }
HRESULT Device::DrawTriPatch(UINT, CONST float*, CONST D3DTRIPATCH_INFO*) { return D3DERR_INVALIDCALL; }
HRESULT Device::DeletePatch(UINT) { return D3DERR_INVALIDCALL; }

}  // namespace winlin::d3d9
