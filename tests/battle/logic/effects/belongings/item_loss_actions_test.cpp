/*
 * Checks how items leave the belongings: scattered around a unit, dropped at the feet, taken off,
 * or left behind by a thief. The helpers build an order for the player, run one effect and keep
 * the order and the subject for the checks. An item is in exactly one of two places afterwards, so
 * the tests compare the belongings with what `floor_items` finds on the cells. A worn item is one
 * whose holder is the player's data id; with holder 0 it is loose.
 */
#include "battle/logic/effects/belongings/item_loss_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/use/use_side_effects.h"
#include "battle/logic/use_context.h"
#include "battle/unit/object.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
namespace data = ostrel::data;
namespace unit = ostrel::battle::unit;

class ItemLoss : public rule_test::RuleTest {
 protected:
  // Kept apart from SetUp so that a test can put down another floor; the player is fetched again
  // because it belongs to the new one.
  void set_floor(const std::string& picture) {
    floor(picture);
    texts({{2, 303, {"scattered"}}, {2, 304, {"scattered many"}}, {2, 138, {"lost items"}}, {2, 284, {"off"}},
           {2, 277, {"flew"}}});
    player = player_unit('p');
    seed_streams(500);
  }
  void SetUp() override {
    RuleTest::SetUp();
    set_floor("#######\n#1a111#\n#1p1b1#\n#11111#\n#######\n");
  }

  std::vector<data::item_t>& belongings() { return data::game_sections().items.get_for_update().items; }
  data::item_t item_of(std::int32_t id, std::int32_t kind) {
    ostrel::info::unitinf_t& row = unit_row(id);
    row.kind = kind;
    data::item_t item(&row, 2);
    // Kinds 7 to 9 are single pieces that can be worn; items of other kinds are stacks, here of 3.
    if (kind >= 7 && kind <= 9) item.flags |= data::item_t::kSingle;
    else item.count = 3;
    return item;
  }
  data::item_t worn(std::int32_t id, std::int32_t kind) {
    data::item_t item = item_of(id, kind);
    item.holder = player->data_id();
    return item;
  }
  void make(const rule_test::skill_row_t& row) {
    order = std::make_unique<act::action_t>(*world, *player, row.row, nullptr, 0, false);
    user = std::make_unique<unit_status_t>(player);
    use = std::make_unique<use_context_t>(&row.row, 0, nullptr, 0);
  }
  template <class Effect>
  bool compute_on(const rule_test::skill_row_t& row, const std::shared_ptr<unit::unit_t>& target) {
    make(row);
    Effect effect(order.get(), *user, *use, row.row);
    // The subject is a field, unlike the effect and the status, so a test can still read its hit
    // state after the effect is gone.
    subject = std::make_unique<act::subject_t>(*target);
    // Starts as a hit, so a later hit_not_affected must have been set by the effect.
    subject->hits = hit_hit;
    unit_status_t status(target);
    return effect.compute(*subject, status);
  }
  bool drop_equipment(const rule_test::skill_row_t& row) {
    make(row);
    drop_equip_t effect(order.get(), *user, *use, row.row);
    status_list_t targets{user.get()};
    return effect.global_before_compute(targets);
  }
  std::vector<std::shared_ptr<unit::litem_t>> floor_items() const {
    std::vector<std::shared_ptr<unit::litem_t>> out;
    for (const auto& e : world->cell_index.entries())
      if (auto item = std::dynamic_pointer_cast<unit::litem_t>(e.object);
          item && std::find(out.begin(), out.end(), item) == out.end())
        out.push_back(item);
    return out;
  }
  std::vector<std::string> lines() const { return rule_test::log_texts(*order); }
  bool beside(const unit::unit_t& u, ostrel::stratum::point_t c) const {
    // The larger of the two distances counts, so diagonal neighbours and the unit's own cell are
    // beside it: offsets (1, 1) give 1 and pass, (2, 0) give 2 and fail.
    return std::max(std::abs(c.x - u.x), std::abs(c.y - u.y)) <= 1;
  }

  std::shared_ptr<unit::player_unit_t> player;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> user;
  std::unique_ptr<use_context_t> use;
  std::unique_ptr<act::subject_t> subject;
};

TEST_F(ItemLoss, PassiveTwelveLosesNothing) {
  belongings() = {item_of(0x21000030, 10)};
  player_passive(12);
  // Both runs answer false and lose nothing; parameter 2 decides only whether the subject is also
  // marked as not affected.
  EXPECT_FALSE(compute_on<drop_items_t>(skill(0x10000300).param(2, 0), player));
  EXPECT_EQ(subject->hits, hit_not_affected);
  EXPECT_FALSE(compute_on<drop_items_t>(skill(0x10000300).param(2, 1), player));
  EXPECT_EQ(subject->hits, hit_hit) << "p2 keeps the hit state";
  EXPECT_EQ(belongings().size(), 1u);
}

TEST_F(ItemLoss, ScatterWithP0ZeroDropsEveryMovableItemAndNeverWornOnes) {
  // Three loose items and one worn: the three land on the floor, each with an entry in the order's
  // scatter, and the worn one remains.
  belongings() = {item_of(0x21000030, 10), worn(0x21000031, 7), item_of(0x21000032, 8), item_of(0x21000033, 6)};
  EXPECT_TRUE(compute_on<drop_items_t>(skill(0x10000300).param(0, 0), player));
  ASSERT_EQ(belongings().size(), 1u);
  EXPECT_EQ(belongings()[0].id, 0x21000031);
  const auto lying = floor_items();
  EXPECT_EQ(lying.size(), 3u);
  for (const auto& item : lying) EXPECT_TRUE(beside(*player, item->cell()));
  ASSERT_TRUE(order->scatter);
  EXPECT_EQ(order->scatter->entries.size(), 3u);
  EXPECT_EQ(lines(), (std::vector<std::string>{"lost items"}));
}

TEST_F(ItemLoss, AScatterWithoutAFreeCellKeepsTheItem) {
  // The player's own cell is the only open one, so the first item takes it and the second finds no
  // place.
  set_floor("###\n#p#\n###\n");
  belongings() = {item_of(0x21000030, 10), item_of(0x21000032, 10)};
  EXPECT_TRUE(compute_on<drop_items_t>(skill(0x10000300).param(0, 0), player));
  EXPECT_EQ(floor_items().size(), 1u) << "one cell, one item";
  EXPECT_EQ(belongings().size(), 1u) << "the other stays in the belongings";
}

TEST_F(ItemLoss, TheScatterCheckCountsAFriendWithAMovableItem) {
  const auto& row = skill(0x10000300).row;
  belongings() = {worn(0x21000031, 7)};
  EXPECT_EQ(drop_items_ai_check(*player, *player, row), ai_usable);
  // A worn item alone gave nothing to scatter; this loose one makes the use count.
  belongings().push_back(item_of(0x21000030, 10));
  EXPECT_EQ(drop_items_ai_check(*player, *player, row), ai_counted);
  // The belongings do not matter for an enemy target, so the answer is usable although a loose
  // item is there.
  EXPECT_EQ(drop_items_ai_check(*player, *unit('a', rule_test::enemy), row), ai_usable);
}

TEST_F(ItemLoss, DropEquipmentAtTheFeetDropsAtMostOneAndSealedItemsStayOn) {
  data::item_t sealed = worn(0x21000040, 8);
  sealed.flags |= data::item_t::kSealed;
  // The walk from the back meets 0x21000042 first and drops it. The item at the front is neither
  // sealed nor outside the mask, but stays in the belongings because one drop is the limit.
  belongings() = {worn(0x21000041, 7), sealed, worn(0x21000042, 9)};
  EXPECT_TRUE(drop_equipment(skill(0x10000301).param(0, 0x07)));
  const auto lying = floor_items();
  ASSERT_EQ(lying.size(), 1u);
  EXPECT_EQ(lying[0]->cell(), (ostrel::stratum::point_t{player->x, player->y}));
  EXPECT_EQ(lying[0]->item.id, 0x21000042) << "the list is walked from the back";
  EXPECT_EQ(lying[0]->item.holder, 0);
  ASSERT_EQ(belongings().size(), 2u);
  EXPECT_EQ(belongings()[1].id, 0x21000040);
  EXPECT_EQ(belongings()[1].holder, player->data_id()) << "sealed stays on";
  EXPECT_EQ(lines(), (std::vector<std::string>{"off"}));
  // Counts the drop suborders by type, since the order may hold suborders of other kinds too.
  EXPECT_EQ(std::count_if(order->suborders.begin(), order->suborders.end(),
                          [](const auto& s) { return dynamic_cast<const act::drop_items_t*>(s.get()); }),
            1);
}

TEST_F(ItemLoss, UnequipTakesOffTheMaskedSlotsOfAFriendOnly) {
  belongings() = {worn(0x21000041, 7), worn(0x21000042, 8)};
  // Mask bit 0x01 covers kind 7 and not kind 8, so only the first item may come off; real 0 is
  // 1.0, which makes it certain.
  const auto& row = skill(0x10000302).param(0, 0x01).real(0, 1.0f);
  EXPECT_FALSE(compute_on<unequip_t>(row, unit('a', rule_test::enemy)));
  EXPECT_EQ(belongings()[0].holder, player->data_id());
  EXPECT_TRUE(compute_on<unequip_t>(row, player));
  // Taking off only clears the holder; the item remains in the belongings.
  EXPECT_EQ(belongings()[0].holder, 0);
  EXPECT_EQ(belongings()[1].holder, player->data_id());
  EXPECT_EQ(lines(), (std::vector<std::string>{"off"}));
}

TEST_F(ItemLoss, ADropOutsideTheGridIsRefusedAndLogged) {
  // The capture must exist before the call, or the message would not be collected.
  test_support::log_capture_t log;
  const data::item_t item = item_of(0x21000030, 10);
  // The column is negative and the row lies beyond the five rows of the floor; the refusal shows
  // as a null object in the returned pair.
  EXPECT_EQ(put_dropped_item(*world, *item.master, {-1, 40}, item).first, nullptr);
  EXPECT_NE(log.text().find("outside the grid"), std::string::npos);
  EXPECT_TRUE(floor_items().empty());
}

TEST_F(ItemLoss, AThiefWithItsLootLeavesTheItemBesideIt) {
  auto thief = enemy_unit('b');
  thief->carry(item_of(0x21000030, 10));
  // Only the order is needed here; the cleanup is called directly and no effect is built.
  make(skill(0x10000303));
  push_last_enemy_cleanup_so(*order, *player, nullptr);
  const auto lying = floor_items();
  ASSERT_EQ(lying.size(), 1u);
  EXPECT_EQ(lying[0]->item.id, 0x21000030);
  EXPECT_TRUE(beside(*thief, lying[0]->cell()));
  // The predicate accepts any item, so false means that the thief carries nothing: the item was
  // moved to the floor, not copied.
  EXPECT_FALSE(thief->any_carried([](const data::item_t&) { return true; }));
}

}  // namespace
