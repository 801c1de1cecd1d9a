/*
 * Checks how a note about a sent item reaches the battle's list of pending text arguments, and
 * what clearing the game data takes away. The fixture gives every test one item row with its text,
 * while each test installs for itself the service it relies on. The list and the range table both
 * outlive a single call, so the tests compare their sizes at different moments.
 */
#include "battle/rewards/dungeon_events.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/clock.h"
#include "battle/logic/effects/floor/message_action.h"
#include "battle/logic/range/range_table.h"
#include "battle/world/data_reset.h"
#include "camp/dungeon_record.h"
#include "data/fld.h"
#include "data/game_document.h"
#include "data/master_rows.h"
#include "data/text_args.h"
#include "tests/battle/support/range_docs.h"
#include "tests/support/bt_texts.h"
#include "tests/support/data_tables.h"
#include "tests/support/temp_roots.h"

namespace {

constexpr std::int32_t kSentStone = 0x06000041;
constexpr std::int32_t kCourier = 0x08100014;
constexpr std::int32_t kPlayer = 0x10;

// Holds the clock at 2.5 seconds, so the exact comparison of a note's time with GetTime() cannot
// fail because time passed between the two.
bool fixed_clock(std::int64_t& ns) {
  ns = 2'500'000'000;
  return true;
}

class DungeonEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::fill_data_tables();
    test_support::fld_record_t stone(76);
    stone.i32(0, kSentStone).i32(8, 0x21FFFFFF).i32(12, 6).i32(24, 9).u8(68, 0x01);
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {stone}));
    test_support::put_texts({{1, kSentStone, {"Stone"}}});
    // Comes after the rows are written, so that the next look-up loads them instead of answering
    // from a table already in memory.
    ostrel::fld_base_t::unload_all();
  }
  void TearDown() override { SetClockSource(nullptr); }

  test_support::temp_roots_t roots_;
};

// The sent item waits as the item tag of the player's next use of the item
// that sent it: the message line of that use names it.
TEST_F(DungeonEvents, ASentItemWaitsAsTheTagOfTheSendersNextUseOnlyWithAMasterRow) {
  SetClockSource(&fixed_clock);
  ostrel::battle::install_dungeon_record();
  ostrel::data::item_t stone(ostrel::data::find_unit_row(kSentStone), 0);
  stone.count = 2;
  // This note goes through the camp's record and reaches the battle by the install above. The
  // second one calls the battle function directly with an id that has no row, and must add
  // nothing, hence the size of 1 below.
  ostrel::camp::dungeon_record().note_sent_item(kCourier, kPlayer, stone);
  ostrel::data::item_t unknown_row;
  unknown_row.id = 0x06000099;
  ostrel::battle::note_sent_item(kCourier, kPlayer, unknown_row);

  const auto& waiting = ostrel::battle::logic::pending_arguments();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].owner, kPlayer);
  EXPECT_EQ(waiting[0].subject, kCourier);
  EXPECT_EQ(waiting[0].tag, ostrel::battle::text_args_t::item);
  EXPECT_EQ(std::wstring(waiting[0].colour), L"[ffff40]");
  EXPECT_NE(waiting[0].text.find("Stone"), std::string::npos) << waiting[0].text;
  EXPECT_EQ(waiting[0].time, GetTime());
}

TEST_F(DungeonEvents, TheRecordGoesWithTheGameData) {
  ostrel::battle::install_reset_service();
  ostrel::data::item_t stone(ostrel::data::find_unit_row(kSentStone), 0);
  ostrel::battle::note_sent_item(kCourier, kPlayer, stone);
  ASSERT_EQ(ostrel::battle::logic::pending_arguments().size(), 1u);
  // The clear knows of the pending list through the reset service installed at the start of the
  // test.
  ostrel::data::clear_game_data();
  EXPECT_TRUE(ostrel::battle::logic::pending_arguments().empty());
}

// Clearing the game data frees the range table: the next look-up reads the
// document as it is now.
TEST_F(DungeonEvents, TheRangeTableIsReadAgainAfterTheGameData) {
  ostrel::battle::install_reset_service();
  const auto entries = [] { return ostrel::battle::logic::load_range_table().size(); };
  battle_test::range_doc_t().pattern(0x22000001, 1, 0, {{0, -1}}).put();
  ASSERT_EQ(entries(), 1u);
  // The document changes on disk after it was read.
  const auto larger =
      battle_test::range_doc_t().pattern(0x22000001, 1, 0, {{0, -1}}).pattern(0x22000002, 1, 0, {{1, 0}}).bytes();
  // Replaces only the file: the look-up keeps answering 1 from memory until the clear, then counts
  // both patterns.
  ASSERT_TRUE(test_support::put_data_file(
      "btRange.dat", std::string_view(reinterpret_cast<const char*>(larger.data()), larger.size())));
  EXPECT_EQ(entries(), 1u) << "the table read before";
  ostrel::data::clear_game_data();
  EXPECT_EQ(entries(), 2u);
}

}  // namespace
