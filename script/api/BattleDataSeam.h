// What the game data script functions need of the battle world, which is not
// built yet: whether a battle runs, and the in-battle branches of the party
// functions. Entries are named as the battle names its services; an empty
// entry answers "not in battle" (false, nothing). Start-up fills them; tests
// install recording doubles. Open entries (the MP display and the floor
// steps are not built yet): on_change_mp, floor_flag_word, floor_entry_items,
// floor_entry_flags.
#pragma once

#include <cstdint>
#include <functional>

namespace script_api {

struct battle_data_seam_t {
  // The stepping process "Battle" exists (the body), and it holds its world
  // (a running battle).
  std::function<bool()> battle_body;
  std::function<bool()> running_battle;
  // Switches the acting player unit to the unit of the id; false when the
  // battle refuses or fails.
  std::function<bool(std::int32_t id)> set_active_player;
  // Some unit of the world's unit container is a boss with at least 1.0 hit
  // points.
  std::function<bool()> boss_alive;
  // Refreshes the magic-point display of the world.
  std::function<void()> on_change_mp;
  // The world's current floor flag word, and its two floor-entry steps.
  std::function<std::uint32_t()> floor_flag_word;
  std::function<void()> floor_entry_items;
  std::function<void()> floor_entry_flags;
};

battle_data_seam_t& BattleDataSeam();

// Fills the entries the battle world answers now: whether the body and the
// world exist, whether a boss stands, and the player switch.
void InstallBattleDataSeam();

// Whether the stepping process "Battle" holds its world.
bool BattleRunning();
// Whether the battle body exists.
bool BattleBodyExists();

}  // namespace script_api
