/*
 * Exercises the effects that take knowledge away: one that turns a unit's memory over, one that
 * makes the party forget the floor map and its traps, and one that unidentifies items. The
 * fixture's make() builds an order, a user status and a use context, and the other helpers run one
 * effect on them, either against a single target or once before any target is computed. Results
 * are read back from the world, the global item list, and the log lines, voices and suborders of
 * the current order. A test that changes the use context has to do so between make() and
 * forget_with().
 */
#include "battle/logic/effects/belongings/knowledge_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/effects/belongings/item_effect_actions.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/use_context.h"
#include "battle/unit/unit_memory.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
namespace data = ostrel::data;


class Knowledge : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#########\n#1pabcde#\n#########\n");
    texts({{2, 147, {"forgot map"}}, {2, 148, {"lost map"}}, {2, 136, {"forgot items"}}});
    player = player_unit('p');
    seed_streams(700);
  }

  // The list belongs to the global game sections and not to the fixture, so the tests assign it
  // whole to start from known contents.
  std::vector<data::item_t>& belongings() { return data::game_sections().items.get_for_update().items; }
  std::vector<std::string> lines() const { return rule_test::log_texts(*order); }
  // Replaces the order, the user status and the use context together, with the player as user
  // unless another unit is given. Log lines and voices hang on the order, so after a second call
  // the test sees only those of the latest use.
  void make(const rule_test::skill_row_t& row, std::shared_ptr<ostrel::battle::unit::unit_t> by = nullptr) {
    if (!by) by = player;
    order = std::make_unique<act::action_t>(*world, *by, row.row, nullptr, 0, false);
    user = std::make_unique<unit_status_t>(by);
    use = std::make_unique<use_context_t>(&row.row, 0, nullptr, 0);
  }
  // A compute on the target, hit.
  template <class Effect>
  bool compute_on(const rule_test::skill_row_t& row, const std::shared_ptr<ostrel::battle::unit::unit_t>& target) {
    // Has to come first, since the effect is built from the order, user and use that it creates.
    make(row);
    Effect effect(order.get(), *user, *use, row.row);
    subject = std::make_unique<act::subject_t>(*target);
    // compute() is called directly, so the hit result that it works from is set by hand.
    subject->hits = hit_hit;
    unit_status_t status(target);
    return effect.compute(*subject, status);
  }
  bool forget_map(const rule_test::skill_row_t& row, std::shared_ptr<ostrel::battle::unit::unit_t> by = nullptr) {
    make(row, by);
    return forget_with(row);
  }
  // Runs on the use that is already set up instead of making one, so a test can fill in the trap
  // serial or the enabled mark beforehand. The user is the only entry in the target list.
  bool forget_with(const rule_test::skill_row_t& row) {
    forget_map_t effect(order.get(), *user, *use, row.row);
    status_list_t targets{user.get()};
    return effect.global_before_compute(targets);
  }
  // An item row not known by default, and an item of it (identified).
  data::item_t item_of(std::int32_t id, std::int32_t kind, bool identified = true) {
    ostrel::info::unitinf_t& row = unit_row(id);
    row.kind = kind;
    data::item_t item(&row, identified ? 2 : 1);
    // Kinds 7 to 9 get the single flag here, as with the worn item of kind 7 below; the loose
    // items of kind 10 go without it.
    if (kind >= 7 && kind <= 9) item.flags |= data::item_t::kSingle;
    return item;
  }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> user;
  std::unique_ptr<use_context_t> use;
  std::unique_ptr<act::subject_t> subject;
};

TEST_F(Knowledge, RevealOnAValetOrThePlayerAnswersTrueAndChangesNoMemory) {
  auto valet = unit('a', rule_test::valet);
  const auto& row = skill(0x10000200);
  EXPECT_TRUE(compute_on<rev_log_t>(row, valet));
  EXPECT_TRUE(compute_on<rev_log_t>(row, player));
  // The unit had no memory before the use, and answering true must not create one for it.
  EXPECT_EQ(valet->ai, nullptr);
}

TEST_F(Knowledge, RevealInvertsAnNpcMemoryAndSkipsImmuneUnits) {
  auto enemy = enemy_unit('b');
  ai_t& ai = *ai_memory(*enemy);
  // A real cell is set first, so the -1 found afterwards can only have come from the effect.
  ai.goal_cell = 7;
  EXPECT_TRUE(compute_on<rev_log_t>(skill(0x10000200), enemy));
  EXPECT_EQ(ai.goal_cell, -1);
  EXPECT_EQ(ai.trail.size(), 8u);

  // The bit goes on row 0x100 + 'c', the row that unit('c') stands on, so the immunity comes from
  // the unit's row and not from a condition.
  ostrel::info::unitinf_t& immune_row = unit_row(0x100 + 'c');
  row_bits(immune_row, 0x46, 0x02);
  auto immune = unit('c');
  EXPECT_FALSE(compute_on<rev_log_t>(skill(0x10000200), immune));
}

TEST_F(Knowledge, ForgetMapWithTheFloorFlagRefusesAndNoticesOnlyATrapOnAFriend) {
  world->floor_settings.map_flags = 0x01;
  floor_detection_layer(*world) = 0x01;
  // The merge comes after both values are set; the last expectation of the test finds the combined
  // word still at 0x01, so none of the three refused uses changed it.
  world->state.merge_flags();
  const auto& row = skill(0x10000201);
  EXPECT_FALSE(forget_map(row));
  EXPECT_TRUE(order->user.voices.empty()) << "no trap made the use";

  make(row);
  // No trap with serial 99 is placed on the floor; the number alone marks the use as made by a
  // trap.
  use->trigger_trap.serial = 99;
  EXPECT_FALSE(forget_with(row));
  EXPECT_EQ(order->user.voices, (std::vector<std::int32_t>{14}));

  auto enemy = unit('a', rule_test::enemy);
  make(row, enemy);
  use->trigger_trap.serial = 99;
  EXPECT_FALSE(forget_with(row));
  EXPECT_TRUE(order->user.voices.empty()) << "an enemy's trap gets no notice";
  EXPECT_EQ(world->state.combined, 0x01u);
}

TEST_F(Knowledge, ForgetMapHidesTrapsAgainButTheTriggeringOneStaysVisible) {
  // Both traps share this row, so only the serial kept in the use tells the triggering trap from
  // the other.
  ostrel::info::unitinf_t& trap_row = unit_row(0x3000010);
  trap_row.kind = 3;
  row_bits(trap_row, 0x47, 0x01);
  auto trigger = ostrel::battle::put_lower(*world, &trap_row, cell_of('a'), 0, -1, nullptr);
  auto other = ostrel::battle::put_lower(*world, &trap_row, cell_of('b'), 0, -1, nullptr);
  auto* t1 = dynamic_cast<ostrel::battle::unit::ltrap_t*>(trigger.get());
  auto* t2 = dynamic_cast<ostrel::battle::unit::ltrap_t*>(other.get());
  ASSERT_TRUE(t1 && t2 && t1->ext && t2->ext);
  // Two bits are set so that the test can tell a cleared bit from a cleared byte: 0x41 loses 0x01
  // and must end as 0x40.
  floor_detection_layer(*world) = 0x41;
  world->state.condition_list = {{3, 0x08}};
  world->state.map_level = 3;
  world->state.merge_flags();

  const auto& row = skill(0x10000201);
  make(row);
  use->trigger_trap.serial = trigger->serial;
  // Says that the trap took effect. The second use at the end of the test differs in having 0
  // here, and is refused for the same trap.
  use->enabled = 1;
  EXPECT_TRUE(forget_with(row));
  EXPECT_TRUE(t1->ext) << "the trap that triggered stays in sight";
  EXPECT_FALSE(t2->ext);
  EXPECT_EQ(floor_detection_layer(*world), 0x40u);
  EXPECT_TRUE(world->state.condition_list.empty());
  EXPECT_EQ(world->state.map_level, 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"forgot map", "lost map"}));
  EXPECT_EQ(order->user.voices, (std::vector<std::int32_t>{13}));
  // The two kinds of suborder cover different sets: the reset must name both traps, while the
  // ignite may name only the one that goes out of sight.
  std::vector<std::uint32_t> ignited;
  bool reset = false;
  for (const auto& s : order->suborders) {
    if (auto* i = dynamic_cast<const act::ignite_actor_t*>(s.get())) ignited.push_back(i->serial);
    if (auto* r = dynamic_cast<const act::reset_marker_t*>(s.get()))
      reset = r->serials.count(trigger->serial) && r->serials.count(other->serial);
  }
  EXPECT_TRUE(reset);
  EXPECT_EQ(ignited, (std::vector<std::uint32_t>{other->serial}));

  make(row);
  use->trigger_trap.serial = trigger->serial;
  use->enabled = 0;
  EXPECT_FALSE(forget_with(row)) << "a trap that did not take effect";
}

TEST_F(Knowledge, ForgetItemsWithTwoIdentifiedForgetsBothAndMarksEquipmentIdentified) {
  // Starts out unidentified, so the identified flag found on it afterwards must have been set by
  // the effect. The holder set on the next line is what makes it count as worn.
  data::item_t worn = item_of(0x21000020, 7, false);
  worn.holder = player->data_id();
  // The worn item lies between the two loose ones, so the effect has to pass over it and still
  // reach the last entry.
  belongings() = {item_of(0x21000021, 10), worn, item_of(0x21000022, 10)};
  EXPECT_TRUE(compute_on<forget_item_t>(skill(0x10000202), player));
  const auto& items = belongings();
  EXPECT_FALSE(items[0].flags & data::item_t::kIdentified);
  EXPECT_TRUE(items[1].flags & data::item_t::kIdentified) << "worn items count as known";
  EXPECT_FALSE(items[2].flags & data::item_t::kIdentified);
  EXPECT_EQ(lines(), (std::vector<std::string>{"forgot items"}));
}

TEST_F(Knowledge, ForgetItemsWithThreeCandidatesAndP0MinusOneKeepsOne) {
  belongings() = {item_of(0x21000021, 10), item_of(0x21000022, 10), item_of(0x21000023, 10)};
  EXPECT_TRUE(compute_on<forget_item_t>(skill(0x10000202).param(0, -1).param(1, -1), player));
  // The test counts the flags and does not ask which item was kept: of three known items two are
  // forgotten and one stays known.
  std::int32_t known = 0;
  for (const auto& item : belongings()) known += (item.flags & data::item_t::kIdentified) ? 1 : 0;
  EXPECT_EQ(known, 1);
}

TEST_F(Knowledge, ForgetItemsRefusesHostileTargets) {
  belongings() = {item_of(0x21000021, 10)};
  EXPECT_FALSE(compute_on<forget_item_t>(skill(0x10000202), unit('a', rule_test::enemy)));
  EXPECT_TRUE(belongings()[0].flags & data::item_t::kIdentified);
}

TEST_F(Knowledge, TheCheckResolvesUndecidedItemsEvenWhenItAnswersTwo) {
  data::item_t undecided = item_of(0x21000021, 10);
  // With both flags cleared the item is neither known nor unknown. The check itself has to settle
  // it as unidentified, so asking the question already writes to the item list.
  undecided.flags &= ~(data::item_t::kIdentified | data::item_t::kUnidentified);
  belongings() = {undecided};
  const auto& row = skill(0x10000202).row;
  EXPECT_EQ(forget_item_ai_check(*player, *player, row), ai_usable);
  EXPECT_TRUE(belongings()[0].flags & data::item_t::kUnidentified);
  // One identified item gives the effect something to forget, which moves the answer from
  // ai_usable to ai_counted; for an enemy candidate the same list still gives ai_usable.
  belongings().push_back(item_of(0x21000022, 10));
  EXPECT_EQ(forget_item_ai_check(*player, *player, row), ai_counted);
  EXPECT_EQ(forget_item_ai_check(*player, *unit('a', rule_test::enemy), row), ai_usable);
}

}  // namespace
