// A playing model's step: chaining of the idle and next groups with
// "JumpIndex" and "EndDelay", the eye blink between motions, the lip-sync
// windows, the gaze and the pose.
#include "scenario/live2d/LAppModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/live2d/EyeBlinkEx.h"
#include "tests/scenario/live2d/live2d_fixture.h"

namespace {

using live2d_test::Live2DTest;

// The (group, index) of each motion start while running for `seconds`.
std::vector<std::string> Starts(LAppModel* model, double seconds) {
  std::vector<std::string> out;
  std::string last;
  for (double t = 0; t < seconds; t += 0.125) {
    LAppLive2DManager::GetInstance()->UpdateAll(0.125);
    const std::string now = model->GetCurrentGroup() + std::to_string(model->GetCurrentIndex());
    if (now != last) out.push_back(now);
    last = now;
  }
  return out;
}

TEST_F(Live2DTest, TheIdleGroupLoopsInOrderAndFollowsJumpIndexAfterItsDelay) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  // Each motion lasts 1 s and the next starts a step after its end.
  EXPECT_EQ(Starts(model, 4.5), (std::vector<std::string>{"Idle0", "Idle1", "Idle2", "Idle3"}));
  // Entry 3 ends and holds for 2 s ("EndDelay"), eyes blinking at the
  // levels the motion left, then jumps to entry 1 at priority 1.
  while (!model->IsMotionFinished()) Run(0.125);
  const float held = model->GetUserTime();
  EXPECT_TRUE(model->GetEyeBlink()->IsActive());
  EXPECT_EQ(model->GetEyeBlink()->GetOpenLevels(), (std::vector<float>{0.75f, 0.0f}));
  while (model->GetCurrentIndex() == 3 && model->GetUserTime() < held + 3.0f) Run(0.125);
  EXPECT_EQ(model->GetCurrentIndex(), 1);
  EXPECT_EQ(model->GetUserTime() - held, 2.0f);
  EXPECT_EQ(model->GetCurrentPriority(), 1);
  EXPECT_FALSE(model->GetEyeBlink()->IsActive());
}

TEST_F(Live2DTest, ANextGroupPlaysOnceThroughThenTheIdleGroupRestarts) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  Run(0.25);
  model->PlayMotionGroup("Talk", LAppModel::kPlayOnce);
  EXPECT_EQ(model->GetCurrentPriority(), 2);
  // Talk entry 1's "JumpIndex" 0 is not above it: the group runs on to 2.
  EXPECT_EQ(Starts(model, 3.6), (std::vector<std::string>{"Talk0", "Talk1", "Talk2", "Idle0"}));
  EXPECT_EQ(model->GetNextGroup(), "");
  EXPECT_EQ(model->GetCurrentPriority(), 1);
}

TEST_F(Live2DTest, RandomModesPickTheirMotionsFromTheRunTimesSequence) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopRandom);
  // The old C run-time's first draws from seed 1 are 41, 18467, 6334, 26500.
  EXPECT_EQ(model->GetCurrentIndex(), 41 % 4);
  Run(1.25);
  EXPECT_EQ(model->GetCurrentIndex(), 18467 % 4);
}

TEST_F(Live2DTest, LipIdsFollowTheLipValueInTheirTimeWindows) {
  struct Case {
    const char* group;
    float weightA, weightB;
    float firstWindow;
  } cases[] = {{"Sing", 0.5f, 1.0f, 1.0f}, {"Wave", 1.0f, 1.0f, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    LAppModel* model = Load();
    ASSERT_NE(model, nullptr);
    model->PlayMotionGroup(c.group, LAppModel::kLoopOrdered);
    EXPECT_TRUE(model->IsLipSync());
    model->SetLipValue(0.8f);
    Run(c.firstWindow - 0.25);
    EXPECT_FLOAT_EQ(Param(model, "ParamMouthA"), 0.8f * c.weightA);
    EXPECT_EQ(Param(model, "ParamMouthB"), 0.0f);
    Run(0.5);
    EXPECT_EQ(Param(model, "ParamMouthA"), 0.0f);
    EXPECT_FLOAT_EQ(Param(model, "ParamMouthB"), 0.8f * c.weightB);
    // A motion without "LipId" switches lip sync off.
    model->StartMotion("Idle", 0, 3);
    EXPECT_FALSE(model->IsLipSync());
    LAppLive2DManager::GetInstance()->ReleaseAllModels();
  }
}

TEST_F(Live2DTest, TheGazeCountsTheDragTargetUpToOne) {
  LAppModel* still = Load();
  LAppModel* looking = Load();
  ASSERT_TRUE(still && looking);
  still->PlayMotionGroup("Wave", LAppModel::kLoopOrdered);
  looking->PlayMotionGroup("Wave", LAppModel::kLoopOrdered);
  looking->SetDragging(2.0f, 0.0f);
  Run(2.0);
  EXPECT_EQ(Param(looking, "ParamEyeBallX"), 1.0f);
  EXPECT_NEAR(Param(looking, "ParamAngleX") - Param(still, "ParamAngleX"), 30.0f, 1e-4f);
  EXPECT_NEAR(Param(looking, "ParamBodyAngleX") - Param(still, "ParamBodyAngleX"), 10.0f, 1e-4f);
  EXPECT_EQ(Param(looking, "ParamAngleZ"), Param(still, "ParamAngleZ"));
}

TEST_F(Live2DTest, ThePoseShowsOneArmAndFadesOverToTheOther) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  Run(0.125);
  Live2D::Cubism::Framework::CubismModel* parts = model->GetModel();
  auto* ids = Live2D::Cubism::Framework::CubismFramework::GetIdManager();
  const auto armA = ids->GetId("PartArmA"), armB = ids->GetId("PartArmB"), handA = ids->GetId("PartHandA");
  EXPECT_EQ(parts->GetPartOpacity(armA), 1.0f);
  EXPECT_EQ(parts->GetPartOpacity(armB), 0.0f);
  EXPECT_EQ(parts->GetPartOpacity(handA), 1.0f);
  // Raising the other arm's parameter fades it in over 0.5 s; the first
  // never shows more than what the second leaves.
  parts->SetParameterValue(armA, 0.0f);
  parts->SetParameterValue(armB, 1.0f);
  parts->SaveParameters();
  Run(0.25);
  EXPECT_FLOAT_EQ(parts->GetPartOpacity(armB), 0.5f);
  EXPECT_LE(parts->GetPartOpacity(armA) + parts->GetPartOpacity(armB), 1.0f);
  EXPECT_EQ(parts->GetPartOpacity(handA), parts->GetPartOpacity(armA));
  Run(0.5);
  EXPECT_EQ(parts->GetPartOpacity(armB), 1.0f);
  EXPECT_EQ(parts->GetPartOpacity(armA), 0.0f);
}

}  // namespace
