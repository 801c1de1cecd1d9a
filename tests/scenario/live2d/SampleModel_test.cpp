// The sample game's model "sora" as its script makes it: it loads whole,
// idles, nods with its other arm raised, and smiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/live2d/cubism_model.h"
#include "host/live2d/cubism_pose.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/LAppModel.h"
#include "scenario/live2d/Live2DContext.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

TEST(SampleModel, LoadsIdlesNodsAndSmiles) {
  // The roots are declared first and so destroyed last; the generated files stay in place while
  // the model is in use.
  test_support::temp_roots_t roots;
  const std::string out = roots.root(host::fs::folder_t::data) + "live2d";
  const std::string command =
      std::string(test_support::python) + " " + test_support::source_dir + "/scripts/make_sample_live2d.py " + out;
  // The script has to finish before the load below, which reads the files it wrote under the data
  // root's live2d folder.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Capturing begins before the start-up, so the checks at the end cover start-up, loading and
  // every frame.
  test_support::log_capture_t log;
  Live2DStartUp();
  // There is no delete here: a model that has loaded belongs to the manager.
  auto* model = new LAppModel();
  ASSERT_TRUE(model->LoadFromSettings("live2d\\sora\\sora.model3.json", 1));
  EXPECT_NE(model->GetPose(), nullptr);
  EXPECT_NE(model->GetPhysics(), nullptr);
  EXPECT_NE(model->GetModel(), nullptr);
  EXPECT_EQ(model->GetMotionMemo("Nod"), "nods once");
  EXPECT_GT(model->PlayMotionGroup("Idle", LAppModel::kLoopOrdered), 0);
  model->SetExpression("smile");
  LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
  // 120 steps of 1/60 s make two seconds, enough for the arms to reach exactly 1 and 0 and the
  // smile to pass 0.9.
  for (int i = 0; i < 120; ++i) manager->UpdateAll(1.0 / 60.0);
  auto* ids = Live2D::Cubism::Framework::CubismFramework::GetIdManager();
  Live2D::Cubism::Framework::CubismModel* parts = model->GetModel();
  EXPECT_EQ(parts->GetPartOpacity(ids->GetId("PartArmA")), 1.0f);
  EXPECT_EQ(parts->GetPartOpacity(ids->GetId("PartArmB")), 0.0f);
  EXPECT_GT(parts->GetParameterValue(ids->GetId("ParamEyeLSmile")), 0.9f);
  model->PlayMotionGroup("Nod", LAppModel::kPlayOnce);
  EXPECT_EQ(model->GetCurrentGroup(), "Nod");
  // One second in, the arms have swapped completely, and the hand shows along with arm B.
  for (int i = 0; i < 60; ++i) manager->UpdateAll(1.0 / 60.0);
  EXPECT_EQ(parts->GetPartOpacity(ids->GetId("PartArmB")), 1.0f);
  EXPECT_EQ(parts->GetPartOpacity(ids->GetId("PartHandB")), 1.0f);
  EXPECT_EQ(parts->GetPartOpacity(ids->GetId("PartArmA")), 0.0f);
  // Two more seconds outlast the single nod, after which Idle is current again without another
  // call.
  for (int i = 0; i < 120; ++i) manager->UpdateAll(1.0 / 60.0);
  EXPECT_EQ(model->GetCurrentGroup(), "Idle");
  // Shutting down before the log is read includes its messages too; the model and its ids are not
  // used after this.
  Live2DShutdown();
  // The texture had no device to go to; nothing else went wrong.
  EXPECT_EQ(log.text().find("not parse"), std::string::npos);
  EXPECT_EQ(log.text().find("missing"), std::string::npos);
  EXPECT_EQ(log.text().find("[CSM]"), std::string::npos);
}

}  // namespace
