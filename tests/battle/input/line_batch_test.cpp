#include "battle/input/line_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/battle_hooks.h"
#include "battle/logic/log_serial.h"
#include "battle/unit/object.h"
#include "data/btText.h"
#include "olib/odlWriter.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::battle::line_batch_t;

class LineBatch : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    ostrel::data::text_t::instance().reset();
    ostrel::battle::BattleHooks().make_facade = [this](ostrel::battle::system_t&) {
      screen = std::make_shared<ostrel::test::facade_double_t>();
      return screen;
    };
    world = ostrel::battle::make_system(false, false);
    ostrel::battle::logic::show_log_serial = 41;
  }
  void TearDown() override {
    world.reset();
    ostrel::battle::BattleHooks() = {};
    ostrel::data::text_t::instance().reset();
    BattleTest::TearDown();
  }

  // Group 2 messages: each entry a list of variants, or a single text.
  static void put_messages(const std::vector<std::pair<std::string, std::vector<std::string>>>& arrays,
                           const std::vector<std::pair<std::string, std::string>>& singles = {}) {
    auto root = odlWriter::BeginRootMap();
    root.PutString("2");
    {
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
    ASSERT_TRUE(test_support::put_data_file(
        "btText.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }

  std::shared_ptr<ostrel::battle::unit::lower_t> object_of_kind(std::int32_t kind) {
    rows.push_back(battle_test::unit_row(0x40000001, kind));
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    args.serial = 0x20000100;
    args.data = &rows.back();
    return std::make_shared<ostrel::battle::unit::lower_t>(args, ostrel::stratum::point_t{3, 3});
  }

  std::vector<std::string> logged() {
    screen->run();
    std::vector<std::string> out;
    for (const auto& line : screen->journal)
      if (line.rfind("show_log(", 0) == 0 || line.rfind("wait(", 0) == 0) out.push_back(line);
    return out;
  }

  std::shared_ptr<ostrel::test::facade_double_t> screen;
  std::shared_ptr<ostrel::battle::system_t> world;
  std::deque<ostrel::info::unitinf_t> rows;
};

TEST_F(LineBatch, ContactLinesFollowTheObjectKind) {
  // 0x8F items, 0x91 traps of kinds 3 and 5, 0x92 traps of kind 4.
  put_messages({{"143", {"item a", "item b"}}, {"145", {"trap a", "trap b", "trap c"}}, {"146", {"snare"}}});
  struct case_t {
    std::int32_t kind;
    std::vector<std::string> lines;
  };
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
  batch.add_contact_lines(*object_of_kind(3));
  EXPECT_EQ(batch.lines().size(), 1u);
}

TEST_F(LineBatch, QueuedLinesRunInOrderAndTheFlushWaitKeepsTheCoreAlive) {
  line_batch_t batch(*world);
  ostrel::battle::logic::show_log_serial = 99;  // the batch keeps the serial it was made with
  batch.add_line("first");
  batch.add_line("second");
  const auto suppress = std::make_shared<bool>(false);
  const auto last = batch.queue_default({}, suppress);
  ASSERT_TRUE(last);
  EXPECT_TRUE(batch.queued());
  EXPECT_TRUE(batch.lines().empty());
  const std::size_t tokens = world->keep_alive().entries.size();
  batch.flush(last);
  EXPECT_FALSE(batch.queued());
  ASSERT_EQ(world->keep_alive().entries.size(), tokens + 1);
  const std::weak_ptr<void> token = world->keep_alive().entries.back();
  EXPECT_FALSE(token.expired());
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("show_log(41,", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("first"), std::string::npos);
  EXPECT_NE(lines[1].find("second"), std::string::npos);
  EXPECT_EQ(lines[2], "wait(0.5)");
}

TEST_F(LineBatch, NothingQueuedMeansNothingToFlush) {
  line_batch_t batch(*world);
  const auto h = screen->wait(1.0);
  EXPECT_EQ(batch.queue(h, nullptr), h);
  EXPECT_FALSE(batch.queued());
  const std::size_t tokens = world->keep_alive().entries.size();
  batch.flush(h);
  EXPECT_EQ(world->keep_alive().entries.size(), tokens);
}

TEST_F(LineBatch, ASuppressedLineShowsNothing) {
  line_batch_t batch(*world);
  batch.add_line("hidden");
  const auto suppress = std::make_shared<bool>(true);
  batch.queue({}, suppress);
  EXPECT_TRUE(logged().empty());
}

}  // namespace
