// The life of a dungeon run as the scripts drive it: the battle world is
// built inactive and invisible, set up, run until it hands control back to
// the scripts, and released. Also the automatic save of a running battle and
// the switch of the acting player character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel::battle {

class system_t;

// Set when an automatic save is wanted but must wait for a safe moment; the
// battle input performs it.
extern bool autosave_pending;
// Where an automatic save resumes: a copy of the scenario's last save point
// taken when the battle world is built (null when there is none).
extern std::shared_ptr<const std::string> autosave_point;

// Ends the previous battle world (its body's reference), clears what the
// last run left behind, raises the player's MP by one when asked, then
// launches a new world. True even when another holder kept the old body
// alive and no new world could be made; false (logged) while the battle waits
// on a script it called, which may not replace the world under it.
bool initialize(bool resumed, bool raise_mp);
// The scripts' "set-up finished" step: the readiness step, the backup of the
// previous world let go, and the closing automatic save.
void initialized();
// Moves the battle to the top, switches it on once, and starts the run; false
// without a battle body.
bool run();
// Drops the battle body, lets the backed-up resources go and resets the
// dungeon context; refused (logged) while the battle waits on a script it
// called.
void release();
void set_active(bool active, bool hold);
// now false marks a save pending; otherwise saves at once when saving is
// allowed.
void autosave(bool now, bool refresh, bool with_position);
// Shows the MP gauge at the current value.
void on_change_mp();

// The readiness step of a world: runs once (while its init_token exists).
void finish_initialization(system_t& world);
// Queues the start of the run on the battle screen.
void start(system_t& world);

// The acting player character: the game variable outside a battle, a new
// player unit inside one (only while the player may act or the camp runs).
bool set_active_player(std::int32_t id);

// The battle body's flags as the scripts see them.
void set_visible(bool visible);
bool is_visible();
bool is_active();
// Whether the battle body exists (it may not hold its world yet).
bool body_exists();
// Whether a boss of the running world still stands (at least 1.0 hit
// points); false without a world.
bool boss_alive();

}  // namespace ostrel::battle
