// The small function objects the rules hand to the helpers that walk a
// unit's passive entries, and to the turn: each decides one thing and says
// here what. A passive visitor is called once per entry of one passive kind
// and answers true to stop the walk; an entry reads as the signed words a,
// b, c (args) and d (the word at 28), then its floats.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/turn_sequencer.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/xorshift.h"

namespace ostrel::battle::act {
struct footer_value_t;
}

namespace ostrel::battle::logic {

// The value "none" in an entry's words.
inline constexpr std::int32_t entry_none = static_cast<std::int32_t>(0x80000000u);

// ---- the per-unit turn step ----

// Passive 14: the entry raises the unit's value toward c by at most b; the
// floor keeps the smallest a seen. Never stops.
struct passive_14_visitor_t {
  double& current;
  double& total;
  double& floor;
  bool operator()(const info::passiveinf_t& entry) const;
};

// Passive 135: the unit takes the condition a names unless it carries it.
// Never stops.
struct passive_135_visitor_t {
  unit::unit_t& unit;
  bool operator()(const info::passiveinf_t& entry) const;
};

// ---- the execution engine ----

// Stops at the first entry whose a is the id.
struct passive_find_a_t {
  std::int32_t id;
  bool operator()(const info::passiveinf_t& entry) const { return entry.args[0] == id; }
};

// Collects a of every entry whose b is the id. Never stops.
struct passive_collect_b_t {
  std::int32_t id;
  std::vector<std::int32_t>& found;
  bool operator()(const info::passiveinf_t& entry) const;
};

// At the entry whose a is the id, stores its b and stops.
struct passive_store_t {
  std::int32_t id;
  std::int32_t& use_field;
  bool operator()(const info::passiveinf_t& entry) const;
};

// Keeps an entry whose float number `index` (0: the first) is a sure chance
// (at least 1), or a positive chance the draw falls below. Never stops.
struct passive_chance_t {
  std::size_t index;
  std::vector<const info::passiveinf_t*>& kept;
  Xorshift::xorshift_t<32>& engine;
  bool operator()(const info::passiveinf_t& entry) const;
};

// For each of b, c and d up to the first none that names a skill row, the
// map keeps the larger of its level and the entry's level (the low half of
// a). Never stops.
struct passive_levels_t {
  std::map<std::int32_t, std::int16_t>& levels;
  bool operator()(const info::passiveinf_t& entry) const;
};

// Adds the entry's value while the unit carries condition a (0: any) and
// lacks condition b (0: none asked). Never stops.
struct conditional_sum_t {
  const unit::unit_t& unit;
  double& total;
  bool operator()(const info::passiveinf_t& entry) const;
};
// That sum over the unit's entries of the kind.
double conditional_passive_sum(const unit::unit_t& unit, std::int32_t kind);

// ---- the cell-set builders ----

// At the entry whose a is the id: the range b and whether c is set (106)
// or clear (104); stops there. Without such an entry the outputs stay.
struct passive_range_t {
  std::int32_t id;
  std::int32_t& range;
  bool& flag;
  bool flag_when_set;
  bool operator()(const info::passiveinf_t& entry) const;
};
inline passive_range_t passive_106_visitor(std::int32_t id, std::int32_t& range, bool& flag) {
  return {id, range, flag, true};
}
inline passive_range_t passive_104_visitor(std::int32_t id, std::int32_t& range, bool& flag) {
  return {id, range, flag, false};
}

// ---- the placement tests ----

// Passive 25: clears in the mask the bits the entry's two flag bytes (the
// low two bytes of a) name:
// bits 1, 3, 4, 5 of the first byte (without bit 1 for the second variant)
// and bits 0 to 3 of the second. Never stops.
struct passive_25_mask_t {
  std::uint8_t (&mask)[2];
  bool with_bit_1;
  bool operator()(const info::passiveinf_t& entry) const;
};

// ---- the damage helper ----

// Passive 6: an entry counts when b is none or the element, and a is 1 with
// bit 0 of the flags or a is 3 with bit 1; a counted entry's second float
// lowers the lowest negative or raises the highest positive. Never stops.
struct passive_6_visitor_t {
  std::int32_t element;
  std::uint8_t flags;
  double& lowest;
  double& highest;
  bool operator()(const info::passiveinf_t& entry) const;
};

// ---- the usage-rate action ----

// The value providers under the names the skill data uses ("distance",
// "friendly-unit", "trap": the floor's traps of row kind 4, "ignited-trap":
// those of them no longer dormant); the user stays alive while they are
// held.
std::map<std::string, std::function<std::uint32_t()>> usage_rate_providers(system_t& world,
                                                                          const std::shared_ptr<unit::unit_t>& user);

// ---- the engine's floor callbacks ----

// A dormant trap wakes: it shows lit, with its sound, and the log says so.
// False, so a walk over the floor's objects goes on.
struct trap_reveal_t {
  act::action_t& order;
  bool operator()(unit::object_t& object) const;
};

// A floor object of a zone: message 127 names it in its colour. True.
struct zone_line_t {
  act::action_t& order;
  bool operator()(const unit::object_t& object) const;
};

// ---- the counter-attack ----

// A log line of the order that stays hidden while its flag is set; null
// when the text is empty and no line was added.
std::shared_ptr<bool> push_held_line(act::action_t& order, const std::string& text);

// Once both announcing lines are still held: the second gives way to a line
// naming the unit again, the listener hears of it when a line was made, and
// `done` says the notice came.
struct counter_notify_t {
  act::action_t* order;
  const unit::unit_t& unit;
  std::int32_t text;
  std::shared_ptr<bool>& first;
  std::shared_ptr<bool>& second;
  bool& done;
  std::function<void()> listener;
  void operator()() const;
};

// ---- units carried along by their holder ----

// Writes the unit's current area into its records of the order (the
// user's, the targets'); false when it has none there.
bool show_area_in_order(act::action_t& order, const unit::unit_t& unit);

// Old and current area by unit serial, of units moved outside the order's
// records.
using moved_areas_t = std::map<std::uint32_t, std::pair<stratum::rect_t, stratum::rect_t>>;

// A held unit followed its holder: its records in the running order show
// where it is now; a unit the order has no record of goes into the moved
// map (keeping its first old area); the unit joins the changed units.
struct holder_moved_t {
  act::action_t* order = nullptr;
  moved_areas_t* moved = nullptr;
  void operator()(unit::unit_t& unit, const stratum::rect_t& old_area) const;
};

// ---- one unit's change ----

// What a change of form shows on the unit's actor: the look (its row's
// appearance id) at its scale, whether that scale is the friendly or hostile
// one, whether only a disguise changed (no transform flash), the footer's
// marker and the footer itself.
struct changed_look_t {
  std::int32_t look = 0;
  float scale = 1.0f;
  bool scaled = false;
  bool disguise_shown = false;
  std::int32_t marker = 0;
};

// Shown inside the running order.
struct unit_change_into_order_t {
  act::action_t& order;
  std::shared_ptr<unit::unit_t> unit;

  // The level window of the unit, then the text as a log line.
  void level_change(const info::level_result_t& result, const basic_string_t& text) const;
  // The unit's contact aura (passive 119's rate) changes.
  void aura(bool flag) const;
  // With the flag the hug ends where the unit stands now.
  void moved(const std::shared_ptr<unit::unit_t>& moved_unit, bool flag) const;
  void changed(bool flag) const;
  // The unit's HP gauge, its new look with its footer, and its size aura.
  void footer(const changed_look_t& look, const act::footer_value_t& footer) const;
  void log(const basic_string_t& text, std::int32_t timing, bool flag) const;
  void finish(bool) const {}
  bool query() const { return false; }
};

// Shown as whole orders of the list, aimed at the scope's units when one is
// given (else at the unit).
struct unit_change_orders_t {
  system_t& world;
  order_list_t& orders;
  std::shared_ptr<unit::unit_t> unit;
  const std::vector<unit::unit_t*>* scope = nullptr;

  void level_change(const info::level_result_t& result, const basic_string_t& text) const;
  // A valet or an enemy falls by its own rule; other units do not.
  bool fallen() const;
  void aura(bool flag) const;
  // An npc's bookkeeping at its cell; with the flag its hug ends there.
  void moved(const std::shared_ptr<unit::unit_t>& moved_unit, bool flag) const;
  // The player's scope at its own cell.
  void player_moved(bool flag) const;
  // The unit's HP gauge, its new look with its footer, and its size aura.
  void footer(const changed_look_t& look, const act::footer_value_t& footer) const;
  void finish(bool) const {}
  void log(const basic_string_t& text, std::int32_t timing, bool flag) const;
};

// ---- the command entries ----

// The player stays: its last use becomes the stay, a still order with the
// value follows. False: no action was used.
player_action_t stay_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t value);
// The player steps in the direction (below 9; others only mark the use).
player_action_t step_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t direction);

// ---- the battle world ----

// Stores the flag it is given into the byte.
struct flag_receiver_t {
  std::uint8_t& byte;
  void operator()(bool flag) const { byte = flag ? 1 : 0; }
};

}  // namespace ostrel::battle::logic
