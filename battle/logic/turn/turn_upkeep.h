// The upkeep that ends a unit's step of a turn: its conditions, counters,
// trap countdowns and timed world flags advance; regeneration and damage
// over time are summed per cause and shown; the HP changes, and a unit
// brought below 1 HP dies with its line, words and animation; time stop and
// loss run out; the player's TP step; the companions' and enemies' turn
// ends with the enemies' sleep and wake. Every visible consequence is a
// standalone order appended to the turn's order list; an order targets the
// acting unit's actors when one is given, else the changed unit.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/rules.h"

namespace ostrel::battle::unit {
class lower_t;
}

namespace ostrel::battle::logic {

// ---- the advance of a unit ----

// Runs the unit's passive-135 entries, then (unless skipped) advances its
// conditions and turns what changed into orders: the condition change, the
// actor's condition list, and for the player the ended state flags, the
// removed traps and the footers of traps still counting.
void apply_advance_result(unit::unit_t& unit, orders_t& orders, unit::unit_t* acting, bool skip);
// The end line of the state flags that ran out (bit 8 over bit 2), then the
// map marker with the merged flag word.
void push_state_flag_orders(system_t& world, orders_t& orders, unit::unit_t* acting, std::uint32_t before,
                            std::uint32_t now);
// The text id of that end line; 0 when nothing ended that has one.
std::int32_t state_flag_end_message(std::uint32_t before, std::uint32_t now);
// Each removed trap leaves the screen and the log names it.
void push_trap_removals(orders_t& orders, unit::unit_t* acting,
                        const std::vector<std::shared_ptr<unit::lower_t>>& removed);
// The world's merged flags recomputed for the player; a changed flag word
// reaches the screen at once.
void refresh_player_state(unit::player_unit_t& player);

// ---- the HP changes of a turn ----

// What caused the first damage of a turn (kind -1: none yet).
struct turn_cause_t {
  std::int32_t kind = -1;
  std::int64_t value = 0;
};

// One unit's HP changes of a turn: the amount rate-based causes are
// multiplied by (NaN: the unit's maximum HP), the sum of every recorded
// amount (heals positive), the amounts in order, the first cause of damage,
// and the flash and shake the shows asked for.
struct turn_damage_t {
  double base = std::numeric_limits<double>::quiet_NaN();
  std::int32_t total = 0;
  std::vector<std::int32_t> amounts;
  turn_cause_t first_cause;
  double flash = 0.0;
  double shake = 0.0;

  bool changed() const { return total != 0 || !amounts.empty(); }
};

// The parts of apply_turn_passives.
inline constexpr std::uint32_t turn_part_passives = 0x1;
inline constexpr std::uint32_t turn_part_floor = 0x2;
inline constexpr std::uint32_t turn_part_all = turn_part_passives | turn_part_floor;

// Gathers the unit's regeneration and damage over time by cause and records
// each cause's total in the summary with its log lines and shows. Nothing
// when skipped.
void apply_turn_passives(unit::unit_t& unit, turn_damage_t& summary, orders_t& orders, unit::unit_t* acting,
                         std::uint32_t parts, bool skip);
// One heal total (above 0) with its text id (0: no line).
void push_turn_heal(unit::unit_t& unit, turn_damage_t& summary, orders_t& orders, unit::unit_t* acting, double total,
                    std::int32_t text_id);
// One damage total (below 0) with its text id and cause.
void push_turn_damage(unit::unit_t& unit, turn_damage_t& summary, orders_t& orders, unit::unit_t* acting,
                      double total, std::int32_t text_id, std::int32_t cause_kind, std::int64_t cause_value);
// A total rounded to the nearest int, halves away from zero, saturated (NaN
// gives 0).
std::int32_t round_turn_amount(double total);

// ---- deaths and the ends of world-wide states ----

// The unit's HP with the whole steps its step counter holds taken in.
double hp_for_base(unit::unit_t& unit, double base);
// Applies the summary to the unit's HP and shows it; true when the unit died
// (it then left the world with its line, words and animation).
bool push_death_check(orders_t& orders, unit::unit_t& unit, turn_damage_t& summary, unit::unit_t* acting);
void push_time_stop_end(system_t& world, orders_t& orders, unit::unit_t* acting);
void push_loss_end(system_t& world, orders_t& orders, unit::unit_t* acting);
// The experience and level changes a unit's death outside a use gives its
// killer (may be null).
void apply_level_result(system_t& world, orders_t& orders, unit::unit_t* killer, unit::unit_t& defeated);

// ---- the turn ends ----

// The player's turn end; nothing without an active player.
void player_turn_end(system_t& world, orders_t& orders, unit::unit_t* acting);
// With the player's regrowth passive (14), once its wait has run out, the
// floor's traps grow back toward the entries' ceiling; the new traps show
// when the order's token goes. Without the passive the wait is cleared.
void push_trap_regrowth(system_t& world, unit::unit_t& player, orders_t& orders, unit::unit_t* acting);
// The TP step of the player's turn end (after its HP changes).
void player_tp_step(unit::player_unit_t& player, orders_t& orders, turn_damage_t& summary);
// The player's step counter grows by its per-step regeneration.
void step_regeneration(unit::player_unit_t& player, double base);
// The step counter grows by the step value of the factor; the value.
std::int32_t accumulate_step_value(unit::unit_t& unit, double base, std::int32_t factor);
// A companion's turn end: with `full` false only its HP changes run. The
// pass kind (1, or 2 for an extra action) leaves the summary's base NaN.
void valet_turn_end(system_t& world, unit::unit_t& valet, orders_t& orders, unit::unit_t* acting,
                    std::int32_t kind, bool full);
void enemy_turn_end(system_t& world, unit::unit_t& enemy, orders_t& orders, unit::unit_t* acting,
                    std::int32_t kind);
// A unit whose extra action was refused: its floor damage and, when the
// summary changed, its death check with the follow-ups of its side.
void push_death_check_valet(system_t& world, unit::unit_t& valet, orders_t& orders);
void push_death_check_enemy(system_t& world, unit::unit_t& enemy, orders_t& orders, bool spawn_locked);

// ---- the round's refresh ----

// A unit's own step of the turn: its memory notes the step, its passive-28
// rest alternates, and for an AI-driven unit the countdown falls, the two
// engines of its action choice move on and a companion forgets the units
// that followed it.
void unit_turn_step(unit::unit_t& unit);
// The same step without the rest's alternation, which the advance of the
// unit's conditions makes: what a companion's or an enemy's upkeep runs
// once for each of its turns. The action choice moves those engines only
// after a use, so without this step a unit whose draws failed once would
// fail the same draws every turn.
void npc_turn_step(unit::unit_t& unit);
// The refresh between two rounds: the per-turn state of every unit's memory
// is cleared, the player takes its step (or ends its rest), and both sides'
// turn ends are armed for their next phase, so that every companion and
// enemy has its upkeep once a round.
void round_refresh(system_t& world);
// The battle's pass over all units after the player's move has been played
// out: the round's refresh; the orders it makes (none so far).
orders_t after_move_pass(system_t& world);

// ---- sleep and wake ----

// Whether the enemy sleeps after the check: a sleeper wakes when the player
// or another unit stands next to it; an enemy awake may fall asleep alone in
// its room by its passive-84 chance.
bool enemy_wake_check(unit::unit_t& enemy, orders_t& orders, unit::unit_t* acting);
// Takes the sleep off the enemy; true when it slept.
bool enemy_wake(unit::unit_t& enemy, orders_t& orders, unit::unit_t* acting);
// The unit next to the enemy wakes it; true when it did.
bool try_wake(unit::unit_t& unit, unit::unit_t& enemy, orders_t& orders, unit::unit_t* acting);
// The first unit of the list (ascending serials) next to the enemy wakes
// it; true when one did.
bool wake_neighbours(const std::vector<std::shared_ptr<unit::unit_t>>& units, unit::unit_t& enemy, orders_t& orders,
                     unit::unit_t* acting);

}  // namespace ostrel::battle::logic
