/*
 * Tests for line_batch_t, which collects log lines and then either queues them on the screen or
 * puts them as orders at the front of an order list, and for update_player_contact. The fixture's
 * world draws to a facade double, whose journal records the calls once run() has played them.
 * Message texts come from a btText.dat that a test writes before it asks for contact lines. The
 * log serial is set to 41 in SetUp, and later checks look for that number.
 */
#include "battle/input/line_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/unit/unit_memory.h"
#include "battle/act/log_order.h"
#include "battle/unit/player_unit.h"
#include "battle/log_serial.h"
#include "battle/unit/object.h"
#include "data/btText.h"
#include "olib/odlWriter.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"
#include "tests/support/rules_double.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::battle::line_batch_t;

class LineBatch : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The text table is a single shared instance, so it is reset at both ends of a test to keep
    // one test's messages out of the next.
    ostrel::data::text_t::instance().reset();
    // Set before make_system, so that the world's facade is the double kept in screen, which the
    // tests run and read.
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) {
      screen = std::make_shared<ostrel::test::facade_double_t>();
      return screen;
    });
    world = ostrel::battle::make_system(false, false);
    ostrel::battle::logic::show_log_serial = 41;
  }
  void TearDown() override {
    world.reset();
    ostrel::data::text_t::instance().reset();
    BattleTest::TearDown();
  }

  // Group 2 messages: each entry a list of variants, or a single text.
  static void put_messages(const std::vector<std::pair<std::string, std::vector<std::string>>>& arrays,
                           const std::vector<std::pair<std::string, std::string>>& singles = {}) {
    auto root = odlWriter::BeginRootMap();
    root.PutString("2");
    {
      // The block ends the inner map g before Finish is called on root.
      auto g = odlWriter::BeginMap(root);
      for (const auto& [id, texts] : arrays) {
        g.PutString(id.c_str());
        auto a = odlWriter::BeginArray(g);
        for (const auto& t : texts) a.PutString(t.c_str());
      }
      for (const auto& [id, text] : singles) {
        g.PutString(id.c_str());
        g.PutString(text.c_str());
      }
    }
    const auto bytes = root.Finish();
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(test_support::put_data_file(
        "btText.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }

  // Builds an object directly from a row of the given kind, without entering it in world->units;
  // the kind is what the contact line tests vary.
  std::shared_ptr<ostrel::battle::unit::lower_t> object_of_kind(std::int32_t kind) {
    rows.push_back(battle_test::unit_row(0x40000001, kind));
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    args.serial = 0x20000100;
    args.data = &rows.back();
    return std::make_shared<ostrel::battle::unit::lower_t>(args, ostrel::stratum::point_t{3, 3});
  }

  // Plays everything pending, then keeps only the show_log and wait entries in journal order.
  // Other facade calls are dropped, so tests can index the result by position.
  std::vector<std::string> logged() {
    screen->run();
    std::vector<std::string> out;
    for (const auto& line : screen->journal)
      if (line.rfind("show_log(", 0) == 0 || line.rfind("wait(", 0) == 0) out.push_back(line);
    return out;
  }

  std::shared_ptr<ostrel::test::facade_double_t> screen;
  std::shared_ptr<ostrel::battle::system_t> world;
  // A deque because pointers to its rows are handed to units: push_back leaves earlier elements in
  // place, where a vector could move them.
  std::deque<ostrel::info::unitinf_t> rows;
};

TEST_F(LineBatch, ContactLinesFollowTheObjectKind) {
  // 0x8F items, 0x91 traps of kinds 3 and 5, 0x92 traps of kind 4.
  put_messages({{"143", {"item a", "item b"}}, {"145", {"trap a", "trap b", "trap c"}}, {"146", {"snare"}}});
  struct case_t {
    std::int32_t kind;
    std::vector<std::string> lines;
  };
  // The file's ids are decimal: 143 is 0x8F, 145 is 0x91 and 146 is 0x92. Kinds 2 and 12 sit just
  // outside the ranges that give lines, and 6 and 11 are the ends of the item range.
  const case_t cases[] = {
      {0, {}},
      {2, {}},
      {3, {"trap a", "trap b", "trap c"}},
      {4, {"snare"}},
      {5, {"trap a", "trap b", "trap c"}},
      {6, {"item a", "item b"}},
      {11, {"item a", "item b"}},
      {12, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.kind);
    line_batch_t batch(*world);
    batch.add_contact_lines(*object_of_kind(c.kind));
    std::vector<std::string> got;
    for (const auto& line : batch.lines()) got.push_back(*line);
    EXPECT_EQ(got, c.lines);
  }
}

TEST_F(LineBatch, ASingleTextIsOneLineAndAMissingMessageNone) {
  put_messages({}, {{"143", "a single text"}});
  line_batch_t batch(*world);
  batch.add_contact_lines(*object_of_kind(6));
  ASSERT_EQ(batch.lines().size(), 1u);
  EXPECT_EQ(*batch.lines().front(), "a single text");
  // Kind 3 asks for message 145, which was not written. The count stays at 1, which also shows
  // that a second call keeps the lines already in the batch.
  batch.add_contact_lines(*object_of_kind(3));
  EXPECT_EQ(batch.lines().size(), 1u);
}

TEST_F(LineBatch, QueuedLinesRunInOrderAndTheFlushWaitKeepsTheCoreAlive) {
  line_batch_t batch(*world);
  ostrel::battle::logic::show_log_serial = 99;  // the batch keeps the serial it was made with
  batch.add_line("first");
  batch.add_line("second");
  const auto suppress = std::make_shared<bool>(false);
  // The returned handle stands for the end of the queued lines; flush takes it so that its wait
  // comes after them. Queuing empties the batch but leaves it marked as queued until the flush.
  const auto last = batch.queue_default({}, suppress);
  ASSERT_TRUE(last);
  EXPECT_TRUE(batch.queued());
  EXPECT_TRUE(batch.lines().empty());
  const std::size_t tokens = world->keep_alive().entries.size();
  batch.flush(last);
  EXPECT_FALSE(batch.queued());
  ASSERT_EQ(world->keep_alive().entries.size(), tokens + 1);
  // Looked at before logged() runs the screen, while the flush wait is still pending. A weak
  // pointer is used so that the test itself does not keep the token alive.
  const std::weak_ptr<void> token = world->keep_alive().entries.back();
  EXPECT_FALSE(token.expired());
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("show_log(41,", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("first"), std::string::npos);
  EXPECT_NE(lines[1].find("second"), std::string::npos);
  // Two lines and one wait make the three entries; the wait comes from flush, not from queuing.
  EXPECT_EQ(lines[2], "wait(0.5)");
}

TEST_F(LineBatch, NothingQueuedMeansNothingToFlush) {
  line_batch_t batch(*world);
  const auto h = screen->wait(1.0);
  // With no lines the incoming handle comes back unchanged, so a caller can chain on the result
  // either way.
  EXPECT_EQ(batch.queue(h, nullptr), h);
  EXPECT_FALSE(batch.queued());
  const std::size_t tokens = world->keep_alive().entries.size();
  batch.flush(h);
  EXPECT_EQ(world->keep_alive().entries.size(), tokens);
}

TEST_F(LineBatch, ASuppressedLineShowsNothing) {
  line_batch_t batch(*world);
  batch.add_line("hidden");
  // No flush follows, so neither a line nor a wait may appear in the journal.
  const auto suppress = std::make_shared<bool>(true);
  batch.queue({}, suppress);
  EXPECT_TRUE(logged().empty());
}

// Gives one text per order, with "other" for anything that is not a log order, so positions in the
// result match positions in the list.
std::vector<std::string> texts(const std::vector<std::shared_ptr<ostrel::battle::act::order_t>>& orders) {
  std::vector<std::string> out;
  for (const auto& o : orders) {
    const auto* log = dynamic_cast<const ostrel::battle::act::log_t*>(o.get());
    out.push_back(log ? std::string(log->text.c_str()) : "other");
  }
  return out;
}

TEST_F(LineBatch, ASecondBatchOfOrdersGoesInFrontOfTheFirst) {
  std::vector<std::shared_ptr<ostrel::battle::act::order_t>> orders{std::make_shared<ostrel::battle::act::turnend_t>()};
  line_batch_t first(*world);
  first.add_line("a");
  first.add_line("b");
  // Each batch goes in front as a block and keeps its inner order: {other} becomes {a, b, other},
  // then {c, a, b, other}.
  first.prepend_orders(orders, nullptr);
  line_batch_t second(*world);
  second.add_line("c");
  second.prepend_orders(orders, nullptr);
  EXPECT_EQ(texts(orders), (std::vector<std::string>{"c", "a", "b", "other"}));
  EXPECT_TRUE(first.queued());
  EXPECT_TRUE(first.lines().empty());
  // Index 1 is "a" from the first batch; its group is the serial 41 from SetUp.
  const auto* log = dynamic_cast<const ostrel::battle::act::log_t*>(orders[1].get());
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->group, 41u);
}

TEST_F(LineBatch, PlayerContactRunsTheContactOrdersOnlyWhenItChanged) {
  // What the screen did for the orders run since the last look.
  const auto shown = [this] {
    screen->run();
    const auto n = std::count_if(screen->journal.begin(), screen->journal.end(),
                                 [](const std::string& l) { return l.find("aura") != std::string::npos; });
    // Clearing the journal makes each call count only the aura entries added since the previous
    // call.
    screen->journal.clear();
    return n;
  };

  ostrel::battle::update_player_contact(*world);  // no player
  EXPECT_EQ(shown(), 0);

  rows.push_back(battle_test::unit_row(0x00000001));
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  const auto args =
      ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, &rows.back(), {3, 3}, 4, 0x01, table);
  const auto player = world->make_player_unit(args);
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  // Throws away whatever making the player put on screen, so the next count belongs to the contact
  // update alone.
  shown();
  ostrel::battle::update_player_contact(*world);
  EXPECT_EQ(shown(), 0) << "never evaluated and no passive 79: no change";
  // It was touching; without passive 79 it is no longer: one aura order.
  player->get_log().contact_state = 1;
  ostrel::battle::update_player_contact(*world);
  EXPECT_EQ(player->get_log().contact_state, -1);
  EXPECT_EQ(shown(), 1);
  // The state is already -1, so a repeat finds no change and must not issue the aura order again.
  ostrel::battle::update_player_contact(*world);
  EXPECT_EQ(shown(), 0);
}

}  // namespace
