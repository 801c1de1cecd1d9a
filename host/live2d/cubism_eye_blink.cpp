/*
 * Runs a blink as a state machine on its own clock. Advance adds the step to that clock, lets the
 * current state work out the openness, and moves to the next state once the phase has run its
 * time. UpdateParameters calls it once per frame and writes the result to every listed parameter.
 */
#include "host/live2d/cubism_eye_blink.h"

#include "host/live2d/cubism_framework.h"
#include "host/live2d/cubism_model.h"

namespace Live2D::Cubism::Framework {

CubismEyeBlink* CubismEyeBlink::Create(const csmVector<CubismIdHandle>& parameterIds) {
  return CubismNew<CubismEyeBlink>(parameterIds);
}

void CubismEyeBlink::Delete(CubismEyeBlink* eyeBlink) { CubismDelete(eyeBlink); }

void CubismEyeBlink::SetBlinkingSetting(csmFloat32 closing, csmFloat32 closed, csmFloat32 opening) {
  closingSeconds_ = closing;
  closedSeconds_ = closed;
  openingSeconds_ = opening;
}

// nextBlinkingTime_ keeps its old value, because the first Advance afterwards draws a new one
// before the interval state reads it.
void CubismEyeBlink::Restart() {
  state_ = EyeState_First;
  stateStartTimeSeconds_ = 0.0f;
  userTimeSeconds_ = 0.0f;
}

// With the default interval of 4, a draw in [0, 1] gives a gap of 0 to 7 seconds; without a random
// function the gap is 3.5.
csmFloat32 CubismEyeBlink::NextBlinkTime(csmFloat32 now) const {
  const csmFloat32 r = random_ ? random_() : 0.5f;
  return (2.0f * blinkingInterval_ - 1.0f) * r + now;
}

csmFloat32 CubismEyeBlink::Advance(csmFloat32 deltaTimeSeconds) {
  userTimeSeconds_ += deltaTimeSeconds;
  const csmFloat32 t = userTimeSeconds_;
  switch (state_) {
    case EyeState_Interval:
      if (t > nextBlinkingTime_) {
        state_ = EyeState_Closing;
        stateStartTimeSeconds_ = t;
      }
      return 1.0f;
    case EyeState_Closing: {
      csmFloat32 x = closingSeconds_ > 0.0f ? (t - stateStartTimeSeconds_) / closingSeconds_ : 1.0f;
      // One call changes state at most once, and the overshoot is dropped: with 0.1 s closing, a
      // step 0.25 s in gives x = 2.5, cut to 1, and the closed phase starts at t.
      if (x >= 1.0f) {
        x = 1.0f;
        state_ = EyeState_Closed;
        stateStartTimeSeconds_ = t;
      }
      return 1.0f - x;
    }
    case EyeState_Closed: {
      const csmFloat32 x = closedSeconds_ > 0.0f ? (t - stateStartTimeSeconds_) / closedSeconds_ : 1.0f;
      if (x >= 1.0f) {
        state_ = EyeState_Opening;
        stateStartTimeSeconds_ = t;
      }
      return 0.0f;
    }
    case EyeState_Opening: {
      csmFloat32 x = openingSeconds_ > 0.0f ? (t - stateStartTimeSeconds_) / openingSeconds_ : 1.0f;
      if (x >= 1.0f) {
        x = 1.0f;
        state_ = EyeState_Interval;
        nextBlinkingTime_ = NextBlinkTime(t);
      }
      return x;
    }
    case EyeState_First:
    default:
      state_ = EyeState_Interval;
      nextBlinkingTime_ = NextBlinkTime(t);
      return 1.0f;
  }
}

void CubismEyeBlink::UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds) {
  const csmFloat32 value = Advance(deltaTimeSeconds);
  // The clock has already moved on by here, so a call without a model still advances the blink.
  if (!model) return;
  for (CubismIdHandle id : parameterIds_) model->SetParameterValue(id, value);
}

}  // namespace Live2D::Cubism::Framework
