// The main node's commands that open a window or turn the player rather than
// pass a turn by themselves: the camp command menu, the pointer's turn and
// the skill of an id (which becomes the player's turn through the battle's
// game-state interface).
#include <algorithm>

#include "base/clock.h"
#include "battle/btSystem.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/use_context.h"
#include "battle/unit/player_unit.h"
#include "battle/world/game_io.h"
#include "battle/world/main_node.h"
#include "camp/camp_service.h"
#include "core/core.h"
#include "core/sound/sound.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

// The integer game variable that holds the current floor number.
constexpr std::size_t kFloorVariable = 7;
// A skill of this effect type with this first parameter needs the whole
// party on the floor.
constexpr std::int32_t kPartyEffectType = 55;
constexpr std::int32_t kPartyParameter = 0x220000fb;

}  // namespace

std::shared_ptr<io_t> make_io() {
  system_t* world = running_system();
  if (!world || !world->main_node.lock()) return nullptr;
  return std::make_shared<io_t>(*world);
}

void main_t::open_camp_place(inputter::state_t& input) {
  key_latch = false;
  const std::shared_ptr<core::core_t> place = camp::camp_service().make_facilitator(1, 0);
  if (!place) return;
  const std::vector<std::int32_t>& values = data::ivalue_section();
  const std::int32_t floor = values.size() > kFloorVariable ? values[kFloorVariable] : 0;
  Interface::interface_t& screen = *world.interface;
  screen.container()->push(screen.caption(floor_name(floor), place, 1));
  open_windows.push_back({{}, place, {}});
  finish_command(input, true);
  command_accepted = true;
}

void main_t::face_direction(std::int32_t direction, bool clear_target) {
  input_side.last_step_time = GetTime();
  input_side.stored_direction.reset();
  const auto player = world.active_player();
  if (player && direction >= 0 && direction <= 7 && player->dir != direction) {
    player->dir = direction;
    refresh_turn_overlay(world, input_side);
    if (Interface::interface_t* screen = world.interface)
      screen->actor_container()->push(screen->turn(player->serial, direction, false, false));
    if (clear_target) input_side.target.last_cell = stratum::none_point;
  }
  input_side.last_facing_position = input_side.pointing.screen;
}

bool main_t::use_skill_command(inputter::state_t& input, std::int32_t skill_id) {
  key_latch = false;
  const auto refuse = [] {
    sound::play_se("se003");
    return false;
  };
  const info::skillinf_t* row = fld_t<info::skillinf_t>::instance().find(skill_id);
  if (!row) return refuse();
  const auto player = world.active_player();
  if (!player || !logic::can_use_skill(*player, *row)) return refuse();
  if (row->effect_type == kPartyEffectType && row->args[0] == kPartyParameter && !logic::whole_party_present())
    return refuse();
  logic::use_context_t use(row, static_cast<std::int32_t>(0x80000000u), nullptr, 0);
  io_t io(world);
  io.enter_use(*player, input, use);
  command_accepted = true;
  input.input_ready = false;
  return true;
}

}  // namespace ostrel::battle
