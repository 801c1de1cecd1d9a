// The battle's five player preferences, kept under the registry subkey
// "main", read once at start-up and written back when the preferences page
// applies. A value missing from the registry keeps its default; a default is
// never added to the registry, only written back over a stored other value.
#pragma once

#include <cstdint>

namespace ostrel::battle {

namespace options {
// The skip stays on near enemies and on objects.
extern std::uint32_t skip_enable;
// Remaining HP, trap names and the like always shown.
extern std::uint32_t text_visible;
// Reopen the command menu after a free action (stored only).
extern std::uint32_t reopen;
// Stop briefly with a "!" on meeting an enemy in a corridor.
extern std::uint32_t exclamation;
// Tidying of the item list: 0 none, 1 none inside a dungeon, 2 available,
// 3 automatic.
extern std::uint32_t sort_mode;
// The five back to their defaults (the page's reset button).
void reset_defaults();
}  // namespace options

void read_options();
void write_options();

}  // namespace ostrel::battle
