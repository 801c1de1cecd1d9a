/*
 * Checks which follow-up uses a struck or watching unit asks for. Reactions are not run here: they
 * are queued as requests in the world, and the tests read the kind, the acting unit, the aim and
 * the row of each request. The fixture builds a unit with AI, hands it passives as raw records and
 * passes a finished use to the queueing function through react. The request queue and the follow
 * cache live through several calls, so loops clear the queue and remove their unit before the next
 * case. The filters, the TP voices and the player's costs are called directly.
 */
#include "battle/logic/use/use_reactions.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/use_context.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
using npc_t = battle_test::test_npc_t;

constexpr std::int32_t reaction_id = 0x10000050;

class UseReactions : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // The three units stand in one row: a at (2, 1), b next to it at (3, 1) and c at (5, 1).
    floor("#######\n#1ab1c#\n#######\n");
    user = unit('a', rule_test::player);
  }
  // Makes a unit that has AI memory, which the plain test unit lacks, and registers it in the
  // world under its serial. Each letter gets its own row id, 0x100 plus the letter, so passives
  // written for one unit do not name another as owner.
  std::shared_ptr<npc_t> npc(char letter, std::uint32_t type) {
    auto u = std::make_shared<npc_t>(world_unit_args(&unit_row(0x100 + letter), cell_of(letter), type));
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  // A passive entry with its four integer values and three rates.
  template <class U>
  void passive(U& u, std::int32_t kind, std::vector<std::int32_t> ints, std::vector<float> rates = {}) {
    auto& row = entries_.emplace_back();
    row.owner_id = u.data_id();
    row.kind = kind;
    // The integers start at offset 16 and take four bytes each, so four of them end where the
    // rates begin: 16 + 4 * 4 = 32. A fifth would overwrite the first rate.
    for (std::size_t i = 0; i < ints.size(); ++i) std::memcpy(reinterpret_cast<char*>(&row) + 16 + 4 * i, &ints[i], 4);
    for (std::size_t i = 0; i < rates.size(); ++i)
      std::memcpy(reinterpret_cast<char*>(&row) + 32 + 4 * i, &rates[i], 4);
    u.passive_table->emplace(kind, std::make_pair(ostrel::data::passive_t{row.owner_id, 0, &row}, 1u));
    // The table was changed behind the unit's back, so its cached answers have to go before the
    // next query.
    u.free_caches();
  }
  // The reactions of the target to a use of the main row by the user; a
  // moved target stood one cell further west at the start.
  void react(const std::shared_ptr<ostrel::battle::unit::unit_t>& target, double change = 1.0,
             const ostrel::info::skillinf_t* main = nullptr, bool moved = false) {
    // The arguments hold a plain pointer to this local use, so it has to live until the queueing
    // call returns.
    use_context_t use(main, 0, nullptr, 0);
    target_reaction_args_t args;
    args.user = user;
    args.target = target;
    args.use = &use;
    args.area_at_start = target->area;
    if (moved) args.area_at_start.x0 -= 1;
    args.change = change;
    args.follows = &follows;
    queue_target_reactions(args);
  }
  void skills(const std::vector<test_support::fld_record_t>& rows) {
    // A failed assertion in here leaves this helper but not the test that called it.
    ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, rows));
  }

  std::shared_ptr<battle_test::test_unit_t> user;
  // A deque, because the passive tables keep pointers to these rows and adding at the end leaves
  // the earlier ones where they are. A vector could move them.
  std::deque<ostrel::info::passiveinf_t> entries_;
  // Shared by the react calls of one test, which is how a second call can see that a use was
  // followed already.
  follow_cache_t follows;
};

TEST_F(UseReactions, ACounterNeedsOppositeSidesAndAnUnmovedTarget) {
  struct case_t {
    const char* name;
    std::uint32_t type;
    bool moved;
    std::size_t requests;
  };
  for (const case_t& c : {case_t{"enemy", rule_test::enemy, false, 1}, case_t{"moved enemy", rule_test::enemy, true, 0},
                          case_t{"valet", rule_test::valet, false, 0}}) {
    SCOPED_TRACE(c.name);
    world->use_requests.clear();
    auto b = npc('b', c.type);
    // A rate of 1.0 takes chance out of the counter, so a missing request must come from the side
    // or from the movement.
    passive(*b, 90, {}, {1.0f});
    react(b, 1.0, nullptr, c.moved);
    ASSERT_EQ(world->use_requests.size(), c.requests);
    if (c.requests) {
      const use_request_t& r = world->use_requests.front();
      EXPECT_EQ(r.acting, b);
      EXPECT_EQ(r.aim, user);
      // A counter names no row; its kind alone tells it from the other requests.
      EXPECT_EQ(r.row, nullptr);
      EXPECT_EQ(r.kind, request_counter);
    }
    world->units.erase(static_cast<std::int32_t>(b->serial));
  }
}

TEST_F(UseReactions, ACounterEndsTheTargetsReactions) {
  skills({test_support::fld_record_t(88).i32(0, reaction_id).u8(84, 0x20)});
  auto b = npc('b', rule_test::boss);
  passive(*b, 90, {}, {1.0f});
  // This reaction would be queued as well if it were tried: its rates are all 1.0 and its row aims
  // at the user. The single counter request therefore shows that the search stopped after the
  // counter.
  passive(*b, 140, {reaction_id}, {1.0f, 1.0f, 1.0f});
  react(b);
  ASSERT_EQ(world->use_requests.size(), 1u);
  EXPECT_EQ(world->use_requests.front().kind, request_counter);
}

TEST_F(UseReactions, AReactionAimsAtTheUserOrAtItself) {
  struct case_t {
    std::uint8_t mode;  // flag byte 4 of the reaction row
    bool at_user;
    std::size_t requests;
  };
  for (const case_t& c : {case_t{0x20, true, 1}, case_t{0x10, false, 1}, case_t{0x00, false, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Drops the row of the pass before, which has the same id but another aim in byte 84.
    ostrel::fld_t<ostrel::info::skillinf_t>::instance().unload();
    skills({test_support::fld_record_t(88).i32(0, reaction_id).u8(84, c.mode)});
    world->use_requests.clear();
    auto b = npc('b', rule_test::boss);
    passive(*b, 140, {reaction_id}, {1.0f, 1.0f, 1.0f});
    // The undamaged call comes first, while the queue is still empty, so a request queued by
    // mistake cannot hide behind the one from the damaging call.
    react(b, 0.0);
    EXPECT_TRUE(world->use_requests.empty()) << "an undamaged target does not react";
    react(b);
    ASSERT_EQ(world->use_requests.size(), c.requests);
    if (c.requests) {
      const use_request_t& r = world->use_requests.front();
      EXPECT_EQ(r.kind, request_reaction);
      EXPECT_EQ(r.acting, b);
      // The user and b have different pointer types, so both branches are converted to the common
      // unit pointer.
      EXPECT_EQ(r.aim, c.at_user ? std::shared_ptr<ostrel::battle::unit::unit_t>(user)
                                 : std::shared_ptr<ostrel::battle::unit::unit_t>(b));
      EXPECT_EQ(r.row->id, reaction_id);
    }
    world->units.erase(static_cast<std::int32_t>(b->serial));
  }
}

TEST_F(UseReactions, TheLowerRateIsTriedFirst) {
  skills({test_support::fld_record_t(88).i32(0, reaction_id).u8(84, 0x20),
          test_support::fld_record_t(88).i32(0, reaction_id + 1).u8(84, 0x20)});
  // Seeds whose first two local draws both lie below 0.3, so both
  // candidates are drawn; the shuffle's third draw differs between them.
  int tried = 0;
  for (std::uint32_t seed = 1; seed < 4000 && tried < 6; ++seed) {
    seed_streams(seed);
    // Rebuilds the local generator from the state of the use stream, to learn the first two draws
    // before the reaction takes them. Both must be below 0.3, which holds for about one seed in
    // eleven.
    ostrel::Xorshift::xorshift_t<32> local{dungeon().use_rng().x};
    if (!(local.canonical() < 0.3 && local.canonical() < 0.3)) continue;
    ++tried;
    SCOPED_TRACE(seed);
    world->use_requests.clear();
    auto b = npc('b', rule_test::boss);
    // The higher rate is added first, so a plain walk in table order would pick this row and fail
    // the test. The three rates are equal, so it does not matter which of them is read.
    passive(*b, 140, {reaction_id + 1}, {0.8f, 0.8f, 0.8f});
    passive(*b, 140, {reaction_id}, {0.3f, 0.3f, 0.3f});
    // Puts the streams back to the state the two draws were predicted from, whatever was drawn
    // since.
    seed_streams(seed);
    react(b);
    ASSERT_EQ(world->use_requests.size(), 1u);
    EXPECT_EQ(world->use_requests.front().row->id, reaction_id);
    world->units.erase(static_cast<std::int32_t>(b->serial));
  }
  // Without this the test would pass even if no seed had matched and the loop had checked nothing.
  EXPECT_GT(tried, 1);
}

TEST_F(UseReactions, ACuringReactionDropsCurableConditions) {
  skills({test_support::fld_record_t(88).i32(0, reaction_id).u8(84, 0x20)});
  ostrel::info::conditioninf_t curable{}, lasting{};
  // This bit marks the condition as one a cure may remove; the other row stays all zero and
  // survives.
  reinterpret_cast<unsigned char*>(&curable)[44] = 0x01;
  for (const std::int32_t cure : {0, 1}) {
    SCOPED_TRACE(cure);
    world->use_requests.clear();
    auto b = npc('b', rule_test::boss);
    // The third integer switches the cure on. With it, the condition without a row and the curable
    // one are dropped, and the lasting one is left.
    passive(*b, 140, {reaction_id, 0, cure}, {1.0f, 1.0f, 1.0f});
    b->condition_table.emplace(0, ostrel::data::condition_entry_t{0x24000001, 0, nullptr, nullptr, 1.0});
    b->condition_table.emplace(0, ostrel::data::condition_entry_t{0x24000002, 0, nullptr, &curable, 1.0});
    b->condition_table.emplace(0, ostrel::data::condition_entry_t{0x24000003, 0, nullptr, &lasting, 1.0});
    react(b);
    ASSERT_EQ(world->use_requests.size(), 1u);
    EXPECT_EQ(b->condition_table.size(), cure ? 1u : 3u);
    // The three entries share the key 0 and keep their order of insertion, so the first one left
    // tells which were removed.
    EXPECT_EQ(b->condition_table.begin()->second.id, cure ? 0x24000003 : 0x24000001);
    world->units.erase(static_cast<std::int32_t>(b->serial));
  }
}

TEST_F(UseReactions, MemoryModeWaitsForTheNpcsOwnUse) {
  skills({test_support::fld_record_t(88).i32(0, reaction_id).u8(84, 0x20)});
  auto b = npc('b', rule_test::boss);
  // The second integer turns on memory mode: the reaction waits until its skill is among those the
  // npc is remembered to have used.
  passive(*b, 140, {reaction_id, 1}, {1.0f, 1.0f, 1.0f});
  react(b);
  EXPECT_TRUE(world->use_requests.empty());
  EXPECT_TRUE(b->get_ai().watching) << "the check makes the npc remember its uses";
  // Stands in for a use by the npc itself, so that the same call now gets through.
  b->get_ai().watched.insert(reaction_id);
  react(b);
  EXPECT_EQ(world->use_requests.size(), 1u);
  EXPECT_TRUE(reaction_allowed(*user, reaction_id, 1)) << "a unit without AI memory is always allowed";
}

TEST_F(UseReactions, AHealthWindowBlocksAReaction) {
  auto b = npc('b', rule_test::boss);
  // At full health the ratio is 1: inside (0, 1], outside (1, 2].
  passive(*b, 117, {reaction_id}, {0.0f, 1.0f});
  passive(*b, 117, {reaction_id + 1}, {1.0f, 2.0f});
  std::vector<reaction_candidate_t> candidates{{nullptr, reaction_id, 1.0f}, {nullptr, reaction_id + 1, 1.0f}};
  // A ratio of exactly 1 tests both borders: it is the upper end of the first window, which counts
  // as inside, and the lower end of the second, which does not.
  b->hp_value = b->max_hp();
  filter_reactions(*b, candidates);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates.front().skill, reaction_id);
}

TEST_F(UseReactions, AFollowerAnswersALoudUseOncePerTurn) {
  skills({test_support::fld_record_t(88).i32(0, reaction_id).u8(84, 0x02),
          test_support::fld_record_t(88).i32(0, reaction_id + 1)});
  const auto* main = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(reaction_id);
  auto b = npc('b', rule_test::enemy);
  auto c = npc('c', rule_test::enemy);
  // Reach 9 for position class 2 (there is no player unit).
  passive(*c, 126, {(2 << 16) | 9, reaction_id + 1, static_cast<std::int32_t>(0x80000000u)});
  // The change is 0, so no damage is needed for a follower to answer. The main row is loud through
  // bit 0x02 of its byte 84, and c stands two cells from b, within the reach of 9.
  react(b, 0.0, main);
  ASSERT_EQ(world->use_requests.size(), 1u);
  const use_request_t& r = world->use_requests.front();
  EXPECT_EQ(r.kind, request_follow);
  EXPECT_EQ(r.acting, c);
  EXPECT_EQ(r.aim, c);
  EXPECT_EQ(r.row->id, reaction_id + 1);
  react(b, 0.0, main);
  EXPECT_EQ(world->use_requests.size(), 1u) << "the same use is followed once";
}

TEST_F(UseReactions, TpVoices) {
  struct case_t {
    std::int32_t before, after, voice;
  };
  // Falling to 0 gives 34 instead of 33, but a drop that starts at 0 stays silent. From 30 to 25
  // nothing is said, so a loss alone is not enough.
  for (const case_t& c : {case_t{25, 15, 33}, case_t{5, 0, 34}, case_t{0, -3, 0}, case_t{12, 10, 33}, case_t{30, 25, 0}})
    EXPECT_EQ(tp_voice(c.before, c.after), c.voice) << c.before << " to " << c.after;
}

TEST_F(UseReactions, ThePlayersCosts) {
  using namespace ostrel::battle::unit;
  struct case_t {
    const char* name;
    std::int8_t mp_cost;
    std::int16_t dp_cost;
    std::int32_t mp_before;
    float dp_before;
    std::int32_t mp_after;
    float dp_after;
  };
  // A cost of 127 leaves -1 MP even when there was none, while a plain cost is subtracted: 5 - 3 =
  // 2. DP stops at zero, so a cost of 9 against 4 leaves 0 and not -5.
  for (const case_t& c : {case_t{"all MP", 127, 0, 0, 0.0f, -1, 0.0f}, case_t{"plain MP", 3, 0, 5, 0.0f, 2, 0.0f},
                          case_t{"DP floor", 0, 9, 0, 4.0f, 0, 0.0f}}) {
    SCOPED_TRACE(c.name);
    // The status belongs to no unit object, so both values are set in each pass; otherwise the
    // pass before would leak into this one.
    player_status::set_mp(c.mp_before);
    player_status::set_dp(c.dp_before);
    auto& row = skill(0x10000060).mp(c.mp_cost).dp(c.dp_cost);
    act::action_t order(*world, *user, row.row, nullptr, 0, false);
    pay_use_costs(order, *user, row.row, 2, true, false);
    EXPECT_EQ(player_status::mp(), c.mp_after);
    EXPECT_FLOAT_EQ(player_status::dp(), c.dp_after);
    ASSERT_EQ(order.suborders.size(), 1u);
    EXPECT_NE(dynamic_cast<act::show_consumed_t*>(order.suborders.front().get()), nullptr);
  }
}

}  // namespace
