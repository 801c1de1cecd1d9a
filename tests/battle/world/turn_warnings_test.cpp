/*
 * Checks when a floor's turn-count warnings are announced: it writes a small config and text
 * table, sets the world's turn counters and reads back what reached the facade double. A test
 * calls put_config, then make_world, then runs one or more checks. The warning record in the world
 * carries state from one check to the next, so the same elapsed count can give a different level
 * depending on the checks before it.
 */
#include "battle/world/turn_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/floor_progress.h"
#include "olib/odlWriter.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"

namespace {

using ostrel::battle::check_turn_warnings;
using ostrel::battle::system_t;
using ostrel::data::config_t;

class TurnWarnings : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    config_t::instance().reset();
    ostrel::data::text_t::instance().reset();
    // The lambda reads the member when a world asks for its facade, so a world made later in the
    // test reports to the same double whose journal calls refers to.
    ostrel::battle::set_facade_maker([this](system_t&) { return facade; });
    put_texts();
  }
  void TearDown() override {
    // The world is released first, while the tables and the base fixture it was built on are still
    // in place.
    world.reset();
    config_t::instance().reset();
    ostrel::data::text_t::instance().reset();
    BattleTest::TearDown();
  }

  // btConfig with `count` warning levels at the given thresholds.
  static void put_config(std::int32_t count, const std::vector<std::int32_t>& thresholds) {
    auto w = odlWriter::BeginRootArray();
    for (std::uint32_t i = 0; i < 222; ++i) {
      bool checker = false;
      // Checker slots are tested before all others, so a checker id that fell on the count or on a
      // threshold slot would win over the value meant for it.
      for (std::uint32_t c : config_t::checker_ids) checker = checker || c == i;
      if (checker) {
        w.PutUInt(config_t::checker_marker);
      } else if (i == 53) {
        w.PutInt(count);
      } else if (i >= 54 && (i - 54) % 3 == 0 && (i - 54) / 3 < thresholds.size()) {
        // The threshold of level n sits in slot 54 + 3n: {10, 20, 30} fills slots 54, 57 and 60,
        // and the slots between them stay 0.
        w.PutInt(thresholds[(i - 54) / 3]);
      } else {
        w.PutInt(0);
      }
    }
    const auto bytes = w.Finish();
    // A failed ASSERT_TRUE returns from this helper only; the calling test still runs on.
    ASSERT_TRUE(test_support::put_data_file(
        "btConfig.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  static void put_texts() {
    auto root = odlWriter::BeginRootMap();
    root.PutString("2");
    {
      auto g = odlWriter::BeginMap(root);
      // Level n takes text 234 + n, so level 2 reads "236". The tag at the end of level zero's
      // text does not appear in the log line the tests expect.
      const std::pair<const char*, const char*> messages[] = {
          {"234", "Level zero<d1>"}, {"235", "Level one"}, {"236", "Level two"}};
      for (const auto& [k, v] : messages) {
        g.PutString(k);
        g.PutString(v);
      }
    }
    const auto bytes = root.Finish();
    ASSERT_TRUE(test_support::put_data_file(
        "btText.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }

  void make_world(std::uint32_t floor_type = ostrel::battle::kFloorNormal) {
    world = ostrel::battle::make_system(false, false);
    world->current_floor.floor_word = ostrel::battle::make_floor_word(3, floor_type, 0);
  }
  // Moves the turn counter to `elapsed` turns after the floor began and checks.
  void check_at(std::uint32_t elapsed, bool silent = false) {
    world->ex_turn = world->tw_turn + elapsed;
    check_turn_warnings(*world, silent);
  }

  std::shared_ptr<system_t> world;
  // Must stay declared above calls: members are initialised in declaration order, and calls binds
  // to the journal of the double created here.
  std::shared_ptr<ostrel::test::facade_double_t> facade = std::make_shared<ostrel::test::facade_double_t>();
  // What the world queued on the facade.
  std::vector<std::string>& calls = facade->journal;
};

TEST_F(TurnWarnings, NoLevelsAnnounceNothing) {
  put_config(0, {});
  make_world();
  check_at(1000);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(-1, world->warning.stage);
  EXPECT_EQ(1000, world->input_values[0]);
}

TEST_F(TurnWarnings, RestFloorRecordsTheTurnOnly) {
  put_config(3, {10, 20, 30});
  make_world(ostrel::battle::kFloorRest);
  world->tw_turn = 7;
  check_at(25);
  EXPECT_TRUE(calls.empty());
  // The slot takes the turn counter itself, 7 + 25 = 32, not the 25 turns elapsed.
  EXPECT_EQ(32, world->input_values[0]);
  EXPECT_EQ(0, world->warning.b);
}

TEST_F(TurnWarnings, AJumpPastTwoThresholdsAnnouncesOnlyTheHigher) {
  put_config(3, {10, 20, 30});
  make_world();
  check_at(25);
  EXPECT_EQ((std::vector<std::string>{"log(1,0,\"Level one\")", "warning_level(1,false)"}), calls);
  EXPECT_EQ(1, world->warning.stage);
  // The flag stays false while a higher level remains; level 2, the last of three, sets it below.
  EXPECT_FALSE(world->warning.flag);
  EXPECT_EQ(25, world->warning.a);
  EXPECT_EQ(0, world->warning.b);

  // The next check scans again, stops at level 1 and waits for 30.
  calls.clear();
  check_at(26);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(30, world->warning.b);
  EXPECT_EQ(2, world->warning.c);

  check_at(30);
  EXPECT_EQ((std::vector<std::string>{"log(1,0,\"Level two\")", "warning_level(2,false)"}), calls);
  EXPECT_TRUE(world->warning.flag);
  EXPECT_EQ(2, world->warning.stage);
}

TEST_F(TurnWarnings, ALateRecordedLevelIsAnnouncedAndSkipsTheOneBetween) {
  put_config(3, {10, 20, 30});
  make_world();
  check_at(5);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(10, world->warning.b);
  EXPECT_EQ(0, world->warning.c);

  // The check at 5 left level 0 waiting. This one announces that level although 20 has passed as
  // well, and the check at 26 then goes straight on to 30.
  check_at(25);
  EXPECT_EQ((std::vector<std::string>{"log(1,0,\"Level zero\")", "warning_level(0,false)"}), calls);
  EXPECT_EQ(0, world->warning.stage);

  calls.clear();
  check_at(26);
  EXPECT_EQ(30, world->warning.b);
  check_at(29);
  EXPECT_TRUE(calls.empty()) << "level 1 is never announced on this floor";
}

TEST_F(TurnWarnings, SilentCheckAppliesTheHighestReachedLevelWithoutAMessage) {
  put_config(3, {10, 20, 30});
  make_world();
  check_at(25, true);
  // The facade still gets the level, with true as its second argument; only the log line is left
  // out.
  EXPECT_EQ((std::vector<std::string>{"warning_level(1,true)"}), calls);
  EXPECT_EQ(1, world->warning.stage);
  EXPECT_EQ(25, world->warning.a);
}

TEST_F(TurnWarnings, NegativeThresholdCountsAsZeroAndIsNeverReached) {
  put_config(2, {-4, 30});
  make_world();
  // The lowered threshold of 0 is not taken as reached even when the elapsed count equals it.
  check_at(0);
  check_at(29);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(30, world->warning.b);
  EXPECT_EQ(1, world->warning.c);
}

TEST_F(TurnWarnings, ElapsedIsCountedUnsignedAndTheNeutralFacadeIsQuiet) {
  put_config(1, {10});
  make_world();
  // The counter needs 2 turns to wrap to 0 and 9 more to get to 9, so the unsigned difference is
  // 11, past the threshold of 10. Level 0 is also the last level here, hence the flag.
  world->tw_turn = 0xFFFFFFFEu;
  world->ex_turn = 9;  // 11 turns after the counter wrapped
  check_turn_warnings(*world, false);
  EXPECT_EQ(0, world->warning.stage);
  EXPECT_TRUE(world->warning.flag);
}

TEST_F(TurnWarnings, AThresholdWithoutALevelAnnouncesNothing) {
  put_config(1, {10});
  make_world();
  // Ten turns are past the 5 set here, but -1 names no level, so the check must neither announce
  // nor change the stage.
  world->warning.b = 5;
  world->warning.c = -1;
  check_at(10);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(-1, world->warning.stage);
}

}  // namespace
