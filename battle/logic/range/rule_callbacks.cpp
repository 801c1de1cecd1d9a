/*
 * Carries out the callbacks that other battle code builds from references to its own variables.
 * Two of them append orders to the caller's list, and three read a passive row and add an id to
 * the caller's barred or gated set. Since the objects hold references, the variables behind them
 * must outlive them, and the const call operators still change the caller's data.
 */
#include "battle/logic/range/rule_callbacks.h"

#include <cstring>

#include "battle/logic/range/range_order_scopes.h"
#include "battle/logic/range/range_sight.h"
#include "battle/logic/rules.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/info_records.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

// The signed word at a byte offset of a passive row.
std::int32_t passive_row_word(const info::passiveinf_t& row, std::size_t offset) {
  std::int32_t word = 0;
  // memcpy reads the word without assuming that the row holds an integer member at that place. The
  // offset plus four bytes must lie inside the row.
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(&row) + offset, sizeof word);
  return word;
}

}  // namespace

void scope_callback_t::operator()(scoped_t&& scope) const {
  push_sight_order_group(orders, scope.batch(), serials, hide_variant, blind_mode_of(pass_limit), force);
}

void unit_scope_callback_t::operator()(unit::unit_t& unit, std::int32_t value,
                                       const std::shared_ptr<std::uint32_t>& counter, bool flag) const {
  push_unit_scope(orders, unit, value, counter, flag);
}

bool passive117_visitor_t::operator()(const info::passiveinf_t& row) const {
  const double low = row.value;
  const double high = row.factor;
  // The lower bound is exclusive and the upper one inclusive: with bounds 0 and 0.5, a fraction of
  // 0.5 leaves the id alone, while 0 and 0.6 bar it. The negated first comparison also bars it
  // when the fraction is NaN.
  if (!(hp_fraction > low) || hp_fraction > high) barred.insert(row.args[0]);
  return false;
}

bool passive87_visitor_t::operator()(const info::passiveinf_t& row) const {
  const bool found = unit.find_condition(row.args[0]);
  const bool test = row.args[2] != 0 ? found : !found;
  // The word at byte 28 picks the set: barred when it is not 0, gated otherwise.
  if (test) (passive_row_word(row, 28) != 0 ? barred : gated).insert(row.args[1]);
  return false;
}

bool passive122_visitor_t::operator()(const info::passiveinf_t& row) const {
  const bool gate = (unit.type & 0xFFu) != 0 ? ai.friendly_gate : ai.other_gate;
  bool applies = true;
  if (gate) {
    const double p = row.value;
    // A chance of 0 or less ends here, before the memo, so it neither draws a number nor leaves a
    // remembered answer.
    if (!(p > 0.0)) return false;
    // The memo is keyed by the first parameter, so a second row with the same one takes the first
    // row's answer even if its own chance differs, and the random sequence advances no further.
    auto memo = ai.chance_memo.find(row.args[0]);
    if (memo != ai.chance_memo.end()) {
      applies = memo->second;
    } else {
      applies = Xorshift::chance(ai.action_rng, p);
      ai.chance_memo.emplace(row.args[0], applies);
    }
  }
  if (applies) (row.args[1] != 0 ? barred : gated).insert(row.args[0]);
  return false;
}

}  // namespace ostrel::battle::logic
