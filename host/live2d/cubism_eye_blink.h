// Eye blinks: open for a random interval, then closing, closed and opening
// again, driving the eye-open parameters from 1 down to 0 and back.
#pragma once

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismModel;

class CubismEyeBlink {
 public:
  enum EyeState : csmInt32 {
    EyeState_First = 0,
    EyeState_Interval = 1,
    EyeState_Closing = 2,
    EyeState_Closed = 3,
    EyeState_Opening = 4,
  };
  // A random value in [0, 1] for the next interval; the framework draws
  // nothing itself, so a program that wants varied intervals lends one.
  using RandomFunction = csmFloat32 (*)();

  static CubismEyeBlink* Create(const csmVector<CubismIdHandle>& parameterIds);
  static void Delete(CubismEyeBlink* eyeBlink);
  explicit CubismEyeBlink(const csmVector<CubismIdHandle>& parameterIds) : parameterIds_(parameterIds) {}
  virtual ~CubismEyeBlink() = default;

  void SetBlinkingInterval(csmFloat32 seconds) { blinkingInterval_ = seconds; }
  void SetBlinkingSetting(csmFloat32 closing, csmFloat32 closed, csmFloat32 opening);
  void SetParameterIds(const csmVector<CubismIdHandle>& ids) { parameterIds_ = ids; }
  const csmVector<CubismIdHandle>& GetParameterIds() const { return parameterIds_; }
  void SetRandom(RandomFunction random) { random_ = random; }
  EyeState GetState() const { return state_; }
  // Back to the first state at time 0.
  void Restart();

  // Advances the blink by the step and answers how open the eyes are.
  csmFloat32 Advance(csmFloat32 deltaTimeSeconds);
  // Advances and sets every eye parameter to the openness.
  virtual void UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds);

 protected:
  csmFloat32 NextBlinkTime(csmFloat32 now) const;

  EyeState state_ = EyeState_First;
  csmVector<CubismIdHandle> parameterIds_;
  csmFloat32 nextBlinkingTime_ = 0.0f;
  csmFloat32 stateStartTimeSeconds_ = 0.0f;
  csmFloat32 blinkingInterval_ = 4.0f;
  csmFloat32 closingSeconds_ = 0.1f;
  csmFloat32 closedSeconds_ = 0.05f;
  csmFloat32 openingSeconds_ = 0.15f;
  csmFloat32 userTimeSeconds_ = 0.0f;
  RandomFunction random_ = nullptr;
};

}  // namespace Live2D::Cubism::Framework
