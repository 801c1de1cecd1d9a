// One step of a playing model: motion chaining, eye blink between motions,
// expression tracks, gaze, breath, physics, lip sync and pose.
#include <algorithm>
#include <cmath>
#include <limits>

#include "host/live2d/cubism_model.h"
#include "host/live2d/cubism_physics.h"
#include "host/live2d/cubism_pose.h"
#include "host/live2d/cubism_target_point.h"
#include "scenario/live2d/BreathEx.h"
#include "scenario/live2d/EyeBlinkEx.h"
#include "scenario/live2d/LAppModel.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/live2d/ModelSettingJsonEx.h"

// The step works in two layers. LoadParameters brings back the values saved last step, the motion
// moves them and SaveParameters keeps the result. Blink, expressions, gaze, breath, physics, lip
// sync and pose then go on top for this step only. An additive part moved before the save would
// pile up step after step.
void LAppModel::Update() {
  using Live2D::Cubism::Framework::CubismModel;
  // A speed from a script may be anything: a step beyond the float range
  // (or none at all) is no step.
  const double step = g_Live2DModelStep * speed_;
  const csmFloat32 s =
      std::isfinite(step) && std::fabs(step) <= std::numeric_limits<csmFloat32>::max() ? static_cast<csmFloat32>(step)
                                                                                      : 0.0f;
  userTime_ += s;
  motionTime_ += s;

  _dragManager->Update(s);
  _dragX = _dragManager->GetX();
  _dragY = _dragManager->GetY();

  // Without its model file the model has no parameters to move.
  CubismModel* model = _model;
  if (!model) return;
  model->LoadParameters();
  bool updated = false;
  bool playMotions = true;

  if (_motionManager->IsFinished()) {
    // Runs once per ending: finished_ holds it back on later steps, so waiting out an end delay
    // does not restart the blink or the breath fade.
    if (!finished_) {
      finished_ = true;
      if (eyeBlinkEx_) {
        eyeBlinkEx_->TakeOpenLevels(model);
        if (!eyeBlinkEx_->IsActive()) eyeBlinkEx_->Restart();
        eyeBlinkEx_->SetActive(true);
      }
      if (breathEx_) breathEx_->StartFade(breathWeight_);
    }

    const bool hasNext = !nextGroup_.empty();
    const std::string group = hasNext ? nextGroup_ : idleGroup_;
    const int n = settings_->GetMotionCount(group.c_str());
    const int c = currentIndex_;
    int next = -1;
    csmFloat32 delay = 0.0f;
    // A queued group only moves forward. A jump index at or below c becomes -1, meaning the motion
    // after c, and a negative delay counts as none: with c = 2, a jump to 1 is dropped and motion
    // 3 comes next. The ordered idle loop below keeps backward jumps and negative delays as they
    // are.
    if (hasNext) {
      next = settings_->GetMotionJumpIndex(group.c_str(), c);
      delay = settings_->GetMotionEndDelay(group.c_str(), c);
      if (delay < 0.0f) delay = 0.0f;
      if (next <= c) next = -1;
    } else if (loopMode_ == kLoopOrdered) {
      next = settings_->GetMotionJumpIndex(group.c_str(), c);
      delay = settings_->GetMotionEndDelay(group.c_str(), c);
    }

    if (delay > 0.0f) {
      // Zero means no wait is running, so the deadline is set on the first waiting step only. With
      // a delay of 2 found at userTime_ 10, motions are held until 12, then the field is cleared
      // for the next wait.
      if (endDelayDeadline_ == 0.0f) endDelayDeadline_ = userTime_ + delay;
      if (userTime_ < endDelayDeadline_)
        playMotions = false;
      else
        endDelayDeadline_ = 0.0f;
    } else if (delay < 0.0f) {
      // A negative delay holds the ordered idle loop on its last pose for as long as the same
      // motion, group and loop mode stay current.
      playMotions = false;
    }

    if (playMotions) {
      int i = next >= 0 ? next : c + 1;
      bool startIdle = !hasNext;
      if (hasNext) {
        if (i < n) {
          StartMotion(group.c_str(), i, 1);
          updated = true;
        } else {
          // The queued group is used up, so the idle group takes over in this same step, from its
          // first motion when the loop is ordered.
          nextGroup_.clear();
          i = 0;
          startIdle = true;
        }
      }
      if (startIdle) {
        if (loopMode_ == kLoopOrdered) {
          const int count = settings_->GetMotionCount(idleGroup_.c_str());
          // The remainder wraps the loop: with 3 motions, index 2 is followed by i = 3, and 3 % 3
          // = 0. The zero test avoids dividing by the count of an empty group.
          StartMotion(idleGroup_.c_str(), count == 0 ? 0 : i % count, 1);
        } else {
          StartRandomMotion(idleGroup_.c_str(), 1);
        }
      }
      updated = _motionManager->UpdateMotion(model, s);
    }
  } else {
    updated = _motionManager->UpdateMotion(model, s);
  }
  model->SaveParameters();

  // A step held by an end delay leaves updated false, so the eyes go on blinking while the pose
  // waits.
  if (!updated && eyeBlinkEx_ && eyeBlinkEx_->IsActive()) eyeBlinkEx_->UpdateParameters(model, s);

  for (std::size_t k = 0; k < expressionTrackNames_.size(); ++k) {
    if (expressionTrackNames_[k].empty()) continue;
    if (CubismMotionManager* track = GetExpressionTrack(static_cast<int>(k))) track->UpdateMotion(model, s);
  }

  const csmFloat32 x = std::clamp(_dragX, -1.0f, 1.0f), y = std::clamp(_dragY, -1.0f, 1.0f);
  const csmFloat32 wx = gazeWeight_ * x, wy = gazeWeight_ * y;
  model->AddParameterValue(idParamAngleX_, wx * 30.0f);
  model->AddParameterValue(idParamAngleY_, wy * 30.0f);
  // The tilt follows the product of both axes, so a purely sideways or vertical gaze gives none.
  // With x = y = 0.5 at weight 1, the head turns by 15 on X and Y and tilts by -7.5.
  model->AddParameterValue(idParamAngleZ_, wx * wy * -30.0f);
  model->AddParameterValue(idParamBodyAngleX_, wx * 10.0f);
  model->AddParameterValue(idParamEyeBallX_, wx);
  model->AddParameterValue(idParamEyeBallY_, wy);

  if (breathEx_) breathEx_->UpdateParameters(model, s);
  if (_physics) _physics->Evaluate(model, s);

  if (_lipSync) {
    const csmFloat32 v = _lastLipSyncValue;
    // The timers cut the motion into one window per id. Timers 1.0 and 2.5 with three ids give 0
    // to 1.0, 1.0 to 2.5, and 2.5 onward. A negative timer leaves its window open at the end.
    for (std::size_t i = 0; i < lipSyncIds_.size(); ++i) {
      const csmFloat32 weight = i < lipWeights_.size() ? lipWeights_[i] : 1.0f;
      // An id past the timers starts where the last timer ends.
      csmFloat32 start = 0.0f;
      if (!lipTimers_.empty() && i > 0) start = i - 1 < lipTimers_.size() ? lipTimers_[i - 1] : lipTimers_.back();
      const csmFloat32 end = i < lipTimers_.size() && lipTimers_[i] >= 0.0f ? lipTimers_[i]
                                                                             : std::numeric_limits<csmFloat32>::max();
      model->AddParameterValue(lipSyncIds_[i], start <= motionTime_ && motionTime_ < end ? v : 0.0f, weight);
    }
  }

  if (_pose) _pose->UpdateParameters(model, s);
  model->Update();
}
