// The attack's rolls that depend on its units: the parameter block of the
// effect record, the critical roll and the decisive roll, each drawing from
// its own stream of the run's record, with the discards the rules make so a
// restored battle continues the same sequences; and the reflection of a
// use's effect, which the attack and the condition effects share.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/unit_values.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

class action_t;
struct unit_status_t;

// The attack's reading of the record's parameter block.
struct attack_block_t {
  std::uint8_t p0 = 0;
  std::uint8_t p1 = 0;
  std::uint8_t p2 = 0;
  // A unit category the record names.
  std::int32_t category = 0;
  // Percentages: critical, miss and decisive.
  std::int8_t critical = 0;
  std::int8_t miss = 0;
  std::int8_t decisive = 0;
  float mul = 0.0f;
  float add = 0.0f;
  float fin = 0.0f;
  // 0 to 2, -1 none, -2 the attacker's own.
  std::int32_t attribute = -1;
  // Flag byte 84 bit 7.
  bool special = false;
};
attack_block_t attack_block_of(const info::skillinf_t& record);

// What the rolls need to know of the use.
struct roll_use_t {
  bool proxy = false;
  bool carrier = false;
  // p[0] bit 0, or bit 1 for an attacker whose row swaps the classes.
  bool primary_class = false;
};

// The float of a passive row for a side or class index (0 to 2): the
// three floats after the row's words.
float class_float(const info::passiveinf_t& row, std::int32_t index);

// The category of the unit's master row (0 without a row).
std::int32_t unit_category(const unit::unit_t& unit);
// The category the attack's multipliers compare: passive 30 stands for
// category 0x28000001.
std::int32_t substituted_category(const unit::unit_t& unit);

// The chance of a critical hit before the draw (0 when none is possible).
// `special` is the damage's special flag (the record's, or set by an
// item-based damage): it lets passive-21 entries with a key count.
double critical_chance(const unit::unit_t& attacker, const unit::unit_t& defender, const attack_block_t& block,
                       const roll_use_t& use, bool special);
// Critical: the chance above against the critical stream, after one
// discarded draw unless the record itself is special.
bool roll_critical(const unit::unit_t& attacker, const unit::unit_t& defender, const attack_block_t& block,
                   const roll_use_t& use, bool special);
// Decisive: never against units that refuse it (hostile bits 1 and 2, party
// bits 2 and 3) or with a proxy; sure by the record's category; else the
// record's chance, btConfig 63, the attacker's passive 71, or passive 20 of
// the damage's passive source (the item's passives for an item-based
// damage; scaled by btConfig 64 with `scaled`), on the decisive stream.
bool roll_decisive(const unit::unit_t& attacker, const passive_source_t& source, const unit::unit_t& defender,
                   const attack_block_t& block, const roll_use_t& use, bool scaled);

// Reflection of an attack by its target: 0 none, 1 by passive 101, 2 by
// the chance of passive 137 (only when a row of the skill, `rows`, is a
// plain attack that allows counters). `no_reflection` is the use's
// primary record refusing it.
std::int32_t reflection_of(const unit::unit_t& user, const unit::unit_t& target, const info::skillinf_t& record,
                           const std::vector<const info::skillinf_t*>& rows, const roll_use_t& use,
                           bool no_reflection);

// The target's dodge marks of one use: passive 36's mark, then the first
// and the second dodge.
struct dodge_t {
  bool mark = false;
  bool first = false;
  bool second = false;
};
// True when the attack misses. The reflection result is asked only where
// the rule needs it (it may draw).
bool attack_missed(const unit::unit_t& target, const attack_block_t& block, const roll_use_t& use,
                   const std::function<std::int32_t()>& reflection, dodge_t& dodge);

// ---- the reflection of a use's effect ----

// The use as the rolls see it: carrier, proxy and the primary class bit.
roll_use_t roll_use_of(const action_t& action);
// The action's reflection check for the target (asked once per target): 0
// none, 1 by passive 101, 2 by the chance of passive 137. The attack and the
// condition effects ask it alike.
std::int32_t reflection_for(action_t& action, const unit_status_t& target);
// Adds the reflecting unit to the order's announced set; the first time, the
// log says who reflected (naming the use when its row has a name).
void announce_reflection(action_t& action, const unit::unit_t& reflecting);

}  // namespace ostrel::battle::logic
