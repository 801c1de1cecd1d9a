// A damage value put on its victim: the HP falls (a protected victim keeps
// 1 HP), the change is written into the order with its log lines and
// reaction cues, and the passives that answer a hit run: cures, the holder
// letting go, TP and HP drains, the counter-attack, transformation, split
// and triggers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/unit_values.h"
#include "data/data_fwd.h"

namespace ostrel::battle::act {
class unit_t;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

class action_t;
struct unit_status_t;

// What one damage value does to its victim.
struct damage_hit_t {
  unit_status_t* victim = nullptr;
  // The unit the damage comes from (the victim itself for a self-inflicted
  // hit).
  const unit::unit_t* source = nullptr;
  // The order's record of the victim (a target's, or the user's).
  act::unit_t* record = nullptr;
  double hp = 0.0;
  double damage = 0.0;
  // The acting effect (its order, user, use and record); without it only
  // the HP change and its record are made.
  action_t* action = nullptr;
  unit_status_t* source_status = nullptr;
  passive_source_t passives;
  bool special = false;
  bool decisive = false;
  bool critical = false;
  // The order's flag bit 2.
  bool flag = false;
  bool reflected = false;
};
// Always true.
bool apply_damage(const damage_hit_t& hit);

// The on-hit cure of a blow that is no attack (a collision): the victim's
// cure passives may shake its conditions off, as after a hit; true when its
// condition list changed.
bool cure_struck_unit(unit::unit_t& victim);

// The unit's row keeps it alive at 1 HP against others' hits (byte 69 bit 6).
bool is_protected(const unit::unit_t& unit);

// The participant's unit row lets it speak reaction voices (byte 70 bit 5).
bool speaks(const act::unit_t* record);

// Adds the reflecting unit to the order's announced set; the first time, the
// log says who reflected (naming the use when its row has a name).
void announce_reflection(action_t& action, const unit::unit_t& reflecting);

// The low-HP cue: the hit takes the unit from 21% or more of its maximum to
// below (whole percent, truncated).
bool crosses_low_hp(double before, double after, double max_hp);

// The TP a drain takes: the sum of the keys of the entries whose draws
// succeed, every draw made (count per entry); kept in 64 bits so many
// entries cannot wrap it.
std::int64_t tp_drain_sum(const std::vector<std::pair<const info::passiveinf_t*, std::int32_t>>& entries,
                          const std::function<bool(double chance)>& draw);

}  // namespace ostrel::battle::logic
