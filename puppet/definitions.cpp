/*
 * Reads the "btPuppet" data into definitions by kind and name, and turns each motion into a
 * timeline of steps when it is first looked up. shared_t::get hands out one set for as long as
 * somebody holds it, and shared_t::parse fills it with motions whose steps are still source
 * records. shared_t::lookup chooses a motion (the definition's own, one with the steps of the
 * kind's default, or a made-up one), and compile then uses up the source. Named steps take their
 * length from the holder passed to that first lookup, so later lookups get the same timeline
 * whatever holder they pass.
 */
#include "puppet/definitions.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>

#include "base/installed.h"
#include "host/base/win_types.h"
#include "host/text/text.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odl_read.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "puppet/events.h"
#include "puppet/holder.h"

namespace ostrel::puppet {

using anime_inf_t = implement_t::anime_inf_t;
using definition_t = implement_t::definition_t;
using shared_t = implement_t::shared_t;

// Defaulted here, where puppet/events.h is included: a motion owns its events and its source
// through unique_ptr, whose deletion needs the complete types.
implement_t::anime_inf_t::anime_inf_t() = default;
implement_t::anime_inf_t::~anime_inf_t() = default;

namespace {

// A weak pointer, so the set dies with its last user. The second static registers the reset just
// once, on the first call; after a reset the present holders keep their set and the next get loads
// a new one.
std::weak_ptr<shared_t>& live_set() {
  static std::weak_ptr<shared_t> set;
  static const bool registered = (on_restore([] { set.reset(); }), true);
  (void)registered;
  return set;
}

// Guards the D, H, L and P records: a value of another type leaves the field as it was instead of
// storing a fallback.
bool is_number(const odlNode& node) {
  const int type = odlValue(node).Type();
  return type == 4 || type == 5 || type == 6;
}

// Names are upper-cased by the rule of archive names and pooled while one
// document loads, so equal names share one text.
class name_pool_t {
 public:
  // The pool is keyed by the spelling as given, so upper-casing runs once per spelling. "walk" and
  // "WALK" take two entries whose texts are equal.
  basic_string_t upper(std::string_view text) {
    auto it = pool_.find(std::string(text));
    if (it != pool_.end()) return it->second;
    basic_string_t pooled(std::string_view(host::text::upper_case_name_cp932(text)));
    pool_.emplace(std::string(text), pooled);
    return pooled;
  }
  basic_string_t upper(const basic_string_t& text) { return upper(text.view()); }

 private:
  std::unordered_map<std::string, basic_string_t> pool_;
};

// One element of an "A" record, or false when it is skipped.
bool read_step(const odlNode& element, name_pool_t& names, anime_part_t& step) {
  const odlNode::Array* items = element.GetArray();
  if (!items || items->empty()) return false;
  const auto flags = odlValue((*items)[0]).ToInt();
  if (!flags) return false;
  // The end marker is reserved for the closing step that compile adds, so it is removed from flags
  // read out of the data.
  step.flags = *flags & ~anime_part_t::end_marker;
  std::size_t next = 1;
  // The fields follow the flags in a fixed order and only those whose bit is set take a place:
  // with duration and name set, item 1 is the duration and item 2 the name. Past the end of the
  // array this gives null and the field gets its default.
  const auto item = [&]() -> const odlNode* { return next < items->size() ? &(*items)[next++] : (++next, nullptr); };
  if (step.flags & anime_part_t::has_duration) {
    const odlNode* v = item();
    step.duration = v ? odl_read_double_or(*v, 0.0) : 0.0;
  }
  if (step.flags & anime_part_t::has_count) {
    const odlNode* v = item();
    step.count = v ? odl_read_int_or(*v, 0) : 0;
  }
  if (step.flags & anime_part_t::has_offset) {
    const odlNode* v = item();
    step.offset = v ? odl_read_double_or(*v, 0.0) : 0.0;
  }
  if (step.flags & anime_part_t::has_name) {
    if (const odlNode* v = item()) {
      if (auto text = odlValue::AsString(*v)) step.name = names.upper(*text);
    }
  }
  return true;
}

std::shared_ptr<anime_inf_t>& motion_slot(definition_t& d, const basic_string_t& name) {
  auto& slot = d.motions[name];
  if (!slot) slot = std::make_shared<anime_inf_t>();
  return slot;
}

anime_source_t& source_of(anime_inf_t& motion) {
  if (!motion.source) motion.source = std::make_unique<anime_source_t>();
  return *motion.source;
}

// The second character of a two-character key selects the record. Fields are written into the
// motion's source, created on demand, while events, depth factor and follow motion go straight
// into the motion.
void read_motion_map(const odlNode::Map& map, anime_inf_t& motion, name_pool_t& names) {
  for (const auto& [key, value] : map) {
    if (key.size() != 2) continue;
    switch (key.view()[1]) {
      case 'A': {
        const odlNode::Array* steps = value.GetArray();
        if (!steps) break;
        auto parts = std::make_shared<std::vector<anime_part_t>>();
        for (const odlNode& element : *steps) {
          anime_part_t step;
          if (read_step(element, names, step)) parts->push_back(std::move(step));
        }
        // An "A" record without a usable step leaves parts unset, and lookup can then still
        // inherit the steps of the kind's default definition.
        if (!parts->empty()) source_of(motion).parts = std::move(parts);
        break;
      }
      case 'D':
        if (is_number(value)) {
          source_of(motion).d = odl_read_double_or(value, 0.0);
          motion.source->has_points = true;
        }
        break;
      case 'H':
        if (is_number(value)) {
          source_of(motion).h = odl_read_double_or(value, 0.0);
          motion.source->has_points = true;
        }
        break;
      case 'L':
        if (is_number(value)) source_of(motion).l = odl_read_double_or(value, 0.0);
        break;
      case 'E': {
        const odlNode::Array* list = value.GetArray();
        if (!list) break;
        std::multimap<double, std::unique_ptr<event_t>> events;
        for (const odlNode& element : *list) {
          double time = 0.0;
          if (auto event = read_event(element, time)) events.emplace(time, std::move(event));
        }
        if (!events.empty()) motion.events = std::move(events);
        break;
      }
      case 'P':
        if (is_number(value)) motion.depth_factor = odl_read_float_or(value, std::numeric_limits<float>::quiet_NaN());
        break;
      case 'V': {
        const int type = odlValue(value).Type();
        if (type != 7 && type != 11) break;
        if (auto text = odlValue::AsString(value)) {
          motion.follow_motion = names.upper(*text);
        } else {
          motion.follow_motion = basic_string_t();
        }
        break;
      }
      default:
        break;
    }
  }
  // Done after the loop because L, H and D may come in any order. A positive L shifts the other
  // two: L 2, H 3, D 5 become 2, 5, 7. A negative one only loses its sign: L -2, H 3, D 5 become
  // 2, 3, 5. A NaN d stays NaN, which compile tests for.
  if (motion.source) {
    anime_source_t& s = *motion.source;
    if (s.l > 0.0) {
      s.h += s.l;
      s.d += s.l;
    } else if (s.l < 0.0) {
      s.l = -s.l;
    }
  }
}

void read_definition(const odlNode::Map& map, definition_t& d, int kind_key, name_pool_t& names) {
  for (const auto& [key, value] : map) {
    const std::string_view k = key.view();
    if (k == ".l") {
      const auto add = [&d](const odlNode& v) {
        if (auto text = odlValue::AsString(v)) d.part_names.push_back(*text);
      };
      if (const auto* list = value.GetArray()) {
        for (const odlNode& v : *list) add(v);
      } else {
        add(value);
      }
      continue;
    }
    if (k == ".s") {
      const auto add = [&d](const odlNode& v) {
        const std::int32_t index = odl_read_int_or(v, -1);
        // -1 also stands for an unreadable value, so an index of -1 in the data is dropped as
        // well.
        if (index != -1) d.shadow_parts.push_back(index);
      };
      if (const auto* list = value.GetArray()) {
        for (const odlNode& v : *list) add(v);
      } else {
        add(value);
      }
      continue;
    }
    // Two-character keys with a leading dot are never motion names; the ones not handled above are
    // ignored.
    if (k.size() == 2 && k[0] == '.') continue;
    anime_inf_t& motion = *motion_slot(d, names.upper(key));
    d.kind_flag_a = kind_key == 'a' || kind_key == 's' ? 1 : 0;
    d.kind_flag_b = kind_key == 'm' ? 1 : 0;
    if (const odlNode::Map* records = value.GetMap()) {
      read_motion_map(*records, motion, names);
    } else {
      // Anything but a map is read as the motion's "A" record.
      odlNode::Map single;
      // The wrapper lets read_motion_map treat a bare list of steps just like a map with that one
      // record.
      single.Insert(basic_string_t(".A"), value);
      read_motion_map(single, motion, names);
    }
  }
}

int kind_of_key(char key) {
  switch (key) {
    case 'a':
      return 'A';
    case 'm':
      return 'M';
    case 's':
      return 'S';
    default:
      // Going through unsigned char keeps bytes above 127 positive as kind numbers.
      return static_cast<unsigned char>(key);
  }
}

// Keys of a timeline strictly increase: a step at or before the last key
// goes one representable double after it. A key that cannot grow (+inf)
// keeps the step already there; the motion never reaches the later one.
void insert_step(std::map<double, anime_part_t>& timeline, double time, const anime_part_t& step) {
  // The negated comparison also catches a NaN time. time is a copy, so the caller's clock does not
  // move: three steps at 1.0 get 1.0 and the next two doubles, and a following duration still
  // counts from 1.0.
  if (!timeline.empty() && !(time > timeline.rbegin()->first)) time = next_double_up(timeline.rbegin()->first);
  timeline.emplace(time, step);
}

double step_play_length(const anime_part_t& step, holder_t* part, std::int32_t count) {
  const double a = part ? part->motion_length(step.name) : 0.0;
  return play_length(a, count, (step.flags & anime_part_t::has_offset) != 0, step.offset);
}

void compile(anime_inf_t& motion, holder_t* part) {
  // The source is taken out before any length is asked for. Should motion_length lead back to this
  // motion, lookup finds no source and does not compile it again.
  std::unique_ptr<anime_source_t> source = std::move(motion.source);
  static const std::vector<anime_part_t> no_parts;
  const std::vector<anime_part_t>& steps = source->parts ? *source->parts : no_parts;
  double time = 0.0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const anime_part_t& step = steps[i];
    insert_step(motion.timeline, time, step);
    const bool last = i + 1 == steps.size();
    const bool duration = (step.flags & anime_part_t::has_duration) != 0;
    const bool counted = (step.flags & anime_part_t::has_count) != 0;
    const bool named = (step.flags & anime_part_t::has_name) != 0;
    // For a step that is not the last, duration wins over the name's play length, and a step with
    // neither lasts 0.5. Example: a step of duration 2, then a last step naming a motion of length
    // 3 with count 2, gives keys 0 and 2 and the end at 8.
    if (!last) {
      if (duration) {
        time += step.duration;
      } else if (named) {
        time += step_play_length(step, part, counted ? step.count : 1);
      } else {
        time += 0.5;
      }
    } else if (!duration && !counted) {
      // A last step with neither duration nor count goes on for ever, so the end marker and the
      // motion's length become infinite.
      time = HUGE_VAL;
    } else if (duration) {
      time += step.duration;
    } else if (named) {
      time += step_play_length(step, part, step.count);
    }
  }
  if (!steps.empty()) {
    anime_part_t end;
    end.flags = anime_part_t::end_marker;
    insert_step(motion.timeline, time, end);
  }
  motion.length = motion.timeline.empty() ? 0.0 : motion.timeline.rbegin()->first;
  motion.l_time = source->l;
  motion.h_time = source->h;
  // Without a D the time equals h; otherwise it is kept at least one representable double above h,
  // so h 5 with d 4 gives the double just after 5.
  motion.d_time = std::isnan(source->d) ? source->h : std::max(source->d, next_double_up(source->h));
  motion.has_points = source->has_points;
}

}  // namespace

// Length of count plays of a motion a long, starting offset into the first. With a 3, count 2 and
// offset 1 it is 3 + 2 = 5; with offset 4 one whole play is used up, leaving offset 1 and a length
// of 2. An offset past all plays gives 0.
double play_length(double a, std::int32_t count, bool has_offset, double offset) {
  if (!has_offset) return count * a;
  double plays = count;
  // No whole plays can be taken off a length that is zero, negative, infinite or NaN, so the
  // offset is dropped. With a 0 the loop below would use up plays without shrinking the offset.
  if (!(a > 0.0) || !std::isfinite(a)) {
    offset = 0.0;
  } else if (offset >= DBL_MAX) {
    offset = a;
    plays = 0;
  } else {
    int rounds = 0;
    while (a <= offset && plays >= 1) {
      // Bounds the loop when a is tiny next to the offset; the rest is done by division. With 100
      // plays left, a 2 and offset 7, 3 whole plays go, leaving 97 plays and offset 1.
      if (++rounds > max_count_rounds) {
        const double whole = std::floor(offset / a);
        if (whole >= plays) {
          plays = 0;
        } else {
          plays -= whole;
          offset = std::fmod(offset, a);
        }
        break;
      }
      plays -= 1;
      offset -= a;
    }
  }
  return plays < 1 ? 0.0 : (plays - 1) * a + (a - offset);
}

// The caller must keep the result, since only a weak pointer stays here. A failed load gives an
// empty set that is shared in the same way, so the file is not tried again while that set is held.
std::shared_ptr<shared_t> shared_t::get() {
  auto& live = live_set();
  if (auto set = live.lock()) return set;
  std::shared_ptr<shared_t> set;
  const std::wstring wide = host::text::cp932_to_wide(DataPathA(g_PathTableA, kDataPathDataRow, "btPuppet"));
  DWORD size = 0;
  void* block = LoadFileW(wide.c_str(), &size, 0);
  if (block) {
    set = parse(static_cast<const std::uint8_t*>(block), size);
    LocalFree(block);
  } else {
    set = std::make_shared<shared_t>();
  }
  live = set;
  return set;
}

// Never returns null: missing data or a root that is no map gives an empty set. Entries of the
// wrong shape are skipped one by one and the others still load.
std::shared_ptr<shared_t> shared_t::parse(const std::uint8_t* data, std::size_t size) {
  auto set = std::make_shared<shared_t>();
  if (!data) return set;
  const std::uint8_t* p = data;
  const odlNode root = odlParse(p, data + size);
  const odlNode::Map* kinds = root.GetMap();
  if (!kinds) return set;
  name_pool_t names;
  for (const auto& [kind_key, kind_value] : *kinds) {
    if (kind_key.size() != 1) continue;
    const odlNode::Map* definitions = kind_value.GetMap();
    if (!definitions) continue;
    const char key = kind_key.view()[0];
    auto& kind = set->kinds[kind_of_key(key)];
    for (const auto& [name, value] : *definitions) {
      const odlNode::Map* map = value.GetMap();
      if (!map) continue;
      read_definition(*map, kind[names.upper(name)], static_cast<unsigned char>(key), names);
    }
  }
  return set;
}

// Creates the kind and the definition when they do not exist, so an unknown name gives an empty
// definition.
definition_t& shared_t::definition(int kind, const basic_string_t& name) { return kinds[kind][name]; }

anime_inf_t& shared_t::lookup(definition_t& d, int kind, const basic_string_t& name, int mode, holder_t* part) {
  mode = mode == 1 ? 1 : 0;
  anime_inf_t* found = nullptr;
  auto own = d.motions.find(name);
  if (own != d.motions.end() && own->second &&
      (own->second->compiled() || (own->second->source && own->second->source->parts))) {
    found = own->second.get();
  }
  if (!found) {
    // Only the parts of the kind's default definition are inherited; its own
    // motions are never compiled here.
    definition_t& fallback = definition(kind, basic_string_t());
    auto inherited = fallback.motions.find(name);
    if (&fallback != &d && inherited != fallback.motions.end() && inherited->second &&
        !inherited->second->compiled()) {
      anime_inf_t& motion = *motion_slot(d, name);
      if (!motion.compiled()) {
        // Only the list of steps is shared. H, D and L already read for this motion stay in its
        // own source, and it gets its own timeline compiled with the caller's holder.
        source_of(motion).parts = inherited->second->source->parts;
        found = &motion;
      }
    }
  }
  // The motion has no steps anywhere but may still carry events or other records, so it goes
  // before a made-up one.
  if (!found) {
    own = d.motions.find(name);
    if (own != d.motions.end() && own->second) found = own->second.get();
  }
  if (!found) {
    auto& cache = d.synthesised[mode];
    auto it = cache.find(name);
    if (it != cache.end() && !it->second) {
      cache.erase(it);
      it = cache.end();
    }
    if (it == cache.end()) {
      auto motion = std::make_shared<anime_inf_t>();
      anime_part_t step;
      // Mode 0 plays the name once, so a holder's motion of length 3 gives length 3. Mode 1 sets
      // no count, and compile makes it endless.
      step.flags = mode == 1 ? anime_part_t::has_name : anime_part_t::has_name | anime_part_t::has_count;
      step.count = mode == 1 ? 0 : 1;
      step.name = name;
      source_of(*motion).parts = std::make_shared<std::vector<anime_part_t>>(1, step);
      it = cache.emplace(name, std::move(motion)).first;
    }
    found = it->second.get();
  }
  if (found->source) compile(*found, part);
  return *found;
}

double shared_t::length_of(definition_t& d, int kind, const basic_string_t& name, holder_t* part) {
  // Mode 0 makes a name without a definition count as one play; mode 1 would give an infinite
  // length.
  const anime_inf_t& motion = lookup(d, kind, name, 0, part);
  return motion.timeline.empty() ? 0.0 : motion.timeline.rbegin()->first;
}

void forget_definitions() { live_set().reset(); }

}  // namespace ostrel::puppet
