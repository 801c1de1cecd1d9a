/*
 * Applies the rules for levels, skills and items directly to master table rows. Experience runs
 * from apply_experience, which finds the level it reaches, to apply_level, which caps that level
 * and classifies the change, and on to normalise_level when the level differs. The other functions
 * are independent tests and look-ups that read the shared table instances.
 */
#include "data/master_tables.h"

#include <algorithm>

#include "data/btConfig.h"

namespace ostrel::info {

const difficultyinf_t& difficultyinf_t::default_record() {
  static const difficultyinf_t row = [] {
    difficultyinf_t r{};
    r.reals[0] = r.reals[1] = r.reals[2] = 1.0f;
    r.real156 = 1.0f;
    return r;
  }();
  return row;
}

std::int32_t level_cap(std::int32_t kind) {
  if (kind == 2) return 32767;
  return data::config_t::instance().get_int(kind == 0 ? 6 : 8, 100);
}

void normalise_level(level_record_t& record, std::int32_t flag) {
  if (flag == 1) record.experience = 0;
  auto& levels = fld_t<levelinf_t>::instance();
  // The experience must lie from this level's threshold to one below the next: with thresholds 100
  // and 250, 300 becomes 249 and 40 becomes 100.
  const std::int32_t lo = levels.exp_for(record.level);
  // The largest level has no successor, and adding 1 to it would overflow.
  const std::int32_t next = record.level == 2147483647 ? 2147483647 : levels.exp_for(record.level + 1);
  // Keeps hi from falling below lo when the next threshold is no higher, since std::clamp requires
  // an ordered range.
  const std::int32_t hi = std::max(lo, next - 1);
  record.experience = std::clamp(record.experience, lo, hi);
  record.best_level = std::max(record.best_level, record.level);
}

level_result_t apply_level(level_record_t& record, std::int32_t level, std::int32_t cap, std::int32_t flag) {
  const std::int32_t old_level = record.level;
  // Taken before normalise_level, which may raise best_level itself and so hide a new best from
  // the comparison below.
  const std::int32_t old_best = record.best_level;
  if (level <= 0) {
    record.level = 1;
    record.experience = 0;
  } else {
    level = std::min(level, cap);
    if (record.level != level) {
      record.level = level;
      normalise_level(record, flag);
    } else if (flag != 0) {
      // At an unchanged level, flag 0 leaves the experience as it is, so apply_experience can
      // store a gain within the level. Flag 1 sends it back to the bottom of the level's range.
      normalise_level(record, flag);
    }
  }
  const std::int32_t now = record.level;
  // With a best level of 10, going from 5 to 8 reports rose with 10 and 10, while going from 5 to
  // 12 reports new_best with 10 and 12.
  if (old_best < now) {
    record.best_level = now;
    return {static_cast<std::int32_t>(level_result::new_best), old_best, now};
  }
  if (old_level < now) return {static_cast<std::int32_t>(level_result::rose), record.best_level, record.best_level};
  if (old_level > now) return {static_cast<std::int32_t>(level_result::fell), record.best_level, record.best_level};
  return {0, 0, 0};
}

level_result_t apply_experience(level_record_t& record, std::int32_t experience, std::int32_t cap) {
  record.experience = std::max(experience, 0);
  auto& levels = fld_t<levelinf_t>::instance();
  const levelinf_t* last = levels.end();
  const levelinf_t* first = levels.begin();
  // Thresholds rise with the level, so the rows reached form a prefix.
  const levelinf_t* past = std::upper_bound(first, last, record.experience,
                                            [](std::int32_t e, const levelinf_t& row) { return e < row.experience; });
  // The level is one less than the number of rows reached: five rows give level 4, and none or one
  // still gives level 1.
  const auto count = static_cast<std::int32_t>(past - first);
  return apply_level(record, std::max(count - 1, 1), cap, 0);
}

std::int32_t threshold_lookup(std::int32_t value, const std::uint32_t (&words)[6]) {
  for (std::uint32_t w : words) {
    const auto threshold = static_cast<std::int16_t>(w & 0xFFFF);
    if (threshold == 0) break;
    // The first threshold at or above the value wins, so the order of the words matters. For value
    // 12, the words 0x0005000A and 0x00090014 skip threshold 10, stop at 20 and return 9.
    if (threshold >= value) return static_cast<std::int16_t>(w >> 16);
  }
  return 0;
}

bool condition_is_blocking(const skillinf_t& skill) {
  switch (skill.effect_type) {
    case 2:
    case 9:
    case 11:
    case 18:
    case 34:
      return true;
    case 4: {
      const conditioninf_t* c = fld_t<conditioninf_t>::instance().find(skill.args[0]);
      return c && (c->flags & 1);
    }
    case 8:
      return skill.args[0] < 0 || skill.args[1] < 0 || skill.args[2] < 0;
    default:
      return false;
  }
}

bool passive_flags_match(std::uint32_t c, std::uint8_t s0, std::uint8_t s1) {
  // A word that selects none of these bits matches every situation, even with the inverting bit 0
  // set.
  if ((c & 0x7E) == 0) return true;
  bool any = false;
  if ((c & 0x02) && (s0 & 1)) any = true;
  if ((c & 0x04) && (s0 & 2)) any = true;
  if ((c & 0x08) && (s1 & 1)) any = true;
  if ((c & 0x10) && (s1 & 2)) any = true;
  if ((c & 0x20) && ((s1 & 4) || (s0 & 0x0C))) any = true;
  // Bit 0 inverts the outcome: word 0x02 needs bit 0 of s0 set, and word 0x03 needs it clear.
  return (c & 1) ? !any : any;
}

bool is_single_kind(const unitinf_t& row) { return row.kind == 7 || row.kind == 8 || row.kind == 9; }
bool is_stack_kind(const unitinf_t& row) { return row.kind == 6 || row.kind == 10 || row.kind == 11; }

namespace {
bool is_item_class(const unitinf_t& row, std::int32_t alias) {
  return row.kind >= 6 && row.kind <= 10 && row.alias_id == alias;
}
std::int32_t skill_position(const skill_slot_t* slot) {
  const skillinf_t* s = slot ? fld_t<skillinf_t>::instance().find(slot->skill_id) : nullptr;
  return s ? s->file_order : 2147483647;
}
}  // namespace

bool is_item_class_60(const unitinf_t& row) { return is_item_class(row, 0x21000060); }
bool is_item_class_61(const unitinf_t& row) { return is_item_class(row, 0x21000061); }
bool is_item_class_63(const unitinf_t& row) { return is_item_class(row, 0x21000063); }

bool skill_file_order_less(const slot_ref_t& a, const slot_ref_t& b) {
  return skill_position(a.slot) < skill_position(b.slot);
}

int skill_flag_class(std::uint32_t flags_word) {
  const std::uint32_t second = (flags_word >> 8) & 0xFF;
  if (second & 2) return 2;
  return second ? 1 : 0;
}

void unload_master_tables() { fld_base_t::unload_all(); }

}  // namespace ostrel::info

namespace ostrel::data {

std::vector<info::slot_ref_t> valet_master_skills(std::int32_t master_id, std::int32_t level, std::int32_t limit) {
  std::vector<info::slot_ref_t> result;
  if (master_id == 0) return result;
  const info::masterinf_t* row = fld_t<info::masterinf_t>::instance().find(master_id);
  if (!row) return result;
  for (const info::skill_slot_t& slot : row->slots) {
    if (slot.skill_id == 0) continue;
    const bool in_window = slot.first_level <= level && level < slot.end_level;
    // A first level of 32767 marks a slot that opens by limit instead of level: with end level 50
    // it is offered once limit reaches 50. Other slots ignore their window when limit is 32767 or
    // more.
    const bool special = slot.first_level == 32767 ? limit >= slot.end_level : limit >= 32767;
    // The result points into the table row and copies nothing, so it must not outlive the loaded
    // table.
    if (in_window || special) result.push_back({&slot});
  }
  return result;
}

}  // namespace ostrel::data
