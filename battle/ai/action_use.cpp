// The walk of one choice of the AI's action to its use: the first entry of
// the scored list that finds and selects its candidates is used through the
// engine, with the chain of follow-ups its row names.
#include <algorithm>
#include <memory>
#include <set>

#include "battle/ai/action_chooser.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use_context.h"
#include "data/effect_rows.h"

namespace ostrel::battle::logic {

namespace {

using row_t = info::skillinf_t;

}  // namespace

std::int32_t action_chooser_t::run() {
  if (!warp_.forced && !warp_.can_warp(unit_)) return 0;
  if (!build_list()) return 0;
  if (group_rows_) spread_group_rows();
  order_list();
  look_up_rows();

  while (!list_.empty()) {
    std::size_t index = first_tier();
    if (index != none_index) {
      const row_t* row = list_rows_[index];
      if (!usage_passes(list_[index], row)) {
        erase(index);
        continue;
      }
      if (!blind_ && keep_distance(row)) {
        const auto sight = unit_.pass_limit();
        if (find_first_target_in_reach(unit_, 8, true, sight.first, hold_flag(unit_))) index = none_index;
      }
    }
    if (index == none_index) {
      index = second_tier_entry();
      if (index == none_index) return 0;
    }
    const info::slot_ref_t entry = list_[index];
    const row_t* row = list_rows_[index];
    if (!row || !passes_checks(row)) {
      erase(index);
      continue;
    }
    skill_t s;
    set_up(s, entry, row);
    if (!find_targets(s) || !select(s)) {
      erase(index);
      continue;
    }
    direction_candidate_t& chosen = s.candidates.front();
    const auto focus = choose_focus(s, chosen);
    const std::int32_t answer = use(s, chosen, focus);
    if (answer != 0) return answer;
    // The use may have run anything: the rows and the unit's own answers
    // are looked up afresh.
    forget_own_answers();
    erase(index);
    look_up_rows();
  }
  return 0;
}

// ---- the use ----

std::int32_t action_chooser_t::use(skill_t& s, direction_candidate_t& chosen, const std::shared_ptr<unit::unit_t>& focus) {
  // A use turns the unit and may change anything: the facings a later
  // skill searches are drawn from what stood before it.
  directions();
  std::uint8_t turned = 0;
  if (chosen.direction != unit_.dir && chosen.direction != -1) {
    unit_.dir = chosen.direction;
    turned = 1;
  }
  const auto self = std::static_pointer_cast<unit::unit_t>(unit_.weak_from_this().lock());
  if (!self) return 0;
  auto run = [&](const row_t& row, const std::shared_ptr<unit::object_t>& aim, bool first) {
    use_context_t context(&row, 0, aim, 0);
    use_args_t args;
    args.orders = &orders_;
    args.unit = self;
    args.turned = first ? turned : 0;
    args.use = &context;
    args.whole_area = keeps_all_cells(&row) ? 1 : 0;
    args.participant_mode = kind_ == 2 ? 1 : 0;
    args.show_flags = show_use_message | show_from_turn;
    args.filter_116 = names_skill(unit_, 116, row.id) ? 1 : -1;
    args.filter_130 = names_skill(unit_, 130, row.id) ? 1 : -1;
    if (first) {
      args.forced_target = s.held;
      if (warp_.warp_mode) args.with_self = warp_.holder();
    }
    args.out_order = action_;
    return execute_use(args);
  };

  // The follow-up is looked up before the use, as each one of the chain is.
  const row_t* next = chained(s.row) ? follow_up(*s.row) : nullptr;
  const std::int32_t answer = run(*s.row, focus, true);
  if (answer == 0) return 0;
  const bool forget = second_tier(s.row) || not_remembered(s.row) || (!boss_ && ai_usable(s.row));
  ai_.last_skill = forget ? 0 : s.id;

  // A chain that comes back to a skill it used ends there: skills naming
  // each other would otherwise run without end.
  std::set<std::int32_t> used{s.row->id};
  while (next && unit_.hp() >= 1.0 && used.insert(next->id).second) {
    const row_t* current = next;
    next = follow_up(*current);
    run(*current, nullptr, false);
  }
  ai_.action_rng.step();
  ai_.spare_rng.step();
  return answer;
}

const row_t* action_chooser_t::follow_up(const row_t& current) {
  const auto rows = effect_rows_of(current);
  const auto link = std::find_if(rows.begin(), rows.end(), [](const row_t* r) { return r && r->effect_type == follow_code; });
  if (link == rows.end()) return nullptr;
  const std::int32_t a = row_field<std::int32_t>(*link, 32);
  if (a == current.id) return nullptr;
  const row_t* row_a = row_of(a);
  const std::int32_t b = row_field<std::int32_t>(*link, 36);
  const row_t* row_b = b != 0 ? row_of(b) : nullptr;
  if (!row_b) return row_a;
  if (!row_a) return row_b;
  return Xorshift::chance(ai_.action_rng, 0.5) ? row_b : row_a;
}

std::int32_t choose_and_use_action(orders_t& orders, std::shared_ptr<act::action_t>* action, unit::unit_t& unit,
                                   unit::unit_t* target, std::int32_t kind, warpable_t& warp_context, bool blind,
                                   std::int32_t min_count) {
  ai_t* ai = ai_memory(unit);
  if (!ai || !unit.system) return 0;
  action_chooser_t chooser(orders, action, unit, target, kind, warp_context, blind, min_count, *unit.system, *ai);
  // The two engines move on only after a use (run does it then): a choice
  // that used nothing draws from the same states until the unit's own step
  // of its next turn moves them on.
  return chooser.run();
}

}  // namespace ostrel::battle::logic
