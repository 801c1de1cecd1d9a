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


// ---- the counter-attack's notice ----

// A log line of the order that stays hidden while its flag is set; null
// when the text is empty and no line was added.
std::shared_ptr<bool> push_held_line(act::action_t& order, const std::string& text);

// Once both announcing lines are still held: the second gives way to a line
// naming the unit again, the listener hears of it when a line was made, and
// `done` says the notice came.
struct counter_notify_t {
  act::action_t* order;
  const unit::unit_t& unit;
  std::int32_t text;
  std::shared_ptr<bool>& first;
  std::shared_ptr<bool>& second;
  bool& done;
  std::function<void()> listener;
  void operator()() const;
};

// The TP a drain takes: the sum of the keys of the entries whose draws
// succeed, every draw made (count per entry); kept in 64 bits so many
// entries cannot wrap it.
std::int64_t tp_drain_sum(const std::vector<std::pair<const info::passiveinf_t*, std::int32_t>>& entries,
                          const std::function<bool(double chance)>& draw);

}  // namespace ostrel::battle::logic
