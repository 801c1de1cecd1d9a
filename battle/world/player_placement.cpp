/*
 * Places the player's character with its active valets and replaces the player unit when the
 * character changes. The script entry settles which owned character is used, set_player settles
 * the position and creates the units, and finish_player_placement then refreshes conditions and
 * valets from the returned result. Screen commands are strung on one handle that moves forward
 * with each command, so they run in the order they are queued. Game variable 0, the stored hit
 * points and the active player cache are shared state that create_player_unit rewrites.
 */
#include "battle/world/player_placement.h"
#include "battle/world/appearance.h"

#include <algorithm>
#include <cfloat>
#include <set>

#include "base/log_print.h"
#include "battle/btSystem.h"
#include "battle/logic/roster/spawn.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/valet_unit.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "interface/facade_types.h"

namespace ostrel::battle {

namespace {

constexpr std::uint32_t kPlayerType = 0x00000001u;

// Moves the caller's handle on to the new node. A null node or a missing interface leaves the
// handle alone, so an optional command can drop out without breaking the chain.
void chain_after(system_t& world, present_handle_t& handle, present_handle_t node) {
  if (!world.interface || !node) return;
  handle = world.interface->push_after(handle, std::move(node));
}

present_handle_t new_chain(system_t& world) {
  if (!world.interface || !world.interface->container()) return {};
  return world.interface->container()->push();
}

// A snapshot: the values are copied, the name into its own string, so later changes to the unit do
// not show in it.
Interface::unit_view_t view_of(const unit::unit_t& u) {
  Interface::unit_view_t view;
  view.serial = u.serial;
  view.data_id = u.data_id();
  view.type = u.type;
  view.cell = {u.area.x0, u.area.y0};
  view.direction = u.dir;
  view.size = u.size;
  view.hp = u.hp();
  view.max_hp = u.max_hp();
  view.name = std::string(u.name().view());
  return view;
}

}  // namespace

bool script_set_player(std::int32_t x, std::int32_t z, std::int32_t dir) {
  return script_set_player(running_system(), x, z, dir);
}

bool script_set_player(system_t* world, std::int32_t x, std::int32_t z, std::int32_t dir) {
  std::int32_t c = data::ivalue(0);
  const std::set<std::int32_t>& owned = data::player_id_set();
  // Variable 0 is corrected before the world is tested, so it is repaired even when no battle is
  // running. The set is ordered, so its first element is the smallest id.
  if (!owned.contains(c)) {
    if (owned.empty()) {
      data::set_ivalue(0, 0);
      return false;
    }
    c = *owned.begin();
    data::set_ivalue(0, c);
  }
  if (!world) return false;
  const auto script_axis = [](std::int32_t v) {
    // The "none" marker must pass unshifted or set_player would not recognise it. Other values
    // gain 2, so script 10 is grid 12; the unsigned sum wraps where a signed one would overflow.
    return v == stratum::none ? v : static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 2u);
  };
  const player_placement_t r = set_player(*world, c, {script_axis(x), script_axis(z)}, dir);
  if (!r.ok) return false;
  finish_player_placement(*world, nullptr, r);
  return true;
}

// Each early return hands back a result whose ok is still false. Only the missing axis is filled
// in from the room; a given one is kept.
player_placement_t set_player(system_t& world, std::int32_t c, stratum::point_t point, std::int32_t dir) {
  player_placement_t result;
  if (point.x == stratum::none || point.y == stratum::none) {
    const stratum::implement_t* floor = world.stratum.model;
    const std::uint32_t rooms = floor ? floor->room_count() : 0;
    if (rooms == 0) {
      print_log("ostrel::battle::set_player: the floor has no room for a default position");
      return result;
    }
    // Drawing from a copy leaves the world's engine where it was, so the same room comes up again
    // until something else steps it.
    Xorshift::xorshift_t<64> peek = world.locate_random;
    const std::uint32_t index = peek() % rooms;
    const stratum::rect_t r = floor->room_rect(static_cast<std::int32_t>(index));
    // The half width is rounded down: a room from x 10 to 17 gives 10 + 3 = 13.
    if (point.x == stratum::none) point.x = r.x0 + (r.x1 - r.x0) / 2;
    if (point.y == stratum::none) point.y = r.y0 + (r.y1 - r.y0) / 2;
  }
  if (dir == -1) dir = 4;
  const std::shared_ptr<unit::player_unit_t> player = create_player_unit(world, c, point, dir, true);
  if (!player) return result;
  // Read back from the created unit's area rather than from the requested point.
  const stratum::grid_no cell = stratum::to_grid_no({player->area.x0, player->area.y0});
  world.general_value = static_cast<std::int32_t>(cell);
  // The player arrives where it is put: its room and the cells around it
  // count as explored, as after a step.
  if (stratum::implement_t* floor = world.stratum.model) floor->arrive_at(cell, 1);

  // Valets with a unit entry come first, then the remaining active ones. An id is marked before
  // its creation, so one that fails is not tried again by the second loop.
  std::set<std::int32_t> done;
  const auto make_valet = [&](std::int32_t id) {
    done.insert(id);
    const spawned_t made =
        create_valet(world, id, false, &player->area, nullptr, false, 0, present_handle_t{}, present_handle_t{});
    // A valet that could not be made gets no entry in either map, and the placement still counts
    // as ok.
    if (auto valet = std::dynamic_pointer_cast<unit::valet_unit_t>(made.unit)) {
      result.valets[id] = valet;
      result.valet_handles[valet.get()] = made.handle;
    }
  };
  const std::set<std::int32_t>& active = data::game_sections().avalet.get();
  for (const auto& [id, entry] : data::unit_entry_map())
    if (active.contains(id) && !done.contains(id)) make_valet(id);
  for (const std::int32_t id : active)
    if (!done.contains(id)) make_valet(id);

  // Runs once per pending set-up, after the player and valets exist; the flag is lowered before
  // the calls.
  if (world.setup_pending) {
    world.setup_pending = false;
    preload_party_puppets(world);
    present_player(world, world.active_player());
  }
  result.ok = true;
  result.player = player;
  return result;
}

std::shared_ptr<unit::player_unit_t> create_player_unit(system_t& world, std::int32_t c, stratum::point_t point,
                                                        std::int32_t dir, bool quiet) {
  const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(c);
  if (!row) return nullptr;
  // Must be read before the cache is overwritten below, since the new unit takes over from this
  // one.
  const std::shared_ptr<unit::player_unit_t> prev = world.active_player();
  // With no previous unit the maximum makes the later min pick the new unit's own hit points.
  const double prev_hp = prev ? prev->hp() : DBL_MAX;
  const unit::unit_args_t args =
      unit::unit_args_new(&world, world.stratum_cell, row, point, dir, kPlayerType, world.floor_seed, prev.get());
  const std::shared_ptr<unit::player_unit_t> player = world.make_player_unit(args);
  if (!player) return nullptr;

  const double hp = std::min(player->hp(), prev_hp);
  // Changing character never raises hit points: a new unit with 80 after one with 35.5 stores
  // 35.5. The stored value is at least 1, so 0.4 becomes 1.
  data::status_section().get_for_update().hit_points = hp < 1.0 ? 1.0 : hp;
  world.active_player_cache = player;
  world.units[static_cast<std::int32_t>(player->serial)] = player;

  present_handle_t handle = present_party_unit(world, player);
  if (world.interface) {
    Interface::interface_t& facade = *world.interface;
    chain_after(world, handle, facade.set_player_actor(view_of(*player)));
    chain_after(world, handle, facade.make_cockpit_character_callback(c));
    if (!quiet && (row_field<std::uint8_t>(row, 70) & 0x20u) != 0) chain_after(world, handle, facade.voice(player->serial, 1));
  }
  // The serial pairs go in both directions, old to new and new to old. The screen then ends the
  // hold and begins it again with the new serial, but only if the held unit still exists.
  if (prev && player->hug.hug) {
    player->relink({{prev->serial, player->serial}}, {{player->serial, prev->serial}});
    if (world.interface) {
      const std::shared_ptr<unit::unit_t> held = unit::hug_t::lock_held(player->hug.hug);
      chain_after(world, handle, world.interface->make_end_hug_callback(player->serial));
      if (held) chain_after(world, handle, world.interface->make_begin_hug_callback(player->serial, held->serial, false));
    }
  }
  // Comes after the relinking, which still needs the previous unit's serial. Each dropped unit
  // queues its command on the same chain.
  world.drop_other_players(*player, [&world, &handle](std::uint32_t serial) {
    if (world.interface) chain_after(world, handle, world.interface->make_callback(serial));
  });
  data::set_ivalue(0, c);
  if (world.interface) {
    Interface::interface_t& facade = *world.interface;
    chain_after(world, handle, facade.make_update_marker_callback());
    const double max_hp = player->max_hp();
    // Anything below 1 is shown as 0 and the rest is capped at the maximum: 0.6 shows 0, and 120
    // of 100 shows 100.
    const double shown = player->hp() < 1.0 ? 0.0 : std::clamp(player->hp(), 0.0, max_hp);
    chain_after(world, handle, facade.change_hp(shown, max_hp));
    chain_after(world, handle,
                facade.make_tp_callback(unit::player_status::tp(), unit::player_status::tp_max(), player->serial));
  }
  return player;
}

void finish_player_placement(system_t& world, const present_handle_t& handle, const player_placement_t& placement) {
  // Works on the world's active player, not on the one in the result, and is skipped if there is
  // none.
  if (const std::shared_ptr<unit::player_unit_t> player = world.active_player()) {
    present_handle_t h = handle ? handle : new_chain(world);
    refresh_entry_conditions(world, *player, h, true);
  }
  refresh_acting_units(world, placement.valet_handles);
  data::status_record_t& status = data::status_section().get_for_update();
  // Covers every valet in the status record, including those this placement did not create, and
  // comes after the refresh.
  for (auto& [id, valet] : status.valets) valet.get_for_update().conditions.clear();
}

}  // namespace ostrel::battle
