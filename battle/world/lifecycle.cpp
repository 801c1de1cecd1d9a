#include "battle/world/lifecycle.h"

#include <algorithm>
#include <string>

#include "base/log_print.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/rewards/script_number.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/rogue_map.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/world/main_node.h"
#include "battle/world/player_placement.h"
#include "camp/camp_service.h"
#include "core/core.h"
#include "core/has_3d.h"
#include "core/nodes.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "data/dropped.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "interface/implement.h"
#include "interface/operation_guide.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SaveMenus.h"
#include "scenario/state/SystemFlags.h"
#include "script/LuaScript.h"

namespace ostrel::battle {

bool autosave_pending = false;
std::shared_ptr<const std::string> autosave_point;

namespace {

// A dark floor asks the screen for its darkness under a source of its own,
// so the darkness the rules raise and lift (source 1) leaves it be.
constexpr std::int32_t kFloorDarkSource = 2;
constexpr float kFloorDarkness = 0.5f;

process::common::process_t::body_t* battle_body() { return process::stepping::wrapper().body; }

// The backed-up resources of the last world are let go now.
void clear_backup() {
  const ScriptManager* manager = g_ScriptManager;
  if (!manager || !manager->state) return;
  lua_pushnil(manager->state);
  lua_setglobal(manager->state, "btl_backuped_resource");
  lua_gc(manager->state, LUA_GCCOLLECT, 0);
}

bool may_save(const system_t* world) {
  if (!world) return Script::GetSystemFlag(1);
  return !world->save_disabled;
}

void tell_camp(std::int32_t id) {
  camp::camp_service_t& camp = camp::camp_service();
  if (camp.camp_running()) camp.camp_player_changed(id);
}

}  // namespace

bool initialize(bool resumed, bool raise_mp) {
  if (engine_inside_world()) {
    print_log("_BTL_Initialize: %s", "refused while the battle waits on a script it called");
    return false;
  }
  process::stepping::process_t& holder = process::stepping::wrapper();
  Interface::clear_operation_guide();
  if (holder.body) holder.release();
  data::game_sections().battle.clear();
  bool mp_raised = false;
  if (raise_mp) {
    const std::int32_t limit = std::max(data::ivalue(14), 1);
    const std::int32_t top = std::max(data::ivalue(14), 0);
    auto& status = data::status_section();
    const std::int32_t m = std::clamp(status.get().magic_points, 0, top);
    if (m < limit) {
      const std::int32_t raised = m + 1;
      status.get_for_update().magic_points = raised;
      mp_raised = m < std::clamp(raised, 0, limit);
    }
    auto& dungeon = data::dungeon_section();
    dungeon.get_for_update().value_d = 0;
  }
  // A body that another holder still keeps makes the launch refuse; the old
  // world then stays, which the scripts cannot tell apart from a new one.
  process::stepping::launch(system_factory(resumed, mp_raised));
  return true;
}

void initialized() {
  if (system_t* world = running_system()) finish_initialization(*world);
  clear_backup();
  const system_t* world = running_system();
  if (may_save(world)) {
    Script::GetData(nullptr, nullptr, false, true, false, 0);
    Script::RefreshSaveMenus(nullptr);
  }
  autosave_pending = false;
}

void finish_initialization(system_t& world) {
  if (!world.init_token) return;
  // Units made from now on appear in chains of their own.
  world.init_token.reset();
  const auto player = world.active_player();
  if (!player) return;
  Interface::interface_t& screen = *world.interface;
  const auto& driver = screen.actor_container();
  driver->push(screen.opening());
  // The first picture shows the camera where it is meant to be, not on its
  // way there.
  if (world.impl && world.impl->scene) {
    core::scene_t& scene = *world.impl->scene;
    scene.camera.target = scene.target_camera.target;
    scene.camera.yaw = scene.target_camera.yaw;
    scene.camera.pitch = scene.target_camera.pitch;
    scene.camera.distance = scene.target_camera.distance;
  }
  if (world.marked_serials) {
    Interface::implement_t::serials_t serials;
    for (const std::int32_t serial : *world.marked_serials) serials.insert(static_cast<std::uint32_t>(serial));
    screen.restore_markers(serials);
  }
  ++logic::show_log_serial;
  // The first sight of the floor: the player's scope on its cell, for the
  // turn's own bookkeeping.
  std::vector<std::shared_ptr<act::order_t>> sight;
  logic::update_player_after_step(sight, *player, stratum::to_grid_no(player->cell()), player->pass_limit(), false,
                                  true);
  // Enemies the player has not seen yet were never lost from sight: each one
  // raises the exclamation when it first comes into view.
  world.out_of_sight_ids.clear();
  if (!sight.empty()) {
    act::run_orders_now(world.interface, sight);
    // The first sight of the floor plays before the run starts; a bounded
    // number of steps keeps a presentation that never ends from hanging.
    for (int i = 0; i < 100000 && driver->drive_now(0.5); ++i) {
    }
  }
}

void start(system_t& world) {
  finish_initialization(world);
  world.run_token.reset();
  auto& maker = world.state_maker();
  if (maker.window_active) maker.input_delay = 0.25;
  bool has_player = false;
  for (const auto& [serial, object] : world.units) {
    const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
    if (u && (u->type & 0x01u) != 0) has_player = true;
  }
  Interface::interface_t& screen = *world.interface;
  const auto& driver = screen.actor_container();
  if (!has_player) {
    driver->push(screen.wait_drive({}));
    return;
  }
  // The caption stays while the hold lives: three seconds.
  auto hold = std::make_shared<std::int32_t>(0);
  Interface::handle_t h = driver->push(screen.caption(floor_name(data::ivalue(7)), hold, 0));
  h = screen.push_chain(h, {screen.wait(3.0), screen.callback(std::shared_ptr<void>(std::move(hold)))});
  if (world.state.alert) h = screen.push_after(h, screen.show_alert(true));
  if ((floor_flags_of(world.current_floor.floor_word) & kFloorDark) != 0)
    driver->push(screen.dark(kFloorDarkSource, kFloorDarkness));
  h = screen.push_after(h, screen.radar(data::ivalue(5)));
  std::weak_ptr<core::core_t> weak = world.shared_from_this();
  system_t* raw = &world;
  // The run lives on while it leads up to the main node (the caption, the
  // radar): with nothing alive the process ends, and the scripts go on.
  auto leading_up = std::make_shared<std::int32_t>(0);
  world.keep_alive().add(leading_up);
  screen.push_after(h, screen.wait_drive([raw, weak, leading_up] {
    const auto self = weak.lock();
    if (!self || !raw->main_node.expired()) return;
    raw->main_node = make_main(*raw, self, raw->main_values);
  }));
  autosave_pending = true;
}

bool run() {
  process::stepping::process_t& holder = process::stepping::wrapper();
  if (!holder.body) return false;
  // A world without a floor would take the screen with nothing on it and
  // never end: it is not started, and the script goes on.
  if (system_t* world = running_system(); world && !world->stratum.floor) {
    LuaScript::LogAsked("error: no floor is built (_BTL_LoadStratum or _BTL_LoadRawStratum built none): the battle "
                        "does not start");
    return false;
  }
  // Moves the body to the top; the first call of a run switches it on.
  holder.wake();
  if (system_t* world = running_system()) start(*world);
  return true;
}

void release() {
  if (engine_inside_world()) {
    print_log("_BTL_Release: %s", "refused while the battle waits on a script it called");
    return;
  }
  process::stepping::process_t& holder = process::stepping::wrapper();
  Interface::clear_operation_guide();
  if (holder.body) holder.release();
  clear_backup();
  info::reset_dungeon_context();
}

void set_active(bool active, bool hold) {
  auto* body = battle_body();
  if (!body) return;
  if (active) {
    body->run_mode = 1;
    body->suspended = false;
    body->active = true;
  } else if (hold) {
    body->run_mode = -1;
    body->suspended = true;
    body->active = true;
  } else {
    body->run_mode = 0;
    body->suspended = false;
    body->active = false;
  }
}

void set_visible(bool visible) {
  if (auto* body = battle_body()) body->visible = visible;
}

bool is_visible() {
  const auto* body = battle_body();
  return body && body->visible;
}

bool is_active() {
  const auto* body = battle_body();
  return body && body->run_mode == 1;
}

bool body_exists() { return battle_body() != nullptr; }

bool boss_alive() {
  const system_t* world = running_system();
  if (!world) return false;
  for (const auto& [serial, object] : world->units) {
    const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
    if (u && (u->type & 0x0200u) != 0 && u->hp() >= 1.0) return true;
  }
  return false;
}

void autosave(bool now, bool refresh, bool with_position) {
  if (!now) {
    autosave_pending = true;
    return;
  }
  const system_t* world = running_system();
  if (may_save(world)) {
    const bool allowed = Script::GetSystemFlag(1);
    std::string position;
    const bool named = with_position && allowed && world;
    if (named && autosave_point) position = *autosave_point;
    Script::GetData(named ? "*" : nullptr, named ? position.c_str() : nullptr, false, true, false, 0);
    if (refresh) Script::RefreshSaveMenus(nullptr);
  }
  autosave_pending = false;
}

void on_change_mp() {
  system_t* world = running_system();
  if (!world || !world->active_player()) return;
  const std::int32_t maximum = data::ivalue(14);
  const std::int32_t mp = std::max(std::min(data::status_section().get().magic_points, maximum), 0);
  world->interface->actor_container()->push(world->interface->make_mp_callback(mp, maximum, false));
}

bool set_active_player(std::int32_t id) {
  if (id == 0) return false;
  system_t* world = running_system();
  if (!world) {
    data::set_ivalue(0, id);
    tell_camp(id);
    return true;
  }
  if (!is_main_ready(*world) && !camp::camp_service().camp_running()) return false;
  const auto player = world->active_player();
  if (!player) {
    const bool placed = set_player(*world, id, stratum::none_point, 4).ok;
    if (!placed) return false;
    tell_camp(id);
    return true;
  }
  const stratum::point_t cell = player->cell();
  const bool created = create_player_unit(*world, id, cell, player->dir, false) != nullptr;
  if (!created) return false;
  autosave(false, false, false);
  tell_camp(id);
  return true;
}

}  // namespace ostrel::battle
