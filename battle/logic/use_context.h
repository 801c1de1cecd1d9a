// The record of one use of a skill or an item: which skill row is used,
// which object it is used on or with, which element of a list is meant, and
// the links that must live as long as the use. It lives on the caller's
// stack for exactly one call into a turn entry or the use runner.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "core/noncopyable.h"
#include "data/data_fwd.h"
#include "data/unit_params.h"

namespace ostrel::battle::logic {

struct use_context_t : noncopyable {
  static constexpr std::int32_t no_slot = static_cast<std::int32_t>(0x80000000u);

  // A skill row used with an object the caller names (kept only when set).
  use_context_t(const info::skillinf_t* row, std::int32_t value, const std::shared_ptr<unit::object_t>& named,
                std::uint8_t mode);
  // The element of a list at the index; the skill row's own id is the id used.
  use_context_t(std::int32_t slot, const info::skillinf_t* row, std::int32_t value);
  // A floor object or an item object used with the skill row.
  use_context_t(const std::shared_ptr<unit::object_t>& object, const info::skillinf_t* row, std::int32_t value);
  // An item used: a private copy of its record, the replacement row that is
  // run in place of the row, and an object that must outlive the use (moved
  // in; the caller's pointer is left empty).
  use_context_t(const std::shared_ptr<unit::object_t>& object, const info::skillinf_t* row,
                const info::skillinf_t* replacement, std::shared_ptr<void>&& keep_alive);
  ~use_context_t();

  // The row that runs: the replacement when there is one.
  const info::skillinf_t* running_row() const { return replacement ? replacement : skill; }

  const info::skillinf_t* skill = nullptr;
  const info::skillinf_t* replacement = nullptr;
  const info::skillinf_t* origin = nullptr;
  std::vector<std::shared_ptr<void>> owned;
  // The item id of the used object, or the skill id in the slot form; 0:
  // nothing item-specific.
  std::int32_t used_id = 0;
  std::weak_ptr<unit::object_t> used_object;
  std::int32_t slot = no_slot;
  std::shared_ptr<data::item_t> item;
  std::uint32_t aux1 = 0;
  std::uint32_t aux2 = 0;
  std::uint8_t mode = 0;
  std::uint8_t enabled = 1;
  // 1: the use is announced by the alternative line.
  std::uint8_t alt_message = 0;
  std::uint32_t aux3 = 0;
  std::weak_ptr<unit::object_t> target;
  std::shared_ptr<void> link;
  std::shared_ptr<void> keep_alive;
  std::int32_t value = 0;
  std::uint32_t aux4 = 0;
  std::uint32_t aux5 = 0;
  std::function<void(const std::shared_ptr<void>& completion)> on_done;
  void* extra = nullptr;
  // The use's own announcing line (group 1 of the text table; 0: none).
  std::int32_t text_id = 0;
  // The floor trap whose triggering made this use: its serial and master
  // row; both empty for every other use.
  struct trigger_trap_t {
    std::uint32_t serial = 0;
    const info::unitinf_t* row = nullptr;
  } trigger_trap;
  // The record that supplies the parameters of a use no unit stands behind
  // (a floor object's), or null.
  const info::unitinf_t* proxy = nullptr;
};

// The context of an item's or a floor object's use: the used object, the
// row, the row run in its place and the object that must outlive the use.
struct item_use_t : use_context_t {
  item_use_t(const std::shared_ptr<unit::object_t>& object, const info::skillinf_t* row,
             const info::skillinf_t* replacement, std::shared_ptr<void>&& keep_alive)
      : use_context_t(object, row, replacement, std::move(keep_alive)) {}
};

// The walk a walk effect planned for its user: how far it goes, the cell it
// starts from and the companions that move along (serial to cell); the turn
// carries it out.
struct walk_record_t {
  std::int32_t distance = 0;
  std::uint8_t planned = 1;
  stratum::point_t start{0, 0};
  std::map<std::uint32_t, stratum::point_t> moves;
};

// A unit as it was just before an effect is computed on it: the effect
// compares the unit with it afterwards and presents what changed.
struct unit_status_t : noncopyable {
  explicit unit_status_t(const std::shared_ptr<unit::unit_t>& unit);
  ~unit_status_t();

  // Sets the unit's HP within the stored maximum; when the unit reports its
  // maximum changed, the stored maximum follows it.
  void refresh_max_hp(double value);
  bool has_fallen() const;
  // The unit's HP capped at the stored maximum; 0 below 1.
  double capped_hp() const;

  std::shared_ptr<unit::unit_t> unit;
  double max_hp = 0.0;
  // Filled by the comparing code of the effects.
  std::array<std::uint8_t, 11> flags{};
  // The walk record of a walk effect on the user's snapshot, or null.
  std::unique_ptr<walk_record_t> marks;
  unit::unit_t* raw_unit = nullptr;
  // 1 when the unit is hostile (a non-zero hostile byte).
  std::int32_t was_flagged = 0;
  // The side index: 2 with hostile bit 1, else 1 when hostile, else 0.
  std::int32_t state = 0;
  // The four combat parameters: base values at the unit's level and what
  // passives and equipment add to them.
  data::param_block_t params{};
  data::param_block_t bonus{};
  // Whether the unit stands on a trap cell, kept for the origin it was
  // computed at.
  struct trap_cache_t {
    bool result = false;
    stratum::point_t origin{0, 0};
    bool valid = false;
  } trap_cache;
  // The conditions of the use: the lowest bad condition the unit received
  // and how many, and whether the unit began a hold.
  std::int32_t lowest_bad_condition = 0;
  std::int32_t bad_conditions = 0;
  bool began_hold = false;
  // What the hits of the use did to the unit: the damage, the log lines
  // still to write, the unit that felled it, and the units it turns into,
  // splits into or calls (made by the engine after the use).
  double damage_taken = 0.0;
  std::vector<std::string> pending_lines;
  std::weak_ptr<unit::unit_t> felled_by;
  const info::unitinf_t* transform_to = nullptr;
  struct spawn_list_t {
    std::vector<const info::unitinf_t*> rows;
    double weight = 1.0;
    const info::passiveinf_t* entry = nullptr;
  };
  std::unique_ptr<spawn_list_t> split;
  std::unique_ptr<spawn_list_t> triggered;
};

// The side index of a unit's type word: 2 with hostile bit 1, 1 with any
// other hostile bit, else 0.
std::int32_t side_index(std::uint32_t type);

}  // namespace ostrel::battle::logic
