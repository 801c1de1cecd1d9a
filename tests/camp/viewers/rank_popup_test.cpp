// The valet rank popups: the youkon popup of one part with a gain or a loss,
// the total popup's parts with their gaps, the youriki popup's numbers up to
// the rank count, and the balloon whose release frees the popup.
#include "camp/viewers/rank_popup.h"

#include <gtest/gtest.h>

#include "tests/camp/valets/youkon_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "ui/balloon.h"
#include "ui/screen_metrics.h"

namespace valets_test {
namespace {

using ostrel::camp::rank_popup_t;

// One popup line flattened to a string and a colour, so that a test can compare it in a single
// expectation.
struct shown_line_t {
  std::string text;
  std::uint32_t colour;
};

// Joins a line's cells with a bar. The bar is added only once some text has been collected, so an
// empty last cell shows as a trailing bar, while an empty first cell leaves no trace.
std::vector<shown_line_t> shown(const rank_popup_t& popup) {
  std::vector<shown_line_t> out;
  for (const ostrel::camp::popup_line_t& line : popup.lines) {
    std::string text;
    for (const ostrel::camp::popup_cell_t& cell : line.cells) {
      if (!text.empty()) text += "|";
      text += std::string(cell.text.view());
    }
    out.push_back({text, line.colour});
  }
  return out;
}

// The popups draw with the device's fonts: a null device stands in.
class RankPopupTest : public YoukonTest {
 protected:
  void SetUp() override {
    YoukonTest::SetUp();
    app_ = d3d_test::StartNullDevice();
    ASSERT_NE(nullptr, app_);
  }
  void TearDown() override {
    // The device goes before the base fixture is torn down, and the global pointer is cleared so
    // that the next test does not find a destroyed application.
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    YoukonTest::TearDown();
  }
  D3DApplication* app_ = nullptr;
};

TEST_F(RankPopupTest, OnePartGainingAndLosing) {
  parts(kAlpha, 0, 3, 0);
  // Indexed by part number, so entry 2 is the change of part 2 and entry 0 belongs to none of the
  // parts listed.
  const std::int32_t gain[4] = {0, 0, 1, 0};
  rank_popup_t up(1.0);
  ASSERT_TRUE(up.font) << "the popups need their font";
  up.build_youkon(kAlpha, 2, gain, 1);
  const std::vector<shown_line_t> a = shown(up);
  // A header and five ranks.
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0].text, "<Mind>|");
  EXPECT_EQ(a[0].colour, rank_popup_t::kHeaderColour);
  EXPECT_EQ(a[1].text, "{05}|1|P2R1");
  // Part 2 holds 3 ranks and gains 1: ranks 1 to 3 are black, rank 4 has the gain colour and rank
  // 5 is grey.
  const std::uint32_t expected_up[] = {rank_popup_t::kBlack, rank_popup_t::kBlack, rank_popup_t::kBlack,
                                       rank_popup_t::kGained, rank_popup_t::kGrey};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[static_cast<std::size_t>(i + 1)].colour, expected_up[i]) << "rank " << i + 1;

  const std::int32_t loss[4] = {0, 0, -2, 0};
  rank_popup_t down(1.0);
  down.build_youkon(kAlpha, 2, loss, -1);
  const std::vector<shown_line_t> b = shown(down);
  // Losing 2 of 3 leaves 1: rank 1 is black, rank 2 has the loss colour, and rank 3 is already
  // grey.
  const std::uint32_t expected_down[] = {rank_popup_t::kBlack, rank_popup_t::kLost, rank_popup_t::kGrey,
                                         rank_popup_t::kGrey, rank_popup_t::kGrey};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i + 1)].colour, expected_down[i]) << "rank " << i + 1;
}

TEST_F(RankPopupTest, TheTotalListsReachedRanksWithGapsBetweenParts) {
  parts(kAlpha, 2, 1, 0);
  // Part 1 goes from 2 ranks to 1 and part 2 from 1 to 2, so a loss and a gain appear in one
  // popup.
  const std::int32_t change[4] = {0, -1, 1, 0};
  rank_popup_t popup(1.0);
  popup.build_youkon(kAlpha, 4, change, 0);
  const std::vector<shown_line_t> l = shown(popup);
  // Two headers with two ranks each: a rank being lost is still listed, and one being gained is
  // listed already.
  ASSERT_EQ(l.size(), 6u) << "part 3 holds no rank: no header";
  EXPECT_EQ(l[0].text, "<Body>|");
  EXPECT_EQ(l[1].colour, rank_popup_t::kBlack);
  EXPECT_EQ(l[2].colour, rank_popup_t::kLost) << "part 1's rank 2 goes";
  EXPECT_EQ(l[3].text, "<Mind>|");
  EXPECT_EQ(l[4].colour, rank_popup_t::kBlack);
  EXPECT_EQ(l[5].colour, rank_popup_t::kGained);
  // The gap is extra height on the last line of part 1, not a line of its own; the popup's very
  // last line has none.
  EXPECT_EQ(popup.lines[2].height, popup.row_height + popup.font_size * 2 / 5);
  EXPECT_EQ(popup.lines[5].height, popup.row_height);
  // The popup's height has to include the gap, so it is checked against the sum of the line
  // heights.
  std::int32_t sum = 0;
  for (const auto& line : popup.lines) sum += line.height;
  EXPECT_EQ(popup.height, sum);
}

TEST_F(RankPopupTest, YourikiNumbersStopAtTheRankCount) {
  add_valet(kAlpha);
  rank_popup_t popup(1.0);
  popup.build_youriki(kAlpha, 0);
  const std::vector<shown_line_t> l = shown(popup);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].text, "0|[a0a0a0]Glow");
  EXPECT_EQ(l[2].text, "30|[a0a0a0]Blaze");
  // Config entry 187 sets the rank count to 2. The tables are unloaded so that the new value is
  // read: number 2 still has its text and number 3 becomes empty.
  test_support::put_config(youkon_config({{187, 2}}));
  ostrel::fld_base_t::unload_all();
  EXPECT_TRUE(ostrel::camp::youriki_number_cell(3).text.empty()) << "beyond the rank count";
  EXPECT_EQ(std::string(ostrel::camp::youriki_number_cell(2).text.view()), "20");
}

TEST_F(RankPopupTest, AGainShowsTheNewRanksSkillsInBlue) {
  add_valet(kAlpha);
  rank_popup_t popup(1.0);
  popup.build_youriki(kAlpha, 1);
  const std::vector<shown_line_t> l = shown(popup);
  ASSERT_EQ(l.size(), 3u);
  // Compared with the same popup at a change of 0, Glow turns from grey to blue, while Blaze, not
  // reached by a gain of 1, keeps grey.
  EXPECT_EQ(l[1].text, "0|[3f7fff]Glow");
  EXPECT_EQ(l[2].text, "30|[a0a0a0][a0a0a0]Blaze");
}

TEST_F(RankPopupTest, ReleasingTheTokenRemovesTheBalloon) {
  parts(kAlpha, 0, 4, 0);
  d3d_test::PictureFiles files;
  // Gives the balloon a picture to load, so the test does not depend on an installed file.
  files.Png("bmp\\balloon.png", 64, 64, 0xFFFFFFFF);
  // Counted relative to what is there, as the list is shared and need not start empty.
  const std::size_t before = CBalloon::List().size();
  std::shared_ptr<void> token = ostrel::camp::show_youkon_ranks(kAlpha, 2, nullptr, 0);
  ASSERT_TRUE(token);
  EXPECT_EQ(CBalloon::List().size(), before + 1);
  EXPECT_EQ(CBalloon::List().back()->noTail, 1);
  token.reset();
  EXPECT_EQ(CBalloon::List().size(), before);
  EXPECT_FALSE(ostrel::camp::show_youriki_ranks(kBeta, 0)) << "no record, nothing shown";
}

TEST_F(RankPopupTest, ThePlaceIsFixedAtTheFirstUse) {
  parts(kAlpha, 0, 4, 0);
  // The places and the screen metrics outlive a test, so both are reset to make the next call the
  // first use.
  ostrel::camp::popup_places() = {};
  ui::ScreenMetrics() = ui::screen_metrics_t{};
  // The returned token is dropped at once, so the balloon goes while the place it computed stays.
  ostrel::camp::show_youkon_ranks(kAlpha, 2, nullptr, 0);
  EXPECT_EQ(ostrel::camp::popup_places().youkon_x, 192);
  EXPECT_EQ(ostrel::camp::popup_places().youkon_y, 360);
  ui::ScreenMetrics().screen_scale = 1.5;
  ostrel::camp::show_youkon_ranks(kAlpha, 2, nullptr, 0);
  EXPECT_EQ(ostrel::camp::popup_places().youkon_x, 192) << "a display switch does not move it";
  // Puts the shared metrics back, or the scale of 1.5 would leak into later tests.
  ui::ScreenMetrics() = ui::screen_metrics_t{};
}

}  // namespace
}  // namespace valets_test
