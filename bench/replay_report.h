// What the frame benchmarks that set their device's frame against a raw GL
// replay of it share: the alternating timing, the report and the run of one
// child process per device.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/frame_compare.h"
#include "bench/paired_timing.h"
#include "bench/recording_device.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_raw_quads.h"

namespace bench {

// Frames a round holds: a round's time is the median of its frames, so that
// one frame the machine slowed does not make a round.
constexpr int kFramesPerRound = 10;

// Alternates the two frames one by one (so both see the same load on a
// shared machine, even one whose speed changes from second to second) after
// warming both up: `frames` frames of each in rounds of up to
// kFramesPerRound pairs, each side's round the median of its frames. Which
// of a pair goes first alternates (as Alternate has it), so that neither
// always runs warm.
template <typename DeviceFrame, typename RawFrame>
paired_t TimeBoth(DeviceFrame device_frame, RawFrame raw_frame, int frames, int warm_up = 2) {
  for (int i = 0; i < warm_up; ++i) {
    device_frame();
    raw_frame();
  }
  const int per_round = std::max(1, std::min(frames, kFramesPerRound));
  const int rounds = std::max(1, frames / per_round);
  // Frame by frame, in turns; then each round's frames taken together.
  const paired_t each = Alternate(
      rounds * per_round, [&](int) { return TimeMs(device_frame) * 1e-3; },
      [&](int) { return TimeMs(raw_frame) * 1e-3; });
  const auto round_of = [per_round](const std::vector<double>& seconds, int r) {
    const auto first = seconds.begin() + static_cast<std::ptrdiff_t>(r) * per_round;
    return Median(std::vector<double>(first, first + per_round));
  };
  paired_t paired;
  for (int r = 0; r < rounds; ++r) {
    paired.subject.push_back(round_of(each.subject, r));
    paired.baseline.push_back(round_of(each.baseline, r));
  }
  return paired;
}

// The GL device at the size, with a D24S8 depth-stencil buffer, and a
// recorder standing for it from the start, so that what a benchmark makes on
// it draws through the recorder too (the recorder only counts). Prints the
// run's last lines when the device cannot start; the device goes with it.
class recorded_gl_t {
 public:
  recorded_gl_t(UINT width, UINT height) {
    if (!StartDevice("gl", width, height, D3DFMT_D24S8)) {
      std::printf("the GL device cannot start here\nframe_ms=nan\nratio=nan\n");
      return;
    }
    device_ = g_D3DApplication->device;
    recorder_.emplace(device_);
    host::gpu::set_wrapped_device(&*recorder_, device_);
    g_D3DApplication->device = &*recorder_;
  }
  ~recorded_gl_t() {
    if (!device_) return;
    host::gpu::set_wrapped_device(&*recorder_, nullptr);
    g_D3DApplication->device = device_;
    g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
  }
  recorded_gl_t(const recorded_gl_t&) = delete;
  recorded_gl_t& operator=(const recorded_gl_t&) = delete;

  bool started() const { return device_ != nullptr; }
  IDirect3DDevice9* device() const { return device_; }
  RecordingDevice& recorder() { return *recorder_; }

 private:
  IDirect3DDevice9* device_ = nullptr;
  std::optional<RecordingDevice> recorder_;
};

// One GL run's figures: the whole frames, the recorded frame's counts on the
// device and in the replay, and how the two pictures and times compare.
struct replay_run_t {
  std::vector<double> frames;
  int width = 0, height = 0;
  RecordedCounts counts;
  bool ready = false;
  const char* why = "";
  host::gpu::x::raw_frame_counts_t replayed;
  PictureMatch match;
  int scene_width = 0, scene_height = 0;
  paired_t paired;  // the device's frame against the raw replay's, round by round
};

// One frame's draws (`draw`, issued on the recorder) counted and recorded
// at the GL level; then that frame on the device, finished, and its raw GL
// replay timed in turns, and the two pictures compared. Fills the run's
// counts, readiness, times and match.
template <typename Draw>
void RecordAndReplay(RecordingDevice& recorder, IDirect3DDevice9* device, Draw draw, int frames, replay_run_t& run,
                     int warm_up = 2) {
  host::gpu::x::gl_finish();
  recorder.Restart();
  host::gpu::x::raw_frame_t raw;
  raw.begin_record();
  draw();
  host::gpu::x::gl_finish();
  run.ready = raw.end_record(&run.why);
  run.counts = recorder.Counts();
  run.replayed = raw.counts();
  if (!run.ready) return;
  auto device_frame = [&] {
    draw();
    host::gpu::x::gl_finish();
  };
  auto raw_frame = [&] { raw.draw_frame(); };
  run.paired = TimeBoth(device_frame, raw_frame, frames, warm_up);
  std::vector<DWORD> raw_picture;
  if (raw.read_last_target(raw_picture, run.scene_width, run.scene_height))
    run.match = ComparePictures(ReadBackBuffer(device), raw_picture);
}

// Prints the run's lines, frame_ms=, the goal when one is given (the median
// and the worst round against raw GL), worst_ratio= and, last, ratio= (the
// median of the rounds' ratios); 1 when the replay could not be set up.
inline int PrintReplayRun(const replay_run_t& run, double goal = 0, double worst_goal = 0) {
  const RecordedCounts& c = run.counts;
  std::printf("GL device: %zu frames of %d x %d, best %.3f ms\n", run.frames.size(), run.width, run.height,
              run.frames.empty() ? 0.0 : *std::min_element(run.frames.begin(), run.frames.end()));
  std::printf("one frame sends: %d draws (%d indexed from buffers, %d primitives), %d render states, %d stage and "
              "sampler states, %d textures, %d transforms, %d stream settings, %d target switches, %d clears\n",
              c.draws, c.indexedDraws, c.primitives, c.renderStates, c.stageStates, c.textures, c.transforms,
              c.streams, c.targets, c.clears);
  std::printf("frame_ms=%.3f\n", Median(run.frames));
  if (!run.ready) {
    std::printf("replay not set up: %s\nratio=nan\n", run.why);
    return 1;
  }
  const host::gpu::x::raw_frame_counts_t& r = run.replayed;
  std::printf("raw GL replay of the recorded frame: %d draws (%lld triangles), %d clears, %d fills, %d copies, %d "
              "mipmap builds; %d programs (the device's shader texts compiled again), %d textures (%d of them "
              "targets), %d buffers; %d ops into the window left out\n",
              r.draws, r.triangles, r.clears, r.fills, r.blits, r.mipmaps, r.programs, r.textures, r.targets,
              r.buffers, r.skipped);
  const PictureMatch& m = run.match;
  const double pixels = static_cast<double>(m.pixels ? m.pixels : 1);
  std::printf("match (%d x %d): %.1f %% of the pixels alike, %.1f %% within 16 a channel, mean difference %.1f of 255\n",
              run.scene_width, run.scene_height, 100.0 * static_cast<double>(m.exact) / pixels,
              100.0 * static_cast<double>(m.near) / pixels, m.meanDifference);
  std::printf("replay: device %.3f ms (the draw calls, finished), raw GL %.3f ms (medians of the rounds)\n",
              Median(run.paired.subject) * 1e3, Median(run.paired.baseline) * 1e3);
  PrintRatio(run.paired, goal, worst_goal);
  return 0;
}

// The goals of the busiest frames of the sample (the largest fight, the
// camp's fullest list, the story's fullest page): the device's frame at most
// 1.3 times its raw GL replay, and at most 2 ms of the game's own work.
constexpr double kBusiestRatioGoal = 1.3;
constexpr double kBusiestUpdateGoalMs = 2.0;

// The null device's last lines: the goal when one is given (0: none) and,
// last, update_ms=.
inline void PrintUpdate(double update_ms, double goal_ms = 0) {
  if (goal_ms > 0) std::printf("goal: update_ms <= %.2f (%s)\n", goal_ms, update_ms <= goal_ms ? "met" : "not met");
  std::printf("update_ms=%.3f\n", update_ms);
}

// The null device's frames of a scene: each one's update, timed apart, and
// the whole frame (the update and the draw).
struct null_frames_t {
  std::vector<double> whole_ms, update_ms;
};

template <typename Update, typename Draw>
null_frames_t TimeNullFrames(int count, Update update, Draw draw) {
  null_frames_t frames;
  for (int i = 0; i < count; ++i) {
    frames.update_ms.push_back(TimeMs(update));
    frames.whole_ms.push_back(frames.update_ms.back() + TimeMs(draw));
  }
  return frames;
}

// The null device's summary and, last, update_ms= (the whole frame's median).
inline void PrintNullFrames(const null_frames_t& frames, double goal_ms) {
  const double best =
      frames.whole_ms.empty() ? 0 : *std::min_element(frames.whole_ms.begin(), frames.whole_ms.end());
  std::printf("null device: %zu frames, best %.3f ms, the update alone %.3f ms (medians)\n", frames.whole_ms.size(),
              best, Median(frames.update_ms));
  PrintUpdate(Median(frames.whole_ms), goal_ms);
}

// The device --device named, run in this process: run_null for "null",
// run_gl for "gl"; another name is said and fails with 2.
template <typename RunNull, typename RunGl>
int RunNamedDevice(const char* program, const char* device, RunNull run_null, RunGl run_gl) {
  if (std::strcmp(device, "null") == 0) return run_null();
  if (std::strcmp(device, "gl") == 0) return run_gl();
  std::fprintf(stderr, "%s: --device is null or gl, not \"%s\"\n", program, device);
  return 2;
}

// Runs this program again for one device and prints its lines; false when it failed.
inline bool RunDeviceChild(const std::string& self, const char* device, bool short_run) {
  const std::string command = "'" + self + "' --device " + device + (short_run ? " --short" : "");
  FILE* out = popen(command.c_str(), "r");
  if (!out) return false;
  char line[512];
  while (std::fgets(line, sizeof line, out)) std::fputs(line, stdout);
  return pclose(out) == 0;
}

// Without a device named: this program once on the null device, then on GL.
inline int RunBothDevices(const char* self, bool short_run) {
  std::fflush(stdout);
  const bool ok = RunDeviceChild(self, "null", short_run) && RunDeviceChild(self, "gl", short_run);
  return ok ? 0 : 1;
}

}  // namespace bench
