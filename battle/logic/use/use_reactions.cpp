/*
 * Queues the answers to a use and takes its costs. For a target, a counter is tried first, then a
 * reaction skill, and then the follow uses of other units; each is pushed as a request onto the
 * world's list and not run here. Reaction candidates are drawn by rate, filtered by the unit's
 * passives and its AI memory, shuffled and sorted, and the first usable one is queued. Follow uses
 * are held back by a mark of turn and user serial, kept on the world and copied to each AI. Costs
 * change the player status and are shown by one suborder.
 */
#include "battle/logic/use/use_reactions.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "base/stable_sort.h"
#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/rules.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "battle/use_request.h"
#include "data/conditions.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/random_draws.h"

namespace ostrel::battle::logic {

namespace {

// A passive entry's four integer values and three rates.
std::int32_t int_value(const info::passiveinf_t* e, int n) {
  // Values are counted from 1, so n = 3 reads the integer at byte 24; the rates start at byte 32
  // in the same way.
  return row_field<std::int32_t>(e, 16 + 4 * static_cast<std::size_t>(n - 1));
}
float rate_value(const info::passiveinf_t* e, int n) {
  return row_field<float>(e, 32 + 4 * static_cast<std::size_t>(n - 1));
}

const info::skillinf_t* skill_row(std::int32_t id) { return fld_t<info::skillinf_t>::instance().find(id); }

Xorshift::xorshift_t<32>& reaction_rng() { return data::dungeon_section().get_for_update().use_rng(); }

// Only zero against non-zero matters, so two different non-zero party bytes are on the same side.
bool opposite_sides(const unit::unit_t& a, const unit::unit_t& b) { return (party_byte(a) == 0) != (party_byte(b) == 0); }

// 0 for the player's side, 2 for a counted hostile, else 1.
int user_class(const unit::unit_t& user) {
  if (party_byte(user) & 0x01u) return 0;
  return (hostile_byte(user) & 0x02u) ? 2 : 1;
}

std::int32_t chebyshev(const stratum::rect_t& a, const stratum::rect_t& b) {
  // The distance runs between the upper left corners, whatever the size of the areas, and is cut
  // to the 32-bit range at the end.
  const std::int64_t dx = std::llabs(static_cast<std::int64_t>(a.x0) - b.x0);
  const std::int64_t dy = std::llabs(static_cast<std::int64_t>(a.y0) - b.y0);
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::max(dx, dy), INT32_MAX));
}

void push_request(system_t& world, std::shared_ptr<unit::unit_t> acting, std::shared_ptr<unit::unit_t> aim,
                  const info::skillinf_t* row, std::int32_t kind) {
  world.use_requests.push_back({std::move(acting), std::move(aim), row, kind});
}

// A curing reaction drops every condition without a record or whose record
// marks it curable (bit 0 of its byte 44).
void cure_conditions(unit::unit_t& unit) {
  const data::condition_list_t* now = unit.conditions();
  if (!now) return;
  const auto curable = [](const auto& e) {
    return !e.second.condition || (row_field<std::uint8_t>(e.second.condition, 44) & 1u) != 0;
  };
  // The list is asked for update only when something will be dropped.
  if (std::none_of(now->begin(), now->end(), curable)) return;
  // A reaction runs after its use's order: the cure shows with the unit's
  // next display.
  std::erase_if(unit.conditions_for_update(), curable);
}

void react_with_skill(const target_reaction_args_t& a) {
  system_t& world = *a.target->system;
  // A local generator seeded from the use stream, which moves one step.
  Xorshift::xorshift_t<32> local{reaction_rng().x};
  // The shared stream moves by one however many entries are drawn below, so later draws don't
  // depend on how many reactions this target has. The seed must be read before this step.
  reaction_rng().step();
  const int cls = user_class(*a.user);
  std::vector<reaction_candidate_t> candidates;
  for (const auto& [entry, count] : a.target->passive_entries(140)) {
    const float rate = rate_value(entry, cls + 1);
    // A rate of 1 or more passes and one of 0 or less fails, both without a draw; 0.3 passes when
    // the draw is below 0.3.
    if (rate >= 1.0f || (rate > 0.0f && rate > local.canonical()))
      candidates.push_back({entry, int_value(entry, 1), rate});
  }
  filter_reactions(*a.target, candidates);
  if (candidates.empty()) return;
  // Shuffling before a stable sort leaves equal rates in random order, while lower rates still
  // come first: 0.2 is tried before 1.0.
  for (std::size_t i = 1; i < candidates.size(); ++i)
    std::swap(candidates[i], candidates[Xorshift::uniform_index32(local, static_cast<std::uint32_t>(i + 1))]);
  bounded_stable_sort(candidates, [](const auto& x, const auto& y) { return x.rate < y.rate; });
  for (const reaction_candidate_t& c : candidates) {
    // A candidate that is refused, has no row or has neither aim bit gives way to the next one.
    if (!reaction_allowed(*a.target, c.skill, int_value(c.entry, 2))) continue;
    const info::skillinf_t* row = skill_row(c.skill);
    if (!row) continue;
    // Bit 0x20 aims the reaction at the user and bit 0x10 at the reacting unit itself; with both
    // set the user is the aim.
    const std::uint8_t mode = row_field<std::uint8_t>(row, 84);
    if (mode & 0x20u)
      push_request(world, a.target, a.user, row, request_reaction);
    else if (mode & 0x10u)
      push_request(world, a.target, a.target, row, request_reaction);
    else
      continue;
    // The cure happens only once a request has been queued, so a failed search leaves the
    // conditions alone.
    if (int_value(c.entry, 3) != 0) cure_conditions(*a.target);
    return;
  }
}

using follow_table_t = std::map<std::pair<std::int32_t, const info::skillinf_t*>, std::int32_t>;

const follow_table_t& follow_table(follow_cache_t& cache, const unit::unit_t& unit) {
  // The table is built at the first unit of a data id and reused for the others. Map nodes don't
  // move, so the returned reference outlives later insertions.
  auto [it, made] = cache.tables.try_emplace(unit.data_id());
  if (!made) return it->second;
  for (const auto& [entry, count] : unit.passive_entries(126)) {
    // The low half is the reach and the high half the position class: 0x00010005 means reach 5 for
    // class 1. The shift is done unsigned so that a set top bit isn't spread.
    const std::int32_t packed = int_value(entry, 1);
    const std::int32_t reach = packed & 0xFFFF;
    const std::int32_t cls = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed) >> 16);
    for (int n = 2; n <= 4; ++n) {
      const std::int32_t id = int_value(entry, n);
      // This value ends the entry's skill list, so later ids are not read.
      if (id == static_cast<std::int32_t>(0x80000000u)) break;
      if (const info::skillinf_t* row = skill_row(id)) {
        auto [slot, fresh] = it->second.try_emplace({cls, row}, reach);
        if (!fresh) slot->second = std::max(slot->second, reach);
      }
    }
  }
  return it->second;
}

std::int32_t position_class(system_t& world, const unit::unit_t& unit) {
  const auto player = world.active_player();
  if (!player || stratum::to_grid_no({player->area.x0, player->area.y0}) == stratum::no_cell) return 2;
  if (player->area.x0 == unit.area.x0 && player->area.y0 == unit.area.y0) return 0;
  // With a limit of 3, a unit 3 cells away is still class 0 and one 4 cells away is class 1. Class
  // 2 is left for when there is no placed player.
  return chebyshev(player->area, unit.area) <= player->pass_limit().first ? 0 : 1;
}

void queue_follows(const target_reaction_args_t& a) {
  system_t& world = *a.user->system;
  const last_use_t now{world.turn_number, a.user->serial};
  // The mark is renewed in a new turn or by a use across sides. A later use on the user's own side
  // in the same turn keeps the old mark, so units that already followed it don't follow again.
  if (world.last_use.turn != world.turn_number || opposite_sides(*a.user, *a.target)) world.last_use = now;
  // The unit map may not change under the walk: the followers are listed first.
  std::vector<std::shared_ptr<unit::npc_unit_t>> npcs;
  for (const auto& [key, object] : world.units)
    if (auto npc = std::dynamic_pointer_cast<unit::npc_unit_t>(object)) npcs.push_back(std::move(npc));
  for (const auto& npc : npcs) {
    logic::ai_t& ai = npc->get_ai();
    // The user takes the mark without following, which also keeps it from following a later use
    // under the same mark.
    if (npc.get() == a.user.get()) {
      ai.last_use = world.last_use;
      continue;
    }
    if (npc->hp() < 1.0 || !npc->has_passive(126)) continue;
    const follow_table_t& table = follow_table(*a.follows, *npc);
    const std::int32_t cls = position_class(world, *npc);
    const std::int32_t d = chebyshev(npc->area, a.user->area);
    std::vector<const info::skillinf_t*> choices;
    for (const auto& [key, reach] : table)
      if (key.first == cls && reach >= d && can_use_skill(*npc, *key.second)) choices.push_back(key.second);
    // A unit without a choice is left unmarked and may still follow a later use under this mark.
    // The empty test also keeps the remainder below from dividing by zero.
    if (choices.empty() || ai.last_use == world.last_use) continue;
    ai.last_use = world.last_use;
    const auto pick = ai.action_rng() % static_cast<std::uint32_t>(choices.size());
    push_request(world, npc, npc, choices[pick], request_follow);
  }
}

}  // namespace

void filter_reactions(unit::unit_t& unit, std::vector<reaction_candidate_t>& candidates) {
  // Skills in the first set are taken out outright; those in the second depend on what the AI has
  // watched.
  std::set<std::int32_t> plain, memory;
  const double max = unit.max_hp();
  // Health above the maximum counts as full, and a maximum of 0 gives a ratio of 0 instead of a
  // division by zero.
  const double ratio = max > 0.0 ? std::min(unit.hp(), max) / max : 0.0;
  // The skill stays only within a range open below and closed above: with rates 0.25 and 0.5, a
  // unit at half health keeps it and one at a quarter loses it.
  for (const auto& [entry, count] : unit.passive_entries(117))
    if (!(ratio > rate_value(entry, 1) && ratio <= rate_value(entry, 2))) plain.insert(int_value(entry, 1));
  for (const auto& [entry, count] : unit.passive_entries(87)) {
    const bool has = unit.find_condition(int_value(entry, 1));
    // A non-zero third value blocks the skill while the condition is present, a zero one while it
    // is absent. The fourth value picks the set.
    if (int_value(entry, 3) != 0 ? has : !has) (int_value(entry, 4) != 0 ? plain : memory).insert(int_value(entry, 2));
  }
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
  if (npc && (hostile_byte(unit) & 0x02u) && unit.has_passive(122)) {
    logic::ai_t& ai = npc->get_ai();
    const bool gate = party_byte(unit) != 0 ? ai.friendly_gate : ai.other_gate;
    for (const auto& [entry, count] : unit.passive_entries(122)) {
      const std::int32_t skill = int_value(entry, 1);
      auto& list = int_value(entry, 2) != 0 ? plain : memory;
      // While the gate is false every listed skill is blocked and no chance is drawn.
      if (!gate) {
        list.insert(skill);
        continue;
      }
      const float rate = rate_value(entry, 1);
      if (!(rate > 0.0f)) continue;
      // The result is drawn once per skill and remembered, so later calls get the same answer
      // while the memo stands. The rate is the chance of being blocked, not of being allowed.
      auto memo = ai.chance_memo.find(skill);
      if (memo == ai.chance_memo.end())
        memo = ai.chance_memo.emplace(skill, rate >= 1.0f || ai.action_rng.canonical() < rate).first;
      if (memo->second) list.insert(skill);
    }
  }
  std::erase_if(candidates, [&](const reaction_candidate_t& c) {
    if (plain.count(c.skill)) return true;
    if (!memory.count(c.skill)) return false;
    // A unit without an AI has no memory to ask, so the skill is simply dropped. For the others
    // the AI is set watching, and the skill goes only if it has been watched.
    if (!npc) return true;
    npc->get_ai().watching = true;
    return npc->get_ai().watched.count(c.skill) != 0;
  });
}

bool reaction_allowed(unit::unit_t& unit, std::int32_t skill, std::int32_t mode) {
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
  if (mode == 0 || !npc) return true;
  logic::ai_t& ai = npc->get_ai();
  ai.watching = true;
  // Mode 0 has returned above, so a positive mode needs the skill to have been watched and a
  // negative one needs that it hasn't.
  return ai.watched.count(skill) ? mode >= 0 : mode <= 0;
}

void queue_target_reactions(const target_reaction_args_t& a) {
  if (!a.user || !a.target || !a.use || !a.target->system) return;
  system_t& world = *a.target->system;
  // A target that was moved by the use, or is on the user's side, neither counters nor reacts, but
  // the follow step below still runs.
  if (opposite_sides(*a.user, *a.target) && a.target->area == a.area_at_start) {
    const auto counters = a.target->passive_entries(90);
    if (!counters.empty()) {
      // Only the first entry's value counts. A successful counter returns and so skips the follow
      // uses; a failed one goes on to them, but a unit with such an entry never reaches the
      // reaction branch.
      const double x = counters.begin()->first->value;
      if (x >= 1.0 || data::chance_below_31(x, reaction_rng())) {
        push_request(world, a.target, a.user, nullptr, request_counter);
        return;
      }
    } else if ((hostile_byte(*a.target) & 0x02u) && a.change > 0.0 && a.target->has_passive(140)) {
      react_with_skill(a);
    }
  }
  if (a.use->skill && (row_field<std::uint8_t>(a.use->skill, 84) & 0x02u) && a.follows) queue_follows(a);
}

std::int32_t tp_voice(std::int32_t before, std::int32_t after) {
  // Only crossing a limit speaks: 12 to 9 gives 33, 9 to 8 gives nothing. The empty case is tested
  // first, so 15 to 0 gives 34 although it passes 10 as well.
  if (after <= 0 && 0 < before) return 34;
  if ((after <= 10 && 10 < before) || (after <= 20 && 20 < before)) return 33;
  return 0;
}

void pay_use_costs(act::action_t& order, unit::unit_t& user, const info::skillinf_t& main_row,
                   std::int32_t use_state, bool is_player, bool is_valet_like) {
  if (!is_player && !is_valet_like) return;
  if (use_state < 2 && (row_field<std::uint8_t>(&main_row, 86) & 0x40u)) return;
  system_t& world = *user.system;
  const auto player = world.active_player();
  // The active player's passive frees the TP cost of a valet's use as well as the player's own.
  const bool tp_free = player && player->has_passive(68);
  auto consumed = std::make_unique<act::show_consumed_t>();
  consumed->serial = user.serial;
  bool paid = false;
  std::int32_t voice = 0;
  // The cost bytes are signed, and a cost of zero or less is skipped by the tests below.
  const std::int32_t tp_cost = row_field<std::int8_t>(&main_row, 5);
  const auto pay_tp = [&] {
    const std::int32_t before = unit::player_status::tp();
    const std::int32_t after = before - tp_cost;
    unit::player_status::set_tp(after);
    consumed->tp = after;
    consumed->max_tp = unit::player_status::tp_max();
    voice = tp_voice(before, after);
    paid = true;
  };
  if (is_valet_like) {
    if (tp_cost > 0 && !tp_free) pay_tp();
  } else {
    std::int32_t mp_cost = row_field<std::int8_t>(&main_row, 4);
    // A cost of 127 takes all MP up to the limit: 40 MP with a limit of 30 costs 30.
    if (mp_cost == 127) mp_cost = std::max(1, std::min(unit::player_status::mp(), unit::player_status::mp_limit()));
    if (mp_cost > 0 && (world.floor_settings.flags & 0x02u) == 0) {
      const std::int32_t after = unit::player_status::mp() - mp_cost;
      unit::player_status::set_mp(after);
      consumed->mp = after;
      consumed->max_mp = unit::player_status::mp_max();
      paid = true;
    }
    if (tp_cost > 0 && (world.floor_settings.flags & 0x20u) == 0 && !tp_free) pay_tp();
    const std::int32_t dp_cost = row_field<std::int16_t>(&main_row, 6);
    if (dp_cost > 0 && (row_field<std::uint8_t>(&main_row, 80) & 0x20u) == 0) {
      const float max = player ? unit::player_status::maxima(*player).dp : 0.0f;
      // DP stops at zero, so 5 less a cost of 8 leaves 0. The upper bound is kept from going
      // negative because clamp needs ordered bounds.
      const float after = std::clamp(unit::player_status::dp() - static_cast<float>(dp_cost), 0.0f, std::max(max, 0.0f));
      unit::player_status::set_dp(after);
      consumed->dp = after;
      paid = true;
    }
  }
  // When no cost applied, the order gets no suborder at all.
  if (!paid) return;
  if (voice != 0)
    consumed->voices = std::make_shared<Interface::voice_list_t>(
        Interface::voice_list_t{{user.data_id(), 1, voice}});
  order.suborders.push_back(std::move(consumed));
}

}  // namespace ostrel::battle::logic
