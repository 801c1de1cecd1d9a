/*
 * Decides, entry by entry, what a unit's passives contribute to a rule. The operators are const
 * but write through reference members, so results land in the caller's variables, which must be
 * initialised before the walk and outlive it. The look-ups that need one match stop there; the
 * accumulating visitors return false so that later entries still count.
 */
#include "battle/logic/passive_visitors.h"

#include <algorithm>

#include "battle/logic/unit_conditions.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/fld.h"
#include "data/master_tables.h"

namespace ostrel::battle::logic {
namespace {

std::int32_t word_d(const info::passiveinf_t& entry) { return row_field<std::int32_t>(&entry, 28); }

// The entry's floats in order: the value, the factor, then the word at 40.
float entry_float(const info::passiveinf_t& entry, std::size_t index) {
  if (index == 0) return entry.value;
  if (index == 1) return entry.factor;
  if (index == 2) return row_field<float>(&entry, 40);
  return 0.0f;
}

}  // namespace

// Each entry sees the count already raised by earlier ones. With current 3, b 2 and c 4, the gain
// is min(1, 2) = 1; a count at or above c gains nothing.
bool trap_regrowth_t::operator()(const info::passiveinf_t& entry) const {
  const double gain = std::min(static_cast<double>(entry.args[2]) - current, static_cast<double>(entry.args[1]));
  if (gain > 0.0) {
    current += gain;
    total += gain;
  }
  // Runs even when nothing was gained, so a full count still gets its wait.
  floor = std::min(floor, static_cast<double>(entry.args[0]));
  return false;
}

bool kept_condition_t::operator()(const info::passiveinf_t& entry) const {
  if (unit.find_condition(entry.args[0])) return false;
  if (const info::conditioninf_t* row = fld_t<info::conditioninf_t>::instance().find(entry.args[0]))
    apply_condition(unit, *row, 0, row_turns_marker, -1);
  return false;
}

bool passive_collect_b_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[1] == id) found.push_back(entry.args[0]);
  return false;
}

bool passive_store_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[0] != id) return false;
  use_field = entry.args[1];
  return true;
}

bool passive_chance_t::operator()(const info::passiveinf_t& entry) const {
  const double p = entry_float(entry, index);
  // The order of the tests matters: only chances strictly between 0 and 1 draw, so sure and
  // impossible entries do not advance the random sequence.
  if (p >= 1.0 || (p > 0.0 && engine.canonical() < p)) kept.push_back(&entry);
  return false;
}

bool passive_levels_t::operator()(const info::passiveinf_t& entry) const {
  const auto level = static_cast<std::int16_t>(entry.args[0] & 0xFFFF);
  auto& skills = fld_t<info::skillinf_t>::instance();
  for (const std::int32_t id : {entry.args[1], entry.args[2], word_d(entry)}) {
    // None ends the list, while an unknown id is merely skipped and the words after it are still
    // read.
    if (id == entry_none) break;
    if (!skills.find(id)) continue;
    auto [it, inserted] = levels.emplace(id, level);
    if (!inserted) it->second = std::max(it->second, level);
  }
  return false;
}

bool conditional_sum_t::operator()(const info::passiveinf_t& entry) const {
  const bool wanted = entry.args[0] == 0 || unit.find_condition(entry.args[0]);
  const bool barred = entry.args[1] != 0 && unit.find_condition(entry.args[1]);
  if (wanted && !barred) total += entry.value;
  return false;
}

double conditional_passive_sum(const unit::unit_t& unit, std::int32_t kind) {
  double total = 0.0;
  unit.for_each_passive(kind, conditional_sum_t{unit, total});
  return total;
}

bool passive_range_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[0] != id) return false;
  range = entry.args[1];
  // With c = 7 the flag equals flag_when_set; with c = 0 it is the opposite.
  flag = (entry.args[2] != 0) == flag_when_set;
  return true;
}

// For a = 0x0102, bit 1 of the first mask byte is cleared only when with_bit_1 is set, and bit 0
// of the second is cleared either way. Bits outside the two constants survive whatever the entry
// names.
bool restriction_mask_t::operator()(const info::passiveinf_t& entry) const {
  const std::uint8_t first = with_bit_1 ? 0x3Au : 0x38u;
  const std::uint8_t second = 0x0Fu;
  const auto word = static_cast<std::uint32_t>(entry.args[0]);
  const auto named_first = static_cast<std::uint8_t>(word & 0xFFu);
  const auto named_second = static_cast<std::uint8_t>((word >> 8) & 0xFFu);
  mask[0] = static_cast<std::uint8_t>(mask[0] & ~(named_first & first));
  mask[1] = static_cast<std::uint8_t>(mask[1] & ~(named_second & second));
  return false;
}

bool skill_factor_extremes_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[1] != entry_none && entry.args[1] != element) return false;
  const bool counts = (entry.args[0] == 1 && (flags & 0x01u)) || (entry.args[0] == 3 && (flags & 0x02u));
  if (!counts) return false;
  // Factors are compared, not added: -0.25 and -0.5 leave -0.5. A zero factor takes the highest
  // branch.
  const double v = entry.factor;
  if (v < 0.0)
    lowest = std::min(lowest, v);
  else
    highest = std::max(highest, v);
  return false;
}

}  // namespace ostrel::battle::logic
