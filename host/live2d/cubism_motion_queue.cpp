/*
 * Plays motions on a shared clock: starting one puts an entry at the end of the queue and fades
 * out those before it. Each update walks the entries in order, lets the motion work out its weight
 * and change the model, passes on the events that came due, and removes finished entries. All
 * timing of a playback lives in its entry, so one motion can be queued several times. The manager
 * with priorities owns the clock and adds a gate that callers ask before they start a motion.
 */
#include "host/live2d/cubism_motion_queue.h"

#include <cmath>

#include "host/live2d/cubism_framework.h"

namespace Live2D::Cubism::Framework {

namespace {

// NaN needs its own test, since it compares false with everything.
csmFloat32 checked_seconds(csmFloat32 seconds) { return std::isnan(seconds) || seconds < 0.0f ? 0.0f : seconds; }

}  // namespace

void ACubismMotion::Delete(ACubismMotion* motion) { CubismDelete(motion); }

void ACubismMotion::SetFadeInTime(csmFloat32 seconds) { fadeInSeconds_ = checked_seconds(seconds); }
void ACubismMotion::SetFadeOutTime(csmFloat32 seconds) { fadeOutSeconds_ = checked_seconds(seconds); }

// A fade of no length counts as complete. The negated test gives 0 for NaN as well as for times
// before the start. A quarter of the way through, the weight is 0.5 - 0.5 * cos(45 degrees), about
// 0.15; halfway it is 0.5. For a fade-out, callers pass the time that is left.
csmFloat32 ACubismMotion::FadeWeight(csmFloat32 elapsed, csmFloat32 seconds) {
  if (seconds <= 0.0f) return 1.0f;
  const csmFloat32 t = elapsed / seconds;
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // Eased at both ends, so a cross-fade has no kink.
  return 0.5f - 0.5f * std::cos(t * 3.1415926535f);
}

void ACubismMotion::UpdateParameters(CubismModel* model, CubismMotionQueueEntry* entry, csmFloat32 userTimeSeconds) {
  if (!entry || entry->finished_) return;
  if (!entry->started_) {
    entry->started_ = true;
    // The offset moves the start into the past, so play begins partway in, while the fade-in
    // counts from now. With an offset of 2 and a duration of 5, a first update at 10 gives start
    // 8, fade-in from 10 and end 13.
    entry->startSeconds_ = userTimeSeconds - offsetSeconds_;
    entry->fadeInStartSeconds_ = userTimeSeconds;
    entry->lastEventCheckSeconds_ = 0.0f;
    const csmFloat32 duration = GetDuration();
    // An end that is already set comes from a fade-out asked for before the first update, and it
    // is kept. An endless motion leaves the end below 0.
    if (entry->endSeconds_ < 0.0f && duration >= 0.0f) entry->endSeconds_ = entry->startSeconds_ + duration;
  }
  const csmFloat32 end = entry->endSeconds_;
  // A motion without play time ends at once, untouched.
  if (end >= 0.0f && end <= entry->startSeconds_) {
    entry->finished_ = true;
    return;
  }
  const csmFloat32 fadeIn = FadeWeight(userTimeSeconds - entry->fadeInStartSeconds_, fadeInSeconds_);
  const csmFloat32 fadeOutSeconds = entry->triggeredFadeOut_ ? entry->fadeOutSeconds_ : fadeOutSeconds_;
  // At its end an entry weighs nothing, even without a fade-out.
  const csmFloat32 fadeOut =
      end < 0.0f ? 1.0f : (end <= userTimeSeconds ? 0.0f : FadeWeight(end - userTimeSeconds, fadeOutSeconds));
  // Without a model nothing is applied, yet the entry still starts, runs and finishes on time.
  if (model) DoUpdateParameters(model, userTimeSeconds, weight_ * fadeIn * fadeOut, entry);
  if (end >= 0.0f && end <= userTimeSeconds) entry->finished_ = true;
}

const csmVector<const csmString*>& ACubismMotion::GetFiredEvent(csmFloat32, csmFloat32) {
  firedEvents_.clear();
  return firedEvents_;
}

// Only ever brings the end nearer. At time 10 with an end of 13, a fade of 1 second ends the entry
// at 11, while a fade of 5 would reach 15 and so leaves 13. An end below 0 means there was none,
// and any fade sets one.
void CubismMotionQueueEntry::StartFadeout(csmFloat32 fadeOutSeconds, csmFloat32 userTimeSeconds) {
  const csmFloat32 seconds = checked_seconds(fadeOutSeconds);
  const csmFloat32 end = userTimeSeconds + seconds;
  triggeredFadeOut_ = true;
  fadeOutSeconds_ = seconds;
  if (endSeconds_ < 0.0f || end < endSeconds_) endSeconds_ = end;
}

CubismMotionQueueManager::~CubismMotionQueueManager() { StopAllMotions(); }

CubismMotionQueueEntryHandle CubismMotionQueueManager::StartMotion(ACubismMotion* motion, bool autoDelete,
                                                                   csmFloat32 userTimeSeconds) {
  // Checked first, so that a null motion does not fade out what is playing.
  if (!motion) return InvalidMotionQueueEntryHandleValue;
  for (CubismMotionQueueEntry* e : entries_)
    if (e->motion_ && !e->finished_) e->StartFadeout(e->motion_->GetFadeOutTime(), userTimeSeconds);
  // The queue owns the entry. Its clock does not run yet: the first update sets the start time.
  auto* entry = CubismNew<CubismMotionQueueEntry>();
  entry->motion_ = motion;
  entry->autoDelete_ = autoDelete;
  // Wraps to 1 instead of overflowing, which keeps handles positive and apart from the invalid
  // value.
  lastHandle_ = lastHandle_ >= 0x7FFFFFFF ? 1 : lastHandle_ + 1;
  entry->handle_ = lastHandle_;
  entries_.push_back(entry);
  return entry->handle_;
}

// The entry leaves the queue before the handler runs, so the handler sees the queue without it.
// The motion is freed only afterwards, because the handler receives it; the search for other
// entries also comes after, so a handler that queues the motion again keeps it alive.
void CubismMotionQueueManager::Remove(std::size_t index) {
  CubismMotionQueueEntry* entry = entries_[index];
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  ACubismMotion* motion = entry->motion_;
  const bool autoDelete = entry->autoDelete_;
  CubismDelete(entry);
  if (!motion) return;
  if (ACubismMotion::FinishedMotionCallback handler = motion->GetFinishedMotionHandler()) handler(motion);
  // The same motion may still play in a later entry.
  if (!autoDelete) return;
  for (CubismMotionQueueEntry* e : entries_)
    if (e->motion_ == motion) return;
  ACubismMotion::Delete(motion);
}

bool CubismMotionQueueManager::DoUpdateMotion(CubismModel* model, csmFloat32 userTimeSeconds) {
  bool updated = false;
  for (std::size_t i = 0; i < entries_.size();) {
    CubismMotionQueueEntry* entry = entries_[i];
    ACubismMotion* motion = entry->motion_;
    if (!motion) {
      // Removal shifts the later entries down, so the index stays put: when the second of three
      // goes, the third is next at the same index.
      Remove(i);
      continue;
    }
    motion->UpdateParameters(model, entry, userTimeSeconds);
    updated = true;
    // Events go out before a finished entry is removed, so those of its last stretch are still
    // delivered. The check time moves only while a callback is set; one set later first receives
    // the events since the start of play.
    if (eventCallback_ && entry->started_) {
      const csmFloat32 now = userTimeSeconds - entry->startSeconds_;
      for (const csmString* text : motion->GetFiredEvent(entry->lastEventCheckSeconds_, now))
        if (text) eventCallback_(this, *text, eventCustomData_);
      entry->lastEventCheckSeconds_ = now;
    }
    if (entry->finished_) {
      Remove(i);
      continue;
    }
    ++i;
  }
  return updated;
}

// An empty queue counts as finished.
bool CubismMotionQueueManager::IsFinished() {
  for (const CubismMotionQueueEntry* e : entries_)
    if (e->motion_ && !e->finished_) return false;
  return true;
}

// Finished entries are removed from the queue, so a handle that is not found counts as finished.
// This holds for the invalid handle as well.
bool CubismMotionQueueManager::IsFinished(CubismMotionQueueEntryHandle handle) {
  const CubismMotionQueueEntry* e = GetCubismMotionQueueEntry(handle);
  return !e || e->finished_;
}

void CubismMotionQueueManager::StopAllMotions() {
  while (!entries_.empty()) {
    // Stopped motions are not finished: no handler runs.
    CubismMotionQueueEntry* entry = entries_.back();
    entries_.pop_back();
    ACubismMotion* motion = entry->motion_;
    const bool autoDelete = entry->autoDelete_;
    CubismDelete(entry);
    if (!motion || !autoDelete) continue;
    bool stillQueued = false;
    // A motion shared by several entries is freed only when no remaining entry uses it, which
    // prevents a double delete.
    for (CubismMotionQueueEntry* e : entries_) stillQueued = stillQueued || e->motion_ == motion;
    if (!stillQueued) ACubismMotion::Delete(motion);
  }
}

// The returned pointer is valid only until the entry is removed by an update or a stop.
CubismMotionQueueEntry* CubismMotionQueueManager::GetCubismMotionQueueEntry(CubismMotionQueueEntryHandle handle) {
  for (CubismMotionQueueEntry* e : entries_)
    if (e->handle_ == handle) return e;
  return nullptr;
}

void CubismMotionQueueManager::SetEventCallback(CubismMotionEventFunction callback, void* customData) {
  eventCallback_ = callback;
  eventCustomData_ = customData;
}

// Does not compare priorities itself; a caller that wants the gate asks ReserveMotion first.
// Passing the manager's clock keeps the fade-outs on the same time line as the updates.
CubismMotionQueueEntryHandle CubismMotionManager::StartMotionPriority(ACubismMotion* motion, bool autoDelete,
                                                                      csmInt32 priority) {
  if (priority == reservePriority_) reservePriority_ = 0;
  currentPriority_ = priority;
  return StartMotion(motion, autoDelete, userTimeSeconds_);
}

bool CubismMotionManager::UpdateMotion(CubismModel* model, csmFloat32 deltaTimeSeconds) {
  userTimeSeconds_ += deltaTimeSeconds;
  const bool updated = DoUpdateMotion(model, userTimeSeconds_);
  // Tested after the update, which has just removed the entries that ended, so the priority is
  // released in the same call.
  if (IsFinished()) currentPriority_ = 0;
  return updated;
}

bool CubismMotionManager::ReserveMotion(csmInt32 priority) {
  // Equal priorities are refused too: while 2 is playing or reserved, another 2 fails and 3
  // succeeds.
  if (priority <= reservePriority_ || priority <= currentPriority_) return false;
  reservePriority_ = priority;
  return true;
}

}  // namespace Live2D::Cubism::Framework
