/*
 * Turns the effect type code of a row into the action object that carries it out, and hands the AI
 * the usage check of the same code. One constant table, sorted by code, is the source for both:
 * make_action searches it for a maker, and ai_checks copies its checks into a registry on first
 * use. The makers for passives stand outside the table and work on synthetic rows that live as
 * long as the program. Every path to an action goes through run_maker, which also sets the
 * action's carrier.
 */
#include "battle/logic/use/action_factory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "battle/logic/effects/arrivals/call_actions.h"
#include "battle/logic/effects/arrivals/capture_actions.h"
#include "battle/logic/effects/arrivals/combine_action.h"
#include "battle/logic/effects/arrivals/summon_actions.h"
#include "battle/logic/effects/belongings/curse_actions.h"
#include "battle/logic/effects/belongings/item_effect_actions.h"
#include "battle/logic/effects/belongings/item_loss_actions.h"
#include "battle/logic/effects/belongings/knowledge_actions.h"
#include "battle/logic/effects/belongings/theft_actions.h"
#include "battle/logic/effects/conditions/condition_actions.h"
#include "battle/logic/effects/floor/message_action.h"
#include "battle/logic/effects/floor/trap_actions.h"
#include "battle/logic/effects/floor/usage_rate.h"
#include "battle/logic/effects/floor/world_state_actions.h"
#include "battle/logic/effects/hit/attack.h"
#include "battle/logic/effects/hit/plain_hit.h"
#include "battle/logic/effects/moves/movement_actions.h"
#include "battle/logic/effects/moves/swap_actions.h"
#include "battle/logic/effects/moves/warp_actions.h"
#include "battle/logic/effects/resources/restore_actions.h"
#include "battle/logic/effects/resources/unit_effect_actions.h"
#include "battle/logic/use/ai_check_usage.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

// One function per action class, all of one signature, so the table can hold plain pointers.
// `user`, `use` and `record` are dereferenced and must not be null; `order` is handed on as a
// pointer.
template <class T>
std::unique_ptr<action_t> make_of(const action_args_t& args) {
  return std::make_unique<T>(args.order, *args.user, *args.use, *args.record);
}

// A check that gives every target of a facing its own answer, whatever the
// first one gave.
template <std::int32_t (*Check)(unit::unit_t&, unit::unit_t&, const info::skillinf_t&)>
std::int32_t per_target(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record, std::int32_t) {
  // The fourth argument, the facing's first answer, is dropped here because these checks take
  // three; a check that needs it, such as usage_rate_check, is entered in the table without this
  // wrapper.
  return Check(user, candidate, record);
}

// The flags combine in the table: hit | before | uncounted is 0x01 + 0x02 + 0x08 = 0x0B.
constexpr std::uint8_t hit = mixin_hit;
constexpr std::uint8_t before = mixin_before;
constexpr std::uint8_t after = mixin_after;
constexpr std::uint8_t uncounted = mixin_uncounted;

// Every row names its class's maker, interfaces and AI check; the
// conformance test holds each class to them.
constexpr std::array kinds{
    action_kind_t{2, &make_of<attack_t>, hit | before | uncounted, &per_target<&attack_ai_check>},
    action_kind_t{3, &make_of<repair_t>, 0, &per_target<&repair_ai_check>},
    action_kind_t{4, &make_of<condition_t>, hit, &per_target<&condition_ai_check>},
    action_kind_t{5, &make_of<refresh_t>, after, &per_target<&refresh_ai_check>},
    action_kind_t{6, &make_of<balloon_t>, 0},
    action_kind_t{7, &make_of<warp_t>, before, &per_target<&warp_ai_check>},
    action_kind_t{8, &make_of<level_t>, hit},
    action_kind_t{9, &make_of<curse_t>, hit, &per_target<&curse_ai_check>},
    action_kind_t{11, &make_of<capture_t>, hit},
    action_kind_t{12, &make_of<summon_t>, before},
    action_kind_t{13, &make_of<call_t>, 0},
    action_kind_t{14, &make_of<refine_t>, before},
    action_kind_t{15, &make_of<append_t>, before},
    action_kind_t{16, &make_of<detector_t>, before, &per_target<&detector_ai_check>},
    action_kind_t{17, &make_of<retreat_t>, before},
    action_kind_t{18, &make_of<cremation_t>, before},
    action_kind_t{19, &make_of<remove_t>, before},
    action_kind_t{20, &make_of<dash_t>, before},
    action_kind_t{21, &make_of<knockback_t>, after, &knockback_ai_check},
    action_kind_t{22, &make_of<combine_t>, 0, &combine_ai_check},
    action_kind_t{23, &make_of<oust_t>, hit, &per_target<&oust_ai_check>},
    action_kind_t{24, &make_of<mutant_t>, 0},
    action_kind_t{25, &make_of<rev_log_t>, 0},
    action_kind_t{26, &make_of<down_mtg_t>, 0},
    action_kind_t{27, &make_of<forget_map_t>, before},
    action_kind_t{28, &make_of<inflict_t>, before | uncounted},
    action_kind_t{29, &make_of<forget_item_t>, 0, &per_target<&forget_item_ai_check>},
    action_kind_t{30, &make_of<hit_t>, hit},
    action_kind_t{31, &make_of<alert_t>, before, &per_target<&alert_ai_check>},
    action_kind_t{32, &make_of<drop_items_t>, 0, &per_target<&drop_items_ai_check>},
    action_kind_t{34, &make_of<sacrifice_t>, 0},
    action_kind_t{35, &make_of<add_zone_t>, hit},
    action_kind_t{36, &make_of<appraise_t>, hit},
    action_kind_t{37, &make_of<steal_t>, hit, &steal_ai_check},
    action_kind_t{38, &make_of<req_step_t>, 0},
    action_kind_t{41, &make_of<e_summon_t>, 0, &per_target<&e_summon_ai_check>},
    action_kind_t{42, &make_of<absorb_t>, after},
    action_kind_t{45, &make_of<take_bomb_t>, before, &per_target<&take_bomb_ai_check>},
    action_kind_t{47, &make_of<greed_t>, 0},
    action_kind_t{49, &make_of<swap_t>, 0, &swap_ai_check},
    action_kind_t{51, &make_of<walk_t>, before},
    action_kind_t{52, &make_of<dealert_t>, before, &per_target<&dealert_ai_check>},
    action_kind_t{55, &make_of<repos_valet_t>, before | after},
    action_kind_t{56, &make_of<loss_t>, before, &per_target<&loss_ai_check>},
    action_kind_t{58, &make_of<add_tp_t>, after},
    action_kind_t{59, &make_of<add_trap_t>, before, &add_trap_usage_check},
    action_kind_t{61, &make_of<copy_conditions_t>, 0, &per_target<&copy_conditions_ai_check>},
    action_kind_t{62, &make_of<take_t>, hit, &per_target<&take_ai_check>},
    action_kind_t{63, &make_of<add_trap_fr_t>, before, &add_trap_fr_ai_check},
    action_kind_t{65, &make_of<usage_rate_t>, 0, &usage_rate_check},
    action_kind_t{66, &make_of<add_trap_ex_t>, before},
    action_kind_t{67, &make_of<jamming_t>, before},
    action_kind_t{68, &make_of<drop_equip_t>, before},
    action_kind_t{69, &make_of<message_t>, before},
    action_kind_t{70, &make_of<unequip_t>, hit},
    action_kind_t{71, &make_of<r_summon_t>, before},
    action_kind_t{72, &make_of<dark_kfh_t>, before},
    action_kind_t{73, &make_of<y_summon_t>, 0, &per_target<&y_summon_ai_check>},
    action_kind_t{75, &make_of<s_summon_t>, before},
    action_kind_t{76, &make_of<the_world_t>, before},
    action_kind_t{77, &make_of<z_summon_t>, 0, &per_target<&z_summon_ai_check>},
    action_kind_t{78, &make_of<sweets_t>, before},
    action_kind_t{79, &make_of<decurse_t>, before},
    action_kind_t{80, &make_of<append_vital_t>, hit},
};

// action_kind finds codes by binary search, so a row out of order has to fail the build. Two rows
// with the same code would still pass, and the search would return only the first.
static_assert(std::is_sorted(kinds.begin(), kinds.end(),
                             [](const action_kind_t& a, const action_kind_t& b) { return a.code < b.code; }));

// The passive actions are not table codes: their makers stand here (null
// until the class lands).
constexpr action_maker_t bad_condition_maker = &make_of<bad_condition_t>;
constexpr action_maker_t hug_condition_maker = &make_of<hug_condition_t>;
constexpr action_maker_t auto_capture_maker = &make_of<auto_capture_t>;

// The one place that builds an action: no maker gives null, and `carrier` is set only after the
// constructor has run, so a constructor cannot read the object row there.
std::unique_ptr<action_t> run_maker(action_maker_t maker, act::action_t* order, unit_status_t& user,
                                    use_context_t& use, const info::skillinf_t& row,
                                    const info::skillinf_t* object_row) {
  if (!maker) return nullptr;
  auto action = maker(action_args_t{order, &user, &use, &row});
  if (action) action->carrier = object_row;
  return action;
}

}  // namespace

std::span<const action_kind_t> action_kinds() { return kinds; }

const action_kind_t* action_kind(std::int32_t code) {
  // lower_bound stops at the first code not below the wanted one, so a gap needs the equality
  // test: 10 stops at 11 and gives null. 81 stops at the end, which is tested before the entry is
  // read.
  const auto it = std::lower_bound(kinds.begin(), kinds.end(), code,
                                   [](const action_kind_t& k, std::int32_t c) { return k.code < c; });
  return it != kinds.end() && it->code == code ? &*it : nullptr;
}

// Kinds without a check, such as code 6, are left out of the registry.
void fill_ai_checks(ai_check_registry_t& registry) {
  // Each class enters its check in the table of action kinds.
  for (const action_kind_t& kind : action_kinds())
    if (kind.ai_check) registry.add(kind.code, kind.ai_check);
}

const ai_check_registry_t& ai_checks() {
  // Built by the first call and then shared; the language makes this initialisation run once even
  // with several threads calling.
  static const ai_check_registry_t registry = [] {
    ai_check_registry_t r;
    fill_ai_checks(r);
    return r;
  }();
  return registry;
}

std::unique_ptr<action_t> make_action(act::action_t* order, unit_status_t& user, use_context_t& use,
                                      const info::skillinf_t& row, const info::skillinf_t* object_row) {
  // Code 28 goes to make_inflict, which reads the same table entry, so a use's own row and the
  // engine's synthetic one get the same class.
  if (row.effect_type == inflict_code) return make_inflict(order, user, use, row, object_row);
  const action_kind_t* kind = action_kind(row.effect_type);
  return kind ? run_maker(kind->maker, order, user, use, row, object_row) : nullptr;
}

std::unique_ptr<action_t> make_inflict(act::action_t* order, unit_status_t& user, use_context_t& use,
                                       const info::skillinf_t& row, const info::skillinf_t* object_row) {
  // The entry is dereferenced without a test: the row for code 28 must stay in the table.
  return run_maker(action_kind(inflict_code)->maker, order, user, use, row, object_row);
}

std::unique_ptr<action_t> make_bad_condition(act::action_t* order, unit_status_t& user, use_context_t& use,
                                             const info::skillinf_t* object_row) {
  // The code of this row, 60, is not in the table, so make_action would return null for it; the
  // maker is named directly instead. The same holds for 64 and 74 below.
  return run_maker(bad_condition_maker, order, user, use, bad_condition_row(), object_row);
}

std::unique_ptr<action_t> make_hug_condition(act::action_t* order, unit_status_t& user, use_context_t& use,
                                             const info::skillinf_t* object_row) {
  return run_maker(hug_condition_maker, order, user, use, hug_condition_row(), object_row);
}

std::unique_ptr<action_t> make_auto_capture(act::action_t* order, unit_status_t& user, use_context_t& use,
                                            const info::skillinf_t* object_row, std::uint8_t with_attack) {
  auto action = run_maker(auto_capture_maker, order, user, use, auto_capture_row(), object_row);
  // The cast holds only while auto_capture_maker builds an auto_capture_t. Any nonzero byte sets
  // `sure`.
  if (action) static_cast<auto_capture_t&>(*action).sure = with_attack != 0;
  return action;
}

info::skillinf_t& make_synthetic_row(info::skillinf_t& row, std::int32_t code) {
  // Clears whatever the caller's row held before the marks go in.
  row = info::skillinf_t{};
  auto* bytes = reinterpret_cast<unsigned char*>(&row);
  // Byte 84 is flag byte 4, as the flag bytes start at 80.
  bytes[84] |= 0x20u;
  row.effect_type = code;
  const std::int32_t none = static_cast<std::int32_t>(0x80000000u);
  const std::int32_t zero = 0;
  std::memcpy(bytes + 32, &zero, 4);
  // The loop starts at 1: parameter 0 at offset 32 keeps 0, and offsets 36, 40, 44 and 48 get the
  // "none" mark.
  for (int n = 1; n <= 4; ++n) std::memcpy(bytes + 32 + 4 * n, &none, 4);
  const std::uint32_t quiet_nan = 0x7FC00000u;
  // The reals lie at offsets 52, 56, 60 and 64. A NaN compares equal to no number, so an unset
  // real cannot be taken for 0.
  for (int n = 0; n < 4; ++n) std::memcpy(bytes + 52 + 4 * n, &quiet_nan, 4);
  return row;
}

namespace {
// Each code gets its own instance with its own static row, so repeated calls return the same
// address; rides_along depends on that.
template <std::int32_t code>
const info::skillinf_t& synthetic_row() {
  static const info::skillinf_t row = [] {
    info::skillinf_t r;
    return make_synthetic_row(r, code);
  }();
  return row;
}
}  // namespace

const info::skillinf_t& inflict_row() { return synthetic_row<inflict_code>(); }
const info::skillinf_t& bad_condition_row() { return synthetic_row<bad_condition_code>(); }
const info::skillinf_t& hug_condition_row() { return synthetic_row<hug_condition_code>(); }
const info::skillinf_t& auto_capture_row() { return synthetic_row<auto_capture_code>(); }

// Compares addresses, not contents: an action built on a copy of the row, or on a row that merely
// has code 74, is not recognised.
bool rides_along(const action_t& action) { return action.record == &auto_capture_row(); }

}  // namespace ostrel::battle::logic
