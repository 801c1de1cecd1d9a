// The motion table: how each kind of action by each kind of unit is shown,
// read once from the document "btMotion". A motion names the animation the
// acting unit plays and holds timed parts in five lists: always, for strong
// (level 2) or weaker hits, and for a user that moved or stood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "base/double_order.h"
#include "battle/act/motion_parts.h"
#include "battle/battle_fwd.h"

namespace ostrel::battle::act {

class run_context_t;
struct stage_t;

// Section words: the timing point a group's time is measured from.
inline constexpr std::int32_t section_start = 0x100;
inline constexpr std::int32_t section_mask = 0x1F00;
inline constexpr std::uint32_t item_flag_mask = 0x1FF0000;
inline constexpr std::uint32_t end_item = 0x80;

struct motion_t {
  using parts_t = std::vector<std::shared_ptr<part_t>>;
  // Time to parts; every NaN time is one key, -0 and +0 another.
  using times_t = std::map<double, parts_t, double_order_t>;
  // Section word to times.
  using list_t = std::map<std::int32_t, times_t>;

  // Lets the parts that ask for it move the timing points, then folds the
  // motion's end into them. `prepared` is carried for the caller.
  void prepare(run_context_t& context, const action_t& action, timing_t& timing, bool prepared) const;
  // Places every part of the lists that apply on the stage's timelines.
  void run(stage_t& stage, run_context_t& context, action_t& action, timing_t& timing, bool has_followup) const;

  basic_string_t name;
  std::uint32_t flags = 0;
  double end_time = 0.0;
  std::int32_t end_section = 0;
  list_t parts_always;
  list_t parts_if_level2;
  list_t parts_if_below2;
  list_t parts_if_moved;
  list_t parts_if_unmoved;
  bool has_prepare = false;
  bool has_damage = false;
  bool has_valets_flash = false;

 private:
  // The three lists that apply to the action, in their order.
  std::vector<const list_t*> lists_for(const action_t& action) const;
};

// Motion number in the low word, the acting unit's data id (0: every unit
// without its own) in the high word.
using motion_table_t = std::map<std::uint64_t, motion_t>;

inline std::uint64_t motion_id(std::uint32_t motion_number, std::uint32_t data_id) {
  return (static_cast<std::uint64_t>(data_id) << 32) | motion_number;
}

// The program's table, loaded from "btMotion" on the first call; a missing
// or damaged document leaves it empty until the table is forgotten.
motion_table_t& motion_table();
// Frees the table; the next look-up reads the document again.
void forget_motion_table();
// The unit's own record of the motion, else the default one, else null.
const motion_t* find_motion(std::uint64_t id);
// Reads a "btMotion" document into the table (records of equal ids merge).
void read_motions(motion_table_t& table, const std::uint8_t* data, std::size_t size);
// The part of an item's type (the code's low byte); null for a type
// without a class.
std::shared_ptr<part_t> make_part(std::uint32_t type, field_cursor_t& cursor, std::uint32_t flags);

}  // namespace ostrel::battle::act
