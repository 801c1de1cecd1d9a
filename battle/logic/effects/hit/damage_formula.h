// One damage value of an attacker against a defender for an effect record:
// the base value, the decisive and critical rolls, the multipliers of the
// attacker's and the defender's passives, the attribute, the adjustments of
// the floor and the finishing rules, in that order. The attack, its
// counter-attack and the floor-object estimate share it.
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "battle/logic/hit_rolls.h"
#include "battle/logic/unit_values.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

struct unit_status_t;

// The floor's damage rules: a factor for hostile defenders and one for the
// others; flag bit 2 keeps friendly defenders at 1 HP, bit 4 lets them take
// at most 1.
struct floor_damage_t {
  double hostile_factor = 1.0;
  double other_factor = 1.0;
  std::uint32_t flags = 0;
};

// The current floor's damage rules.
floor_damage_t floor_damage_of(const system_t* world);

struct damage_input_t {
  const unit_status_t* attacker = nullptr;
  passive_source_t source;
  const unit_status_t* defender = nullptr;
  // The defender's current HP.
  double hp = 0.0;
  const info::skillinf_t* record = nullptr;
  roll_use_t use;
  // The proxy source of a use (the trap or other floor object the use is
  // made for) and the floor's level: its base is the parameter of the
  // damage kind from its growth row at that level. Read only with use.proxy.
  const info::unitinf_t* proxy_row = nullptr;
  std::int32_t proxy_level = 1;
  // The attacker's own attribute, for records that name it (-2).
  std::int32_t own_attribute = -1;
  // The use's item and its carrier row (the item's own record). With both,
  // a record with p[1] bit 5 deals the item's value: the carrier's
  // attribute, the special flag, and the item's passives as the source.
  const data::item_t* item = nullptr;
  const info::skillinf_t* carrier = nullptr;
  // Rolls are made only for a use with a subject record; the critical hit
  // needs the action too.
  bool with_subject = false;
  bool with_action = false;
  // Scales passive 20's decisive rates by btConfig 64.
  bool flag = false;
  bool reflected = false;
  floor_damage_t floor;
};

struct damage_output_t {
  double value = 0.0;
  bool special = false;
  bool decisive = false;
  bool critical = false;
};

damage_output_t damage_value(const damage_input_t& in);

}  // namespace ostrel::battle::logic
