// Layer timelines: the commands that move, fade, scale, turn, shake, tint,
// scroll, re-order or remove a scenario layer over time, the program-wide
// vector `_effect` builds them in, and the once-a-frame step of every layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Script {

enum TimelineCode : std::int32_t {
  kTimelinePivot = 1,
  kTimelineMoveTo = 2,
  kTimelineMoveBy = 3,
  kTimelineAlpha = 4,
  kTimelineScale = 5,
  kTimelineRotate = 6,
  kTimelineWait = 7,
  kTimelineShake = 8,
  kTimelineBlend = 9,
  kTimelineEnd = 10,
  kTimelinePlay = 11,
  kTimelineRewind = 12,
  kTimelinePriority = 13,
  kTimelineScroll = 14,
  kTimelineSound = 15,
  kTimelineColour = 16,
  kTimelineLabel = 17,
};

// One value of a command: a real for most codes, an integer for the codes
// that carry alphas, colours, modes, priorities and volumes.
union TimelineValue {
  float f;
  std::int32_t i;
};

struct TimelineCommand {
  static constexpr std::uint32_t kPending = 0x1;
  static constexpr std::uint32_t kBlocking = 0x2;

  TimelineCommand() { a.i = 0, b.i = 0, startA.i = 0, startB.i = 0; }
  // A command of real values; a positive duration blocks the commands after
  // it, zero or a negative one does not and counts by its absolute value.
  // The duration is added to the replay's queued total.
  TimelineCommand(std::int32_t code, std::int32_t easing, float a, float b, double duration);
  // The same with an integer first value (and the label, for the codes that name one).
  TimelineCommand(std::int32_t code, std::int32_t easing, std::int32_t a, double duration, std::string label = {});

  bool pending() const { return (flags & kPending) != 0; }
  bool blocking() const { return (flags & kBlocking) != 0; }

  std::uint32_t flags = 0;
  std::int32_t code = 0;
  TimelineValue a, b;
  double duration = 0;
  std::int32_t easing = 0;
  std::string label;
  TimelineValue startA, startB;
  std::int32_t started = 0;
  double elapsed = 0;
};

// What a sprite or a model layer keeps beside its own look: its commands,
// its shake around the position it stands at, and its stand slot.
struct LayerMotion {
  std::vector<TimelineCommand> timeline;
  float shakeAmplitudeX = 0, shakeAmplitudeY = 0;
  float homeX = 0, homeY = 0;  // where the shake jitters around
  double shakeTimer = 0;
  std::int32_t standSlot = 0;
};

// The progress 0..1 of a command for a step of s seconds (a negative step
// resets it); skip mode completes every timed command at once.
double CommandProgress(TimelineCommand& command, double step);
// The easing curve applied to a linear progress p.
double EaseProgress(double p, std::int32_t easing);

// The commands `_effect` builds before code 0 hands them to a layer.
std::vector<TimelineCommand>& TimelineBuild();

// Hands the built commands to a timeline: 0 replaces it, 1 puts them before
// its commands, 2 after them, any other mode hands nothing over. The built
// vector is emptied in every case.
void SetLayerTimeline(std::vector<TimelineCommand>& timeline, std::vector<TimelineCommand>& built, std::int32_t mode);
// Whether a timeline holds a move (codes 2 and 3).
bool TimelineHasMove(const std::vector<TimelineCommand>& timeline);

// Steps every layer's timeline by the frame's time (the program clock's
// advance instead while system flag 21 is set); a layer whose timeline
// ends removes itself.
void AdvanceTimelines(double step);

}  // namespace Script
