/*
 * Stores animation sets as sorted key lists and plays them through a controller that blends
 * several tracks into registered outputs. A set turns a track position into a periodic position,
 * then into ticks, and samples its scale, rotation and translation keys there. The controller's
 * AdvanceTime drives everything else: it applies due events, moves tracks, fires callback keys and
 * blends, in that order, since each stage reads the track state the one before it left. Sets are
 * reference counted, with separate references for the registry and for the tracks. Outputs are
 * matched to animations by name.
 */
#include "host/gpu/x/d3dx_anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Orders keys for the stable sorts below, so keys that share a time keep the order the caller gave
// them.
template <typename Key>
bool by_time(const Key& a, const Key& b) {
  return a.Time < b.Time;
}

// The two overloads let sample work on either key type: vectors blend linearly, rotations along
// the arc between them.
D3DXVECTOR3 mix(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float f) {
  D3DXVECTOR3 out;
  D3DXVec3Lerp(&out, &a, &b, f);
  return out;
}

D3DXQUATERNION mix(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float f) {
  D3DXQUATERNION out;
  D3DXQuaternionSlerp(&out, &a, &b, f);
  return out;
}

// The value of keys at a time in ticks: the first key before the first, the
// last after the last, interpolated in between.
template <typename Key>
auto sample(const std::vector<Key>& keys, float t) {
  // Callers must rule out an empty list, because front and back are read without a check. These
  // two returns also guarantee that the search below finds a key with a neighbour before it.
  if (t <= keys.front().Time) return keys.front().Value;
  if (t >= keys.back().Time) return keys.back().Value;
  // Finds the first key later than t, so among keys with equal times the last one becomes prev.
  // With keys at 0, 10 and 20 and t = 14, next is 20, prev is 10 and the factor is (14 - 10) / 10
  // = 0.4.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const auto& k) { return v < k.Time; });
  auto prev = next - 1;
  const float span = next->Time - prev->Time;
  return mix(prev->Value, next->Value, span > 0 ? (t - prev->Time) / span : 0.0f);
}

// Compressed data: the keys as they are, in a flat little-endian record.
class writer_t {
 public:
  void u32(std::uint32_t v) { put(&v, 4); }
  void f32(float v) { put(&v, 4); }
  // Writes the length first and no terminator; record_reader_t::text expects the same form.
  void text(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    put(s.data(), s.size());
  }
  void put(const void* p, std::size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  std::vector<BYTE> bytes;
};

// Bounds-checked cursor over bytes it does not own, so the buffer must outlive the reader. pos_
// never passes n_, which keeps the subtraction n_ - pos_ from wrapping.
class record_reader_t {
 public:
  record_reader_t(const BYTE* b, std::size_t n) : b_(b), n_(n) {}
  // Copies n bytes and advances, or returns false and leaves both the target and the position
  // alone.
  bool get(void* p, std::size_t n) {
    if (n_ - pos_ < n) return false;
    if (n == 0) return true;  // an empty array has no storage to copy into
    std::memcpy(p, b_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool u32(std::uint32_t& v) { return get(&v, 4); }
  bool text(std::string& s) {
    std::uint32_t n;
    // The length comes from the data, so it is compared with what is left before any string of
    // that size is built.
    if (!u32(n) || n_ - pos_ < n) return false;
    s.assign(reinterpret_cast<const char*>(b_ + pos_), n);
    pos_ += n;
    return true;
  }
  std::size_t left() const { return n_ - pos_; }

 private:
  const BYTE* b_;
  std::size_t n_, pos_ = 0;
};

// Leads each record that serialize writes; deserialize rejects data that starts otherwise.
constexpr std::uint32_t kCompressedMagic = 0x4B4E4153;  // "SANK"

}  // namespace

// ---------------------------------------------------------------------------
// Animation sets.

ID3DXAnimationSet::ID3DXAnimationSet(const char* name, double ticks, D3DXPLAYBACK_TYPE playback, bool compressed)
    : name_(name ? name : ""), ticks_(ticks > 0 ? ticks : 4800.0), playback_(playback), compressed_(compressed) {}

// Length in seconds, taken from the latest key of any kind in any animation; callback keys do not
// extend it. Reading only back() relies on the lists being in time order. The constructor replaces
// a rate that is not positive, so the division cannot meet zero. A set without keys has period 0.
double ID3DXAnimationSet::GetPeriod() const {
  float last = 0;
  for (const auto& a : animations_) {
    if (!a.scale.empty()) last = std::max(last, a.scale.back().Time);
    if (!a.rotation.empty()) last = std::max(last, a.rotation.back().Time);
    if (!a.translation.empty()) last = std::max(last, a.translation.back().Time);
  }
  return last / ticks_;
}

// Maps an unbounded track position in seconds into 0 to the period, according to the playback
// type. A period of zero or a position that is not finite gives 0, which also keeps fmod from
// dividing by zero.
double ID3DXAnimationSet::GetPeriodicPosition(double position) const {
  const double period = GetPeriod();
  if (!(period > 0) || !std::isfinite(position)) return 0;
  switch (playback_) {
    case D3DXPLAY_ONCE:
      return std::clamp(position, 0.0, period);
    // One cycle runs forward and back, so it lasts two periods. With a period of 2, position 3
    // gives 4 - 3 = 1, and position -0.5 wraps to 3.5 and gives 0.5.
    case D3DXPLAY_PINGPONG: {
      double p = std::fmod(position, 2 * period);
      if (p < 0) p += 2 * period;
      return p > period ? 2 * period - p : p;
    }
    default: {
      // fmod keeps the sign of the position, so negative results are shifted up by one period.
      // With a period of 2, position 5 gives 1, -0.5 gives 1.5, and 4 gives 2 through the check
      // below.
      double p = std::fmod(position, period);
      if (p < 0) p += period;
      // A position that lands exactly on a later pass's start shows the end
      // of the pass it finishes, so a track stopped at its period holds its
      // last frame.
      if (p == 0 && position > 0) return period;
      return p;
    }
  }
}

// The returned pointer refers to the set's own string, so it lasts no longer than the set, and
// registering another animation may move it.
HRESULT ID3DXAnimationSet::GetAnimationNameByIndex(UINT index, const char** name) const {
  if (!name || index >= animations_.size()) return D3DERR_INVALIDCALL;
  *name = animations_[index].name.c_str();
  return D3D_OK;
}

// Exact, case-sensitive search. When names repeat, the first one registered wins, and on failure
// index is left as it was.
HRESULT ID3DXAnimationSet::GetAnimationIndexByName(const char* name, UINT* index) const {
  if (!name || !index) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < animations_.size(); ++i)
    if (animations_[i].name == name) {
      *index = i;
      return D3D_OK;
    }
  return D3DERR_NOTFOUND;
}

// Expects a position that GetPeriodicPosition has already wrapped; anything outside the keys
// simply holds the first or last one. Any output pointer may be null.
HRESULT ID3DXAnimationSet::GetSRT(double periodic, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                                  D3DXVECTOR3* translation) const {
  if (animation >= animations_.size()) return D3DERR_INVALIDCALL;
  const animation_t& a = animations_[animation];
  const auto t = static_cast<float>(periodic * ticks_);
  // The empty checks are required by sample, and they are also what lets blend preload its base
  // values and keep them for kinds without keys.
  if (scale && !a.scale.empty()) *scale = sample(a.scale, t);
  if (rotation && !a.rotation.empty()) *rotation = sample(a.rotation, t);
  if (translation && !a.translation.empty()) *translation = sample(a.translation, t);
  return D3D_OK;
}

// The caller's array must have room for GetNumCallbackKeys entries; no size is passed to check
// against.
HRESULT ID3DXAnimationSet::GetCallbackKeys(D3DXKEY_CALLBACK* keys) const {
  if (!keys) return D3DERR_INVALIDCALL;
  std::copy(callbacks_.begin(), callbacks_.end(), keys);
  return D3D_OK;
}

HRESULT ID3DXAnimationSet::RegisterAnimationSRTKeys(const char* name, UINT ns, UINT nr, UINT nt,
                                                    const D3DXKEY_VECTOR3* s, const D3DXKEY_QUATERNION* r,
                                                    const D3DXKEY_VECTOR3* t, DWORD* index) {
  // Compressed sets get their keys only from deserialize. A null key array is accepted only with a
  // count of zero.
  if (compressed_ || !name || (ns && !s) || (nr && !r) || (nt && !t)) return D3DERR_INVALIDCALL;
  animation_t a;
  a.name = name;
  a.scale.assign(s, s + ns);
  a.rotation.assign(r, r + nr);
  a.translation.assign(t, t + nt);
  // sample searches by time and GetPeriod reads the last key, so every list has to be sorted
  // before it is stored.
  std::stable_sort(a.scale.begin(), a.scale.end(), by_time<D3DXKEY_VECTOR3>);
  std::stable_sort(a.rotation.begin(), a.rotation.end(), by_time<D3DXKEY_QUATERNION>);
  std::stable_sort(a.translation.begin(), a.translation.end(), by_time<D3DXKEY_VECTOR3>);
  // Taken before the push, so the size is the index the new animation is about to get.
  if (index) *index = static_cast<DWORD>(animations_.size());
  animations_.push_back(std::move(a));
  return D3D_OK;
}

UINT ID3DXAnimationSet::GetNumScaleKeys(UINT i) const {
  return i < animations_.size() ? static_cast<UINT>(animations_[i].scale.size()) : 0;
}
UINT ID3DXAnimationSet::GetNumRotationKeys(UINT i) const {
  return i < animations_.size() ? static_cast<UINT>(animations_[i].rotation.size()) : 0;
}
UINT ID3DXAnimationSet::GetNumTranslationKeys(UINT i) const {
  return i < animations_.size() ? static_cast<UINT>(animations_[i].translation.size()) : 0;
}

// Writes the magic, the animation count, then for each animation its name and three counted key
// arrays. Name, tick rate, playback type and callback keys of the set are not in the record, so
// they must be passed again when a set is created from it.
HRESULT ID3DXAnimationSet::serialize(ID3DXBuffer** out) const {
  if (!out) return D3DERR_INVALIDCALL;
  writer_t w;
  w.u32(kCompressedMagic);
  w.u32(static_cast<std::uint32_t>(animations_.size()));
  for (const auto& a : animations_) {
    w.text(a.name);
    w.u32(static_cast<std::uint32_t>(a.scale.size()));
    w.put(a.scale.data(), a.scale.size() * sizeof(D3DXKEY_VECTOR3));
    w.u32(static_cast<std::uint32_t>(a.rotation.size()));
    w.put(a.rotation.data(), a.rotation.size() * sizeof(D3DXKEY_QUATERNION));
    w.u32(static_cast<std::uint32_t>(a.translation.size()));
    w.put(a.translation.data(), a.translation.size() * sizeof(D3DXKEY_VECTOR3));
  }
  D3DXCreateBuffer(static_cast<DWORD>(w.bytes.size()), out);
  std::memcpy((*out)->GetBufferPointer(), w.bytes.data(), w.bytes.size());
  return D3D_OK;
}

// Reads the layout serialize writes; the order of fields here must change together with it.
// Animations are collected in a local list, so a failure part way leaves animations_ untouched.
bool ID3DXAnimationSet::deserialize(const BYTE* bytes, std::size_t size) {
  record_reader_t r(bytes, size);
  std::uint32_t magic = 0, count = 0;
  if (!r.u32(magic) || magic != kCompressedMagic || !r.u32(count)) return false;
  std::vector<animation_t> list;
  for (std::uint32_t i = 0; i < count; ++i) {
    animation_t a;
    std::uint32_t n = 0;
    if (!r.text(a.name)) return false;
    // Dividing the remaining bytes avoids the overflow that multiplying n could cause, and it
    // stops a huge count before resize allocates. With 24 bytes left and 16-byte keys, 24 / 16 =
    // 1, so a count of 2 is rejected. After this check the get below cannot run short.
    if (!r.u32(n) || r.left() / sizeof(D3DXKEY_VECTOR3) < n) return false;
    a.scale.resize(n);
    r.get(a.scale.data(), n * sizeof(D3DXKEY_VECTOR3));
    if (!r.u32(n) || r.left() / sizeof(D3DXKEY_QUATERNION) < n) return false;
    a.rotation.resize(n);
    r.get(a.rotation.data(), n * sizeof(D3DXKEY_QUATERNION));
    if (!r.u32(n) || r.left() / sizeof(D3DXKEY_VECTOR3) < n) return false;
    a.translation.resize(n);
    r.get(a.translation.data(), n * sizeof(D3DXKEY_VECTOR3));
    list.push_back(std::move(a));
  }
  animations_ = std::move(list);
  return true;
}

// The flags, lossiness and hierarchy are ignored, as the keys are stored exactly.
HRESULT ID3DXAnimationSet::Compress(DWORD, float, D3DXFRAME*, ID3DXBuffer** out) const {
  if (compressed_) return D3DERR_INVALIDCALL;
  return serialize(out);
}

HRESULT ID3DXAnimationSet::GetCompressedData(ID3DXBuffer** out) const {
  if (!compressed_) return D3DERR_INVALIDCALL;
  return serialize(out);
}

// The animation count is ignored, since the list grows with each RegisterAnimationSRTKeys call.
// Callback keys are fixed here and sorted; their data pointers are copied, not what they point to.
HRESULT D3DXCreateKeyframedAnimationSet(const char* name, double ticks, D3DXPLAYBACK_TYPE playback, UINT,
                                        UINT numCallbackKeys, const D3DXKEY_CALLBACK* keys,
                                        ID3DXAnimationSet** set) {
  if (!set || (numCallbackKeys && !keys)) return D3DERR_INVALIDCALL;
  auto* s = new ID3DXAnimationSet(name, ticks, playback, false);
  s->callbacks_.assign(keys, keys + numCallbackKeys);
  std::stable_sort(s->callbacks_.begin(), s->callbacks_.end(), by_time<D3DXKEY_CALLBACK>);
  *set = s;
  return D3D_OK;
}

HRESULT D3DXCreateCompressedAnimationSet(const char* name, double ticks, D3DXPLAYBACK_TYPE playback,
                                         ID3DXBuffer* data, UINT numCallbackKeys, const D3DXKEY_CALLBACK* keys,
                                         ID3DXAnimationSet** set) {
  if (!set || !data || (numCallbackKeys && !keys)) return D3DERR_INVALIDCALL;
  auto* s = new ID3DXAnimationSet(name, ticks, playback, true);
  // A record that does not parse drops the new set and leaves the caller's pointer unwritten.
  if (!s->deserialize(static_cast<const BYTE*>(data->GetBufferPointer()), data->GetBufferSize())) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  s->callbacks_.assign(keys, keys + numCallbackKeys);
  std::stable_sort(s->callbacks_.begin(), s->callbacks_.end(), by_time<D3DXKEY_CALLBACK>);
  *set = s;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// The controller.

ID3DXAnimationController::ID3DXAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents)
    : max_outputs_(maxOutputs), max_sets_(maxSets), max_events_(maxEvents), tracks_(maxTracks) {}

// Tracks and the registry hold separate references, so a set that is both registered and playing
// is released once for each.
ID3DXAnimationController::~ID3DXAnimationController() {
  for (auto& t : tracks_)
    if (t.set) t.set->Release();
  for (auto* s : sets_) s->Release();
}

HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller) {
  // A controller needs at least one track and may have at most 64.
  if (!controller || maxTracks == 0 || maxTracks > 64) return D3DERR_INVALIDCALL;
  *controller = new ID3DXAnimationController(maxOutputs, maxSets, maxTracks, maxEvents);
  return D3D_OK;
}

// Only the pointers are kept, and blend writes through them on later steps, so the targets must
// stay valid as long as the controller advances. At least one target is required.
HRESULT ID3DXAnimationController::RegisterAnimationOutput(const char* name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                                          D3DXQUATERNION* rotation, D3DXVECTOR3* translation) {
  if (!name || (!matrix && !scale && !rotation && !translation)) return D3DERR_INVALIDCALL;
  if (outputs_.size() >= max_outputs_) return D3DERR_INVALIDCALL;
  // The initializers follow the field order of output_t, where translation comes before rotation,
  // unlike the parameters. The base values start as unit scale, no translation and identity
  // rotation, which stay when no matrix is given.
  output_t o{name, matrix, scale, translation, rotation, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}};
  // A matrix that cannot be split, such as one with zero scale, falls back to unit scale and
  // identity rotation but keeps its translation row.
  if (matrix && FAILED(D3DXMatrixDecompose(&o.base_scale, &o.base_rotation, &o.base_translation, matrix))) {
    o.base_scale = {1, 1, 1};
    D3DXQuaternionIdentity(&o.base_rotation);
    o.base_translation = {matrix->_41, matrix->_42, matrix->_43};
  }
  outputs_.push_back(o);
  return D3D_OK;
}

HRESULT ID3DXAnimationController::RegisterAnimationSet(ID3DXAnimationSet* set) {
  if (!set || sets_.size() >= max_sets_) return D3DERR_INVALIDCALL;
  // Each set is registered once, so UnregisterAnimationSet has a single entry and a single
  // reference to drop.
  if (std::find(sets_.begin(), sets_.end(), set) != sets_.end()) return D3DERR_INVALIDCALL;
  set->AddRef();
  sets_.push_back(set);
  return D3D_OK;
}

HRESULT ID3DXAnimationController::UnregisterAnimationSet(ID3DXAnimationSet* set) {
  auto it = std::find(sets_.begin(), sets_.end(), set);
  if (it == sets_.end()) return D3DERR_INVALIDCALL;
  // Tracks let go first while the registry's reference still keeps the set alive; that one is
  // released last, after the entry is gone.
  for (auto& t : tracks_)
    if (t.set == set) {
      t.set->Release();
      t.set = nullptr;
    }
  sets_.erase(it);
  set->Release();
  return D3D_OK;
}

// The caller receives a reference of its own and has to release it.
HRESULT ID3DXAnimationController::GetAnimationSet(UINT index, ID3DXAnimationSet** set) {
  if (!set || index >= sets_.size()) return D3DERR_INVALIDCALL;
  *set = sets_[index];
  (*set)->AddRef();
  return D3D_OK;
}

HRESULT ID3DXAnimationController::GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) {
  if (!set || !name) return D3DERR_INVALIDCALL;
  for (auto* s : sets_)
    if (std::strcmp(s->GetName(), name) == 0) {
      *set = s;
      s->AddRef();
      return D3D_OK;
    }
  return D3DERR_NOTFOUND;
}

// A null set empties the track. The set need not be registered, and the track's position, speed
// and weight stay as they are.
HRESULT ID3DXAnimationController::SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) {
  if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
  // The new reference is taken before the old one is dropped, so assigning the set a track already
  // holds cannot destroy it in between.
  if (set) set->AddRef();
  if (tracks_[track].set) tracks_[track].set->Release();
  tracks_[track].set = set;
  return D3D_OK;
}

HRESULT ID3DXAnimationController::GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) {
  if (track >= tracks_.size() || !set) return D3DERR_INVALIDCALL;
  *set = tracks_[track].set;
  // An empty track succeeds with a null set, so callers must check the pointer as well as the
  // result.
  if (*set) (*set)->AddRef();
  return D3D_OK;
}

// Generates one range-checked setter per descriptor field. A value set here can still be
// overwritten by a pending or running event at the next AdvanceTime.
#define TRACK_SETTER(Name, field, Type)                                   \
  HRESULT ID3DXAnimationController::Name(UINT track, Type value) {        \
    if (track >= tracks_.size()) return D3DERR_INVALIDCALL;               \
    tracks_[track].desc.field = value;                                    \
    return D3D_OK;                                                        \
  }
TRACK_SETTER(SetTrackPriority, Priority, D3DXPRIORITY_TYPE)
TRACK_SETTER(SetTrackSpeed, Speed, float)
TRACK_SETTER(SetTrackWeight, Weight, float)
TRACK_SETTER(SetTrackPosition, Position, double)
TRACK_SETTER(SetTrackEnable, Enable, BOOL)
#undef TRACK_SETTER

HRESULT ID3DXAnimationController::SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) {
  if (track >= tracks_.size() || !desc) return D3DERR_INVALIDCALL;
  tracks_[track].desc = *desc;
  return D3D_OK;
}

HRESULT ID3DXAnimationController::GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) const {
  if (track >= tracks_.size() || !desc) return D3DERR_INVALIDCALL;
  *desc = tracks_[track].desc;
  return D3D_OK;
}

// Returns a handle counted up from 1, or 0 on failure. The event limit covers all tracks together,
// and finished events free their place when apply_events erases them.
DWORD ID3DXAnimationController::add_event(UINT track, event_t e) {
  if (track >= tracks_.size() || !std::isfinite(e.start) || !std::isfinite(e.duration)) return 0;
  std::size_t total = 0;
  for (const auto& t : tracks_) total += t.events.size();
  if (total >= max_events_) return 0;
  tracks_[track].events.push_back(e);
  return next_event_++;
}

DWORD ID3DXAnimationController::KeyTrackSpeed(UINT track, float speed, double start, double duration,
                                              D3DXTRANSITION_TYPE transition) {
  return add_event(track, {event_t::speed, start, duration, speed, transition});
}
DWORD ID3DXAnimationController::KeyTrackWeight(UINT track, float weight, double start, double duration,
                                               D3DXTRANSITION_TYPE transition) {
  return add_event(track, {event_t::weight, start, duration, weight, transition});
}
// Position and enable events have no duration: they apply whole in the first step that reaches
// their start. Enable travels as 1.0 or 0.0 in the shared value field.
DWORD ID3DXAnimationController::KeyTrackPosition(UINT track, double position, double start) {
  return add_event(track, {event_t::position, start, 0, position, D3DXTRANSITION_LINEAR});
}
DWORD ID3DXAnimationController::KeyTrackEnable(UINT track, BOOL enable, double start) {
  return add_event(track, {event_t::enable, start, 0, enable ? 1.0 : 0.0, D3DXTRANSITION_LINEAR});
}

// A transition stopped halfway leaves speed or weight at the last value it wrote.
HRESULT ID3DXAnimationController::UnkeyAllTrackEvents(UINT track) {
  if (track >= tracks_.size()) return D3DERR_INVALIDCALL;
  tracks_[track].events.clear();
  return D3D_OK;
}

// Shifting the starts before clearing the clock also keeps running transitions in place, since
// they depend only on time_ - start.
HRESULT ID3DXAnimationController::ResetTime() {
  // Pending events keep their schedule relative to now.
  for (auto& t : tracks_)
    for (auto& e : t.events) e.start -= time_;
  time_ = 0;
  return D3D_OK;
}

// Applies events whose start has been reached, track by track in the order they were added. If two
// due events set the same field in one step, the one added later wins.
void ID3DXAnimationController::apply_events() {
  for (auto& t : tracks_) {
    for (std::size_t i = 0; i < t.events.size();) {
      event_t& e = t.events[i];
      if (time_ < e.start) {
        ++i;
        continue;
      }
      bool done = true;
      switch (e.kind) {
        case event_t::enable: t.desc.Enable = e.value != 0 ? TRUE : FALSE; break;
        case event_t::position: t.desc.Position = e.value; break;
        case event_t::speed:
        case event_t::weight: {
          float& field = e.kind == event_t::speed ? t.desc.Speed : t.desc.Weight;
          // The starting value is read when the transition first applies, not when it was keyed,
          // so it continues from whatever earlier events or setters left.
          if (!e.started) {
            e.started = true;
            e.from = field;
          }
          // A zero duration jumps straight to the target, and a step past the end clamps to it.
          // Going from 1 to 3 with start 2 and duration 4, time 3 gives f = 0.25 and a value of
          // 1.5; with easing f becomes 0.15625 and the value 1.3125.
          double f = e.duration > 0 ? (time_ - e.start) / e.duration : 1.0;
          done = f >= 1.0;
          f = std::clamp(f, 0.0, 1.0);
          if (e.transition == D3DXTRANSITION_EASEINEASEOUT) f = f * f * (3 - 2 * f);
          field = static_cast<float>(e.from + (e.value - e.from) * f);
          break;
        }
      }
      // Erasing moves the next event into slot i, so the index advances only when the event stays.
      if (done)
        t.events.erase(t.events.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    }
  }
}

// Fires the keys passed between two unwrapped positions in seconds. A track that stands still or
// runs backwards fires none.
void ID3DXAnimationController::fire_callbacks(UINT track, double from, double to,
                                              ID3DXAnimationCallbackHandler* handler) {
  ID3DXAnimationSet* set = tracks_[track].set;
  if (!handler || !set || set->GetNumCallbackKeys() == 0 || !(to > from)) return;
  std::vector<D3DXKEY_CALLBACK> keys(set->GetNumCallbackKeys());
  set->GetCallbackKeys(keys.data());
  const double ticks = set->GetSourceTicksPerSecond();
  const double a = from * ticks, b = to * ticks;
  const double period = set->GetPeriod() * ticks;
  struct hit_t {
    double when;
    void* data;
  };
  std::vector<hit_t> hits;
  for (const auto& k : keys) {
    if (set->GetPlaybackType() != D3DXPLAY_LOOP || !(period > 0)) {
      // The step excludes its start and includes its end, so a key on the boundary between two
      // steps fires once, in the earlier one.
      if (a < k.Time && k.Time <= b) hits.push_back({k.Time, k.pCallbackData});
      continue;
    }
    // Every pass of the loop that the step covers, at most a few per step.
    double n = std::ceil((a - k.Time) / period);
    // Moves n to the first pass strictly after a. With period 100, a key at 30 and a step from 90
    // to 240, n starts at 1 and gives hits at 130 and 230. If a is exactly 130, n becomes 2 and
    // the first hit is 230.
    if (k.Time + n * period <= a) n += 1;
    for (int guard = 0; guard < 4 && k.Time + n * period <= b; ++guard, n += 1)
      hits.push_back({k.Time + n * period, k.pCallbackData});
  }
  // Hits were gathered key by key, so sorting puts the passes of different keys into playing
  // order.
  std::stable_sort(hits.begin(), hits.end(), [](const hit_t& x, const hit_t& y) { return x.when < y.when; });
  // Runs after all hits are collected in a local list, so a handler that changes the track or its
  // set does not disturb this loop.
  for (const auto& h : hits) handler->HandleCallback(track, h.data);
}

// Sums each output over the tracks in the list and divides by the total weight, so weights need
// not add up to 1. Translations 0 and 8 with weights 1 and 3 give 24 / 4 = 6. Sets, weights and
// positions are read here, after the callbacks, so changes made by a handler count in the same
// step.
void ID3DXAnimationController::blend(const std::vector<UINT>& active) {
  for (const output_t& o : outputs_) {
    float total = 0;
    D3DXVECTOR3 s(0, 0, 0), t(0, 0, 0);
    D3DXQUATERNION r(0, 0, 0, 0);
    bool first_rotation = true;
    D3DXQUATERNION reference(0, 0, 0, 1);
    for (UINT i : active) {
      const track_t& tr = tracks_[i];
      // Tracks that are skipped add nothing to total, so the remaining ones share the full weight
      // instead of being pulled towards zero.
      if (!tr.set || !(tr.desc.Weight > 0)) continue;
      UINT index = 0;
      if (FAILED(tr.set->GetAnimationIndexByName(o.name.c_str(), &index))) continue;
      // GetSRT leaves kinds without keys untouched, so they contribute the output's base values.
      D3DXVECTOR3 ks = o.base_scale, kt = o.base_translation;
      D3DXQUATERNION kr = o.base_rotation;
      tr.set->GetSRT(tr.set->GetPeriodicPosition(tr.desc.Position), index, &ks, &kr, &kt);
      const float w = tr.desc.Weight;
      total += w;
      s += ks * w;
      t += kt * w;
      if (first_rotation) {
        reference = kr;
        first_rotation = false;
      } else if (reference.x * kr.x + reference.y * kr.y + reference.z * kr.z + reference.w * kr.w < 0) {
        // A quaternion and its negative are the same rotation. Flipping those that point away from
        // the first one keeps the sum from cancelling out.
        kr = -kr;
      }
      r += kr * w;
    }
    // With no contributing track the output keeps its last value, and the divisions below never
    // see zero.
    if (!(total > 0)) continue;
    s /= total;
    t /= total;
    // Normalizing takes the place of dividing by total, since only the direction of the sum
    // matters.
    D3DXQuaternionNormalize(&r, &r);
    if (o.scale) *o.scale = s;
    if (o.rotation) *o.rotation = r;
    if (o.translation) *o.translation = t;
    if (o.matrix) {
      D3DXMATRIX ms, mr;
      D3DXMatrixScaling(&ms, s.x, s.y, s.z);
      D3DXMatrixRotationQuaternion(&mr, &r);
      // Scale applies before rotation, and the translation is then written into the fourth row, so
      // neither of them affects it.
      D3DXMatrixMultiply(o.matrix, &ms, &mr);
      o.matrix->_41 = t.x;
      o.matrix->_42 = t.y;
      o.matrix->_43 = t.z;
    }
  }
}

// Accepts a step of 0, which applies due events and refreshes the outputs without moving any
// track.
HRESULT ID3DXAnimationController::AdvanceTime(double dt, ID3DXAnimationCallbackHandler* handler) {
  if (!std::isfinite(dt) || dt < 0) return D3DERR_INVALIDCALL;
  time_ += dt;
  // Events come before the movement, so a track enabled or repositioned in this step still moves
  // by the whole dt. A position event to 5 with speed 1 and dt 0.1 ends at 5.1.
  apply_events();
  std::vector<UINT> active;
  std::vector<double> before;
  for (UINT i = 0; i < tracks_.size(); ++i) {
    track_t& t = tracks_[i];
    if (!t.desc.Enable) continue;
    active.push_back(i);
    // Old positions are saved and all tracks moved before any callback runs, so a handler sees
    // every enabled track at its new position.
    before.push_back(t.desc.Position);
    t.desc.Position += dt * t.desc.Speed;
  }
  // Enable is checked again because a handler for an earlier track may have switched this one off.
  // Such a track fires no callbacks but is still blended in this step.
  for (std::size_t k = 0; k < active.size(); ++k)
    if (tracks_[active[k]].desc.Enable) fire_callbacks(active[k], before[k], tracks_[active[k]].desc.Position, handler);
  blend(active);
  return D3D_OK;
}

HRESULT ID3DXAnimationController::CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks,
                                                           UINT maxEvents, ID3DXAnimationController** clone) const {
  // Requiring room for all registered sets means the registrations below cannot run into the new
  // limit.
  if (!clone || maxTracks == 0 || maxSets < sets_.size()) return D3DERR_INVALIDCALL;
  auto* c = new ID3DXAnimationController(maxOutputs, maxSets, maxTracks, maxEvents);
  for (auto* s : sets_) c->RegisterAnimationSet(s);
  // Copies as many tracks as both controllers have. The sets are shared, with the clone taking its
  // own references, while descriptors and events are independent copies.
  for (UINT i = 0; i < maxTracks && i < tracks_.size(); ++i) {
    c->tracks_[i].desc = tracks_[i].desc;
    c->tracks_[i].events = tracks_[i].events;
    c->SetTrackAnimationSet(i, tracks_[i].set);
  }
  // Event starts are absolute times on this clock, so the clone must carry the same time for them
  // to fall due at the same moment.
  c->time_ = time_;
  *clone = c;
  return D3D_OK;
}
