/*
 * Queues what the screen shows of the battle world: entry conditions of acting units, the player's
 * status display and the party gauges, and it loads party puppets ahead of use. The functions read
 * game data and world state, then push steps onto interface containers. present_player finishes by
 * calling refresh_party_gauges, which can also be used alone with another target.
 */
#include "battle/world/appearance.h"

#include <cmath>

#include "base/float_cast.h"
#include "battle/btSystem.h"
#include "battle/logic/roster/actor_setup.h"
#include "battle/logic/roster/spawn.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "interface/implement.h"
#include "platform/d3d/image_cache.h"

namespace ostrel::battle {

void refresh_acting_units(system_t& world,
                          const std::map<const unit::unit_t*, Interface::handle_t>& valet_handles) {
  // Only the outermost walk erases expired entries. A nested one could otherwise remove the entry
  // an outer iterator stands on, so it steps over them and leaves them for later.
  const bool outermost = world.acting_walks == 0;
  ++world.acting_walks;
  for (auto it = world.acting_units.begin(); it != world.acting_units.end();) {
    const auto unit = it->second.lock();
    if (!unit) {
      it = outermost ? world.acting_units.erase(it) : std::next(it);
      continue;
    }
    Interface::handle_t handle;
    if (const auto found = valet_handles.find(unit.get()); found != valet_handles.end()) handle = found->second;
    // Units the caller gave no handle get a fresh one from the container.
    if (!handle) handle = world.interface->container()->push();
    refresh_entry_conditions(world, *unit, handle, false);
    ++it;
  }
  --world.acting_walks;
}

void present_player(system_t& world, const std::shared_ptr<unit::player_unit_t>& player) {
  Interface::interface_t& screen = *world.interface;
  if (player) {
    // Read and cleared together, so one raise is shown once.
    const bool raised = world.mp_raised;
    world.mp_raised = false;
    const unit::player_status::maxima_t top = unit::player_status::maxima(*player);
    Interface::status_values_t current;
    current.hp = player->hp();
    // After a raise the display starts one point lower: with MP at 5 it draws 4, and the delayed
    // chain below then brings the 5 and flashes pip 4.
    current.mp = unit::player_status::mp() - (raised ? 1 : 0);
    current.tp = unit::player_status::tp();
    current.dp = unit::player_status::dp();
    const Interface::status_values_t maximum{top.hp, top.mp, top.tp, top.dp};
    screen.make_status_drawers(player->data_id(), data::pc_section().level, current, maximum,
                               world.current_floor.floor_word & 0xFFFFu);
    screen.push_after(screen.actor_container()->push(screen.scope(world.state.combined)),
                      screen.make_update_marker_callback());
    if (raised) {
      const double mp = data::status_section().get().magic_points;
      const double maximum = data::ivalue(14);
      // The raise flashes the pip just gained: the raised MP's own, whose
      // index is the MP less one (the display counts its pips from 0).
      const std::int32_t gained = saturate_to_int32(mp) - 1;
      screen.push_chain(screen.container()->push(screen.wait(0.25)),
                        {screen.make_mp_callback(mp, maximum, false), screen.mp_flash(gained), screen.se("sc299")});
    }
  }
  // Runs without a player too, since party entries alone are enough for a refresh.
  refresh_party_gauges(world, screen.actor_container());
}

void refresh_party_gauges(system_t& world, std::shared_ptr<driver::has_push_t> target) {
  Interface::interface_t& screen = *world.interface;
  if (screen.hud_suppressed()) return;
  const auto player = world.active_player();
  if (!player && data::unit_entry_map().empty()) return;
  if (player) {
    const double hp = std::trunc(data::status_section().get().hit_points);
    // target moves on to what push returns, so the party refresh follows the HP change; without a
    // player it goes straight onto the given target.
    target = target->push(screen.change_hp(hp, player->max_hp(), 1));
  }
  target->push(screen.refresh_party());
}

void preload_party_puppets(system_t& world) {
  if (!ImageCache::Instance().Enabled()) return;
  for (const auto& [id, entry] : data::unit_entry_map()) {
    const info::unitinf_t* row = data::find_unit_row(id);
    if (!row) continue;
    world.interface->preload(actor_id_of(row));
  }
}

void queue_fast_forward(system_t& world) {
  world.interface->container()->push(world.interface->fast_forward());
}

}  // namespace ostrel::battle
