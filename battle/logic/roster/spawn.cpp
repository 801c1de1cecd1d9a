/*
 * Puts new things on the floor: picks a cell and facing for a row, builds the enemy, valet, trap,
 * floor object or item, enters it in the world's tables and queues the commands that show it.
 * Units go into world.units and floor objects into cell_index before the present methods run;
 * those lead to appear, which picks the queue by world.init_token and the front flag. Without an
 * interface the objects are still made and entered, and only the showing is skipped. Choosing a
 * cell draws from two generators of the world, locate_random for the facing and relocate_random
 * for the room balance, so adding or moving a draw changes later results.
 */
#include "battle/logic/roster/spawn.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "battle/btSystem.h"
#include "battle/logic/placement.h"
#include "battle/logic/roster/actor_setup.h"
#include "battle/logic/roster/valet_place.h"
#include "battle/logic/unit_conditions.h"
#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/valet_unit.h"
#include "data/btConfig.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

// The passive kind whose args[0] holds the id of the row a mutant turns into; mutant_form follows
// these links.
constexpr std::int32_t kPassiveMutantForm = 49;

// Reads one raw byte of the row by offset; the callers below test single bits of it.
std::uint8_t row_byte(const info::unitinf_t* row, std::size_t offset) { return row_field<std::uint8_t>(row, offset); }

// One coordinate equal to none is enough to make the whole point count as not given.
bool cell_given(stratum::point_t p) { return p.x != stratum::none && p.y != stratum::none; }

// A candidate's (x, y); none for numbers outside the floor.
stratum::point_t candidate_point(const stratum::implement_t& floor, stratum::grid_no n) {
  // As unsigned, a negative number becomes huge and fails the same range test as one past the end.
  // The zero width is tested first because the division below needs it. With width 10, number 23
  // gives (3, 2).
  const auto u = static_cast<std::uint32_t>(n);
  const auto w = static_cast<std::uint32_t>(floor.width());
  if (w == 0 || u >= floor.cell_count()) return stratum::none_point;
  return {static_cast<std::int32_t>(u % w), static_cast<std::int32_t>(u / w)};
}

// Asks the shared placement rule with the size read from offset 16, the same field placement_of
// uses; the two must stay in step.
bool can_take(system_t& world, const info::unitinf_t& row, stratum::point_t p) {
  const std::int32_t size = row_field<std::int32_t>(&row, 16);
  return logic::can_place_at(world, p, row.id, size, row.kind, false);
}

// The room counts of the placement step's balance: units by the room of
// their cell, floor objects by the room number of their cell's tile.
std::vector<std::int32_t> room_counts(system_t& world, const stratum::implement_t& floor, std::int32_t kind) {
  // Starts with a zero for each room, so that empty rooms take part in the search for the least
  // count. A kind outside 1 and 3 to 11 leaves all of them zero, and then no room is preferred.
  std::vector<std::int32_t> counts(floor.room_count(), 0);
  const auto count = [&counts](std::int32_t room) {
    if (room < 0) return;
    // A room number past the floor's count widens the list instead of writing outside it.
    if (static_cast<std::size_t>(room) >= counts.size()) counts.resize(static_cast<std::size_t>(room) + 1, 0);
    ++counts[static_cast<std::size_t>(room)];
  };
  // Like is balanced against like: a unit row counts units, a floor object row counts floor
  // objects.
  if (kind == 1) {
    for (const auto& [serial, object] : world.units) {
      if (const auto* u = dynamic_cast<const unit::unit_t*>(object.get())) count(floor.grid_index(u->cell()).first);
    }
  } else if (kind >= 3 && kind <= 11) {
    // The index is brought up to date before its entries are read.
    world.cell_index.refresh();
    for (const auto& entry : world.cell_index.entries()) {
      if (!entry.object) continue;
      const std::int32_t number = floor.cell_at(entry.object->cell()).room;
      // Tile room numbers start at 1 here while the counts start at 0, so room 3 goes to slot 2;
      // zero and below count for nothing.
      if (number > 0) count(number - 1);
    }
  }
  return counts;
}

// The unit row that a mutant of the row becomes: the first passive-49 link
// that names an existing row, followed on while the linked rows link again.
// A chain that comes back to a row it passed stops there, on the last new row.
const info::unitinf_t* mutant_form(const info::unitinf_t* row) {
  // Rows already passed, the starting one included, so that links forming a ring cannot loop for
  // ever.
  std::vector<const info::unitinf_t*> seen{row};
  auto& units = fld_t<info::unitinf_t>::instance();
  auto& passives = fld_t<info::passiveinf_t>::instance();
  // Bit 0x02 of byte 73 must be set on each row for its links to be looked at. A row without the
  // bit, or without a usable link, is returned as it is, so the result is never null for a valid
  // row.
  while ((row_byte(row, 73) & 0x02u) != 0) {
    const info::unitinf_t* next = nullptr;
    const auto [first, last] = passives.equal_range(row->id);
    for (const info::passiveinf_t* p = first; p != last; ++p) {
      if (p->kind != kPassiveMutantForm) continue;
      next = units.find(p->args[0]);
      if (next) break;
    }
    if (!next || std::find(seen.begin(), seen.end(), next) != seen.end()) break;
    seen.push_back(next);
    row = next;
  }
  return row;
}

// The seed table of a new enemy: the floor seed's words rotated by amounts
// taken from the cell, computed unsigned so that negative cells rotate too.
void enemy_seed_table(const system_t& world, stratum::point_t cell, std::uint32_t (&out)[4]) {
  const auto x = static_cast<std::uint32_t>(cell.x);
  const auto y = static_cast<std::uint32_t>(cell.y);
  // Masking with 31 keeps each amount within a 32-bit rotation. Cell (5, 3) gives 6, 5, 3 and 8; a
  // coordinate of -1 gives 31 for its own word. The result depends on nothing but floor seed and
  // cell, so the same cell on the same floor gives the same table.
  const std::uint32_t amounts[4] = {(x ^ y) & 31u, x & 31u, y & 31u, (x + y) & 31u};
  for (int i = 0; i < 4; ++i) out[i] = std::rotl(world.floor_seed[i], static_cast<int>(amounts[i]));
}

// Keyed by serial; an entry already under that serial would be replaced.
void enter_unit(system_t& world, const std::shared_ptr<unit::unit_t>& u) {
  world.units[static_cast<std::int32_t>(u->serial)] = u;
}

// Returns the handle to continue from. With no interface or no node the old handle comes back, so
// callers can chain steps without testing each one.
present_handle_t append(system_t& world, const present_handle_t& after, present_handle_t node) {
  if (!world.interface || !node) return after;
  return world.interface->push_after(after, std::move(node));
}


enum class kind_t { unit, floor_object };

// Queues the object's commands: directly while the floor is set up, in
// front when asked, else at the end of a chain of its own.
Interface::handle_t appear(system_t& world, const std::shared_ptr<unit::object_t>& object, kind_t kind, bool front) {
  // Each way out before the push gives a null handle: no object, no screen, an object of the wrong
  // class for its kind, or no command made.
  if (!object || !world.interface) return nullptr;
  Interface::handle_t command;
  if (kind == kind_t::unit) {
    if (auto* u = dynamic_cast<unit::unit_t*>(object.get())) command = present_unit(world, *u, creation_mode(world));
  } else if (auto* o = dynamic_cast<unit::lower_t*>(object.get())) {
    command = present_floor_object(world, *o, creation_mode(world));
  }
  if (!command) return nullptr;
  Interface::interface_t& screen = *world.interface;
  // The init_token test comes first, so during set-up the front flag has no effect.
  if (world.init_token) return screen.actor_container()->push(std::move(command));
  if (front) return screen.container()->push(std::move(command));
  // The empty push opens a node of its own and the command goes behind that node, not behind what
  // was queued earlier.
  return screen.actor_container()->push()->push(std::move(command));
}

// Enters a new floor object in the cell index; the index's counter moves.
void index_object(system_t& world, const std::shared_ptr<unit::lower_t>& object) { world.cell_index.add(object); }

// The new object's appearance set-up; with the caller's handle, the
// commands that show its actor follow behind that handle, and the actor
// counts as busy while that chain runs.
void show_behind(system_t& world, std::uint32_t serial, const present_handle_t& handle) {
  if (!handle || !world.interface) return;
  Interface::interface_t& facade = *world.interface;
  // The attach step is chained behind the hide callback, so both run in this order after the
  // caller's handle.
  present_handle_t h = facade.push_after(handle, facade.make_hide_callback(serial, handle, false, false, -1));
  facade.push_after(h, facade.attach_to_actor(serial, handle));
}

present_handle_t present_lower_object(system_t& world, const std::shared_ptr<unit::lower_t>& object,
                                      const present_handle_t& handle) {
  present_handle_t shown = present_lower(world, object, false);
  show_behind(world, object->serial, handle);
  return shown;
}

present_handle_t present_item_object(system_t& world, const std::shared_ptr<unit::litem_t>& object,
                                     const present_handle_t& handle) {
  present_handle_t shown = present_litem(world, object);
  show_behind(world, object->serial, handle);
  return shown;
}

}  // namespace

bool choose_item_cell(system_t& world, const info::unitinf_t& row, stratum::point_t& cell, std::int32_t& dir,
                      const std::vector<stratum::grid_no>& candidates, double balance) {
  // Any facing above 7 means "choose one". The draw comes before the test for a given cell, so
  // locate_random moves on even when the cell is already fixed.
  if (dir > 7) dir = static_cast<std::int32_t>(Xorshift::uniform_index64(world.locate_random, 8));
  if (cell_given(cell)) return true;
  const stratum::implement_t* floor = world.stratum.model;
  if (!floor) return false;
  // The room test short-circuits: on floors with fewer than three rooms relocate_random is not
  // drawn from at all.
  if (floor->room_count() >= 3 && Xorshift::chance(world.relocate_random, balance)) {
    const std::vector<std::int32_t> counts = room_counts(world, *floor, row.kind);
    // The least is taken over all rooms, also those without a candidate. With counts 2, 0, 1 only
    // candidates in room 1 pass; if none of them can take the row, the plain pass below decides.
    const std::int32_t least = counts.empty() ? 0 : *std::min_element(counts.begin(), counts.end());
    // Candidates are tried from the back of the list, so the caller's order sets the preference.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      const std::int32_t room = floor->room_of(*it);
      // Cells that belong to no room are left to the second pass.
      if (room < 0) continue;
      const std::int32_t held = static_cast<std::size_t>(room) < counts.size() ? counts[static_cast<std::size_t>(room)] : 0;
      if (held > least) continue;
      const stratum::point_t p = candidate_point(*floor, *it);
      if (cell_given(p) && can_take(world, row, p)) {
        cell = p;
        return true;
      }
    }
  }
  // The same walk without regard to rooms. When this fails too, cell is left untouched, though dir
  // may already have been drawn.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    const stratum::point_t p = candidate_point(*floor, *it);
    if (cell_given(p) && can_take(world, row, p)) {
      cell = p;
      return true;
    }
  }
  return false;
}

bool choose_cell(system_t& world, const info::unitinf_t& row, stratum::point_t& cell, std::int32_t& dir,
                 std::int32_t radius, bool exclude_player_room, double balance) {
  if (dir > 7) {
    // Rows with bit 0x01 of byte 73 face 3 or 5 only, chosen by the lowest bit of one generator
    // step. Either way dir ends up at 7 or below, so choose_item_cell does not draw a second time.
    if ((row_byte(&row, 73) & 0x01u) != 0) {
      world.locate_random.step();
      dir = 3 + 2 * static_cast<std::int32_t>(world.locate_random.lo & 1u);
    } else {
      dir = static_cast<std::int32_t>(Xorshift::uniform_index64(world.locate_random, 8));
    }
  }
  if (cell_given(cell)) return true;
  // The candidate list is built only once the cell is known to be open, so a given cell skips that
  // work.
  const std::vector<stratum::grid_no> candidates =
      placement_cells(world, radius, exclude_player_room, false, true, nullptr);
  return choose_item_cell(world, row, cell, dir, candidates, balance);
}

spawned_t create_enemy_unit(system_t& world, const info::unitinf_t& race, stratum::point_t cell, std::int32_t dir,
                            std::int32_t level_mode, std::int32_t level, bool boss, bool mutant, bool no_present,
                            const present_handle_t& handle, bool hide_flag, const std::set<std::int32_t>* ids) {
  (void)ids;  // the enemy keeps no listed ids of its own
  // From here on everything reads the mutant's final row, not the race passed in: the unit's data
  // and the flag bytes alike.
  const info::unitinf_t* row = mutant ? mutant_form(&race) : &race;
  if (level == level_none) level = static_cast<std::int32_t>(world.current_floor.level);
  // Mode 1 adds a bonus looked up by the floor's level in one of two neighbouring six-word tables:
  // 28 to 51 for ordinary enemies, 52 to 75 for bosses. It is added to a level the caller gave as
  // well as to the floor's own.
  if (level_mode == 1 && world.difficulty) {
    std::uint32_t words[6];
    std::memcpy(words, reinterpret_cast<const unsigned char*>(world.difficulty) + (boss ? 52 : 28), sizeof words);
    // Added as unsigned so that an overflow wraps instead of being undefined; the mutant bonus
    // below does the same.
    level = static_cast<std::int32_t>(static_cast<std::uint32_t>(level) +
                                      static_cast<std::uint32_t>(info::threshold_lookup(
                                          static_cast<std::int32_t>(world.current_floor.level), words)));
  }
  // Boss and ordinary exclude each other, while the mutant bits are added to either: a mutant boss
  // has 0x0E, handed on as 0xE00 after the shift by 8.
  std::uint32_t hostile = boss ? 0x02u : 0x01u;
  if (mutant) {
    hostile |= 0x0Cu;
    level = static_cast<std::int32_t>(static_cast<std::uint32_t>(level) +
                                      static_cast<std::uint32_t>(data::config_t::instance().get_int(109, 0)));
  }
  std::uint32_t seeds[4];
  enemy_seed_table(world, cell, seeds);
  unit::enemy_args_t args;
  static_cast<unit::unit_args_t&>(args) =
      unit::unit_args_new(&world, world.stratum_cell, row, cell, dir, hostile << 8, seeds);
  args.is_new = true;
  // Keeps the lowest 32-bit value out of the arguments by raising it by one.
  args.level = std::max(level, -2147483647);
  const std::shared_ptr<unit::enemy_unit_t> enemy = world.make_enemy_unit(args);
  if (!enemy) return {};
  // The enemy is in world.units before it is watched and shown; if none was made, the function has
  // already left without touching the world's tables.
  enter_unit(world, enemy);
  enemy->watch();
  // This depends on the row's own flag, not on the boss argument, so an ordinary spawn of such a
  // row also drops the cached cells.
  if ((row_byte(row, 70) & 0x02u) != 0) world.boss_cells_cache.reset();
  if (world.interface) {
    if (const data::passive_map_ptr passives = enemy->passives()) {
      for (const auto& [kind, entry] : *passives) {
        const info::passiveinf_t* p = entry.first.row;
        if (!p) continue;
        // Both arguments of each passive are preloaded unless they are none.
        for (int i = 0; i < 2; ++i)
          if (p->args[i] != stratum::none) world.interface->preload(p->args[i]);
      }
    }
  }
  spawned_t out{enemy, {}};
  if (!no_present) {
    // A caller's handle also means the actor is queued in front. The hide callback and the
    // attachment then follow behind the actor's own commands, and out.handle ends as the last of
    // the chain.
    out.handle = present_enemy_unit(world, enemy, handle != nullptr);
    if (handle && world.interface) {
      out.handle = append(world, out.handle, world.interface->make_hide_callback(enemy->serial, handle, true,
                                                                                 hide_flag, -1));
      out.handle = append(world, out.handle, world.interface->attach_to_actor(enemy->serial, handle));
    }
  }
  // Only the boss argument leads here; it happens even when nothing is presented.
  if ((hostile & 0x02u) != 0) world.bosses.push_back(enemy);
  return out;
}

// The shared precondition for a valet: the id is not yet in use as a unit, there is an active
// player, and the id has a row. If one is missing both halves are null, so testing the row alone
// is enough.
std::pair<std::shared_ptr<unit::player_unit_t>, const info::unitinf_t*> id_target(system_t& world, std::int32_t id) {
  if (world.unit_exists(id, false)) return {};
  std::shared_ptr<unit::player_unit_t> player = world.active_player();
  const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(id);
  if (!player || !row) return {};
  return {player, row};
}

// True does not promise a valet: create_valet can still fail when no place is found.
bool has_id_target(system_t& world, std::int32_t id) { return id_target(world, id).second != nullptr; }

spawned_t create_valet(system_t& world, std::int32_t id, bool keep_dir, const stratum::rect_t* anchor,
                       const stratum::point_t* cell, bool held_back, std::int32_t tag,
                       const present_handle_t& hide_handle, const present_handle_t& cockpit_handle) {
  const auto [player, row] = id_target(world, id);
  if (!row) return {};
  const std::int32_t dir = player->dir;
  // Only the search is turned by 2; the valet itself faces the way the player does.
  const std::int32_t search_dir = keep_dir ? dir : stratum::turn_dir(dir, 2);
  stratum::point_t place = stratum::none_point;
  // A given cell is used as it is, without a search. Otherwise the search goes around the anchor,
  // or around the player's area when there is none.
  if (cell && cell_given(*cell)) {
    place = *cell;
  } else {
    const auto [found, p] = logic::find_valet_place(world, search_dir, row->kind, anchor ? *anchor : player->area);
    if (found) place = p;
  }
  if (!cell_given(place)) return {};
  // One past the number of the last key in acting_units, or 0 when that is empty: a last number of
  // 4 gives 5. It must be read before the valet is added to the act order below.
  const std::uint32_t order = world.acting_units.empty() ? 0u : world.acting_units.rbegin()->first.number + 1u;
  unit::valet_args_t args;
  static_cast<unit::unit_args_t&>(args) =
      unit::unit_args_new(&world, world.stratum_cell, row, place, dir, 0x02u, world.floor_seed);
  args.order = order;
  args.held_back = held_back;
  args.tag = static_cast<std::uint32_t>(tag);
  const std::shared_ptr<unit::valet_unit_t> valet = world.make_valet_unit(args);
  if (!valet) return {};
  valet->set_hp(std::numeric_limits<double>::max(), true);
  valet->clear_conditions();
  world.add_to_act_order(valet);
  enter_unit(world, valet);
  valet->watch();
  const present_handle_t shown = present_party_unit(world, valet);
  if (cockpit_handle && world.interface) {
    // The cockpit is added behind a watch on the caller's handle, so it takes its place in that
    // chain rather than appearing with the actor.
    present_handle_t h = append(world, shown, world.interface->watch(cockpit_handle));
    const info::level_record_t& record = valet->valet_record();
    append(world, h,
           world.interface->add_valet_cockpit(valet->serial, row->id, record.level, valet->hp(), valet->max_hp(),
                                              valet->valet_extra(), valet->race_flag));
  }
  if (hide_handle && world.interface) {
    // Hidden while the caller's handle lives, as a new enemy is.
    present_handle_t h =
        append(world, shown, world.interface->make_hide_callback(valet->serial, hide_handle, true, false, -1));
    // This chain starts from the shown actor too, not from the cockpit's chain, so either handle
    // may be given without the other.
    append(world, h, world.interface->attach_to_actor(valet->serial, hide_handle));
  }
  return {valet, shown};
}

present_handle_t present_unit(system_t& world, unit::unit_t& u, std::int32_t mode) {
  if (!world.interface) return {};
  const present_handle_t root = world.interface->add_actor(unit_actor_init(world, u));
  // With a screen but no actor the caller still gets a node to chain on, a wait of zero length;
  // null is returned only when there is no screen.
  if (!root) return world.interface->wait(0.0);
  // The extras work on a copy, so the caller receives the root of the chain and not its end.
  present_handle_t h = root;
  present_unit_extras(world, h, u, mode);
  return root;
}

present_handle_t present_floor_object(system_t& world, unit::lower_t& object, std::int32_t mode) {
  if (!world.interface) return {};
  const present_handle_t root = world.interface->add_actor(lower_actor_init(world, object));
  if (!root) return world.interface->wait(0.0);
  present_handle_t h = root;
  present_lower_extras(world, h, object, mode);
  return root;
}

// Clears what the unit carries, then applies the phase conditions if one is pending. The caller's
// handle moves on only when something changed and there is a screen.
void refresh_entry_conditions(system_t& world, unit::unit_t& u, present_handle_t& handle, bool floor_phase) {
  bool changed = false;
  if (const data::condition_list_t* conditions = u.conditions(); conditions && !conditions->empty()) {
    u.clear_conditions();
    changed = true;
  }
  // The size is tested first so that slot 22 is read only when it exists.
  if (floor_phase && data::ivalue_section().size() > 22 && data::ivalue(22) > 0) {
    // Reset before use, so a pending phase is applied to one unit and later calls pass it by until
    // the slot is positive again.
    data::set_ivalue(22, -1);
    // The call stands on the left of the "or" on purpose: the other way round it would be skipped
    // whenever conditions had just been cleared.
    changed = logic::apply_phase_conditions(u) || changed;
  }
  if (changed && world.interface) handle = append(world, handle, world.interface->actor_condition(u.serial, u.sorted_keys()));
}

// The mode handed to the extras: 0 while the floor is set up, 2 once it is running.
std::int32_t creation_mode(const system_t& world) { return world.init_token ? 0 : 2; }

Interface::handle_t present_party_unit(system_t& world, const std::shared_ptr<unit::unit_t>& unit) {
  return appear(world, unit, kind_t::unit, false);
}

Interface::handle_t present_enemy_unit(system_t& world, const std::shared_ptr<unit::unit_t>& unit, bool front) {
  return appear(world, unit, kind_t::unit, front);
}

Interface::handle_t present_lower(system_t& world, const std::shared_ptr<unit::lower_t>& object, bool front) {
  return appear(world, object, kind_t::floor_object, front);
}

Interface::handle_t present_litem(system_t& world, const std::shared_ptr<unit::litem_t>& object) {
  return appear(world, object, kind_t::floor_object, false);
}

std::shared_ptr<unit::lower_t> put_lower(system_t& world, const info::unitinf_t* row, stratum::point_t point,
                                         std::int32_t number, std::int32_t ext_mode, const present_handle_t& handle) {
  if (!row) return nullptr;
  const std::int32_t kind = row->kind;
  // These kinds are refused with null, so the caller must test the result; kinds 3 to 5 become
  // traps and the rest plain floor objects.
  if (kind >= 6 && kind <= 11) return nullptr;
  unit::object_args_t args;
  args.system = &world;
  args.serial = unit::make_serial(world.stratum_cell);
  args.data = row;
  const bool exposable = (row_field<std::uint8_t>(row, 71) & 0x01u) != 0;
  std::shared_ptr<unit::lower_t> object;
  std::shared_ptr<unit::ltrap_t> trap;
  if (kind >= 3 && kind <= 5) {
    // A number of 0 means "take the row's own".
    const std::int32_t no = number != 0 ? number : row_field<std::int32_t>(row, 32);
    const std::int32_t rem =
        row_field<std::int32_t>(row, 20) == 5 ? row_field<std::int32_t>(row, 40) : unit::ltrap_t::no_count;
    trap = world.make_ltrap(args, point, no, exposable, rem);
    object = trap;
  } else {
    object = world.make_lower(args, point);
  }
  index_object(world, object);
  // Mode 0 leaves the trap as it was made. A negative mode sets ext if the row is exposable, a
  // positive one clears it; plain floor objects ignore the mode.
  if (ext_mode != 0 && trap) trap->ext = exposable && ext_mode < 0;
  // Placing this one row makes the cached marked cells stale, so they are dropped.
  if (row->id == 1015) world.marked_cells_cache.reset();
  present_lower_object(world, object, handle);
  return object;
}

std::pair<std::shared_ptr<unit::litem_t>, present_handle_t> put_item(system_t& world, const info::unitinf_t* row,
                                                                    stratum::point_t point, const data::item_t& item,
                                                                    const present_handle_t& handle,
                                                                    bool use_dungeon_knowledge) {
  // The flags are settled on a copy; the caller's item stays as it was.
  data::item_t copy = item;
  constexpr std::uint32_t decided = data::item_t::kUnidentified | data::item_t::kIdentified;
  // An item with neither flag gets exactly one: identified if its master row has bit 0x01 of
  // flags68, else unidentified, also when it has no master row. Items that come with a decision
  // keep it here, and id 0 is skipped.
  if (copy.id != 0 && (copy.flags & decided) == 0) {
    const info::unitinf_t* master = fld_t<info::unitinf_t>::instance().find(copy.id);
    const bool automatic = master && (master->flags68 & 0x01u) != 0;
    copy.flags |= automatic ? data::item_t::kIdentified : data::item_t::kUnidentified;
  }
  // Runs after the step above, so an undecided item can be marked unidentified there and turned to
  // identified here. That needs a stored value of 2 or more for its id; single items are left out.
  if ((copy.flags & data::item_t::kUnidentified) != 0 && !copy.single() && use_dungeon_knowledge) {
    const data::identification_map_t& known = data::dungeon_section().get().identification.get();
    const auto it = known.find(copy.id);
    if (it != known.end() && it->second >= 2)
      copy.flags = (copy.flags & ~data::item_t::kUnidentified) | data::item_t::kIdentified;
  }
  unit::object_args_t args;
  args.system = &world;
  args.serial = unit::make_serial(world.stratum_cell);
  args.data = row;
  std::shared_ptr<unit::litem_t> object = world.make_litem(args, point, copy);
  index_object(world, object);
  // Indexed first, then shown; the handle goes back to the caller, whereas put_lower returns the
  // object alone.
  present_handle_t shown = present_item_object(world, object, handle);
  return {object, shown};
}

// Fills the request from the row alone; fields not set here keep the defaults of placement_t.
logic::placement_t placement_of(system_t& world, const info::unitinf_t& row) {
  logic::placement_t request;
  request.kind = row.kind;
  request.size = row_field<std::int32_t>(&row, 16);
  request.id = row.id;
  request.battle = &world;
  return request;
}

}  // namespace ostrel::battle
