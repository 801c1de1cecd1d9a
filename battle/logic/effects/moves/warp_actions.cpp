/*
 * Moves units to new cells without a path, and tells the AI when such a move counts. The before
 * hook widens a target list that holds a party unit to the whole living party, and compute then
 * handles one target per call. A party unit first tries a cell beside a target that precedes it in
 * the order; failing that, a destination is chosen from floor objects, traps or nearby cells. Both
 * ways end in the same step, which moves the unit and records the result, so later targets work
 * from the positions earlier ones have already taken.
 */
#include "battle/logic/effects/moves/warp_actions.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/participants.h"
#include "battle/act/suborders.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/change_records.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/placement.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/unit/hug.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t warp_trap_kind = 4;
constexpr std::int32_t primary_object_kind = 2;

// A unit left with a fraction of a point, such as 0.4, counts as dead here.
bool alive(const unit::unit_t& u) { return u.hp() >= 1.0; }
std::int32_t width_of(const unit::unit_t& u) { return std::max(1, u.area.x1 - u.area.x0); }
stratum::point_t origin_of(const unit::unit_t& u) { return {u.area.x0, u.area.y0}; }

// The living members of the party other than the player, in serial order.
std::vector<std::shared_ptr<unit::unit_t>> party_members(system_t& world) {
  std::vector<std::shared_ptr<unit::unit_t>> list;
  for (const auto& [serial, object] : world.units)
    if (auto u = std::dynamic_pointer_cast<unit::unit_t>(object); u && is_party(*u) && !is_player(*u) && alive(*u))
      list.push_back(std::move(u));
  return list;
}

bool placeable(system_t& world, const unit::unit_t& u, stratum::point_t cell) {
  return can_place_at(world, cell, u.data_id(), width_of(u), 1, false);
}

// Units taken off the grid while a destination is searched, so that their
// cells count as free; every one goes back to its area when the guard ends,
// whichever way the search is left.
class lift_guard_t {
 public:
  // The area must be saved before it is overwritten. A null unit or one already lifted is ignored,
  // so callers need not check what they pass.
  void lift(const std::shared_ptr<unit::unit_t>& u) {
    if (!u || lifted_.count(u)) return;
    lifted_.emplace(u, u->area);
    const std::int32_t size = width_of(*u);
    // The parked area keeps the unit's width, so width_of gives the same answer while it is
    // lifted: width 1 becomes {-1, -1, 0, 0}.
    u->area = {-1, -1, size - 1, size - 1};
  }
  void restore() {
    for (auto& [u, area] : lifted_) u->area = area;
    lifted_.clear();
  }
  ~lift_guard_t() { restore(); }

 private:
  std::map<std::shared_ptr<unit::unit_t>, stratum::rect_t> lifted_;
};

// The first floor object of the primary kind, in serial order.
const unit::lower_t* primary_object(system_t& world) {
  // The scan keeps the smallest serial seen so far and does not rely on the order of the entries.
  // The result is null when the floor has no such object.
  const unit::lower_t* found = nullptr;
  world.cell_index.refresh();
  for (const auto& entry : world.cell_index.entries())
    if (entry.object && entry.object->data_kind() == primary_object_kind &&
        (!found || entry.object->serial < found->serial))
      found = entry.object.get();
  return found;
}

std::vector<stratum::point_t> warp_traps(system_t& world) {
  std::vector<stratum::point_t> cells;
  world.cell_index.refresh();
  for (const auto& entry : world.cell_index.entries())
    if (auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.object.get()); trap && trap->data_kind() == warp_trap_kind)
      cells.push_back(trap->lt);
  return cells;
}

bool by_row(const stratum::point_t& a, const stratum::point_t& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

}  // namespace

// The two passes ask for a distance above 6, then above 3. Distances 2, 5 and 8 keep only the 8; 2
// and 5 keep the 5 on the second pass; 2 and 3 fail both and stay. A lone cell is returned however
// near it is.
std::vector<stratum::point_t> prefer_distant(const std::vector<stratum::point_t>& cells, const stratum::rect_t& area) {
  if (cells.size() < 2) return cells;
  for (const std::int32_t n : {2, 1}) {
    std::vector<stratum::point_t> kept;
    for (const stratum::point_t& c : cells)
      if (area_distance({c.x, c.y, c.x + 1, c.y + 1}, area) > 3 * n) kept.push_back(c);
    if (!kept.empty()) return kept;
  }
  return cells;
}

// The test for zero comes before the draw, so an empty choice neither divides by zero nor advances
// the engine.
std::uint32_t warp_pick(Xorshift::xorshift_t<32>& engine, std::uint32_t n) { return n == 0 ? 0 : engine() % n; }

// ---- warp_t ----

bool warp_t::global_before_compute(status_list_t& targets) {
  const bool party_warped =
      std::any_of(targets.begin(), targets.end(), [](const unit_status_t* t) { return t && t->unit && is_party(*t->unit); });
  system_t* world = user && user->unit ? user->unit->system : nullptr;
  if (party_warped && world) {
    std::vector<std::shared_ptr<unit::unit_t>> members;
    // The player goes in ahead of the companions, and only if alive. Units already listed are
    // skipped below, so nobody is warped twice.
    if (auto player = world->active_player(); player && alive(*player)) members.push_back(player);
    for (auto& u : party_members(*world)) members.push_back(std::move(u));
    for (const auto& u : members) {
      const bool listed = std::any_of(targets.begin(), targets.end(), [&](const unit_status_t* t) { return t && t->unit == u; });
      if (!listed) add_target(targets, u);
    }
  }
  // With no living target the hook reports false; dead or null entries do not count.
  return std::any_of(targets.begin(), targets.end(), [](const unit_status_t* t) { return t && t->unit && alive(*t->unit); });
}

stratum::point_t warp_t::choose_destination(unit_status_t& target) {
  unit::unit_t& u = *target.unit;
  system_t& world = *u.system;
  const stratum::point_t own = origin_of(u);
  // The destinations the warp names (none for p1 = 0: the unit then lands
  // by the placement search around itself), and those of them the distance
  // preference keeps.
  std::vector<stratum::point_t> found;
  const std::int32_t p1 = record_param(*record, 1);
  if (p1 == 1) {
    if (const unit::lower_t* object = primary_object(world)) found.push_back(object->lt);
  } else if (p1 == 2) {
    found = warp_traps(world);
  }
  // The distance preference narrows only the first attempt. The widening search below goes back to
  // the full list in found.
  const std::vector<stratum::point_t> sources = prefer_distant(found, u.area);

  std::vector<stratum::point_t> candidates;
  {
    // The guard lives only for this block, so the last-resort search after it sees the companions
    // on their real cells again.
    lift_guard_t lifted;
    if (is_player(u)) {
      // Companions and a unit the player holds must not block the player's landing cell, so they
      // are off the grid during the tests. Other warping units lift nobody.
      for (const auto& member : party_members(world)) lifted.lift(member);
      lifted.lift(unit::hug_t::lock_held(u.hug.hug));
    }
    for (const stratum::point_t& c : sources)
      if (c == own || placeable(world, u, c)) candidates.push_back(c);
    if (candidates.empty()) {
      // Blocked: the squares widen around every destination found, the
      // farther and the nearer alike.
      std::set<std::pair<std::int32_t, std::int32_t>> tested;
      bool own_tested = false;
      // The search stops after the first radius that yields a cell, but finishes that radius for
      // every centre. Around one centre, radius 1 tests 9 cells, radius 2 adds 16 and radius 3
      // adds 24, because cells already tested are skipped.
      for (std::int32_t r = 1; r <= 3 && candidates.empty(); ++r) {
        for (const stratum::point_t& centre : found)
          for (std::int32_t y = centre.y - r; y <= centre.y + r; ++y)
            for (std::int32_t x = centre.x - r; x <= centre.x + r; ++x) {
              if (!tested.emplace(x, y).second) continue;
              if (stratum::point_t{x, y} == own) own_tested = true;
              if (placeable(world, u, {x, y})) candidates.push_back({x, y});
            }
      }
      // Sorting by row makes the drawn index independent of the order in which the centres were
      // scanned.
      std::sort(candidates.begin(), candidates.end(), by_row);
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      // The unit's own cell is a last choice, used only when the squares reached it and nothing
      // else was free.
      if (candidates.empty() && own_tested) candidates.push_back(own);
    }
  }

  if (candidates.empty()) {
    // The first cell that takes the unit, within three cells of its area,
    // then within the area itself; else it stays.
    for (const std::int32_t grow : {3, 0}) {
      // For an area {10, 10, 11, 11} and a grow of 3, x and y run from 7 to 13, starting at (7, 7)
      // and going row by row.
      for (std::int32_t y = u.area.y0 - grow; y < u.area.y1 + grow; ++y)
        for (std::int32_t x = u.area.x0 - grow; x < u.area.x1 + grow; ++x)
          if (placeable(world, u, {x, y})) return {x, y};
    }
    return own;
  }
  // A single candidate is returned without a draw, so the run's generator advances only for a real
  // choice.
  if (candidates.size() == 1) return candidates.front();
  data::dungeon_record_t& run = data::dungeon_section().get_for_update();
  return candidates[warp_pick(run.warp_rng(), static_cast<std::uint32_t>(candidates.size()))];
}

void warp_t::warp_step(act::subject_t& subject, unit_status_t& target, stratum::point_t destination) {
  unit::unit_t& u = *target.unit;
  release_hold(order, u, -1);
  // A player already on the destination is not moved; only last_player_cell is reset.
  if (destination == origin_of(u) && is_player(u)) {
    if (u.system) u.system->last_player_cell = -1;
  } else {
    u.move_to(destination);
  }
  // The area is read after the move, so the subject records where the unit ended up.
  subject.area_after = u.area;
  push_changed_unit(target.unit);
  if (order) {
    unit_moves_t moves;
    follow_holder(u, [&](unit::unit_t& moved, const stratum::rect_t& old_area) {
      on_unit_moved(*order, moves, std::static_pointer_cast<unit::unit_t>(moved.shared_from_this()), old_area);
    });
    if (is_hostile(u)) {
      // Both suborders share one token. The marker is built first because it takes a copy, while
      // the discard is handed the token itself.
      auto token = std::make_shared<std::int32_t>(0);
      order->suborders.push_back(make_hide_marker(u.serial, token));
      order->suborders.push_back(std::make_unique<act::discard_object_t>(6, std::move(token)));
    }
  }
  if (use && use->aux2 != 0 && record_param(*record, 0) == 1) subject.voices.push_back(13);
}

bool warp_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!target.unit || !alive(*target.unit) || on_trap_cell(target) || !target.unit->system) return false;
  unit::unit_t& u = *target.unit;
  system_t& world = *u.system;
  if (is_player(u)) {
    if (auto* player = dynamic_cast<unit::player_unit_t*>(&u)) {
      pc_t& memory = player->get_pc();
      // This must run before the unit moves, since it reads the area being left. Serials of traps
      // there without ext go into the player's room marks, and the set is created on the first
      // one.
      world.cell_index.any_in_rect(u.area, [&](const cell_index_t::object_ptr& object) {
        if (auto* trap = dynamic_cast<unit::ltrap_t*>(object.get()); trap && !trap->ext) {
          if (!memory.room_marks) memory.room_marks = std::make_unique<std::set<std::int32_t>>();
          memory.room_marks->insert(static_cast<std::int32_t>(trap->serial));
        }
        return false;
      });
    }
  }

  if (is_party(u) && order) {
    // Each party member lands beside one warped before it.
    auto own = std::find_if(order->targets.begin(), order->targets.end(),
                            [&](const act::subject_t& s) { return s.serial == u.serial; });
    const auto player = world.active_player();
    const stratum::point_t near{player ? player->area.x0 : stratum::none, player ? player->area.y0 : stratum::none};
    const bool near_set = player && near.x != stratum::none;
    placement_t request{false, 1, width_of(u), u.data_id(), &world};
    // The opposite of the facing: 1 gives 5 and 6 gives 2. A facing outside 0 to 7 gives 9.
    const std::uint32_t behind = u.dir >= 0 && u.dir <= 7 ? static_cast<std::uint32_t>((u.dir + 4) % 8) : 9u;
    // The walk goes backwards from the unit's own entry, so the closest preceding target is tried
    // first. Entries with an empty low flag byte, without a unit or without room nearby are passed
    // over. If none serves, the unit chooses a destination like any other target.
    while (own != order->targets.begin()) {
      --own;
      if (!(own->kind_flags & 0xFFu)) continue;
      const auto found = world.units.find(static_cast<std::int32_t>(own->serial));
      auto earlier = found == world.units.end() ? nullptr : std::dynamic_pointer_cast<unit::unit_t>(found->second);
      if (!earlier) continue;
      const place_result_t place =
          find_place_near(origin_of(*earlier), behind, request, 0, near_set ? &near : nullptr);
      if (!place.second) continue;
      warp_step(subject, target, place.first);
      return true;
    }
  }

  const stratum::point_t destination = choose_destination(target);
  warp_step(subject, target, destination);
  // Text 170 stands whenever someone else warps the target, even a hostile one. A unit warping
  // itself gets 196 or 270 for p0 of 2 or 3, unless the row's 0x02 bit is set; otherwise 169 if
  // hostile and 170 if not.
  std::int32_t text = 170;
  if (user->unit == target.unit) {
    const std::int32_t p0 = record_param(*record, 0);
    const bool generic = (row_field<std::uint8_t>(record, 0x55) & 0x02u) != 0;
    if (!generic && p0 == 2)
      text = 196;
    else if (!generic && p0 == 3)
      text = 270;
    else
      text = is_hostile(u) ? 169 : 170;
  }
  log_unit_line(order, text, u, 3);
  return true;
}

// ---- the AI's check ----

std::int32_t warp_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t&) {
  if (is_unaffected(candidate)) return ai_usable;
  const auto player = user.system ? user.system->active_player() : nullptr;
  if (is_party(user) == is_party(candidate)) {
    if (candidate.in_danger()) return ai_counted;
    // On the same side, a candidate out of danger counts only if both units have party bit 1 and
    // the player is in danger.
    if (!(has_party_bit_1(user) && has_party_bit_1(candidate))) return ai_usable;
    return player && player->in_danger() ? ai_counted : ai_usable;
  }
  // From here the two are on opposite sides. A user outside the party always gets ai_counted; for
  // a party user, certain conditions on a companion, or on a player not in danger, lower the
  // answer to ai_usable.
  if (!is_party(user)) return ai_counted;
  if (user.system)
    for (const auto& member : party_members(*user.system))
      if (member->find_condition(0x24000012) || member->find_condition(0x24000021)) return ai_usable;
  if (player && !player->in_danger())
    if (const data::condition_list_t* list = player->conditions())
      for (const auto& [kind, entry] : *list) {
        const info::conditioninf_t* row = fld_t<info::conditioninf_t>::instance().find(entry.id);
        if (row && (row_field<std::uint8_t>(row, 0x33) & 0x80u)) return ai_usable;
      }
  return ai_counted;
}

}  // namespace ostrel::battle::logic
