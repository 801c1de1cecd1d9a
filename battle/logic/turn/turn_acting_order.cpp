/*
 * Runs the AI turn of a single unit and sorts the units that wait to act in a phase.
 * phase_unit_turn picks the mode and calls ai_turn, which takes a position snapshot, lets the AI
 * think, turns the position changes into orders and writes the outcome into the AI memory and the
 * shared turn context. sort_acting_list picks a comparator by group, and strike_threat feeds the
 * one for enemies. The comparators remember answers by unit address, so each is built for one sort
 * and must not be kept once units have moved.
 */
#include "battle/logic/turn/turn_acting_order.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/stable_sort.h"
#include "battle/btSystem.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/area_geometry.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/rules.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"

namespace ostrel::battle::logic {

namespace {

// Gives -1 without a stratum model; the enemy order reads -1 as being in no room.
std::int32_t room_of_point(const system_t& world, stratum::point_t p) {
  return world.stratum.model ? world.stratum.model->room_of(stratum::to_grid_no(p)) : -1;
}

stratum::point_t top_left_of(const unit::unit_t& unit) { return {unit.area.x0, unit.area.y0}; }

// The differences are widened to 64 bits before they are squared, so distant cells cannot
// overflow. No root is taken, as only the order of distances matters: offsets 3 and 4 give 25.
std::int64_t squared_distance(stratum::point_t a, stratum::point_t b) {
  const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
  const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

std::int32_t ai_turn(turn_context_t& turn, const std::shared_ptr<unit::unit_t>& unit, std::int32_t mode,
                     std::int32_t step, bool allow_act, bool allow_move) {
  system_t& world = turn.world;
  turn.current_actor = unit;
  // An arriving valet replaces the unit as current actor only; the think call below still runs for
  // the unit itself.
  if (auto arrived = take_pending_valet(world, turn.orders)) turn.current_actor = arrived;
  // The snapshot has to come before the think call, because collect_moved_units finds the moves by
  // comparing with it.
  turn.snapshot.take(world);
  // Only a unit with party bit 0x02 is forced, and only until a turn with a nonzero result clears
  // enemy_reacted.
  const bool force = turn.enemy_reacted && (party_byte(*unit) & 0x02u) != 0;
  const std::int32_t r = world.rules.ai->think_npc(
      {turn.orders, &turn.action, *unit, mode, turn.player.get(), step, allow_act, allow_move, force});
  if (r != 0) {
    turn.enemy_reacted = false;
    ai_t* ai = ai_memory(*unit);
    if (r < 0) {
      if (ai) ai->turn_used = ai->held = true;
    } else {
      turn.last_actor = turn.current_actor;
      if (ai) ai->acted = true;
    }
    if (ai) ai->hit_flags = 0;
    // A pass counts as a turn too, so both signs of the result keep the unit out of later acting
    // lists; with 0 it can be listed again.
    turn.acted.insert(unit->serial);
  }
  const moved_units_t moved = collect_moved_units(turn.snapshot);
  bool player_moved = false;
  if (!moved.empty()) {
    for (const auto& [serial, entry] : moved)
      if (is_player(*entry.unit)) player_moved = true;
    // With a use order present the moves are tied to that order, otherwise they go into the plain
    // order list. The result then sets the player's update: -1 makes it owed, 1 settles it, and
    // other values leave it as it was.
    const std::int32_t emitted = turn.action ? emit_moves_of_use(world, *turn.action, turn.orders, moved, false)
                                             : emit_moves(world, turn.orders, moved, false);
    if (emitted == -1) turn.player_update = -1;
    if (emitted == 1) turn.player_update = 0;
  }
  const auto player = world.active_player();
  // An owed update is settled here only after a unit has acted. After a pass or an empty turn it
  // stays -1 for a later turn or for the end of the whole turn.
  if (r > 0 && turn.player_update == -1 && player) {
    const stratum::grid_no cell = stratum::to_grid_no(top_left_of(*player));
    if (turn.action)
      update_player_after_use(*turn.action, *player, cell, player->pass_limit(), false, true);
    else
      update_player_after_step(turn.orders, *player, cell, player->pass_limit(), false, true);
    turn.player_update = 0;
  }
  if (player_moved && player) {
    const stratum::grid_no cell = stratum::to_grid_no(top_left_of(*player));
    // A trap stops the turn only when the player's cell differs from last_player_cell, so being
    // moved back to that cell does not count.
    if (static_cast<std::int32_t>(cell) != world.last_player_cell &&
        world.cell_index.any_in(player->area, [](const std::shared_ptr<unit::object_t>& object) {
          return dynamic_cast<const unit::ltrap_t*>(object.get()) != nullptr;
        }))
      turn.stop = true;
  }
  return r;
}

phase_turn_t phase_unit_turn(turn_context_t& turn, const std::shared_ptr<unit::unit_t>& unit, std::int32_t group,
                             std::int32_t step, bool allow_act) {
  std::int32_t mode = 0;
  if (group == 1 || group == 3)
    mode = 2;
  else if (unit->passive_27_state() != 0)
    mode = 1;
  phase_turn_t out;
  out.result = ai_turn(turn, unit, mode, step, allow_act, true);
  out.added = turn.orders.size() > turn.walk_start;
  return out;
}

bool extra_action_filter(std::vector<std::weak_ptr<unit::unit_t>>& second_chance,
                         const std::shared_ptr<unit::unit_t>& unit) {
  const std::int32_t state = unit->passive_27_state();
  if (state < 0) second_chance.push_back(unit);
  return state > 0;
}

std::int32_t strike_threat(system_t& world, const unit::unit_t& unit) {
  // The reach is placed once, and only the units whose area meets its
  // bounding box are asked: a unit outside it cannot stand on a reach cell.
  const offset_list_t cells = reach_cells_of(unit);
  // The box below starts from the first cell, so an empty reach has to leave before it.
  if (cells.empty()) return 0;
  stratum::rect_t box{cells.front().x, cells.front().y, cells.front().x, cells.front().y};
  for (const stratum::point_t& c : cells) {
    box.x0 = std::min(box.x0, c.x);
    box.y0 = std::min(box.y0, c.y);
    box.x1 = std::max(box.x1, c.x);
    box.y1 = std::max(box.y1, c.y);
  }
  const auto within = [&box](const unit::unit_t& u) {
    // Unit areas exclude x1 and y1 while the box includes its edges, hence the mixed comparisons.
    // With a box from x 3 to 5, an area from 5 to 6 meets it, but one from 6 to 7 or from 2 to 3
    // does not.
    return u.area.x0 <= box.x1 && box.x0 < u.area.x1 && u.area.y0 <= box.y1 && box.y0 < u.area.y1;
  };
  const auto strikes = [&](const unit::unit_t& target) {
    return within(target) && is_target_in_cells(unit, target, 2, true, cells);
  };
  const auto player = world.active_player();
  if (player && player.get() != &unit && strikes(*player)) return 1;
  for (const unit_map_t::entry_t& listed : world.units.list()) {
    const auto* other = listed.unit;
    if (!other || other == &unit || other == player.get()) continue;
    if (strikes(*other)) return 1;
  }
  return 0;
}

valet_before::valet_before(system_t& world, const std::shared_ptr<unit::unit_t>& player)
    : world_(world), player_(player) {}

// The answer is found by scanning the units for an equal top left corner and is then remembered,
// so repeated comparisons of a unit cost one look-up.
bool valet_before::stacked(const unit::unit_t& unit) {
  const auto found = stacked_.find(&unit);
  if (found != stacked_.end()) return found->second;
  bool answer = player_ && player_.get() != &unit && top_left_of(*player_) == top_left_of(unit);
  for (const unit_map_t::entry_t& listed : world_.units.list()) {
    if (answer) break;
    const auto* other = listed.unit;
    answer = other && other != &unit && top_left_of(*other) == top_left_of(unit);
  }
  stacked_.emplace(&unit, answer);
  return answer;
}

bool valet_before::operator()(const std::weak_ptr<unit::unit_t>& wa, const std::weak_ptr<unit::unit_t>& wb) {
  const auto a = wa.lock();
  const auto b = wb.lock();
  // A unit still present goes before one that is gone, and two gone units are equal.
  if (!a || !b) return a && !b;
  if ((party_byte(*a) & 0x02u) == 0 || (party_byte(*b) & 0x02u) == 0) return false;
  const bool sa = stacked(*a);
  const bool sb = stacked(*b);
  if (sa != sb) return sa;
  // The player gets rank -1 and so leads its class; a unit without an act-order entry gets INT_MAX
  // and comes last among those not held back. Player, rank 3 and a held back rank 1 are sorted in
  // just that order.
  const auto pair_of = [this](const unit::unit_t& u) -> std::pair<std::int64_t, bool> {
    if (is_player(u)) return {-1, false};
    const auto it = world_.unit_order_map.find(static_cast<std::int32_t>(u.serial));
    if (is_party(u) && it != world_.unit_order_map.end()) return {it->second.number, it->second.held_back};
    return {INT_MAX, false};
  };
  const auto pa = pair_of(*a);
  const auto pb = pair_of(*b);
  if (pa.second != pb.second) return !pa.second;
  return pa.first < pb.first;
}

enemy_before::enemy_before(system_t& world, const std::shared_ptr<unit::unit_t>& player)
    : world_(world), player_(player) {
  if (player_) {
    player_cell_ = top_left_of(*player_);
    player_room_ = room_of_point(world_, player_cell_);
  }
}

std::int32_t enemy_before::threat(const unit::unit_t& unit) {
  const auto found = threat_.find(&unit);
  if (found != threat_.end()) return found->second;
  const std::int32_t value = strike_threat(world_, unit);
  threat_.emplace(&unit, value);
  return value;
}

std::int64_t enemy_before::nearest_other(const unit::unit_t& unit) {
  const auto found = nearest_.find(&unit);
  if (found != nearest_.end()) return found->second;
  // INT_MAX remains when there is no other unit, which puts a lone unit behind at equal player
  // distance.
  std::int64_t best = INT_MAX;
  for (const unit_map_t::entry_t& listed : world_.units.list()) {
    const auto* other = listed.unit;
    if (!other || other == &unit) continue;
    const std::int64_t d = squared_distance(top_left_of(unit), top_left_of(*other));
    if (d < best) best = d;
  }
  nearest_.emplace(&unit, best);
  return best;
}

enemy_before::key_t enemy_before::key_of(unit::unit_t* unit) const {
  key_t key;
  // The default key has a null unit, which the comparison sorts to the end.
  if (!unit) return key;
  key.unit = unit;
  key.hostile = hostile_byte(*unit);
  key.kind = unit->data_kind();
  key.room = room_of_point(world_, top_left_of(*unit));
  if (player_) key.player_distance = squared_distance(top_left_of(*unit), player_cell_);
  key.area = unit->area;
  // Two units can be plainly apart only if their values share a bit: 3 for hostile byte 0 goes
  // with both 1 and 2, while 1 and 2 share none because bit 0 alone already decides their order.
  if (key.kind != 1 || !player_) key.apart_sides = key.hostile == 0 ? 3 : (key.hostile & 0x01u) != 0 ? 1 : 2;
  return key;
}

bool enemy_before::operator()(const std::weak_ptr<unit::unit_t>& wa, const std::weak_ptr<unit::unit_t>& wb) {
  const auto a = wa.lock();
  const auto b = wb.lock();
  return (*this)(key_of(a.get()), key_of(b.get()));
}

bool enemy_before::operator()(const key_t& ka, const key_t& kb) {
  const unit::unit_t* a = ka.unit;
  const unit::unit_t* b = kb.unit;
  if (!a || !b) return a && !b;
  const std::uint8_t ha = ka.hostile;
  const std::uint8_t hb = kb.hostile;
  // Bytes 1 and 2 differ in bit 0, so the unit with 1 goes first. If either byte is 0 this test is
  // passed over.
  if (ha != 0 && hb != 0 && ((ha ^ hb) & 0x01u) != 0) return (ha & 0x01u) != 0;
  if (ka.kind != kb.kind) return ka.kind < kb.kind;
  if (is_adjacent_area(a->area, b->area)) {
    const std::int32_t ra = ka.room;
    const std::int32_t rb = kb.room;
    if (player_room_ != -1 && ra == player_room_ && rb == player_room_) {
      const std::int32_t ta = threat(*a);
      const std::int32_t tb = threat(*b);
      // Equal threats of 1 end the comparison as a tie; only when both are 0 does the distance
      // below get its say.
      if (ta != 0 || tb != 0) return ta > tb;
    } else if (ra == -1 && rb == -1 && a->dir == b->dir) {
      const stratum::point_t pa = top_left_of(*a);
      const stratum::point_t pb = top_left_of(*b);
      // The unit ahead is the one further along the facing: smaller y for 0, larger x for 2,
      // larger y for 4, smaller x for 6. Other facings, or equal coordinates, fall through to the
      // distance.
      switch (a->dir) {
        case 0:
          if (pa.y != pb.y) return pa.y < pb.y;
          break;
        case 2:
          if (pa.x != pb.x) return pa.x > pb.x;
          break;
        case 4:
          if (pa.y != pb.y) return pa.y > pb.y;
          break;
        case 6:
          if (pa.x != pb.x) return pa.x < pb.x;
          break;
        default:
          break;
      }
    }
  }
  // Units of other kinds stay in their list order here, as the sort is stable.
  if (ka.kind != 1 || !player_) return false;
  if (ka.player_distance != kb.player_distance) return ka.player_distance < kb.player_distance;
  return nearest_other(*a) < nearest_other(*b);
}

void sort_acting_list(std::vector<std::weak_ptr<unit::unit_t>>& list, std::int32_t group, system_t& world,
                      const std::shared_ptr<unit::unit_t>& player) {
  if (list.size() < 2) return;
  if (group < 2) {
    bounded_stable_sort(list, valet_before(world, player));
    return;
  }
  // The enemies are sorted by their keys, each unit locked and read once
  // instead of at every comparison; the comparisons answer as on the list.
  // The sort moves the keys' places alone: the same merges over the same
  // keys ask the same comparisons and give the same order.
  // A unit that could be locked has other owners, which nothing during the
  // sort lets go (the comparisons only read): its pointer is kept alone.
  enemy_before before(world, player);
  std::vector<enemy_before::key_t> keys;
  keys.reserve(list.size());
  std::vector<std::uint32_t> order;
  order.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    keys.push_back(before.key_of(list[i].lock().get()));
    order.push_back(static_cast<std::uint32_t>(i));
  }
  bounded_stable_sort(order, [&before, &keys](std::uint32_t a, std::uint32_t b) {
    // The cheap test runs first and spares the full comparison, which may have to work out a
    // strike threat, for pairs it would call equal anyway.
    return !before.plainly_apart(keys[a], keys[b]) && before(keys[a], keys[b]);
  });
  std::vector<std::weak_ptr<unit::unit_t>> sorted;
  sorted.reserve(list.size());
  // The order holds each index once, so no list entry is moved from twice.
  for (const std::uint32_t at : order) sorted.push_back(std::move(list[at]));
  list = std::move(sorted);
}

}  // namespace ostrel::battle::logic
