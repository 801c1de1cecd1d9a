/*
 * Runs the queued commands that animate pictures, sprites and Live2D models. Commands are
 * collected in one shared vector until SetLayerTimeline hands them to a layer. AdvanceTimelines
 * sorts the layers and passes each to the RunTimeline of its kind, which gives the shared
 * StepCommands loop a switch over the command codes. The loop asks CommandProgress how far a
 * command has come, lets the switch write the interpolated value into the layer, and stops at the
 * first blocking command still under way. Start values and elapsed time live inside the commands,
 * so a list carries its own playing state. A result of 0 has the layer removed.
 */
#include "scenario/layer/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/clock.h"
#include "base/float_cast.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/random.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "platform/sound/DirectSound.h"
#include "scenario/state/LinkRecord.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/layer/Layers.h"
#include "scenario/live2d/CL2DModel.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/Live2DInteractions.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

constexpr int kSoundPathRow = 9;
// The time a shake gathers before it jitters again, a sixtieth of a second, so a faster frame rate
// does not shake faster.
constexpr float kShakeTick = 0.016666668f;
constexpr double kDegreesPerRadian = 57.295776;
constexpr double kRadiansPerDegree = 0.017453292;

// The vector is created on first use, and the static flag beside it makes the restore callback
// register only once.
std::vector<TimelineCommand>& BuildVector() {
  static std::vector<TimelineCommand> built;
  static const bool registered = (ostrel::on_restore([] { built.clear(); }), true);
  (void)registered;
  return built;
}

// Turns the sign of the duration into the blocking flag: 0.5 makes later commands wait half a
// second, -0.5 runs for the same time beside them, and 0 finishes on its first step.
void Arm(TimelineCommand& c, double duration) {
  if (duration > 0) {
    c.flags = TimelineCommand::kPending | TimelineCommand::kBlocking;
    c.duration = duration;
  } else {
    c.flags = TimelineCommand::kPending;
    c.duration = -duration;
  }
  c.started = 0;
  c.elapsed = 0;
  // Both signs add to the replay total, so commands that run side by side are counted in full.
  GetReplayRecord().totalQueuedDuration += std::fabs(duration);
}

double UiScale() { return ui::ScreenMetrics().screen_scale; }

std::int32_t Draw() { return ostrel::random_range(ostrel::random_range_full); }

// trunc(|a| x factor) as a modulus, held within the int range (a huge or
// NaN amplitude gives 0: no jitter rather than an overflow).
std::int32_t ShakeModulus(float amplitude, double factor) {
  // With factor 100 an amplitude of 2.5 gives 250, so offsets run from 0 to 2.49; with factor 1 it
  // gives 2, so offsets are 0 or 1.
  return ostrel::saturate_to_int32(std::trunc(std::fabs(static_cast<double>(amplitude)) * factor));
}

// One jitter of a shaking layer: magnitudes in whole hundredths of a pixel
// (pictures) or whole pixels (sprites), then a sign for y and one for x.
void Jitter(float ampX, float ampY, double factor, float homeX, float homeY, float& x, float& y) {
  const std::int32_t modX = ShakeModulus(ampX, factor), modY = ShakeModulus(ampY, factor);
  double ox = 0, oy = 0;
  // A zero modulus must not reach the remainder below, which would divide by zero; that axis then
  // keeps its home value.
  if (modX > 0) {
    const std::int32_t r = Draw();
    ox = (r % modX) / factor;
  }
  if (modY > 0) {
    const std::int32_t r = Draw();
    oy = (r % modY) / factor;
  }
  const bool minusY = Draw() % 2 == 0;
  const bool minusX = Draw() % 2 == 0;
  // The offset is added to the home position and not to the last jittered one, so a long shake
  // cannot drift away.
  x = static_cast<float>(homeX + (minusX ? -ox : ox));
  y = static_cast<float>(homeY + (minusY ? -oy : oy));
}

// The shake of one step; true when the position changed.
bool StepShake(double& timer, double step, float ampX, float ampY, double factor, float homeX, float homeY, float& x,
               float& y) {
  timer += step;
  // The timer has already been advanced here, so time also gathers while the amplitudes are zero.
  if ((ampX == 0 && ampY == 0) || !(timer >= kShakeTick)) return false;
  Jitter(ampX, ampY, factor, homeX, homeY, x, y);
  // A long pause is cut down in one go so that the loop below stays short. A timer of 0.04 just
  // loses two ticks and keeps about 0.0067; several elapsed ticks still give a single jitter.
  if (timer > 1.0) timer = std::fmod(timer, static_cast<double>(kShakeTick));
  while (timer > kShakeTick) timer -= kShakeTick;
  return true;
}

void PlayTimelineSound(const TimelineCommand& c) {
  if (!g_DirectSound || c.label.empty()) return;
  const char* path = DataPathA(g_PathTableA, kSoundPathRow, c.label.c_str());
  if (!path) return;
  DSSound* sound = nullptr;
  if (FAILED(DirectSound::CreateWaveBuffer(path, &sound, 128, 0, 1.0f)) || !sound) return;
  // DirectSound volumes run from -10000 (silence) to 0 (full), so a command value of 7000 asks for
  // -3000. The two ceilings below can only lower it.
  const LONG wanted = c.a.i - 10000;
  if (sound->m_volume != wanted)
    sound->SetVolume(std::min({wanted, sound->m_ceiling, g_DirectSound->m_masterCeiling}));
  sound->PlayAndDelete();
}

// Re-arms the commands from `first` on.
void ReArm(std::vector<TimelineCommand>& t, std::size_t first) {
  // Durations and blocking flags stay as they were. Clearing started makes each command capture
  // its start values again, so a replayed move begins where the layer stands now, and a relative
  // move adds up with each round.
  for (std::size_t i = first; i < t.size(); ++i) {
    t[i].flags |= TimelineCommand::kPending;
    t[i].started = 0;
    t[i].elapsed = 0;
  }
}

// Commands before the label are left alone. A rewind command that follows its label is re-armed
// with the rest, which is what makes an endless loop. An unknown label is logged and treated like
// an empty one.
void Rewind(std::vector<TimelineCommand>& t, const std::string& label) {
  if (label.empty()) {
    ReArm(t, 0);
    return;
  }
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].code == kTimelineLabel && t[i].label == label) {
      ReArm(t, i + 1);
      return;
    }
  }
  print_log("rewind error. is not found label [%s]", label.c_str());
  ReArm(t, 0);
}

float Lerp(float start, float target, double p) { return static_cast<float>(start + (target - start) * p); }

// A command's two values on a pair: from where the pair stood when the
// command began to (a, b).
void LerpPair(TimelineCommand& c, bool capture, double p, float& x, float& y) {
  // The start is stored once and each step is computed from it, so rounding does not build up from
  // frame to frame.
  if (capture) c.startA.f = x, c.startB.f = y;
  x = Lerp(c.startA.f, c.a.f, p);
  y = Lerp(c.startB.f, c.b.f, p);
}

// A move to (a, b), or by it, from where the position stood when the command began.
void MovePair(TimelineCommand& c, bool capture, double p, float& x, float& y) {
  if (c.code == kTimelineMoveTo) return LerpPair(c, capture, p, x, y);
  // From x = 100 with a = 50 at half progress, a relative move stands at 125, where a move to the
  // target would stand at 75.
  if (capture) c.startA.f = x, c.startB.f = y;
  x = static_cast<float>(c.startA.f + p * c.a.f);
  y = static_cast<float>(c.startB.f + p * c.b.f);
}

std::int32_t LerpInt(std::int32_t start, std::int32_t target, double p) {
  // The target is widened to double before the subtraction, so distant integers cannot overflow.
  // The result is cut toward zero: 0 to 255 at one half gives 127.
  return static_cast<std::int32_t>(std::trunc(start + (static_cast<double>(target) - start) * p));
}

D3DCOLOR LerpAlpha(D3DCOLOR colour, std::int32_t start, std::int32_t target, double p) {
  // The change is truncated rather than the sum, so 255 to 0 at one half gives 128. Only the low
  // byte is kept, and the colour bits stay untouched.
  const std::int32_t alpha =
      start + ostrel::saturate_to_int32(std::trunc((static_cast<double>(target) - start) * p));
  return (colour & 0x00FFFFFF) | (static_cast<D3DCOLOR>(alpha & 0xFF) << 24);
}

D3DCOLOR LerpColour(D3DCOLOR start, D3DCOLOR target, double p) {
  D3DCOLOR out = 0;
  // Each channel is blended by itself, alpha included, so no channel carries into its neighbour.
  for (int shift = 0; shift < 32; shift += 8) {
    const std::int32_t s = (start >> shift) & 0xFF, t = (target >> shift) & 0xFF;
    out |= static_cast<D3DCOLOR>(LerpInt(s, t, p) & 0xFF) << shift;
  }
  return out;
}

// What the shared stepping loop asks of a layer kind.
struct StepResult {
  // Set when a move with a positive duration ran in this step; the picture is then filtered
  // linearly, since it can stand between whole pixels.
  bool timedMove = false;
  bool transformed = false;  // a scale other than 1 or a rotation other than 0 was applied
};

// The shared stepping loop. Apply returns 0 (end), 1 (rewound: stop) or 2 (go on).
template <class ApplyFn>
int StepCommands(std::vector<TimelineCommand>& timeline, double& running, ApplyFn apply, bool& ended) {
  ended = false;
  // An empty timeline still reports 2, so the caller goes on to its shaking and scrolling.
  if (timeline.empty()) return 2;
  bool anyPending = false;
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    TimelineCommand& c = timeline[i];
    if (!c.pending()) continue;
    // Must be read before CommandProgress, which sets started on the first timed step.
    const bool wasStarted = c.started != 0;
    const double p = CommandProgress(c, running);
    // Tells the switch to record start values and fire one-time effects. The last test covers skip
    // mode, where a command can jump to 1 without ever having been started.
    const bool capture = c.duration == 0 || p == 0 || !wasStarted;
    // Cleared before the command is applied; finished commands stay in the list, since a later
    // rewind may need them again.
    if (p == 1) c.flags &= ~TimelineCommand::kPending;
    // End and rewind act as soon as they are reached, whatever their own progress; only an earlier
    // blocking command holds them back.
    if (c.code == kTimelineEnd) {
      ended = true;
      return 0;
    }
    if (c.code == kTimelineRewind) {
      Rewind(timeline, c.label);
      // The re-armed commands wait for the next step. Going on in this one could spin forever on a
      // loop whose commands take no time.
      return 1;
    }
    // A code outside the known range changes nothing on the layer, but its duration still counts
    // and can block.
    if (c.code < kTimelinePivot || c.code > kTimelineLabel) {
      if (capture) print_log("timeline: skipped the unknown code %d", c.code);
    } else {
      apply(c, p, capture);
    }
    anyPending = anyPending || c.pending();
    if (c.blocking()) {
      // Later commands are not even looked at, so their elapsed time stands still until this one
      // ends.
      if (c.pending()) return 2;
      // The time left over after it ended (none in skip mode, where it
      // ends without time passing).
      running = std::max(0.0, c.elapsed - c.duration);
    }
  }
  // The list is dropped only once nothing in it is pending, which keeps rewind targets available
  // until then.
  if (!anyPending) timeline.clear();
  return 2;
}

}  // namespace

TimelineCommand::TimelineCommand(std::int32_t code, std::int32_t easing, float a, float b, double duration)
    : code(code), easing(easing) {
  this->a.f = a;
  this->b.f = b;
  startA.i = startB.i = 0;
  // Arm comes last and sets the flags, duration and timing fields, so both constructors queue
  // commands by the same rule.
  Arm(*this, duration);
}

TimelineCommand::TimelineCommand(std::int32_t code, std::int32_t easing, std::int32_t a, double duration,
                                 std::string label)
    : code(code), easing(easing), label(std::move(label)) {
  this->a.i = a;
  this->b.i = 0;
  startA.i = startB.i = 0;
  Arm(*this, duration);
}

// Bends progress while keeping 0 and 1 fixed. Easing 1 gives n = 0.5 and turns one half into a
// third, a slow start; easing -1 gives n = 2 and turns it into two thirds, a fast start.
double EaseProgress(double p, std::int32_t easing) {
  // Zero would give n = 1 and a division by zero below, so the linear case is answered first.
  if (easing == 0) return p;
  const double e = easing;
  const double n = e < 0 ? 1 - e : 1 / (e + 1);
  return 1 - (n / (p * (n - 1) + 1) - 1) / (n - 1);
}

double CommandProgress(TimelineCommand& c, double step) {
  // Returns without touching started or elapsed, so StepCommands finds no time left over from a
  // skipped command.
  if (c.duration == 0 || GetScenarioState().skipActive) return 1;
  if (step < 0) {
    c.started = 0;
    c.elapsed = 0;
    return 0;
  }
  c.elapsed += step;
  // The first step always reports 0, even when the step is longer than the duration, so the start
  // values are captured before anything moves. A 0.01 s command with 0.016 s steps ends on its
  // second step.
  if (!c.started) {
    c.started = 1;
    return 0;
  }
  // Returns exactly 1, which StepCommands compares against to finish the command.
  if (c.elapsed >= c.duration) return 1;
  return EaseProgress(std::min(1.0, c.elapsed / c.duration), c.easing);
}

std::vector<TimelineCommand>& TimelineBuild() { return BuildVector(); }

// The two vectors must be different objects, because a vector cannot insert its own range. With
// mode 1, blocking commands put in front pause whatever the layer was already playing.
void SetLayerTimeline(std::vector<TimelineCommand>& timeline, std::vector<TimelineCommand>& built, std::int32_t mode) {
  switch (mode) {
    case 0: timeline = std::move(built); break;
    case 1: timeline.insert(timeline.begin(), built.begin(), built.end()); break;
    case 2: timeline.insert(timeline.end(), built.begin(), built.end()); break;
    default: break;
  }
  // Also gives the vector a defined empty state after the move in mode 0.
  built.clear();
}

// Finished moves count too for as long as they remain in the list.
bool TimelineHasMove(const std::vector<TimelineCommand>& timeline) {
  return std::any_of(timeline.begin(), timeline.end(),
                     [](const TimelineCommand& c) { return c.code == kTimelineMoveTo || c.code == kTimelineMoveBy; });
}

int CLayer::RunTimeline(CLayer* layer, double step) {
  CLayer& l = *layer;
  // StepCommands replaces this with the time left after a blocking command, while scrolling below
  // uses the whole step.
  double running = step;
  StepResult r;
  bool ended = false;
  const int outcome = StepCommands(l.timeline, running, [&](TimelineCommand& c, double p, bool capture) {
    switch (c.code) {
      case kTimelinePivot: {
        LerpPair(c, capture, p, l.pivotX, l.pivotY);
        // Only an instant pivot change is compensated: at a base scale of 0.5, a pivot going from
        // 0 to 100 shifts the picture and its shake centre by 50.
        if (c.duration == 0) {
          // The picture stays in place while its pivot moves.
          const float dx = (c.a.f - c.startA.f) * l.baseScale, dy = (c.b.f - c.startB.f) * l.baseScale;
          l.x += dx, l.homeX += dx;
          l.y += dy, l.homeY += dy;
        }
        l.flags |= kPositionDirty;
        break;
      }
      case kTimelineMoveTo:
      case kTimelineMoveBy: {
        MovePair(c, capture, p, l.x, l.y);
        // The shake centre travels with the move, so a shaking picture jitters around its current
        // path.
        l.homeX = l.x, l.homeY = l.y;
        l.flags |= kPositionDirty;
        if (c.duration > 0) r.timedMove = true;
        break;
      }
      case kTimelineAlpha:
        if (capture) c.startA.i = static_cast<std::int32_t>(l.color >> 24);
        l.color = LerpAlpha(l.color, c.startA.i, c.a.i, p);
        l.flags |= kAlphaDirty;
        break;
      case kTimelineScale: {
        // Stored scales include the base scale, while commands do not: with a base of 0.5, a
        // target of 2 ends at 1.0. The fallback to 1 avoids dividing by zero.
        const float unit = l.baseScale != 0 ? l.baseScale : 1.0f;
        if (capture) c.startA.f = l.scaleX / unit, c.startB.f = l.scaleY / unit;
        l.scaleX = Lerp(c.startA.f, c.a.f, p) * l.baseScale;
        l.scaleY = Lerp(c.startB.f, c.b.f, p) * l.baseScale;
        if (c.a.f != 1 || c.b.f != 1) r.transformed = true;
        l.flags |= kPositionDirty;
        break;
      }
      case kTimelineRotate:
        // Commands count in degrees and the layer keeps radians, so 90 is stored as about 1.5708.
        if (capture) c.startA.f = static_cast<float>(l.rotation * kDegreesPerRadian);
        l.rotation = static_cast<float>(Lerp(c.startA.f, c.a.f, p) * kRadiansPerDegree);
        if (c.a.f != 0) r.transformed = true;
        l.flags |= kPositionDirty;
        break;
      case kTimelineShake:
        // The command only fades the amplitude; StepShake does the jittering and goes on after the
        // command ends. Both amplitudes at zero put the picture back home.
        LerpPair(c, capture, p, l.shakeAmplitudeX, l.shakeAmplitudeY);
        if (l.shakeAmplitudeX == 0 && l.shakeAmplitudeY == 0) {
          l.x = l.homeX, l.y = l.homeY;
          l.flags |= kPositionDirty;
        }
        break;
      case kTimelineBlend: {
        static constexpr DWORD kModes[5][2] = {{D3DBLEND_ONE, D3DBLEND_ZERO},
                                               {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                               {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                                               {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
                                               {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR}};
        // A negative mode leaves blending alone and sets the mosaic from the second value; a mode
        // of 5 or more changes nothing.
        if (c.a.i < 0) {
          l.mosaicDivisor = c.b.i;
        } else if (c.a.i < 5) {
          l.srcBlend = kModes[c.a.i][0];
          l.destBlend = kModes[c.a.i][1];
        }
        break;
      }
      case kTimelinePriority:
        // The list is not re-sorted here, since AdvanceTimelines is walking it; it sorts before
        // each walk.
        if (LayerEntry* e = EntryOf(&l)) e->priority = c.a.i;
        break;
      case kTimelineScroll:
        LerpPair(c, capture, p, l.scrollVelocityU, l.scrollVelocityV);
        break;
      case kTimelineSound:
        // Bound to the capture step so that a timed sound command does not start the sound again
        // each frame.
        if (capture) PlayTimelineSound(c);
        break;
      case kTimelineColour:
        if (capture) c.startA.i = static_cast<std::int32_t>(l.color);
        l.color = LerpColour(static_cast<D3DCOLOR>(c.startA.i), static_cast<D3DCOLOR>(c.a.i), p);
        l.flags |= kColorDirty;
        break;
      default: break;
    }
  }, ended);
  if (outcome == 0) return 0;
  // After a rewind, shake, scrolling and the filter choice are left out for this step.
  if (outcome == 1) return 1;

  float x = l.x, y = l.y;
  if (StepShake(l.shakeTimer, running, l.shakeAmplitudeX, l.shakeAmplitudeY, 100.0, l.homeX, l.homeY, x, y)) {
    l.x = x, l.y = y;
    l.flags |= kPositionDirty;
  }

  if (l.scrollVelocityU != 0 || l.scrollVelocityV != 0) {
    if (l.vertices && l.vertexCount && l.stride >= sizeof(TVertex)) {
      float minU = std::numeric_limits<float>::max(), maxU = -minU, minV = minU, maxV = -minU;
      auto at = [&](DWORD i) { return l.vertices + static_cast<std::size_t>(i) * l.stride; };
      for (DWORD i = 0; i < l.vertexCount; ++i) {
        TVertex v;
        // Vertices are copied out and back because the stride may be larger than TVertex; any
        // further bytes of a vertex stay as they are.
        std::memcpy(&v, at(i), sizeof v);
        v.u = static_cast<float>(v.u + l.scrollVelocityU * step);
        v.v = static_cast<float>(v.v + l.scrollVelocityV * step);
        minU = std::min(minU, v.u), maxU = std::max(maxU, v.u);
        minV = std::min(minV, v.v), maxV = std::max(maxV, v.v);
        std::memcpy(at(i), &v, sizeof v);
      }
      // Whole texture periods back once the whole quad has passed -1 or 1.
      const float du = maxU < -1 ? std::trunc(maxU) : (minU > 1 ? std::trunc(minU) : 0.0f);
      const float dv = maxV < -1 ? std::trunc(maxV) : (minV > 1 ? std::trunc(minV) : 0.0f);
      // One shift for all vertices keeps the quad's shape: u from 1.2 to 2.2 becomes 0.2 to 1.2.
      // This keeps endlessly scrolled coordinates small enough for float precision.
      if (du != 0 || dv != 0) {
        for (DWORD i = 0; i < l.vertexCount; ++i) {
          TVertex v;
          std::memcpy(&v, at(i), sizeof v);
          v.u -= du, v.v -= dv;
          std::memcpy(at(i), &v, sizeof v);
        }
      }
      if (l.vertexBuffer) l.Transform(true);
    }
    l.filter = D3DTEXF_LINEAR;
  } else {
    // Point sampling is kept for pictures whose texels can meet pixels one to one; a pivot of 10.5
    // or a UI scale other than 1 is enough for linear filtering.
    const bool still = !r.timedMove && !r.transformed && UiScale() == 1.0 && l.scaleX == 1 && l.scaleY == 1 &&
                       l.rotation == 0 && l.pivotX == std::trunc(l.pivotX) && l.pivotY == std::trunc(l.pivotY);
    l.filter = still ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  }
  return 1;
}

namespace {

// A link's hover follows a sprite a timeline moved.
void NudgeLinkHover(const CSprite& sprite) {
  for (const LinkRecord& link : LinkList()) {
    const LayerEntry* e = FindLayer(link.layerName.c_str());
    if (!e || e->sprite.get() != &sprite) continue;
    POINT p{};
    // Sends the window a mouse move at the unchanged cursor position. It is posted, not sent, so
    // it is handled from the message queue and not in the middle of this step.
    if (g_MainWindow && GetCursorPos(&p) && ScreenToClient(g_MainWindow, &p))
      PostMessageA(g_MainWindow, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    return;
  }
}

}  // namespace

// Codes the switch does not list, such as pivot, rotate and scroll, change nothing on a sprite but
// still take their time.
int CSprite::RunTimeline(CSprite* sprite, double step) {
  CSprite& s = *sprite;
  double running = step;
  bool ended = false;
  const int outcome = StepCommands(s.timeline, running, [&](TimelineCommand& c, double p, bool capture) {
    switch (c.code) {
      case kTimelineMoveTo:
      case kTimelineMoveBy:
        MovePair(c, capture, p, s.x, s.y);
        s.homeX = s.x, s.homeY = s.y;
        NudgeLinkHover(s);
        break;
      case kTimelineAlpha:
        if (capture) c.startA.i = static_cast<std::int32_t>(s.color >> 24);
        s.color = LerpAlpha(s.color, c.startA.i, c.a.i, p);
        break;
      case kTimelineScale: {
        // Sprite scales are stored with the UI scale in them: at 1.5, a stored 1.5 is captured as
        // 1 and a target of 2 is stored as 3.
        const double scale = UiScale();
        if (capture) c.startA.f = static_cast<float>(s.scaleX / scale), c.startB.f = static_cast<float>(s.scaleY / scale);
        s.scaleX = static_cast<float>(Lerp(c.startA.f, c.a.f, p) * scale);
        s.scaleY = static_cast<float>(Lerp(c.startB.f, c.b.f, p) * scale);
        break;
      }
      case kTimelineShake:
        if (capture) {
          c.startA.f = s.shakeAmplitudeX, c.startB.f = s.shakeAmplitudeY;
          // Unlike a picture, a sprite takes its current position as the shake centre when the
          // command begins.
          s.homeX = s.x, s.homeY = s.y;
        }
        s.shakeAmplitudeX = Lerp(c.startA.f, c.a.f, p);
        s.shakeAmplitudeY = Lerp(c.startB.f, c.b.f, p);
        if (s.shakeAmplitudeX == 0 && s.shakeAmplitudeY == 0) s.x = s.homeX, s.y = s.homeY;
        break;
      case kTimelineBlend: s.blend = c.a.i; break;
      case kTimelinePlay:
        if (capture) s.SetAnimation(c.label, 0, c.a.i != 0 ? 25 : 9);
        break;
      case kTimelinePriority:
        if (LayerEntry* e = FindLayer(s.layerName.c_str())) e->priority = c.a.i;
        break;
      case kTimelineSound:
        if (capture) PlayTimelineSound(c);
        break;
      case kTimelineColour:
        if (capture) c.startA.i = static_cast<std::int32_t>(s.color);
        s.color = LerpColour(static_cast<D3DCOLOR>(c.startA.i), static_cast<D3DCOLOR>(c.a.i), p);
        break;
      default: break;
    }
  }, ended);
  if (outcome == 0) return 0;
  if (outcome == 1) return 1;
  float x = s.x, y = s.y;
  // Factor 1 makes sprites jitter by whole pixels.
  if (StepShake(s.shakeTimer, running, s.shakeAmplitudeX, s.shakeAmplitudeY, 1.0, s.homeX, s.homeY, x, y))
    s.x = x, s.y = y;
  s.filter = s.IsTransformed() ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  return 1;
}

int CL2DModel::RunTimeline(CL2DModel* model, double step) {
  CL2DModel& m = *model;
  double running = step;
  bool ended = false;
  // An opacity step: from the opacity as a byte to the target alpha.
  const auto fade = [&m](TimelineCommand& c, bool capture, std::int32_t target, double p) {
    // An opacity of 0.5 is captured as 127; halfway to 255 it stands at 191, which is set as about
    // 0.749.
    if (capture) c.startA.i = ostrel::saturate_to_int32(std::trunc(m.GetOpacity() * 255.0));
    const std::int32_t alpha =
        c.startA.i + ostrel::saturate_to_int32(std::trunc((static_cast<double>(target) - c.startA.i) * p));
    m.SetOpacity(static_cast<float>(alpha / 255.0));
  };
  const int outcome = StepCommands(m.timeline, running, [&](TimelineCommand& c, double p, bool capture) {
    switch (c.code) {
      case kTimelinePivot:
        LerpPair(c, capture, p, m.pivotX, m.pivotY);
        if (c.duration == 0) {
          // The model stays in place while its pivot moves.
          const float dx = c.a.f - c.startA.f, dy = c.b.f - c.startB.f;
          m.positionX += dx, m.homeX += dx;
          m.positionY += dy, m.homeY += dy;
        }
        break;
      case kTimelineMoveTo:
      case kTimelineMoveBy:
        MovePair(c, capture, p, m.positionX, m.positionY);
        m.homeX = m.positionX, m.homeY = m.positionY;
        break;
      case kTimelineAlpha: fade(c, capture, c.a.i, p); break;
      // A model has an opacity and no colour: a colour command sets the
      // opacity from the colour's alpha.
      case kTimelineColour: fade(c, capture, static_cast<std::int32_t>((static_cast<std::uint32_t>(c.a.i) >> 24) & 0xFF), p); break;
      case kTimelineScale: LerpPair(c, capture, p, m.scaleX, m.scaleY); break;
      case kTimelineRotate:
        if (capture) c.startA.f = static_cast<float>(m.angle * kDegreesPerRadian);
        m.angle = static_cast<float>(Lerp(c.startA.f, c.a.f, p) * kRadiansPerDegree);
        break;
      case kTimelineShake:
        LerpPair(c, capture, p, m.shakeAmplitudeX, m.shakeAmplitudeY);
        if (m.shakeAmplitudeX == 0 && m.shakeAmplitudeY == 0) m.positionX = m.homeX, m.positionY = m.homeY;
        break;
      case kTimelinePlay:
        if (capture) {
          // Started on the capture step only, so a timed command does not restart the motion each
          // frame.
          m.PlayMotionGroup(c.label.c_str(), c.a.i);
          m.drawn = false;
        }
        break;
      case kTimelinePriority:
        if (LayerEntry* e = FindLayer(m.layerName.c_str())) e->priority = c.a.i;
        break;
      case kTimelineSound:
        if (capture) PlayTimelineSound(c);
        break;
      default: break;
    }
  }, ended);
  if (outcome == 0) return 0;
  if (outcome == 1) return 1;
  float x = m.positionX, y = m.positionY;
  if (StepShake(m.shakeTimer, running, m.shakeAmplitudeX, m.shakeAmplitudeY, 100.0, m.homeX, m.homeY, x, y))
    m.positionX = x, m.positionY = y;
  return 1;
}

void AdvanceTimelines(double step) {
  ScenarioState& state = GetScenarioState();
  if (GetSystemFlag(21)) {
    const double now = GetTime();
    step = now - state.timelineStartTime;
    state.timelineStartTime = now;
  }
  // Sorting comes before the walk, as it must not disturb the iterator below.
  SortLayers();
  LayerList& list = Layers();
  for (auto it = list.begin(); it != list.end();) {
    int result = 1;
    if (it->picture) {
      // The extra reference keeps the picture alive until its timeline has returned.
      const com_ptr<CLayer> hold = it->picture;
      result = CLayer::RunTimeline(hold.get(), step);
    } else if (it->sprite) {
      result = CSprite::RunTimeline(it->sprite.get(), step);
    } else if (it->model) {
      result = CL2DModel::RunTimeline(it->model, step);
    }
    // Removal yields the iterator to go on from, so the loop header does not advance it itself.
    it = result == 0 ? RemoveLayer(it) : std::next(it);
  }
  if (step > 0) UpdateLipSync();
  // Models are updated after the timelines, so they see the values set in this step.
  if (LAppLive2DManager* models = LAppLive2DManager::Current()) models->UpdateAll(step);
  PeriodicCapture& capture = GetPeriodicCapture();
  if (capture.interval > 0) capture.phase += step;
}

}  // namespace Script
