// What the markers of all actors share: the blind switch, and the display
// word of the screen that switches groups of marker kinds on.
#pragma once

#include <cstdint>

namespace ostrel::Interface {

class implement_t;

// While set, marking a unit does not show its marker: only the display word
// does. Program-wide; cleared by the restore step.
bool& marker_blind_switch();
// The screen's display word (0 for a facade that is not the battle screen).
std::int32_t display_word(const implement_t* facade);
// The bit of the display word for a marker kind (0 for kinds without one).
std::int32_t marker_display_bit(std::int32_t kind);

}  // namespace ostrel::Interface
