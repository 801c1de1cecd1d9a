// The current floor's minimap as the battle screen's radar asks for it: the
// functions read the floor holder at each call, so a new floor shows at once.
#pragma once

#include <functional>

#include "interface/radar.h"

namespace ostrel::stratum {
struct holder_t;
}

namespace ostrel::battle {

Interface::minimap_link_t minimap_link(const stratum::holder_t& holder);

// The whole-map view of the marker layer on the current floor's minimap: on
// shows every cell, off takes that back and leaves what was explored.
std::function<void(bool reveal)> floor_reveal(const stratum::holder_t& holder);

}  // namespace ostrel::battle
