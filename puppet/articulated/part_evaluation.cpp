// The animation in play turned into one placed quad per visible part at the
// current frame: keyframes read and interpolated, each part combined with
// its parent (parents first), corners, texture coordinates and colours
// computed, and the visible parts sorted into drawing order.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <sstream>

#include "base/c_number.h"
#include "puppet/articulated/articulated.h"

namespace articulated {

namespace detail {

namespace {

// Frame buffers waiting for reuse, shared by all callers; `free` is touched only under `lock`.
struct FramePool {
  std::mutex lock;
  std::vector<std::unique_ptr<std::vector<SPartFrame>>> free;
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}

// Gives a reference into `value`, or to a shared empty value when it is no map or lacks the name.
// The caller must keep `value` alive while it uses the result.
const any::CAny& Member(const any::CAny& value, const char* name) {
  static const any::CAny none;
  const any::CAny::map_t* map = value.map();
  if (!map) return none;
  const auto found = map->find(name);
  return found == map->end() ? none : found->second;
}

// A keyframe value as a number to interpolate; values that are no number
// read as 0 (the loader named them in the log).
float NumberOf(const any::CAny& value) {
  const any::CAny f = value.to_float();
  return f.kind() == any::CAny::kind_float ? f.get_float() : 0.0f;
}

// The curve of key 1, its bezier handles between the two keys' frames.
SsCurve CurveBetween(const SsKeyframe& key1, const SsKeyframe& key2) {
  SsCurve c = key1.curve;
  if (key1.ipType == kIpBezier) {
    c.startKeyTime = static_cast<float>(key1.time);
    c.endKeyTime = static_cast<float>(key2.time);
  }
  return c;
}

// A number of the text from `at`, as strtod reads one (0 when none); `at`
// moves behind it.
float NumberInText(const std::string& text, std::size_t& at) {
  const char* start = text.c_str() + std::min(at, text.size());
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  // When strtod reads nothing, end equals start and `at` stays. For "3 4" the first call gives 3
  // and leaves `at` at 1; the second skips the blank and gives 4.
  at += static_cast<std::size_t>(end - start);
  return static_cast<float>(v);
}

// The factor is 1/255, so a byte of 0 to 255 becomes 0 to 1.
float Channel(std::uint32_t rgba, int shift) {
  return static_cast<float>((rgba >> shift) & 0xFFu) * 0.003921569f;
}

}  // namespace

// Reuses a pooled buffer or makes a new one, and hands it out as a raw pointer that the caller
// owns until it passes it to ReturnFrames.
std::vector<SPartFrame>* TakeFrames(std::size_t count) {
  std::unique_ptr<std::vector<SPartFrame>> frames;
  {
    FramePool& pool = Pool();
    std::lock_guard guard(pool.lock);
    if (!pool.free.empty()) {
      frames = std::move(pool.free.back());
      pool.free.pop_back();
    }
  }
  if (!frames) frames = std::make_unique<std::vector<SPartFrame>>();
  // Resets every record, so nothing of an earlier use shows through. It runs outside the lock,
  // which is held only for the pool itself.
  frames->assign(count, SPartFrame{});
  return frames.release();
}

// Takes ownership back; the pointer and all records in it are off limits to the caller afterwards.
// Null is accepted and ignored.
void ReturnFrames(std::vector<SPartFrame>* frames) {
  if (!frames) return;
  FramePool& pool = Pool();
  std::lock_guard guard(pool.lock);
  pool.free.emplace_back(frames);
}

// Blends from s to e, with t running from 0 at the first key to 1 at the second. An unknown type
// holds s.
float Interpolate(int ipType, const SsCurve& c, float t, float s, float e) {
  switch (ipType) {
    case kIpLinear:
      return s + (e - s) * t;
    // The curve's two values are absolute here, the tangents being their distances from s and e.
    // With s = 0, e = 10, startValue = 8, endValue = 10 and t = 0.5 the result is 5 + 8 * 0.125 =
    // 6.
    case kIpHermite: {
      const float t2 = t * t, t3 = t2 * t;
      return s * (2.0f * t3 - 3.0f * t2 + 1.0f) + e * (3.0f * t2 - 2.0f * t3) +
             (c.startValue - s) * (t3 - 2.0f * t2 + t) + (c.endValue - e) * (t3 - t2);
    }
    // Here the curve's values and times are offsets from the keys. The x curve runs over frames
    // and the y curve over values, so the u whose x meets the wanted frame has to be found before
    // y can be read.
    case kIpBezier: {
      const float x0 = c.startKeyTime, x1 = c.startKeyTime + c.startTime, x2 = c.endKeyTime + c.endTime,
                  x3 = c.endKeyTime;
      const float y0 = s, y1 = s + c.startValue, y2 = e + c.endValue, y3 = e;
      const auto at = [](float u, float p0, float p1, float p2, float p3) {
        const float v = 1.0f - u;
        return v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3;
      };
      const float target = c.startKeyTime + (c.endKeyTime - c.startKeyTime) * t;
      float u = 0.5f;
      // Halving search: eight steps from 1/4 down to 1/512 bring u close to the target. It relies
      // on x rising with u; handles that fold the curve back would give more than one answer.
      for (float step = 0.25f; step >= 0.001953125f; step *= 0.5f) {
        u += at(u, x0, x1, x2, x3) > target ? -step : step;
      }
      return at(u, y0, y1, y2, y3);
    }
    // At t = 0.5 acceleration has covered a quarter of the way, deceleration three quarters.
    case kIpAcceleration:
      return s + (e - s) * (t * t);
    case kIpDeceleration:
      return s + (e - s) * (1.0f - (1.0f - t) * (1.0f - t));
    default:
      return s;
  }
}

// The first key alone decides the type and the curve; the second gives only its value and time.
float InterpolateFloat(const SsKeyframe& key1, const SsKeyframe& key2, float t) {
  return Interpolate(key1.ipType, CurveBetween(key1, key2), t, NumberOf(key1.value), NumberOf(key2.value));
}

// Numbers and booleans are written out as text too, so a name that was loaded as a number can
// still be compared with names held as text. A missing member gives "".
std::string ValueToText(const any::CAny& value, const char* member) {
  const any::CAny& v = Member(value, member);
  switch (v.kind()) {
    case any::CAny::kind_text:
      return v.text() ? *v.text() : std::string();
    case any::CAny::kind_bool:
      return v.get_bool() ? "true" : "false";
    case any::CAny::kind_int64:
      return std::to_string(v.get_int64());
    case any::CAny::kind_uint64:
      return std::to_string(v.get_uint64());
    case any::CAny::kind_float: {
      std::ostringstream os;
      os << v.get_float();
      return os.str();
    }
    case any::CAny::kind_boxed:
      if (const double* d = v.boxed<double>()) {
        std::ostringstream os;
        os << *d;
        return os.str();
      }
      return {};
    default:
      return {};
  }
}

// Accepts a number or hexadecimal text; anything else leaves the entry as it was. The bytes run
// alpha, red, green, blue from the top: 80FF0000 gives a = 0.502, r = 1 and g = b = 0.
void ParseRgba(const any::CAny& value, SColorBlend::Entry& entry) {
  std::uint32_t rgba = 0;
  if (value.kind() == any::CAny::kind_int64) {
    rgba = static_cast<std::uint32_t>(value.get_int64());
  } else if (value.kind() == any::CAny::kind_uint64) {
    rgba = static_cast<std::uint32_t>(value.get_uint64());
  } else if (const std::string* text = value.text()) {
    rgba = ostrel::strtoul32(text->c_str(), nullptr, 16);
  } else {
    return;
  }
  entry.r = Channel(rgba, 16);
  entry.g = Channel(rgba, 8);
  entry.b = Channel(rgba, 0);
  entry.a = Channel(rgba, 24);
}

SColorBlend ReadColorBlend(const any::CAny& value) {
  SColorBlend out;
  // Reads a field given as a number or as one of the listed names. An unknown name or another kind
  // of value leaves the field's default.
  const auto code = [](const any::CAny& v, std::int32_t& field, std::initializer_list<std::pair<const char*, int>> names) {
    if (v.kind() == any::CAny::kind_int64) {
      field = static_cast<std::int32_t>(v.get_int64());
    } else if (const std::string* text = v.text()) {
      for (const auto& [name, number] : names) {
        if (*text == name) field = number;
      }
    }
  };
  code(Member(value, "target"), out.target, {{"whole", 0}, {"vertex", 1}});
  code(Member(value, "blendType"), out.blendType, {{"mix", 1}, {"mul", 4}, {"add", 2}, {"sub", 3}});
  const auto entry = [](const any::CAny& v, SColorBlend::Entry& e) {
    if (!v.map()) return;
    ParseRgba(Member(v, "rgba"), e);
    const any::CAny rate = Member(v, "rate").to_float();
    if (rate.kind() == any::CAny::kind_float) e.rate = rate.get_float();
  };
  if (out.target == SColorBlend::kWhole) {
    entry(Member(value, "color"), out.entries[0]);
  } else if (out.target == SColorBlend::kVertex) {
    // The corner order is shared with ReadVertexOffsets and with the vertices and positions in
    // EvaluateParts; changing it in one place would mix up the corners.
    const char* corners[4] = {"LT", "RT", "LB", "RB"};
    for (std::size_t i = 0; i < 4; ++i) entry(Member(value, corners[i]), out.entries[i]);
  }
  return out;
}

// The result keeps the target and blend type of the first key, so the second key's colours are
// brought into the first key's shape before the entries are blended one by one.
SColorBlend InterpolateColorBlend(const SsKeyframe& key1, const SsKeyframe& key2, float t) {
  const SColorBlend a = ReadColorBlend(key1.value);
  SColorBlend b = ReadColorBlend(key2.value);
  const std::size_t n = a.target == SColorBlend::kWhole ? 1 : a.target == SColorBlend::kVertex ? 4 : 0;
  if (a.target != b.target) {
    if (b.target == SColorBlend::kWhole) {
      // One colour against four corners: the whole colour is copied to every corner.
      for (std::size_t i = 1; i < n; ++i) b.entries[i] = b.entries[0];
    } else if (b.target == SColorBlend::kVertex) {
      // Four corners against one colour: the corners shrink to the largest value of each channel.
      // Reds of 0.2, 0.9, 0.4 and 0 give 0.9, even if the largest green comes from another corner.
      SColorBlend::Entry most{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
      for (const SColorBlend::Entry& e : b.entries) {
        most.r = std::max(most.r, e.r);
        most.g = std::max(most.g, e.g);
        most.b = std::max(most.b, e.b);
        most.a = std::max(most.a, e.a);
        most.rate = std::max(most.rate, e.rate);
      }
      b.entries[0] = most;
    }
  }
  const SsCurve curve = CurveBetween(key1, key2);
  SColorBlend out;
  out.target = a.target;
  out.blendType = a.blendType;
  for (std::size_t i = 0; i < n; ++i) {
    const SColorBlend::Entry &x = a.entries[i], &y = b.entries[i];
    SColorBlend::Entry& o = out.entries[i];
    o.r = Interpolate(key1.ipType, curve, t, x.r, y.r);
    o.g = Interpolate(key1.ipType, curve, t, x.g, y.g);
    o.b = Interpolate(key1.ipType, curve, t, x.b, y.b);
    o.a = Interpolate(key1.ipType, curve, t, x.a, y.a);
    o.rate = Interpolate(key1.ipType, curve, t, x.rate, y.rate);
  }
  return out;
}

// Returns x and y pairs in corner order, with y turned over: an LT of "10 5" gives 10 and -5.
SVertexOffsets ReadVertexOffsets(const any::CAny& value) {
  SVertexOffsets out{};
  // NaN in the first slot marks a key without offsets. Only reading LT replaces it, and the
  // callers test this slot alone; the other corners default to 0.
  out[0] = std::numeric_limits<float>::quiet_NaN();
  const char* corners[4] = {"LT", "RT", "LB", "RB"};
  for (std::size_t i = 0; i < 4; ++i) {
    const any::CAny& corner = Member(value, corners[i]);
    if (const any::CAny::array_t* a = corner.array()) {
      if (a->size() > 0) out[2 * i] = NumberOf((*a)[0]);
      if (a->size() > 1) out[2 * i + 1] = -NumberOf((*a)[1]);
    } else if (const std::string* text = corner.text()) {
      std::size_t at = 0;
      out[2 * i] = NumberInText(*text, at);
      out[2 * i + 1] = -NumberInText(*text, at);
    }
  }
  return out;
}

// Blends only when both keys have offsets. When one has them they are used unblended, and nullopt
// means neither has.
std::optional<SVertexOffsets> InterpolateVertexOffsets(const SsKeyframe& key1, const SsKeyframe& key2, float t) {
  const SVertexOffsets a = ReadVertexOffsets(key1.value);
  const SVertexOffsets b = ReadVertexOffsets(key2.value);
  const bool has_a = !std::isnan(a[0]), has_b = !std::isnan(b[0]);
  if (has_a && has_b) {
    const SsCurve curve = CurveBetween(key1, key2);
    SVertexOffsets out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Interpolate(key1.ipType, curve, t, a[i], b[i]);
    return out;
  }
  if (has_a) return a;
  if (has_b) return b;
  return std::nullopt;
}

}  // namespace detail

using detail::SPartFrame;
using detail::SPartState;

namespace {

// Negative because y is turned over when positions are read, which reverses the sense of a turn
// about z: 90 degrees become -pi/2.
constexpr float kDegreesToAngle = -std::numbers::pi_v<float> / 180.0f;

// The cell a cell key names: the current one, one of the current map, the
// map its number names, or the first map that has it; else nothing changes.
void SelectCell(SPartState& state, const SsAnimePack& pack, const any::CAny& value) {
  std::int32_t mapId = -1;
  const any::CAny id = value.find_key("mapId").to_int64();
  if (id.kind() == any::CAny::kind_int64) {
    // Clamped rather than cut, so that a huge id cannot wrap round to the index of some other map.
    mapId = static_cast<std::int32_t>(std::clamp<std::int64_t>(id.get_int64(), INT32_MIN, INT32_MAX));
  }
  const std::string name = detail::ValueToText(value, "name");
  const auto cell_of = [&name](const SsCellMap& map) -> const SsCell* {
    const auto found = map.cellIndex.find(name);
    return found == map.cellIndex.end() ? nullptr : found->second;
  };
  // Both name and map must agree, since two maps may hold cells of the same name.
  if (state.cell && state.cell->name == name && state.mapId == mapId) return;
  if (state.cellMap && state.mapId == mapId) {
    if (const SsCell* c = cell_of(*state.cellMap)) {
      state.cell = c;
      return;
    }
  }
  if (mapId >= 0 && static_cast<std::size_t>(mapId) < pack.cellMaps.size() && pack.cellMaps[mapId]) {
    if (const SsCell* c = cell_of(*pack.cellMaps[mapId])) {
      state.cellMap = pack.cellMaps[mapId];
      state.cell = c;
      state.mapId = mapId;
      return;
    }
  }
  for (std::size_t i = 0; i < pack.cellMaps.size(); ++i) {
    if (!pack.cellMaps[i]) continue;
    if (const SsCell* c = cell_of(*pack.cellMaps[i])) {
      state.cellMap = pack.cellMaps[i];
      state.cell = c;
      // Records the index where the cell was found, not the number in the key, so that mapId
      // matches cellMap.
      state.mapId = static_cast<std::int32_t>(i);
      return;
    }
  }
}

// Evaluates one attribute at frame f: finds the keys around f, works out t between them and writes
// the result into the frame record, or into the state for a cell. The keys must be in ascending
// order of time.
void EvaluateAttribute(const SsAttribute& attribute, std::int32_t f, SPartState& state, SPartFrame& r,
                       const SsAnimePack& pack) {
  const std::vector<SsKeyframe>& keys = attribute.key;
  if (keys.empty()) return;
  // The first key later than f, so a key exactly on f becomes key1, and of several keys at one
  // time the last wins. Before the first key, key1 and key2 are both that key.
  const auto after = std::upper_bound(keys.begin(), keys.end(), f,
                                      [](std::int32_t frame, const SsKeyframe& k) { return frame < k.time; });
  const SsKeyframe& key1 = after == keys.begin() ? keys.front() : *(after - 1);
  const SsKeyframe* key2 = after == keys.end() ? nullptr : &*after;
  const bool active = key1.time <= f;
  float t = 0.0f;
  if (key2 && key1.ipType != kIpNone) {
    // The time test also keeps the division from a zero span. With keys at 0 and 10, frame 3 gives
    // t = 0.3.
    t = key1.time >= key2->time ? 1.0f
                                : std::min(1.0f, static_cast<float>(f - key1.time) /
                                                     static_cast<float>(key2->time - key1.time));
  }
  // At t == 0 key1 is read directly, key2 may be null, and a value that is no number leaves the
  // field's default. Otherwise t is above 0, which happens only with a key2.
  const auto number = [&](float& field, float factor) {
    if (t == 0.0f) {
      const any::CAny v = key1.value.to_float();
      if (v.kind() == any::CAny::kind_float) field = v.get_float() * factor;
    } else {
      field = detail::InterpolateFloat(key1, *key2, t) * factor;
    }
  };
  const auto boolean = [&](bool& field) {
    if (t == 0.0f) {
      const any::CAny v = key1.value.to_bool();
      if (v.kind() == any::CAny::kind_bool) field = v.get_bool();
    } else {
      // A blend from 0 to 1 turns true only once past the middle; exactly 0.5 is still false.
      field = detail::InterpolateFloat(key1, *key2, t) > 0.5f;
    }
  };
  switch (attribute.tag) {
    case kAttrPosX: number(r.position.x, 1.0f); break;
    case kAttrPosY: number(r.position.y, -1.0f); break;
    case kAttrPosZ: number(r.position.z, 1.0f); break;
    case kAttrRotX: number(r.rotation.x, kDegreesToAngle); break;
    case kAttrRotY: number(r.rotation.y, kDegreesToAngle); break;
    case kAttrRotZ: number(r.rotation.z, kDegreesToAngle); break;
    case kAttrSclX: number(r.scaleX, 1.0f); break;
    case kAttrSclY: number(r.scaleY, 1.0f); break;
    case kAttrAlpha: number(r.alpha, 1.0f); break;
    case kAttrPrio: number(r.priority, 1.0f); break;
    case kAttrFlipH: boolean(r.flipH); break;
    case kAttrFlipV: boolean(r.flipV); break;
    case kAttrHide:
      // Hiding starts with its first key, while the other attributes take the first key's value
      // even before it.
      if (active) boolean(r.hide);
      break;
    case kAttrPivotX: number(r.pivotX, 1.0f); break;
    case kAttrPivotY: number(r.pivotY, 1.0f); break;
    case kAttrSizeX:
    case kAttrSizeY:
      // NaN marks an axis without a size key; EvaluateParts then uses the cell's size for that
      // axis.
      if (!r.size) r.size = std::array<float, 2>{std::numeric_limits<float>::quiet_NaN(),
                                                  std::numeric_limits<float>::quiet_NaN()};
      number((*r.size)[attribute.tag == kAttrSizeX ? 0 : 1], 1.0f);
      break;
    case kAttrImageFlipH: boolean(r.imageFlipH); break;
    case kAttrImageFlipV: boolean(r.imageFlipV); break;
    case kAttrVertexColor:
      r.colorBlend = t == 0.0f ? detail::ReadColorBlend(key1.value) : detail::InterpolateColorBlend(key1, *key2, t);
      break;
    case kAttrVertex: {
      std::optional<detail::SVertexOffsets> offsets;
      if (t == 0.0f) {
        const detail::SVertexOffsets read = detail::ReadVertexOffsets(key1.value);
        if (!std::isnan(read[0])) offsets = read;
      } else {
        offsets = detail::InterpolateVertexOffsets(key1, *key2, t);
      }
      // All-zero offsets count as none, so the quad keeps its plain middle instead of a computed
      // centre.
      if (offsets && std::all_of(offsets->begin(), offsets->end(), [](float v) { return v == 0.0f; })) offsets.reset();
      r.vertexOffsets = offsets;
      break;
    }
    case kAttrCell:
      // The state outlives the frame, so the cell is looked up only when another key takes over.
      // Keys are compared by address, which needs the animation's keys to stay where they are.
      if (&key1 == state.lastCellKey) break;
      state.lastCellKey = &key1;
      SelectCell(state, pack, key1.value);
      break;
    default:
      break;
  }
}

}  // namespace

// Builds fresh part states for an animation, parents before children, which EvaluateParts relies
// on. The draw list points into the states, so both are emptied together, and an invalid animation
// leaves them empty.
void CArticulated::ResetParts(SAnimeRef ref) {
  partsDirty = true;
  parts.clear();
  drawList.clear();
  if (!ref.valid()) return;
  const std::vector<SsPartAnime>& partAnimes = ref.anime->partAnimes;
  // Children point at their parents' states: the states must not move.
  parts.reserve(partAnimes.size());
  std::vector<char> handled(partAnimes.size(), 0);
  const auto index_of = [&partAnimes](const SsPartAnime* p) {
    return static_cast<std::size_t>(p - partAnimes.data());
  };
  // Passes until one defers nothing; a pass that handles nothing ends the
  // ordering too (a cycle among the parents: those parts get no state).
  for (bool deferred = true; deferred;) {
    deferred = false;
    bool progress = false;
    for (std::size_t i = 0; i < partAnimes.size(); ++i) {
      if (handled[i]) continue;
      const SsPartAnime& pa = partAnimes[i];
      const SsPartAnime* parent = pa.parentPartAnime;
      // A parent pointer from outside this animation's list gives an index past the end and is
      // never ready, so the part gets no state.
      const bool parent_ready = !parent || (index_of(parent) < partAnimes.size() && handled[index_of(parent)]);
      if (pa.part && !parent_ready) {
        deferred = true;
        continue;
      }
      // An entry without a part is marked too, so its children are not held up; they find no
      // parent state and stand as roots. For a child listed before its parent, the first pass
      // handles the parent and the second the child.
      handled[i] = 1;
      progress = true;
      if (!pa.part) continue;
      SPartState& state = parts.emplace_back();
      state.part = pa.part;
      state.partAnime = &pa;
      state.index = static_cast<std::int32_t>(parts.size() - 1);
      if (parent) {
        for (const SPartState& built : parts) {
          if (built.part == parent->part) {
            state.parentState = &built;
            break;
          }
        }
      }
    }
    if (!progress) break;
  }
}

// Works out every part at the current frame and refills the draw list. The frame records are
// borrowed for this call only; what must last is stored in the part states. Each part reads its
// parent's record and state, already finished because parents come first.
void CArticulated::EvaluateParts(SAnimeRef ref) {
  partsDirty = false;
  drawList.clear();
  if (parts.empty() || !ref.valid()) {
    verticesDirty = false;
    return;
  }
  verticesDirty = true;
  std::vector<SPartFrame>* frames = detail::TakeFrames(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SPartState& state = parts[i];
    SPartFrame& r = (*frames)[i];
    state.frameRecord = &r;
    const SPartState* parent = state.parentState;
    // The parent's rates may themselves come from further up, so a chain of inheriting parts
    // shares one array.
    state.rates = parent && state.part->inheritType == SsPart::kInheritParent ? parent->rates
                                                                               : state.part->ineheritRates.data();
    for (const SsAttribute& attribute : state.partAnime->attributes) {
      EvaluateAttribute(attribute, frame, state, r, *ref.pack);
    }
    const SPartFrame* p = parent ? parent->frameRecord : nullptr;

    // Read after all attributes, because a cell key may have changed the cell. An axis with
    // neither a size key nor a cell is 0.
    const float w = r.size && !std::isnan((*r.size)[0]) ? (*r.size)[0] : state.cell ? state.cell->size[0] : 0.0f;
    const float h = r.size && !std::isnan((*r.size)[1]) ? (*r.size)[1] : state.cell ? state.cell->size[1] : 0.0f;

    D3DXMATRIX m, k;
    // With row vectors the product applies from left to right: scale, turn, move, then the
    // parent's matrix.
    D3DXMatrixScaling(&r.local, r.scaleX, r.scaleY, 1.0f);
    D3DXMatrixRotationYawPitchRoll(&k, r.rotation.y, r.rotation.x, r.rotation.z);
    r.local *= k;
    D3DXMatrixTranslation(&k, r.position.x, r.position.y, r.position.z);
    r.local *= k;
    if (p) r.local *= p->local;

    // Flips and pivot go into a matrix of their own, applied before `local`. Children inherit only
    // `local`, so a flipped part does not mirror them.
    D3DXMatrixIdentity(&m);
    if (r.imageFlipH) {
      // Mirrors about the middle of the quad, so it stays between 0 and w: x = 0 goes to -w/2, w/2
      // and then w.
      D3DXMatrixTranslation(&k, -w / 2.0f, 0.0f, 0.0f);
      m *= k;
      D3DXMatrixScaling(&k, -1.0f, 1.0f, 1.0f);
      m *= k;
      D3DXMatrixTranslation(&k, w / 2.0f, 0.0f, 0.0f);
      m *= k;
    }
    if (r.imageFlipV) {
      D3DXMatrixTranslation(&k, 0.0f, -h / 2.0f, 0.0f);
      m *= k;
      D3DXMatrixScaling(&k, 1.0f, -1.0f, 1.0f);
      m *= k;
      D3DXMatrixTranslation(&k, 0.0f, h / 2.0f, 0.0f);
      m *= k;
    }
    const float cellPivotX = state.cell ? state.cell->pivot[0] : 0.0f;
    const float cellPivotY = state.cell ? state.cell->pivot[1] : 0.0f;
    // Moves the pivot to the origin. Pivots are fractions of the size from the middle, with y
    // upwards: w = 100 and a pivot x of 0.5 put the quad at -100 to 0.
    D3DXMatrixTranslation(&k, -w * (0.5f + cellPivotX + r.pivotX), -h * (0.5f - cellPivotY - r.pivotY), 0.0f);
    m *= k;
    // After the pivot shift, so this mirrors about the pivot and can move the quad: -100 to 0
    // becomes 0 to 100.
    if (r.flipH) {
      D3DXMatrixScaling(&k, -1.0f, 1.0f, 1.0f);
      m *= k;
    }
    if (r.flipV) {
      D3DXMatrixScaling(&k, 1.0f, -1.0f, 1.0f);
      m *= k;
    }
    state.drawMatrix = m * r.local;

    switch (state.part->alphaBlendType) {
      case SsPart::kBlendMix: state.blend = SPartState::kMix; break;
      case SsPart::kBlendMul: state.blend = SPartState::kMul; break;
      case SsPart::kBlendAdd: state.blend = SPartState::kAdd; break;
      case SsPart::kBlendSub: state.blend = SPartState::kSub; break;
      case 4: state.blend = SPartState::kOther; break;
      default: state.blend = SPartState::kNone; break;
    }
    if (r.colorBlend) state.colorBlend = r.colorBlend;
    // Multiplies down the chain: 0.5 under a parent of 0.5 shows at 0.25.
    state.alpha = r.alpha * (parent ? parent->alpha : 1.0f);

    // Above one half the rate takes the parent's hide value in place of the part's own.
    const bool hidden = p && state.rates[kAttrHide] > 0.5f ? p->hide : r.hide;
    // Must stay below the matrix and alpha steps: children of a part that is not drawn still build
    // on them.
    if (state.part->show == 0 || !state.cellMap || hidden) continue;

    state.hasCenter = r.vertexOffsets.has_value();
    UpdatePartColor(state);
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (state.cell) {
      const SsCell& c = *state.cell;
      const auto& uv = state.cellMap->uvScale;
      // uvScale turns cell pixels into texture coordinates: position 64 and size 32 at a scale of
      // 1/256 give 0.25 to 0.375.
      left = c.pos[0] * uv[0];
      right = (c.pos[0] + c.size[0]) * uv[0];
      top = c.pos[1] * uv[1];
      bottom = (c.pos[1] + c.size[1]) * uv[1];
    }
    const bool rotated = state.cell && state.cell->rotated;
    // For a rotated cell the quad's top edge runs up the cell's left side, from bottom to top.
    const float corners[4][2] = {{left, rotated ? bottom : top},
                                 {rotated ? left : right, top},
                                 {rotated ? right : left, bottom},
                                 {right, rotated ? top : bottom}};
    for (std::size_t c = 0; c < 4; ++c) {
      state.vertices[c].u = corners[c][0];
      state.vertices[c].v = corners[c][1];
    }
    state.vertices[4].u = (left + right) * 0.5f;
    state.vertices[4].v = (top + bottom) * 0.5f;

    state.positions = {D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(w, 0.0f, 0.0f), D3DXVECTOR3(0.0f, h, 0.0f),
                       D3DXVECTOR3(w, h, 0.0f), D3DXVECTOR3(w / 2.0f, h / 2.0f, 0.0f)};
    if (r.vertexOffsets) {
      for (std::size_t c = 0; c < 4; ++c) {
        state.positions[c].x += (*r.vertexOffsets)[2 * c];
        state.positions[c].y += (*r.vertexOffsets)[2 * c + 1];
      }
      D3DXVECTOR3 centre;
      float radius = 0.0f;
      // Only the four moved corners count. If the call fails, the middle of the unmoved quad
      // stays.
      if (SUCCEEDED(D3DXComputeBoundingSphere(state.positions.data(), 4, sizeof(D3DXVECTOR3), &centre, &radius))) {
        state.positions[4] = centre;
      }
    }
    // Comes last, since the offsets and the centre are in the quad's own space, before pivot, turn
    // and scale.
    for (D3DXVECTOR3& point : state.positions) D3DXVec3TransformCoord(&point, &point, &state.drawMatrix);
    drawList.push_back(&state);
  }

  if (drawList.size() >= 2) {
    const int mode = ref.anime->overrideSettings ? ref.anime->settings.sortMode : ref.pack->settings.sortMode;
    if (mode == SsAnimationSettings::kSortPrio || mode == SsAnimationSettings::kSortZ) {
      for (SPartState* s : drawList) {
        // The priority field of the frame record doubles as the sort key, so sorting has to finish
        // before the records go back to the pool.
        float& key = s->frameRecord->priority;
        // The small addition keeps rounding from dropping a priority by one: 2.9995 counts as 3,
        // while 2.5 counts as 2.
        key = mode == SsAnimationSettings::kSortZ ? s->drawMatrix._43 / s->drawMatrix._44 : std::floor(key + 0.001f);
      }
      // A stable insertion sort: the lists are short, and equal keys keep
      // the parents-first order; a NaN key sorts last.
      const auto less = [](const SPartState* a, const SPartState* b) {
        const float x = a->frameRecord->priority, y = b->frameRecord->priority;
        if (std::isnan(x)) return false;
        return std::isnan(y) || x < y;
      };
      for (std::size_t i = 1; i < drawList.size(); ++i) {
        SPartState* moving = drawList[i];
        std::size_t j = i;
        // Moves larger keys up until the place is found; an equal key stops the walk, so keys 3,
        // 1, 1 keep their two 1s in order.
        for (; j > 0 && less(moving, drawList[j - 1]); --j) drawList[j] = drawList[j - 1];
        drawList[j] = moving;
      }
    }
  }
  // Cleared before the return, since the pool may hand the records to another caller at once.
  for (SPartState& state : parts) state.frameRecord = nullptr;
  detail::ReturnFrames(frames);
}

}  // namespace articulated
