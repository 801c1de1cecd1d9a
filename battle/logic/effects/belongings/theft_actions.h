// Theft: one item stolen from the party's belongings or from an enemy's
// carried goods, and money taken from the party's purse or an enemy's, with
// the AI checks that tell a thief whom to rob.
#pragma once

#include <cstdint>

#include "battle/logic/action.h"

namespace ostrel::battle::logic {

// Effect type 37: one item, drawn by the theft weights of its kind (a gold
// thief takes only gold).
class steal_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;

 private:
  bool steal_from_party(unit_status_t& target);
  bool steal_from_enemy(unit_status_t& target, unit::enemy_unit_t& victim);
  // The goods go to the thief: an enemy carries them, a party thief puts
  // them into the belongings.
  bool hand_over(unit_status_t& target, data::item_t item, std::int32_t text);
};

// Effect type 62: the step value of the record (by the victim's level) in
// money.
class take_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;

 private:
  bool give_money(unit_status_t& target, std::int32_t amount);
};

// Type 37: counted when the candidate may be robbed and has something to
// take; otherwise a thief of hostile bit 1 behind a counted target is only
// usable, any other spoils the facing.
std::int32_t steal_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record,
                            std::int32_t first);
// Type 62: counted when the user has room for money and the candidate has
// some; else the facing is spoiled.
std::int32_t take_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

// The theft weight of an item kind (0: never stolen).
std::int32_t theft_weight(std::int32_t kind);

}  // namespace ostrel::battle::logic
