// What the frame benchmarks that set their device's frame against a raw GL
// replay of it share: the alternating timing, the report and the run of one
// child process per device.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/frame_compare.h"
#include "bench/recording_device.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_raw_quads.h"

namespace bench {

// Alternates the two frames (so both see the same load on a shared machine)
// after warming both up; the medians of each over `frames` frames.
template <typename DeviceFrame, typename RawFrame>
std::pair<double, double> TimeBoth(DeviceFrame device_frame, RawFrame raw_frame, int frames, int warm_up = 2) {
  for (int i = 0; i < warm_up; ++i) {
    device_frame();
    raw_frame();
  }
  std::vector<double> device_ms, raw_ms;
  for (int f = 0; f < frames; ++f) {
    device_ms.push_back(TimeMs(device_frame));
    raw_ms.push_back(TimeMs(raw_frame));
  }
  return {Median(device_ms), Median(raw_ms)};
}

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
  std::pair<double, double> ms{0, 0};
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
  run.ms = TimeBoth(device_frame, raw_frame, frames, warm_up);
  std::vector<DWORD> raw_picture;
  if (raw.read_last_target(raw_picture, run.scene_width, run.scene_height))
    run.match = ComparePictures(ReadBackBuffer(device), raw_picture);
}

// Prints the run's lines, frame_ms= and, last, ratio=; 1 when the replay
// could not be set up.
inline int PrintReplayRun(const replay_run_t& run) {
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
  std::printf("replay: device %.3f ms (the draw calls, finished), raw GL %.3f ms (medians)\n", run.ms.first,
              run.ms.second);
  std::printf("ratio=%.3f\n", run.ms.first / run.ms.second);
  return 0;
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
