/*
 * Checks effects on belongings and on the floor: raising an item's level, detection and jamming,
 * retreat, burning, removing objects and turning one item into another. Most tests set up items,
 * traps or detection state, call `run` with a skill row, then read the changed state and the
 * suborders left in the order. Item rows are shared by id, so a kind set through `item_row` is
 * seen by each item built from that row. The sweets test builds its objects by hand, because it
 * must fill the use context before the hook runs.
 */
#include "battle/logic/effects/belongings/item_effect_actions.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
namespace data = ostrel::data;

using rule_test::suborders_of;

// The player (p) on a row of floor cells a to g.
class ItemEffects : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("##########\n#1pabcdefg#\n##########\n");
    texts({{2, 7, {"map"}}, {2, 86, {"units"}}, {2, 88, {"traps"}}, {2, 110, {"burnt"}}, {2, 132, {"refined"}},
           {2, 134, {"appended"}}, {2, 305, {"turned"}}, {2, 306, {"turned from"}}, {2, 40, {"cleared"}}});
    player = player_unit('p');
    seed_streams(300);
  }

  std::vector<data::item_t>& belongings() { return data::game_sections().items.get_for_update().items; }
  ostrel::info::unitinf_t& item_row(std::int32_t id, std::int32_t kind, std::int32_t group = 0x21FFFFFF) {
    // The row is changed in place, so a later `unit_row` with the same id returns it with this
    // kind and group.
    ostrel::info::unitinf_t& row = unit_row(id);
    row.kind = kind;
    row.alias_id = group;
    return row;
  }

  // Runs the effect's before hook with the row as built; the order stays.
  template <class Effect>
  bool run(const rule_test::skill_row_t& row, std::shared_ptr<ostrel::battle::unit::unit_t> by = nullptr) {
    // A null user stands for the player.
    if (!by) by = player;
    order = std::make_unique<act::action_t>(*world, *by, row.row, nullptr, 0, false);
    user = std::make_unique<unit_status_t>(by);
    use = std::make_unique<use_context_t>(&row.row, 0, nullptr, 0);
    effect = std::make_unique<Effect>(order.get(), *user, *use, row.row);
    targets = {user.get()};
    for (auto& t : extra_targets) targets.push_back(t.get());
    // The reference cast throws if the effect lacks the before hook, so the test cannot pass
    // without the hook being called.
    return dynamic_cast<has_global_before_compute_t&>(*effect).global_before_compute(targets);
  }
  std::vector<std::string> lines() const { return rule_test::timed_log_lines(*order); }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> user;
  std::unique_ptr<use_context_t> use;
  std::unique_ptr<action_t> effect;
  std::vector<std::unique_ptr<unit_status_t>> extra_targets;
  status_list_t targets;
};

TEST_F(ItemEffects, RefineRaisesTheFirstHeldItemOfTheCategoryUpToTheCap) {
  struct case_t {
    const char* name;
    std::int32_t level, rise, cap, expected;
    bool line;
  };
  // The level rises and is then cut to the cap: 3 + 2 gives 5, while 97 + 5 would be 102 and
  // becomes 99. A level of 5 plus INT_MAX must stop at INT_MAX instead of overflowing. The line is
  // written only when the level really changed, so 99 at a cap of 99 stays silent, yet the effect
  // still answers true.
  const case_t cases[] = {
      {"a plain rise", 3, 2, 99, 5, true},
      {"at the cap: stored, silent", 99, 3, 99, 99, false},
      {"past the cap: capped", 97, 5, 99, 99, true},
      {"a huge rise saturates", 5, INT_MAX, INT_MAX, INT_MAX, true},
  };
  item_row(0x21000010, 8);
  item_row(0x21000011, 7);
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Config entry 10 holds the cap and is set anew for each case.
    config({{10, c.cap}});
    auto& items = belongings();
    items.clear();
    data::item_t other(&unit_row(0x21000010), 2);
    other.holder = player->data_id();
    data::item_t sword(&unit_row(0x21000011), 2);
    sword.holder = player->data_id();
    sword.level = c.level;
    // The item of kind 8 stands first, so only a search by kind reaches the sword; parameter 1 of
    // 7 names that kind.
    items = {other, sword};
    EXPECT_TRUE(run<refine_t>(skill(0x10000100).param(0, c.rise).param(1, 7)));
    EXPECT_EQ(belongings()[1].level, c.expected);
    EXPECT_EQ(belongings()[0].level, 0);
    EXPECT_EQ(lines(), c.line ? std::vector<std::string>{"4 refined"} : std::vector<std::string>{});
  }
  belongings().clear();
  EXPECT_FALSE(run<refine_t>(skill(0x10000100).param(0, 1).param(1, 7))) << "no item of the category";
}

TEST_F(ItemEffects, AppendWithP1ZeroChangesNothing) {
  data::item_t sword(&item_row(0x21000011, 7), 2);
  sword.holder = player->data_id();
  belongings() = {sword};
  // The effect answers true although it stores nothing and logs nothing, so the answer alone does
  // not prove a change.
  EXPECT_TRUE(run<append_t>(skill(0x10000101).param(0, 5).param(1, 0)));
  EXPECT_EQ(belongings()[0].appends[0], 0);
  EXPECT_TRUE(lines().empty());
}

TEST_F(ItemEffects, DetectorForGoodOnAPermanentBitLogsAgainAndChangesNothingElse) {
  floor_detection_layer(*world) = 0x01;
  // Brings the combined flags in line with the layer set above, so the later check on them starts
  // from a consistent state.
  world->state.merge_flags();
  world->state.map_level = 4;
  // A duration of 0x7FFFFFFF means for good: the bit belongs to the floor's own layer, and no
  // timed entry is added. Parameter 2 equals the map level already set, so no unit is reported as
  // changed.
  EXPECT_TRUE(run<detector_t>(skill(0x10000102).param(0, 0x01).param(1, 0x7FFFFFFF).param(2, 4)));
  EXPECT_EQ(floor_detection_layer(*world), 0x01u);
  EXPECT_TRUE(world->state.condition_list.empty());
  EXPECT_EQ(world->state.combined, 0x01u);
  EXPECT_TRUE(changed_units().empty()) << "the map level stood";
  EXPECT_EQ(lines(), (std::vector<std::string>{"4 map"}));
  ASSERT_EQ(suborders_of<act::update_marker_t>(*order).size(), 1u);
  EXPECT_EQ(suborders_of<act::update_marker_t>(*order)[0]->value, 0x01);
}

TEST_F(ItemEffects, DetectorForSomeTurnsRevealsHiddenTrapsAndSetsTheMapLevel) {
  ostrel::info::unitinf_t& trap_row = item_row(0x3000001, 3);
  auto hidden = ostrel::battle::put_lower(*world, &trap_row, cell_of('b'), 0, 0, nullptr);
  auto other = ostrel::battle::put_lower(*world, &trap_row, cell_of('c'), 0, 0, nullptr);
  auto* t1 = dynamic_cast<ostrel::battle::unit::ltrap_t*>(hidden.get());
  auto* t2 = dynamic_cast<ostrel::battle::unit::ltrap_t*>(other.get());
  // The pointers are used below without further checks; `hidden` and `other` keep the traps alive.
  ASSERT_TRUE(t1 && t2);
  // Here the duration is 5, so bit 0x08 goes into the timed list as the pair {5, 0x08}, and the
  // map level moves to 2.
  EXPECT_TRUE(run<detector_t>(skill(0x10000102).param(0, 0x08).param(1, 5).param(2, 2)));
  ASSERT_EQ(world->state.condition_list.size(), 1u);
  EXPECT_EQ(world->state.condition_list[0], (std::pair<std::int32_t, std::uint32_t>{5, 0x08u}));
  EXPECT_EQ(world->state.combined & 0x08u, 0x08u);
  EXPECT_EQ(world->state.map_level, 2);
  EXPECT_EQ(changed_units().size(), 1u);
  EXPECT_TRUE(t1->ext && t2->ext);
  // Each revealed trap gets its own suborder.
  const auto ignites = suborders_of<act::ignite_actor_t>(*order);
  ASSERT_EQ(ignites.size(), 2u);
  EXPECT_TRUE(ignites[0]->with_sound);
  EXPECT_FALSE(ignites[1]->with_sound) << "only the first reveal sounds";
  EXPECT_EQ(lines(), (std::vector<std::string>{"4 traps"}));
}

TEST_F(ItemEffects, JammingClearsTheBitsAndDropsEmptiedTimedDetections) {
  floor_detection_layer(*world) = 0x03;
  // Clearing 0x02 turns the layer from 0x03 into 0x01. The first timed entry becomes 0 and is
  // dropped, the second goes from 0x06 to 0x04. The combined flags are then 0x01 | 0x04 = 0x05.
  world->state.condition_list = {{4, 0x02}, {6, 0x06}};
  EXPECT_TRUE(run<jamming_t>(skill(0x10000103).param(0, 0x02)));
  EXPECT_EQ(floor_detection_layer(*world), 0x01u);
  ASSERT_EQ(world->state.condition_list.size(), 1u);
  EXPECT_EQ(world->state.condition_list[0].second, 0x04u);
  EXPECT_EQ(world->state.combined, 0x05u);
}

TEST_F(ItemEffects, DetectorCheckCountsOnlyWhileABitIsMissing) {
  const auto& row = skill(0x10000102).param(0, 0x03).row;
  EXPECT_EQ(detector_ai_check(*player, *player, row), ai_counted);
  floor_detection_layer(*world) = 0x01;
  // One wanted bit is permanent and the other timed; together they cover 0x03, so nothing is
  // missing and the use no longer counts.
  world->state.condition_list = {{2, 0x02}};
  world->state.merge_flags();
  EXPECT_EQ(detector_ai_check(*player, *player, row), ai_usable);
}

TEST_F(ItemEffects, RetreatSetsTheResultOnceAndWaitsForTheUse) {
  EXPECT_TRUE(run<retreat_t>(skill(0x10000104)));
  EXPECT_EQ(data::result_section().result, 1);
  ASSERT_EQ(world->pending.size(), 1u);
  const auto discards = suborders_of<act::discard_object_t>(*order);
  ASSERT_EQ(discards.size(), 1u);
  EXPECT_EQ(discards[0]->timing_point, 7);
  // The discard suborder holds the very object that stands in the pending list, which ties the
  // wait to the point where that suborder comes due.
  EXPECT_EQ(discards[0]->held_object, world->pending.front());
  // A result already set before the second run must survive it.
  data::game_sections().result.get_for_update().result = 3;
  EXPECT_TRUE(run<retreat_t>(skill(0x10000104)));
  EXPECT_EQ(data::result_section().result, 3) << "a decided battle keeps its result";
}

TEST_F(ItemEffects, CremationAtCertaintyBurnsAndALastPieceDisappears) {
  // Both rows are of kind 10 and differ only in their group, so the group alone decides what
  // burns.
  item_row(0x21000050, 10, 0x21000062);
  item_row(0x21000051, 10, 0x21000010);
  data::item_t herb(&unit_row(0x21000050), 2);
  herb.count = 1;
  data::item_t stone(&unit_row(0x21000051), 2);
  stone.count = 4;
  // The herb comes second and has a count of 1, so burning one piece removes its entry and leaves
  // the stone alone in the list.
  belongings() = {stone, herb};
  EXPECT_TRUE(run<cremation_t>(skill(0x10000105).param(0, 1).real(0, 1.0f)));
  ASSERT_EQ(belongings().size(), 1u);
  EXPECT_EQ(belongings()[0].id, 0x21000051) << "only the burnt group burns";
  EXPECT_EQ(lines(), (std::vector<std::string>{"3 burnt"}));
  const auto burns = suborders_of<act::burn_item_t<0>>(*order);
  ASSERT_EQ(burns.size(), 1u);
  EXPECT_EQ(burns[0]->item, 0x21000050);
  EXPECT_EQ(burns[0]->owner, player->serial);
  EXPECT_EQ(burns[0]->timing_point, 3);

  belongings() = {stone};
  EXPECT_TRUE(run<cremation_t>(skill(0x10000105).param(0, 1).real(0, 1.0f)));
  EXPECT_TRUE(lines().empty()) << "nothing to burn";
}

TEST_F(ItemEffects, RemovalWithP0ZeroKeepsKindsThreeToElevenAndTrapFiveCells) {
  struct object_case_t {
    char at;
    std::int32_t kind;
    bool kept;
  };
  // b: a trap (kind 3); c: a lying item (kind 6); d: a plain object
  // (kind 12); e: a plain object beside a type-5 trap on the same cell.
  ostrel::info::unitinf_t& trap5 = item_row(0x3000005, 4);
  // The trap's type is read from weapon_mask, so this makes it a type-5 trap.
  trap5.weapon_mask = 5;
  const object_case_t cases[] = {{'b', 3, true}, {'c', 6, true}, {'d', 12, false}, {'e', 12, true}};
  std::vector<std::shared_ptr<ostrel::battle::unit::lower_t>> objects;
  for (const object_case_t& c : cases) {
    ostrel::info::unitinf_t& row = item_row(0x3000100 + c.at, c.kind);
    // Kinds 6 to 11 are lying items and are placed together with item data; the other kinds are
    // placed as plain lower objects.
    if (c.kind >= 6 && c.kind <= 11)
      objects.push_back(ostrel::battle::put_item(*world, &row, cell_of(c.at), data::item_t(&row, 2), nullptr, false).first);
    else
      objects.push_back(ostrel::battle::put_lower(*world, &row, cell_of(c.at), 0, 0, nullptr));
  }
  // Placed after the loop and kept out of `objects`, so the indexes there still match `cases`.
  ostrel::battle::put_lower(*world, &trap5, cell_of('e'), 0, 0, nullptr);
  const auto before = world->cell_index.change_counter();
  // Parameter 1 is the id of the text to log: 40 selects the "cleared" line set up above.
  EXPECT_TRUE(run<remove_t>(skill(0x10000106).param(0, 0).param(1, 40)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].at);
    bool present = false;
    // Compares the objects themselves, because cell e holds two of them and looking at the cell
    // would not tell which one stayed.
    for (const auto& e : world->cell_index.entries()) present = present || e.object == objects[i];
    EXPECT_EQ(present, cases[i].kept);
  }
  const auto erased = suborders_of<act::erase_actors_t>(*order);
  ASSERT_EQ(erased.size(), 1u);
  // Index 2 is the plain object on cell d, the only case that is not kept.
  EXPECT_EQ(erased[0]->serials, (std::vector<std::uint32_t>{objects[2]->serial}));
  EXPECT_NE(world->cell_index.change_counter(), before);
  EXPECT_EQ(lines(), (std::vector<std::string>{"5 cleared"}));
}

TEST_F(ItemEffects, RemovalHidesOrdinaryHitUnitsButNoBoss) {
  auto plain = unit('a', rule_test::enemy);
  auto boss = unit('b', rule_test::boss);
  const auto& row = skill(0x10000106).param(0, 0x02);
  // Only builds the effect and the order; the units are judged one by one by `compute` below, so
  // this answer is not checked.
  run<remove_t>(row);
  act::subject_t hit_plain(*plain), hit_boss(*boss);
  // The units must be marked as hit, since the effect hides units that were hit.
  hit_plain.hits = hit_boss.hits = hit_hit;
  unit_status_t s_plain(plain), s_boss(boss);
  EXPECT_TRUE(effect->compute(hit_plain, s_plain));
  EXPECT_FALSE(effect->compute(hit_boss, s_boss));
  EXPECT_EQ(hit_plain.entry_state.first, act::no_value);
  EXPECT_EQ(suborders_of<act::hide_actor_t>(*order).size(), 1u);
}

TEST_F(ItemEffects, SweetsTurnTheNamedItemIntoAMarkedKind) {
  ostrel::info::unitinf_t& sweet = item_row(0x21000070, 10);
  ostrel::info::unitinf_t& marked = item_row(0x21000071, 10);
  marked.flags72 |= 0x00020000u;
  // The effect looks for the marked kind in the master table, so the two rows are written there as
  // well, with the flags at offset 72.
  std::vector<test_support::fld_record_t> rows;
  for (const ostrel::info::unitinf_t* r : {&sweet, &marked}) {
    test_support::fld_record_t rec(76);
    rec.i32(0, r->id).i32(8, r->alias_id).i32(12, r->kind).u32(72, r->flags72);
    rows.push_back(rec);
  }
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
  // Drops the tables already loaded, so the next lookup reads the rows just written.
  ostrel::info::unload_master_tables();
  data::item_t item(&sweet, 1);
  item.count = 1;
  belongings() = {item};
  const auto& row = skill(0x10000107);
  order = std::make_unique<act::action_t>(*world, *player, row.row, nullptr, 0, false);
  user = std::make_unique<unit_status_t>(player);
  use = std::make_unique<use_context_t>(&row.row, 0, nullptr, 0);
  // aux4 carries the id of the item to turn; the context made by `run` would not have it.
  use->aux4 = 0x21000070;
  use->aux5 = 0;
  sweets_t sweets(order.get(), *user, *use, row.row);
  EXPECT_TRUE(sweets.global_before_compute(targets));
  EXPECT_EQ(belongings()[0].id, 0x21000071);
  EXPECT_TRUE((belongings()[0].flags & data::item_t::kIdentified) != 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"4 turned from"}));
  // The effect reads the context at each call, so the same object now finds no item named.
  use->aux4 = 0;
  EXPECT_FALSE(sweets.global_before_compute(targets)) << "no item named";
}

}  // namespace
