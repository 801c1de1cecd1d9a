// The engine's callbacks over the floor's objects, which a use hands to the
// walks over them: a dormant trap wakes, and a floor object of a zone is
// named.
#pragma once

#include "battle/battle_fwd.h"

namespace ostrel::battle::logic {

// A dormant trap wakes: it shows lit, with its sound, and the log says so.
// False, so a walk over the floor's objects goes on.
struct trap_reveal_t {
  act::action_t& order;
  bool operator()(unit::object_t& object) const;
};

// A floor object of a zone: message 127 names it in its colour. True.
struct zone_line_t {
  act::action_t& order;
  bool operator()(const unit::object_t& object) const;
};

}  // namespace ostrel::battle::logic
