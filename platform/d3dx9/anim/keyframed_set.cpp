// ID3DXKeyframedAnimationSet: for each animation (a named output) keys of
// scale, rotation and translation in ticks, interpolated linearly (rotations
// spherically) between keys and held before the first and after the last.
#include <d3dx9.h>
#include <d3dx9anim.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "d3dx9/anim/anim.h"
#include "win32/kernel/com.h"

namespace winlin::d3dx {
namespace {

// Keeps named animations in memory and evaluates them at a time the caller gives.
// RegisterAnimationSRTKeys copies the caller's keys and sorts them by time; GetSRT then turns
// seconds into ticks and lets Sample pick or blend the neighbouring keys. GetPeriod reads the
// length from the last keys, and GetPeriodicPosition folds a running time into that length, so a
// caller folds first and samples afterwards. Keys are held in ticks while the playback methods
// speak seconds, with ticksPerSecond_ as the factor between them. The scale, rotation and
// translation key methods share private templates that take the list as a member pointer.
struct Animation {
  std::string name;
  // The lists are independent: each may have its own length and times, and an empty one makes
  // GetSRT return a neutral value.
  std::vector<D3DXKEY_VECTOR3> scale, translation;
  std::vector<D3DXKEY_QUATERNION> rotation;
};

// The value at `time` (ticks) of keys sorted by time: between two keys a
// blend by `mix`, before the first and after the last the end key.
template <typename Key, typename Value, typename Mix>
Value Sample(const std::vector<Key>& keys, float time, Value none, Mix mix) {
  if (keys.empty()) return none;
  // These two tests also guard the search below: past them, time lies strictly between the first
  // and the last key, so next is neither begin nor end and next - 1 exists.
  if (time <= keys.front().Time) return keys.front().Value;
  if (time >= keys.back().Time) return keys.back().Value;
  // Finds the first key later than time. With keys at 0, 10, 10 and 20, a time of 10 starts from
  // the second key at 10 and blends toward 20 with weight 0.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.Time; });
  const Key& b = *next;
  const Key& a = *(next - 1);
  const float span = b.Time - a.Time;
  // Keys at 10 and 30 sampled at 15 give (15 - 10) / 20 = 0.25, a quarter of the way from a to b.
  return mix(a.Value, b.Value, span > 0 ? (time - a.Time) / span : 0.0f);
}

class KeyframedSet final : public RefCounted<ID3DXKeyframedAnimationSet> {
 public:
  // ticksPerSecond must be above zero because the methods divide by it; the factory checks that
  // before it constructs a set.
  KeyframedSet(std::string name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback, UINT capacity,
               std::vector<D3DXKEY_CALLBACK> callbacks)
      : name_(std::move(name)),
        ticksPerSecond_(ticksPerSecond),
        playback_(playback),
        capacity_(capacity),
        callbacks_(std::move(callbacks)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    // QueryThis is handed just the keyframed interface's id, so the base animation set interface
    // has to be answered here.
    if (out && riid == IID_ID3DXAnimationSet) {
      AddRef();
      *out = static_cast<ID3DXAnimationSet*>(this);
      return S_OK;
    }
    return QueryThis(riid, IID_ID3DXKeyframedAnimationSet, out);
  }

  STDMETHODIMP_(LPCSTR) GetName() override { return name_.c_str(); }
  // The time of the last key of any animation, in seconds.
  STDMETHODIMP_(DOUBLE) GetPeriod() override {
    // Reading back() is enough because registration sorts the lists. Callback keys do not lengthen
    // the period, and a set without keys gives 0. A last key at 9600 ticks with 4800 ticks a
    // second gives 2 seconds.
    float last = 0;
    for (const Animation& a : animations_) {
      if (!a.scale.empty()) last = std::max(last, a.scale.back().Time);
      if (!a.rotation.empty()) last = std::max(last, a.rotation.back().Time);
      if (!a.translation.empty()) last = std::max(last, a.translation.back().Time);
    }
    return last / ticksPerSecond_;
  }
  STDMETHODIMP_(DOUBLE) GetPeriodicPosition(DOUBLE position) override {
    const double period = GetPeriod();
    // fmod by a zero period would give NaN, so a set without length stays at 0.
    if (period <= 0) return 0;
    switch (playback_) {
      case D3DXPLAY_ONCE:
        return std::clamp(position, 0.0, period);
      case D3DXPLAY_PINGPONG: {
        // A cycle runs forward and back, twice the period. With a period of 2, position 3 is past
        // the turn and returns 4 - 3 = 1.
        double p = std::fmod(position, 2 * period);
        // fmod keeps the sign of the position, so a negative one is moved up by a cycle: -1
        // becomes 3, which then mirrors to 1.
        if (p < 0) p += 2 * period;
        return p > period ? 2 * period - p : p;
      }
      default: {
        // With a period of 2, position 5 gives 1 and -0.5 gives 1.5. Position 2 itself gives 0, so
        // at the seam a loop is already back at its start.
        double p = std::fmod(position, period);
        return p < 0 ? p + period : p;
      }
    }
  }
  STDMETHODIMP_(UINT) GetNumAnimations() override { return static_cast<UINT>(animations_.size()); }
  STDMETHODIMP GetAnimationNameByIndex(UINT index, LPCSTR* name) override {
    // The name handed out points into the set's own string, so it must not be freed or kept across
    // registering or unregistering animations.
    if (!name || index >= animations_.size()) return D3DERR_INVALIDCALL;
    *name = animations_[index].name.c_str();
    return D3D_OK;
  }
  STDMETHODIMP GetAnimationIndexByName(LPCSTR name, UINT* index) override {
    if (!name || !index) return D3DERR_INVALIDCALL;
    // The comparison is case-sensitive. Registration refuses a name already present, so the first
    // match is the only one.
    for (size_t i = 0; i < animations_.size(); ++i)
      if (animations_[i].name == name) {
        *index = static_cast<UINT>(i);
        return D3D_OK;
      }
    return D3DERR_NOTFOUND;
  }
  // Evaluates one animation at a position in seconds, normally one that went through
  // GetPeriodicPosition. Nothing is wrapped here, so a time past the end just holds the last keys.
  // All three outputs are required.
  STDMETHODIMP GetSRT(DOUBLE periodicPosition, UINT index, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                      D3DXVECTOR3* translation) override {
    if (index >= animations_.size() || !scale || !rotation || !translation) return D3DERR_INVALIDCALL;
    const Animation& a = animations_[index];
    const float ticks = static_cast<float>(periodicPosition * ticksPerSecond_);
    auto lerp = [](const D3DXVECTOR3& x, const D3DXVECTOR3& y, float s) {
      D3DXVECTOR3 r;
      D3DXVec3Lerp(&r, &x, &y, s);
      return r;
    };
    auto slerp = [](const D3DXQUATERNION& x, const D3DXQUATERNION& y, float s) {
      D3DXQUATERNION r;
      D3DXQuaternionSlerp(&r, &x, &y, s);
      return r;
    };
    *scale = Sample(a.scale, ticks, D3DXVECTOR3(1, 1, 1), lerp);
    *rotation = Sample(a.rotation, ticks, D3DXQUATERNION(0, 0, 0, 1), slerp);
    *translation = Sample(a.translation, ticks, D3DXVECTOR3(0, 0, 0), lerp);
    return D3D_OK;
  }
  // The first callback key at or after `position` (seconds; past it with
  // EXCLUDING_INITIAL_POSITION), or before it searching behind.
  STDMETHODIMP GetCallback(DOUBLE position, DWORD flags, DOUBLE* callbackPosition, LPVOID* callbackData) override {
    const bool behind = flags & D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION;
    const bool exclude = flags & D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION;
    const D3DXKEY_CALLBACK* found = nullptr;
    // The callbacks are not sorted, so the whole list is scanned for the nearest match. With keys
    // at 1, 2 and 3 seconds and position 2, no flags find 2, excluding finds 3, behind finds 2,
    // and both together find 1.
    for (const D3DXKEY_CALLBACK& k : callbacks_) {
      const double t = k.Time / ticksPerSecond_;
      const bool ok = behind ? (exclude ? t < position : t <= position) : (exclude ? t > position : t >= position);
      if (!ok) continue;
      // The strict comparison keeps the earlier entry when two keys have the same time.
      if (!found || (behind ? k.Time > found->Time : k.Time < found->Time)) found = &k;
    }
    // The search does not wrap round the period; a looping caller has to search again from the
    // other end.
    if (!found) return D3DERR_NOTFOUND;
    if (callbackPosition) *callbackPosition = found->Time / ticksPerSecond_;
    if (callbackData) *callbackData = found->pCallbackData;
    return D3D_OK;
  }

  STDMETHODIMP_(D3DXPLAYBACK_TYPE) GetPlaybackType() override { return playback_; }
  STDMETHODIMP_(DOUBLE) GetSourceTicksPerSecond() override { return ticksPerSecond_; }

  STDMETHODIMP_(UINT) GetNumScaleKeys(UINT index) override { return Count(&Animation::scale, index); }
  STDMETHODIMP GetScaleKeys(UINT index, LPD3DXKEY_VECTOR3 keys) override { return All(&Animation::scale, index, keys); }
  STDMETHODIMP GetScaleKey(UINT index, UINT key, LPD3DXKEY_VECTOR3 out) override {
    return One(&Animation::scale, index, key, out);
  }
  STDMETHODIMP SetScaleKey(UINT index, UINT key, LPD3DXKEY_VECTOR3 in) override {
    return Set(&Animation::scale, index, key, in);
  }
  STDMETHODIMP_(UINT) GetNumRotationKeys(UINT index) override { return Count(&Animation::rotation, index); }
  STDMETHODIMP GetRotationKeys(UINT index, LPD3DXKEY_QUATERNION keys) override {
    return All(&Animation::rotation, index, keys);
  }
  STDMETHODIMP GetRotationKey(UINT index, UINT key, LPD3DXKEY_QUATERNION out) override {
    return One(&Animation::rotation, index, key, out);
  }
  STDMETHODIMP SetRotationKey(UINT index, UINT key, LPD3DXKEY_QUATERNION in) override {
    return Set(&Animation::rotation, index, key, in);
  }
  STDMETHODIMP_(UINT) GetNumTranslationKeys(UINT index) override { return Count(&Animation::translation, index); }
  STDMETHODIMP GetTranslationKeys(UINT index, LPD3DXKEY_VECTOR3 keys) override {
    return All(&Animation::translation, index, keys);
  }
  STDMETHODIMP GetTranslationKey(UINT index, UINT key, LPD3DXKEY_VECTOR3 out) override {
    return One(&Animation::translation, index, key, out);
  }
  STDMETHODIMP SetTranslationKey(UINT index, UINT key, LPD3DXKEY_VECTOR3 in) override {
    return Set(&Animation::translation, index, key, in);
  }
  STDMETHODIMP_(UINT) GetNumCallbackKeys() override { return static_cast<UINT>(callbacks_.size()); }
  STDMETHODIMP GetCallbackKeys(LPD3DXKEY_CALLBACK keys) override {
    if (!keys) return D3DERR_INVALIDCALL;
    // No size is passed in, so the caller's array must have room for GetNumCallbackKeys entries.
    std::copy(callbacks_.begin(), callbacks_.end(), keys);
    return D3D_OK;
  }
  STDMETHODIMP GetCallbackKey(UINT key, LPD3DXKEY_CALLBACK out) override {
    if (!out || key >= callbacks_.size()) return D3DERR_INVALIDCALL;
    *out = callbacks_[key];
    return D3D_OK;
  }
  STDMETHODIMP SetCallbackKey(UINT key, LPD3DXKEY_CALLBACK in) override {
    if (!in || key >= callbacks_.size()) return D3DERR_INVALIDCALL;
    callbacks_[key] = *in;
    return D3D_OK;
  }
  STDMETHODIMP UnregisterScaleKey(UINT index, UINT key) override { return Remove(&Animation::scale, index, key); }
  STDMETHODIMP UnregisterRotationKey(UINT index, UINT key) override {
    return Remove(&Animation::rotation, index, key);
  }
  STDMETHODIMP UnregisterTranslationKey(UINT index, UINT key) override {
    return Remove(&Animation::translation, index, key);
  }
  // Adds a whole animation or changes nothing: the arguments are checked and the lists built in a
  // local before the set is touched. A null key array is accepted when its count is 0.
  STDMETHODIMP RegisterAnimationSRTKeys(LPCSTR name, UINT scaleCount, UINT rotationCount, UINT translationCount,
                                        CONST D3DXKEY_VECTOR3* scale, CONST D3DXKEY_QUATERNION* rotation,
                                        CONST D3DXKEY_VECTOR3* translation, DWORD* index) override {
    if (!name || (scaleCount && !scale) || (rotationCount && !rotation) || (translationCount && !translation))
      return D3DERR_INVALIDCALL;
    // The current size is compared, so unregistering an animation makes room for another.
    if (animations_.size() >= capacity_) return D3DERR_INVALIDCALL;
    for (const Animation& a : animations_)
      if (a.name == name) return D3DERR_INVALIDCALL;
    Animation a;
    a.name = name;
    a.scale.assign(scale, scale + scaleCount);
    a.rotation.assign(rotation, rotation + rotationCount);
    a.translation.assign(translation, translation + translationCount);
    auto byTime = [](const auto& x, const auto& y) { return x.Time < y.Time; };
    // Sample and GetPeriod rely on time order. The stable sort leaves keys of equal time in the
    // caller's order, which decides the one Sample blends from.
    std::stable_sort(a.scale.begin(), a.scale.end(), byTime);
    std::stable_sort(a.rotation.begin(), a.rotation.end(), byTime);
    std::stable_sort(a.translation.begin(), a.translation.end(), byTime);
    animations_.push_back(std::move(a));
    if (index) *index = static_cast<DWORD>(animations_.size() - 1);
    return D3D_OK;
  }
  // Compression into the compressed animation set's form is not built.
  STDMETHODIMP Compress(DWORD, FLOAT, LPD3DXFRAME, LPD3DXBUFFER* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP UnregisterAnimation(UINT index) override {
    if (index >= animations_.size()) return D3DERR_INVALIDCALL;
    // Later animations move down by one: after index 1 is removed, index 3 becomes 2. Indices a
    // caller has kept must be looked up again.
    animations_.erase(animations_.begin() + index);
    return D3D_OK;
  }

 private:
  // The member pointer picks the scale, rotation or translation list, so one body serves all
  // three. A bad index counts as 0 keys, since the return type has no room for an error.
  template <typename Key>
  UINT Count(std::vector<Key> Animation::*keys, UINT index) const {
    return index < animations_.size() ? static_cast<UINT>((animations_[index].*keys).size()) : 0;
  }
  template <typename Key>
  HRESULT All(std::vector<Key> Animation::*keys, UINT index, Key* out) const {
    if (!out || index >= animations_.size()) return D3DERR_INVALIDCALL;
    // The caller's array must have room for as many keys as Count reports.
    std::copy((animations_[index].*keys).begin(), (animations_[index].*keys).end(), out);
    return D3D_OK;
  }
  template <typename Key>
  HRESULT One(std::vector<Key> Animation::*keys, UINT index, UINT key, Key* out) const {
    if (!out || index >= animations_.size() || key >= (animations_[index].*keys).size()) return D3DERR_INVALIDCALL;
    *out = (animations_[index].*keys)[key];
    return D3D_OK;
  }
  // Replaces both time and value where the key stands; its place in the list stays the same
  // whatever the new time.
  template <typename Key>
  HRESULT Set(std::vector<Key> Animation::*keys, UINT index, UINT key, const Key* in) {
    if (!in || index >= animations_.size() || key >= (animations_[index].*keys).size()) return D3DERR_INVALIDCALL;
    (animations_[index].*keys)[key] = *in;
    return D3D_OK;
  }
  template <typename Key>
  HRESULT Remove(std::vector<Key> Animation::*keys, UINT index, UINT key) {
    if (index >= animations_.size() || key >= (animations_[index].*keys).size()) return D3DERR_INVALIDCALL;
    std::vector<Key>& list = animations_[index].*keys;
    // Later keys move down by one. Removing the last remaining key leaves an empty list, which
    // Sample answers with its neutral value.
    list.erase(list.begin() + key);
    return D3D_OK;
  }

  std::string name_;
  double ticksPerSecond_;
  D3DXPLAYBACK_TYPE playback_;
  // The most animations the set holds at once, fixed at creation.
  UINT capacity_;
  // Kept in the caller's order. Their number is fixed at creation, and SetCallbackKey can replace
  // single entries.
  std::vector<D3DXKEY_CALLBACK> callbacks_;
  std::vector<Animation> animations_;
};

}  // namespace
}  // namespace winlin::d3dx

extern "C" HRESULT WINAPI D3DXCreateKeyframedAnimationSet(LPCSTR name, DOUBLE ticksPerSecond,
                                                          D3DXPLAYBACK_TYPE playback, UINT animationCount,
                                                          UINT callbackCount, CONST D3DXKEY_CALLBACK* callbacks,
                                                          LPD3DXKEYFRAMEDANIMATIONSET* out) {
  if (out) *out = nullptr;
  // Written as a negated comparison so that a NaN rate is refused along with zero and negative
  // ones.
  if (!out || !name || !(ticksPerSecond > 0) || (callbackCount && !callbacks)) return D3DERR_INVALIDCALL;
  auto* set = new (std::nothrow) winlin::d3dx::KeyframedSet(
      name, ticksPerSecond, playback, animationCount,
      std::vector<D3DXKEY_CALLBACK>(callbacks, callbacks + callbackCount));
  if (!set) return E_OUTOFMEMORY;
  *out = set;
  return D3D_OK;
}
