// The Live2D model files: a settings file (every file it names put through
// the inside-folder test), a motion, an expression, a pose or physics (the
// first byte chooses, the rest is the file). A damaged file
// must be refused cleanly or read with its defaults, and what is read must
// play on a model for a few steps without reading outside its data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/inside_name.h"
#include "host/live2d/cubism_expression_motion.h"
#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_model.h"
#include "host/live2d/cubism_motion.h"
#include "host/live2d/cubism_physics.h"
#include "host/live2d/cubism_pose.h"
#include "scenario/live2d/ModelSettingJsonEx.h"

namespace {

using namespace Live2D::Cubism::Framework;

// A name the settings give goes through the inside-folder test the loader
// refuses outside names with.
void CheckName(const char* name) {
  if (name) (void)ostrel::stays_inside_folder(name);
}

void ReadSettings(const std::uint8_t* bytes, csmSizeInt size) {
  ModelSettingJsonEx s(bytes, size);
  CheckName(s.GetModelFileName());
  (void)s.GetTextureDirectory();
  for (csmInt32 i = -1; i <= s.GetTextureCount(); ++i) CheckName(s.GetTextureFileName(i));
  for (csmInt32 i = -1; i <= s.GetHitAreasCount(); ++i) (void)s.GetHitAreaId(i), (void)s.GetHitAreaName(i);
  CheckName(s.GetPhysicsFileName()), CheckName(s.GetPoseFileName()), CheckName(s.GetUserDataFile());
  csmVector<CubismIdHandle> ids;
  csmVector<csmFloat32> numbers;
  for (csmInt32 i = -1; i <= s.GetExpressionCount(); ++i) {
    (void)s.GetExpressionName(i), CheckName(s.GetExpressionFileName(i)), (void)s.GetExpressionLipIds(i, ids);
    (void)s.GetExpressionEntry(i)["PartsNo"].ToInt(0);
  }
  for (csmInt32 g = -1; g <= s.GetMotionGroupCount(); ++g) {
    const char* group = s.GetMotionGroupName(g);
    for (csmInt32 i = -1; i <= s.GetMotionCount(group); ++i) {
      CheckName(s.GetMotionFileName(group, i)), CheckName(s.GetMotionSoundFileName(group, i));
      (void)s.GetMotionFadeInTimeValue(group, i), (void)s.GetMotionFadeOutTimeValue(group, i);
      (void)s.GetMotionJumpIndex(group, i), (void)s.GetMotionEndDelay(group, i);
      (void)s.GetMotionLipIds(group, i, ids), (void)s.GetMotionLipWeights(group, i, numbers);
      (void)s.GetMotionLipTimers(group, i, numbers);
      (void)s.GetMotionEntry(group, i)["Memo"].GetString();
    }
  }
  csmMap<csmString, csmFloat32> layout;
  (void)s.GetLayoutMap(layout);
  for (csmInt32 i = -1; i <= s.GetEyeBlinkParameterCount(); ++i) (void)s.GetEyeBlinkParameterId(i);
  for (csmInt32 i = -1; i <= s.GetLipSyncParameterCount(); ++i) (void)s.GetLipSyncParameterId(i);
}

// Plays a motion or an expression on a fresh model, huge steps included.
void Play(ACubismMotion* motion) {
  if (!motion) return;
  CubismModel model;
  CubismMotionManager manager;
  manager.StartMotionPriority(motion, true, 2);
  for (const float step : {0.0f, 0.016f, 0.5f, 3.0f, 1e6f}) {
    model.LoadParameters();
    manager.UpdateMotion(&model, step);
    model.SaveParameters();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const std::uint8_t* file = bytes + 1;
  const auto length = static_cast<csmSizeInt>(size - 1);
  switch (bytes[0] % 5) {
    case 0:
      ReadSettings(file, length);
      break;
    case 1: {
      CubismMotion* motion = CubismMotion::Create(file, length);
      if (motion) {
        motion->SetEffectIds({CubismFramework::GetIdManager()->GetId("ParamEyeLOpen")},
                             {CubismFramework::GetIdManager()->GetId("ParamMouthOpenY")});
        for (csmInt32 c = 0; c < motion->GetCurveCount(); ++c) (void)motion->EvaluateCurve(c, 0.5f);
        (void)motion->GetFiredEvent(-1.0f, 1e9f);
      }
      Play(motion);
      break;
    }
    case 2:
      Play(CubismExpressionMotion::Create(file, length));
      break;
    case 3: {
      CubismPose* pose = CubismPose::Create(file, length);
      if (pose) {
        CubismModel model;
        for (const float step : {0.0f, 0.1f, 10.0f}) pose->UpdateParameters(&model, step);
      }
      CubismPose::Delete(pose);
      break;
    }
    default: {
      CubismPhysics* physics = CubismPhysics::Create(file, length);
      CubismPhysics::Delete(physics);
      break;
    }
  }
  return 0;
}
