// The animation of a .X file (AnimTicksPerSecond, AnimationSet, Animation,
// AnimationKey) as keyframed animation sets on a new controller.
#include <algorithm>
#include <vector>

#include "d3dx9/anim/anim.h"

namespace winlin::d3dx {
namespace {

using xfile::XDataObject;
using xfile::XValueKind;

// Builds a controller from a parsed document. LoadAnimation scans the top-level objects for the
// tick rate and the animation sets, sizes the controller by the frame tree and registers the
// frames' matrices with it. LoadSet then makes one keyframed set per AnimationSet, gathering keys
// through ReadKeys and registering them under the name of the frame they move. That name is what
// ties an animation to a frame's matrix. A failure at a later step releases what was built and
// leaves the result null; a document without sets succeeds with a null result.
constexpr DWORD kRotationKeys = 0, kScaleKeys = 1, kTranslationKeys = 2, kMatrixKeys = 4;
constexpr double kDefaultTicksPerSecond = 4800;
// Each track of a loaded controller; programs clone for more.
constexpr UINT kLoadedTracks = 2, kLoadedEvents = 30;

// Gathers the keys of one Animation, whose AnimationKey objects may each add to any list. They
// stay in file order here; registering them sorts by time.
struct Keys {
  std::vector<D3DXKEY_VECTOR3> scale, translation;
  std::vector<D3DXKEY_QUATERNION> rotation;
};

// One AnimationKey's keys added to `keys`; false with `error` set when its
// values do not hold what its type needs.
bool ReadKeys(const XDataObject& key, Keys* keys, std::string* error) {
  const std::vector<xfile::XValue>& v = key.values;
  size_t i = 0;
  // Reads at the shared cursor i and moves it only on success, so a false return leaves the
  // position unchanged.
  auto integer = [&](uint32_t* out) {
    if (i >= v.size() || v[i].kind != XValueKind::Integer) return false;
    *out = static_cast<uint32_t>(v[i++].number);
    return true;
  };
  uint32_t type = 0, count = 0;
  if (!integer(&type) || !integer(&count)) {
    *error = "AnimationKey: expected the key type and the number of keys";
    return false;
  }
  // The number of values in one key: 4 for a quaternion, 16 for a matrix, 3 for a vector. An
  // unknown type also gets 3 but is turned away just below.
  const uint32_t wanted = type == kRotationKeys ? 4 : type == kMatrixKeys ? 16 : 3;
  if (type != kRotationKeys && type != kScaleKeys && type != kTranslationKeys && type != kMatrixKeys) {
    *error = "AnimationKey: unknown key type " + std::to_string(type);
    return false;
  }
  // Each key takes its time, its value count and the values, so 2 rotation keys need 2 * (2 + 4) =
  // 12 entries. The product is made in 64 bits: 2147483648 matrix keys times 18 would come to 0 in
  // 32 bits and pass.
  if (uint64_t{count} * (2 + wanted) > v.size() - i) {
    *error = "AnimationKey: " + std::to_string(count) + " keys announced, fewer given";
    return false;
  }
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t time = 0, n = 0;
    // Holding n to wanted, at most 16, also keeps the loop below inside f.
    if (!integer(&time) || !integer(&n) || n != wanted || wanted > v.size() - i) {
      *error = "AnimationKey: key " + std::to_string(k) + " needs a time and " + std::to_string(wanted) + " values";
      return false;
    }
    float f[16];
    for (uint32_t j = 0; j < n; ++j) {
      if (v[i].kind == XValueKind::String) {
        *error = "AnimationKey: key " + std::to_string(k) + " holds a string";
        return false;
      }
      f[j] = static_cast<float>(v[i++].number);
    }
    const float t = static_cast<float>(time);
    switch (type) {
      case kRotationKeys:  // written w, x, y, z
        // The constructor takes x, y, z, w, so the written 1, 0, 0, 0 becomes (0, 0, 0, 1), the
        // identity.
        keys->rotation.push_back({t, D3DXQUATERNION(f[1], f[2], f[3], f[0])});
        break;
      case kScaleKeys:
        keys->scale.push_back({t, D3DXVECTOR3(f[0], f[1], f[2])});
        break;
      case kTranslationKeys:
        keys->translation.push_back({t, D3DXVECTOR3(f[0], f[1], f[2])});
        break;
      default: {
        // A matrix key is split into its parts and adds one key of the same time to all three
        // lists.
        D3DXMATRIX m(f);
        D3DXVECTOR3 s, tr;
        D3DXQUATERNION r;
        if (FAILED(D3DXMatrixDecompose(&s, &r, &tr, &m))) {
          // A matrix that cannot be split does not fail the load: it becomes scale 0 without
          // rotation, keeping the position from its fourth row.
          s = D3DXVECTOR3(0, 0, 0);
          D3DXQuaternionIdentity(&r);
          tr = D3DXVECTOR3(m._41, m._42, m._43);
        }
        keys->scale.push_back({t, s});
        keys->rotation.push_back({t, r});
        keys->translation.push_back({t, tr});
        break;
      }
    }
  }
  return true;
}

HRESULT LoadSet(const xfile::XDocument& document, const XDataObject& set, double ticksPerSecond,
                ID3DXKeyframedAnimationSet** out, std::string* error) {
  // Collected first because the set's capacity is fixed at creation and needs the count.
  std::vector<const XDataObject*> animations;
  for (const xfile::XChild& child : set.children) {
    const XDataObject* c = xfile::ResolveChild(document, child);
    if (c && xfile::SameName(c->templateName, "Animation")) animations.push_back(c);
  }
  HRESULT hr = D3DXCreateKeyframedAnimationSet(set.name.c_str(), ticksPerSecond, D3DXPLAY_LOOP,
                                               static_cast<UINT>(animations.size()), 0, nullptr, out);
  if (FAILED(hr)) return hr;
  for (const XDataObject* a : animations) {
    std::string target;
    Keys keys;
    for (const xfile::XChild& child : a->children) {
      // A reference that does not resolve still supplies its written name. If several children
      // name a frame, the last one counts.
      if (!child.object) {  // { FrameName }: the frame it moves
        const XDataObject* frame = xfile::ResolveChild(document, child);
        target = frame ? frame->name : child.referenceName;
        continue;
      }
      if (xfile::SameName(child.object->templateName, "Frame")) {
        target = child.object->name;
      } else if (xfile::SameName(child.object->templateName, "AnimationKey") &&
                 !ReadKeys(*child.object, &keys, error)) {
        (*out)->Release();
        *out = nullptr;
        return D3DXERR_INVALIDDATA;
      }
    }
    if (target.empty()) target = a->name;
    // Two animations of one frame in a set: the first is kept.
    UINT existing = 0;
    // Skipping is needed because registering a name twice returns an error, which would fail the
    // whole file.
    if (target.empty() || SUCCEEDED((*out)->GetAnimationIndexByName(target.c_str(), &existing))) continue;
    hr = (*out)->RegisterAnimationSRTKeys(target.c_str(), static_cast<UINT>(keys.scale.size()),
                                          static_cast<UINT>(keys.rotation.size()),
                                          static_cast<UINT>(keys.translation.size()), keys.scale.data(),
                                          keys.rotation.data(), keys.translation.data(), nullptr);
    if (FAILED(hr)) {
      (*out)->Release();
      *out = nullptr;
      return hr;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT LoadAnimation(const xfile::XDocument& document, D3DXFRAME* root, ID3DXAnimationController** out,
                      std::string* error) {
  *out = nullptr;
  double ticksPerSecond = kDefaultTicksPerSecond;
  std::vector<const XDataObject*> sets;
  // The scan finishes before any set is loaded, so the tick rate applies to all sets wherever it
  // stands in the file. A rate that is not a positive integer is ignored, and of several valid
  // ones the last counts.
  for (const auto& object : document.objects) {
    if (xfile::SameName(object->templateName, "AnimTicksPerSecond") && !object->values.empty() &&
        object->values[0].kind == XValueKind::Integer && object->values[0].number > 0)
      ticksPerSecond = object->values[0].number;
    if (xfile::SameName(object->templateName, "AnimationSet")) sets.push_back(object.get());
  }
  if (sets.empty()) return S_OK;
  ID3DXAnimationController* controller = nullptr;
  // Asks for at least one output even when no frame has a name.
  HRESULT hr = CreateController(std::max<UINT>(1, D3DXFrameNumNamedMatrices(root)), static_cast<UINT>(sets.size()),
                                kLoadedTracks, kLoadedEvents, &controller);
  if (FAILED(hr)) return hr;
  if (root && FAILED(hr = D3DXFrameRegisterNamedMatrices(root, controller))) {
    controller->Release();
    return hr;
  }
  for (const XDataObject* set : sets) {
    ID3DXKeyframedAnimationSet* keyframed = nullptr;
    if (FAILED(hr = LoadSet(document, *set, ticksPerSecond, &keyframed, error))) {
      if (error->empty()) *error = "AnimationSet '" + set->name + "' cannot be made";
      controller->Release();
      return hr;
    }
    hr = controller->RegisterAnimationSet(keyframed);
    // Released before the result is checked, so the local reference is given back on both paths.
    keyframed->Release();
    if (FAILED(hr)) {
      controller->Release();
      return hr;
    }
  }
  ID3DXAnimationSet* first = nullptr;
  // There is at least one set here, so index 0 exists. Track 0 starts with the first set of the
  // file, and the reference obtained for that is dropped afterwards.
  controller->GetAnimationSet(0, &first);
  controller->SetTrackAnimationSet(0, first);
  first->Release();
  *out = controller;
  return S_OK;
}

}  // namespace winlin::d3dx
