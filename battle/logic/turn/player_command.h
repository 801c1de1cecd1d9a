// A command of the player that becomes one turn, as the main node hands it to
// the turn code.
#pragma once

#include <cstdint>

namespace ostrel::battle::logic {

struct use_context_t;

// A move or a still turn in a direction (a still turn with -1 keeps the
// facing), the plain strike, the use of a context, or the next step of a
// multi-step action (follow; with no_player the turn runs without an action
// of the player).
struct player_command_t {
  enum class KIND : std::int32_t { move = 1, still = 2, strike = 3, use = 4, follow = 5 };
  KIND kind = KIND::still;
  std::int32_t direction = -1;
  use_context_t* use = nullptr;
  bool no_player = false;
};

}  // namespace ostrel::battle::logic
