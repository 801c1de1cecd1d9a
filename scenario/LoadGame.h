// Loading a saved game: the save container reads and checks the slot, the
// whole scenario is reset, the save's state comes back, the script starts
// again at the save point and the pages since it are replayed unseen.
#pragma once

namespace Script {

// Loads the slot named by a load command id (kLoadCommandFirst + slot). A save that
// cannot be read or decoded changes nothing (1), nor does a load asked for
// while the engine waits inside the game data on a script (1, logged); 3
// when the game was already reset; 4 for an id that is no slot's (the
// results of SaveContainer.h).
int LoadGameData(int loadCommand, bool showError);

}  // namespace Script
