// The current floor's minimap as the battle screen's radar asks for it: the
// functions read the floor holder at each call, so a new floor shows at once.
#pragma once

#include "interface/radar.h"

namespace ostrel::stratum {
struct holder_t;
}

namespace ostrel::battle {

Interface::minimap_link_t minimap_link(const stratum::holder_t& holder);

}  // namespace ostrel::battle
