// The model manager: the release list, the clock's 2 ms steps and speeds,
// and the start-up, reset and shut-down around it.
#include "scenario/live2d/LAppLive2DManager.h"

#include <gtest/gtest.h>

#include "host/live2d/cubism_framework.h"
#include "scenario/layer/Timeline.h"
#include "scenario/ScenarioReset.h"
#include "tests/scenario/live2d/live2d_fixture.h"

namespace {

using live2d_test::Live2DTest;

// Counts the models deleted.
struct CountedModel : LAppModel {
  // The counter is a local of the test and the manager holds the model, so every counted model has
  // to be deleted before the test returns; a later destructor would write to a dead stack slot.
  explicit CountedModel(int* deleted) : deleted_(deleted) {}
  ~CountedModel() override { ++*deleted_; }
  int* deleted_;
};

// A released model leaves the model list at once but waits with a count of 2. The first pass must
// delete nothing and the second all three, so a pointer taken before the release stays usable for
// one more pass.
TEST_F(Live2DTest, ReleasedModelsGoOnTheSecondFollowingPass) {
  int deleted = 0;
  LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
  for (int i = 0; i < 3; ++i) manager->AddModel(new CountedModel(&deleted));
  manager->ReleaseAllModels();
  EXPECT_TRUE(manager->GetModels().empty());
  ASSERT_EQ(manager->GetReleaseList().size(), 3u);
  for (const auto& entry : manager->GetReleaseList()) {
    EXPECT_EQ(entry.count, 2);
    EXPECT_TRUE(entry.model->IsReleased());
  }
  manager->StepReleaseList();
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(manager->GetReleaseList().size(), 3u);
  manager->StepReleaseList();
  EXPECT_EQ(deleted, 3);
  EXPECT_TRUE(manager->GetReleaseList().empty());
}

// Two models wait on the release list and a third is still live when the shut-down comes, so a
// count of 3 shows that it empties both lists without waiting for any pass.
TEST_F(Live2DTest, ShutDownDeletesWaitingModelsAndEndsTheFramework) {
  int deleted = 0;
  LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
  manager->AddModel(new CountedModel(&deleted));
  manager->AddModel(new CountedModel(&deleted));
  manager->ReleaseAllModels();
  manager->AddModel(new CountedModel(&deleted));
  EXPECT_TRUE(Live2D::Cubism::Framework::CubismFramework::IsInitialized());
  Live2DShutdown();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(g_Live2DClock, nullptr);
  EXPECT_EQ(Live2DContext::Current(), nullptr);
  EXPECT_EQ(LAppLive2DManager::Current(), nullptr);
  EXPECT_FALSE(Live2D::Cubism::Framework::CubismFramework::IsStarted());
  // A second shut-down and a reset without Live2D change nothing.
  Live2DShutdown();
  // With no current manager the reset must return quietly; the next line checks that it does not
  // create one on the way.
  Live2DReset();
  EXPECT_EQ(LAppLive2DManager::Current(), nullptr);
  Live2DStartUp();  // for TearDown
}

TEST_F(Live2DTest, TheFullScenarioResetReleasesEveryModelAndRestartsTheClock) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  // Both values are moved off their defaults of 1 and 0 first, or the checks after the reset would
  // pass even if it left the clock alone.
  g_Live2DClock->speed = 3.0;
  g_Live2DClock->time = 0.001;
  Script::ClearScenarioScreen(true);
  EXPECT_EQ(g_Live2DClock->speed, 1.0);
  EXPECT_EQ(g_Live2DClock->time, 0.0);
  EXPECT_TRUE(LAppLive2DManager::GetInstance()->GetModels().empty());
  ASSERT_EQ(LAppLive2DManager::GetInstance()->GetReleaseList().size(), 1u);
  EXPECT_TRUE(model->IsReleased());
  // The renderer goes at the release itself, while the model object waits on the list; that is why
  // the old pointer can still be asked here.
  EXPECT_EQ(model->GetRenderer(), nullptr);
  // Clearing the screen alone keeps the models.
  LAppModel* kept = Load();
  Script::ClearScenarioScreen(false);
  EXPECT_EQ(LAppLive2DManager::GetInstance()->GetModels().size(), 1u);
  EXPECT_FALSE(kept->IsReleased());
}

// Frame times gather in the clock until they reach 2 ms. With frames of 1 ms the first only adds
// up, the second steps the model by 0.002, the third adds up again and the fourth brings it to
// 0.004.
TEST_F(Live2DTest, ModelsStepByAtLeastTwoMilliseconds) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
  const float expected[] = {0.0f, 0.002f, 0.002f, 0.004f};
  for (float after : expected) {
    manager->UpdateAll(0.001);
    EXPECT_FLOAT_EQ(model->GetUserTime(), after);
  }
  // A frame time of 0 does nothing at all.
  manager->UpdateAll(0.0);
  // The fourth frame used up the gathered time, so 0 here means that the empty frame added
  // nothing.
  EXPECT_EQ(g_Live2DClock->time, 0.0);
}

// A model's step is the frame time multiplied by the clock's speed and by its own. A zero in
// either stops it: with the clock at 2, one second gives b 1 x 2 x 1 = 2 s and a 1 x 2 x 0 = 0.
TEST_F(Live2DTest, SpeedsOfZeroStopTheClockOrOneModel) {
  LAppModel* a = Load();
  LAppModel* b = Load();
  ASSERT_TRUE(a && b);
  a->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  b->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  g_Live2DClock->speed = 0.0;
  Run(1.0);
  EXPECT_EQ(a->GetUserTime(), 0.0f);
  EXPECT_EQ(b->GetUserTime(), 0.0f);
  g_Live2DClock->speed = 2.0;
  a->SetSpeed(0.0);
  Run(1.0);
  EXPECT_EQ(a->GetUserTime(), 0.0f);
  EXPECT_FLOAT_EQ(b->GetUserTime(), 2.0f);
  // A speed whose step no float holds makes no step either.
  a->SetSpeed(1e300);
  // A quarter of a second at clock speed 2 would come to 5e299 s, far above the largest float of
  // about 3.4e38, so the step is dropped and the user time stays finite.
  Run(0.25);
  EXPECT_EQ(a->GetUserTime(), 0.0f);
}

// No call to the manager is made here: the timeline's own advance has to reach it, and at speed 1
// the model gains exactly the time passed in.
TEST_F(Live2DTest, TheTimelineStepAdvancesTheModels) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  Script::AdvanceTimelines(0.25);
  EXPECT_FLOAT_EQ(model->GetUserTime(), 0.25f);
}

// The two flags read the other way round from what one might expect: a loaded model that plays
// nothing reports IsUpdating, and its time stands still until a group starts and clears that flag.
TEST_F(Live2DTest, OnlyPlayingModelsUpdate) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->IsUpdating());
  EXPECT_FALSE(model->IsInitialized());
  Run(0.5);
  EXPECT_EQ(model->GetUserTime(), 0.0f);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  EXPECT_FALSE(model->IsUpdating());
  EXPECT_TRUE(model->IsInitialized());
  Run(0.5);
  EXPECT_FLOAT_EQ(model->GetUserTime(), 0.5f);
}

}  // namespace
