/*
 * Runs a whole battle turn and returns the orders it produced. use_turn and strike_turn wrap a
 * skill in a player action and pass it to run_turn, which sets up the shared turn context and a
 * scope that moves the turn counters on exit. The player acts first, then the entries of
 * turn_phase_table run, and upkeep, a last player update and floor spawns follow. During the
 * phases units are listed, sorted and walked, and the uses they queued are run after the walk. The
 * order count and the acted set tell whether an entry has to be repeated.
 */
#include "battle/logic/turn/turn_sequencer.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/action.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/context_stack.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/rule_callbacks.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/roster/defeat.h"
#include "battle/logic/roster/defeat_presentation.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/sides.h"
#include "battle/logic/turn/turn_acting_order.h"
#include "battle/logic/turn/turn_upkeep.h"
#include "battle/logic/unit_cast.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use/use_entries.h"
#include "battle/logic/use_context.h"
#include "battle/populate/enemies.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "battle/use_request.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

// Each pair is a step and a group. Step 4 entries walk no units: they re-arm a side for the
// extra-action entries behind them. The last pair is kept for turns that skip the others, so
// run_turn_body reaches it by its index 11; adding or removing a pair means changing the bounds
// there.
const std::array<phase_entry_t, 12> turn_phase_table = {{
    {1, 0}, {2, 0}, {3, 0}, {4, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {4, 3}, {1, 3}, {2, 3}, {0, 0},
}};

namespace {

constexpr std::int32_t no_use_id = 0x10000080;
constexpr std::int32_t plain_motion = 0x23000001;
constexpr std::int32_t alert_message = 187;

// Passive 127: a unit acts once more after a use of one of the entry's
// skills that hit a target of the other side (flag bit 1), of its own side
// (bit 0) or the unit itself (bit 2).
bool acts_again(const unit::unit_t& unit, const act::action_t& action) {
  if (!unit.has_passive(127)) return false;
  return unit.for_each_passive(127, [&](const info::passiveinf_t& p) {
    if (std::find(std::begin(p.args), std::end(p.args), action.skill.id) == std::end(p.args)) return false;
    for (const act::subject_t& target : action.targets) {
      if (target.hits < hit_hit) continue;
      // Bits 8 to 15 of kind_flags tell the target's side, and a nonzero value counts as hostile.
      // With 0x0100 the target is on the other side for a unit that is not hostile, and on the
      // same side for a hostile one.
      const bool other_side = ((target.kind_flags >> 8) & 0xFFu) != 0 ? !is_hostile(unit) : is_hostile(unit);
      // A hit on the unit itself is judged by bit 2 alone; without that bit the loop goes on to
      // the next target rather than trying bit 0.
      if (target.serial == unit.serial) {
        if (p.flags & 0x04u) return true;
      } else if (other_side ? (p.flags & 0x02u) : (p.flags & 0x01u)) {
        return true;
      }
    }
    return false;
  });
}

void clear_last_use(pc_t& pc) {
  pc.use_flag = false;
  pc.use_record = nullptr;
  pc.use_id = 0;
}

// Works for the player unit only and does nothing for others. A missing record is stored as
// no_use_id, which keeps it distinct from the 0 that clear_last_use writes.
void store_last_use(unit::unit_t& unit, const info::skillinf_t* record) {
  auto* player = dynamic_cast<unit::player_unit_t*>(&unit);
  if (!player) return;
  pc_t& pc = player->get_pc();
  pc.use_flag = false;
  pc.use_record = record;
  pc.use_id = record ? record->id : no_use_id;
}

// A result of -1 means the battle is still open.
bool battle_decided() { return data::result_section().result != -1; }

bool alive(const std::shared_ptr<unit::unit_t>& unit) { return unit && unit->hp() >= 1.0; }

bool is_valet(const unit::unit_t& unit) { return (party_byte(unit) & 0x02u) != 0; }

bool stationary_unit(const unit::unit_t& unit) { return (row_field<std::uint8_t>(unit.data, 0x46) & 0x02u) != 0; }

// The use as the turn's entries run it: the whole area, the use message, the
// turn's show bit, and the player's use order into the holder.
bool run_player_use(orders_t& orders, unit::unit_t& unit, use_context_t& use, std::shared_ptr<act::action_t>& action,
                    const use_turn_flags_t* turn_flags) {
  use_args_t args;
  args.orders = &orders;
  // shared_from_this requires that the unit is already owned by a shared pointer.
  args.unit = std::static_pointer_cast<unit::unit_t>(unit.shared_from_this());
  args.use = &use;
  args.turn_flags = turn_flags;
  args.whole_area = 1;
  args.show_flags = show_use_message | show_from_turn;
  args.out_order = &action;
  return execute_use(args) != 0;
}

// The single order a use added, when it is the plain-motion use order of the
// unit.
act::action_t* plain_use_order(orders_t& orders, std::size_t before, const unit::unit_t& unit) {
  // A use that added several orders, or none, gives null, so callers change the motion only where
  // a single order stands for the whole use.
  if (orders.size() != before + 1) return nullptr;
  auto* order = dynamic_cast<act::action_t*>(orders.back().get());
  if (!order || order->user.serial != unit.serial || order->motion_number != plain_motion) return nullptr;
  return order;
}

}  // namespace

// The counting flags of one turn; whichever way the turn is left, the
// counters move by the flags held then and the turn end joins the orders.
class turn_scope_t {
 public:
  turn_scope_t(system_t& world, orders_t& orders) : world_(world), orders_(orders) {}
  turn_scope_t(const turn_scope_t&) = delete;
  turn_scope_t& operator=(const turn_scope_t&) = delete;
  ~turn_scope_t() {
    if (count_player) ++world_.pc_turn;
    if (count_floor) {
      ++world_.en_turn;
      // The mark of the last use is wiped when the floor takes its turn, so it outlives only those
      // turns in which count_floor was cleared.
      if (const auto player = world_.active_player()) clear_last_use(player->get_pc());
    }
    auto end = std::make_shared<act::turnend_t>();
    end->flag = count_player;
    end->reset_streak = count_floor;
    orders_.push_back(std::move(end));
  }

  bool count_player = true;
  bool count_floor = true;

 private:
  system_t& world_;
  orders_t& orders_;
};

// Finds a facing from which the user can use the record on the target, or nothing if either is
// dead, the user cannot act or the skill is not usable. The user is not turned here; the caller
// does that.
std::optional<std::pair<const info::skillinf_t*, std::int32_t>> choose_use_direction(unit::unit_t& user,
                                                                                     unit::unit_t& target,
                                                                                     const info::skillinf_t* record) {
  if (user.hp() < 1.0 || target.hp() < 1.0 || cannot_act(user) || !record || !can_use_skill(user, *record))
    return std::nullopt;
  const bool self_use = (row_field<std::uint8_t>(record, 84) & 0x10u) != 0 && &user == &target;
  // The present facing is tried first, so a unit turns only when it must. A use on oneself that
  // has bit 0x10 needs no reach at all.
  if (self_use || can_reach_target_facing(user, *record, target, user.dir)) return std::make_pair(record, user.dir);
  // When this limit is set no other facing is tried.
  if (user.pass_limit().second) return std::nullopt;
  for (const std::int32_t turn : {1, -1, 2, -2, 3, -3}) {
    // Adding 8 before the second remainder keeps the result between 0 and 7: from facing 0 a turn
    // of -1 gives (-1 + 8) % 8 = 7, and from 7 a turn of 2 gives 1.
    const std::int32_t dir = ((user.dir + turn) % 8 + 8) % 8;
    if (can_reach_target_facing(user, *record, target, dir)) return std::make_pair(record, dir);
  }
  return std::nullopt;
}

// Returns false when no usable direction was found and true once the use was started, whatever its
// outcome. Without a row in the request the unit's own level variant supplies the skill.
bool run_queued_use(turn_context_t& turn, const use_request_t& request) {
  const auto& user = request.acting;
  const auto& target = request.aim;
  if (!user || !target) return false;
  const info::skillinf_t* record = request.row ? request.row : user->level_variant().row;
  const auto chosen = choose_use_direction(*user, *target, record);
  if (!chosen) return false;
  use_context_t use(chosen->first, request.kind, target, 0);
  // Compared before the facing is overwritten on the next line; afterwards the two would always be
  // equal.
  const std::uint8_t turned = chosen->second != user->dir ? 1 : 0;
  user->dir = chosen->second;
  if (auto* player = dynamic_cast<unit::player_unit_t*>(user.get())) {
    // The player's use lists are cleared and no turn flags are passed; other units get flags
    // worked out from the use.
    clear_use_lists(player);
    run_unit_use(turn.orders, user, use, nullptr, turned);
  } else {
    const use_turn_flags_t flags = use_turn_flags(*user, use);
    run_unit_use(turn.orders, user, use, &flags, turned);
  }
  return true;
}

namespace {

// Runs the queued uses in order, at most queued_use_cap of them.
void drain_requests(turn_context_t& turn, std::int32_t group) {
  auto& queue = turn.world.use_requests;
  std::size_t ran = 0;
  while (!queue.empty()) {
    // The cap also ends a drain in which uses keep queueing further uses. Entries dropped for a
    // dead unit are not counted towards it.
    if (ran == queued_use_cap) {
      print_log("turn: %zu queued uses dropped after %zu ran in one drain", queue.size(), ran);
      queue.clear();
      break;
    }
    // The request is moved out before it runs, so changes to the queue during the use cannot touch
    // it.
    const use_request_t request = std::move(queue.front());
    queue.pop_front();
    if (!alive(request.acting) || !alive(request.aim)) continue;
    ++ran;
    run_queued_use(turn, request);
    ai_t* ai = ai_memory(*request.acting);
    if (is_hostile(*request.acting) && group <= 1) {
      if (ai) ai->use_pending = false;
      // ai_turn reads this flag to force the next party unit's think, and it is set even when the
      // enemy's use found no direction.
      turn.enemy_reacted = true;
    } else if (is_valet(*request.acting) && group >= 2) {
      if (ai) ai->use_pending = false;
    }
  }
}

// The first queued reaction of a live enemy on a live target, run after the
// player's step; later entries wait for the next clear.
void run_enemy_reaction(turn_context_t& turn) {
  auto& queue = turn.world.use_requests;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!alive(it->acting) || !is_hostile(*it->acting) || !alive(it->aim)) continue;
    const use_request_t request = std::move(*it);
    queue.erase(it);
    if (run_queued_use(turn, request)) {
      if (ai_t* ai = ai_memory(*request.acting)) ai->use_pending = false;
      turn.enemy_reacted = true;
    }
    // One eligible entry ends the search, whether or not its use could be started.
    return;
  }
}

bool of_group_side(const unit::unit_t& unit, std::int32_t group) {
  return group <= 1 ? is_valet(unit) : is_hostile(unit);
}

// The list owns its units, so callers may change the unit map or remove units while they loop over
// it.
std::vector<std::shared_ptr<unit::unit_t>> units_of(system_t& world) {
  std::vector<std::shared_ptr<unit::unit_t>> out;
  for (const auto& [serial, object] : world.units)
    if (auto unit = unit_cast<unit::unit_t>(object)) out.push_back(std::move(unit));
  return out;
}

// Carries the phases of one turn. skip_others and scope refer to the caller's values, so a stop
// inside a phase also changes what run_turn_body does afterwards; skip_group_1 lasts from one
// entry to the next.
struct phase_walk_t {
  turn_context_t& turn;
  turn_scope_t& scope;
  bool& skip_others;
  bool no_player;
  bool skip_group_1 = false;

  // Re-arms the side's units with an extra action; false when none was.
  bool rearm(std::int32_t group) {
    bool any = false;
    for (const auto& unit : units_of(turn.world)) {
      if (!of_group_side(*unit, group)) continue;
      const std::int32_t state = unit->passive_27_state();
      ai_t* ai = ai_memory(*unit);
      // A positive state re-arms the unit even if it has acted, a negative one only if it has not.
      // A unit with a use still pending is left alone.
      if (state == 0 || !ai || ai->use_pending || !(state > 0 || !ai->acted)) continue;
      ++show_log_serial;
      // The reset would lose held, so it is carried across it.
      const bool held = ai->held;
      ai->reset();
      ai->held = held;
      // Without this the unit would stay in the acted set and acting_list would pass it over.
      turn.acted.erase(unit->serial);
      any = true;
    }
    return any;
  }

  void extra_action_upkeep(const phase_entry_t& entry) {
    system_t& world = turn.world;
    bool& rearmed = entry.group <= 1 ? world.first_turn_flag : world.second_turn_flag;
    // The flag is used up here, so the upkeep runs once each time it is set and not again when the
    // entry repeats.
    if (!rearmed) return;
    rearmed = false;
    const bool extra = entry.group == 1 || entry.group == 3;
    std::vector<std::weak_ptr<unit::unit_t>> second_chance;
    std::vector<std::shared_ptr<unit::unit_t>> collected;
    for (const auto& unit : units_of(world)) {
      if (!of_group_side(*unit, entry.group)) continue;
      ai_t* ai = ai_memory(*unit);
      if (ai && ai->joined) continue;
      if (entry.group >= 2 && stationary_unit(*unit)) continue;
      if (extra && !extra_action_filter(second_chance, unit)) continue;
      collected.push_back(unit);
    }
    const std::int32_t kind = extra ? 2 : 1;
    for (const auto& unit : collected) {
      // Looked up anew for each unit, since the last actor may have died in the turn end of the
      // one before.
      unit::unit_t* last = alive(turn.last_actor) ? turn.last_actor.get() : nullptr;
      if (is_valet(*unit))
        valet_turn_end(world, *unit, turn.orders, last, kind, entry.step != 0);
      else if (entry.step != 0)
        enemy_turn_end(world, *unit, turn.orders, last, kind);
    }
    // Units with a negative state got no turn end above; they only have their death check pushed.
    for (const auto& weak : second_chance) {
      const auto unit = weak.lock();
      if (!unit) continue;
      if (is_valet(*unit))
        push_death_check_valet(world, *unit, turn.orders);
      else
        push_death_check_enemy(world, *unit, turn.orders, world.spawn_lock);
    }
  }

  std::vector<std::weak_ptr<unit::unit_t>> acting_list(std::int32_t group) {
    std::vector<std::weak_ptr<unit::unit_t>> list;
    // Read in place: the tests below change no unit map entry, and only the
    // units listed are referenced.
    for (const unit_map_t::entry_t& listed : turn.world.units.list()) {
      unit::unit_t* unit = listed.unit;
      if (!unit || !of_group_side(*unit, group) || stationary_unit(*unit)) continue;
      ai_t* ai = ai_memory(*unit);
      const bool acted = ai && ai->acted;
      const bool used = ai && ai->turn_used;
      const bool joined = ai && ai->joined;
      // The player passes this test in any case. Others need to be unjoined or not hostile, and in
      // a turn without the player they must also have neither acted nor used their turn according
      // to their AI memory.
      if (!is_player(*unit) && !((!no_player || (!acted && !used)) && (!joined || !is_hostile(*unit)))) continue;
      // A rest phase of 0 stays 0 whatever passive 28 says, so its look-up
      // is asked only of a unit in a phase.
      if (!is_valet(*unit) && unit->get_log().rest_phase != 0 && unit->rest_phase_now() < 0) continue;
      if (turn.acted.contains(unit->serial)) continue;
      // The pointer shares ownership with the listed object but points at the unit, so no further
      // cast is needed.
      list.push_back(std::shared_ptr<unit::unit_t>(*listed.object, unit));
    }
    return list;
  }

  // The units' AI turns in acting order; stops after the first turn that
  // added orders.
  void walk(const std::vector<std::weak_ptr<unit::unit_t>>& list, const phase_entry_t& entry) {
    for (const auto& weak : list) {
      const auto unit = weak.lock();
      if (!unit) continue;
      const phase_turn_t first = phase_unit_turn(turn, unit, entry.group, entry.step, true);
      // Result 1 may earn a second full turn through passive 127, while result 2 gives a follow-up
      // with step 2 and acting switched off. As added is measured from walk_start, orders of the
      // first turn also end the walk after the second.
      if (first.result == 1 && unit->hp() >= 1.0 && turn.action && acts_again(*unit, *turn.action)) {
        if (phase_unit_turn(turn, unit, entry.group, entry.step, true).added) return;
      }
      if (first.result == 2 && unit->hp() >= 1.0) {
        if (phase_unit_turn(turn, unit, entry.group, 2, false).added) return;
      }
      if (first.added || turn.stop) return;
    }
  }

  // Leaves the phases as a stop on a trap does.
  void stop_here() {
    // The caller then leaves out the floor spawns, and the cleared count_floor holds back the
    // bound valets' drain and the floor's turn counter.
    skip_others = true;
    scope.count_floor = false;
  }

  // One entry, repeated while it changes something; false leaves the loop.
  bool run_entry(std::size_t index) {
    const phase_entry_t entry = turn_phase_table[index];
    if (entry.group == 1 && skip_group_1) return true;
    system_t& world = turn.world;
    // The cap is fixed on entry, so units that arrive later do not raise it. When repeats reaches
    // cap + 1 the entry has run once and been repeated cap times, which is the number logged.
    const std::size_t repeat_cap = world.units.size() + entry_repeat_margin;
    for (std::size_t repeats = 0;; ++repeats) {
      if (repeats > repeat_cap) {
        print_log("turn: phase entry (%d, %d) stopped after %zu repeats", entry.step, entry.group, repeats - 1);
        return true;
      }
      if (turn.enemy_reacted && entry.group >= 2) turn.enemy_reacted = false;
      if (world.wake_queue) {
        // The queue is taken over before the loop, so wakes noted during these turns do not
        // disturb it; a queue that is set afterwards makes the entry repeat.
        const auto woken = std::move(world.wake_queue);
        for (const std::int32_t serial : *woken) {
          const auto found = world.units.find(serial);
          if (found == world.units.end()) continue;
          auto unit = std::dynamic_pointer_cast<unit::unit_t>(found->second);
          // Only units whose row has bit 0x40 at 0x45 answer a wake, and they may act but not
          // move.
          if (!unit || is_player(*unit) || (row_field<std::uint8_t>(unit->data, 0x45) & 0x40u) == 0) continue;
          ai_turn(turn, unit, 0, 1, true, false);
        }
      }
      // Both tests stand behind the wake turns because those may decide the battle or push the
      // player onto a trap.
      if (battle_decided()) return false;
      if (turn.stop) {
        stop_here();
        return false;
      }
      if (entry.step == 4) {
        // Raising the flag makes the next entry of this side run its extra-action upkeep. If
        // nobody was re-armed, the valets' extra entries are skipped by skip_group_1, while for
        // the enemies the loop ends, as only their extra entries would follow.
        if (rearm(entry.group)) {
          (entry.group == 1 ? world.first_turn_flag : world.second_turn_flag) = true;
          return true;
        }
        if (entry.group == 1) {
          skip_group_1 = true;
          return true;
        }
        return false;
      }
      extra_action_upkeep(entry);
      auto list = acting_list(entry.group);
      if (list.empty()) return true;
      sort_acting_list(list, entry.group, world, turn.player);
      // Has to be set before the walk, because phase_unit_turn measures new orders against it.
      turn.walk_start = turn.orders.size();
      const std::size_t acted_before = turn.acted.size();
      // Leftovers are dropped so that the drain below runs only uses queued during this walk.
      world.use_requests.clear();
      walk(list, entry);
      drain_requests(turn, entry.group);
      if (turn.stop) {
        stop_here();
        return false;
      }
      // A walk ends at the first turn that adds orders, so the rest of the list gets its chance by
      // repeating with a fresh list and order. Three enemies that each act and add orders take
      // three passes, and a fourth finds the list empty.
      if (!world.wake_queue && turn.orders.size() == turn.walk_start && turn.acted.size() == acted_before)
        return true;
    }
  }
};

// Adds new enemies at the floor's interval and counts down a running spawn alert. It runs before
// the scope ends, so en_turn does not yet include the present turn.
void floor_spawns(turn_context_t& turn) {
  system_t& world = turn.world;
  system_t::spawn_countdown_t* countdown = world.spawn_countdown.get();
  const info::floorinf_t* row = world.floor_record.row;
  const unit::unit_t* actor = alive(turn.current_actor) ? turn.current_actor.get() : nullptr;
  std::int32_t interval = row && !world.frozen ? row_field<std::int16_t>(row, 0x60) : 0;
  if (countdown && interval > 0)
    interval = std::max(1, saturate_to_int32(static_cast<double>(interval) * static_cast<double>(countdown->factor)));
  if (interval > 0) {
    std::uint32_t turns = world.en_turn;
    const auto player = world.active_player();
    if (player && player->passive_27_state() != 0) {
      turns /= 2;
      // Turn count and interval are halved together: turn 100 with interval 50 is tested as 50 %
      // 25 = 0. The lower bound of 1 keeps an interval of 1 from becoming a division by zero.
      interval = std::max(1, interval / 2);
    }
    if (turns % static_cast<std::uint32_t>(interval) == 0) {
      const std::int8_t low = row_field<std::int8_t>(row, 0x62);
      const std::int8_t high = row_field<std::int8_t>(row, 0x63);
      std::int32_t n = low;
      // The floor's random stream is drawn from only for a real range; a fixed number leaves it
      // untouched.
      if (low < high) n = Xorshift::uniform_int({low, high}, data::dungeon_section().get_for_update().floor_spawn_rng());
      bool spawn = true;
      // During a countdown a negative number forbids the spawn, and otherwise extra is added with
      // 0 as the floor.
      if (countdown) {
        if (n < 0)
          spawn = false;
        else
          n = std::max(0, n + countdown->extra);
      }
      // Without a countdown a negative number means no limit, so the count is skipped and the
      // spawn goes ahead.
      if (spawn && n >= 0) {
        std::int32_t count = 0;
        for (const auto& unit : units_of(world))
          if (is_hostile(*unit) && !stationary_unit(*unit) && unit->hp() >= 1.0) ++count;
        // The number limits the live enemies already there, leaving out stationary ones: with n =
        // 4 a spawn still happens at four, but not at five.
        spawn = count <= n;
      }
      if (spawn) {
        for (const auto& made : spawn_units(world, stratum::none_point, 4, 1, 0, false, 0.0f)) {
          auto order = std::make_shared<act::add_unit_actor_t>();
          if (actor) target_order(*order, actor, *made);
          order->place = act::unit_place_t(made);
          order->appear = 1;
          turn.orders.push_back(order);
          // The new units make the player's update owed again, which run_turn_body settles after
          // this call.
          turn.player_update = -1;
        }
      }
    }
  }
  // The countdown ends on the turn that brings it to 0. Turns that never reach this function, such
  // as those with skipped phases or a spawn lock, do not shorten it.
  if (!countdown || --countdown->turns > 0) return;
  world.spawn_countdown.reset();
  auto alert = std::make_shared<act::show_alert_t>();
  if (actor) target_order(*alert, actor, *actor);
  alert->on = false;
  turn.orders.push_back(alert);
  for (const auto& unit : units_of(world))
    if (is_hostile(*unit)) unit->get_log().trail.clear();
  const std::string text = text_args_t(alert_message, 0).to_narrow();
  if (text.empty()) return;
  turn.orders.push_back(actor ? make_log_order(actor->serial, basic_string_t(text), 0.0)
                              : make_log_order(basic_string_t(text)));
}

// A bound valet costs the player devil points every turn the floor takes;
// the gauge follows, and when the points run out every bound valet leaves,
// flashing from the player.
void drain_bound_valets(turn_context_t& turn) {
  system_t& world = turn.world;
  // Read before drain_dp changes the points, so that the gauge order is pushed only for a real
  // change.
  const float before = unit::player_status::dp();
  const dp_drain_t drain = drain_dp(world);
  if (!drain.applied) return;
  if (drain.value != before) push_change_dp(world, turn.orders, saturate_to_int32(drain.value), nullptr);
  const auto player = world.active_player();
  if (drain.valets.empty() || !player) return;
  std::vector<unit::unit_t*> leaving;
  for (const auto& valet : drain.valets) leaving.push_back(valet.get());
  valets_fallen(world, turn.orders, *player, leaving, nullptr);
  turn.player_update = -1;
}

void run_turn_body(turn_context_t& turn, turn_scope_t& scope, const std::shared_ptr<unit::unit_t>& unit,
                   const player_action_t& player_action, bool skip_others, bool no_player) {
  system_t& world = turn.world;
  orders_t& orders = turn.orders;
  // Taken before the player acts, as the moves caused by the action are found against it.
  turn.snapshot.take(world);
  bool cut_short = false;
  if (player_action && !no_player) {
    // Emptied first, so that the reaction search after the action sees only uses queued by it.
    world.use_requests.clear();
    const auto routing = current_use_context();
    turn.current_actor = unit;
    // The weapon-flick follow-up has nothing to run yet; the flag is read and
    // left.
    FLICK_WEAPON flick = FLICK_WEAPON::none;
    // Stay and step return false, so only a real use makes the player the last actor.
    if (player_action(orders, turn.action, flick)) turn.last_actor = unit;
    const moved_units_t moved = collect_moved_units(turn.snapshot);
    if (!moved.empty()) {
      const std::int32_t r = turn.action ? emit_moves_of_use(world, *turn.action, orders, moved, true)
                                         : emit_moves(world, orders, moved, true);
      // Pickups are looked at only when the moves return 1; they can cut the turn short, which
      // skips the normal phases and the floor's count.
      if (auto* player = dynamic_cast<unit::player_unit_t*>(unit.get()); r == 1 && player)
        cut_short = emit_pickups(world, orders, *player);
    }
    run_enemy_reaction(turn);
  }
  // Keeps the unit out of the valets' lists even in a turn without its action, until rearm removes
  // it from the set.
  turn.acted.insert(unit->serial);
  if (no_player) scope.count_player = false;
  if (cut_short) scope.count_floor = false;
  skip_others = skip_others || cut_short;
  if (world.finish_asap) {
    scope.count_player = scope.count_floor = false;
    skip_others = true;
  } else {
    phase_walk_t phases{turn, scope, skip_others, no_player};
    // A skipping turn runs only index 11, a normal one the indices 0 to 10. The bounds are fixed
    // before the loop, so a later stop leaves through run_entry's false instead.
    const std::size_t first = skip_others ? 11 : 0;
    const std::size_t last = skip_others ? 12 : 11;
    for (std::size_t i = first; i < last; ++i)
      if (!phases.run_entry(i)) break;
  }
  // The player's turn ends once the others have acted: its conditions, HP
  // changes and TP step.
  if (!no_player && !world.finish_asap && !battle_decided()) player_turn_end(world, orders, nullptr);
  // Tested after the phases, since a stop on a trap clears count_floor there.
  if (scope.count_floor) drain_bound_valets(turn);
  auto player = world.active_player();
  if (turn.player_update == -1 && player) {
    const stratum::grid_no cell = stratum::to_grid_no({player->area.x0, player->area.y0});
    if (turn.action)
      update_player_after_use(*turn.action, *player, cell, player->pass_limit(), false, true);
    else
      update_player_after_step(orders, *player, cell, player->pass_limit(), false, true);
    turn.player_update = 0;
  }
  if (!skip_others && !world.spawn_lock) floor_spawns(turn);
  // Fetched again, and the update is asked a second time, because the floor spawns may have made
  // it owed after it was settled above.
  player = world.active_player();
  if (turn.player_update == -1 && player) {
    std::vector<std::uint32_t> serials;
    if (alive(turn.current_actor)) serials.push_back(turn.current_actor->serial);
    const pass_limit_t pass = player->pass_limit();
    // These are copies, so whatever the callback writes into them leaves the scope's own flags as
    // they are.
    bool first_byte = scope.count_player;
    bool second_byte = scope.count_floor;
    pass_limit_t pass_now = pass;
    scope_unit(*player, stratum::to_grid_no({player->area.x0, player->area.y0}), pass, false, true,
               unit_scope_callback_t{orders}, scope_callback_t{orders, serials, first_byte, pass_now, second_byte});
  }
}

}  // namespace

orders_t run_turn(unit::unit_t& unit, const player_action_t& player_action, bool skip_others, bool no_player) {
  orders_t orders;
  // A unit without a world returns before the scope exists, so the list stays empty, without even
  // a turn end, and no counter moves.
  if (!unit.system) {
    print_log("run_turn: unit %u belongs to no battle world; no turn", unit.serial);
    return orders;
  }
  system_t& world = *unit.system;
  // Holds the unit for the whole turn, even if the world lets go of it on the way.
  const auto kept = std::static_pointer_cast<unit::unit_t>(unit.shared_from_this());
  orders.reserve(world.units.size() * 120 / 100);
  {
    // The inner block closes before the return, so the scope's destructor appends the turn-end
    // order while the list is still here. The last use is cleared ahead of the action, which then
    // stores its own.
    turn_scope_t scope(world, orders);
    if (const auto player = world.active_player()) clear_last_use(player->get_pc());
    turn_context_t turn(world, orders);
    turn.player = kept;
    // An exception loses only the rest of the turn: orders made so far are returned, and the scope
    // still counts and closes the turn.
    try {
      run_turn_body(turn, scope, kept, player_action, skip_others, no_player);
    } catch (const std::exception& error) {
      print_log("run_turn: the turn was cut off: %s", error.what());
    }
  }
  return orders;
}

// The action holds references, so both unit and use must outlive it; use_turn keeps to this by
// running it before it returns.
player_action_t use_action(unit::unit_t& unit, use_context_t& use) {
  return [&unit, &use](orders_t& orders, std::shared_ptr<act::action_t>& action, FLICK_WEAPON&) {
    store_last_use(unit, use.running_row());
    return run_player_use(orders, unit, use, action, nullptr);
  };
}

player_action_t double_use_action(unit::unit_t& unit, use_context_t& use) {
  return [&unit, &use](orders_t& orders, std::shared_ptr<act::action_t>& action, FLICK_WEAPON&) {
    store_last_use(unit, use.running_row());
    std::size_t before = orders.size();
    const bool ran = run_player_use(orders, unit, use, action, nullptr);
    if (!ran) return false;
    act::action_t* first = plain_use_order(orders, before, unit);
    if (first) {
      const auto flags = row_field<std::uint64_t>(&first->skill, 80);
      const bool both = ((flags >> 40) & 1u) != 0 && ((flags >> 51) & 1u) != 0;
      // Only a plain use order gets a new motion: 0x23000001 becomes 0x23020000 if bits 40 and 51
      // are both set, otherwise 0x23020001. The second use below gets 0x23020002.
      first->motion_number = both ? 0x23020000 : 0x23020001;
    }
    // The first use has run, so the answer is true even when death or the end of the battle
    // prevents the second.
    if (unit.hp() < 1.0 || battle_decided()) return true;
    const use_turn_flags_t flags = use_turn_flags(unit, use);
    before = orders.size();
    // A separate holder keeps the turn's action on the first use, to which later moves and updates
    // are tied. The result of the second run is not needed.
    std::shared_ptr<act::action_t> second_holder;
    run_player_use(orders, unit, use, second_holder, &flags);
    // The first pointer is still good after the list has grown, because the list stores pointers
    // and the order itself does not move. Without a renamed first motion the second keeps its own.
    if (act::action_t* second = plain_use_order(orders, before, unit); second && first) second->motion_number = 0x23020002;
    return true;
  };
}

orders_t use_turn(unit::unit_t& unit, bool no_world_turn, use_context_t& use) {
  ++show_log_serial;
  const info::skillinf_t* record = use.running_row();
  // Without a running skill the turn still takes place, with an action that does nothing, so the
  // others act and the counters move.
  if (!record)
    return run_turn(unit, [](orders_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) { return false; },
                    no_world_turn, false);
  ++show_log_serial;
  // Bit 0x80 of byte 82 doubles the use for any unit, the same bit of byte 84 only for one with
  // passive 64.
  const bool twice = (row_field<std::uint8_t>(record, 82) & 0x80u) != 0 ||
                     ((row_field<std::uint8_t>(record, 84) & 0x80u) != 0 && unit.has_passive(64));
  return run_turn(unit, twice ? double_use_action(unit, use) : use_action(unit, use), no_world_turn, false);
}

orders_t strike_turn(unit::unit_t& unit, bool no_world_turn) {
  ++show_log_serial;
  const info::skillinf_t* row = unit.level_variant().row;
  if (!row)
    return run_turn(unit, [](orders_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) { return false; },
                    no_world_turn, false);
  // The context lives on this stack frame, which is enough because the turn has finished when
  // use_turn returns.
  use_context_t use(row, 0, nullptr, 0);
  return use_turn(unit, no_world_turn, use);
}

}  // namespace ostrel::battle::logic
