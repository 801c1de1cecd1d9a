// The save and load flows every save and load the player starts goes
// through: an optional Yes/No question in an in-game message box, the
// scripts' `system_voice` hooks, the sounds, the result box, and a callback
// that tells the caller how it ended. A question makes the flow wait for the
// answer: the call returns at once and the pending step runs then.
#pragma once

#include <functional>

namespace ostrel::system {

// What the callback hears: -1 the player answered No (nothing saved or
// loaded), 0 saved or loaded, 1 the slot could not be read (the running game
// is unchanged), 2 writing a normal slot failed, 3 the running game had been
// reset when the load failed, 4 the command names no slot.
using SAVELOAD_RESULT = int;
using saveload_callback_t = std::function<void(SAVELOAD_RESULT)>;

// The window command that restarts the story from its start script.
inline constexpr int kRestartCommand = 41036;

// ask below 0 never asks; otherwise a slot below 100 that holds a save is
// asked about. report 0 or more shows a box after a successful save.
void SaveAndNotify(int slot, int command, bool system_menu, int ask, int report, saveload_callback_t callback);
// ask below 0 never asks; otherwise a slot below 100 is asked about. report
// above 0 shows a box after a successful load.
void LoadAndNotify(int slot, int command, bool system_menu, int ask, int report, saveload_callback_t callback);

// A save or load slot command of the window: true for a load command.
// Any other command plays "se003".
bool OnSaveLoadCommand(int command, int ask, int report);

}  // namespace ostrel::system
