/*
 * Checks capturing enemies as valets, taking a valet back, and the automatic capture after a
 * lethal strike. Each attempt goes through make(), which starts a new effect, and compute(), which
 * runs it on a target; subject() and lines() then show the outcome and messages of that attempt.
 * What carries over between attempts is the attempt count per valet kind and the valet records.
 * Both are global data, so the fixture clears them after each test.
 */
#include "battle/logic/effects/arrivals/capture_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/logic/use/action_factory.h"
#include "data/dropped.h"
#include "data/game_sections.h"
#include "data/valets.h"
#include "tests/battle/support/effect_fixture.h"

namespace {

using namespace ostrel::battle::logic;

// A player (p), a valet (v) and two enemies (a, b) of kinds that become the
// valet kind below.
class CaptureEffects : public rule_test::EffectTest {
 protected:
  static constexpr std::int32_t kValet = 0x01000400;

  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n#1pvab#\n#######\n");
    texts({{2, 116, {"cannot"}}, {2, 120, {"failed"}}, {2, 307, {"not weak"}}, {2, 232, {"captured"}}, {2, 289, {"returned"}},
           {2, 293, {"captured at once"}}});
    test_support::fld_record_t r(76);
    r.i32(0, kValet).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1);
    test_support::fld_record_t own(76);
    own.i32(0, 0x100 + 'v').i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1);
    // The table needs a row for kValet and one for the kind of the unit at 'v', because the tests
    // create valet records for both.
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {r, own}));
    // Inside the fixture the plain name capture_t is this table row, with its key, valet kind and
    // limit. The effect of the same name is therefore written with its full namespace in the
    // tests.
    capture_t row;
    row.key = 0x100 + 'a';
    row.valet = kValet;
    row.limit = 3;
    row.automatic = 0.0f;
    // The second enemy kind leads to the same valet kind with the same limit, so only the key
    // differs.
    capture_t second = row;
    second.key = 0x100 + 'b';
    captures({row, second});
    player = player_unit('p');
    valet = unit('v', rule_test::valet);
    enemy = unit_with_max_hp('a', rule_test::enemy, 100.0);
    other = unit_with_max_hp('b', rule_test::enemy, 100.0);
  }
  void TearDown() override {
    // Cleared by hand, since global data would otherwise carry attempts and valets into the next
    // test.
    ostrel::data::unit_entry_map().clear();
    ostrel::data::game_sections().cvalet.get_for_update().clear();
    RuleTest::TearDown();
  }
  const ostrel::info::skillinf_t& capture_row() { return skill(0x10000011).code(11).row; }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<battle_test::test_unit_t> valet;
  std::shared_ptr<rule_test::sized_unit_t> enemy, other;
};

TEST_F(CaptureEffects, TheThirdAttemptOnAKindCapturesWhateverTheChance) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    // A new effect for each attempt: only the stored count links them, and with a limit of 3 the
    // third attempt must succeed.
    auto& capture = make<ostrel::battle::logic::capture_t>(player, capture_row());
    const bool captured = compute(enemy);
    EXPECT_EQ(captured, attempt == 3) << attempt;
    if (!captured) {
      EXPECT_EQ(lines(), (std::vector<std::string>{"4 failed", "4 not weak"}));
    }
    (void)capture;
  }
  EXPECT_EQ(subject(enemy).capture_kind, 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"7 captured"});
  EXPECT_NE(ostrel::data::valet_record(kValet), nullptr);
  // Counts captures, not attempts: three tries give one.
  EXPECT_EQ(world->capture_count, 1);
  ASSERT_EQ(world->capture_notes.size(), 1u);
  EXPECT_EQ(world->capture_notes[0].first, kValet);
}

TEST_F(CaptureEffects, AKnownKindIsCapturedSilently) {
  // The existing record is what makes the result kind 2 instead of 1 and leaves the message out.
  ostrel::data::create_valet(kValet, 99);
  // Two attempts are already used, so the next one reaches the limit of 3 and no chance is
  // involved.
  ostrel::data::game_sections().cvalet.get_for_update()[kValet] = 2;
  make<ostrel::battle::logic::capture_t>(player, capture_row());
  EXPECT_TRUE(compute(other));
  EXPECT_EQ(subject(other).capture_kind, 2);
  EXPECT_TRUE(lines().empty());

}

TEST_F(CaptureEffects, AValetIsTakenBackAtOnce) {
  ostrel::data::create_valet(0x100 + 'v', 99);
  auto& capture = make<ostrel::battle::logic::capture_t>(player, capture_row());
  EXPECT_TRUE(capture.is_hit(status(valet)));
  EXPECT_TRUE(compute(valet));
  EXPECT_EQ(subject(valet).capture_kind, 3);
  EXPECT_TRUE(subject(valet).valet_returned);
  EXPECT_EQ(lines(), std::vector<std::string>{"7 returned"});
  EXPECT_EQ(world->capture_count, 0) << "no new valet";
  EXPECT_TRUE(ostrel::data::game_sections().cvalet.get().empty()) << "a valet costs no attempt";

  make<ostrel::battle::logic::capture_t>(player, capture_row());
  EXPECT_FALSE(compute(player)) << "the player is never captured";
  EXPECT_EQ(lines(), std::vector<std::string>{"4 cannot"});
}

// A target whose data takes no part in effects has no kind to register: a
// capture that would succeed (a valet, or an enemy at its kind's last
// attempt) cannot register one and says so at the capture's own point.
TEST_F(CaptureEffects, AnUnaffectedTargetThatWouldBeCapturedCannotBe) {
  // The same bit is set for both kinds, so the valet and the enemy meet the same refusal.
  rule_test::RuleTest::row_bits(unit_row(0x100 + 'v'), 0x46, 0x02);
  rule_test::RuleTest::row_bits(unit_row(0x100 + 'a'), 0x46, 0x02);
  // Puts the enemy at its last attempt, where it would be captured without this bit.
  ostrel::data::game_sections().cvalet.get_for_update()[kValet] = 2;
  for (const auto& target : {std::shared_ptr<ostrel::battle::unit::unit_t>(valet),
                             std::shared_ptr<ostrel::battle::unit::unit_t>(enemy)}) {
    SCOPED_TRACE(target == valet ? "valet" : "enemy at its last attempt");
    auto& capture = make<ostrel::battle::logic::capture_t>(player, capture_row());
    EXPECT_TRUE(capture.is_hit(status(target))) << "the capture code is 0";
    EXPECT_FALSE(compute(target));
    EXPECT_EQ(subject(target).capture_kind, 0);
    // The hit itself stands; the refusal comes from compute() and leaves no capture kind behind.
    EXPECT_EQ(subject(target).hits, hit_hit);
    EXPECT_EQ(lines(), std::vector<std::string>{"7 cannot"});
  }
  EXPECT_EQ(ostrel::data::valet_record(kValet), nullptr);
  EXPECT_EQ(ostrel::data::valet_record(0x100 + 'v'), nullptr);
  EXPECT_EQ(world->capture_count, 0);
}

TEST_F(CaptureEffects, TheAutomaticCaptureIsSureOnlyForThePlayersLethalStrike) {
  for (const bool sure : {false, true}) {
    // The failing pass runs first and leaves the enemy uncaptured, so the second pass can use it
    // again.
    enemy->hp_value = 0.0;
    auto& automatic = make<auto_capture_t>(sure ? std::shared_ptr<ostrel::battle::unit::unit_t>(player) : valet,
                                           auto_capture_row());
    automatic.sure = sure;
    // 150 against a maximum of 100 HP, so the strike is lethal in both passes; only the user and
    // the sure flag differ.
    status(enemy).damage_taken = 150.0;
    EXPECT_EQ(compute(enemy), sure);
    EXPECT_EQ(subject(enemy).capture_kind, sure ? 4 : 0);
  }
  // Holds the message of the last pass alone, the one with sure set.
  EXPECT_EQ(lines(), std::vector<std::string>{"7 captured at once"});
}

}  // namespace
