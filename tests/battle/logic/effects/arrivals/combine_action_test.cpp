/*
 * Checks the combination skill, in which an enemy first gathers a partner beside a target and
 * later merges with it into a new unit. The tests put enemies on a small floor, build a skill row
 * with row(), and run the effect with compute() or ask combine_ai_check() whether it would be
 * used. compute() returns only success or failure, so the other results are read from the world:
 * positions, the unit map and the AI memory of the units. The combined kind must be in the unit
 * table first, or nothing happens.
 */
#include "battle/logic/effects/arrivals/combine_action.h"

#include <gtest/gtest.h>

#include "battle/act/action.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/random_draws.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/fld_tables.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

// The partner is named by its data id, which is that of the unit at 'b', and not by a particular
// unit.
constexpr std::int32_t kPartner = 0x100 + 'b';
constexpr std::int32_t kCombined = 0x500;

class Combination : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("##########\n#1ab1c111#\n#11111111#\n##########\n");
    texts({{2, 181, {"<unit> gathers"}}, {2, 182, {"<unit> is born"}}, {2, 218, {"gathered"}}});
  }
  // A real enemy that stands.
  std::shared_ptr<ostrel::battle::unit::enemy_unit_t> foe(char letter) {
    auto e = enemy_unit(letter);
    e->race_data().hp = 50.0;
    return e;
  }
  // A separate step and not part of SetUp(), so that one test can run with the combined kind
  // missing.
  void combined_kind() {
    test_support::fld_record_t r(76);
    r.i32(0, kCombined).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1);
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {r}));
  }
  // A merge of 0 gathers and 1 merges. By default the four real values map 0 to 10 hits onto a
  // chance of 0 to 1.
  const ostrel::info::skillinf_t& row(std::int32_t merge, float r0 = 0, float r1 = 10, float r2 = 0, float r3 = 1) {
    return skill(0x10000070)
        .code(22)
        .param(0, merge)
        .param(1, kPartner)
        .param(2, kCombined)
        .real(0, r0)
        .real(1, r1)
        .real(2, r2)
        .real(3, r3)
        .row;
  }
  bool compute(const std::shared_ptr<ostrel::battle::unit::unit_t>& user,
               const std::shared_ptr<ostrel::battle::unit::unit_t>& target, const ostrel::info::skillinf_t& r) {
    act::action_t order(*world, *user, r, nullptr, 0, false);
    unit_status_t status(user);
    unit_status_t other(target);
    const ostrel::info::skillinf_t* no_row = nullptr;
    use_context_t context{no_row, 0, nullptr, 0};
    combine_t action(&order, status, context, r);
    act::subject_t& subject = order.targets.emplace_back(*target);
    // Set by hand, since no hit roll runs before compute() here.
    subject.hits = hit_hit;
    return action.compute(subject, other);
  }
};

TEST_F(Combination, AFriendlyTargetIsRefused) {
  combined_kind();
  auto a = foe('a');
  auto f = unit('c', rule_test::valet);
  // Partner and combined kind are both present, so the target's side is what remains to refuse.
  foe('b');
  EXPECT_FALSE(compute(a, f, row(0)));
}

TEST_F(Combination, AMissingCombinedKindMovesNobody) {
  auto a = foe('a');
  auto b = foe('b');
  auto c = foe('c');
  EXPECT_FALSE(compute(a, c, row(0)));
  // The missing kind has to be noticed before the partner is moved, or a failed skill would still
  // shift units.
  EXPECT_EQ(b->cell(), cell_of('b'));
}

TEST_F(Combination, TheLowerUnitIdIsThePartner) {
  auto a = foe('a');
  auto first = foe('b');
  auto second = foe('c');
  // Sharing the data gives both units the partner's kind, so the search has two candidates and
  // must return one.
  second->data = first->data;
  const auto partners = combine_partners(*world, row(0));
  ASSERT_EQ(partners.size(), 1u);
  EXPECT_EQ(partners.front(), first);
  EXPECT_LT(first->serial, second->serial);
}

TEST_F(Combination, GatheringBringsThePartnerBesideTheTarget) {
  combined_kind();
  auto a = foe('a');
  auto b = foe('b');
  auto c = foe('c');
  ASSERT_TRUE(compute(c, a, row(0)));
  EXPECT_LE(std::abs(b->cell().x - a->cell().x), 2);
  // 'b' starts right next to 'a', so the distance check alone would pass even if nothing had
  // moved.
  EXPECT_NE(b->cell(), cell_of('b')) << "the partner moved";
  EXPECT_EQ(c->get_ai().turn_tally, -1) << "the user has combined";
}

TEST_F(Combination, TheMergedUnitHasAtLeastOneHp) {
  combined_kind();
  auto a = foe('a');
  auto b = foe('b');
  a->race_data().hp = 1.0;
  b->race_data().hp = 1.0;
  // The user is also the target, so the merge takes a and the partner b out and puts one unit in:
  // a net loss of one.
  const std::size_t before = world->units.size();
  ASSERT_TRUE(compute(a, a, row(1)));
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(a->serial)), 0u) << "the participants leave";
  EXPECT_EQ(world->units.size(), before - 1) << "one unit came, two went";
  for (const auto& [key, object] : world->units) {
    const auto* u = dynamic_cast<const ostrel::battle::unit::unit_t*>(object.get());
    if (u && u->data_id() == kCombined) {
      EXPECT_GE(u->hp(), 1.0);
    }
  }
}

// The merged unit stands on the target's side as the target did: a boss
// (bit 1) stays one, and a unit kept from capture and from the summons'
// level rule (bit 2) stays so.
TEST_F(Combination, TheMergedUnitKeepsTheTargetsHostileBitsOneAndTwo) {
  struct case_t {
    const char* name;
    std::uint32_t target_hostile, merged_hostile;
  };
  // Bits 1 and 2 come from the target, and bit 0 is added for a plain enemy. 0x05 keeps bit 2 and
  // gets bit 0 again, giving 0x05; 0x0F keeps bits 1 and 2, is made as a boss without bit 0, and
  // loses bit 3, giving 0x06.
  const case_t cases[] = {
      {"plain enemy", 0x01, 0x01},
      {"bit 2", 0x05, 0x05},
      {"boss", 0x02, 0x02},
      {"boss with bit 2", 0x06, 0x06},
      // Bit 0 is the plain enemy's own, which a boss is made without.
      {"bits 0 to 3", 0x0F, 0x06},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous merge removed both participants, so each case sets up its floor and units
    // again.
    floor("##########\n#1ab1c111#\n#11111111#\n##########\n");
    combined_kind();
    auto a = foe('a');
    foe('b');
    // The hostile bits are the second byte of type, hence the shift by 8.
    a->type = c.target_hostile << 8;
    ASSERT_TRUE(compute(a, a, row(1)));
    const ostrel::battle::unit::unit_t* merged = nullptr;
    for (const auto& [key, object] : world->units) {
      const auto* u = dynamic_cast<const ostrel::battle::unit::unit_t*>(object.get());
      if (u && u->data_id() == kCombined) merged = u;
    }
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(hostile_byte(*merged), c.merged_hostile);
  }
}

TEST_F(Combination, AGathererThatCombinedAnswersTwo) {
  combined_kind();
  auto a = foe('a');
  foe('b');
  // The mark that gathering leaves on its user, set here directly so that no gathering has to run
  // first.
  a->get_ai().turn_tally = -1;
  EXPECT_EQ(combine_ai_check(*a, *a, row(0, 0, 1, 1, 1), 0), ai_usable);
  EXPECT_EQ(combine_ai_check(*a, *a, row(0), 1), ai_counted) << "a preset of 1 gives a use";
}

TEST_F(Combination, TheMergeChanceFollowsTheHitsTaken) {
  combined_kind();
  auto a = foe('a');
  auto b = foe('b');
  a->get_ai().hits_taken = 2;
  b->get_ai().hits_taken = 3;
  // The hits of both participants add up: 2 + 3 = 5, halfway from 0 to 10, gives 0.5.
  EXPECT_FLOAT_EQ(combine_remap(row(1), 5.0f), 0.5f);
  // p = 0.5: the answer is the dungeon record's draw below it.
  seed_streams(40);
  // A copy taken after seeding and before the check, so it predicts the draw without using it up.
  auto engine = dungeon().use_rng();
  const bool expected = ostrel::data::chance_below_31(0.5, engine);
  EXPECT_EQ(combine_ai_check(*a, *a, row(1), 0), expected ? ai_counted : ai_usable);
  EXPECT_EQ(dungeon().use_rng().x, engine.x) << "the draw is stored back";
}

}  // namespace
