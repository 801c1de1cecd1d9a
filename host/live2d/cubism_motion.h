// A motion from a ".motion3.json" file: curves of parameters, part
// opacities and the model's eye-blink and lip-sync effects, each a chain of
// linear, bezier, stepped and inverse-stepped segments, with fades, an
// optional loop and timed events.
#pragma once

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_motion_queue.h"

namespace Live2D::Cubism::Framework {

class CubismMotion : public ACubismMotion {
 public:
  enum SegmentType : csmInt32 { Linear = 0, Bezier = 1, Stepped = 2, InverseStepped = 3 };
  enum TargetType : csmInt32 { TargetModel = 0, TargetParameter = 1, TargetPartOpacity = 2 };

  // The motion, or null (logged) when the bytes are no motion: no JSON, no
  // curves array, an unknown segment type, segments that run past their
  // points, or counts in "Meta" that do not match the curves.
  static CubismMotion* Create(const csmByte* buffer, csmSizeInt size,
                              FinishedMotionCallback onFinishedMotionHandler = nullptr);

  // Below 0 for a loop; 0 when the file gives no positive duration.
  csmFloat32 GetDuration() override;
  csmFloat32 GetLoopDuration() override { return duration_; }
  bool IsLoop() const { return loop_; }
  void IsLoop(bool loop) { loop_ = loop; }

  // The parameters the model's "EyeBlink" and "LipSync" curves drive.
  void SetEffectIds(const csmVector<CubismIdHandle>& eyeBlinkParameterIds,
                    const csmVector<CubismIdHandle>& lipSyncParameterIds);

  const csmVector<const csmString*>& GetFiredEvent(csmFloat32 beforeCheckTimeSeconds,
                                                   csmFloat32 motionTimeSeconds) override;

  // The value of curve `index` at a play time (for tests and tools).
  csmFloat32 EvaluateCurve(csmInt32 index, csmFloat32 time) const;
  csmInt32 GetCurveCount() const { return static_cast<csmInt32>(curves_.size()); }

 protected:
  void DoUpdateParameters(CubismModel* model, csmFloat32 userTimeSeconds, csmFloat32 weight,
                          CubismMotionQueueEntry* entry) override;

 private:
  struct point_t {
    csmFloat32 time, value;
  };
  struct segment_t {
    SegmentType type;
    csmInt32 firstPoint;  // the segment's start point; its others follow
  };
  struct curve_t {
    TargetType target;
    CubismIdHandle id;
    csmInt32 firstPoint;  // the curve's start point
    csmInt32 firstSegment, segmentCount;
    csmFloat32 fadeInSeconds, fadeOutSeconds;  // below 0: the motion's
  };
  struct event_t {
    csmFloat32 time;
    csmString value;
  };

  bool Parse(const csmByte* buffer, csmSizeInt size);
  csmFloat32 CurveWeight(const curve_t& curve, csmFloat32 userTimeSeconds, csmFloat32 weight,
                         const CubismMotionQueueEntry* entry) const;

  csmFloat32 duration_ = 0.0f;
  bool loop_ = false;
  bool restrictedBeziers_ = true;
  csmVector<curve_t> curves_;
  csmVector<segment_t> segments_;
  csmVector<point_t> points_;
  csmVector<event_t> events_;
  csmVector<CubismIdHandle> eyeBlinkIds_;
  csmVector<CubismIdHandle> lipSyncIds_;
  // Parameter and part indices of the curves in the model last played on.
  const CubismModel* indexedModel_ = nullptr;
  csmVector<csmInt32> curveIndices_;
  csmVector<csmInt32> eyeBlinkIndices_;
  csmVector<csmInt32> lipSyncIndices_;
};

}  // namespace Live2D::Cubism::Framework
