// The system's top-level screens (the system menu, the in-game message boxes,
// the save and load screens) as the scene reads them: how many are open, and
// the listeners told when one opens or closes. The screens report themselves
// here when they open and close; until they exist none is ever open. While
// one is open the frame runs no per-frame callbacks and a scene core's step
// is not enabled.
#pragma once

#include <functional>

namespace ostrel::core {

// The number of open top-level screens.
int top_level_count();
inline bool top_level_open() { return top_level_count() != 0; }

// A top-level screen opened or closed: counts it and tells every listener
// (true on open, false on close). A close with none open is ignored.
void top_level_opened();
void top_level_closed();

// Adds (or replaces) the listener under `key`; a broadcast in progress calls
// a listener added during it too.
void add_top_level_listener(const void* key, std::function<void(bool opened)> listener);
void remove_top_level_listener(const void* key);

}  // namespace ostrel::core
