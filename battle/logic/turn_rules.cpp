/*
 * Answers the battle input's requests for a turn and settles what the turn leaves behind. A wanted
 * step is passed to slide_step, while turn_facing changes the player in place. The main node's
 * contacts feed aftermath_step, which searches them for an exit through way_out_in. An exit found
 * writes the run's result and ends the node; otherwise the world's turn counters are copied into
 * main_values.
 */
#include "battle/logic/turn_rules.h"

#include "base/clock.h"
#include "base/log_print.h"
#include "battle/btSystem.h"
#include "battle/logic/usability.h"
#include "battle/logic/valet_place.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/world/main_node.h"
#include "core/sound/sound.h"
#include "data/game_sections.h"

namespace ostrel::battle::logic {

namespace {

// A floor object's row marks an exit with this kind word.
constexpr std::int32_t kExitKind = 2;
constexpr std::size_t kRowKindWord = 20;

// These numbers have the top bit set and are negative as std::int32_t, so the cast to unsigned
// lets them match the labels. A number not listed, such as 0x80000004, is no way out even on a row
// of the exit kind.
bool is_way_out(std::int32_t no) {
  switch (static_cast<std::uint32_t>(no)) {
    case 0x80000001u:  // the next floor
    case 0x80000002u:  // a skip
    case 0x80000003u:  // the exit
    case 0x80000005u:  // the second exit
    case 0x80000007u:  // a retreat
      return true;
    default:
      return false;
  }
}

// The run ends with the way out: the result names it, and the node goes, so
// the scripts take over.
void take_way_out(main_t& node, std::int32_t way) {
  data::result_record_t& record = data::game_sections().result.get_for_update();
  record.result = 4;
  record.value = way;
  print_log("battle: the player reached the floor's way out %08X", static_cast<std::uint32_t>(way));
  sound::play_se("se001");
  node.suicide();
}

}  // namespace

std::int32_t floor_turn_rules_t::step_direction(system_t&, const unit::unit_t& player, std::int32_t wanted,
                                                float analogue) {
  return slide_step(player, wanted, analogue);
}

void floor_turn_rules_t::turn_facing(system_t& world, std::int32_t direction) {
  const auto node = world.main_node.lock();
  if (node) {
    node->input_side.last_step_time = GetTime();
    node->input_side.stored_direction.reset();
  }
  const auto player = world.active_player();
  // A direction outside 0 to 7, or the one already faced, leaves the player and the screen alone,
  // though the input state is still updated.
  if (player && direction >= 0 && direction <= 7 && player->dir != direction) {
    player->dir = direction;
    if (node) refresh_turn_overlay(world, node->input_side);
    if (Interface::interface_t* screen = world.interface)
      screen->actor_container()->push(screen->turn(player->serial, direction, false, false));
  }
  if (node) node->input_side.last_facing_position = node->input_side.pointing.screen;
}

std::int32_t way_out_in(system_t& world, const stratum::rect_t& area) {
  std::int32_t way = 0;
  world.cell_index.any_in_rect(area, [&way](const cell_index_t::object_ptr& object) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
    if (!trap || !trap->data || row_field<std::int32_t>(trap->data, kRowKindWord) != kExitKind) return false;
    if (!is_way_out(trap->no)) return false;
    way = trap->no;
    return true;
  });
  return way;
}

bool floor_turn_rules_t::aftermath_step(system_t& world) {
  const auto node = world.main_node.lock();
  if (!node) return false;
  for (auto& [area, played] : node->contacts) {
    if (played) continue;
    played = true;
    if (data::result_section().result != -1) continue;
    if (const std::int32_t way = way_out_in(world, area); way != 0) {
      // This empties the container the loop is walking, so the function has to return without
      // another round or any use of area.
      node->contacts.clear();
      take_way_out(*node, way);
      return true;
    }
  }
  node->contacts.clear();
  std::uint32_t(&recorded)[2] = world.main_values;
  // With main_values at {4, 4} and the world at turns 5 and 4, this call records {5, 4} and
  // answers true; a repeat finds them equal and answers false.
  if (recorded[0] == world.pc_turn && recorded[1] == world.en_turn) return false;
  recorded[0] = world.pc_turn;
  recorded[1] = world.en_turn;
  return true;
}

std::pair<bool, stratum::point_t> floor_turn_rules_t::find_valet_place(system_t& world, std::int32_t dir,
                                                                      std::int32_t kind,
                                                                      const stratum::rect_t& anchor) {
  // The qualifier picks the free function; the bare name would find this member and recurse.
  return logic::find_valet_place(world, dir, kind, anchor);
}

}  // namespace ostrel::battle::logic
