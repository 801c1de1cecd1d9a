// The resets of the scenario engine: clearing what it shows when another
// scene takes over, and the full reset before a story starts, is loaded or
// restarts.
#pragma once

namespace Script {

// The layers (when `full`), the links, both message windows with their
// frames, faces, pages and fonts, the button bar, the page-end mark and the
// backlog's font cache go.
void ClearScenarioScreen(bool full);
// Everything of the scenario back to its state before a story: the system
// screens closed, the script host ended, the screen cleared, the snapshot,
// backlog and text state emptied, every scene process, effect and list menu
// gone, the game data and the engine flags reset, the sounds stopped, the
// variables made again (the scripts' "initialized" runs), the read mark, the
// choice history and the replay record cleared.
void ResetScenario();

}  // namespace Script
