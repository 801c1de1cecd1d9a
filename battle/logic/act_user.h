// The acting unit of a use as its presentation order keeps it: a copy taken
// at the use, so that the order plays the same even when the unit changes
// or dies before the presentation reaches it.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_fwd.h"

namespace ostrel::battle::act {
class user_t;
}

namespace ostrel::battle::logic {

// Fills `storage` from the unit and returns it. `flag` is the use's flag
// byte; with `with_keys` the unit's sorted keys and key pairs are taken too,
// otherwise both stay empty. An npc unit's AI memory is made when missing.
act::user_t& make_act_user(act::user_t& storage, unit::unit_t& unit, std::uint8_t flag, bool with_keys);

// The same participant, owned by a shared pointer as the use's order holds it.
std::shared_ptr<act::user_t> make_act_user(unit::unit_t& unit, std::uint8_t flag, bool with_keys);

}  // namespace ostrel::battle::logic
