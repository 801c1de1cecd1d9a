// The staff roll: its records, the timing of its lines against the clock,
// the end record, skipping from the second viewing on, and the fade out.
#include <cstring>

#include "system/title/staff_roll.h"
#include "tests/system/title/title_fixture.h"

namespace title_test {
namespace {

Title::StaffRollRecord Record(std::int32_t code, std::int32_t value, const char* text = "", char align = 'C') {
  Title::StaffRollRecord r{};
  r.code = code;
  r.value = value;
  r.align = align;
  std::strncpy(r.text, text, sizeof r.text - 1);
  return r;
}

class StaffRoll : public TitleTest {
 protected:
  // A roll of two lines of font 2 (28 pixels each without a device), 44
  // pixels of space and the end: 100 pixels in all, over ten seconds of
  // music from time 0.
  static std::vector<Title::StaffRollRecord> TwoLines(std::int32_t end = 44) {
    return {Record(0, 0), Record(1, 10000), Record(12, 0, "Story"), Record(12, 0, "Pictures"), Record(101, end)};
  }
};

TEST_F(StaffRoll, AFileMustHoldWholeRecords) {
  std::vector<Title::StaffRollRecord> records;
  for (std::size_t size : {0, 264, 266}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(Title::ReadStaffRecords(std::string(size, '\0'), records));
  }
  EXPECT_NE(log.text().find("SSRData load error(size:264 265)"), std::string::npos);
  EXPECT_TRUE(Title::ReadStaffRecords(std::string(530, 'x'), records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].text[255], '\0') << "a text is bounded by its field";
}

TEST_F(StaffRoll, LinesScrollFromTheBottomToTheTopOverTheDuration) {
  Title::CStaffRoll roll;
  roll.zero = 0;
  roll.Build(TwoLines());
  ASSERT_EQ(roll.pending.size(), 2u);
  // The screen is 720 high: a line takes 2 x 720 pixels of the 100 to pass.
  EXPECT_DOUBLE_EQ(roll.pending[0].start, 0);
  EXPECT_DOUBLE_EQ(roll.pending[0].end, 10000.0 * 1440 / 100);
  EXPECT_DOUBLE_EQ(roll.pending[1].start, 2800);
  EXPECT_DOUBLE_EQ(roll.endTime, 10000);
}

TEST_F(StaffRoll, ALateStartScrollsFasterToTheSameEnd) {
  Title::CStaffRoll roll;
  roll.zero = 4000;  // made four seconds into the song
  roll.Build(TwoLines());
  EXPECT_DOUBLE_EQ(roll.pending[0].start, 0) << "the first line starts at the bottom at once";
  EXPECT_DOUBLE_EQ(roll.pending[1].start, 6000.0 * 28 / 100);
  EXPECT_DOUBLE_EQ(roll.endTime, 6000) << "ten seconds of music, as before";
}

TEST_F(StaffRoll, WithoutAValidEndTheRollEndsWhenItsLastLineHasGone) {
  Title::CStaffRoll roll;
  roll.zero = 0;
  std::vector<Title::StaffRollRecord> records = TwoLines();
  records.pop_back();
  roll.Build(records);
  // Without an end record the height is the two lines'.
  EXPECT_DOUBLE_EQ(roll.endTime, 10000.0 * (28 + 1440) / 56);
  Title::CStaffRoll twice;
  twice.zero = 0;
  records = TwoLines();
  records.push_back(Record(100, 10));
  records.push_back(Record(101, 4));
  records.push_back(Record(77, 0));
  twice.Build(records);
  EXPECT_NE(log.text().find("font time error(114 - 100)"), std::string::npos);
  EXPECT_NE(log.text().find("EndingData Error!"), std::string::npos);
  EXPECT_DOUBLE_EQ(twice.endTime, 10000) << "the first end stands";
}

TEST_F(StaffRoll, TheFirstRollCannotBeSkippedTheSecondCan) {
  ASSERT_TRUE(test_support::put_data_file("roll.dat", Bytes(TwoLines())));
  EXPECT_TRUE(Title::BeginStaffroll("roll", true));
  ASSERT_NE(Title::StaffProcess(), nullptr);
  EXPECT_FALSE(Title::StaffProcess()->skipAllowed);
  EXPECT_TRUE(Title::BeginStaffroll("roll", true));
  EXPECT_TRUE(Title::StaffProcess()->skipAllowed);
  // Escape held skips it: four seconds of fading, then it is gone.
  ostrel::input_info::reading_t escape;
  escape.keys[1] = true;
  ostrel::input_info::frame_input().step(escape);
  Title::CStaffProcess* p = Title::StaffProcess();
  for (int i = 0; i < 3; ++i) p->Update(1.0);
  EXPECT_EQ(Title::StaffProcess(), p);
  p->Update(1.0);
  EXPECT_EQ(Title::StaffProcess(), nullptr);
}

TEST_F(StaffRoll, AMissingFileFailsAndTheProcessFadesOutAlone) {
  EXPECT_FALSE(Title::BeginStaffroll("none", false));
  EXPECT_NE(log.text().find("staffroll begin error(new CStaffRoll)"), std::string::npos);
  Title::CStaffProcess* p = Title::StaffProcess();
  ASSERT_NE(p, nullptr);
  p->Draw();
  EXPECT_TRUE(p->finished);
  for (int i = 0; i < 4 && Title::StaffProcess(); ++i) p->Update(1.0);
  EXPECT_EQ(Title::StaffProcess(), nullptr);
}

// Without music the roll runs on the frames it draws, whatever the program
// clock says: begun a hundred seconds into a windowed run, after a first
// frame that took seconds, its lines are on the screen at its midpoint.
TEST_F(StaffRoll, WithoutMusicTheRollFollowsItsFramesNotTheWallClock) {
  save_test::g_now_ns += 100'000'000'000;
  ASSERT_TRUE(test_support::put_data_file("roll.dat", Bytes(TwoLines())));
  ASSERT_TRUE(Title::BeginStaffroll("roll", true));
  Title::CStaffProcess* p = Title::StaffProcess();
  ASSERT_NE(p, nullptr);
  Title::CStaffRoll& roll = *p->rolls.at(0);
  EXPECT_FALSE(roll.musicClock);
  EXPECT_DOUBLE_EQ(roll.endTime, 10000) << "the roll's start is its own, not the program's";
  save_test::g_now_ns += 3'000'000'000;  // a slow first frame
  p->Update(0.0);
  p->Draw();
  EXPECT_DOUBLE_EQ(roll.Clock(), 0);
  for (int frame = 0; frame < 150; ++frame) {  // five seconds at 30 frames a second
    save_test::g_now_ns += 33'333'333;
    p->Update(1.0 / 30);
    p->Draw();
  }
  EXPECT_NEAR(roll.Clock(), 5000, 1e-6);
  EXPECT_FALSE(p->finished) << "half the roll is still to come";
  ASSERT_FALSE(roll.shown.empty()) << "text is on the screen at the roll's midpoint";
  EXPECT_EQ(roll.shown[0].text, "Story");
  roll.fastForward = 1e9;
  EXPECT_DOUBLE_EQ(roll.Clock(), roll.endTime) << "the clock stops at the end";
}

}  // namespace
}  // namespace title_test
