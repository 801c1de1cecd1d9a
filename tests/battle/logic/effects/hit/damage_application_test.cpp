/*
 * Checks what follows from a hit's damage: the low-HP cue, the TP drain sum, the queueing of a
 * protected victim and the log line of a counter attack. The first two are plain functions; the
 * next cases go through strike(), which builds the statuses, the order and the action anew and
 * applies one attack to one victim. HP, conditions and the world's hit queue outlive a strike, so
 * a case either resets them or counts on them adding up. The last test calls counter_notify_t
 * alone, with shared flags that say whether a log line is still held back.
 */
#include "battle/logic/effects/hit/damage_application.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/btSystem.h"
#include "battle/logic/change_records.h"
#include "battle/logic/use/action_factory.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use_context.h"
#include "data/info_records.h"
#include "tests/battle/support/callback_fixtures.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
using test_support::fld_record_t;

constexpr std::int32_t poison_condition = 0x24000001;
constexpr std::int32_t counter_skill = 0x10000070;
// Fills the three params after the condition id that the condition rows below leave unset.
constexpr std::int32_t none = static_cast<std::int32_t>(0x80000000u);

// A hit from 30% to 15% of the maximum gives the low-HP cue; 25% to 21.x%
// does not ((int) of 21.x is 21); nor does a unit without a maximum.
TEST(DamageCues, TheLowHpCueNeedsTheCrossingOf21Percent) {
  struct case_t {
    double before, after, max;
    bool cue;
  };
  // A fall from 21 to 20.9 gives the cue, because 20.9 truncates to 20. From 20 to 5 it does not,
  // as the unit was already under the limit, and an HP below zero still counts as a crossing.
  for (const case_t& c : {case_t{30, 15, 100, true}, case_t{25, 21.5, 100, false}, case_t{21, 20.9, 100, true},
                          case_t{20, 5, 100, false}, case_t{30, 15, 0, false}, case_t{30, -5, 100, true}}) {
    SCOPED_TRACE(c.before);
    SCOPED_TRACE(c.after);
    EXPECT_EQ(crosses_low_hp(c.before, c.after, c.max), c.cue);
  }
}

// The drained TP is summed in 64 bits: three entries of the largest key do
// not wrap.
TEST(DamageCues, TheTpDrainSumDoesNotWrap) {
  ostrel::info::passiveinf_t entry{};
  entry.args[0] = 2147483647;
  entry.value = 0.5f;
  int draws = 0;
  const auto sum = tp_drain_sum({{&entry, 3}}, [&](double chance) {
    EXPECT_DOUBLE_EQ(chance, 0.5);
    // The second of the three draws fails, so two amounts are added: 4294967294, which no longer
    // fits in 32 bits.
    return ++draws != 2;
  });
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(sum, 2LL * 2147483647);
}

class DamageApplication : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("##########\n#abc1111d#\n##########\n");
    a = unit('a', rule_test::player);
    b = unit('b', rule_test::valet);
    c = unit('c', rule_test::enemy);
    a->hp_value = 50.0;
    c->hp_value = 100.0;
    // A fixed seed keeps the random draws the same from run to run.
    seed_streams(5);
    texts({{2, 500, {"<unit> counters"}}});
  }
  // A fixed attack of the amount that allows counters (p[0] bits 0, 4, 7).
  rule_test::skill_row_t& attack_row(float amount, std::uint8_t p1 = 0) {
    return skill(0x10000050)
        .code(2)
        .put<std::uint8_t>(32, 0x91)
        .put<std::uint8_t>(33, p1)
        .real(0, 1.0f)
        .real(1, amount)
        .real(2, 1.0f)
        .put<std::int32_t>(68, -1);
  }
  // The snapshots are taken again for each strike, so a second strike starts from the HP the first
  // one left. The order stays in a member, because the tests read its sub-orders afterwards.
  bool strike(const rule_test::skill_row_t& row, const std::shared_ptr<battle_test::test_unit_t>& victim) {
    user.emplace(a);
    target.emplace(victim);
    // The test units' own maximum is lower than the 50 and 100 HP given in SetUp, so the snapshots
    // get one that fits.
    user->max_hp = target->max_hp = 200.0;
    order = std::make_unique<act::action_t>(*world, *a, row.row, nullptr, 0, false);
    action = make_action(order.get(), *user, use, row.row, nullptr);
    act::subject_t& subject = order->targets.emplace_back(*victim);
    // compute_with is called directly, so the test itself has to mark the target as hit.
    subject.hits = hit_hit;
    status_list_t targets{&*target};
    return action->compute_with(subject, *target, targets);
  }
  // The counter lines the log will show (suppressed lines left out).
  std::vector<std::string> shown_counter_lines() const {
    std::vector<std::string> shown;
    for (const auto& so : order->suborders) {
      const auto* line = dynamic_cast<const act::show_log_t<0>*>(so.get());
      if (!line || line->text.view().find("counters") == std::string_view::npos) continue;
      // The flag is shared with the code that holds the line back, so its value after the strike
      // decides. A line without a flag was not held and is shown.
      if (line->suppress && *line->suppress) continue;
      shown.emplace_back(line->text.view());
    }
    return shown;
  }

  std::shared_ptr<battle_test::test_unit_t> a, b, c;
  std::optional<unit_status_t> user, target;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<action_t> action;
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t use{no_row, 0, nullptr, 0};
};

// A protected victim stays at exactly 1 HP and is queued once per such hit.
TEST_F(DamageApplication, AProtectedVictimIsQueuedPerHit) {
  row_bits(unit_row(0x100 + 'c'), 69, 0x40);
  EXPECT_TRUE(strike(attack_row(300.0f), c));
  // The victim is already at 1 HP here and loses nothing more, but it is queued again: the queue
  // keeps duplicates.
  EXPECT_TRUE(strike(attack_row(300.0f), c));
  EXPECT_DOUBLE_EQ(c->hp(), 1.0);
  ASSERT_NE(world->hit_queue, nullptr);
  EXPECT_EQ(*world->hit_queue, (std::deque<std::int32_t>{static_cast<std::int32_t>(c->serial),
                                                         static_cast<std::int32_t>(c->serial)}));
}

// A counter entry shows one line at most: the user's line (L1) after a
// damage row or an added condition; the victim's new line (L2') when the
// only thing that happened was a condition reflected back; none when nothing
// happened. A pile-up provokes none.
TEST_F(DamageApplication, TheCounterAttackShowsOneLine) {
  // Both lines come from text 500 with the coloured name in place of <unit>, so name and colour
  // tell which of the two was shown.
  const std::string user_line = "[80ffff]" + std::string(a->name().view()) + "[] counters";
  const std::string victim_line = "[ff8000]" + std::string(c->name().view()) + "[] counters";
  fld_record_t hurt = fld_record_t(88).i32(0, counter_skill).i32(28, 2).u8(32, 0x90).f32(52, 1).f32(56, 5).f32(60, 1);
  hurt.i32(68, -1);
  const auto condition = [](std::int32_t id, std::uint8_t flags84) {
    return fld_record_t(88)
        .i32(0, counter_skill)
        .i32(28, 4)
        .i32(32, id)
        .i32(36, none)
        .i32(40, none)
        .i32(44, none)
        .f32(52, 100.0f)
        .f32(56, std::nanf(""))
        .u8(84, flags84);
  };
  // The poison_condition row reflects into itself.
  ASSERT_TRUE(test_support::put_fld_table(
      "btCondition", 54, {fld_record_t(54).i32(0, poison_condition).i32(16, poison_condition).i16(24, 3).i16(26, 3).i16(28, 3).i16(30, 3)}));
  ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, {fld_record_t(48).i32(0, poison_condition).i32(12, 200)}));
  struct case_t {
    const char* name;
    fld_record_t row;
    std::uint8_t pile_up;
    bool reflects;
    std::vector<std::string> shown;
  };
  // Id 0x24000055 has no row in the condition table written above, so that counter adds nothing.
  // The pile-up case uses the same counter row as the first case; only 0x10 in byte 33 of the
  // attack differs.
  const case_t cases[] = {
      {"damage row", hurt, 0, false, {user_line}},
      {"condition added", condition(poison_condition, 0), 0, false, {user_line}},
      {"condition reflected", condition(poison_condition, 0x20), 0, true, {victim_line}},
      {"nothing took", condition(0x24000055, 0), 0, false, {}},
      {"pile-up", hurt, 0x10, false, {}},
  };
  // Passive 46 makes the victim answer with counter_skill, and args[2] names the log text. The
  // cast is needed because the helper returns the entry as const.
  auto& entry = const_cast<ostrel::info::passiveinf_t&>(passive(*c, 46, counter_skill));
  entry.args[2] = 500;
  reinterpret_cast<unsigned char*>(&entry)[30] = 1;
  for (const case_t& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {k.row}));
    // The counter row changes in each case under the same id; tables already loaded are dropped so
    // that the next lookup does not find the previous row.
    ostrel::info::unload_master_tables();
    // Damage and conditions of the previous case must go, since a condition that is still there
    // could not be added anew.
    a->hp_value = 50.0;
    a->condition_table.clear();
    c->condition_table.clear();
    c->hp_value = 100.0;
    // The loop does not take this passive off again, so a case that needs the user without it has
    // to come earlier in the list.
    if (k.reflects) passive(*a, 101);
    strike(attack_row(10.0f, k.pile_up), c);
    EXPECT_EQ(shown_counter_lines(), k.shown);
    if (k.reflects) {
      EXPECT_TRUE(c->find_condition(poison_condition));
    }
  }
}

}  // namespace

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

using rule_test::FloorCallbacks;

TEST_F(FloorCallbacks, CounterNoticeReplacesTheSecondLineOnlyWhenBothAreHeld) {
  auto user = unit('a');
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  // The notice acts only while both flags are still true. If either line has been released, the
  // second flag, done and the callback are left untouched.
  const struct {
    bool first_held, second_held, replaced;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_held * 2 + c.second_held);
    auto first = std::make_shared<bool>(c.first_held), second = std::make_shared<bool>(c.second_held);
    // Holding the old flag also keeps it alive, so a new one cannot get the same address and look
    // unchanged.
    const auto old_second = second;
    bool done = false;
    int heard = 0;
    counter_notify_t{&order, *user, 77, first, second, done, [&heard] { ++heard; }}();
    EXPECT_EQ(done, c.replaced);
    EXPECT_EQ(heard, c.replaced ? 1 : 0);
    EXPECT_EQ(second != old_second, c.replaced);
    if (c.replaced) {
      EXPECT_TRUE(*second) << "the new line waits too";
    }
  }
  // The three cases share one order and only the first of them adds a line.
  EXPECT_EQ(rule_test::timed_log_lines(order).size(), 1u);
  EXPECT_EQ(push_held_line(order, ""), nullptr) << "an empty text makes no line";
  EXPECT_EQ(rule_test::timed_log_lines(order).size(), 1u);
}

}  // namespace
