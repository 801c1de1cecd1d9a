// Loading a model, starting motions with their priorities and fades,
// expressions on their tracks, memos and copies.
#include "scenario/live2d/LAppModel.h"

#include <gtest/gtest.h>

#include "host/live2d/cubism_motion_queue.h"
#include "host/live2d/cubism_physics.h"
#include "host/live2d/cubism_pose.h"
#include "scenario/live2d/ModelSettingJsonEx.h"
#include "tests/scenario/live2d/live2d_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using live2d_test::Live2DTest;

TEST_F(Live2DTest, ALoadedModelJoinsTheManagerWithItsParts) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(LAppLive2DManager::GetInstance()->GetModels().size(), 1u);
  EXPECT_EQ(LAppLive2DManager::GetInstance()->GetModels()[0], model);
  EXPECT_NE(model->GetModel(), nullptr);
  EXPECT_NE(model->GetPose(), nullptr);
  EXPECT_NE(model->GetPhysics(), nullptr);
  EXPECT_NE(model->GetEyeBlink(), nullptr);
  EXPECT_NE(model->GetBreath(), nullptr);
  EXPECT_NE(model->GetRenderer(), nullptr);
  EXPECT_NE(model->GetExpressionMotion("smile"), nullptr);
  EXPECT_EQ(model->PreloadMotionGroup("Idle"), 4);
  EXPECT_NE(model->GetPreloadedMotion("Idle", 3), nullptr);
  // Nothing is drawn, so no hit area is ever hit.
  EXPECT_FALSE(model->HitTest("Head", 0, 0));
}

TEST_F(Live2DTest, SettingsThatDoNotLoadRefuseTheModelWhole) {
  test_support::log_capture_t log;
  ASSERT_TRUE(host::fs::replace_file(roots_.root(host::fs::folder_t::data) + "live2d/mira/broken.model3.json",
                                     "{\"FileReferences\": "));
  EXPECT_EQ(Load("live2d\\mira\\broken.model3.json"), nullptr);
  EXPECT_EQ(Load("live2d\\mira\\missing.model3.json"), nullptr);
  EXPECT_TRUE(LAppLive2DManager::GetInstance()->GetModels().empty());
  EXPECT_NE(log.text().find("the settings do not parse"), std::string::npos);
}

TEST_F(Live2DTest, SettingsNamingAFileOutsideTheModelsFolderAreRefused) {
  // Each kind of file the settings name, pointed outside the folder: the
  // model is refused with one line and nothing of it is read.
  const struct {
    const char* name;
    const char* references;
  } cases[] = {
      {"a texture", R"("Moc": "mira.moc3", "Textures": ["../../../x.png"])"},
      {"the model file", R"("Moc": "..\\mira.moc3")"},
      {"physics", R"("Physics": "/etc/passwd")"},
      {"pose", R"("Pose": "C:x.pose3.json")"},
      {"user data", R"("UserData": "sub/../../x.userdata3.json")"},
      {"an expression", R"("Expressions": [{"Name": "e", "File": "../e.exp3.json"}])"},
      {"a motion", R"("Motions": {"Idle": [{"File": "ok.motion3.json"}, {"File": "../../m.motion3.json"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    ASSERT_TRUE(host::fs::replace_file(roots_.root(host::fs::folder_t::data) + "live2d/mira/out.model3.json",
                                       std::string("{\"FileReferences\": {") + c.references + "}}"));
    EXPECT_EQ(Load("live2d\\mira\\out.model3.json"), nullptr);
    EXPECT_TRUE(LAppLive2DManager::GetInstance()->GetModels().empty());
    const std::string text = log.text();
    const std::size_t first = text.find("outside the model's folder");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("outside the model's folder", first + 1), std::string::npos);
  }
}

TEST_F(Live2DTest, AMissingModelFileIsLoggedAndLeavesNoParameters) {
  test_support::log_capture_t log;
  ASSERT_TRUE(host::fs::remove_file(roots_.root(host::fs::folder_t::data) + "live2d/mira/mira.moc3"));
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetModel(), nullptr);
  EXPECT_NE(log.text().find("the model file is missing"), std::string::npos);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  Run(1.0);  // steps without parameters
  EXPECT_FLOAT_EQ(model->GetUserTime(), 1.0f);
}

TEST_F(Live2DTest, AFreshStartUsesPriorityOneWithoutFadeIn) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  EXPECT_GT(model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered), 0);
  EXPECT_EQ(model->GetCurrentPriority(), 1);
  EXPECT_EQ(model->GetMotionManager()->GetCurrentPriority(), 1);
  EXPECT_EQ(model->GetPreloadedMotion("Idle", 0)->GetFadeInTime(), 0.0f);
  Run(0.125);
  EXPECT_EQ(Param(model, "ParamA"), 10.0f);
  // An explicit priority that is not above the current one is refused.
  EXPECT_EQ(model->StartMotion("Talk", 0, 1), Live2D::Cubism::Framework::InvalidMotionQueueEntryHandleValue);
  EXPECT_EQ(model->GetCurrentGroup(), "Idle");
  // A group without motions answers 0 and starts nothing.
  test_support::log_capture_t log;
  EXPECT_EQ(model->StartMotion("Empty", 0, 2), 0);
  EXPECT_NE(log.text().find("[APP]motion[Empty] is null "), std::string::npos);
  EXPECT_EQ(model->StartRandomMotion("Empty", 2), -1);
}

TEST_F(Live2DTest, TheSameMotionAfterItsEndStartsWithoutFades) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Solo", LAppModel::kLoopOrdered);
  Live2D::Cubism::Framework::ACubismMotion* solo = model->GetPreloadedMotion("Solo", 0);
  EXPECT_EQ(solo->GetFadeOutTime(), 0.7f);
  // The one-second motion ends and the idle group starts it again.
  Run(1.5);
  EXPECT_EQ(model->GetCurrentIndex(), 0);
  EXPECT_EQ(solo->GetFadeInTime(), 0.0f);
  EXPECT_EQ(solo->GetFadeOutTime(), 0.0f);
}

TEST_F(Live2DTest, AFadeInTimeCrossFadesFromTheCurrentMotion) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  Run(0.25);
  EXPECT_EQ(Param(model, "ParamA"), 10.0f);
  EXPECT_EQ(model->PreloadMotionGroup("Wave"), 1);
  ASSERT_GT(model->StartMotion("Wave", 0, 2), 0);
  EXPECT_EQ(model->GetPreloadedMotion("Idle", 0)->GetFadeOutTime(), 0.5f);
  EXPECT_EQ(model->GetPreloadedMotion("Wave", 0)->GetFadeInTime(), 0.5f);
  // The wave starts on the next step. Each step blends over what the step
  // before left; with s = 0.5 - 0.5 cos(pi / 4), the eased weight an eighth
  // of a second into a half-second fade: the wave's first step gives
  // 10 + 40 s, the idle's fading step pulls that back to 10 + 40 s (1 - s)
  // = 15, and the wave at half weight makes 32.5. All of it at half a second.
  Run(0.125);
  EXPECT_EQ(Param(model, "ParamA"), 10.0f);
  Run(0.25);
  EXPECT_NEAR(Param(model, "ParamA"), 32.5f, 1e-4f);
  Run(0.25);
  EXPECT_FLOAT_EQ(Param(model, "ParamA"), 50.0f);
  EXPECT_EQ(model->GetBreathWeight(), 0.5f);
}

TEST_F(Live2DTest, ExpressionsPlayOnTheTracksTheirPartsNumberNames) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  model->SetExpression("smile");
  model->SetExpression("blush");
  Run(0.125);
  EXPECT_EQ(Param(model, "ParamSmile"), 1.0f);
  EXPECT_EQ(Param(model, "ParamBlush"), 1.0f);
  EXPECT_EQ(model->GetExpressionTrackNames(), (std::vector<std::string>{"smile", "blush"}));
  model->SetExpression("angry");
  Run(0.125);
  EXPECT_EQ(Param(model, "ParamSmile"), 0.0f);
  EXPECT_EQ(Param(model, "ParamAngry"), 1.0f);
  EXPECT_EQ(Param(model, "ParamBlush"), 1.0f);
  EXPECT_EQ(model->GetExpressionTrackNames(), (std::vector<std::string>{"angry", "blush"}));
  test_support::log_capture_t log;
  model->SetExpression("sulk");
  EXPECT_NE(log.text().find("[APP]expression[sulk] is null "), std::string::npos);
}

TEST_F(Live2DTest, MemosComeFromEntryZeroOfTheGroup) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetMotionMemo(nullptr), "");
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  EXPECT_EQ(model->GetMotionMemo(""), "idle memo");
  model->PlayMotionGroup("Talk", LAppModel::kPlayOnce);
  EXPECT_EQ(model->GetMotionMemo(nullptr), "talk memo");
  EXPECT_EQ(model->GetMotionMemo("Idle"), "idle memo");
  EXPECT_EQ(model->GetMotionMemo("Wave"), "");
}

TEST_F(Live2DTest, ACopyPlaysTheSameGroupAndExpressions) {
  LAppModel* model = Load();
  ASSERT_NE(model, nullptr);
  model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered);
  model->SetExpression("blush");
  model->SetGazeWeight(0.5f);
  model->positionX = 12.0f;
  model->SetOpacity(0.25f);
  auto* copy = new LAppModel();
  ASSERT_TRUE(model->CopyInto(copy));
  EXPECT_EQ(copy->GetIdleGroup(), "Idle");
  EXPECT_EQ(copy->GetLoopMode(), LAppModel::kLoopOrdered);
  EXPECT_TRUE(copy->IsInitialized());
  EXPECT_EQ(copy->GetGazeWeight(), 0.5f);
  EXPECT_EQ(copy->positionX, 12.0f);
  EXPECT_EQ(copy->GetOpacity(), 0.25f);
  EXPECT_EQ(copy->GetExpressionTrackNames(), (std::vector<std::string>{"", "blush"}));

  // A model that plays nothing gives a copy with a warning, and still true.
  LAppModel* quiet = Load();
  test_support::log_capture_t log;
  auto* second = new LAppModel();
  EXPECT_TRUE(quiet->CopyInto(second));
  EXPECT_NE(log.text().find("live2d\\mira\\mira.model3.json"), std::string::npos);
  EXPECT_TRUE(second->IsUpdating());
}

}  // namespace
