/*
 * Turns the movement of units into orders for the rest of the battle. A position snapshot is taken
 * before units act; collect_moved_units later compares it with the live corners and yields each
 * moved or newly added unit with its previous cell. emit_moves and emit_moves_of_use then walk
 * that result, npcs before the player, updating trails, contact state, room state and exit
 * memories before sight is worked out. The first writes everything to an order list, while the
 * second puts scope and sight into the suborders of a running action. Both share the player's
 * entry_cell holder, which records the sight scope in force between calls. Automatic pick-up of
 * items is turned into orders separately at the end.
 */
#include "battle/logic/range/range_order_scopes.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/context_stack.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/pick_up.h"
#include "battle/logic/range/range_sight.h"
#include "battle/logic/range/watched_units.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_chain.h"
#include "battle/unit/unit_memory.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t contact_object_id = 0x3F6;
// A bit of the floor's flags: with it set, update_contact counts a unit that has passive 79 as
// touching without searching the cells.
constexpr std::uint32_t every_unit_touches = 0x200;

// A unit that covers several cells is represented by its top left corner alone, so "the cell of a
// unit" means that corner throughout.
stratum::grid_no cell_of_unit(const unit::unit_t& unit) { return stratum::to_grid_no({unit.area.x0, unit.area.y0}); }
stratum::point_t top_left_corner(const unit::unit_t& unit) { return {unit.area.x0, unit.area.y0}; }
// The two numbers of a corner as one, for the walks that only compare them.
static_assert(sizeof(stratum::point_t) == sizeof(std::uint64_t) &&
              offsetof(stratum::rect_t, y0) == offsetof(stratum::rect_t, x0) + sizeof(std::int32_t));
// Copies both 32-bit coordinates into one integer through memcpy, which avoids an aliasing cast;
// the value is good for equality tests, not for ordering.
std::uint64_t corner_bits(const stratum::point_t& p) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &p, sizeof bits);
  return bits;
}
// Reads eight bytes starting at x0 and so takes in y0 as well, which holds because the assertion
// above fixes y0 directly behind x0.
std::uint64_t corner_bits(const unit::unit_t& unit) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &unit.area.x0, sizeof bits);
  return bits;
}

// Gives -1 without a floor model, the same value the callers test for as "in no room".
std::int32_t room_at(const system_t& world, stratum::grid_no cell) {
  return world.stratum.model ? world.stratum.model->room_of(cell) : -1;
}

// With the user the order belongs to the unit's actors and starts at once;
// without, it waits for the unit's queued nodes.
void aim_at(act::toppable_t& order, const unit::unit_t& unit, bool with_user) {
  target_order(order, with_user ? &unit : nullptr, unit);
}

// A unit's trail, renewed once per turn count: the first move of a counted
// turn that the trail was stamped for starts it again.
void push_trail(log_t& memory, std::uint32_t turn_count, stratum::grid_no cell, stratum::grid_no previous) {
  // Setting trail_turn to -1 makes the reset happen once. With trail_turn 7 on turn 7, a move from
  // A to B clears the trail and pushes B alone; a following move from B to C takes the other
  // branch and pushes B, then C.
  if (memory.trail_turn == static_cast<std::int32_t>(turn_count)) {
    memory.trail_turn = -1;
    memory.trail_reset_turn = turn_count;
    memory.trail.clear();
  } else {
    push_recent(memory.trail, previous, trail_limit);
    memory.moved = true;
  }
  push_recent(memory.trail, cell, trail_limit);
  memory.moved = true;
}

// True when the cell is listed in the room's group of exits. A negative room is refused before it
// can reach group_at.
bool is_entrance(const system_t& world, std::int32_t room, stratum::grid_no cell) {
  if (!world.stratum.model || room < 0) return false;
  for (const stratum::grid_no exit : world.stratum.model->group_at(room))
    if (exit == cell) return true;
  return false;
}

}  // namespace

stratum::grid_no position_snapshot_t::entry_t::cell() const { return stratum::to_grid_no(top_left); }

void position_snapshot_t::take(system_t& world) {
  // Units added before this point are part of the map being recorded, so they must not be reported
  // again as additions by collect_moved_units.
  units_added().clear();
  // Every AI turn takes the snapshot afresh. While the unit map has not
  // changed since the last take, the entries are its units as they were:
  // only their corners are read again.
  if (map == &world.units && current()) {
    // Reading through the raw pointers relies on current(): an unchanged map still owns every unit
    // the entries point to.
    for (entry_t& entry : cells) entry.top_left = top_left_corner(*entry.raw);
    return;
  }
  // Counts the entries filled so far. Existing entries are overwritten in place, so the vector
  // grows just when the map lists more units than last time.
  std::size_t n = 0;
  // An entry that still holds the same unit keeps its reference and only has
  // its cell updated: one whose reference still shares the ownership of the
  // object at its place holds that very object.
  for (const unit_map_t::entry_t& listed : world.units.list()) {
    const std::shared_ptr<unit::object_t>& object = *listed.object;
    if (!listed.unit) continue;
    if (n == cells.size()) cells.emplace_back();
    entry_t& entry = cells[n++];
    // The raw pointer alone is not enough, since a new unit can be allocated at the address of a
    // destroyed one. Neither side ordering before the other means both share one control block.
    if (entry.raw != listed.unit || entry.unit.owner_before(object) || object.owner_before(entry.unit)) {
      // The aliasing constructor shares the ownership of the map's object while pointing at its
      // unit part, so the entry expires together with the object.
      entry.unit = std::shared_ptr<unit::unit_t>(object, listed.unit);
      entry.raw = listed.unit;
    }
    entry.object = object.get();
    entry.top_left = top_left_corner(*listed.unit);
  }
  // Drops the tail left from a longer list: 12 old entries and 9 units now leave 9.
  cells.resize(n);
  map = &world.units;
  // Stored last, with the map's address, so that a later take can tell whether the entries still
  // match the map.
  map_changes = world.units.changes();
}

// Also moves the snapshot forward: each compared entry takes the corner just read, so a second
// call reports what moved since the first one and not since take().
moved_units_t collect_moved_units(position_snapshot_t& snapshot) {
  moved_units_t moved;
  // A unit moved when its cell changed. Only a corner that changed can
  // change the cell; the entry takes the corner read (whose cell is the one
  // it had when the cell stayed, as off the grid).
  const auto note = [&moved](position_snapshot_t::entry_t& entry, stratum::point_t now) {
    const stratum::grid_no previous = entry.cell();
    if (stratum::to_grid_no(now) != previous) {
      if (auto unit = entry.unit.lock()) {
        // The serial is copied first because the assignment below evaluates its right side, which
        // empties the pointer, before the index on the left.
        const std::uint32_t serial = unit->serial;
        moved[serial] = {std::move(unit), previous};
      }
    }
    entry.top_left = now;
  };
  if (snapshot.current()) {
    // While the map holds the entries' units, none of them has expired.
    for (auto& entry : snapshot.cells)
      if (corner_bits(*entry.raw) != corner_bits(entry.top_left)) note(entry, top_left_corner(*entry.raw));
  } else {
    for (auto& entry : snapshot.cells) {
      // The map has changed, so the raw pointer may outlive its unit. The weak reference has to be
      // tested before the corner is read through it.
      if (entry.unit.expired()) continue;
      const stratum::point_t now = top_left_corner(*entry.raw);
      if (now != entry.top_left) note(entry, now);
    }
  }
  // A unit added since the snapshot has no earlier cell, so its previous cell is its present one.
  // Later steps see "cell == previous" for it and npc_sight_after_move does not skip it as a move
  // within the same area. A unit already noted as moved keeps its real previous cell.
  for (const auto& weak : units_added()) {
    const auto unit = weak.lock();
    if (unit && !moved.contains(unit->serial)) moved[unit->serial] = {unit, cell_of_unit(*unit)};
  }
  units_added().clear();
  return moved;
}

// Passes the dropped holders on to the sight changes. Because the list is emptied, calling it
// again adds nothing twice. The reference points into this object, so the scope must outlive its
// use.
sight_changes_t& scoped_t::batch() {
  for (auto& holder : old_scopes) sight_changes.shown.push_back(std::move(holder));
  old_scopes.clear();
  return sight_changes;
}

// 1 when the pass limit's second part is set, otherwise 2.
std::int32_t blind_mode_of(pass_limit_t pass) { return pass.second ? 1 : 2; }

// Decides whether the player keeps, drops or gains a sight scope, and collects the sight changes
// that follow. on_unit is called for a newly created holder, on_scope once at the end, so the
// scope order comes before the sight orders in either output.
void scope_unit(unit::player_unit_t& player, stratum::grid_no cell, pass_limit_t pass, bool with_user, bool for_turn,
                const on_unit_t& on_unit, const on_scope_t& on_scope) {
  // Checked before anything is touched, so a missing callback cannot leave the player's holder
  // half changed.
  if (!on_unit || !on_scope) throw std::bad_function_call();
  const std::int32_t room = player.system ? room_at(*player.system, cell) : -1;
  pc_t& pc = player.get_pc();
  scoped_t scope;
  scope.sight_changes.marker_state = &pc;
  // The old holder goes into old_scopes rather than being released, which keeps it alive until
  // batch() hands it to the sight changes.
  const auto leave = [&pc, &scope] {
    scope.old_scopes.push_back(std::move(pc.entry_cell));
    pc.entry_cell.reset();
  };
  // A holder made for another range is out of date. With 2 stored and pass.first now 3, it is
  // dropped here, and outside a room a new holder with 3 is made below.
  if (pc.entry_cell && *pc.entry_cell != static_cast<std::uint32_t>(pass.first)) leave();
  // Inside a room, with the second part of the limit unset, the room's marks determine sight and
  // no holder is kept. Giving one up here changes what is seen, so the changes are collected even
  // if neither flag asks for it.
  if (!pass.second && room != -1) {
    bool collect = with_user || for_turn;
    if (pc.entry_cell) {
      leave();
      collect = true;
    }
    if (collect && player.system)
      collect_sight_changes(scope.sight_changes, *player.system, player, pass.first, pc.room_marks, room);
  } else {
    // Outside rooms, or with the second part set, the holder is created once. Repeated calls with
    // the same range find it in place and send no further scope order, but still collect the sight
    // changes.
    if (!pc.entry_cell) {
      pc.entry_cell = std::make_shared<std::uint32_t>(static_cast<std::uint32_t>(pass.first));
      on_unit(player, pass.first, pc.entry_cell, with_user);
    }
    if (player.system) collect_sight_changes_all(scope.sight_changes, *player.system, player, pass.first);
  }
  on_scope(std::move(scope));
}

// The order shares the holder with the player's state, so it refers to the same object that
// scope_unit later compares and drops.
void push_unit_scope(orders_t& orders, unit::unit_t& unit, std::int32_t pass_value,
                     const std::shared_ptr<std::uint32_t>& holder, bool with_user) {
  auto order = std::make_shared<act::scope_t>();
  aim_at(*order, unit, with_user);
  order->scope_id = pass_value;
  order->scope_target = holder;
  order->scope_visible = with_user;
  orders.push_back(order);
}

void push_scoped_orders(orders_t& orders, unit::player_unit_t& player, scoped_t&& scope, pass_limit_t pass,
                        bool with_user, bool for_turn) {
  sight_changes_t& batch = scope.batch();
  if (!batch.marker_state) batch.marker_state = &player.get_pc();
  push_sight_order_list(
      orders, batch, [&player, with_user](act::toppable_t& order, bool) { aim_at(order, player, with_user); }, false,
      blind_mode_of(pass), for_turn);
}

// Runs scope_unit with both callbacks writing to the order list, for moves that do not belong to
// an action.
void update_player_after_step(orders_t& orders, unit::player_unit_t& player, stratum::grid_no cell, pass_limit_t pass,
                              bool with_user, bool for_turn) {
  scope_unit(
      player, cell, pass, with_user, for_turn,
      [&orders](unit::unit_t& unit, std::int32_t value, const std::shared_ptr<std::uint32_t>& holder, bool user) {
        push_unit_scope(orders, unit, value, holder, user);
      },
      [&](scoped_t&& scope) { push_scoped_orders(orders, player, std::move(scope), pass, with_user, for_turn); });
}

// The counterpart of update_player_after_step for a use: the same decisions, but scope and sight
// become suborders of the action. The unit argument is ignored.
void update_player_after_use(act::action_t& action, unit::player_unit_t& player, stratum::grid_no cell,
                             pass_limit_t pass, bool with_user, bool for_turn) {
  scope_unit(
      player, cell, pass, with_user, for_turn,
      [&action](unit::unit_t&, std::int32_t value, const std::shared_ptr<std::uint32_t>& holder, bool user) {
        action.suborders.push_back(make_scope_so(value, holder, user));
      },
      [&](scoped_t&& scope) {
        push_sight_orders(action, scope.batch(), for_turn, blind_mode_of(pass), with_user);
      });
}

bool update_contact(system_t& world, unit::unit_t& unit, orders_t& orders, bool with_user) {
  log_t& memory = unit.get_log();
  const std::int32_t state = memory.contact_state;
  // Without the passive, a positive state falls back to -1 and other values stay. A unit that
  // loses passive 79 while touching thus still gets one order that turns the aura off.
  std::int32_t next = state > 0 ? -1 : state;
  if (unit.has_passive(79)) {
    const bool touching = (world.floor_settings.flags & every_unit_touches) != 0 ||
                          world.cell_index.any_in(unit.area, [](const std::shared_ptr<unit::object_t>& object) {
                            return object && object->data_id() == contact_object_id;
                          });
    next = touching ? 1 : -1;
  }
  // An order is sent on a change only. From 1, leaving the object gives -1 and an order with
  // aura_flag false; the next call finds -1 again and returns. A state of 0 with the passive and
  // no contact also goes to -1 and sends that order once.
  if (next == state) return false;
  memory.contact_state = next;
  auto aura = std::make_shared<act::change_aura_t>();
  aim_at(*aura, unit, with_user);
  aura->target = unit.serial;
  aura->aura = contact_aura;
  aura->aura_value = unit.passive_rate_119();
  aura->aura_flag = next > 0;
  orders.push_back(aura);
  return true;
}

// Does the bookkeeping of a player's move before sight is computed: contact, the floor model's
// entered room and touched cell, the trail, the exit used, and what hostile npcs left behind
// remember.
void player_moved(system_t& world, orders_t& orders, unit::player_unit_t& player, stratum::grid_no cell,
                  stratum::grid_no previous, pass_limit_t pass, bool with_user) {
  update_contact(world, player, orders, with_user);
  const std::int32_t room = room_at(world, cell);
  if (stratum::implement_t* model = world.stratum.model) {
    if (!pass.second && room != -1) model->enter_room(room);
    model->touch_grid_no(cell, pass.second ? 0 : 1);
  }
  push_trail(player.get_log(), world.pc_turn, cell, previous);
  // Stepping from a room onto one of its entrance cells that belongs to no room records that cell
  // as the last exit.
  const std::int32_t previous_room = room_at(world, previous);
  if (room == -1 && cell != previous && previous_room != -1 && is_entrance(world, previous_room, cell))
    player.get_pc().last_exit_cell = cell;
  // The rest applies just when the player has left a room, be it for another room or for none.
  if (previous_room == -1 || room == previous_room || !world.stratum.model) return;
  const auto& exits = world.stratum.model->group_at(previous_room);
  for (const auto& [serial, object] : world.units) {
    auto* npc = unit_cast<unit::npc_unit_t>(object.get());
    // Hostile npcs still in the room the player left are the ones updated. They remember its exits
    // except the cell the player now stands on.
    if (!npc || !is_hostile(*npc) || room_at(world, cell_of_unit(*npc)) != previous_room) continue;
    for (const stratum::grid_no exit : exits)
      if (exit != cell) push_recent(npc->get_ai().exit_memory, exit, exit_memory_limit);
  }
}

void npc_moved(system_t& world, orders_t& orders, unit::unit_t& npc, stratum::grid_no cell,
               stratum::grid_no previous) {
  // A stationary unit that moves makes the cached cells of such units stale.
  if ((row_field<std::uint8_t>(npc.data, 0x46) & 0x02u) != 0) world.boss_cells_cache.reset();
  update_contact(world, npc, orders, false);
  if ((row_field<std::uint8_t>(npc.data, 0x4A) & 0x01u) != 0) {
    for (const auto& [serial, object] : world.units) {
      auto* sleeper = unit_cast<unit::unit_t>(object.get());
      if (!sleeper || (row_field<std::uint8_t>(sleeper->data, 0x45) & 0x40u) == 0) continue;
      const stratum::rect_t& a = sleeper->area;
      const stratum::rect_t& b = npc.area;
      // The rectangles are half open, so x1 and y1 lie outside. Columns 3 to 4 and 4 to 5 share an
      // edge but do not overlap, and the unit is skipped.
      if (a.x0 >= b.x1 || b.x0 >= a.x1 || a.y0 >= b.y1 || b.y0 >= a.y1) continue;
      // The queue is created when the first serial is put into it, so readers have to allow for a
      // null pointer.
      if (!world.wake_queue) world.wake_queue = std::make_unique<std::deque<std::int32_t>>();
      world.wake_queue->push_back(serial);
    }
  }
  push_trail(npc.get_log(), world.en_turn, cell, previous);
  // A chained npc takes the present cell of the unit before it in the chain as its seen_cell;
  // without such a unit the old value stays.
  if ((party_byte(npc) & 0x02u) != 0) {
    if (auto* chained = dynamic_cast<unit::has_unit_chain_t*>(&npc)) {
      std::shared_ptr<unit::unit_t> leader;
      chained->chain_previous(leader, true);
      if (leader) {
        if (auto* valet = unit_cast<unit::npc_unit_t>(&npc)) valet->get_ai().seen_cell = cell_of_unit(*leader);
      }
    }
  }
  // An npc that enters a room over one of that room's entrance cells remembers the cell it came
  // from. Previous is tested against the new room's exits, not the old room's.
  const std::int32_t room = room_at(world, cell);
  const std::int32_t previous_room = room_at(world, previous);
  if (auto* unit = unit_cast<unit::npc_unit_t>(&npc);
      unit && previous != stratum::no_cell && room != previous_room && is_entrance(world, room, previous))
    push_recent(unit->get_ai().exit_memory, previous, exit_memory_limit);
}

// Collects the sight change of one npc as seen by the active player. on_scope is not called when
// there is no such player or when the move cannot matter.
void npc_sight_after_move(system_t& world, unit::unit_t& npc, stratum::grid_no cell, stratum::grid_no previous,
                          const on_scope_t& on_scope) {
  const auto player = world.active_player();
  if (!player) return;
  pc_t& pc = player->get_pc();
  const pass_limit_t pass = player->pass_limit();
  std::int32_t widen = pass.first;
  // A held scope carries the range it was made with, and that value takes the place of the current
  // limit.
  if (pc.entry_cell) {
    widen = static_cast<std::int32_t>(*pc.entry_cell);
  } else {
    const std::int32_t room = room_at(world, cell_of_unit(*player));
    if (room == -1) return;
    const bool inside = room_at(world, cell) == room;
    const bool was_inside = room_at(world, previous) == room;
    // With the player in a room and no holder, crossing the room's border is what counts. A move
    // from inside to inside, or outside to outside, is skipped; an npc whose cell equals its
    // previous one, such as a new unit, goes on.
    if (cell != previous && inside == was_inside) return;
  }
  scoped_t scope;
  sight_changes_t& batch = scope.sight_changes;
  batch.marker_state = &pc;
  // The batch starts from the player's marks, so the marker order that
  // follows keeps every other object's marker.
  for (const std::int32_t mark : pc.mark_set)
    if (static_cast<std::uint32_t>(mark) != npc.serial) batch.marked.insert(static_cast<std::uint32_t>(mark));
  collect_sight_change(batch, world, *player, widen, npc, 0);
  on_scope(std::move(scope));
}

void npc_moved_after_step(system_t& world, orders_t& orders, unit::unit_t& npc, stratum::grid_no cell,
                          stratum::grid_no previous) {
  // Must come before the sight step, so that its contact order precedes the sight orders in the
  // list.
  npc_moved(world, orders, npc, cell, previous);
  npc_sight_after_move(world, npc, cell, previous, [&](scoped_t&& scope) {
    if (const auto player = world.active_player())
      push_scoped_orders(orders, *player, std::move(scope), player->pass_limit(), false, false);
  });
}

void run_scoped(system_t& world, orders_t& orders, unit::player_unit_t& player, stratum::grid_no cell,
                stratum::grid_no previous, bool with_user, bool for_turn) {
  // Read once, so the room entry and the sight update work with the same limit. The floor model
  // has to know the entered room before sight is collected.
  const pass_limit_t pass = player.pass_limit();
  player_moved(world, orders, player, cell, previous, pass, with_user);
  refresh_watched_units(orders, &player);
  update_player_after_step(orders, player, cell, pass, with_user, for_turn);
}

void run_scoped_after_use(system_t& world, act::action_t& action, orders_t& orders, unit::player_unit_t& player,
                          stratum::grid_no cell, stratum::grid_no previous) {
  const pass_limit_t pass = player.pass_limit();
  // Unlike run_scoped, a change of cell caused by a use alerts the enemies, and this happens
  // before the move is processed.
  if (cell != previous) world.alert_enemies();
  player_moved(world, orders, player, cell, previous, pass, false);
  refresh_watched_units(orders, &player);
  update_player_after_use(action, player, cell, pass, false, true);
}

namespace {

// The shared walk of both emitters: npcs first through `npc`, then the
// player's own update.
template <class Npc, class Player, class Update>
std::int32_t emit_moved(system_t& world, const moved_units_t& moved, bool for_turn, Npc npc, Player player_step,
                        Update update) {
  // Player entries are set aside during the walk and the first one met is handled last, after the
  // npcs' changes are in place.
  const moved_unit_t* player_entry = nullptr;
  for (const auto& [serial, entry] : moved) {
    if (is_player(*entry.unit)) {
      if (!player_entry) player_entry = &entry;
      continue;
    }
    npc(entry);
  }
  if (player_entry) {
    if (auto* player = unit_cast<unit::player_unit_t>(player_entry->unit.get())) {
      player_step(*player, cell_of_unit(*player), player_entry->previous);
      // The result is 1 when a player's move was processed, -1 when an active player did not move
      // and no turn update was asked for, and 0 otherwise.
      return 1;
    }
  }
  const auto active = world.active_player();
  if (!active) return 0;
  if (!for_turn) return -1;
  // A player who stayed put still gets a sight update on a turn, since the npcs may have moved
  // around them.
  update(*active);
  return 0;
}

}  // namespace

// Writes all results to the order list. Npc moves are emitted without the turn flag; the player's
// update is emitted with it.
std::int32_t emit_moves(system_t& world, orders_t& orders, const moved_units_t& moved, bool for_turn) {
  return emit_moved(
      world, moved, for_turn,
      [&](const moved_unit_t& entry) {
        npc_moved_after_step(world, orders, *entry.unit, cell_of_unit(*entry.unit), entry.previous);
      },
      [&](unit::player_unit_t& player, stratum::grid_no cell, stratum::grid_no previous) {
        run_scoped(world, orders, player, cell, previous, false, true);
      },
      [&](unit::player_unit_t& player) {
        update_player_after_step(orders, player, cell_of_unit(player), player.pass_limit(), false, true);
      });
}

// Splits the output: contact and watched-unit orders go to the order list, scope and sight to the
// action's suborders.
std::int32_t emit_moves_of_use(system_t& world, act::action_t& action, orders_t& orders, const moved_units_t& moved,
                               bool for_turn) {
  return emit_moved(
      world, moved, for_turn,
      [&](const moved_unit_t& entry) {
        const stratum::grid_no cell = cell_of_unit(*entry.unit);
        // A party member displaced by a use alerts the enemies as the player does, but not when
        // its cell is unchanged, as for a unit just added.
        if (is_party(*entry.unit) && cell != entry.previous) world.alert_enemies();
        npc_moved(world, orders, *entry.unit, cell, entry.previous);
        npc_sight_after_move(world, *entry.unit, cell, entry.previous, [&](scoped_t&& scope) {
          const auto player = world.active_player();
          if (player) push_sight_orders(action, scope.batch(), false, blind_mode_of(player->pass_limit()), false);
        });
      },
      [&](unit::player_unit_t& player, stratum::grid_no cell, stratum::grid_no previous) {
        run_scoped_after_use(world, action, orders, player, cell, previous);
      },
      [&](unit::player_unit_t& player) {
        update_player_after_use(action, player, cell_of_unit(player), player.pass_limit(), false, true);
      });
}

bool emit_pickups(system_t& world, orders_t& orders, unit::player_unit_t& player) {
  const pick_up_t found = auto_pick_up(world, player);
  // The stop flag ends the step before any order is made, even if items were found, and is passed
  // to the caller as true.
  if (found.stop) return true;
  const stratum::point_t cell{player.area.x0, player.area.y0};
  for (const auto& item : found.picked) {
    if (!item) continue;
    auto pop = std::make_shared<act::pop_item_t>();
    pop->item = item->item.id;
    pop->cell = cell;
    pop->flag = true;
    orders.push_back(pop);
    // The order is addressed to the player, while its target is the serial of the item whose actor
    // goes away.
    auto removal = std::make_shared<act::del_unit_actor_t>();
    target_order(*removal, &player, player);
    removal->target = item->serial;
    orders.push_back(removal);
    auto sound = std::make_shared<act::se_speak_t>();
    target_order(*sound, &player, player);
    sound->target = player.serial;
    sound->se_name = basic_string_t("sb050");
    orders.push_back(sound);
    text_args_t text(15, 0);
    text.set_item(item->item);
    orders.push_back(make_log_order(player.serial, basic_string_t(text.to_narrow()), 0.0));
  }
  // Items that were not taken produce just a log line; nothing is popped or removed for them.
  for (const auto& item : found.left) {
    if (!item) continue;
    text_args_t text(143, 0);
    text.set_item(item->item);
    orders.push_back(make_log_order(player.serial, basic_string_t(text.to_narrow()), 0.0));
  }
  return false;
}

}  // namespace ostrel::battle::logic
