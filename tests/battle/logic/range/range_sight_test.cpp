#include "battle/logic/range/range_sight.h"

#include <gtest/gtest.h>

#include <string>

#include "base/registry_store.h"
#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

namespace logic = ostrel::battle::logic;
namespace act = ostrel::battle::act;

// Two rooms joined by a corridor: the viewer a and the enemy b in room 1;
// e, c and d in room 2 (e within a widening of 6 of the viewer, c and d not).
constexpr const char* two_rooms =
    "############\n"
    "#1a11..222c#\n"
    "#1111..2e22#\n"
    "#b111..22d2#\n"
    "############\n";

class Sight : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor(two_rooms);
    viewer = unit('a', rule_test::player);
    batch.marker_state = &pc;
    skill(0x10000001).code(2);
  }
  void TearDown() override {
    RegWriteDword("main", "BtlExclamation", 0);
    RuleTest::TearDown();
  }
  std::int32_t room_of(char letter) const {
    return world->stratum.model->room_of(ostrel::stratum::to_grid_no(cell_of(letter)));
  }
  // The sub-orders of one push on a fresh use order, by kind.
  std::vector<std::string> pushed(std::int32_t blind_mode, bool force = false) {
    static const ostrel::info::skillinf_t row{};
    act::action_t order(*world, *viewer, row, nullptr, 0, false);
    logic::push_sight_orders(order, batch, false, blind_mode, force);
    std::vector<std::string> kinds;
    for (const auto& so : order.suborders) {
      if (dynamic_cast<act::hides_so<5>*>(so.get()))
        kinds.push_back("hides");
      else if (dynamic_cast<act::discard_objects_t<4>*>(so.get()))
        kinds.push_back("discard");
      else if (auto* b = dynamic_cast<act::marker_blind_so*>(so.get()))
        kinds.push_back(b->blind ? "blind" : "sighted");
      else if (auto* m = dynamic_cast<act::marker_so*>(so.get()))
        kinds.push_back("marker " + std::to_string(m->markers.size()));
      else
        kinds.push_back("?");
    }
    return kinds;
  }

  std::shared_ptr<battle_test::test_unit_t> viewer;
  logic::pc_t pc;
  logic::sight_changes_t batch;
};

using kinds_t = std::vector<std::string>;

// In a room every non-friendly object with a hide token is shown again;
// markers go to the room, the widened area, the pending marks. The friendly
// viewer is never recorded.
TEST_F(Sight, ARoomBatchShowsEveryoneAndMarksWhatIsNear) {
  const auto b = unit('b');
  const auto c = unit('c');
  const auto d = unit('d');
  const auto e = unit('e');
  for (const auto& u : {b, c, d, e, viewer}) u->hide_token = std::make_shared<std::int32_t>(0);
  auto pending = std::make_unique<std::set<std::int32_t>>();
  pending->insert(static_cast<std::int32_t>(d->serial));
  logic::collect_sight_changes(batch, *world, *viewer, 6, pending, room_of('a'));
  EXPECT_EQ(pending, nullptr) << "the pending marks are consumed";
  for (const auto& u : {b, c, d, e}) EXPECT_EQ(u->hide_token, nullptr);
  EXPECT_NE(viewer->hide_token, nullptr) << "a friendly unit is not recorded";
  EXPECT_EQ(batch.shown.size(), 4u);
  EXPECT_EQ(batch.marked, (std::set<std::uint32_t>{b->serial, d->serial, e->serial}));
  EXPECT_EQ(pushed(2), (kinds_t{"discard", "sighted", "marker 3"}));
  EXPECT_EQ(pc.mark_set.size(), 3u);
}

// In a corridor only what is near is in sight; the rest is hidden once,
// with one token each, held by the object alone.
TEST_F(Sight, OutsideARoomOnlyTheNearAreSeen) {
  const auto b = unit('b');
  const auto c = unit('c');
  logic::collect_sight_changes_all(batch, *world, *viewer, 2);
  EXPECT_EQ(b->hide_token, nullptr);
  ASSERT_NE(c->hide_token, nullptr);
  ASSERT_EQ(batch.hidden.size(), 1u);
  EXPECT_EQ(batch.hidden[0].serial, c->serial);
  EXPECT_EQ(batch.hidden[0].token.lock(), c->hide_token);
  EXPECT_EQ(c->hide_token.use_count(), 1) << "the object holds the only strong reference";
  EXPECT_EQ(pushed(1), (kinds_t{"hides", "blind", "marker 1"}));
  logic::collect_sight_changes_all(batch, *world, *viewer, 2);
  EXPECT_TRUE(batch.hidden.empty()) << "an object already hidden is left alone";
}

// Nothing recorded: no sub-order. Anything recorded: a marker sub-order,
// possibly empty. Blind mode 0 only resets the remembered mode; 2 -> 1
// gives one blind marker.
TEST_F(Sight, EmptyBatchesAndBlindModes) {
  pc.mark_word = 2;
  EXPECT_EQ(pushed(2), kinds_t{});
  const auto c = unit('c');
  logic::record_sight_change(batch, *c, true, false);
  EXPECT_EQ(pushed(2), (kinds_t{"marker 0"}));
  EXPECT_EQ(pushed(1), (kinds_t{"blind"}));
  EXPECT_EQ(pushed(0), kinds_t{});
  EXPECT_EQ(pc.mark_word, 0);
}

// With "BtlExclamation" on: an enemy hidden and shown again before the main
// node clears the out-of-sight set raises nothing; enemies shown with a
// token but absent from that set share one spotted token.
TEST_F(Sight, NewlySpottedEnemiesShareOneToken) {
  RegWriteDword("main", "BtlExclamation", 1);
  const auto b = enemy_unit('b');
  const auto c = enemy_unit('c');
  const auto d = enemy_unit('d');
  for (const auto& u : {b, c, d}) logic::record_sight_change(batch, *u, false, false);
  EXPECT_EQ(world->out_of_sight_ids.size(), 3u);
  logic::sight_changes_t back;
  logic::record_sight_change(back, *b, true, true);
  EXPECT_EQ(back.shown.size(), 1u) << "its own token only";
  EXPECT_TRUE(world->spotted_ids.empty());
  EXPECT_EQ(world->spotted_token.lock(), nullptr);

  world->out_of_sight_ids.clear();  // the main node's clearing
  logic::sight_changes_t seen;
  logic::record_sight_change(seen, *c, true, true);
  logic::record_sight_change(seen, *d, true, true);
  EXPECT_EQ(world->spotted_ids, (std::set<std::int32_t>{static_cast<std::int32_t>(c->serial),
                                                        static_cast<std::int32_t>(d->serial)}));
  const auto token = world->spotted_token.lock();
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(seen.shown.size(), 3u) << "two hide tokens and one spotted token";
  EXPECT_EQ(std::count(seen.shown.begin(), seen.shown.end(), std::shared_ptr<void>(token)), 1);
}

// An enemy lost from sight in one turn and met again in a later one (the
// idle step forgot the loss in between) is a new meeting: the exclamation
// is due once the batch that showed it has played, and only once.
TEST_F(Sight, AnEnemyMetAgainAfterTheIdleStepRaisesTheExclamation) {
  RegWriteDword("main", "BtlExclamation", 1);
  const auto b = enemy_unit('b');
  logic::record_sight_change(batch, *b, false, false);
  logic::forget_lost_sight(*world);
  EXPECT_TRUE(world->out_of_sight_ids.empty());
  {
    logic::sight_changes_t met;
    logic::record_sight_change(met, *b, true, true);
    EXPECT_EQ(world->spotted_ids, std::set<std::int32_t>{static_cast<std::int32_t>(b->serial)});
    EXPECT_FALSE(logic::take_spotted_exclamation(*world)) << "its batch has not played yet";
  }
  EXPECT_TRUE(logic::take_spotted_exclamation(*world));
  EXPECT_TRUE(world->spotted_ids.empty());
  EXPECT_FALSE(logic::take_spotted_exclamation(*world));
}

// The standalone form: one order per decision, aimed at the targets, the
// discard always chained at once.
TEST_F(Sight, GroupOrdersCarryTheTargets) {
  const auto c = unit('c');
  const auto b = unit('b');
  b->hide_token = std::make_shared<std::int32_t>(0);
  logic::record_sight_change(batch, *c, false, false);
  logic::record_sight_change(batch, *b, true, true);
  logic::orders_t orders;
  logic::push_sight_order_group(orders, batch, {viewer->serial}, false, 1, false);
  ASSERT_EQ(orders.size(), 4u);
  const auto* hides = dynamic_cast<act::hides_t*>(orders[0].get());
  const auto* discard = dynamic_cast<act::discard_t*>(orders[1].get());
  const auto* blind = dynamic_cast<act::marker_blind_t*>(orders[2].get());
  const auto* marker = dynamic_cast<act::marker_t*>(orders[3].get());
  ASSERT_TRUE(hides && discard && blind && marker);
  EXPECT_EQ(hides->units, std::vector<std::uint32_t>{viewer->serial});
  EXPECT_FALSE(hides->chain);
  EXPECT_TRUE(hides->sync);
  EXPECT_TRUE(discard->chain);
  EXPECT_FALSE(discard->sync);
  EXPECT_TRUE(blind->blind);
  EXPECT_EQ(marker->markers, std::set<std::uint32_t>{b->serial});
}

}  // namespace
