// The balloon viewer: the show token, the see-through requests and their
// shared alphas, and the entries shown newest first one step late.
#include "camp/viewers/balloon_viewer.h"

#include <gtest/gtest.h>

#include "camp/facilitator.h"
#include "core/draw_nodes.h"
#include "tests/camp/camp_test_fixture.h"
#include "ui/widget/balloon_box.h"

namespace camp_test {
namespace {

class BalloonViewerTest : public CampTest {
 protected:
  void SetUp() override {
    CampTest::SetUp();
    ASSERT_EQ(
        ostrel::camp::launch(std::make_shared<ostrel::data::io_t>(), std::make_shared<ostrel::camp::storage_t>()), 1);
    viewer = camp()->balloon_viewer;
    ASSERT_TRUE(viewer);
  }
  // Drives the viewer directly with one step of dt seconds. With running false the step is marked
  // as not processed, which holds the box's fade.
  void step(double dt, bool running = true) {
    ostrel::inputter::state_t state = ready_state();
    state.dt = dt;
    state.process_enabled = running;
    viewer->advance(state);
  }
  // The box has an alpha of its own for the see-through fade; the root's alpha shows or hides the
  // whole balloon.
  double box_alpha() const { return viewer->box->alpha(); }
  std::shared_ptr<ostrel::camp::balloon_viewer_t> viewer;
};

TEST_F(BalloonViewerTest, TheBalloonSitsAtTheBottomHiddenUntilShown) {
  ASSERT_TRUE(viewer->root->transform);
  EXPECT_EQ(viewer->root->transform->m[3][0], 192.0f);
  EXPECT_EQ(viewer->root->transform->m[3][1], 560.0f);
  EXPECT_EQ(viewer->root->alpha, 0.0);
  EXPECT_FALSE(viewer->outlined) << "the storage is no dungeon place";
  // Time alone does not bring the balloon up; that takes a token from show().
  step(0.1);
  EXPECT_EQ(viewer->root->alpha, 0.0);
}

TEST_F(BalloonViewerTest, ShowingTwiceKeepsOneTokenAndTheFade) {
  std::shared_ptr<void> shown = viewer->show();
  step(0.1);
  EXPECT_EQ(viewer->root->alpha, 1.0);
  EXPECT_EQ(viewer->show(), shown);
  EXPECT_FALSE(viewer->snap) << "the second show starts nothing anew";
  step(0.1);
  EXPECT_EQ(viewer->root->alpha, 1.0) << "an empty balloon stays shown";
  // This was the last reference, since the viewer does not keep the token alive itself. The
  // balloon hides at once, before another step runs.
  shown.reset();
  EXPECT_EQ(viewer->root->alpha, 0.0);
  step(0.1, false);
  EXPECT_EQ(viewer->root->alpha, 0.0);
}

TEST_F(BalloonViewerTest, SheerRequestsShareTheirAlphaAndTheBlur) {
  std::shared_ptr<void> shown = viewer->show();
  step(0.0);
  // A request holds two shared parts: first is the sheer, shared by requests of nearly equal
  // alpha, and second is the blur.
  auto first = viewer->sheer(false);
  auto second = viewer->sheer(false);
  EXPECT_EQ(first->first, second->first) << "within 0.01: one sheer";
  EXPECT_EQ(first->second, second->second);
  EXPECT_TRUE(viewer->box->backdrop());
  EXPECT_EQ(viewer->target_alpha, kSheerAlpha);
  {
    auto other = viewer->sheer(true);
    EXPECT_NE(other->first, first->first);
    EXPECT_EQ(other->second, first->second) << "one blur for every request";
    EXPECT_EQ(viewer->target_alpha, kSecondSheerAlpha);
  }
  EXPECT_EQ(viewer->target_alpha, kSheerAlpha) << "the older request holds again";
  step(1.0);
  EXPECT_EQ(box_alpha(), kSheerAlpha);
  // The second request still holds the shared sheer, so the target stays until that one goes too.
  first.reset();
  EXPECT_EQ(viewer->target_alpha, kSheerAlpha);
  second.reset();
  EXPECT_EQ(viewer->target_alpha, 1.0);
  EXPECT_FALSE(viewer->box->backdrop());
  step(0.1);
  EXPECT_DOUBLE_EQ(box_alpha(), kSheerAlpha + 0.2) << "2.0 a second";
  step(0.1, false);
  EXPECT_DOUBLE_EQ(box_alpha(), kSheerAlpha + 0.2) << "held while the step is not running";
  // A full second would move the alpha by 2.0, far past the target, so this checks the clamp.
  step(1.0);
  EXPECT_EQ(box_alpha(), 1.0) << "stops exactly at the target";
}

TEST_F(BalloonViewerTest, TheNewestLiveEntryIsShownOneStepAfterItChanged) {
  std::shared_ptr<void> shown = viewer->show();
  ostrel::camp::balloon_viewer_t::entry_handle_t older = viewer->begin_entry();
  // Adding a text returns the next free row: 0 + 4 = 4.
  EXPECT_EQ(viewer->add_text_left(older, 0, "older", false, false, 1.0), 4);
  step(0.02);
  EXPECT_TRUE(viewer->made.empty()) << "one step late";
  step(0.02);
  EXPECT_EQ(viewer->made.size(), 1u);

  ostrel::camp::balloon_viewer_t::entry_handle_t newer = viewer->begin_entry();
  const std::int32_t row = viewer->add_text_left(newer, 0, "newer", false, true, 1.0);
  // The right text and the line start on the row the left text returned, 4. With the left text
  // they make the three parts counted below.
  viewer->add_text_right(newer, row, "right", 80.0);
  viewer->add_under_line(newer, row, 2.0f, 1.0, 8.0);
  step(0.02);
  step(0.02);
  EXPECT_EQ(viewer->made.size(), 3u);
  // Releasing the token removes the entry, but the shown parts lag as they do for a new one: still
  // 3 after the first step, 1 after the second.
  newer.token.reset();
  step(0.02);
  EXPECT_EQ(viewer->made.size(), 3u);
  step(0.02);
  EXPECT_EQ(viewer->made.size(), 1u) << "the older entry comes back";
  older.token.reset();
  step(0.02);
  step(0.02);
  EXPECT_TRUE(viewer->made.empty());
  // Serial 0 stands for no entry shown, which is why the counter must skip it.
  EXPECT_EQ(viewer->shown_serial, 0);
  // The row comes back unchanged, 8 and not 12, so a caller can go on with it.
  EXPECT_EQ(viewer->add_text_left(ostrel::camp::balloon_viewer_t::entry_handle_t{}, 8, "none", false, false, 0.0), 8)
      << "a handle without parts takes nothing";
}

TEST_F(BalloonViewerTest, AnAreaViewAskingForItMakesTheBalloonSeeThroughWhileKept) {
  std::vector<std::shared_ptr<void>> keep;
  const auto area = std::make_shared<int>(1);
  // This request names an area but does not ask for see-through: a token is kept and the target
  // stays at 1. The next one asks for it and gets the second alpha.
  camp()->keep_view(keep, ostrel::camp::use_area_t{area, false});
  EXPECT_EQ(keep.size(), 1u);
  EXPECT_EQ(viewer->target_alpha, 1.0);
  camp()->keep_view(keep, ostrel::camp::use_area_t{nullptr, true});
  EXPECT_EQ(keep.size(), 2u);
  EXPECT_EQ(viewer->target_alpha, kSecondSheerAlpha);
  keep.clear();
  EXPECT_EQ(viewer->target_alpha, 1.0);
}

TEST_F(BalloonViewerTest, SerialsSkipZeroWhenTheCounterWraps) {
  // Counting on from -1 would give 0, so the entry gets 1.
  viewer->serial_counter = -1;
  const auto entry = viewer->begin_entry();
  (void)entry;
  EXPECT_EQ(viewer->entries.rbegin()->second.serial, 1);
  viewer->serial_counter = 2147483647;
  const auto next = viewer->begin_entry();
  (void)next;
  // The counter wraps from the highest value to the lowest, written as a subtraction because
  // 2147483648 does not fit 32 signed bits. The entry is still last in the container although its
  // serial is the smallest, so the order does not come from the serial.
  EXPECT_EQ(viewer->entries.rbegin()->second.serial, -2147483647 - 1);
}

}  // namespace
}  // namespace camp_test
