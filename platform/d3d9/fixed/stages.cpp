/*
 * Blends the fixed-function texture stages for a batch of kLanes pixels. RunTextureStages starts
 * the current colour from diffuse and walks the stages in order; a stage samples its texture if it
 * needs it, computes colour and alpha, and stores them in the current or the temp register for
 * later stages to read. CommonOpLanes does the simple operations a whole channel at a time and Op
 * the rest lane by lane, so ArgLanes and Arg beneath them must agree. A bump-mapping stage also
 * hands coordinate offsets to the stage right after it.
 */
#include "d3d9/fixed/stages.h"

#include <algorithm>
#include <cmath>

namespace winlin::d3d9 {
namespace {

using sh::kLanes;
using sh::Vec4Lanes;

// Lives for one RunTextureStages call and borrows its inputs and state by reference.
struct Registers {
  const StageInputs& inputs;
  const PixelState& state;
  Vec4Lanes current;
  Vec4Lanes temp;
  Vec4Lanes texture;
  // Null until the stage loop sets it; a D3DTA_CONSTANT argument dereferences it, so it must be
  // set before any operation runs.
  const StageState* stage;
};

// A NaN fails the first comparison and comes out as 0.
inline float Sat(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Argument a for channel c of lane l.
float Arg(const Registers& r, DWORD arg, int c, int l) {
  float v;
  int channel = (arg & D3DTA_ALPHAREPLICATE) ? 3 : c;
  switch (arg & D3DTA_SELECTMASK) {
    // An absent diffuse reads as 1 and an absent specular as 0, so modulating by the one or adding
    // the other changes nothing.
    case D3DTA_DIFFUSE: v = r.inputs.diffuse ? r.inputs.diffuse->v[channel][l] : 1.0f; break;
    case D3DTA_CURRENT: v = r.current.v[channel][l]; break;
    case D3DTA_TEXTURE: v = r.texture.v[channel][l]; break;
    case D3DTA_TFACTOR: v = r.state.textureFactor[channel]; break;
    case D3DTA_SPECULAR: v = r.inputs.specular ? r.inputs.specular->v[channel][l] : 0.0f; break;
    case D3DTA_TEMP: v = r.temp.v[channel][l]; break;
    case D3DTA_CONSTANT: v = r.stage->constant[channel]; break;
    default: v = 0.0f; break;
  }
  // Clamping comes before the complement so that the result stays in 0..1: a register value of 1.5
  // complements to 0, not -0.5.
  v = Sat(v);
  if (arg & D3DTA_COMPLEMENT) v = 1.0f - v;
  return v;
}

// One operation on one channel; alpha of the arguments is passed for the blend ops.
float Op(const Registers& r, DWORD op, const DWORD* args, int c, int l) {
  auto a1 = [&] { return Arg(r, args[1], c, l); };
  auto a2 = [&] { return Arg(r, args[2], c, l); };
  switch (op) {
    case D3DTOP_SELECTARG1: return a1();
    case D3DTOP_SELECTARG2: return a2();
    case D3DTOP_MODULATE: return a1() * a2();
    case D3DTOP_MODULATE2X: return Sat(2.0f * a1() * a2());
    case D3DTOP_MODULATE4X: return Sat(4.0f * a1() * a2());
    case D3DTOP_ADD: return Sat(a1() + a2());
    case D3DTOP_ADDSIGNED: return Sat(a1() + a2() - 0.5f);
    case D3DTOP_ADDSIGNED2X: return Sat(2.0f * (a1() + a2() - 0.5f));
    case D3DTOP_SUBTRACT: return Sat(a1() - a2());
    // Equals x + y - xy, so 0.5 and 0.5 give 0.75 and the sum approaches 1 without a hard cut.
    case D3DTOP_ADDSMOOTH: {
      float x = a1();
      return Sat(x + a2() * (1.0f - x));
    }
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: {
      DWORD source = op == D3DTOP_BLENDDIFFUSEALPHA   ? D3DTA_DIFFUSE
                     : op == D3DTOP_BLENDTEXTUREALPHA ? D3DTA_TEXTURE
                     : op == D3DTOP_BLENDFACTORALPHA  ? D3DTA_TFACTOR
                                                      : D3DTA_CURRENT;
      float alpha = Arg(r, source | D3DTA_ALPHAREPLICATE, 3, l);
      return Sat(a1() * alpha + a2() * (1.0f - alpha));
    }
    // The first argument counts as already multiplied by the texture's alpha, so only the second
    // is weighted.
    case D3DTOP_BLENDTEXTUREALPHAPM: {
      float alpha = Arg(r, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 3, l);
      return Sat(a1() + a2() * (1.0f - alpha));
    }
    case D3DTOP_PREMODULATE: return a1();
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      // Or-ing in the replicate flag keeps a complement flag already in args[1], so the alpha is
      // then inverted too. The alpha channel itself just takes the first argument.
      return c == 3 ? a1() : Sat(a1() + Arg(r, args[1] | D3DTA_ALPHAREPLICATE, 3, l) * a2());
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return c == 3 ? a1() : Sat(a1() * a2() + Arg(r, args[1] | D3DTA_ALPHAREPLICATE, 3, l));
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return c == 3 ? a1() : Sat((1.0f - Arg(r, args[1] | D3DTA_ALPHAREPLICATE, 3, l)) * a2() + a1());
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return c == 3 ? a1() : Sat((1.0f - a1()) * a2() + Arg(r, args[1] | D3DTA_ALPHAREPLICATE, 3, l));
    // Ignores c, so all four channels receive the same value. Arguments are re-centred from 0..1
    // to -0.5..0.5, and the factor 4 restores the scale: (0.5, 0.5, 1) with itself gives 0.25 * 4
    // = 1.
    case D3DTOP_DOTPRODUCT3: {
      float dot = 0.0f;
      for (int k = 0; k < 3; ++k) dot += (Arg(r, args[1], k, l) - 0.5f) * (Arg(r, args[2], k, l) - 0.5f);
      return Sat(4.0f * dot);
    }
    case D3DTOP_MULTIPLYADD: return Sat(Arg(r, args[0], c, l) + a1() * a2());
    case D3DTOP_LERP: {
      float t = Arg(r, args[0], c, l);
      return Sat(t * a1() + (1.0f - t) * a2());
    }
    // A bump-mapping stage passes the current colour on; its texture
    // perturbs the next stage's read (RunTextureStages).
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE:
    default: return Arg(r, D3DTA_CURRENT, c, l);
  }
}

// Argument arg of channel c for every lane, as Arg gives it.
void ArgLanes(const Registers& r, DWORD arg, int c, float* out) {
  int channel = (arg & D3DTA_ALPHAREPLICATE) ? 3 : c;
  // Stays null when the argument is one value shared by every lane, which value then holds. Any
  // change here must be matched in Arg.
  const float* lanes = nullptr;
  float value = 0.0f;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      if (r.inputs.diffuse) lanes = r.inputs.diffuse->v[channel]; else value = 1.0f;
      break;
    case D3DTA_CURRENT: lanes = r.current.v[channel]; break;
    case D3DTA_TEXTURE: lanes = r.texture.v[channel]; break;
    case D3DTA_TFACTOR: value = r.state.textureFactor[channel]; break;
    case D3DTA_SPECULAR:
      if (r.inputs.specular) lanes = r.inputs.specular->v[channel];
      break;
    case D3DTA_TEMP: lanes = r.temp.v[channel]; break;
    case D3DTA_CONSTANT: value = r.stage->constant[channel]; break;
    default: break;
  }
  const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
  for (int l = 0; l < kLanes; ++l) {
    float v = Sat(lanes ? lanes[l] : value);
    out[l] = complement ? 1.0f - v : v;
  }
}

// The operations of most stages (selecting an argument, modulating two) for
// every lane of one channel at once, as Op gives them; false for the others.
bool CommonOpLanes(const Registers& r, DWORD op, const DWORD* args, int c, float* out) {
  switch (op) {
    case D3DTOP_SELECTARG1: ArgLanes(r, args[1], c, out); return true;
    case D3DTOP_SELECTARG2: ArgLanes(r, args[2], c, out); return true;
    case D3DTOP_MODULATE: {
      // Both factors are already in 0..1, so the product needs no clamp. The first is built in
      // out, which must therefore not alias a register that the second argument reads.
      float a2[kLanes];
      ArgLanes(r, args[1], c, out);
      ArgLanes(r, args[2], c, a2);
      for (int l = 0; l < kLanes; ++l) out[l] *= a2[l];
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Every four consecutive lanes form a 2x2 quad, with lane 1 the x neighbour of lane 0 and lane 2
// its y neighbour. Values 0.10, 0.12, 0.15, 0.17 give ddx 0.02 and ddy 0.05 on all four lanes;
// lane 3 is not read.
void QuadDerivatives(const Vec4Lanes& value, Vec4Lanes* ddx, Vec4Lanes* ddy) {
  for (int c = 0; c < 4; ++c) {
    for (int q = 0; q < kLanes / 4; ++q) {
      const float* v = &value.v[c][q * 4];
      float dx = v[1] - v[0], dy = v[2] - v[0];
      for (int i = 0; i < 4; ++i) {
        ddx->v[c][q * 4 + i] = dx;
        ddy->v[c][q * 4 + i] = dy;
      }
    }
  }
}

void RunTextureStages(const PixelState& state, sh::TextureSampler& sampler, const StageInputs& inputs,
                      uint32_t laneMask, Vec4Lanes* out) {
  Registers r{inputs, state, {}, {}, {}, nullptr};
  for (int l = 0; l < kLanes; ++l) {
    for (int c = 0; c < 4; ++c) {
      r.current.v[c][l] = inputs.diffuse ? inputs.diffuse->v[c][l] : 1.0f;
      r.temp.v[c][l] = 0.0f;
    }
  }
  // What a bump-mapping stage leaves for the next one: the offsets of its
  // coordinates and (BUMPENVMAPLUMINANCE) the factor of its colour.
  bool bumped = false, luminance = false;
  // Left uninitialised: they are read only when the previous stage set bumped, and it fills every
  // lane first.
  float bumpU[kLanes], bumpV[kLanes], bumpL[kLanes];
  for (int s = 0; s < state.stageCount; ++s) {
    const StageState& stage = state.stages[s];
    // The first stage with a disabled colour operation ends the cascade, whatever its alpha
    // operation or the stages after it say.
    if (stage.colorOp == D3DTOP_DISABLE) break;
    r.stage = &stage;
    const bool bumpStage = stage.colorOp == D3DTOP_BUMPENVMAP || stage.colorOp == D3DTOP_BUMPENVMAPLUMINANCE;
    auto readsTexture = [](DWORD op, const DWORD* args) {
      for (int a = 0; a < 3; ++a)
        if ((args[a] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
      return op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM || op == D3DTOP_BUMPENVMAP ||
             op == D3DTOP_BUMPENVMAPLUMINANCE;
    };
    // The flags are taken over and then cleared, so a perturbation reaches just the next stage and
    // is dropped if that stage samples nothing.
    const bool perturbed = bumped;
    const bool modulated = perturbed && luminance;
    bumped = luminance = false;
    const bool colorReadsTexture = readsTexture(stage.colorOp, stage.colorArg);
    const bool alphaReadsTexture = stage.alphaOp != D3DTOP_DISABLE && readsTexture(stage.alphaOp, stage.alphaArg);
    // Without a texture, an operation that reads it passes the current
    // colour (or alpha) on unchanged, as the platform does.
    const bool textureMissing = state.samplers[s].kind == SamplerView::kNone;
    if (colorReadsTexture || alphaReadsTexture) {
      if (textureMissing) {
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l) r.texture.v[c][l] = 1.0f;
      } else {
        Vec4Lanes coords;
        // Coordinates are built for every lane, masked or not, because the derivatives below
        // difference neighbouring lanes. Absent coordinates become (0, 0, 0, 1).
        const Vec4Lanes* source = inputs.coords[s];
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < kLanes; ++l)
            coords.v[c][l] = source ? source->v[c][l] : (c == 3 ? 1.0f : 0.0f);
        if (stage.projected) {
          // The divisor is the last coordinate in use: with a count of 3, (2, 4, 2) becomes (1, 2,
          // 1). It is copied to w first because the loop may overwrite it, and a zero divisor
          // leaves the coordinates undivided.
          int wc = std::clamp(stage.coordCount - 1, 0, 3);
          for (int l = 0; l < kLanes; ++l) {
            float w = coords.v[wc][l];
            if (w != 0.0f)
              for (int c = 0; c < 3; ++c) coords.v[c][l] /= w;
          }
        }
        // u' = u + M00 du + M10 dv, v' = v + M01 du + M11 dv from the stage before.
        if (perturbed)
          for (int l = 0; l < kLanes; ++l) {
            coords.v[0][l] += bumpU[l];
            coords.v[1][l] += bumpV[l];
          }
        Vec4Lanes ddx, ddy;
        // Taken after projection and perturbation, so the derivatives describe the coordinates
        // actually sampled.
        QuadDerivatives(coords, &ddx, &ddy);
        sampler.Sample(s, coords, &ddx, &ddy, nullptr, sh::SampleKind::Normal, laneMask, &r.texture);
        if (modulated)
          for (int c = 0; c < 3; ++c)
            for (int l = 0; l < kLanes; ++l) r.texture.v[c][l] *= bumpL[l];
      }
    }
    if (bumpStage && !textureMissing) {
      // The bump map's du and dv (signed, red and green) through the
      // stage's matrix; its luminance (blue) scaled and offset.
      const float* m = stage.bump;
      for (int l = 0; l < kLanes; ++l) {
        // Read straight from the register because Arg would clamp negative offsets to 0. With a
        // matrix of {0.5, 0, 0, 0.25}, du 0.2 and dv -0.4 give offsets 0.1 and -0.1.
        const float du = r.texture.v[0][l], dv = r.texture.v[1][l];
        bumpU[l] = m[0] * du + m[2] * dv;
        bumpV[l] = m[1] * du + m[3] * dv;
        bumpL[l] = Sat(r.texture.v[2][l] * stage.bumpScale + stage.bumpOffset);
      }
      bumped = true;
      luminance = stage.colorOp == D3DTOP_BUMPENVMAPLUMINANCE;
    }
    // Built apart from the registers, since later channels may still read the old current or temp
    // values. Lanes outside the mask stay 0 when Op computes the channel.
    Vec4Lanes result{};
    // A disabled alpha operation becomes selecting the current alpha, so alpha is carried along
    // even when the result goes to temp.
    DWORD alphaOp = stage.alphaOp == D3DTOP_DISABLE ? DWORD(D3DTOP_SELECTARG1) : stage.alphaOp;
    DWORD currentAlpha[3] = {D3DTA_CURRENT, D3DTA_CURRENT, D3DTA_CURRENT};
    const DWORD* alphaArgs = stage.alphaOp == D3DTOP_DISABLE ? currentAlpha : stage.alphaArg;
    for (int c = 0; c < 4; ++c) {
      // Decided separately for colour and alpha: one can pass through while the other is still
      // computed.
      if (textureMissing && (c < 3 ? colorReadsTexture : alphaReadsTexture)) {
        std::copy(r.current.v[c], r.current.v[c] + kLanes, result.v[c]);
        continue;
      }
      const DWORD op = c < 3 ? stage.colorOp : alphaOp;
      const DWORD* args = c < 3 ? stage.colorArg : alphaArgs;
      if (CommonOpLanes(r, op, args, c, result.v[c])) continue;
      for (int l = 0; l < kLanes; ++l)
        if (laneMask & (1u << l)) result.v[c][l] = Op(r, op, args, c, l);
    }
    // All four channels go to one register and the other keeps its value, so a later stage can
    // combine the two.
    Vec4Lanes& dest = stage.resultArg == D3DTA_TEMP ? r.temp : r.current;
    dest = result;
  }
  *out = r.current;
  // Added once after the last stage, to colour only; alpha keeps the value the stages left.
  if (state.specularAdd && inputs.specular) {
    for (int c = 0; c < 3; ++c)
      for (int l = 0; l < kLanes; ++l) out->v[c][l] = Sat(out->v[c][l] + inputs.specular->v[c][l]);
  }
}

}  // namespace winlin::d3d9
