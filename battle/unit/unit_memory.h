// What a battle unit remembers between turns: whether it moved, the cells it
// recently stood on, its own random engines and, for AI-driven units, the
// state of its AI. Player and AI memories are written with the battle save
// and read back, as outside input, when a battle is restored.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "battle/use_request.h"
#include "core/noncopyable.h"
#include "data/xorshift.h"

class odlNode;
class odlWriter;

namespace ostrel::stratum {
class implement_t;
}  // namespace ostrel::stratum

namespace ostrel::battle::logic {

using engine_t = Xorshift::xorshift_t<64>;
// Most recent first, distinct values; -1 is "no cell".
using recent_t = std::deque<std::int32_t>;

inline constexpr std::size_t trail_limit = 8;
inline constexpr std::size_t exit_memory_limit = 5;
// The version that opens both saved records.
inline constexpr std::int32_t memory_record_version = 1;
inline constexpr std::size_t pc_record_size = 11;
inline constexpr std::size_t ai_record_size = 46;

// The most-recent-first update of a cell list: an empty list takes the value
// (even -1); -1 and the current front change nothing; otherwise a leading -1
// and every copy of the value go, the value goes to the front and the list is
// cut to `limit`.
void push_recent(recent_t& queue, std::int32_t value, std::size_t limit);

// The part of the memory that every unit has.
class log_t : public noncopyable {
 public:
  log_t() = default;
  virtual ~log_t() = default;
  // The per-turn clear.
  virtual void reset();

  bool moved = false;
  bool stepped = false;
  std::int32_t rest_phase = 0;
  std::int32_t trail_turn = -1;
  std::uint32_t trail_reset_turn = 0xFFFF8000u;
  recent_t trail;
  // Made by the first seeded id that needs it.
  std::shared_ptr<engine_t> rng;
  // +1 in contact with a floor object, -1 not, 0 never evaluated.
  std::int32_t contact_state = 0;
};

// The memory of the player's unit.
class pc_t : public log_t {
 public:
  pc_t() = default;
  // Reads a saved record (an array); a record of another version, or one that
  // ends early or holds unreadable values, leaves fields at their defaults.
  explicit pc_t(const odlNode& record);

  // Appends the 11 values of the record to an open array.
  void save(odlWriter& array) const;

  std::shared_ptr<std::uint32_t> entry_cell;
  bool slow_phase = false;
  std::int32_t mark_word = 0;
  std::set<std::int32_t> mark_set;
  std::int32_t last_exit_cell = -1;
  bool use_flag = false;
  // The master record (skill or item) of the player's last use this turn.
  const void* use_record = nullptr;
  std::int32_t use_id = 0;
  std::unique_ptr<std::set<std::int32_t>> room_marks;
};

// A seeded pick of an id among the ranges of a unit's passive-84 entries.
struct seeded_pick_t {
  seeded_pick_t() = default;
  // Copies the seed; with candidates, steps the engine once and takes the
  // candidate at (low state word) modulo (their number). Candidates are the
  // ids of the inclusive ranges, in range order, each id counted once; a
  // range whose low end lies above its high end holds none.
  seeded_pick_t(const engine_t& seed, std::span<const std::pair<std::int32_t, std::int32_t>> ranges);
  // The pick of a unit: its seed engine, and the ranges its passive-84
  // entries give in their first two arguments, in their stored order.
  explicit seeded_pick_t(const unit::unit_t& unit);

  engine_t engine;
  std::int32_t id = 0;
};

// The weighted choice's memory of the action choice (battle/ai/), which
// makes it on first need.
struct choice_memory_t;

// The memory of an AI-driven unit (enemies and companions).
class ai_t : public log_t {
 public:
  // The memory of a unit with the given seed engine: the four engines copied
  // from it, advanced 0, 1, 2 and 3 steps.
  ai_t(const engine_t& seed, std::int32_t ack_first, std::int32_t ack_second);
  // Reads a saved record (an array), then advances the engines by the program
  // clock so that a restored battle does not replay the same draws. A record
  // of another version keeps the defaults, its engines seeded afresh.
  explicit ai_t(const odlNode& record);

  void reset() override;
  // Appends the 46 values of the record to an open array.
  void save(odlWriter& array) const;
  // Replaces the trail by the neighbours of `cell` it did not hold and the
  // exit memory by the floor's exits it did not hold; forgets the goal.
  void invert_memory(const stratum::implement_t& floor, stratum::grid_no cell);

  recent_t exit_memory;
  std::int32_t goal_cell = -1;
  engine_t move_rng;
  engine_t think_rng;
  engine_t action_rng;
  engine_t spare_rng;
  std::unique_ptr<engine_t> attack_rng;
  bool acted = false;
  bool turn_used = false;
  bool held = false;
  bool joined = false;
  bool alerted = false;
  bool robbed = false;
  bool use_pending = false;
  bool newcomer = false;
  std::int32_t alert_level = 0;
  std::int32_t last_skill = 0;
  std::int32_t step_count = 0;
  std::int32_t chase_turns = 0;
  std::int32_t wander_timer = 0;
  std::int32_t flee_turns = 0;
  std::int32_t hits_taken = 0;
  std::int32_t spare_count = 0;
  std::unique_ptr<seeded_pick_t> pick;
  std::int32_t countdown = 0;
  std::int32_t seen_cell = 0;
  std::int32_t turn_tally = 0;
  std::uint32_t tally_turn = 0;
  std::int32_t ack_first = 0;
  std::int32_t ack_second = 0;
  std::uint32_t trap_cursor = 0;
  std::uint32_t summon_cursor = 0;
  std::uint32_t visibility_turn = 0;
  bool hidden = false;
  recent_t use_queue;
  bool watching = false;
  std::set<std::int32_t> watched;
  std::uint32_t hit_flags = 0;
  // Emptied at every companion step; keyed by unit id.
  std::map<std::int32_t, std::int32_t> followers;
  std::array<std::int32_t, 2> use_stamp{};
  std::shared_ptr<choice_memory_t> planner;
  // The gates of the passive-122 filter (one read for friendly units, one
  // for the others) and the outcome drawn once per row id.
  bool friendly_gate = false;
  bool other_gate = false;
  std::map<std::int32_t, bool> chance_memo;
  // What the presentation of the unit's uses reads (not saved).
  std::int32_t presentation_value = 0;
  // The last use this unit followed (not saved).
  last_use_t last_use;
  // The serial of the last unit that damaged this one (not saved).
  std::uint32_t attacker = 0;
};

// The memories of one restored unit: the plain log always empty, the AI and
// player memories built from the values under "ai" and "pc" when those hold
// arrays of the current version. A record refused is logged; the unit then
// builds a fresh memory on first use.
struct unit_memory_t {
  std::shared_ptr<log_t> log;
  std::shared_ptr<ai_t> ai;
  std::shared_ptr<pc_t> pc;
};
unit_memory_t load_unit_memory(const odlNode& unit_map);

}  // namespace ostrel::battle::logic
