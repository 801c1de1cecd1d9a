// What one use asks the turn to run after it: a counter strike, a reaction
// use or a follow use, each by a unit against a unit. The battle world keeps
// them first in, first out; the turn drains the queue after the use.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

enum use_request_kind_t : std::int32_t {
  request_counter = 0,
  request_reaction = 153,
  request_follow = 288,
};

struct use_request_t {
  std::shared_ptr<unit::unit_t> acting;
  std::shared_ptr<unit::unit_t> aim;
  // Null for a counter (the acting unit's own strike).
  const info::skillinf_t* row = nullptr;
  std::int32_t kind = request_counter;
};

// The turn and user of the last use that followers answer.
struct last_use_t {
  std::uint32_t turn = 0;
  std::uint32_t user = 0;
  friend bool operator==(const last_use_t&, const last_use_t&) = default;
};

}  // namespace ostrel::battle::logic
