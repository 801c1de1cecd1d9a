/*
 * Runs one think of an enemy: try an action, and if none is made, try to move. The think gathers
 * sight and noticed units once, then goes down a fixed ladder of fleeing, chasing, patrolling and
 * walking through rooms or corridors, where the first rung that gives a nonzero result ends it. An
 * enemy that is not engaged postpones its action until the movement has failed. Chase turns, the
 * patrol timer, the goal cell and the alert level live in the unit's AI memory and carry over
 * between thinks, so the order in which they are read and rewritten matters.
 */
#include "battle/ai/enemy_think.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "battle/ai/action_choice.h"
#include "battle/ai/ai_cells.h"
#include "battle/ai/ai_operations.h"
#include "battle/ai/move_planning.h"
#include "battle/ai/valet_think.h"
#include "battle/ai/warpable.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/master_rows.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;

constexpr std::int32_t chase_in_room = 15;
constexpr std::int32_t tidy_after = 100;
constexpr std::int32_t calm_variant = 0x22000001;

bool in_group(const stratum::implement_t* floor, std::int32_t room, std::int32_t cell) {
  if (!floor || room < 0) return false;
  const auto& cells = floor->group_at(room);
  return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// Not engaged: some passive-52 entry passes the calm test. The race words
// the test may also read are not kept by this battle's enemies, so only an
// entry of value 0 is calm.
bool calm(const unit::unit_t& unit) {
  for (const auto& [row, count] : unit.passive_entries(52))
    if (row->value == 0.0f) return true;
  return false;
}

// One enemy's think, its flags and noticed set living for the call.
class enemy_think_t {
 public:
  // Dereferences the AI memory unchecked; think_enemy tests for it before building this object.
  explicit enemy_think_t(const think_args_t& a) : a_(a), unit_(a.unit), m_(*ai_memory(a.unit)) {}

  std::int32_t run();

 private:
  void update_chase(std::int32_t room, std::int32_t mode, std::int32_t value);
  std::int32_t act();
  // The engaged chase: -1 after a step (or a stay within strike reach), else 0.
  std::int32_t chase_engaged(std::int32_t r);
  std::int32_t patrol(std::int32_t r);
  std::int32_t corridor(std::int32_t r);
  std::int32_t room_walk(std::int32_t r);

  const think_args_t& a_;
  unit::unit_t& unit_;
  ai_t& m_;
  noticed_t noticed_;
  sight_t sight_;
  bool engaged_ = true;
  bool sees_player_ = false;
  bool noticed_any_ = false;
  bool aware_ = false;
  std::int32_t previous_alert_ = 0;
};

std::int32_t enemy_think_t::act() {
  // Hostile bit 1 raises the minimum count from 2 to 3, but only in phase 2.
  const std::int32_t min_count = (hostile_byte(unit_) & 0x02u) != 0 && a_.phase == 2 ? 3 : 2;
  warpable_t context;
  return choose_and_use_action(a_.orders, a_.action, unit_, a_.player, a_.kind, context, sight_.blind, min_count);
}

// Sets how long the chase goes on. A noticed unit in the given room gives 15 turns whatever the
// mode; otherwise mode 0 gives the value only if some noticed unit is still noticed from here, a
// positive mode gives it outright, and a negative one leaves the count to the trail test at the
// end.
void enemy_think_t::update_chase(std::int32_t room, std::int32_t mode, std::int32_t value) {
  m_.alerted = false;
  if (room != -1 && noticed_.count(room) != 0 && !sight_.blind) {
    m_.chase_turns = chase_in_room;
    return;
  }
  if (mode == 0) {
    // The test is repeated because the enemy may have stepped since the map was filled, and
    // because the map can hold a player who was never noticed.
    for (const auto& [r, u] : noticed_) {
      if (notices(unit_, *u, room, sight_.margin, sight_.blind)) {
        m_.chase_turns = value;
        return;
      }
    }
  } else if (mode > 0) {
    m_.chase_turns = value;
    return;
  }
  // In a corridor, with the first trail cell inside a room, the chase is dropped.
  if (room == -1 && !m_.trail.empty() && room_at(unit_, point_of_cell(m_.trail.front())) != -1)
    m_.chase_turns = 0;
}

std::int32_t enemy_think_t::chase_engaged(std::int32_t r) {
  // A positive result is taken as a step made; a negative one counts as the whole move only if the
  // check below finds the player within reach.
  const std::int32_t c =
      a_.player ? approach_target(a_.orders, unit_, a_.kind, false, false, sees_player_, r, a_.player->area, nullptr)
                : 0;
  if (c > 0) {
    update_chase(r, 0, 2);
    return -1;
  }
  if (c < 0) {
    const auto& variant = unit_.level_variant();
    if (variant.row && a_.player && can_reach_target(unit_, *variant.row, *a_.player)) {
      update_chase(r, 0, 2);
      return -1;
    }
  }
  if (noticed_any_) {
    // The map is ordered by room, so corridor units (room -1) are approached first, then rooms in
    // rising number, one unit for each.
    for (const auto& [room, u] : noticed_) {
      if (approach_target(a_.orders, unit_, a_.kind, false, false, true, r, u->area, nullptr) != 0) {
        update_chase(r, 0, 2);
        return -1;
      }
    }
  }
  return 0;
}

std::int32_t enemy_think_t::patrol(std::int32_t r) {
  const auto* floor = floor_of_unit(unit_);
  // Arming.
  bool arm = false;
  // Looks at the first trail cell, or at the second when the first is already in this room. If
  // that cell lies outside rooms the enemy came in from a corridor, and the patrol starts afresh
  // even if a timer was running.
  if (m_.trail.size() >= 2) {
    std::int32_t look = m_.trail[0];
    if (room_at(unit_, point_of_cell(look)) == r) look = m_.trail[1];
    arm = room_at(unit_, point_of_cell(look)) == -1;
  } else {
    arm = m_.wander_timer == 0 && m_.trail.empty();
  }
  if (arm) {
    if ((row_field<std::uint8_t>(unit_.data, 0x48) & 0x01u) != 0)
      m_.wander_timer = 1;
    else
      m_.wander_timer = static_cast<std::int32_t>(Xorshift::uniform_index64(m_.move_rng, 21)) + 10;
    // The size of the timer is the number of patrol turns, 10 to 30 unless the row's bit makes it
    // 1; its sign is the sense in which the enemy circles the room.
    if (Xorshift::chance(m_.move_rng, 0.5)) m_.wander_timer = -m_.wander_timer;
  }
  if (m_.wander_timer == 0) return room_walk(r);
  // Goal check.
  if (m_.goal_cell != -1) {
    // A goal is given up once it lies in another room or the enemy is within a cell of it, so that
    // a new one is chosen below.
    const point_t g = point_of_cell(m_.goal_cell);
    if (room_at(unit_, g) != r || near_area(unit_.area, g)) m_.goal_cell = -1;
  }
  if (m_.goal_cell == -1 && floor) {
    const rect_t room = floor->room_rect(r);
    const std::int32_t w = room.x1 - room.x0;
    const std::int32_t h = room.y1 - room.y0;
    const std::int32_t cx = room.x0 + w / 2;
    const std::int32_t cy = room.y0 + h / 2;
    std::int32_t sx = unit_.area.x0 >= cx ? 1 : -1;
    std::int32_t sy = unit_.area.y0 >= cy ? 1 : -1;
    // Flipping one sign and then taking gx from sy and gy from sx leads to the next quarter of the
    // room. In a room with x 10 to 21 and y 0 to 7, an enemy at (12, 2) heads for (19, 2) with a
    // positive timer and for (13, 6) with a negative one, before the shift of up to one cell.
    if (m_.wander_timer > 0)
      sy = -sy;
    else
      sx = -sx;
    const std::int32_t dx = static_cast<std::int32_t>(Xorshift::uniform_index64(m_.move_rng, 3)) - 1;
    const std::int32_t dy = static_cast<std::int32_t>(Xorshift::uniform_index64(m_.move_rng, 3)) - 1;
    std::int32_t gx = room.x0 + (sy >= 0 ? 3 * w : w) / 4 + dx;
    std::int32_t gy = room.y0 + (sx >= 0 ? 3 * h : h) / 4 + dy;
    // The shift can push the goal out of a small room, so it is held inside the wall on its side;
    // x1 and y1 are exclusive, hence the -1.
    gx = gx < cx ? std::max(gx, room.x0) : std::min(gx, room.x1 - 1);
    gy = gy < cy ? std::max(gy, room.y0) : std::min(gy, room.y1 - 1);
    m_.goal_cell = static_cast<std::int32_t>(stratum::to_grid_no({gx, gy}));
  }
  // Counts towards zero from either side, so the circling sense is kept until the patrol ends.
  m_.wander_timer += m_.wander_timer <= 0 ? 1 : -1;
  if (m_.goal_cell != -1) {
    // The goal is copied because the last patrol turn clears the field before stepping, yet that
    // step still heads for the old goal.
    const std::int32_t goal = m_.goal_cell;
    const bool ended = m_.wander_timer == 0;
    if (ended) {
      m_.step_count = 0;
      m_.goal_cell = -1;
      m_.exit_memory.clear();
    }
    const bool stepped = step_toward_cell(a_.orders, unit_, a_.kind, false, 1, goal);
    // Written back after the call, so the field does not depend on what the step leaves in it.
    m_.goal_cell = ended ? -1 : goal;
    if (stepped) {
      update_chase(r, 0, 2);
      ++m_.step_count;
      return -1;
    }
  }
  // The patrol ran out without a step: the chase count is refreshed before the ordinary room walk
  // takes over.
  if (m_.wander_timer == 0) update_chase(r, 0, 2);
  return room_walk(r);
}

std::int32_t enemy_think_t::corridor(std::int32_t r) {
  const std::int32_t c = random_step(a_.orders, unit_, a_.kind);
  if (c > 0) {
    update_chase(r, 0, 2);
    return -1;
  }
  // A negative result ends the walk without a move; only 0 goes on to the player-related steps.
  if (c < 0) return 0;
  // The coin is drawn only for an engaged enemy. If the approach it selects fails, stepping away
  // is not tried as a substitute.
  if (engaged_ && Xorshift::chance(m_.move_rng, 0.5)) {
    if (a_.player && approach_target(a_.orders, unit_, a_.kind, true, false, aware_, r, a_.player->area, nullptr) != 0) {
      update_chase(r, 0, 2);
      return -1;
    }
    return 0;
  }
  if (a_.player && step_away_from(a_.orders, unit_, a_.kind, a_.player->area)) {
    update_chase(r, 0, 2);
    return -1;
  }
  return 0;
}

std::int32_t enemy_think_t::room_walk(std::int32_t r) {
  if (r == -1) return corridor(r);
  const bool countdown = unit_.system && unit_.system->spawn_countdown != nullptr;
  // During a countdown an engaged enemy chases from here even with no chase turns left.
  if (engaged_ && countdown) return chase_engaged(r);
  const auto* floor = floor_of_unit(unit_);
  // Uses the alert level from before this think. After the last sighting it reads 2, then 1, then
  // 0, so for two more thinks the enemy may take the player's last exit as its goal if that cell
  // belongs to this room's group.
  if (engaged_ && previous_alert_ > 0) {
    if (auto* player = unit_cast<unit::player_unit_t>(a_.player)) {
      const std::int32_t exit = player->get_pc().last_exit_cell;
      if (exit != m_.goal_cell && in_group(floor, r, exit)) m_.goal_cell = exit;
    }
  }
  // Every 100 counted steps the memory is tidied: a goal outside this room's group is dropped.
  // Without a goal only the exits of this room stay remembered; with one, none do.
  if (++m_.step_count >= tidy_after) {
    m_.step_count = 0;
    if (m_.goal_cell != -1 && !in_group(floor, r, m_.goal_cell)) m_.goal_cell = -1;
    if (m_.goal_cell == -1)
      std::erase_if(m_.exit_memory, [&](std::int32_t cell) { return !in_group(floor, r, cell); });
    else
      m_.exit_memory.clear();
  }
  if (step_toward_group_cell(a_.orders, unit_, a_.kind, r)) {
    update_chase(r, 0, 2);
    return -1;
  }
  return 0;
}

std::int32_t enemy_think_t::run() {
  system_t* world = unit_.system;
  sight_ = sight_of(unit_);
  engaged_ = (world && world->any_alive()) || !calm(unit_);
  // 2. Act first.
  bool act_afterwards = false;
  bool may_try = a_.may_act && a_.phase >= 1 && can_act(unit_);
  // A held enemy in kind 2 may act only if some passive-27 entry has a value of 0 or less; having
  // no entry at all also forbids it.
  if (may_try && a_.kind == 2 && m_.held) {
    bool spent = false;
    for (const auto& [row, count] : unit_.passive_entries(27))
      if (row->value <= 0.0f) spent = true;
    may_try = spent;
  }
  if (may_try) {
    if (!engaged_) {
      // Decided once here: if the enemy turns unengaged further down, it does not get a second try
      // at acting.
      act_afterwards = true;
    } else if (const std::int32_t r = act(); r != 0) {
      return r;
    }
  }
  const auto afterwards = [&]() -> std::int32_t { return act_afterwards ? act() : 0; };
  // 3. Movement gate.
  if (!a_.may_move) return afterwards();
  if (m_.rest_phase != 0) {
    // The rest ends as soon as passive 28 is gone, and the enemy may then move in this same think.
    if (!unit_.has_passive(28)) m_.rest_phase = 0;
    if (m_.rest_phase != 0) return afterwards();
  }
  if (!can_move(unit_)) return afterwards();
  // Phase 1 ends with 0 either way: an engaged enemy has no postponed action, and an unengaged one
  // leaves its own undone.
  if (a_.phase < 2) return engaged_ ? afterwards() : 0;
  // 4. What the enemy sees.
  const std::int32_t r = room_at(unit_, unit_cell(unit_));
  if (a_.player) {
    // The player's top-left cell in the same room is enough; otherwise the player's area must meet
    // the enemy's grown by the margin, a test that blindness does not switch off.
    sees_player_ = (!sight_.blind && r != -1 && room_at(unit_, unit_cell(*a_.player)) == r) ||
                   overlaps(grown_area(unit_.area, std::max(sight_.margin, 0)), a_.player->area);
  }
  if (world) notice_units(*world, unit_, r, sight_.margin, sight_.blind, noticed_);
  // Saved before the level is rewritten, since room_walk needs the older value.
  previous_alert_ = m_.alert_level;
  if (!noticed_.empty()) {
    noticed_any_ = aware_ = true;
    m_.alert_level = 2;
  } else {
    // The player is entered even when not noticed, so the later room tests find an entry.
    // noticed_any_ stays false, which keeps chase_engaged from walking towards such an entry.
    if (a_.player) {
      if (auto player = std::dynamic_pointer_cast<unit::unit_t>(a_.player->shared_from_this()))
        noticed_.emplace(room_at(unit_, unit_cell(*a_.player)), std::move(player));
    }
    aware_ = sees_player_;
    if (sees_player_)
      m_.alert_level = 2;
    else if (m_.alert_level > 0)
      --m_.alert_level;
  }
  // 5. Blind enemies try the way they face.
  if (sight_.blind) {
    std::vector<step_t> steps;
    if (r != -1) {
      steps = shuffled_steps(unit_);
      // The facing direction comes first and the others keep their shuffled order behind it, as
      // the partition is stable.
      std::stable_partition(steps.begin(), steps.end(), [this](const step_t& s) { return s.dir == unit_.dir; });
    } else {
      steps.push_back(make_step(unit_.area, unit_.dir));
    }
    if (try_steps_bool(a_.orders, unit_, a_.kind, steps)) return -1;
    const std::int32_t w = r == -1 ? corridor(r) : room_walk(r);
    return w != 0 ? w : afterwards();
  }
  const bool countdown = world && world->spawn_countdown != nullptr;
  // 6. Warning and keeping away.
  if ((aware_ || countdown) && (row_field<std::uint8_t>(unit_.data, 0x46) & 0x10u) != 0 && world) {
    std::set<const unit::unit_t*> visited;
    const auto visit = [&](const std::shared_ptr<unit::unit_t>& u) {
      // Noticed units turn up again in the walk over all units, so each is tested once; after the
      // first match the remaining visits do nothing.
      if (!engaged_ || !visited.insert(u.get()).second) return;
      if (u->variant_entries().first == calm_variant && can_strike(*u, unit_)) engaged_ = false;
    };
    for (const auto& [room, u] : noticed_) visit(u);
    for_each_registered_unit(*world, visit);
  }
  if (!engaged_) {
    if (m_.flee_turns > 0) {
      --m_.flee_turns;
      // Keeps at least 2 chase turns so that, outside a countdown, a failed step here is still
      // followed by the step away in the chase below.
      m_.chase_turns = std::max(m_.chase_turns, 2);
      if (r != -1 && a_.player && step_toward_near_group_cell(a_.orders, unit_, a_.kind, r, *a_.player)) return -1;
    }
  } else {
    m_.flee_turns = 0;
  }
  // 7. Chase bookkeeping.
  if (countdown) {
    // Negative counts are turned positive: -3 becomes 3 and 0 becomes 1. An unaware enemy gets no
    // chase turns.
    m_.chase_turns = aware_ ? std::max(std::abs(m_.chase_turns), 1) : 0;
  } else if (m_.chase_turns == 0 && m_.wander_timer == 0) {
    update_chase(r, aware_ ? 1 : -1, 1);
  } else if (m_.alerted && aware_) {
    update_chase(r, 1, 1);
  } else if (engaged_ && m_.chase_turns < 3) {
    // Fewer than 3 turns are left, so a noticed unit in this room refills the count to 15.
    // Awareness alone sets exactly 1, enough for the chase just below.
    if (r != -1 && noticed_.count(r) != 0 && !sight_.blind)
      m_.chase_turns = chase_in_room;
    else if (aware_)
      m_.chase_turns = 1;
  }
  m_.alerted = false;
  // 8. Chase.
  if (m_.chase_turns > 0) {
    // Taken off before moving, so that a count set by update_chase after the step stays whole for
    // the next think.
    --m_.chase_turns;
    if (engaged_) {
      if (chase_engaged(r) != 0) return -1;
    } else if (a_.player && step_away_from(a_.orders, unit_, a_.kind, a_.player->area)) {
      update_chase(r, 0, 2);
      return -1;
    }
  }
  // 9. Patrol, 10 corridors, 11 rooms.
  std::int32_t w = 0;
  if (r != -1 && !countdown) {
    w = patrol(r);
  } else {
    // Leaving the rooms or entering a countdown cancels a running patrol.
    m_.wander_timer = 0;
    w = r == -1 ? corridor(r) : room_walk(r);
  }
  if (w != 0) return w;
  // 12. Act afterwards.
  return afterwards();
}

}  // namespace

bool for_each_registered_unit(system_t& world,
                              const std::function<void(const std::shared_ptr<unit::unit_t>&)>& visit) {
  // Weak copies are collected first, so visit may change the unit map without disturbing the walk;
  // units destroyed meanwhile fail to lock and are passed over.
  std::vector<std::weak_ptr<unit::unit_t>> registry;
  registry.reserve(world.units.size());
  for (const unit_map_t::entry_t& listed : world.units.list())
    if (auto u = listed.unit ? std::shared_ptr<unit::unit_t>(*listed.object, listed.unit) : nullptr) registry.push_back(u);
  for (const auto& weak : registry)
    if (const auto u = weak.lock()) visit(u);
  return false;
}

void notice_units(system_t& world, const unit::unit_t& observer, std::int32_t room, std::int32_t margin, bool blind,
                  noticed_t& noticed) {
  // Noticing changes nothing, so no unit can go during the walk: the map is
  // read in place, and only the units noticed are shared.
  // The first unit noticed in each room is kept: the room's place in the
  // map is found once, and the entry made there only when it is free.
  for (const unit_map_t::entry_t& listed : world.units.list()) {
    const auto* u = listed.unit;
    if (!u || !notices(observer, *u, room, margin, blind)) continue;
    const std::int32_t at = room_at(observer, unit_cell(*u));
    const auto place = noticed.lower_bound(at);
    if (place == noticed.end() || place->first != at)
      noticed.emplace_hint(place, at, std::shared_ptr<unit::unit_t>(*listed.object, listed.unit));
  }
}

bool near_area(const rect_t& area, point_t p) {
  // The far edges are exclusive: with x0 = 5 and x1 = 6 the cells 4, 5 and 6 count as near.
  return area.x0 - 1 <= p.x && p.x < area.x1 + 1 && area.y0 - 1 <= p.y && p.y < area.y1 + 1;
}

bool can_strike(const unit::unit_t& attacker, const unit::unit_t& defender) {
  return can_strike_target(attacker, defender);
}

sight_t sight_of(const unit::unit_t& unit) {
  if (unit.has_passive(29)) return {true, 0};
  return {false, data::config_int(89, 2)};
}

std::int32_t room_at(const unit::unit_t& unit, point_t cell) {
  const auto* floor = floor_of_unit(unit);
  // A unit without a floor is treated like one in a corridor, with room -1.
  return floor ? floor->room_of(stratum::to_grid_no(cell)) : -1;
}

std::int32_t think_enemy(const think_args_t& args) {
  if (!ai_memory(args.unit)) return 0;
  return enemy_think_t(args).run();
}

std::int32_t think_npc(const think_args_t& args) {
  // Raised for each call, even when the unit turns out to have no think of its own.
  ++show_log_serial;
  if (auto* enemy = unit_cast<unit::enemy_unit_t>(&args.unit)) {
    // Any value from the scripted think ends the turn, a plain 0 included; only an empty result
    // goes on to the ordinary think.
    if (const auto scripted = enemy->scripted_think(args.orders)) return *scripted;
    return think_enemy(args);
  }
  if (unit_cast<unit::valet_unit_t>(&args.unit)) return think_valet(args);
  return 0;
}

}  // namespace ostrel::battle::logic
