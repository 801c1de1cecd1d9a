// What the battle asks of its rules: the turn code (with the commands of the
// battle's game-state interface that start and follow a turn), the action
// rules of a use, and the ranges with the order building. Each part is a
// class whose bodies are neutral: they do nothing and answer what a battle
// without rules answers (not handled, no direction, no target, no orders), so
// the battle runs with whatever exists. A battle world holds one object of
// each part beside its facade; the real rules derive these classes when they
// land (make_rules then makes them), and tests give a world a recording
// double.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/installed.h"
#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::act {
class action_t;
}

namespace ostrel::core {
class core_t;
}
namespace ostrel::inputter {
struct state_t;
}

namespace ostrel::battle {

class system_t;

// What a viewer no longer sees and now sees, and its new set of seen serials.
struct sight_changes_t {
  std::vector<std::uint32_t> unseen_units;
  std::vector<std::shared_ptr<unit::object_t>> unseen_objects;
  std::set<std::uint32_t> seen_units;
  std::set<std::int32_t> seen;
};

}  // namespace ostrel::battle

namespace ostrel::battle::logic {

struct scoped_t;

using orders_t = std::vector<std::shared_ptr<act::order_t>>;
// A unit's pass limit with its flag.
using pass_limit_t = std::pair<std::int32_t, bool>;

// The turn code, and the commands of the game-state interface that start a
// turn or follow one.
class turn_rules_t {
 public:
  virtual ~turn_rules_t() = default;

  // ---- the commands of the game-state interface ----
  // Turns the active player to the direction (no turn passes).
  virtual void turn_facing(system_t& world, std::int32_t direction);
  // The camp menu of kind 1 with the floor name caption: its camp scene,
  // which the main node keeps as an open window; null: none opened.
  virtual std::shared_ptr<core::core_t> open_menu(system_t& world);
  // The script flows ("capture", "youkon", "kotodama"); true when started.
  virtual bool capture_flow(system_t& world);
  virtual bool youkon_flow(system_t& world);
  virtual bool kotodama_flow(system_t& world);
  // One step of the aftermath of a turn (the floor-object events, the
  // contacts, the autosave); false when there is no step to take.
  virtual bool aftermath_step(system_t& world);
  // One step of a multi-step move of the player.
  virtual void move_entry(system_t& world, unit::player_unit_t& player, bool auto_flag, inputter::state_t& state,
                          std::int32_t direction);

  // ---- the turn code ----
  // The step the player takes for a wanted direction, or -1.
  virtual std::int32_t step_direction(system_t& world, const unit::unit_t& player, std::int32_t wanted,
                                      float analogue);
  // A free place for a unit of the row kind beside the anchor area, searched
  // from the direction: (found, top-left cell).
  virtual std::pair<bool, stratum::point_t> find_valet_place(system_t& world, std::int32_t dir, std::int32_t kind,
                                                            const stratum::rect_t& anchor);
};

// The action rules of a use.
class action_rules_t {
 public:
  virtual ~action_rules_t() = default;

  // The quick use of the id through the use entry; true when handled.
  virtual bool quick_use(system_t& world, std::int32_t id);
  // Empties the rules' cached table (a step of the clearing of the game data).
  virtual void clear_rule_cache();

  // ---- what a turn asks of the AI and of the services on its floor ----
  // One AI unit's share of a phase: 0 it did nothing, -1 it moved (or
  // passed), above 0 it acted (2: offer it a second turn without acting).
  virtual std::int32_t think_npc(system_t& world, orders_t& orders, const std::shared_ptr<act::action_t>& action,
                                 unit::unit_t& unit, std::int32_t mode, unit::unit_t* focus, std::int32_t step,
                                 bool allow_act, bool allow_move, bool force);
  // The automatic pick-up on the player's cell: the items picked and those
  // left, and whether a floor object there stops the player.
  struct pick_up_t {
    std::vector<std::shared_ptr<unit::litem_t>> picked;
    std::vector<std::shared_ptr<unit::litem_t>> left;
    bool stop = false;
  };
  virtual pick_up_t auto_pick_up(system_t& world, unit::player_unit_t& player);
  // The upkeep of a valet or an enemy re-armed for an extra action (kind 1
  // or 2), with the last unit that acted (may be null).
  virtual void valet_turn_end(system_t& world, unit::unit_t& valet, orders_t& orders, unit::unit_t* last_actor,
                              std::int32_t kind, bool flag);
  virtual void enemy_turn_end(system_t& world, unit::unit_t& enemy, orders_t& orders, unit::unit_t* last_actor,
                              std::int32_t kind);
  // The second pass of a unit whose extra action was refused: its status
  // step and the orders of what came of it.
  virtual void push_death_check_valet(system_t& world, unit::unit_t& valet, orders_t& orders);
  virtual void push_death_check_enemy(system_t& world, unit::unit_t& enemy, orders_t& orders, bool spawn_locked);
};

// The ranges, the reach tests and the building of orders from what the
// rules found.
class range_rules_t {
 public:
  virtual ~range_rules_t() = default;

  // The update of a player unit (as when one is made).
  virtual void update_player(system_t& world, unit::player_unit_t& player);

  // ---- sight ----
  // The sight change of the viewer with its pass limit, within a room or
  // over the whole floor; false when nothing was collected (the viewer's
  // memory keeps what it saw).
  virtual bool collect_sight_changes(unit::unit_t& viewer, std::int32_t pass_limit, std::int32_t room,
                                     sight_changes_t& out);
  virtual bool collect_sight_changes_all(unit::unit_t& viewer, std::int32_t pass_limit, sight_changes_t& out);

  // ---- order building ----
  // Appends the orders of what a scope collected (hides, discards, the
  // blind marker for a changed mode, markers); mode 1 or 2.
  virtual void push_scope_orders(scoped_t& scope, orders_t& orders, std::vector<std::uint32_t>& serials,
                                 bool hide_variant, std::int32_t mode, bool force);
  // Whether a hidable unit is to be revealed (1) or concealed (2) now; the
  // force flag conceals without waiting.
  virtual std::int32_t concealment_change(unit::npc_unit_t& unit, bool force);
  // The reveal orders of a concealed unit (with a short flash of its actor
  // when with_show is set); the acting unit may be null.
  virtual void push_show_unit(unit::npc_unit_t& unit, orders_t& orders, bool with_show, unit::unit_t* user);
  // The conceal order of a unit; the acting unit may be null.
  virtual void push_hide_unit_order(unit::npc_unit_t& unit, orders_t& orders, unit::unit_t* user);
  // The same inside a running use: its sub-order hides the unit's actor.
  virtual void push_hide_unit_so(unit::npc_unit_t& unit, act::action_t& order);
};

// The rules a battle world holds: one object of each part, never null.
struct rules_t {
  std::shared_ptr<turn_rules_t> turn;
  std::shared_ptr<action_rules_t> actions;
  std::shared_ptr<range_rules_t> ranges;
};

// The rules of a new battle world (the neutral parts until the real ones
// exist).
rules_t make_rules();

// Where a new battle world takes its rules from: make_rules, unless a test
// installs a maker of recording doubles (the test main puts this one back
// after every test).
class rules_maker_t {
 public:
  virtual ~rules_maker_t() = default;
  virtual rules_t make(system_t& world);
};
inline installed_t<rules_maker_t>& rules_maker_slot() {
  static installed_t<rules_maker_t> slot;
  return slot;
}

// Empties the cached table of the running world's rules (a step of the
// clearing of the game data, filled in by start-up); the table lives with
// the rules, so without a world there is nothing to empty.
void clear_running_rule_cache();

// The rules of the unit's world; a unit outside any world (made by a test)
// gets neutral rules.
const rules_t& rules_of(const unit::object_t& unit);

}  // namespace ostrel::battle::logic
