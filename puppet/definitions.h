// The puppet definitions of the document "btPuppet": per kind letter and
// definition name, the motions (steps of the part's own animations, timing
// points, events, a follow-up and a depth factor) and the part names used by
// shadows and smoke. A motion is compiled into a timeline the first time it
// is looked up, and shared by every puppet of the definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/basic_string.h"
#include "puppet/puppet.h"

namespace ostrel::puppet {

class event_t;

// One step of a motion. The duration and the count live in fields of their
// own, so a step that sets both bits keeps both values.
struct anime_part_t {
  static constexpr std::int32_t has_duration = 1;
  static constexpr std::int32_t has_count = 2;
  static constexpr std::int32_t has_offset = 4;
  static constexpr std::int32_t has_name = 8;
  static constexpr std::int32_t end_marker = static_cast<std::int32_t>(0x80000000u);

  std::int32_t flags = 0;
  double duration = 0.0;
  std::int32_t count = 0;
  double offset = 0.0;
  basic_string_t name;
};

// What the loader keeps of a motion until it is compiled.
struct anime_source_t {
  std::shared_ptr<std::vector<anime_part_t>> parts;
  double l = 0.0;
  double h = 0.0;
  double d = std::numeric_limits<double>::quiet_NaN();
  bool has_points = false;
};

struct implement_t::anime_inf_t : implement_t::timing_t {
  anime_inf_t();
  ~anime_inf_t();
  const timing_t& timing() const { return *this; }
  bool compiled() const { return source == nullptr; }

  std::unique_ptr<anime_source_t> source;
  std::map<double, anime_part_t> timeline;
  std::multimap<double, std::unique_ptr<event_t>> events;
  basic_string_t follow_motion;
  float depth_factor = std::numeric_limits<float>::quiet_NaN();
};

struct implement_t::definition_t {
  using motions_t = std::unordered_map<basic_string_t, std::shared_ptr<anime_inf_t>>;

  motions_t motions;
  motions_t synthesised[2];
  int kind_flag_a = 0;
  int kind_flag_b = 0;
  std::vector<basic_string_t> part_names;
  std::vector<std::int32_t> shadow_parts;
};

struct implement_t::shared_t {
  // The live set, or a new one read from "btPuppet".
  static std::shared_ptr<shared_t> get();
  // A set read from a document image (empty when it does not parse).
  static std::shared_ptr<shared_t> parse(const std::uint8_t* data, std::size_t size);

  // The definition, inserted empty when missing.
  definition_t& definition(int kind, const basic_string_t& name);
  // The motion of a definition by its name (mode 0: poses and lengths, mode
  // 1: requested motions), compiled on first use with the part's lengths.
  anime_inf_t& lookup(definition_t& definition, int kind, const basic_string_t& name, int mode, holder_t* part);
  // Length of a motion: the last key of its timeline.
  double length_of(definition_t& definition, int kind, const basic_string_t& name, holder_t* part);

  std::map<int, std::unordered_map<basic_string_t, definition_t>> kinds;
};

// Seconds that `count` plays of an animation of length `a` last from an
// offset into it (only with `has_offset`).
double play_length(double a, std::int32_t count, bool has_offset, double offset);

// Forgets the program-wide definition set, so the next puppet reads the
// document again.
void forget_definitions();

}  // namespace ostrel::puppet
