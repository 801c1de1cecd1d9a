// The battle world's unit registry: the queries through which the battle
// finds its units, and the walks over the act order that stay safe while
// units die during a walk.
#include <algorithm>

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/info_records.h"

namespace ostrel::battle {

namespace {

// Answers the battle's questions about its units from the unit list, the act order, the valet ids
// and the cell index. The act order holds weak pointers, so its queries lock each entry before
// use, and the shared counter acting_walks tells a walk whether it may erase the expired ones. The
// active player comes from the unit list instead and is remembered weakly. The boss and marked
// cell lists are built on first use and then served unchanged for as long as their cache pointers
// stay set.
bool registry_alive(const unit::unit_t& u) { return u.hp() >= 1.0; }

// As unsigned, -1 becomes 0xFFFFFFFF and sorts behind the real cells. Sort and search must share
// this order.
bool unsigned_less(stratum::grid_no a, stratum::grid_no b) {
  return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
}

std::uint8_t row_flags70(const unit::unit_t& u) { return row_field<std::uint8_t>(u.data, 70); }

// Raises the walk counter for one walk; the walk that found it at 0 is the
// one that erases expired entries.
class acting_walk_t {
 public:
  // outermost_ is read before the counter rises: a first walk sees 0 and becomes outermost, while
  // one started inside it sees 1 and does not.
  explicit acting_walk_t(std::int32_t& walks) : walks_(walks), outermost_(walks == 0) { ++walks_; }
  ~acting_walk_t() { --walks_; }
  bool outermost() const { return outermost_; }

 private:
  std::int32_t& walks_;
  bool outermost_;
};

// Visits the acting units in key order until the visitor answers true.
template <class Visit>
void walk_acting(system_t& world, Visit visit) {
  acting_walk_t walk(world.acting_walks);
  for (auto it = world.acting_units.begin(); it != world.acting_units.end();) {
    // The lock keeps the unit alive for the whole visit, even if the visit drops its last other
    // owner.
    std::shared_ptr<unit::unit_t> u = it->second.lock();
    if (!u) {
      // An outer walk may be standing on this very entry, and erasing it would invalidate that
      // walk's iterator. An inner walk therefore steps over it.
      it = walk.outermost() ? world.acting_units.erase(it) : std::next(it);
      continue;
    }
    if (visit(u)) return;
    // The step comes after the visit, so a visitor that answers false must leave its own entry in
    // the map.
    ++it;
  }
}

}  // namespace

std::shared_ptr<unit::player_unit_t> system_t::active_player() {
  // The static cast is enough because the pointer stored below is already a player_unit_t.
  if (auto cached = active_player_cache.lock()) return std::static_pointer_cast<unit::player_unit_t>(cached);
  std::shared_ptr<unit::player_unit_t> player;
  for (const auto& [serial, object] : units) {
    const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
    if (u && (u->type & 0x01u) != 0) {
      player = std::dynamic_pointer_cast<unit::player_unit_t>(object);
      break;
    }
  }
  // Weak, so the cache does not prolong the player's life. When no player was found it stays empty
  // and the next call scans again.
  active_player_cache = player;
  return player;
}

std::int32_t system_t::active_player_serial() {
  const auto player = active_player();
  return player ? static_cast<std::int32_t>(player->serial) : 0;
}

bool system_t::unit_exists(std::int32_t valet_id, bool alive_only) const {
  if (valet_id == 0) return false;
  const auto it = valets_by_id.find(valet_id);
  if (it == valets_by_id.end()) return false;
  // Without alive_only a unit at 0 hp still counts for as long as something owns it.
  if (!alive_only) return !it->second.expired();
  const auto u = it->second.lock();
  return u && registry_alive(*u);
}

std::shared_ptr<unit::unit_t> system_t::find_unit(std::int32_t valet_id, bool alive_only) const {
  if (valet_id == 0) return nullptr;
  const auto it = valets_by_id.find(valet_id);
  if (it == valets_by_id.end()) return nullptr;
  auto u = it->second.lock();
  if (!u || (alive_only && !registry_alive(*u))) return nullptr;
  return u;
}

bool system_t::has_living_acting_unit() {
  bool found = false;
  // The assignment is also the answer to the walk, so it stops at the first hit. The test reads
  // hp_capped, not the hp that registry_alive uses; the two are not interchangeable here.
  walk_acting(*this, [&found](const std::shared_ptr<unit::unit_t>& u) { return found = u->hp_capped() >= 1.0; });
  return found;
}

void system_t::each_acting_unit(const std::function<void(const std::shared_ptr<unit::unit_t>&)>& function,
                                bool alive_only) {
  walk_acting(*this, [&](const std::shared_ptr<unit::unit_t>& u) {
    if (!alive_only || u->hp_capped() >= 1.0) function(u);
    // Answering false keeps the walk going to the end of the order.
    return false;
  });
}

bool system_t::any_unit_left(bool alive_only) {
  bool found = false;
  walk_acting(*this, [&](const std::shared_ptr<unit::unit_t>& u) { return found = !alive_only || registry_alive(*u); });
  return found;
}

std::int32_t system_t::count_alive_acting() {
  std::int32_t count = 0;
  walk_acting(*this, [&count](const std::shared_ptr<unit::unit_t>& u) {
    if (registry_alive(*u)) ++count;
    return false;
  });
  return count;
}

// The list follows the act order and owns its units, so a caller can go through it while units die
// or leave the map.
std::vector<std::shared_ptr<unit::npc_unit_t>> system_t::collect_acting_units() {
  std::vector<std::shared_ptr<unit::npc_unit_t>> result;
  walk_acting(*this, [&result](const std::shared_ptr<unit::unit_t>& u) {
    if (registry_alive(*u) && !u->has_passive(131))
      if (auto npc = std::dynamic_pointer_cast<unit::npc_unit_t>(u)) result.push_back(std::move(npc));
    return false;
  });
  return result;
}

std::shared_ptr<unit::unit_t> system_t::first_acting_unit(bool alive_only) {
  std::shared_ptr<unit::unit_t> result;
  walk_acting(*this, [&](const std::shared_ptr<unit::unit_t>& u) {
    if (alive_only && !registry_alive(*u)) return false;
    result = u;
    return true;
  });
  return result;
}

// The player is the fallback, asked for only when no acting unit has 1 hp or more.
std::shared_ptr<unit::unit_t> system_t::first_alive_or_player() {
  if (auto u = first_acting_unit(true)) return u;
  auto player = active_player();
  if (player && registry_alive(*player)) return player;
  return nullptr;
}

// Compares addresses, so a changed key does not matter. An expired entry locks to null and cannot
// match.
system_t::acting_iterator system_t::find_entry_of_unit(acting_iterator first, acting_iterator last,
                                                       const unit::unit_t& u) {
  for (; first != last; ++first)
    if (first->second.lock().get() == &u) return first;
  return last;
}

namespace {

// The entry of a unit: under its own key when that entry holds it, else by
// a scan; end when it is not in the map.
system_t::acting_iterator entry_of(system_t& world, const unit::unit_t& u) {
  if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&u)) {
    // The valet's key may have changed since it was filed, and another unit may sit under it. The
    // entry counts only if it holds this unit; otherwise the scan decides.
    const auto it = world.acting_units.find(act_key_t{valet->order, valet->held_back});
    if (it != world.acting_units.end() && it->second.lock().get() == &u) return it;
  }
  return world.find_entry_of_unit(world.acting_units.begin(), world.acting_units.end(), u);
}

}  // namespace

// A unit outside the act order has no successor and gives null. Expired entries are passed over
// but left in the map.
std::shared_ptr<unit::unit_t> system_t::next_acting_unit(const unit::unit_t& u, bool alive_only) {
  acting_walk_t walk(acting_walks);
  auto it = entry_of(*this, u);
  if (it == acting_units.end()) return nullptr;
  for (++it; it != acting_units.end(); ++it) {
    auto next = it->second.lock();
    if (next && (!alive_only || registry_alive(*next))) return next;
  }
  return nullptr;
}

std::shared_ptr<unit::unit_t> system_t::previous_acting_unit(const unit::unit_t& u, bool alive_only) {
  {
    acting_walk_t walk(acting_walks);
    auto it = entry_of(*this, u);
    // Standing at the beginning skips the loop, so a unit outside the act order goes straight to
    // the player.
    if (it == acting_units.end()) it = acting_units.begin();
    while (it != acting_units.begin()) {
      --it;
      auto previous = it->second.lock();
      if (previous && (!alive_only || registry_alive(*previous))) return previous;
    }
  }
  // The player stands before the first acting unit. With A, B, C in order and B at 0 hp, the
  // living unit before C is A, and the one before A is the player.
  auto player = active_player();
  if (player && (!alive_only || registry_alive(*player))) return player;
  return nullptr;
}

act_key_t system_t::act_order_key(const unit::unit_t& u) const {
  // Just the low byte counts: a type of 0x100 gives 0 here and takes the fallback key without a
  // look-up.
  const std::uint32_t flag_byte = u.type & 0xFFu;
  if ((flag_byte & 0x01u) != 0) return {0xFFFFFFFFu, false};
  if (flag_byte != 0) {
    if (const auto it = unit_order_map.find(static_cast<std::int32_t>(u.serial)); it != unit_order_map.end()) return it->second;
  }
  // Also the key of a unit whose serial has not been filed in unit_order_map.
  return {2147483647u, false};
}

const std::vector<stratum::grid_no>& system_t::boss_cells() {
  // A boss that moves after this does not change the list until the cache is emptied. The
  // reference handed out is good for just as long.
  if (!boss_cells_cache) {
    auto list = std::make_unique<std::vector<stratum::grid_no>>();
    for (const auto& [serial, object] : units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (u && (row_flags70(*u) & 0x02u) != 0) list->push_back(stratum::to_grid_no({u->x, u->y}));
    }
    std::sort(list->begin(), list->end());
    boss_cells_cache = std::move(list);
  }
  return *boss_cells_cache;
}

const std::vector<stratum::grid_no>& system_t::marked_cells() {
  if (!marked_cells_cache) {
    auto list = std::make_unique<std::vector<stratum::grid_no>>();
    for (const auto& entry : cell_index.entries())
      if (entry.object && entry.object->data_id() == 0x3F7) list->push_back(stratum::to_grid_no(entry.object->lt));
    // Ordered as the search compares them (unsigned), so a cell outside the
    // grid can never break the search.
    std::sort(list->begin(), list->end(), unsigned_less);
    marked_cells_cache = std::move(list);
  }
  return *marked_cells_cache;
}

// The upper edges are exclusive: x0=2, x1=4, y0=3, y1=4 tests (2,3) and (3,3). An empty rectangle
// gives false.
bool system_t::any_cell_marked(const stratum::rect_t& r) {
  const std::vector<stratum::grid_no>& list = marked_cells();
  // A cell outside the grid searches -1.
  auto holds = [&list](stratum::grid_no cell) { return std::binary_search(list.begin(), list.end(), cell, unsigned_less); };
  for (std::int32_t y = r.y0; y < r.y1; ++y)
    for (std::int32_t x = r.x0; x < r.x1; ++x)
      if (holds(stratum::to_grid_no({x, y}))) return true;
  return false;
}

std::vector<std::tuple<std::uint32_t, std::int32_t, std::int32_t>> system_t::player_event(std::int32_t kind) {
  const auto p = active_player();
  if (!p) return {};
  // Kinds 16 and 17 pass for a player below 1 hp, and kind 22 passes the mute condition below.
  // Each exception lifts its own test alone.
  if (kind != 16 && kind != 17 && !registry_alive(*p)) return {};
  if (kind != 22 && p->find_condition(unit::unit_t::condition_mute)) return {};
  if ((row_flags70(*p) & 0x20u) == 0 || !p->may_voice(kind)) return {};
  return {{static_cast<std::uint32_t>(p->data_id()), 0, kind}};
}

// The codes ending in 3, 5 and 7 win at once and end the search. Otherwise 0x80000002 beats
// 0x80000001 in either order, and among equals the later entry wins: codes 1, 2, 1 end with the 2.
// With no match the trap is null and the start record comes back unchanged.
pending_trap_t system_t::pending_trap_trigger(const trap_trigger_t& start) {
  constexpr auto exit_skip = static_cast<std::int32_t>(0x80000002u);
  pending_trap_t pick{nullptr, start};
  // Sets kind and state only; value and flag stay as the start record brought them.
  auto select = [&pick](const std::shared_ptr<unit::ltrap_t>& trap) {
    pick.trap = trap;
    pick.trigger.kind = 4;
    pick.trigger.state = trap->no;
  };
  for (const auto& entry : cell_index.entries()) {
    auto trap = std::dynamic_pointer_cast<unit::ltrap_t>(entry.object);
    if (!trap || !trap->data || row_field<std::int32_t>(trap->data, 20) != 2) continue;
    switch (static_cast<std::uint32_t>(trap->no)) {
      case 0x80000003u:
      case 0x80000005u:
      case 0x80000007u:
        select(trap);
        return pick;
      case 0x80000002u:
        select(trap);
        break;
      case 0x80000001u:
        // A pending skip outranks it.
        if (!(pick.trigger.kind == 4 && pick.trigger.state == exit_skip)) select(trap);
        break;
      default:
        break;
    }
  }
  return pick;
}

pending_trap_t system_t::pending_trap_trigger() { return pending_trap_trigger(trap_trigger_t{}); }

void system_t::alert_enemies() {
  for (const auto& [serial, object] : units)
    if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(object.get())) enemy->get_ai().alerted = true;
}

void system_t::show_unit(const unit::unit_t& u) { interface->container()->push(interface->show(u.serial, {})); }

}  // namespace ostrel::battle
