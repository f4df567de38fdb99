// ID3DXAnimationController: animation sets played on tracks, each track
// with its own position, speed, weight and priority; AdvanceTime moves the
// tracks, runs the events keyed for them and writes the blended scale,
// rotation and translation of each animation into its registered output.
#include <d3dx9.h>
#include <d3dx9anim.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "d3dx9/anim/anim.h"
#include "win32/kernel/com.h"

namespace winlin::d3dx {
namespace {

// The name is copied, but the targets stay the caller's and must remain valid while the controller
// can write through them. Single pointers may be null, though RegisterAnimationOutput demands at
// least one.
struct Output {
  std::string name;
  D3DXMATRIX* matrix;
  D3DXVECTOR3* scale;
  D3DXQUATERNION* rotation;
  D3DXVECTOR3* translation;
};

// set carries no reference of its own: the one in sets_ keeps it alive, so a set must be
// registered before a track takes it. The defaults are low priority, weight 1, speed 1, position
// 0, enabled.
struct Track {
  ID3DXAnimationSet* set = nullptr;
  D3DXTRACK_DESC desc = {D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
};

struct Event {
  D3DXEVENTHANDLE handle;
  D3DXEVENT_DESC desc;
  double from = 0;  // the value when the event began, for transitions
  bool started = false;
};

// A transition's progress: linear, or easing in and out (smooth step).
double Progress(const D3DXEVENT_DESC& e, double time) {
  if (e.Duration <= 0) return 1;
  const double t = std::clamp((time - e.StartTime) / e.Duration, 0.0, 1.0);
  // With StartTime 2, Duration 4 and time 3, t is 0.25: linear gives 0.25, easing gives 0.0625 *
  // 2.5 = 0.15625.
  return e.Transition == D3DXTRANSITION_EASEINEASEOUT ? t * t * (3 - 2 * t) : t;
}

// Weighted sums of one priority group's scale, rotation and translation.
struct Blend {
  float weight = 0;
  D3DXVECTOR3 scale{0, 0, 0}, translation{0, 0, 0};
  D3DXQUATERNION rotation{0, 0, 0, 1};

  // Scale and translation are summed here and divided in Finish, while rotation is a running
  // average. For weights 1, 1 and 2 the slerp fractions are 1, 1/2 and 2/4. On the first call
  // weight equals w, so r is blended with itself and the initial identity drops out.
  void Add(const D3DXVECTOR3& s, const D3DXQUATERNION& r, const D3DXVECTOR3& t, float w) {
    if (w <= 0) return;
    weight += w;
    scale += w * s;
    translation += w * t;
    // Each rotation joins the running blend by its share of the weight.
    D3DXQuaternionSlerp(&rotation, weight == w ? &r : &rotation, &r, w / weight);
  }
  void Finish() {
    // Without a contribution there is nothing to divide by. Otherwise scales 1 and 2 with weights
    // 1 and 3 give 7 / 4 = 1.75.
    if (weight <= 0) return;
    scale /= weight;
    translation /= weight;
  }
};

// The number of tracks is fixed at construction, so a track index checked when an event is keyed
// stays valid in RunEvents. Setters change the state alone; registered outputs are written by
// AdvanceTime, so a caller that moves a track sees the new pose after the next call, for which a
// delta of 0 is enough.
class Controller final : public RefCounted<ID3DXAnimationController> {
 public:
  Controller(UINT outputs, UINT sets, UINT tracks, UINT events)
      : maxOutputs_(outputs), maxSets_(sets), maxEvents_(events), tracks_(tracks) {}
  ~Controller() override {
    for (ID3DXAnimationSet* s : sets_) s->Release();
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return QueryThis(riid, IID_ID3DXAnimationController, out);
  }
  STDMETHODIMP_(UINT) GetMaxNumAnimationOutputs() override { return maxOutputs_; }
  STDMETHODIMP_(UINT) GetMaxNumAnimationSets() override { return maxSets_; }
  STDMETHODIMP_(UINT) GetMaxNumTracks() override { return static_cast<UINT>(tracks_.size()); }
  STDMETHODIMP_(UINT) GetMaxNumEvents() override { return maxEvents_; }

  STDMETHODIMP RegisterAnimationOutput(LPCSTR name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                       D3DXQUATERNION* rotation, D3DXVECTOR3* translation) override {
    if (!name || (!matrix && !scale && !rotation && !translation)) return D3DERR_INVALIDCALL;
    // A known name has its pointers replaced, which works even when the list is full. Apply uses
    // the name to find the matching animation in each set.
    for (Output& o : outputs_)
      if (o.name == name) {
        o = {name, matrix, scale, rotation, translation};
        return D3D_OK;
      }
    if (outputs_.size() >= maxOutputs_) return D3DERR_INVALIDCALL;
    outputs_.push_back({name, matrix, scale, rotation, translation});
    return D3D_OK;
  }
  STDMETHODIMP RegisterAnimationSet(LPD3DXANIMATIONSET set) override {
    // Duplicates are refused, so a listed set has one reference, matched by one Release in
    // UnregisterAnimationSet or the destructor.
    if (!set || sets_.size() >= maxSets_ || std::find(sets_.begin(), sets_.end(), set) != sets_.end())
      return D3DERR_INVALIDCALL;
    set->AddRef();
    sets_.push_back(set);
    return D3D_OK;
  }
  // The set leaves every track that plays it.
  STDMETHODIMP UnregisterAnimationSet(LPD3DXANIMATIONSET set) override {
    auto it = std::find(sets_.begin(), sets_.end(), set);
    if (!set || it == sets_.end()) return D3DERR_INVALIDCALL;
    // The tracks are cleared before Release, which may destroy the set they point to.
    for (Track& t : tracks_)
      if (t.set == set) t.set = nullptr;
    sets_.erase(it);
    set->Release();
    return D3D_OK;
  }
  STDMETHODIMP_(UINT) GetNumAnimationSets() override { return static_cast<UINT>(sets_.size()); }
  STDMETHODIMP GetAnimationSet(UINT index, LPD3DXANIMATIONSET* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The index follows the order of registration and shifts down when an earlier set is
    // unregistered. The caller gets a reference of its own to release.
    if (index >= sets_.size()) return D3DERR_INVALIDCALL;
    *out = sets_[index];
    (*out)->AddRef();
    return D3D_OK;
  }
  STDMETHODIMP GetAnimationSetByName(LPCSTR name, LPD3DXANIMATIONSET* out) override {
    if (!out || !name) return D3DERR_INVALIDCALL;
    *out = nullptr;
    for (ID3DXAnimationSet* s : sets_)
      if (s->GetName() && std::strcmp(s->GetName(), name) == 0) {
        *out = s;
        s->AddRef();
        return D3D_OK;
      }
    return D3DERR_NOTFOUND;
  }

  // The tracks move by the time passed at the speeds they had; then the
  // events begun by the new time change them, and the outputs are written.
  STDMETHODIMP AdvanceTime(DOUBLE delta, LPD3DXANIMATIONCALLBACKHANDLER handler) override {
    time_ += delta;
    // Disabled tracks move as well; they just call no handler. Position is not wrapped here and
    // may run far past the period, as GetPeriodicPosition maps it when Apply samples the set.
    for (UINT i = 0; i < tracks_.size(); ++i) {
      Track& t = tracks_[i];
      const double from = t.desc.Position;
      t.desc.Position += delta * t.desc.Speed;
      if (handler && t.set && t.desc.Enable) Callbacks(i, from, t.desc.Position, handler);
    }
    // Events run before Apply so that their changes show in the outputs of the same step. The
    // tracks have already moved, so a speed event that starts within this step affects movement
    // from the next one on.
    RunEvents();
    Apply();
    return D3D_OK;
  }
  // The global time starts again at 0; track positions and keyed events
  // keep their own times, events moving with the clock.
  STDMETHODIMP ResetTime() override {
    // An event due at 12 when the clock shows 10 moves to 2 and is still 2 away. One that began at
    // 8 moves to -2, so its progress is unchanged.
    for (Event& e : events_) e.desc.StartTime -= time_;
    time_ = 0;
    return D3D_OK;
  }
  STDMETHODIMP_(DOUBLE) GetTime() override { return time_; }

  STDMETHODIMP SetTrackAnimationSet(UINT track, LPD3DXANIMATIONSET set) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    // A set that is not yet listed is registered first, so that a reference backs the track's
    // pointer. If the list is full, the track keeps its old set. A null set empties the track.
    if (set && std::find(sets_.begin(), sets_.end(), set) == sets_.end()) {
      if (HRESULT hr = RegisterAnimationSet(set); FAILED(hr)) return hr;
    }
    tracks_[track].set = set;
    return D3D_OK;
  }
  STDMETHODIMP GetTrackAnimationSet(UINT track, LPD3DXANIMATIONSET* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    *out = tracks_[track].set;
    if (*out) (*out)->AddRef();
    return D3D_OK;
  }
  STDMETHODIMP SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) override {
    if (track >= tracks_.size() || (priority != D3DXPRIORITY_LOW && priority != D3DXPRIORITY_HIGH))
      return D3DERR_INVALIDCALL;
    tracks_[track].desc.Priority = priority;
    return D3D_OK;
  }
  STDMETHODIMP SetTrackSpeed(UINT track, FLOAT speed) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Speed = speed;
    return D3D_OK;
  }
  STDMETHODIMP SetTrackWeight(UINT track, FLOAT weight) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Weight = weight;
    return D3D_OK;
  }
  STDMETHODIMP SetTrackPosition(UINT track, DOUBLE position) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Position = position;
    return D3D_OK;
  }
  STDMETHODIMP SetTrackEnable(UINT track, BOOL enable) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    tracks_[track].desc.Enable = enable ? TRUE : FALSE;
    return D3D_OK;
  }
  STDMETHODIMP SetTrackDesc(UINT track, LPD3DXTRACK_DESC desc) override {
    if (track >= tracks_.size() || !desc) return D3DERR_INVALIDCALL;
    tracks_[track].desc = *desc;
    return D3D_OK;
  }
  STDMETHODIMP GetTrackDesc(UINT track, LPD3DXTRACK_DESC desc) override {
    if (track >= tracks_.size() || !desc) return D3DERR_INVALIDCALL;
    *desc = tracks_[track].desc;
    return D3D_OK;
  }
  STDMETHODIMP SetPriorityBlend(FLOAT weight) override {
    // Stored as given, so GetPriorityBlend returns the same value; Apply clamps it to 0..1.
    priorityBlend_ = weight;
    return D3D_OK;
  }
  STDMETHODIMP_(FLOAT) GetPriorityBlend() override { return priorityBlend_; }

  // Events: a change of a track's speed, weight, position or enable, or of
  // the priority blend, from a global time on (speed, weight and blend over
  // a duration). 0 is no event: the track is out of range or the list full.
  STDMETHODIMP_(D3DXEVENTHANDLE) KeyTrackSpeed(UINT track, FLOAT speed, DOUBLE start, DOUBLE duration,
                                               D3DXTRANSITION_TYPE transition) override {
    D3DXEVENT_DESC e = Describe(D3DXEVENT_TRACKSPEED, track, start, duration, transition);
    e.Speed = speed;
    return Key(e);
  }
  STDMETHODIMP_(D3DXEVENTHANDLE) KeyTrackWeight(UINT track, FLOAT weight, DOUBLE start, DOUBLE duration,
                                                D3DXTRANSITION_TYPE transition) override {
    D3DXEVENT_DESC e = Describe(D3DXEVENT_TRACKWEIGHT, track, start, duration, transition);
    e.Weight = weight;
    return Key(e);
  }
  STDMETHODIMP_(D3DXEVENTHANDLE) KeyTrackPosition(UINT track, DOUBLE position, DOUBLE start) override {
    // A zero duration makes this a single jump: the AdvanceTime that reaches start sets the
    // position and removes the event.
    D3DXEVENT_DESC e = Describe(D3DXEVENT_TRACKPOSITION, track, start, 0, D3DXTRANSITION_LINEAR);
    e.Position = position;
    return Key(e);
  }
  STDMETHODIMP_(D3DXEVENTHANDLE) KeyTrackEnable(UINT track, BOOL enable, DOUBLE start) override {
    D3DXEVENT_DESC e = Describe(D3DXEVENT_TRACKENABLE, track, start, 0, D3DXTRANSITION_LINEAR);
    e.Enable = enable ? TRUE : FALSE;
    return Key(e);
  }
  STDMETHODIMP_(D3DXEVENTHANDLE) KeyPriorityBlend(FLOAT weight, DOUBLE start, DOUBLE duration,
                                                  D3DXTRANSITION_TYPE transition) override {
    // The blend belongs to no track, but its Track is 0, which GetCurrentPriorityBlend relies on.
    // UnkeyAllTrackEvents and GetUpcomingTrackEvent therefore exclude blends by type, or they
    // would take them for events of track 0.
    D3DXEVENT_DESC e = Describe(D3DXEVENT_PRIORITYBLEND, 0, start, duration, transition);
    e.Weight = weight;
    return Key(e);
  }
  STDMETHODIMP UnkeyEvent(D3DXEVENTHANDLE handle) override {
    auto it = std::find_if(events_.begin(), events_.end(), [&](const Event& e) { return e.handle == handle; });
    if (it == events_.end()) return D3DERR_INVALIDCALL;
    // A transition stopped halfway leaves the value where the last AdvanceTime put it.
    events_.erase(it);
    return D3D_OK;
  }
  STDMETHODIMP UnkeyAllTrackEvents(UINT track) override {
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
    std::erase_if(events_, [&](const Event& e) { return e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track == track; });
    return D3D_OK;
  }
  STDMETHODIMP UnkeyAllPriorityBlends() override {
    std::erase_if(events_, [](const Event& e) { return e.desc.Type == D3DXEVENT_PRIORITYBLEND; });
    return D3D_OK;
  }
  // The event of that kind running on the track now (begun, not finished).
  STDMETHODIMP_(D3DXEVENTHANDLE) GetCurrentTrackEvent(UINT track, D3DXEVENT_TYPE type) override {
    // An event of zero duration is never found, as Running needs a time before its end. If several
    // match, the one keyed first is returned.
    for (const Event& e : events_)
      if (e.desc.Type == type && e.desc.Track == track && Running(e)) return e.handle;
    return 0;
  }
  STDMETHODIMP_(D3DXEVENTHANDLE) GetCurrentPriorityBlend() override {
    return GetCurrentTrackEvent(0, D3DXEVENT_PRIORITYBLEND);
  }
  // The events still to begin, in the order of their start, after `handle`
  // (0: the first).
  STDMETHODIMP_(D3DXEVENTHANDLE) GetUpcomingTrackEvent(UINT track, D3DXEVENTHANDLE handle) override {
    return Upcoming(handle, [&](const Event& e) { return e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track == track; });
  }
  STDMETHODIMP_(D3DXEVENTHANDLE) GetUpcomingPriorityBlend(D3DXEVENTHANDLE handle) override {
    return Upcoming(handle, [](const Event& e) { return e.desc.Type == D3DXEVENT_PRIORITYBLEND; });
  }
  STDMETHODIMP ValidateEvent(D3DXEVENTHANDLE handle) override {
    for (const Event& e : events_)
      if (e.handle == handle) return D3D_OK;
    return D3DERR_INVALIDCALL;
  }
  STDMETHODIMP GetEventDesc(D3DXEVENTHANDLE handle, LPD3DXEVENT_DESC desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    for (const Event& e : events_)
      if (e.handle == handle) {
        *desc = e.desc;
        return D3D_OK;
      }
    return D3DERR_INVALIDCALL;
  }
  STDMETHODIMP CloneAnimationController(UINT outputs, UINT sets, UINT tracks, UINT events,
                                        ID3DXAnimationController** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The new limits must hold the present outputs and sets; a smaller track count keeps the first
    // tracks. The copy starts at time 0 with no events, and its outputs point to the same targets
    // as this controller's.
    if (outputs < outputs_.size() || sets < sets_.size()) return D3DERR_INVALIDCALL;
    auto* copy = new (std::nothrow) Controller(outputs, sets, tracks, events);
    if (!copy) return E_OUTOFMEMORY;
    copy->outputs_ = outputs_;
    // Sets go first, so that the copy's own references back the track pointers copied next.
    // Registration cannot fail here: the sets are distinct and the limit was checked.
    for (ID3DXAnimationSet* s : sets_) copy->RegisterAnimationSet(s);
    for (UINT i = 0; i < tracks && i < tracks_.size(); ++i) copy->tracks_[i] = tracks_[i];
    copy->priorityBlend_ = priorityBlend_;
    *out = copy;
    return D3D_OK;
  }

 private:
  D3DXEVENT_DESC Describe(D3DXEVENT_TYPE type, UINT track, double start, double duration,
                          D3DXTRANSITION_TYPE transition) const {
    // Speed, Weight, Position and Enable share storage in D3DXEVENT_DESC, so the caller must set
    // just the one that belongs to the type.
    D3DXEVENT_DESC e = {};
    e.Type = type;
    e.Track = track;
    e.StartTime = start;
    e.Duration = duration;
    e.Transition = transition;
    return e;
  }
  D3DXEVENTHANDLE Key(const D3DXEVENT_DESC& desc) {
    // This check lets RunEvents index tracks_ without one of its own.
    if (desc.Type != D3DXEVENT_PRIORITYBLEND && desc.Track >= tracks_.size()) return 0;
    // Finished events are removed by RunEvents, which frees their places for new ones.
    if (events_.size() >= maxEvents_) return 0;
    // 0 means no event, so the counter skips it when it wraps.
    if (++lastHandle_ == 0) ++lastHandle_;
    events_.push_back({lastHandle_, desc});
    return lastHandle_;
  }
  // The end is excluded: start 2 and duration 3 cover 2 up to, but not including, 5.
  bool Running(const Event& e) const { return e.desc.StartTime <= time_ && time_ < e.desc.StartTime + e.desc.Duration; }
  template <typename Pick>
  D3DXEVENTHANDLE Upcoming(D3DXEVENTHANDLE after, Pick pick) const {
    std::vector<const Event*> list;
    for (const Event& e : events_)
      if (pick(e) && e.desc.StartTime > time_) list.push_back(&e);
    // Events with equal starts keep the order in which they were keyed.
    std::stable_sort(list.begin(), list.end(),
                     [](const Event* a, const Event* b) { return a->desc.StartTime < b->desc.StartTime; });
    auto it = list.begin();
    // A handle whose event has begun or was removed is not in the list and gives 0, so a walk from
    // handle to handle should finish before time advances.
    if (after) {
      it = std::find_if(list.begin(), list.end(), [&](const Event* e) { return e->handle == after; });
      if (it != list.end()) ++it;
    }
    return it == list.end() ? 0 : (*it)->handle;
  }

  // Events that have begun change their values; finished ones are removed.
  void RunEvents() {
    // Runs in the order of keying, so when two events change the same value, the one keyed later
    // has the last word.
    for (Event& e : events_) {
      if (e.desc.StartTime > time_) continue;
      Track* t = e.desc.Type == D3DXEVENT_PRIORITYBLEND ? nullptr : &tracks_[e.desc.Track];
      // The starting value is taken on the first run, not when keyed, so a transition leaves from
      // wherever the value is by then. Position and enable events do not use it.
      if (!e.started) {
        e.started = true;
        e.from = e.desc.Type == D3DXEVENT_TRACKSPEED    ? t->desc.Speed
                 : e.desc.Type == D3DXEVENT_TRACKWEIGHT ? t->desc.Weight
                                                        : priorityBlend_;
      }
      // Values are computed from the captured start, not the current value, so the size of the
      // time steps does not bend the curve. A speed going from 1 to 3 is 1.5 at p = 0.25. If one
      // step jumps past the whole event, p is 1 and the target is still reached.
      const double p = Progress(e.desc, time_);
      switch (e.desc.Type) {
        case D3DXEVENT_TRACKSPEED:
          t->desc.Speed = static_cast<float>(e.from + (e.desc.Speed - e.from) * p);
          break;
        case D3DXEVENT_TRACKWEIGHT:
          t->desc.Weight = static_cast<float>(e.from + (e.desc.Weight - e.from) * p);
          break;
        case D3DXEVENT_TRACKPOSITION:
          t->desc.Position = e.desc.Position;
          break;
        case D3DXEVENT_TRACKENABLE:
          t->desc.Enable = e.desc.Enable;
          break;
        default:
          priorityBlend_ = static_cast<float>(e.from + (e.desc.Weight - e.from) * p);
          break;
      }
    }
    // Removal waits until the loop has written the final values; erasing inside it would also
    // disturb the iteration.
    std::erase_if(events_, [&](const Event& e) { return e.started && time_ >= e.desc.StartTime + e.desc.Duration; });
  }

  // The callback keys the track's set passes between two positions.
  void Callbacks(UINT track, double from, double to, ID3DXAnimationCallbackHandler* handler) {
    ID3DXAnimationSet* set = tracks_[track].set;
    // A track that stands still or runs backwards calls no handler.
    if (to <= from) return;
    const double period = set->GetPeriod();
    // The period is a divisor below. The test at 1.5 periods comes back inside the period when the
    // set loops.
    if (period <= 0) return;
    // Each pass over a key calls once, however often the set loops; a set
    // played once passes its keys once.
    const bool loops = set->GetPeriodicPosition(1.5 * period) < period;
    double at = from;
    DWORD flags = D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION;
    for (int guard = 0; guard < 1024; ++guard) {
      // Start of the pass that holds at: with period 2 and at 5, base is 4 and the set is asked
      // from 1.
      const double base = std::floor(at / period) * period;
      double key = 0;
      void* data = nullptr;
      if (SUCCEEDED(set->GetCallback(at - base, flags, &key, &data)) && base + key <= to) {
        handler->HandleCallback(track, data);
        at = base + key;
        continue;
      }
      const double next = base + period;
      if (next > to || !loops) break;
      at = next;
      flags = 0;  // a key at the start of the next pass counts
    }
  }

  // The enabled tracks' sets at their positions, blended per output: tracks
  // of each priority by their weights, then the two groups by the priority
  // blend (the weight of the low group).
  void Apply() {
    for (const Output& o : outputs_) {
      Blend groups[2];
      for (const Track& t : tracks_) {
        if (!t.set || !t.desc.Enable) continue;
        UINT index = 0;
        // A set without an animation of this name adds no weight, so it does not pull the output
        // towards zero.
        if (FAILED(t.set->GetAnimationIndexByName(o.name.c_str(), &index))) continue;
        D3DXVECTOR3 s, tr;
        D3DXQUATERNION r;
        if (FAILED(t.set->GetSRT(t.set->GetPeriodicPosition(t.desc.Position), index, &s, &r, &tr))) continue;
        groups[t.desc.Priority == D3DXPRIORITY_HIGH ? 1 : 0].Add(s, r, tr, t.desc.Weight);
      }
      Blend& low = groups[0];
      Blend& high = groups[1];
      // With no contribution the output keeps its earlier value.
      if (low.weight <= 0 && high.weight <= 0) continue;
      low.Finish();
      high.Finish();
      D3DXVECTOR3 scale = low.scale, translation = low.translation;
      D3DXQUATERNION rotation = low.rotation;
      // If one group has no weight, the other is used whole and the priority blend is ignored.
      if (low.weight <= 0) {
        scale = high.scale, translation = high.translation, rotation = high.rotation;
      } else if (high.weight > 0) {
        // 1 gives the low group, 0 the high one. With low 4, high 8 and a blend of 0.25 the result
        // is 8 + (4 - 8) * 0.25 = 7.
        const float w = std::clamp(priorityBlend_, 0.0f, 1.0f);
        D3DXVec3Lerp(&scale, &high.scale, &low.scale, w);
        D3DXVec3Lerp(&translation, &high.translation, &low.translation, w);
        D3DXQuaternionSlerp(&rotation, &high.rotation, &low.rotation, w);
      }
      if (o.matrix) D3DXMatrixTransformation(o.matrix, nullptr, nullptr, &scale, nullptr, &rotation, &translation);
      if (o.scale) *o.scale = scale;
      if (o.rotation) *o.rotation = rotation;
      if (o.translation) *o.translation = translation;
    }
  }

  UINT maxOutputs_, maxSets_, maxEvents_;
  std::vector<Output> outputs_;
  std::vector<ID3DXAnimationSet*> sets_;
  std::vector<Track> tracks_;
  std::vector<Event> events_;
  D3DXEVENTHANDLE lastHandle_ = 0;
  double time_ = 0;
  float priorityBlend_ = 0;
};

// Loops over siblings and recurses into children; *hr carries the first failure and stops the walk
// at every level. The outputs write straight into the frames' TransformationMatrix, so the frames
// must outlive the controller's use of them. Children of unnamed frames are still visited. Frames
// that share a name share one output, and the last one visited gets it.
void RegisterNamedFrames(D3DXFRAME* frame, ID3DXAnimationController* controller, HRESULT* hr) {
  for (; frame && SUCCEEDED(*hr); frame = frame->pFrameSibling) {
    if (frame->Name && frame->Name[0])
      *hr = controller->RegisterAnimationOutput(frame->Name, &frame->TransformationMatrix, nullptr, nullptr, nullptr);
    RegisterNamedFrames(frame->pFrameFirstChild, controller, hr);
  }
}

}  // namespace

HRESULT CreateController(UINT outputs, UINT sets, UINT tracks, UINT events, ID3DXAnimationController** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!tracks) return D3DERR_INVALIDCALL;
  auto* controller = new (std::nothrow) Controller(outputs, sets, tracks, events);
  if (!controller) return E_OUTOFMEMORY;
  *out = controller;
  return D3D_OK;
}

}  // namespace winlin::d3dx

extern "C" HRESULT WINAPI D3DXCreateAnimationController(UINT outputs, UINT sets, UINT tracks, UINT events,
                                                        LPD3DXANIMATIONCONTROLLER* out) {
  return winlin::d3dx::CreateController(outputs, sets, tracks, events, out);
}

// The controller's output limit must cover the named frames; D3DXFrameNumNamedMatrices gives a
// count large enough for a controller with no other outputs. After a failure, frames visited
// earlier stay registered.
extern "C" HRESULT WINAPI D3DXFrameRegisterNamedMatrices(LPD3DXFRAME root, LPD3DXANIMATIONCONTROLLER controller) {
  if (!root || !controller) return D3DERR_INVALIDCALL;
  HRESULT hr = D3D_OK;
  winlin::d3dx::RegisterNamedFrames(root, controller, &hr);
  return hr;
}

// Uses the same name test as RegisterNamedFrames. Siblings of root are counted too, and a null
// root gives 0, which also ends the recursion.
extern "C" UINT WINAPI D3DXFrameNumNamedMatrices(CONST D3DXFRAME* root) {
  UINT count = 0;
  for (const D3DXFRAME* frame = root; frame; frame = frame->pFrameSibling)
    count += (frame->Name && frame->Name[0] ? 1 : 0) + D3DXFrameNumNamedMatrices(frame->pFrameFirstChild);
  return count;
}
