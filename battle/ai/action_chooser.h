// The state of one choice of the AI's action (choose_and_use_action): the
// scoring of the unit's skills and of their candidates
// (battle/ai/action_scoring.cpp), and the walk to the chosen one and its use
// with the chain of follow-ups (battle/ai/action_use.cpp). Only those two
// include it.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "battle/ai/action_choice.h"
#include "battle/ai/ai_operations.h"
#include "battle/ai/ai_targets.h"
#include "battle/ai/warpable.h"
#include "battle/logic/range/range_table.h"
#include "battle/logic/sides.h"
#include "battle/logic/use/ai_check_usage.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

// The state of one call.
class action_chooser_t {
  using engine_t = Xorshift::xorshift_t<64>;
  using row_t = info::skillinf_t;

  static constexpr std::size_t none_index = static_cast<std::size_t>(-1);
  // The effect type of the row that names a skill's follow-up.
  static constexpr std::int32_t follow_code = 50;
  // The unit data's AI byte: bit 6 lifts the reach limits and the target
  // tests, bit 7 spreads group rows into their member skills.
  static constexpr std::size_t unit_ai_byte = 0x48;

  // What the choice reads of a skill row.
  static std::uint8_t byte_of(const row_t* row, std::size_t offset) { return row_field<std::uint8_t>(row, offset); }
  static bool ai_usable(const row_t* r) { return (byte_of(r, 84) & 0x20u) != 0; }
  static bool preferred(const row_t* r) { return (byte_of(r, 84) & 0x10u) != 0; }
  static bool always_allowed(const row_t* r) { return (byte_of(r, 84) & 0x80u) != 0; }
  static bool facing_candidate(const row_t* r) { return (byte_of(r, 80) & 0x40u) != 0; }
  static bool one_target(const row_t* r) { return (byte_of(r, 80) & 0x01u) != 0; }
  static bool chained(const row_t* r) { return (byte_of(r, 80) & 0x02u) != 0; }
  static bool keep_distance(const row_t* r) { return (byte_of(r, 80) & 0x10u) != 0; }
  static bool no_warp(const row_t* r) { return (byte_of(r, 81) & 0x02u) != 0; }
  static bool friendly_filter(const row_t* r) { return (byte_of(r, 81) & 0x40u) != 0; }
  static bool self_area_filter(const row_t* r) { return (byte_of(r, 81) & 0x80u) != 0; }
  static bool passive_99_filter(const row_t* r) { return (byte_of(r, 82) & 0x10u) != 0; }
  static bool target_check(const row_t* r) { return (byte_of(r, 87) & 0x04u) != 0; }
  static bool doubled_in_hold(const row_t* r) { return (byte_of(r, 87) & 0x10u) != 0; }
  static bool keeps_all_cells(const row_t* r) { return (byte_of(r, 87) & 0x40u) != 0; }
  static bool not_remembered(const row_t* r) { return (row_field<std::uint32_t>(r, 76) & 0x01u) != 0; }
  // Always allowed or a facing candidate: taken without a usage draw once no
  // other entry is left.
  static bool second_tier(const row_t* r) { return always_allowed(r) || facing_candidate(r); }

  static const row_t* row_of(std::int32_t id) { return fld_t<row_t>::instance().find(id); }
  static const row_t* row_of(const info::slot_ref_t& entry) {
    return entry.slot ? row_of(entry.slot->skill_id) : nullptr;
  }
  static std::int32_t id_of(const info::slot_ref_t& entry) { return entry.slot ? entry.slot->skill_id : 0; }

  using entries_t = std::map<const info::passiveinf_t*, std::int32_t>;

  // An entry of the passives names the skill.
  static bool names_skill(const entries_t& entries, std::int32_t skill) {
    for (const auto& [entry, count] : entries)
      if (entry->args[1] == skill) return true;
    return false;
  }
  static bool names_skill(const unit::unit_t& unit, std::int32_t passive, std::int32_t skill) {
    return names_skill(unit.passive_entries(passive), skill);
  }

 public:
  action_chooser_t(orders_t& orders, std::shared_ptr<act::action_t>* action, unit::unit_t& unit, unit::unit_t* target,
            std::int32_t kind, warpable_t& warp, bool blind, std::int32_t min_count, system_t& world, ai_t& ai)
      : orders_(orders), action_(action), unit_(unit), target_(target), kind_(kind), warp_(warp), blind_(blind),
        min_count_(min_count), world_(world), ai_(ai), act_(ai.action_rng), spare_(ai.spare_rng),
        no_reach_limit_((row_field<std::uint8_t>(unit.data, unit_ai_byte) & 0x40u) != 0),
        group_rows_((row_field<std::uint8_t>(unit.data, unit_ai_byte) & 0x80u) != 0),
        boss_((hostile_byte(unit) & 0x02u) != 0) {
    scratch_t& spare = spare_scratch();
    near_ = std::move(spare.near);
    reach_answers_ = std::move(spare.answers);
    list_rows_ = std::move(spare.rows);
    near_.clear();
    reach_answers_.clear();
    list_rows_.clear();
  }
  ~action_chooser_t() {
    scratch_t& spare = spare_scratch();
    spare.near = std::move(near_);
    spare.answers = std::move(reach_answers_);
    spare.rows = std::move(list_rows_);
  }
  action_chooser_t(const action_chooser_t&) = delete;
  action_chooser_t& operator=(const action_chooser_t&) = delete;

  std::int32_t run();

 private:
  // The state of one skill tried.
  struct skill_t {
    const info::slot_ref_t* entry = nullptr;
    const row_t* row = nullptr;
    std::int32_t id = 0;
    std::vector<const row_t*> records;
    bool p26 = false, p116 = false, p130 = false, p121 = false;
    std::shared_ptr<unit::unit_t> held;
    direction_candidates_t candidates;
    ai_check_caches_t caches;
    usage_test_t usage;
    unit_list_t resisted;
    reach_check_t reach;
    std::map<std::int32_t, std::weak_ptr<unit::unit_t>> focus;
    // Set when the skill's area is a plain pattern around the unit (see
    // may_find_targets): its range entry, the offsets' mode and the reach,
    // and (see gather_plain_near) the units within that reach, alive and of
    // the relation the area's unit walk applies.
    const rangeinf_t* plain_entry = nullptr;
    std::int32_t plain_offsets_mode = 0;
    std::int64_t plain_reach = 0;
    std::vector<const unit::unit_t*> plain_near;
  };

  bool build_list();
  bool reach_gate();
  void spread_group_rows();
  void order_list();
  // The facings to search, drawn on first need (see choose_directions).
  const std::vector<std::int32_t>& directions();
  void choose_directions();
  std::size_t first_tier() const;
  std::size_t second_tier_entry() const;
  bool usage_passes(const info::slot_ref_t& entry, const row_t* row);
  double usage_probability(const info::slot_ref_t& entry, const row_t* row);
  bool passes_checks(const row_t* row) const;
  void set_up(skill_t& s, const info::slot_ref_t& entry, const row_t* row);
  bool find_targets(skill_t& s);
  bool may_find_targets(skill_t& s);
  void gather_plain_near(skill_t& s);
  bool direction_may_find(const skill_t& s, std::int32_t direction);
  void search_direction(skill_t& s, std::int32_t direction, target_acceptance_t& acceptance);
  void find_resisted(skill_t& s);
  // The selectors of the candidates, each by the target that qualifies a
  // candidate: the active player, the unit held (or holding), a unit with
  // hostile bit 1, a valet, a usable hostile unit, any other unit; `all`
  // takes every candidate.
  enum class selector_t { player, held_target, hostile_bit_1, friendly_bit_1, usage_check, second_usage_check, all };
  direction_candidates_t run_selector(skill_t& s, selector_t selector);
  bool select(skill_t& s);
  std::shared_ptr<unit::unit_t> choose_focus(skill_t& s, direction_candidate_t& chosen);
  std::int32_t use(skill_t& s, direction_candidate_t& chosen, const std::shared_ptr<unit::unit_t>& focus);
  const row_t* follow_up(const row_t& current);
  void erase(std::size_t index) {
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
    list_rows_.erase(list_rows_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // Looks up the skill row of every list entry, once per id: the walk asks
  // the same few rows on every pass.
  void look_up_rows();

  orders_t& orders_;
  std::shared_ptr<act::action_t>* action_;
  unit::unit_t& unit_;
  unit::unit_t* target_;
  std::int32_t kind_;
  warpable_t& warp_;
  bool blind_;
  std::int32_t min_count_;
  system_t& world_;
  ai_t& ai_;
  engine_t act_;
  engine_t spare_;
  const bool no_reach_limit_;
  const bool group_rows_;
  const bool boss_;

  std::vector<info::slot_ref_t> list_;
  // The skill row of each entry of the list, kept beside it from the walk's
  // start: the rows are looked up once the list is ordered, and afresh after
  // a use (which may have run anything).
  std::vector<const row_t*> list_rows_;
  // Slots the list points at besides the unit's own: replacements and
  // group members (a list keeps their places, and unlike a deque costs
  // nothing while empty, as it is in almost every choice).
  std::list<replacement_t> replacements_;
  std::list<info::skill_slot_t> members_;
  std::int32_t forced_skill_ = 0;
  std::vector<std::int32_t> directions_;
  bool directions_chosen_ = false;
  // The units besides the acting one that the skills' reach test found near
  // it, and for each relation mode (0 to 3) whether the unit is alive and
  // the mode accepts it (-1 not asked yet).
  struct near_t {
    const unit::unit_t* unit = nullptr;
    std::array<std::int8_t, 4> admitted;
  };
  std::vector<near_t> near_;
  // The answers of the reach test so far, by mode and reach: the skills of
  // one list mostly share both.
  struct reach_answer_t {
    std::int32_t mode = 0;
    std::int64_t reach = 0;
    bool found = false;
  };
  std::vector<reach_answer_t> reach_answers_;
  // The room of those two lists and of the list's rows, handed from one
  // call to the next on the thread (each call starts them empty), so that a
  // turn of many units does not make it again for each; a call made during
  // another's use finds it taken and makes its own.
  struct scratch_t {
    std::vector<near_t> near;
    std::vector<reach_answer_t> answers;
    std::vector<const row_t*> rows;
  };
  static scratch_t& spare_scratch() {
    thread_local scratch_t spare;
    return spare;
  }
  // The offsets of one facing, for direction_may_find.
  offset_list_t direction_offsets_;
  // Whether the unit searches every skill's targets whatever the reach (a
  // hold or one of the passives that widen the search), and whether it has
  // passive 99; -1 not asked yet.
  std::int8_t own_search_ = -1;
  std::int8_t has_99_ = -1;
  // The same for what the walk asks of every skill it tries: whether the
  // unit has passives 26 and 121, and its entries of passives 103 and 93
  // (the usage) and 116 and 130 (the targets).
  std::int8_t has_26_ = -1;
  std::int8_t has_121_ = -1;
  // Each kind's entries with a bit of entries_known_ saying they were
  // looked up since the last use.
  enum entry_slot_t : std::uint8_t { entries_103, entries_93, entries_116, entries_130 };
  static constexpr std::array<std::int32_t, 4> entry_kinds_{103, 93, 116, 130};
  std::array<entries_t, 4> entries_;
  std::uint8_t entries_known_ = 0;
  const entries_t& entries_of(entry_slot_t slot) {
    const auto bit = static_cast<std::uint8_t>(1u << slot);
    if ((entries_known_ & bit) == 0) {
      entries_[slot] = unit_.passive_entries(entry_kinds_[slot]);
      entries_known_ = static_cast<std::uint8_t>(entries_known_ | bit);
    }
    return entries_[slot];
  }
  bool has_passive_once(std::int8_t& known, std::int32_t kind) {
    if (known < 0) known = unit_.has_passive(kind) ? 1 : 0;
    return known != 0;
  }
  void forget_own_answers() {
    own_search_ = has_99_ = has_26_ = has_121_ = -1;
    entries_known_ = 0;
  }
};

}  // namespace ostrel::battle::logic
