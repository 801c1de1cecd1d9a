/*
 * Checks the articulated player on its own, without the puppet part: its clock and end, name
 * lookup, bounds, part order and placement under a camera. A test writes a project, creates the
 * player from it by name, starts an animation with SetTime or the first Update, and reads the
 * player's public fields. SetTime puts an animation at a given time and Update moves it on by a
 * step, calling endCallback when the end is crossed. Tests that change the rotation or its pivot
 * by hand also set transformDirty, so that the next GetBounds works from the new values.
 */
#include "puppet/articulated/articulated.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "puppet/articulated/project_cache.h"
#include "tests/puppet/articulated/articulated_fixture.h"

namespace {

using namespace articulated_test;
using articulated::CArticulated;
using articulated::SAnimeRef;

class ArticulatedPlayer : public d3d_test::DeviceTest {
 protected:
  // The same name serves both sides: the fixture writes it below the articulated folder with its
  // extension, and Create takes it bare.
  std::shared_ptr<CArticulated> make(const project_t& p, const char* name = "fig") {
    write_project(files_, name, p);
    auto player = CArticulated::Create(name);
    EXPECT_TRUE(player);
    return player;
  }
  // A player of one animation of the frames at the rate.
  std::shared_ptr<CArticulated> timed(int frames, int fps) { return make(one_part(frames, fps)); }
  d3d_test::PictureFiles files_;
};

TEST_F(ArticulatedPlayer, ANewPlayerStartsItsFirstAnimationLoopingAtItsFirstUpdate) {
  auto p = timed(10, 10);
  EXPECT_TRUE(p->pendingStart);
  EXPECT_FALSE(p->playing);
  // The first update both starts the animation and moves it: 0.25 s at 10 frames a second is 2.5
  // frames, so frame 2 shows.
  p->Update(0.25);
  EXPECT_TRUE(p->playing);
  EXPECT_TRUE(p->loop);
  EXPECT_DOUBLE_EQ(0.25, p->time);
  EXPECT_EQ(2, p->frame);
  EXPECT_DOUBLE_EQ(1.0, p->length);
}

TEST_F(ArticulatedPlayer, AnAnimationOfNoFramesHasTheSmallestNormalLengthAndEndsAtTheFirstStep) {
  for (int fps : {10, 0, -5}) {
    SCOPED_TRACE(fps);
    // Adding 10 keeps the number from going negative and gives each rate its own project name:
    // fig20, fig10 and fig5.
    auto p = make(one_part(0, fps), ("fig" + std::to_string(fps + 10)).c_str());
    ASSERT_TRUE(p->SetTime(p->Anime(), false, 0.0));
    // This is DBL_MIN. A length above 0 keeps a division by it defined, even for a rate of 0 or
    // less; the NaN check below guards the same point.
    EXPECT_EQ(2.2250738585072014e-308, p->length);
    EXPECT_EQ(0, p->lastFrame);
    EXPECT_TRUE(p->playing);
    p->Update(1.0 / 60);
    EXPECT_FALSE(p->playing);
    EXPECT_EQ(0, p->frame);
    EXPECT_LT(p->time, p->length);
    EXPECT_FALSE(std::isnan(p->time));
  }
}

TEST_F(ArticulatedPlayer, AStartAtOrPastTheEndWithoutLoopingShowsTheLastFrame) {
  auto p = timed(10, 10);
  // The start at 3 s is cut to the length of 1 s and to the last frame, 9. With looping, whole
  // rounds drop out instead, and 3.25 s becomes 0.25 s.
  ASSERT_TRUE(p->SetTime(p->Anime(), false, 3.0));
  EXPECT_FALSE(p->playing);
  EXPECT_EQ(1.0, p->time);
  EXPECT_EQ(9, p->frame);
  ASSERT_TRUE(p->SetTime(p->Anime(), true, 3.25));
  EXPECT_TRUE(p->playing);
  EXPECT_DOUBLE_EQ(0.25, p->time);
  // An invalid reference changes nothing but the pending start.
  EXPECT_FALSE(p->SetTime({}, false, 0.0));
  EXPECT_TRUE(p->playing);
}

TEST_F(ArticulatedPlayer, ALoopAtNineTenthsAdvancedAQuarterShowsFifteenHundredths) {
  auto p = timed(10, 10);
  ASSERT_TRUE(p->SetTime(p->Anime(), true, 0.9));
  // 0.9 + 0.25 is 1.15; one whole round drops out and 0.15 s remains, which is frame 1.
  p->Update(0.25);
  EXPECT_NEAR(0.15, p->time, 1e-12);
  EXPECT_EQ(1, p->frame);
  EXPECT_TRUE(p->playing);
}

TEST_F(ArticulatedPlayer, WithAnEndCallbackLongStepsAreCutSoTheCallbackSeesTheEndWhereItFalls) {
  auto p = timed(3, 20);  // 0.15 s
  std::vector<double> seen;
  // The callback gets the time by which the step overshot the end and restarts from there, so no
  // time is lost between rounds.
  p->endCallback = [&seen](const std::shared_ptr<CArticulated>& player, double t) {
    seen.push_back(t);
    player->SetTime(player->Anime(), false, t);
  };
  ASSERT_TRUE(p->SetTime(p->Anime(), false, 0.0));
  p->Update(0.25);
  // Sub-steps 1/15, 1/15, 1/15 and 0.05: the third crosses the end 0.05 past
  // it, and the restarted animation takes the last 0.05.
  ASSERT_EQ(1u, seen.size());
  EXPECT_NEAR(0.05, seen[0], 1e-12);
  // The restart at 0.05 plus the last sub-step of 0.05.
  EXPECT_NEAR(0.1, p->time, 1e-12);
  EXPECT_TRUE(p->playing);

  // Without the callback the whole step is one advance to the end.
  p->endCallback = nullptr;
  ASSERT_TRUE(p->SetTime(p->Anime(), false, 0.0));
  p->Update(0.25);
  EXPECT_FALSE(p->playing);
  // An end reached by Update leaves the time just below the length, while a SetTime past the end
  // sets it equal to the length.
  EXPECT_LT(p->time, 0.15);
  EXPECT_EQ(2, p->frame);

  // A callback that does not restart ends the cutting at once.
  int calls = 0;
  p->endCallback = [&calls](const std::shared_ptr<CArticulated>&, double) { ++calls; };
  ASSERT_TRUE(p->SetTime(p->Anime(), false, 0.0));
  // Five seconds would make 75 sub-steps of 1/15 s. The one call shows that nothing is reported
  // again once playing has ended.
  p->Update(5.0);
  EXPECT_EQ(1, calls);
}

TEST_F(ArticulatedPlayer, APlayerWhoseCallbackLetsItGoIsDestroyedAsTheUpdateReturns) {
  auto p = timed(1, 10);
  std::weak_ptr<CArticulated> watch = p;
  // The callback holds a pointer to the owner, not a copy of it: a shared pointer kept inside the
  // player's own callback would keep the player alive for good.
  std::shared_ptr<CArticulated>* owner = &p;
  p->endCallback = [owner](const std::shared_ptr<CArticulated>&, double) { owner->reset(); };
  ASSERT_TRUE(p->SetTime(p->Anime(), false, 0.0));
  // The owner is emptied in the middle of the call, so Update is called through a raw pointer. The
  // player has to last until Update returns and be gone right after.
  CArticulated* raw = p.get();
  raw->Update(0.5);
  EXPECT_TRUE(watch.expired());
}

TEST_F(ArticulatedPlayer, NamesFindTheCurrentPackFirstThenAPackOfTheNameThenOthers) {
  project_t p = one_part();
  const anime_t a{"a", 10, 10, {}};
  auto named = [&a](const char* n) {
    anime_t copy = a;
    copy.name = n;
    return copy;
  };
  // The first pack, "main", is the current one. Names are repeated on purpose: "run" is an
  // animation there and also a pack, and "solo" is a pack and also an animation of "other".
  p.packs = {{"main", {{"body", 0, -1}}, {}, {named("walk"), named("run")}},
             {"run", {{"body", 0, -1}}, {}, {named("x")}},
             {"solo", {{"body", 0, -1}}, {}, {named("only")}},
             {"other", {{"body", 0, -1}}, {}, {named("walk"), named("jump"), named("solo")}}};
  auto player = make(p);
  const auto& packs = player->project->animeList;
  // An animation of -1 stands for a pack that was found without the animation asked for.
  const auto ref = [&packs](int pack, int anime) {
    return SAnimeRef{packs[pack].get(), anime < 0 ? nullptr : &packs[pack]->animeList[anime]};
  };
  // "RUN" takes main's animation before the pack "run"; "Solo" takes the first animation of that
  // pack before the animation in "other". "MAIN:jump" does not go on to the other packs and
  // returns main alone, while an unknown pack gives an empty reference.
  const struct {
    const char* name;
    SAnimeRef expected;
  } cases[] = {
      {"walk", ref(0, 0)},   {"RUN", ref(0, 1)},    {"Solo", ref(2, 0)},  {"jump", ref(3, 1)},
      {"other:walk", ref(3, 0)}, {"MAIN:jump", ref(0, -1)}, {"nowhere:walk", {}}, {"nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, player->FindAnime(c.name));
  }
}

TEST_F(ArticulatedPlayer, BoundsOfAHiddenPlayerOrOneOutsideTheDepthRangeAreItsPosition) {
  auto p = timed(10, 10);
  // A step of 0 starts the pending animation without moving it, so there are parts to measure.
  p->Update(0.0);
  p->position = D3DXVECTOR3(100.25f, 50.75f, 0.5f);
  p->transformDirty = true;
  const articulated::SBounds drawn = p->GetBounds(nullptr, {});
  // The 16-pixel cell is centred on the position, and its edges come out as the floor plus one
  // half: 100.25 - 8 = 92.25 gives 92.5, and 50.75 - 8 = 42.75 gives 42.5.
  EXPECT_EQ(92.5f, drawn.left);
  EXPECT_EQ(42.5f, drawn.top);
  EXPECT_EQ(108.5f, drawn.right);
  EXPECT_EQ(58.5f, drawn.bottom);
  p->visible = false;
  articulated::SBounds b = p->GetBounds(nullptr, {});
  // The hidden figure's position comes back exactly, without the half-pixel step.
  EXPECT_EQ(100.25f, b.left);
  EXPECT_EQ(50.75f, b.bottom);
  p->visible = true;
  p->position.z = 1.5f;
  b = p->GetBounds(nullptr, {});
  EXPECT_EQ(100.25f, b.right);
  EXPECT_EQ(50.75f, b.top);
  // A filter without the part's mode keeps only the position.
  p->position.z = 0.5f;
  const std::int32_t adds[] = {2};
  b = p->GetBounds(nullptr, adds);
  // Unlike for the hidden player, the position is rounded here as well: 100.25 gives 100.5 and
  // 50.75 gives 50.5.
  EXPECT_EQ(100.5f, b.left);
  EXPECT_EQ(50.5f, b.bottom);
}

TEST_F(ArticulatedPlayer, ARotationWithANaNPivotTurnsAboutHalfTheFigureHeight) {
  auto p = timed(10, 10);
  p->Update(0.0);
  p->position = D3DXVECTOR3(100.0f, 100.0f, 0.5f);
  // Half a turn about the origin lays the centred square on itself, so its top stays near 100 - 8
  // = 92.
  p->rotation = std::numbers::pi_v<float>;
  p->transformDirty = true;
  const articulated::SBounds about_origin = p->GetBounds(nullptr, {});
  EXPECT_NEAR(92.5f, about_origin.top, 1.0f);
  p->pivotHeight = std::numeric_limits<float>::quiet_NaN();
  p->transformDirty = true;
  const articulated::SBounds about_middle = p->GetBounds(nullptr, {});
  // The 16-pixel figure turned half round about the point 8 pixels above
  // its origin: 16 pixels higher.
  EXPECT_NEAR(76.5f, about_middle.top, 1.0f);
  EXPECT_NEAR(92.5f, about_middle.bottom, 1.0f);
  EXPECT_NEAR(about_origin.left, about_middle.left, 1.0f);
  // GetBounds has rebuilt the transform and cleared the flag.
  EXPECT_FALSE(p->transformDirty);
  p->Update(0.05);
  EXPECT_TRUE(p->transformDirty) << "the centre follows the running animation";
}

TEST_F(ArticulatedPlayer, ACycleAmongTheParentsEndsTheOrderingAndThosePartsGetNoState) {
  project_t p = one_part();
  pack_t& pack = p.packs[0];
  // "a" and "b" are each other's parent, so neither ever reaches a root, while "child" hangs on
  // "body".
  pack.parts = {{"a", 0, 1}, {"b", 1, 0}, {"body", 2, -1}, {"child", 3, 2}};
  // The child is listed before its parent so that the order has to be worked out. The braces copy
  // the body's keys before the assignment replaces the list they come from.
  pack.animes[0].parts = {{"child", {}}, {"a", {}}, {"b", {}}, pack.animes[0].parts[0]};
  auto player = make(p);
  ASSERT_TRUE(player->SetTime(player->Anime(), true, 0.0));
  ASSERT_EQ(2u, player->parts.size());
  EXPECT_EQ("body", player->parts[0].part->name) << "parents first";
  EXPECT_EQ("child", player->parts[1].part->name);
  // The link points into the same vector, to the parent's state, not to a copy.
  EXPECT_EQ(&player->parts[0], player->parts[1].parentState);
}

TEST_F(ArticulatedPlayer, ThreeDPlacementScalesSixtyFourPixelsToTheSizeAtTheAnchor) {
  // A camera 10 units behind the origin looking along +z.
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  ASSERT_EQ(S_OK, app_->SetLookAt(&eye, &at, &up));
  ASSERT_EQ(S_OK, app_->SetPerspective(std::numbers::pi_v<float> / 2, 1280.0f / 720.0f, 1.0f, 100.0f));
  articulated::CCameraSnapshot camera;
  // Taken after both camera calls, as the snapshot is meant to hold the view and the projection
  // set above.
  camera.Capture();
  auto p = timed(10, 10);
  // The result tells whether the anchor moved, so the same point gives false, yet the call still
  // switches to 3D.
  EXPECT_FALSE(p->SetAnchor3D(0, 0, 0)) << "the anchor starts at the origin";
  EXPECT_TRUE(p->mode3D);
  EXPECT_TRUE(p->SetAnchor3D(0, 1, 0));
  EXPECT_TRUE(p->SetAnchor3D(0, 0, 0));
  EXPECT_TRUE(p->SetSize3D(2, 2));
  p->Place3D(camera);
  EXPECT_NEAR(640.0f, p->position.x, 1e-3f);
  EXPECT_NEAR(360.0f, p->position.y, 1e-3f);
  // 720 pixels span 20 units at distance 10: 64 pixels are 16/9 units.
  EXPECT_NEAR(2.0f / (64.0f * 20.0f / 720.0f), p->scale.y, 1e-3f);
  EXPECT_NEAR(p->scale.y, p->scale.x, 1e-3f);
  EXPECT_TRUE(p->transformDirty);
}

}  // namespace
