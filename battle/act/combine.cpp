// Two units joining: the moving unit travels onto its partner, and at the
// impact both actors go (or, split again, land on their new cells).
#include "battle/act/suborders.h"

namespace ostrel::battle::act {

void combine_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}

}  // namespace ostrel::battle::act
