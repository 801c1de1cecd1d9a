// Motions and the queue that plays them: the common motion (fades, weight,
// the finished handler), one queue entry per started motion, the queue
// manager that blends the entries in start order, and the motion manager
// with its priorities (0 none, 1 idle, 2 normal, 3 force) and reservation.
#pragma once

#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismModel;
class CubismMotionQueueEntry;

// Returned by a start; 0 and below are never handed out.
using CubismMotionQueueEntryHandle = csmInt32;
constexpr CubismMotionQueueEntryHandle InvalidMotionQueueEntryHandleValue = -1;

class ACubismMotion {
 public:
  using FinishedMotionCallback = void (*)(ACubismMotion* self);

  ACubismMotion() = default;
  ACubismMotion(const ACubismMotion&) = delete;
  ACubismMotion& operator=(const ACubismMotion&) = delete;
  virtual ~ACubismMotion() = default;
  // Frees a motion made by one of the framework's makers.
  static void Delete(ACubismMotion* motion);

  // Starts the entry on its first call, applies the motion at the entry's
  // weight and marks the entry finished once its end time has passed.
  void UpdateParameters(CubismModel* model, CubismMotionQueueEntry* entry, csmFloat32 userTimeSeconds);

  // Fade times in seconds; NaN or negative read as 0.
  void SetFadeInTime(csmFloat32 seconds);
  void SetFadeOutTime(csmFloat32 seconds);
  csmFloat32 GetFadeInTime() const { return fadeInSeconds_; }
  csmFloat32 GetFadeOutTime() const { return fadeOutSeconds_; }
  void SetWeight(csmFloat32 weight) { weight_ = weight; }
  csmFloat32 GetWeight() const { return weight_; }
  void SetOffsetTime(csmFloat32 seconds) { offsetSeconds_ = seconds; }

  // The play time: below 0 endless (an expression, a looping motion),
  // otherwise the seconds after which the motion ends (0: at once).
  virtual csmFloat32 GetDuration() { return -1.0f; }
  virtual csmFloat32 GetLoopDuration() { return -1.0f; }

  // The event texts whose time lies in (before, now] of the play time.
  virtual const csmVector<const csmString*>& GetFiredEvent(csmFloat32 beforeCheckTimeSeconds,
                                                           csmFloat32 motionTimeSeconds);

  void SetFinishedMotionHandler(FinishedMotionCallback handler) { onFinished_ = handler; }
  FinishedMotionCallback GetFinishedMotionHandler() const { return onFinished_; }

 protected:
  // The eased weight of a fade that has run `elapsed` of `seconds`.
  static csmFloat32 FadeWeight(csmFloat32 elapsed, csmFloat32 seconds);
  virtual void DoUpdateParameters(CubismModel* model, csmFloat32 userTimeSeconds, csmFloat32 weight,
                                  CubismMotionQueueEntry* entry) = 0;

  csmFloat32 fadeInSeconds_ = 1.0f;
  csmFloat32 fadeOutSeconds_ = 1.0f;
  csmFloat32 weight_ = 1.0f;
  csmFloat32 offsetSeconds_ = 0.0f;
  csmVector<const csmString*> firedEvents_;

 private:
  FinishedMotionCallback onFinished_ = nullptr;
};

class CubismMotionQueueEntry {
 public:
  ACubismMotion* GetCubismMotion() const { return motion_; }
  CubismMotionQueueEntryHandle GetHandle() const { return handle_; }
  bool IsFinished() const { return finished_; }
  bool IsStarted() const { return started_; }
  csmFloat32 GetStartTime() const { return startSeconds_; }
  csmFloat32 GetFadeInStartTime() const { return fadeInStartSeconds_; }
  csmFloat32 GetEndTime() const { return endSeconds_; }
  // Ends the entry `fadeOutSeconds` from now (earlier ends stay).
  void StartFadeout(csmFloat32 fadeOutSeconds, csmFloat32 userTimeSeconds);
  bool IsTriggeredFadeOut() const { return triggeredFadeOut_; }
  csmFloat32 GetFadeOutSeconds() const { return fadeOutSeconds_; }

 private:
  friend class ACubismMotion;
  friend class CubismMotionQueueManager;
  ACubismMotion* motion_ = nullptr;
  bool autoDelete_ = false;
  bool started_ = false;
  bool finished_ = false;
  bool triggeredFadeOut_ = false;
  csmFloat32 startSeconds_ = -1.0f;
  csmFloat32 fadeInStartSeconds_ = 0.0f;
  csmFloat32 endSeconds_ = -1.0f;
  csmFloat32 fadeOutSeconds_ = 0.0f;
  csmFloat32 lastEventCheckSeconds_ = 0.0f;
  CubismMotionQueueEntryHandle handle_ = 0;
};

class CubismMotionQueueManager {
 public:
  using CubismMotionEventFunction = void (*)(const CubismMotionQueueManager* caller, const csmString& eventValue,
                                             void* customData);

  CubismMotionQueueManager() = default;
  CubismMotionQueueManager(const CubismMotionQueueManager&) = delete;
  CubismMotionQueueManager& operator=(const CubismMotionQueueManager&) = delete;
  virtual ~CubismMotionQueueManager();

  // Queues the motion; every entry already queued starts fading out over its
  // motion's fade-out time. With autoDelete the queue frees the motion when
  // its entry ends.
  CubismMotionQueueEntryHandle StartMotion(ACubismMotion* motion, bool autoDelete, csmFloat32 userTimeSeconds);
  // True when no entry is left unfinished.
  bool IsFinished();
  bool IsFinished(CubismMotionQueueEntryHandle handle);
  void StopAllMotions();
  CubismMotionQueueEntry* GetCubismMotionQueueEntry(CubismMotionQueueEntryHandle handle);
  void SetEventCallback(CubismMotionEventFunction callback, void* customData = nullptr);

 protected:
  // Applies every entry in start order and drops the finished ones; true
  // when an entry touched the model.
  bool DoUpdateMotion(CubismModel* model, csmFloat32 userTimeSeconds);
  csmFloat32 userTimeSeconds_ = 0.0f;

 private:
  void Remove(std::size_t index);
  csmVector<CubismMotionQueueEntry*> entries_;
  CubismMotionQueueEntryHandle lastHandle_ = 0;
  CubismMotionEventFunction eventCallback_ = nullptr;
  void* eventCustomData_ = nullptr;
};

class CubismMotionManager : public CubismMotionQueueManager {
 public:
  csmInt32 GetCurrentPriority() const { return currentPriority_; }
  csmInt32 GetReservePriority() const { return reservePriority_; }
  void SetReservePriority(csmInt32 priority) { reservePriority_ = priority; }
  // Starts at the priority, which becomes current; a reservation of the
  // same priority is used up.
  CubismMotionQueueEntryHandle StartMotionPriority(ACubismMotion* motion, bool autoDelete, csmInt32 priority);
  // Advances the manager's clock and plays; the priority drops to 0 once
  // every motion has finished.
  bool UpdateMotion(CubismModel* model, csmFloat32 deltaTimeSeconds);
  // Reserves a priority above both the current and the reserved one.
  bool ReserveMotion(csmInt32 priority);

 private:
  csmInt32 currentPriority_ = 0;
  csmInt32 reservePriority_ = 0;
};

}  // namespace Live2D::Cubism::Framework
