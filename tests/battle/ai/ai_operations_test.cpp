/*
 * Checks the helpers an AI turn is built from: adjacency of areas, filters over skills, cells and
 * units, full resistance, the weighted choice and the pick of one target. The fixture tests lay
 * out a room of lettered cells and make units by letter, while the weighted choice needs no world
 * and runs on a bare memory and engine. Random results are pinned down by picking or copying an
 * engine state, then comparing both the result and how far the engine moved.
 */
#include "battle/ai/ai_operations.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "battle/ai/ai_targets.h"
#include "battle/ai/weighted_choice.h"
#include "battle/logic/area_geometry.h"
#include "tests/battle/support/ai_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::stratum::point_t;
using ostrel::stratum::rect_t;
using engine64_t = ostrel::Xorshift::xorshift_t<64>;
using ai_test::engine_where;

class AiOperations : public ai_test::AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    // A letter's column and row, counted from 0 at the upper left, are its cell: b is (3, 1), h is
    // (4, 2), n is (5, 3).
    floor("########\n"
          "#1abcde#\n"
          "#1fghij#\n"
          "#1klmno#\n"
          "########\n");
  }
};

TEST_F(AiOperations, AreasAreAdjacentWhenOneMeetsTheOtherGrownByOneCell) {
  struct case_t {
    const char* name;
    rect_t a, b;
    bool adjacent;
  };
  // Rectangles are x0, y0, x1, y1 with the far edge outside, so {3, 3, 4, 4} is the single cell
  // (3, 3). Grown by one it is {2, 2, 5, 5}, which overlaps {4, 4, 5, 5} but only touches the edge
  // of {5, 3, 6, 4}.
  const case_t cases[] = {
      {"one cell, the same", {3, 3, 4, 4}, {3, 3, 4, 4}, true},
      {"one cell, at a corner", {3, 3, 4, 4}, {4, 4, 5, 5}, true},
      {"one cell, two apart", {3, 3, 4, 4}, {5, 3, 6, 4}, false},
      {"a cell at the corner of a large area", {3, 3, 5, 5}, {5, 2, 6, 3}, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_adjacent_area(c.a, c.b), c.adjacent);
    EXPECT_EQ(is_adjacent_area(c.b, c.a), c.adjacent);
  }
  EXPECT_TRUE(near_points({3, 3}, {4, 2}));
  EXPECT_FALSE(near_points({3, 3}, {5, 3}));
}

// A band of (0.5, 1.0]: the skill goes at half life and below.
TEST_F(AiOperations, ThePassive117BandRemovesTheSkillOutsideIt) {
  auto a = npc('a', rule_test::enemy);
  passive(*a, 117, 0x10000002, 0.5f).factor = 1.0f;
  const ostrel::info::skill_slot_t slots[2] = {{0x10000001, 0, 99, 100.0f}, {0x10000002, 0, 99, 100.0f}};
  // The lives probe the open lower end of the band: 5.0 is exactly half and loses the skill, 6.0
  // lies just inside and keeps it.
  for (const auto& [hp, kept] : std::vector<std::pair<double, std::size_t>>{{5.0, 1}, {6.0, 2}, {10.0, 2}}) {
    SCOPED_TRACE(hp);
    a->hp_value = hp;
    // Built anew for each life because the filter erases from the list in place. The entries point
    // into slots, which has to outlive them.
    std::vector<ostrel::info::slot_ref_t> list{{&slots[0]}, {&slots[1]}};
    filter_skills_by_passives(*a, list);
    EXPECT_EQ(list.size(), kept);
    EXPECT_EQ(list.front().slot->skill_id, 0x10000001);
  }
  EXPECT_TRUE(a->get_ai().watching) << "an npc starts watching what it sees used";
}

TEST_F(AiOperations, TheDirectionFiltersDropThePointItselfAndEmptySlots) {
  offset_list_t cells{{3, 3}, {3, 2}, {4, 2}, {3, 1}, {2, 3}};
  // Direction 0 is north, towards smaller y. From (3, 3) only (3, 2) and (3, 1) lie straight
  // ahead; (4, 2) is diagonal, (2, 3) is west, and the origin has no direction at all.
  remove_points_off_direction(cells, {3.0f, 3.0f}, 0);
  EXPECT_EQ(cells, (offset_list_t{{3, 2}, {3, 1}}));
  auto b = unit('b', rule_test::enemy);  // (3, 1)
  auto h = unit('h', rule_test::enemy);  // (4, 2)
  unit_list_t units{b, nullptr, h};
  remove_units_off_direction(units, {3.0f, 2.0f}, 0);
  EXPECT_EQ(units, (unit_list_t{b}));
}

// ---- complete resistance ----

class Resistance : public AiOperations {
 protected:
  // btPassive rows of a unit id resisting, per side group, a condition (kind
  // 3) or an attribute (kind 5).
  struct resist_t {
    std::int32_t owner, kind, id;
    float groups[3];
  };
  // Packs each row into a 48-byte record: owner at 0, kind at 12, id at 16 and the three group
  // values at 32, 36 and 40. It returns void because ASSERT_TRUE can only be used where a plain
  // return is allowed.
  void resists(const std::vector<resist_t>& rows) {
    std::vector<test_support::fld_record_t> records;
    for (const resist_t& r : rows) {
      test_support::fld_record_t record(48);
      record.i32(0, r.owner).i32(12, r.kind).i32(16, r.id);
      for (int k = 0; k < 3; ++k) record.f32(32 + 4 * static_cast<std::size_t>(k), r.groups[k]);
      records.push_back(record);
    }
    ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, records));
  }
};

// The first target of a side group settles the answer for the whole group.
TEST_F(Resistance, ATargetResistingEverythingTheSkillGivesResistsFully) {
  constexpr std::int32_t poison = 0x24000003;
  // Unit 112 resists both things the skill gives, poison and attribute 1. Unit 114 resists only a
  // condition the skill does not give, so a true answer for it can come only from its group having
  // been settled. Unit 113 has no row.
  resists({{112, 3, poison, {0, 1, 0}}, {112, 5, 1, {0, 1, 0}}, {114, 3, 0x24000009, {0, 1, 0}}});
  auto user = npc('a', rule_test::enemy, 111);
  auto resisting = npc('b', rule_test::enemy, 112);
  auto unknown = npc('c', rule_test::enemy, 113);
  auto later = npc('d', rule_test::enemy, 114);
  auto& attack = skill(0x10000001).code(2).put<std::int32_t>(68, 1);
  auto& poisoning = skill(0x10800001).code(4).param(0, poison);
  const std::vector<const ostrel::info::skillinf_t*> rows{&attack.row, &poisoning.row};
  resistance_context_t context{user->complete_resists(), &attack.row, &rows, user.get(), {}, {}};
  ASSERT_NE(context.cache, nullptr);
  EXPECT_FALSE(fully_resists(context, nullptr));
  // The order of these calls matters: a unit without an entry settles nothing, so the group is
  // still open when 112 is asked, and 112's answer then holds for 114.
  EXPECT_FALSE(fully_resists(context, unknown.get())) << "no entry for its id";
  EXPECT_TRUE(fully_resists(context, resisting.get()));
  EXPECT_TRUE(fully_resists(context, later.get())) << "its group was settled";
  unit_list_t targets{unknown, resisting, later};
  keep_fully_resisting_targets(context, targets);
  EXPECT_EQ(targets, (unit_list_t{resisting, later}));

  // An attack of another attribute gets through.
  auto& fire = skill(0x10000002).code(2).put<std::int32_t>(68, 2);
  const std::vector<const ostrel::info::skillinf_t*> fire_rows{&fire.row, &poisoning.row};
  // A new context starts with no group settled. Unit 112 still resists the poison here, but not
  // attribute 2, and one part that gets through is enough for a false.
  resistance_context_t other{user->complete_resists(), &fire.row, &fire_rows, user.get(), {}, {}};
  EXPECT_FALSE(fully_resists(other, resisting.get()));
}

// ---- the weighted choice ----

TEST(WeightedChoice, WithoutAChoiceNothingIsDrawn) {
  choice_memory_t memory;
  engine64_t engine;
  engine.set_state(77);
  // A weight of zero, below zero or NaN is no option. With none left the fallback 9 comes back and
  // the memory is untouched; a single remaining option is returned without a draw, yet it is
  // recorded.
  EXPECT_EQ(weighted_choice(memory, engine, {{0.0, 1}, {-1.0, 2}, {std::nan(""), 3}}, 9), 9);
  EXPECT_EQ(memory.count, 0) << "nothing recorded";
  EXPECT_EQ(weighted_choice(memory, engine, {{0.0, 1}, {0.3, 2}}, 9), 2);
  EXPECT_EQ(engine.state(), 77u) << "one option left: no draw";
  EXPECT_EQ(memory.last, 2);
  EXPECT_EQ(memory.streak, 1);
}

// Options {0.9 A, 0.1 B}, drawn so that the first draw lands on B.
TEST(WeightedChoice, AWeakRepeatIsDrawnAgainOnceAStreakStands) {
  constexpr std::uint8_t a = 1, b = 2;
  // A draw of 0.95 or more lands on B only if the heavier A is laid out first, over 0 to 0.9. The
  // call below lists B first, so it also shows that the listed order does not decide.
  const engine64_t start = engine_where([](double u) { return u >= 0.95; });
  struct case_t {
    const char* name;
    std::int32_t streak;
    std::uint8_t last;
    std::uint8_t want;
  };
  const case_t cases[] = {
      {"no streak: the first pick stands", 0, b, b},
      {"a streak of B: drawn again without B", 1, b, a},
      {"a streak of A: B breaks it", 3, a, b},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    choice_memory_t memory;
    memory.streak = c.streak;
    memory.last = c.last;
    engine64_t engine = start;
    EXPECT_EQ(weighted_choice(memory, engine, {{0.1, b}, {0.9, a}}, 0), c.want);
    // One step covers the second case too: drawing again without B leaves A alone, and a lone
    // option takes no draw.
    engine64_t stepped = start;
    stepped.step();
    EXPECT_EQ(engine.state(), stepped.state()) << "the engine moves one step";
  }
}

TEST(WeightedChoice, EdgesOfTheMemory) {
  // Every option carries the repeated value: the first pick stands.
  const engine64_t late = engine_where([](double u) { return u >= 0.95; });
  choice_memory_t memory;
  memory.last = 2;
  memory.streak = 5;
  engine64_t engine = late;
  // The first two options cover 0 to 0.9, so the draw lands on the third. Leaving out value 2
  // would leave nothing to draw from.
  EXPECT_EQ(weighted_choice(memory, engine, {{0.45, 2}, {0.45, 2}, {0.1, 2}}, 0), 2);
  // A streak at its largest stays there.
  memory.streak = INT32_MAX;
  engine = late;
  // The last value is still 2, so this pick would lengthen the streak; one more than INT32_MAX
  // would overflow a signed integer, which is undefined.
  weighted_choice(memory, engine, {{1.0, 2}}, 0);
  EXPECT_EQ(memory.streak, INT32_MAX);

  // A strong pick that breaks off the last value gives way to it right after
  // the epoch changed (the history is empty then), not otherwise.
  const engine64_t early = engine_where([](double u) { return u < 0.5; });
  choice_memory_t settled;
  settled.last = 1;
  settled.streak = 1;
  settled.count = 1;
  settled.history = {{1, 1}};
  engine = early;
  EXPECT_EQ(weighted_choice(settled, engine, {{0.9, 2}, {0.1, 1}}, 0), 2);
  // The call above recorded 2 as the last value. Putting 1 back and reusing the same draw leaves
  // the epoch as the change under test.
  settled.last = 1;
  choice_epoch() = 1;
  engine = early;
  EXPECT_EQ(weighted_choice(settled, engine, {{0.9, 2}, {0.1, 1}}, 0), 1);
  EXPECT_EQ(settled.stamp, 1u);
}

// ---- the target pick ----

TEST_F(AiOperations, ThePickOfOneTarget) {
  // The user stands at (3, 2) facing east: h at (4, 2) and j at (6, 2) are in its facing, b at (3,
  // 1) is not. Both b and h are one cell away, so facing has to count before distance.
  auto user = npc('g', rule_test::valet);
  user->dir = 2;  // east
  auto east_far = unit('j', rule_test::enemy);
  auto near_off = unit('b', rule_test::enemy);
  auto east_near = unit('h', rule_test::enemy);
  pick_context_t pick{false, user.get(), nullptr, nullptr};
  const engine64_t before = user->get_ai().think_rng;

  EXPECT_EQ(pick_target(pick, {near_off}), near_off);
  EXPECT_EQ(pick_target(pick, {}), nullptr);
  // A valet takes the best: in its facing before off it, then the nearest.
  EXPECT_EQ(pick_target(pick, {near_off, east_far, east_near}), east_near);
  EXPECT_EQ(user->get_ai().think_rng.state(), before.state()) << "no draw";

  // With its sight limited it always draws.
  user->sight = {0, true};
  // A copy of the engine foretells the draw: its value modulo 3 is the index into the candidates
  // in the order they were passed.
  engine64_t expected = before;
  const std::uint32_t drawn = expected();
  EXPECT_EQ(pick_target(pick, {near_off, east_far, east_near}), (unit_list_t{near_off, east_far, east_near}[drawn % 3]));
  EXPECT_EQ(user->get_ai().think_rng.state(), expected.state());
}

}  // namespace
