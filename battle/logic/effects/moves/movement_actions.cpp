/*
 * Works out where units end up when a use walks, dashes, pushes or swaps them, by really moving
 * them on the live grid and reading the result. The walk planner returns the party to its cells
 * and leaves a walk_record_t, which execute_walk carries out later; the dash and the knock-back
 * leave the units moved and report them through push_changed_unit. A knock-back runs
 * push_simulation for a target, and the push_state_t it fills tells who joined the chain, where
 * they started and what stopped them. From that, collision_damage takes the HP and makes the
 * records, which hang on the target's subject as a pileup list. The map of fallen units is shared
 * by the targets of one use, so that a unit felled by an earlier push still stands in the way of a
 * later one.
 */
#include "battle/logic/effects/moves/movement_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/float_cast.h"
#include "battle/act/action.h"
#include "battle/act/participants.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/board/main_queries.h"
#include "battle/btSystem.h"
#include "battle/logic/area_geometry.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/effects/hit/damage_application.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/hug.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;
using unit_ptr = std::shared_ptr<unit::unit_t>;

// Text numbers for the log lines. 254 and 255 tell the same event for a party target and for
// another one.
constexpr std::int32_t mv_refused_text = 279;
constexpr std::int32_t mv_party_pushed_text = 254;
constexpr std::int32_t mv_other_pushed_text = 255;
constexpr std::int32_t mv_collided_text = 256;
constexpr std::int32_t mv_wall_text = 257;
constexpr std::int32_t mv_knocked_on_text = 258;
constexpr std::int32_t mv_damage_text = 23;
// Passive numbers. 136 exempts a unit from being pushed, as a target and as a unit in the way; the
// values of 7 scale the collision damage.
constexpr std::int32_t mv_cannot_be_pushed = 136;
constexpr std::int32_t mv_collision_scale = 7;
// Condition ids. The first is taken off a target's holder before the push, the second sets
// no_voice on a chained unit's record.
constexpr std::int32_t mv_hold_condition = 0x24000007;
constexpr std::int32_t mv_mute_condition = 0x24000005;
constexpr std::int32_t mv_pushed_timing = 6;


// HP is a double, so the limit is 1.0 and not 0: a unit with 0.5 HP left counts as fallen.
bool unit_stands(const unit::unit_t& u) { return u.hp() >= 1.0; }
// The row's unaffected flag: the unit takes no part in effects.
// The row's heavy flag (byte 0x46 bit 5), shown by the presentation.

using effect_common::cell_step;
point_t cell_back(point_t p, point_t d) { return {p.x - d.x, p.y - d.y}; }
// x1 and y1 are exclusive: size 2 at (3, 4) covers x 3 and 4, y 4 and 5.
rect_t area_at(const unit::unit_t& u, point_t p) { return {p.x, p.y, p.x + u.size, p.y + u.size}; }

// The unit's own passability mode: the player's, or every other unit's.
std::int32_t own_pass_mode(const unit::unit_t& u) { return is_player(u) ? 1 : 0; }

// A count a record gives, kept within the floor's larger side so that no
// parameter makes a loop run on.
std::int32_t clamped_count(std::int32_t wanted) {
  // The 1u keeps the upper bound at 1 or more whatever the grid constants are. On a 40 by 30 grid
  // a count of 99 becomes 40 and a count of -3 becomes 0, which makes the loops do nothing.
  const auto side = static_cast<std::int32_t>(std::max<std::uint32_t>({stratum::grid_width, stratum::grid_height, 1u}));
  return std::clamp(wanted, 0, side);
}

// The direction from the centre of one area to the centre of another, -1
// when they coincide.

// A cell of the area lies on a wall tile (off the grid counts as wall).
bool meets_wall(const system_t& world, const rect_t& area) {
  const stratum::implement_t* floor = world.stratum.model;
  for (std::int32_t y = area.y0; y < area.y1; ++y)
    for (std::int32_t x = area.x0; x < area.x1; ++x) {
      // The cast to unsigned turns -1 into a huge number, so one comparison covers both edges of
      // an axis. It has to come before cell_at, which is then asked for cells of the grid alone; a
      // missing floor counts as wall too.
      if (!floor || static_cast<std::uint32_t>(x) >= stratum::grid_width ||
          static_cast<std::uint32_t>(y) >= stratum::grid_height)
        return true;
      if (floor->cell_at({x, y}).kind == ROGUE::CRogueMap::tile_wall) return true;
    }
  return false;
}



// The low 16 bits of the type go into the crash records. The wall line of the knock-back looks at
// the low byte of this result to pick the name colour.
std::uint32_t crash_kind_flags(const unit::unit_t& u) { return u.type & 0xFFFFu; }

// The user is held: it cannot walk or dash, and the log says why.
bool refuse_held_user(const action_t& action) {
  const unit::unit_t& u = *action.user->unit;
  // True means refused. The walk then plans nothing, while the dash skips the movement but still
  // answers whether there are targets. Without an order the refusal leaves no log line.
  if (!is_held(u)) return false;
  if (action.order) {
    text_args_t text = effect_common::named_line(mv_refused_text, u);
    text.set_narrow(text_args_t::skill, data::text_t::instance().find(1, action.record->id).c_str(),
                    text_args_t::skill_colour);
    effect_common::add_line<3>(*action.order, text);
  }
  return true;
}

// While a push simulation runs, the fallen units of the use stand: HP 1 and
// listed in the world. Every exit gives them their HP back and unlists the
// ones it listed.
class fallen_standing_t {
 public:
  fallen_standing_t(system_t& world, const fallen_units_t& fallen) : world_(world) {
    for (const auto& [serial, u] : fallen) {
      if (!u) continue;
      // The HP must be read before set_hp overwrites it below. The flag stays false for a unit the
      // world already lists, so that the destructor does not remove a unit that was there before.
      kept_.push_back({u, u->hp(), false});
      const auto key = static_cast<std::int32_t>(u->serial);
      if (!world_.units.count(key)) {
        world_.units[key] = u;
        kept_.back().listed = true;
      }
      // 1.0 is just enough for unit_stands, so the simulation treats the unit as an obstacle that
      // can take over steps.
      u->set_hp(1.0, false);
    }
  }
  ~fallen_standing_t() {
    for (const kept_t& k : kept_) {
      k.unit->set_hp(k.hp, false);
      if (k.listed) world_.units.erase(static_cast<std::int32_t>(k.unit->serial));
    }
  }
  // A copy would put the HP back and erase the listing a second time.
  fallen_standing_t(const fallen_standing_t&) = delete;
  fallen_standing_t& operator=(const fallen_standing_t&) = delete;

 private:
  struct kept_t {
    unit_ptr unit;
    double hp;
    bool listed;
  };
  system_t& world_;
  std::vector<kept_t> kept_;
};

void note_involved(push_state_t& state, const unit_ptr& u) {
  // Keeps the order in which units joined and lists a unit once, however many steps it makes. The
  // knock-back relies on both: a duplicate would give a unit a second chain record, and the order
  // settles ties in its sort.
  if (std::find(state.involved.begin(), state.involved.end(), u) == state.involved.end()) state.involved.push_back(u);
}

// A collision's line at the knock-back's timing.
void collision_line(act::action_t* order, const text_args_t& text) {
  if (order) effect_common::add_line<mv_pushed_timing>(*order, text);
}

// The target already took collision damage in this use.
bool already_crashed(const act::action_t& order, std::uint32_t serial) {
  const auto named = [serial](const std::unique_ptr<act::crash_record_t>& r) { return r && r->serial == serial; };
  // A unit struck as part of another target's chain has its record in that chain and not in its
  // own slot, so the pileup list behind each subject is searched as well. Empty slots do not
  // match.
  for (const act::subject_t& s : order.targets) {
    if (named(s.crash_record)) return true;
    for (const act::pileup_t* p = s.next.get(); p; p = p->next.get())
      if (named(p->crash_record) || named(p->trailing)) return true;
  }
  return false;
}

// Where a damage record of a pushing unit goes: the target's own slot, or
// the trailing slot of a chain record.
void keep_pushing_record(act::pre_subject_t& owner, std::unique_ptr<act::crash_record_t> record) {
  // A chained unit's own slot holds the blow it took when it was run into, so the blow from
  // running into the next one needs a second slot. The first target was not run into by the chain,
  // which leaves its own slot free.
  if (auto* pileup = dynamic_cast<act::pileup_t*>(&owner))
    pileup->trailing = std::move(record);
  else
    owner.crash_record = std::move(record);
}


}  // namespace

// A unit with its own hug set is not held even if lock_holder finds someone, so such a unit passes
// the tests for walking, pushing and swapping.
bool is_held(const unit::unit_t& u) { return !u.hug.hug && unit::lock_holder(u.hug) != nullptr; }

void push_state_t::put_back() const {
  // Just the corner is restored. That is enough, since push_simulation does not change a facing.
  for (const auto& [serial, entry] : start_areas)
    if (entry.first) entry.first->move_to({entry.second.x0, entry.second.y0});
}

std::int32_t push_simulation(const unit_ptr& pushed, const info::skillinf_t& record, const unit::unit_t& user,
                             push_state_t& state, const fallen_units_t& fallen, bool* moved) {
  // With p0 = 0 the result can be -1, which goes back to the caller unchanged; the knock-back
  // picks a fixed facing for it.
  const std::int32_t direction =
      effect_common::param(record, 0) == 0 ? effect_common::direction_between(user.area, pushed->area) : user.dir;
  const point_t d = stratum::dir_offset(direction);
  // The user's world stands in when the pushed unit has none. Without either, nothing moves and
  // the state stays empty.
  system_t* world = pushed->system ? pushed->system : user.system;
  if (!world) return direction;
  // Has to live until the function returns: the scan below finds fallen units through the world's
  // list and skips those with less than 1 HP.
  const fallen_standing_t standing_guard(*world, fallen);

  // One entry stands for one step still to be made, so a unit is queued as often as it has steps
  // left; a p1 of 0 still gives one. Passes run over the queue until it is empty or a whole pass
  // moves nobody. A blocked entry stays queued, because a unit ahead may clear the way before the
  // next pass.
  std::vector<unit_ptr> queue(static_cast<std::size_t>(std::max(clamped_count(effect_common::param(record, 1)), 1)), pushed);
  const auto in_queue = [&queue](const unit::unit_t* u) {
    return std::any_of(queue.begin(), queue.end(), [u](const unit_ptr& e) { return e.get() == u; });
  };
  bool moved_in_pass = true;
  while (!queue.empty() && moved_in_pass) {
    moved_in_pass = false;
    std::size_t i = 0;
    while (i < queue.size()) {
      const unit_ptr u = queue[i];
      const point_t next = cell_step(u->cell(), d);
      if (is_area_free_at(*u, 3, next)) {
        // try_emplace keeps the first area, so later steps of the same unit do not overwrite where
        // it started.
        state.start_areas.try_emplace(u->serial, u, u->area);
        u->move_to(next);
        note_involved(state, u);
        // A unit stopped in an earlier pass may move on now. A stale entry would make the
        // knock-back treat it as stopped at the end.
        state.walls.erase(u->serial);
        // Using up the step slides the next entry into index i, so i is not advanced.
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        if (moved) *moved = true;
        moved_in_pass = true;
        continue;
      }
      const rect_t ahead = area_at(*u, next);
      // The wall is tested before the units. If a unit of several cells faces both a wall and
      // another unit, the wall stops it and the other one is not pushed.
      if (meets_wall(*world, ahead)) {
        state.walls.try_emplace(u->serial, nullptr);
        ++i;
        continue;
      }
      unit_ptr blocker;
      std::size_t inserted = 0;
      // A copy: nothing is added or removed during the scan, but the map
      // must not be walked while a later step changes it.
      for (const auto& [key, object] : world->units) {
        const auto v = std::dynamic_pointer_cast<unit::unit_t>(object);
        if (!v || v == u || !overlaps(v->area, ahead) || !unit_stands(*v)) continue;
        // An unaffected unit cannot take steps over and is just remembered as the obstacle. If
        // something else in the way is pushed first, the entry of u is tried again and meets it
        // then.
        if (effect_common::unaffected(*v)) {
          blocker = v;
          continue;
        }
        // These units block without being recorded as what stopped u, so u takes no stopping
        // damage from them. The in_queue test also ends the pass: a unit stuck at a wall would
        // otherwise be queued anew whenever the one behind it is tried.
        if (is_held(*v) || v->has_passive(mv_cannot_be_pushed) || in_queue(v.get())) continue;
        if (inserted == 0) {
          // The unit hands its remaining steps, the blocked one included, to
          // the one in its way, and keeps the current entry to follow it.
          std::size_t k = 0;
          // Runs backwards so that erasing does not shift the indices still to visit, and ends at
          // i + 1 so that entry i survives.
          for (std::size_t j = queue.size(); j-- > i + 1;)
            if (queue[j] == u) {
              queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(j));
              ++k;
            }
          // Example along x with three steps: A at 0 and B at 2. A moves to 1 and the queue is A,
          // A. B blocks, so one later A is removed (k = 1) and two B go in front: B, B, A. B moves
          // to 3 and 4, then A follows to 2.
          queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(i), k + 1, v);
          inserted = k + 1;
        } else {
          // A further unit in the way of the same step, as a wide unit can meet, gets a single
          // step and goes in front of the first one's entries.
          queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(i), v);
          ++inserted;
        }
      }
      if (inserted > 0) {
        // The unit just inserted now sits at index i, so continuing without advancing lets it
        // clear the way before u is tried again. The stop noted for u no longer holds.
        state.walls.erase(u->serial);
        continue;
      }
      // Reached when nothing could be pushed aside. An entry already there is kept.
      if (blocker) state.walls.try_emplace(u->serial, blocker);
      ++i;
    }
  }
  // What is left could not make its remaining steps. Listing these units too gives a unit that did
  // not move at all a place in the chain, and so its collision damage.
  for (const unit_ptr& u : queue) {
    note_involved(state, u);
    state.start_areas.try_emplace(u->serial, u, u->area);
  }
  return direction;
}

std::unique_ptr<act::crash_record_t> collision_damage(const collision_use_t& use, unit::unit_t& u, bool pushing,
                                                      bool wall, std::int32_t facing) {
  data::config_t& config = data::config_t::instance();
  // The tests run from the narrowest group to the widest: the player, then party bit 1, then the
  // hostile byte's bit 0x02, and 67 for the rest.
  const std::int32_t ratio_id = is_player(u) ? 65 : has_party_bit_1(u) ? 66 : (hostile_byte(u) & 0x02u) ? 68 : 67;
  const double ratio = config.get_double(ratio_id, 0.01);
  double damage = ratio * u.max_hp();
  if (u.has_passive(mv_collision_scale)) {
    // Starting from 0, the largest value and the lowest negative one count, not the sum of the
    // entries. Values 0.5, 0.2 and -0.3 give the factor 1 + 0.5 - 0.3 = 1.2.
    float lowest = 0.0f;
    float highest = 0.0f;
    for (const auto& [row, count] : u.passive_entries(mv_collision_scale)) {
      if (!row) continue;
      lowest = std::min(lowest, row->value);
      highest = std::max(highest, row->value);
    }
    damage *= static_cast<double>(1.0f + lowest + highest);
  }
  // With a ratio of 0.05, 130 maximum HP give 6.5 and so 6 damage; 10 maximum HP give 0.5, which
  // floors to 0 and is raised to 1. The lower bound also covers a factor that falls to 0 or below.
  const std::int32_t amount = std::max(saturate_to_int32(std::floor(damage)), 1);

  // HP above the maximum do not cushion the blow: 120 of 100 HP and 5 damage leave 95.
  const double before = std::min(u.hp(), u.max_hp());
  u.set_hp(before - amount, false);
  const bool fell = u.hp() < 1.0;
  if (fell) {
    // Without a user the fall counts as caused by the other side. The cue goes to the target's own
    // record when the serial matches, otherwise to the collision record made last, and is dropped
    // when there is neither.
    const bool same_side = use.user && is_party(u) == is_party(*use.user);
    if (effect_common::heavy(u)) {
      std::vector<std::int32_t>* cues = nullptr;
      if (use.subject && use.subject->serial == u.serial)
        cues = &use.subject->voices;
      else if (auto* p = dynamic_cast<act::pileup_t*>(use.last))
        cues = &p->voices;
      if (cues) cues->push_back(same_side ? 16 : 17);
    }
    // The shared pointer keeps the felled unit reachable, so that the next push of this use can
    // stand it up again as an obstacle.
    if (use.fallen) use.fallen->try_emplace(u.serial, std::static_pointer_cast<unit::unit_t>(u.shared_from_this()));
  }
  text_args_t text = effect_common::named_line(mv_damage_text, u);
  text.set_num(amount);
  collision_line(use.order, text);

  auto record = std::make_unique<act::crash_record_t>();
  record->before = before;
  record->after = u.hp();
  record->max = u.max_hp();
  // Stored as a negative change and in full, even if fewer HP were left: 3 HP and 6 damage still
  // give -6.
  record->amount = -static_cast<double>(amount);
  record->danger = u.in_danger() ? 1 : 0;
  record->serial = u.serial;
  record->kind_flags = crash_kind_flags(u);
  // Both areas are the present one, because the push is over by the time the damage is worked out.
  // Where a chained unit came from is kept in its pileup record.
  record->area_before = u.area;
  record->area_after = u.area;
  record->facing = facing;
  record->defeat = fell ? 1 : 0;
  record->stops = pushing && wall;

  // The blow may shake a condition off, as a hit does.
  const std::vector<std::int32_t> ids_before = effect_common::condition_ids_of(u);
  // The cure stands first in the condition so that it happens without an order too; just the
  // reports need one. The ids are read beforehand because the cure changes them.
  if (cure_struck_unit(u) && use.order) {
    push_unit_change(*use.order, u, ids_before, effect_common::condition_ids_of(u));
    push_actor_condition_so(use.order->suborders, u.serial, effect_common::condition_ids_of(u), {}, true);
  }
  return record;
}

// ---- walk ----

bool walk_t::global_before_compute(status_list_t&) {
  if (refuse_held_user(*this)) return false;
  unit::unit_t& me = *user->unit;
  system_t* world = me.system;
  if (!world) return false;
  const point_t d = stratum::dir_offset(me.dir);
  const point_t start = me.cell();
  // A p0 of 0 or less gives no steps, so stop equals start and the walk is refused at the end.
  const std::int32_t steps = clamped_count(effect_common::param(*record, 0));

  point_t stop = start;
  // First plan: go straight on in the user's own passability mode, moving nobody.
  for (std::int32_t n = 0; n < steps && is_area_free_at(me, own_pass_mode(me), cell_step(stop, d)); ++n) stop = cell_step(stop, d);
  // Any other listed unit counts here, standing or not. The loop after this steps back until the
  // end cell is clear of units or the start is reached, so the first plan does not end on top of
  // somebody.
  const auto occupied = [&](point_t p) {
    const rect_t at = area_at(me, p);
    for (const auto& [key, object] : world->units) {
      const auto* v = dynamic_cast<const unit::unit_t*>(object.get());
      if (v && v != &me && overlaps(v->area, at)) return true;
    }
    return false;
  };
  while (!(stop == start) && occupied(stop)) stop = cell_back(stop, d);

  // Taken before the second plan moves anyone. It serves to tell who was displaced and to put the
  // party back.
  std::map<std::uint32_t, std::pair<unit_ptr, point_t>> party;
  for (const auto& [key, object] : world->units)
    if (auto v = std::dynamic_pointer_cast<unit::unit_t>(object); v && is_party(*v))
      party.emplace(v->serial, std::make_pair(v, v->cell()));

  // Second plan: step by step on the live grid, changing places with a standing unit in the way.
  // With the user at 0, another unit at 1 and three steps along x, the other goes to 0 and the
  // user on to 1, 2 and 3.
  for (std::int32_t n = 0; n < steps; ++n) {
    const point_t next = cell_step(me.cell(), d);
    if (is_area_free_at(me, 3, next)) {
      me.move_to(next);
      continue;
    }
    unit_ptr other;
    const rect_t next_cell{next.x, next.y, next.x + 1, next.y + 1};
    for (const auto& [key, object] : world->units) {
      auto v = std::dynamic_pointer_cast<unit::unit_t>(object);
      if (v && v.get() != &me && unit_stands(*v) && overlaps(v->area, next_cell)) {
        other = std::move(v);
        break;
      }
    }
    if (!other) break;
    const point_t own = me.cell();
    const point_t theirs = other->cell();
    // The other unit leaves first so that the free test of the next cell no longer meets it. If
    // the cell is still not free, it goes back and the walk ends there.
    other->move_to(own);
    if (is_area_free_at(me, 3, next)) {
      me.move_to(next);
      continue;
    }
    other->move_to(theirs);
    break;
  }

  auto walk = std::make_unique<walk_record_t>();
  // The second plan has to get strictly farther. At equal distance the first one stands and no
  // companion is displaced.
  if (effect_common::chebyshev(start, me.cell()) > effect_common::chebyshev(start, stop)) {
    stop = me.cell();
    // Has to run before the party is put back, as it compares the present cells with the
    // remembered ones.
    for (const auto& [serial, entry] : party)
      if (!is_player(*entry.first) && !(entry.first->cell() == entry.second))
        walk->moves.emplace(serial, entry.first->cell());
  }
  for (const auto& [serial, entry] : party) entry.first->move_to(entry.second);

  if (stop == start) return false;
  // The walk keeps to one direction, so the Chebyshev distance is its number of steps: from (0, 0)
  // to (3, 3) it is 3.
  walk->distance = effect_common::chebyshev(start, stop);
  walk->planned = 1;
  walk->start = start;
  user->marks = std::move(walk);
  return true;
}

void execute_walk(unit::unit_t& me, const walk_record_t& walk) {
  const point_t d = stratum::dir_offset(me.dir);
  // The end cell is rebuilt from the record, not from where the user stands now: start (2, 5),
  // offset (1, 0) and distance 3 give (5, 5). The facing must therefore still be the one the walk
  // was planned with.
  me.move_to({walk.start.x + d.x * walk.distance, walk.start.y + d.y * walk.distance});
  push_changed_unit(std::static_pointer_cast<unit::unit_t>(me.shared_from_this()));
  if (!me.system) return;
  // The record holds serials and no pointers, so a companion that can no longer be looked up is
  // left out.
  for (const auto& [serial, cell] : walk.moves)
    if (const auto u = me.system->unit_by_serial(serial)) {
      u->move_to(cell);
      push_changed_unit(u);
    }
}

// ---- dash ----

bool dash_t::global_before_compute(status_list_t& targets) {
  // The return value says whether there are targets and nothing about the dash: a held or blocked
  // user does not cancel the rest of the use.
  if (refuse_held_user(*this)) return !targets.empty();
  unit::unit_t& me = *user->unit;
  const point_t d = stratum::dir_offset(me.dir);
  const std::int32_t steps = clamped_count(effect_common::param(*record, 0));
  point_t cell = me.cell();
  for (std::int32_t n = 0; n < steps; ++n) {
    const point_t next = cell_step(cell, d);
    // Entering the order's origin area ends the dash; the cells gained before it are kept.
    if (order && overlaps(area_at(me, next), order->origin_area)) break;
    if (!is_area_free_at(me, own_pass_mode(me), next)) break;
    cell = next;
  }
  if (cell == me.cell()) return !targets.empty();

  me.move_to(cell);
  push_changed_unit(std::static_pointer_cast<unit::unit_t>(me.shared_from_this()));
  if (order) {
    order->dash_area = me.area;
    // dash_area is set for any dash that moved, but the suborder is made just when p1 is not 0.
    if (effect_common::param(*record, 1) != 0) {
      auto dash = std::make_unique<act::dash_actor_t>();
      dash->carried = static_cast<std::int32_t>(me.serial);
      dash->dir = me.dir;
      dash->x = cell.x;
      dash->y = cell.y;
      dash->follow_camera = is_player(me);
      dash->serial = me.serial;
      order->suborders.push_back(std::move(dash));
    }
  }
  // Runs after the user has moved, so that a unit tied to it by a hold can follow to the new
  // place.
  follow_holder(me, [](unit::unit_t& held, const rect_t&) {
    push_changed_unit(std::static_pointer_cast<unit::unit_t>(held.shared_from_this()));
  });
  if (is_player(me) && me.system) {
    std::vector<unit_ptr> in_the_way;
    for (const auto& [key, object] : me.system->units)
      if (auto v = std::dynamic_pointer_cast<unit::unit_t>(object);
          v && v.get() != &me && unit_stands(*v) && v->cell() == cell)
        in_the_way.push_back(std::move(v));
    for (const unit_ptr& v : in_the_way) {
      point_t q = v->cell();
      // Goes back against the dash and takes the first free cell, passing over those that are not.
      // Landing at x = 5 with p0 = 3 along x tries 4, 3 and 2. With none free the unit stays where
      // it is.
      for (std::int32_t n = 0; n < steps; ++n) {
        q = cell_back(q, d);
        if (!is_area_free(*v, 2, area_at(*v, q))) continue;
        v->move_to(q);
        push_changed_unit(v);
        if (order) {
          auto step = std::make_unique<act::move_actor_t>();
          step->serial = v->serial;
          step->dir = v->dir;
          step->x = q.x;
          step->y = q.y;
          order->suborders.push_back(std::move(step));
        }
        break;
      }
    }
  }
  return !targets.empty();
}

// ---- knock-back ----

void knockback_t::global_after_compute(status_list_t& targets, std::int32_t) {
  if (!order) return;
  fallen_units_t fallen;
  // Targets that the hit itself felled are obstacles for the pushes from the start;
  // collision_damage adds those felled later.
  for (unit_status_t* t : targets)
    if (t && t->unit && !unit_stands(*t->unit)) fallen.emplace(t->unit->serial, t->unit);

  std::vector<std::pair<unit_ptr, act::subject_t*>> noted;
  for (unit_status_t* t : targets) {
    if (!t || !t->unit) continue;
    act::subject_t* subject = nullptr;
    // Searched from the back, so the latest record is taken if the unit has several.
    for (auto it = order->targets.rbegin(); it != order->targets.rend(); ++it)
      if (it->serial == t->unit->serial) {
        subject = &*it;
        break;
      }
    if (!subject) continue;
    // Noted before the tests below, so the turn by p2 at the end also reaches targets that were
    // not pushed.
    noted.emplace_back(t->unit, subject);
    unit::unit_t& target = *t->unit;
    if (subject->hits < hit_hit || effect_common::unaffected(target) || is_held(target) || target.has_passive(mv_cannot_be_pushed) ||
        already_crashed(*order, target.serial))
      continue;

    // Held targets were skipped above, so a holder turns up here just for a target whose own hug
    // is set. The hold condition goes before the push moves the two apart.
    if (const unit_ptr holder = unit::lock_holder(target.hug)) {
      const std::vector<std::int32_t> before = effect_common::condition_ids_of(*holder);
      if (holder->remove_condition(mv_hold_condition).changed)
        push_unit_change(*order, *holder, before, effect_common::condition_ids_of(*holder));
    }

    // A fresh state for this target, while the fallen map carries over from target to target.
    push_state_t state;
    const std::int32_t direction = push_simulation(t->unit, *record, *user->unit, state, fallen);
    // The pushed unit looks back against the push: direction 6 gives (6 + 4) % 8 = 2. Coinciding
    // centres give 3.
    const std::int32_t facing = direction < 0 ? 3 : (direction + 4) % 8;
    collision_line(order, effect_common::named_line(is_party(target) ? mv_party_pushed_text : mv_other_pushed_text, target));
    subject->area_after = target.area;
    subject->turn_dir = facing;
    push_changed_unit(t->unit);

    std::vector<unit_ptr> chain;
    for (const unit_ptr& v : state.involved)
      if (v != t->unit) chain.push_back(v);
    const stratum::float_point_t centre = stratum::rect_centre(target.area);
    // Measured from where the target ended. Squared distances are enough to sort by, and the
    // stable sort leaves equally distant units in the order they joined.
    const auto distance2 = [centre](const unit_ptr& v) {
      const stratum::float_point_t c = stratum::rect_centre(v->area);
      return (c.x - centre.x) * (c.x - centre.x) + (c.y - centre.y) * (c.y - centre.y);
    };
    std::stable_sort(chain.begin(), chain.end(),
                     [&](const unit_ptr& a, const unit_ptr& b) { return distance2(a) < distance2(b); });

    collision_use_t use{order, user->unit.get(), &fallen, subject, nullptr};
    unit_ptr prev = t->unit;
    act::pre_subject_t* prev_record = subject;
    std::shared_ptr<act::pileup_t> prev_pileup;
    // Points to the slot the next chain record goes into, first the subject's and then the one in
    // the last pileup, so the list grows without a special case for its head.
    std::shared_ptr<act::pileup_t>* link = &subject->next;
    std::int32_t index = 0;
    for (const unit_ptr& v : chain) {
      v->dir = facing;
      push_changed_unit(v);
      const auto start = state.start_areas.find(v->serial);
      // The unit has already been moved, so the area it came from has to be read from the
      // simulation's state.
      const rect_t before = start != state.start_areas.end() ? start->second.second : v->area;
      auto pileup = std::make_shared<act::pileup_t>(*v, ++index, before, v->area, effect_common::heavy(*v) ? 12 : 0);
      pileup->no_voice = v->find_condition(mv_mute_condition);
      *link = pileup;
      // Set before the damage calls, as collision_damage puts the cue of a fallen unit there when
      // it is not the target.
      use.last = pileup.get();
      collision_line(order, effect_common::named_line(mv_collided_text, *v));
      // The unit behind is hurt for running into v, then v for being struck. With target A and
      // chain B, C the blows fall on A, B, B and C, so a unit in the middle is hurt twice.
      auto pushing = collision_damage(use, *prev, true, false, facing);
      if (pushing && prev_pileup) pushing->pileup = prev_pileup;
      keep_pushing_record(*prev_record, std::move(pushing));
      pileup->crash_record = collision_damage(use, *v, false, false, facing);
      if (pileup->crash_record) pileup->crash_record->pileup = pileup;
      collision_line(order, effect_common::named_line(mv_knocked_on_text, *v));
      prev = v;
      prev_record = pileup.get();
      prev_pileup = pileup;
      link = &pileup->next;
    }

    // prev is now the end of the chain, or the target itself if it met nobody, and its stop alone
    // is looked at.
    const auto stopped = state.walls.find(prev->serial);
    if (stopped != state.walls.end()) {
      if (stopped->second) {
        collision_line(order, effect_common::named_line(mv_collided_text, *stopped->second));
      } else {
        text_args_t text(mv_wall_text, 0);
        const bool party_record = (crash_kind_flags(*prev) & 0xFFu) != 0;
        text.set_narrow(text_args_t::unit, prev->display_name().c_str(), party_record ? L"[ff8000]" : L"[80ffff]");
        collision_line(order, text);
      }
      // Just the stopped unit is hurt. An unaffected unit that stopped it is named in the log and
      // takes nothing.
      auto record = collision_damage(use, *prev, true, true, facing);
      if (record && prev_pileup) record->pileup = prev_pileup;
      keep_pushing_record(*prev_record, std::move(record));
    }
  }

  // Comes after the pushes, so this turn replaces the turn_dir they set.
  if (effect_common::param(*record, 2) != 0)
    for (auto& [u, subject] : noted) {
      u->dir = (u->dir + 4) % 8;
      subject->turn_dir = u->dir;
    }
}

// ---- the swap test ----

bool swap_allowed(const unit::unit_t& user, const unit::unit_t& target) {
  // A user of one cell is what the axis rule in swap_cells is built on, as it treats the user as a
  // single coordinate.
  return &user != &target && !cannot_act(target) && !is_held(user) && !is_held(target) &&
         is_adjacent_area(user.area, target.area) && user.size == 1;
}

swap_cells_t swap_cells(unit::unit_t& user, unit::unit_t& target) {
  swap_cells_t out;
  // Solves one axis by itself, with t1 exclusive. A target one cell wide simply trades places. For
  // a target on 5 and 6, a user at 4 goes to 6 and the target starts at 4; a user at 7 goes to 5
  // and the target starts at 6. A user within the target's span keeps its coordinate on this axis,
  // and so does the target.
  const auto axis = [](std::int32_t u0, std::int32_t t0, std::int32_t t1, std::int32_t& to_user,
                       std::int32_t& to_target) {
    if (t1 - t0 == 1) {
      to_user = t0;
      to_target = u0;
    } else if (u0 < t0) {
      to_user = t1 - 1;
      to_target = u0;
    } else if (t1 - 1 < u0) {
      to_user = t0;
      to_target = t0 + 1;
    } else {
      to_user = u0;
      to_target = t0;
    }
  };
  axis(user.area.x0, target.area.x0, target.area.x1, out.user.x, out.target.x);
  axis(user.area.y0, target.area.y0, target.area.y1, out.user.y, out.target.y);
  // Without a world the cells are returned but fits stays false.
  system_t* world = user.system ? user.system : target.system;
  if (!world) return out;

  // Both off the grid while the new cells are tested; put back on every exit.
  struct lifted_t {
    unit::unit_t& u;
    point_t was;
    explicit lifted_t(unit::unit_t& u) : u(u), was(u.cell()) { u.move_to({-100, -100}); }
    ~lifted_t() { u.move_to(was); }
    lifted_t(const lifted_t&) = delete;
    lifted_t& operator=(const lifted_t&) = delete;
  };
  // The new places overlap the old ones, so both units must be away before either place is tested.
  const lifted_t a(user);
  const lifted_t b(target);
  out.fits = can_place_at(*world, out.user, user.data_id(), user.size, 1, false) &&
             can_place_at(*world, out.target, target.data_id(), target.size, 1, false);
  return out;
}

// ---- the AI checks ----

std::int32_t knockback_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record,
                                std::int32_t) {
  // The check applies to users with party bit 1 that stand in a world; others are counted without
  // a trial push.
  if (!has_party_bit_1(user) || !user.system) return ai_counted;
  system_t& world = *user.system;
  push_state_t state;
  bool moved = false;
  // A trial on the live grid with no fallen units passed in: no damage, no log, and the start
  // areas serve to undo it.
  push_simulation(std::static_pointer_cast<unit::unit_t>(candidate.shared_from_this()), record, user, state, {},
                  &moved);
  std::int32_t result = ai_counted;
  // A push that moves nobody cannot take a target out of reach, so the player is not even looked
  // up.
  const auto player = moved ? world.active_player() : nullptr;
  if (player) {
    bool needs_reach = false;
    if (const data::condition_list_t* list = player->conditions())
      for (const auto& [kind, entry] : *list)
        if (const info::conditioninf_t* row = data::find_condition_row(entry.id); row && (row->flags & 0x80u)) {
          needs_reach = true;
          break;
        }
    if (!needs_reach)
      for (const auto& [key, object] : world.units)
        if (const auto* v = dynamic_cast<const unit::unit_t*>(object.get());
            v && has_party_bit_1(*v) && v->has_passive(131)) {
          needs_reach = true;
          break;
        }
    // The player is in the middle of a move of several steps.
    if (!needs_reach) needs_reach = has_main_continuation(world);
    // Stays null when no reason for needing reach was found, which skips the loop below.
    const info::skillinf_t* reach = needs_reach ? player->level_variant().row : nullptr;
    if (reach)
      for (const auto& [serial, entry] : state.start_areas) {
        const unit_ptr& u = entry.first;
        // Units that took part but ended where they began are not tested.
        if (!u || u->cell() == point_t{entry.second.x0, entry.second.y0}) continue;
        if (!can_reach_target(*player, *reach, *u)) {
          result = ai_spoiled;
          break;
        }
      }
  }
  // The search above breaks off instead of returning, so the units are put back on either result.
  // It has to come after the reach tests, which look at the pushed positions.
  state.put_back();
  return result;
}

std::int32_t swap_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t&, std::int32_t) {
  // The order matters: swap_cells lifts both units for its test and is not run for a pair that may
  // not swap.
  return swap_allowed(user, candidate) && swap_cells(user, candidate).fits ? ai_counted : ai_usable;
}

}  // namespace ostrel::battle::logic
