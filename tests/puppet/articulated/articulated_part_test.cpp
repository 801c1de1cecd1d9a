/*
 * Checks the puppet part that plays articulated projects: finding motions by name and direction,
 * counting rounds, placing the figure and drawing it by pass. The tests write a small project,
 * make the part from it, drive it with play, advance and place, and compare the part's own state
 * with that of the player behind current(). A host puppet supplies the view and parameters that
 * making, placing and drawing need, so it has to exist before the part. Starting a motion and
 * choosing its direction image are separate steps: a changed facing shows after the next place.
 */
#include "puppet/articulated/articulated_part.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <numbers>

#include "bench/recording_device.h"
#include "core/nodes.h"
#include "puppet/puppet.h"
#include "tests/puppet/articulated/articulated_fixture.h"

namespace {

using namespace articulated_test;
using ostrel::basic_string_t;
using ostrel::puppet::articulated_t;

// The part's facing is in radians; tests multiply degrees by this.
constexpr float kArticulatedDegree = std::numbers::pi_v<float> / 180.0f;

// A project whose animations are the names at the frame counts (10 frames a second).
project_t motions(const std::vector<std::pair<std::string, int>>& names) {
  // Each animation is a copy of one_part's, so they all show the same body and differ in name and
  // length alone: 5 frames last 0.5 s, 30 frames 3 s.
  project_t p = one_part();
  // Copied before the list is cleared, as a reference into it would dangle.
  anime_t base = p.packs[0].animes[0];
  p.packs[0].animes.clear();
  for (const auto& [name, frames] : names) {
    anime_t a = base;
    a.name = name;
    a.frames = frames;
    p.packs[0].animes.push_back(a);
  }
  return p;
}

class ArticulatedPart : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A puppet of an inert part, to hand the part as its view and params.
    host_ = ostrel::puppet::puppet_t::make(nullptr, nullptr, 'z', 1.0f, basic_string_t("none"), false, true);
  }
  void TearDown() override {
    // Released before the base class takes the device down; left to the destructor, the puppet
    // would outlive it.
    host_.reset();
    DeviceTest::TearDown();
  }
  // The project is written as "unit/ch" and asked for as "UNIT\\CH", so each part made here also
  // relies on the lookup accepting the other case and separator.
  std::unique_ptr<ostrel::puppet::holder_t> make(const project_t& p, int suffix = 0) {
    write_project(files_, "unit/ch", p);
    return ostrel::puppet::make_holder('A', basic_string_t("UNIT\\CH"), false, 0, suffix, **host_);
  }
  static articulated_t& part(const std::unique_ptr<ostrel::puppet::holder_t>& h) {
    // A cast to a reference throws when the holder is of another type, which fails the test
    // instead of handing on a null pointer.
    return dynamic_cast<articulated_t&>(*h);
  }
  // The top byte of the colour is the opacity, so 0x00FFFFFF places a fully transparent figure.
  void place(articulated_t& a, std::uint32_t colour = 0xFFFFFFFF) {
    a.place(**host_, D3DXVECTOR3(0, 0, 0), 1.0f, 1.0f, D3DXVECTOR3(0, 0, 0), colour);
  }
  // Plays "STAND" under a camera 10 units in front of the origin and places
  // the part there, in the middle of the screen.
  void play_in_view(articulated_t& a) {
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_TRUE(a.play_loop(basic_string_t("STAND"), false));
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    app_->SetLookAt(&eye, &at, &up);
    app_->SetPerspective(std::numbers::pi_v<float> / 2, 1280.0f / 720.0f, 1.0f, 100.0f);
    place(a);
  }
  d3d_test::PictureFiles files_;
  std::shared_ptr<ostrel::puppet::puppet_t> host_;
};

TEST_F(ArticulatedPart, TheKindLetterAMakesAnArticulatedPartAndAMissingFileAnInertOne) {
  auto h = make(motions({{"STAND", 10}}), 1);
  articulated_t& a = part(h);
  ASSERT_NE(nullptr, a.current());
  EXPECT_FALSE(a.current()->visible);
  EXPECT_EQ(1, a.suffix_index());
  ostrel::puppet::holder_t::drawables_t list;
  a.share_drawables(list);
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(static_cast<void*>(a.current()), list[0].get()) << "the same player, not a copy";

  // A missing project still gives a holder of the same type, without a player.
  auto missing = ostrel::puppet::make_holder('A', basic_string_t("UNIT\\NONE"), false, 0, 0, **host_);
  articulated_t& inert = part(missing);
  EXPECT_EQ(nullptr, inert.current());
  EXPECT_FALSE(inert.play_loop(basic_string_t("STAND"), false));
  EXPECT_FALSE(inert.play_count(basic_string_t("STAND"), 0.0, 1));
  EXPECT_EQ(0.0, inert.motion_length(basic_string_t("STAND")));
  // These calls have no result to compare; they must simply return with no player there.
  inert.advance(0.1);
  place(inert);
  inert.stop();
}

TEST_F(ArticulatedPart, LengthsTryTheDirectionImagesOneToFourThenZero) {
  // "RUN" gives 3 s: RUN_1 is absent, and RUN_2 with 30 frames comes before RUN_3 and RUN_0.
  // "JUMP" has no direction image, so only the exact lookup finds its 4 s. BLINK_0 exists without
  // frames and gives DBL_MIN, which tells it from the 0 of an absent motion.
  auto h = make(motions({{"RUN_0", 5}, {"RUN_3", 20}, {"RUN_2", 30}, {"JUMP", 40}, {"BLINK_0", 0}}));
  articulated_t& a = part(h);
  EXPECT_DOUBLE_EQ(3.0, a.motion_length(basic_string_t("RUN")));
  EXPECT_DOUBLE_EQ(0.5, a.exact_motion_length(basic_string_t("run_0")));
  EXPECT_DOUBLE_EQ(4.0, a.exact_motion_length(basic_string_t("JUMP")));
  EXPECT_EQ(0.0, a.motion_length(basic_string_t("JUMP")));
  EXPECT_EQ(DBL_MIN, a.motion_length(basic_string_t("BLINK")));
}

TEST_F(ArticulatedPart, ACountedPlayRunsItsRoundsThenStops) {
  auto h = make(motions({{"STAND", 10}, {"HIT", 10}, {"NONE", 0}}));
  articulated_t& a = part(h);
  ASSERT_TRUE(a.play_count(basic_string_t("HIT"), 0.0, 2));
  EXPECT_TRUE(a.playing);
  // A round lasts 1 s, so 1.5 s is halfway through the second; the 0.6 s that follow pass the end
  // at 2 s.
  a.advance(1.5);
  EXPECT_TRUE(a.playing);
  EXPECT_NEAR(0.5, a.current()->time, 1e-9);
  a.advance(0.6);
  EXPECT_FALSE(a.playing);
  EXPECT_FALSE(a.current()->playing);
  EXPECT_FALSE(a.current()->endCallback);
  EXPECT_EQ(9, a.current()->frame);

  // From between one and two lengths: one round, from the rest.
  ASSERT_TRUE(a.play_count(basic_string_t("HIT"), 1.25, 2));
  EXPECT_NEAR(0.25, a.current()->time, 1e-12);
  // One of the two rounds is already used up, and 0.25 + 0.8 passes the end of the other.
  a.advance(0.8);
  EXPECT_FALSE(a.playing);

  // No frames: shown at its end at once, and the first advance ends it.
  ASSERT_TRUE(a.play_count(basic_string_t("NONE"), 0.0, 1));
  EXPECT_TRUE(a.playing);
  a.advance(1.0 / 60);
  EXPECT_FALSE(a.playing);

  // A count of 0 starts at the end and reports success.
  ASSERT_TRUE(a.play_count(basic_string_t("HIT"), 0.0, 0));
  a.advance(1.0 / 60);
  EXPECT_FALSE(a.playing);
  EXPECT_EQ(9, a.current()->frame);
  EXPECT_FALSE(a.play_count(basic_string_t("ABSENT"), 0.0, 1));
}

TEST_F(ArticulatedPart, StoppingDestroysTheCountingCallback) {
  auto h = make(motions({{"HIT", 10}}));
  articulated_t& a = part(h);
  ASSERT_TRUE(a.play_count(basic_string_t("HIT"), 0.0, 3));
  ASSERT_TRUE(a.current()->endCallback);
  a.stop();
  EXPECT_FALSE(a.current()->endCallback);
  EXPECT_FALSE(a.playing);
  // The player ending on its own later calls nothing of the part.
  a.current()->SetTime(a.current()->Anime(), false, 0.5);
  a.current()->Update(1.0);
  EXPECT_FALSE(a.playing);
  EXPECT_FALSE(a.current()->playing);
}

TEST_F(ArticulatedPart, ADirectionChangeKeepsTheCountingCallbackAndThePhase) {
  auto h = make(motions({{"HIT_1", 10}, {"HIT_3", 10}}));
  articulated_t& a = part(h);
  a.facing = 0.0f;
  ASSERT_TRUE(a.play_count(basic_string_t("HIT"), 0.0, 2));
  // Placing picks the direction image: facing 0 shows HIT_3 here, and the half turn below shows
  // HIT_1.
  place(a);
  EXPECT_EQ("HIT_3", a.current()->anime->name);
  a.advance(0.3);
  a.facing = 180.0f * kArticulatedDegree;
  place(a);
  EXPECT_EQ("HIT_1", a.current()->anime->name);
  EXPECT_EQ("HIT_1", a.animation().anime->name);
  EXPECT_NEAR(0.3, a.current()->time, 1e-9);
  EXPECT_TRUE(a.current()->endCallback);
  // The time goes from 0.3 to 1.3, past the first end at 1 s. Had the change of image dropped the
  // callback or the count, the part would have stopped here or run on after the next second.
  a.advance(1.0);
  EXPECT_TRUE(a.playing) << "the second round runs";
  EXPECT_EQ("HIT_1", a.current()->anime->name);
  a.advance(1.0);
  EXPECT_FALSE(a.playing);
}

TEST_F(ArticulatedPart, PlacementKeepsTheFigureHiddenAndTakesBoundsOnlyWhileShown) {
  auto h = make(motions({{"STAND", 10}}));
  articulated_t& a = part(h);
  play_in_view(a);
  EXPECT_FALSE(a.current()->visible);
  EXPECT_TRUE(a.current()->mode3D);
  EXPECT_LT(a.placement().left, a.placement().right);
  EXPECT_NEAR(640.0f, (a.placement().left + a.placement().right) / 2, 1.0f);
  // With opacity 0: the bounds of a hidden figure, its position.
  a.current()->position = D3DXVECTOR3(5, 6, 0.5f);
  place(a, 0x00FFFFFF);
  EXPECT_EQ(5.0f, a.placement().left);
  EXPECT_EQ(6.0f, a.placement().bottom);
  // The angle is the ground height; two NaNs are the same.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  a.place(**host_, D3DXVECTOR3(0, 0, 0), 1, 1, D3DXVECTOR3(0, 0, nan), 0);
  EXPECT_TRUE(a.current()->verticesDirty);
  // Cleared by hand so that the next place shows whether it sets the flag again. A plain
  // comparison would, as NaN never equals itself.
  a.current()->verticesDirty = false;
  a.place(**host_, D3DXVECTOR3(0, 0, 0), 1, 1, D3DXVECTOR3(0, 0, nan), 0);
  EXPECT_FALSE(a.current()->verticesDirty);
  a.place(**host_, D3DXVECTOR3(0, 0, 0), 1, 1, D3DXVECTOR3(0, 0, 2.0f), 0);
  EXPECT_TRUE(a.current()->verticesDirty);
  EXPECT_EQ(2.0f, a.current()->groundHeight);

  ostrel::render::pass_t pass;
  pass.pass = 1;
  a.render(pass, 255, **host_);
  EXPECT_FALSE(a.current()->visible) << "shown only while it draws";
}

TEST_F(ArticulatedPart, AnOverlayPartDrawsInPassOneOnlyInAnOverlayPass) {
  auto h = make(motions({{"STAND", 10}}));
  articulated_t& a = part(h);
  play_in_view(a);
  IDirect3DDevice9* real = app_->device;
  RecordingDevice recorder(real);
  // The recorder wraps the real device and is a local, so the real one has to be back in place
  // before the test ends.
  app_->device = &recorder;
  struct case_t {
    const char* name;
    bool overlay_part;
    bool overlay_pass;
    bool draws;
  };
  const case_t cases[] = {
      {"a plain part in a plain pass", false, false, true},
      {"a plain part in an overlay pass", false, true, true},
      {"an overlay part in a plain pass", true, false, false},
      {"an overlay part in an overlay pass", true, true, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    a.set_overlay(c.overlay_part);
    ostrel::render::pass_t pass;
    pass.pass = 1;
    pass.overlay = c.overlay_pass;
    // Starts the counts afresh, so a draw of an earlier case can't pass for one of this case.
    recorder.Restart();
    a.render(pass, 255, **host_);
    EXPECT_EQ(c.draws, recorder.Counts().draws > 0);
  }
  app_->device = real;
}

TEST_F(ArticulatedPart, APuppetOfKindAPlaysItsStandingMotionOnThePart) {
  // Nothing below asks for a motion: the puppet itself has to start STAND_0 rather than the
  // attack.
  write_project(files_, "unit/ch", motions({{"STAND_0", 10}, {"ATTACK0_0", 5}}));
  auto puppet = ostrel::puppet::puppet_t::make(nullptr, nullptr, 'A', 1.0f, basic_string_t("UNIT\\CH"), false, true);
  ASSERT_TRUE(puppet);
  auto* a = dynamic_cast<articulated_t*>((*puppet)->holder.get());
  ASSERT_NE(nullptr, a);
  ostrel::inputter::state_t step;
  step.dt = 0.1;
  step.process_enabled = true;
  (*puppet)->advance(step);
  EXPECT_TRUE(a->playing);
  ASSERT_NE(nullptr, a->current()->anime);
  EXPECT_EQ("STAND_0", a->current()->anime->name);
}

}  // namespace
