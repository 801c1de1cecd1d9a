// Cost of one field frame on the GL device (llvmpipe off-screen): the
// sample's stage D01 dressed over a 40x40 floor, seen through the stage's
// own battle camera, drawn by the 3D holder (shadows, reflection and glare
// as the stage asks), 1280x720 with a D24S8 depth-stencil buffer. The
// stage's meshes are made on the recording device, which counts one frame's
// calls. The same stage is then timed on the null device, which keeps
// every state and clears its images in memory but draws nothing: what is
// left of a GL frame past that is the rasteriser's, which a raw GL replay
// would pay as well, so the frame over that rest bounds the ratio from
// above (loosely: the null device's clears are counted against the device).
// One frame is also recorded at the GL level (host::gpu::x::raw_frame_t):
// every draw, clear, fill and copy the back end makes, with the programs,
// uniform values, textures, samplers, targets and fixed states GL holds at
// each. A hand-written loop replays it from its own copies (the device's
// shader texts compiled again, buffers and textures copied, targets made
// afresh), setting only what changes between draws. Device and replay
// frames alternate. Prints the counts, the picture's lit share and colours,
// the medians, the bound, how far the replay's picture is from the device's
// back buffer and, last, ratio=<device ms / raw GL ms>.
// "--png FILE" saves the GL frame; "--backend NAME" times that back end
// alone, for a profile.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "battle/stratum/implement.h"
#include "bench/frame_compare.h"
#include "bench/recording_device.h"
#include "bench/short_run.h"
#include "core/field3d.h"
#include "core/has_3d.h"
#include "effect/effect.h"
#include "effect/effect_services.h"
#include "effect/numbers/effect_init.h"
#include "field/field3d_service.h"
#include "field/model_batch.h"
#include "field/model.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/pak_archive.h"

namespace {

constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 720;
constexpr int kFloorSize = 40;
int g_frames = 30;  // 1 in a short run

// The packed sample beside the build's programs.
std::string DefaultPak(const char* program) {
  std::string path(program);
  const std::size_t slash = path.rfind('/');
  path = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return path + "/../game00.pak";
}

struct stage_run_t {
  bool ok = false;
  int models = 0;
  RecordedCounts counts;
  std::vector<double> frameMs;
  std::size_t lit = 0, pixels = 0, colours = 0;
  // The raw GL replay of the recorded frame's draws.
  bool replayed = false;
  const char* replayWhy = "";
  host::gpu::x::raw_frame_counts_t replay;
  int sceneWidth = 0, sceneHeight = 0;
  std::vector<double> rawMs;
  bench::PictureMatch match;  // the replay against the device
};

void DrawFrame(IDirect3DDevice9* device, ostrel::core::has_3d_t& holder) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  device->BeginScene();
  holder.render({}, {});
  device->EndScene();
}

// The stage dressed, drawn and timed on one back end; the device and all
// the stage's objects are gone again on return.
stage_run_t RunStage(const char* backend, const char* png) {
  stage_run_t run;
  if (!bench::StartDevice(backend, kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the %s device cannot start here\n", backend);
    return run;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  RecordingDevice recorder(device);
  host::gpu::set_wrapped_device(&recorder, device);
  g_D3DApplication->device = &recorder;
  {
    ostrel::core::has_3d_t holder;
    ostrel::stratum::holder_t floor;
    const std::uint32_t seed[4] = {1u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};
    bool dressed = false;
    const bool built = ostrel::stratum::build(floor, seed, nullptr, nullptr, [](ROGUE::CRogueMap& map) {
      ostrel::stratum::single_room_layout(map, kFloorSize, kFloorSize);
    });
    if (built)
      holder.impl->load_field([&](ostrel::core::scene_t& scene, CFieldMap*,
                                  std::vector<ostrel::core::has_3d_t::implement_t::model_t>&) {
        ostrel::core::field_work_t work;
        work.setting = ostrel::core::field3d().begin_stage();
        work.objects = &scene.field_objects;
        dressed = floor.floor->load_environment(work, seed, 2, "D01", false);
        return true;
      });
    run.models = static_cast<int>(ModelList().size());
    if (!built || !dressed || run.models == 0) {
      std::printf("stage D01 could not be dressed on %s (floor %d, stage %d, models %d)\n", backend, built, dressed,
                  run.models);
    } else {
      // The batches join the pieces into meshes made on the recorder, so
      // their draws are counted; the effects are made on it too, as it
      // names the device it wraps, so their passes' states are recorded.
      UpdateModelBatches();
      DrawFrame(&recorder, holder);  // loads textures, builds programs
      host::gpu::x::gl_finish();
      recorder.Restart();
      const bool onGl = std::strcmp(backend, "gl") == 0;
      host::gpu::x::raw_frame_t raw;
      if (onGl) raw.begin_record();
      DrawFrame(&recorder, holder);
      g_D3DApplication->device = device;
      host::gpu::x::gl_finish();
      run.replayed = onGl && raw.end_record(&run.replayWhy);
      if (!onGl) run.replayWhy = "not the GL device";
      run.replay = raw.counts();
      run.counts = recorder.Counts();
      if (run.replayed) raw.draw_frame();  // warms the driver's own caches, as the device's first frame did
      // The device's frames and the replay's alternate, so both see the same
      // load on a shared machine.
      for (int f = 0; f < g_frames; ++f) {
        run.frameMs.push_back(bench::TimeMs([&] {
          DrawFrame(device, holder);
          host::gpu::x::gl_finish();
        }));
        if (run.replayed) run.rawMs.push_back(bench::TimeMs([&] { raw.draw_frame(); }));
      }
      const std::vector<DWORD> picture = bench::ReadBackBuffer(device);
      std::set<DWORD> colours;
      for (DWORD c : picture) {
        if ((c & 0x00FFFFFF) != 0) ++run.lit;
        colours.insert(c & 0x00FFFFFF);
      }
      run.pixels = picture.size();
      run.colours = colours.size();
      std::vector<DWORD> replayed;
      if (run.replayed && raw.read_last_target(replayed, run.sceneWidth, run.sceneHeight))
        run.match = bench::ComparePictures(picture, replayed);
      if (png && !SaveScreenshotTo(png)) std::fprintf(stderr, "field_frame: cannot save %s\n", png);
      run.ok = true;
    }
  }
  DestroyAllEffects();
  host::gpu::set_wrapped_device(&recorder, nullptr);
  g_D3DApplication->device = device;
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_frames = 1;
  const char* png = bench::OptionValue(argc, argv, "--png");
  // "--backend null": that one alone, for a profile.
  const char* only = bench::OptionValue(argc, argv, "--backend");
  const std::string default_pak = DefaultPak(argv[0]);
  const std::string pak = bench::OptionValue(argc, argv, "--pak", default_pak.c_str());
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!PakOpen(std::wstring(pak.begin(), pak.end()).c_str(), nullptr)) {
    std::printf("no sample package at %s (build solmarch_sample_pak)\nratio=nan\n", pak.c_str());
    return 1;
  }
  InstallEffectServices();
  InitEffectSystem();
  ostrel::field::install_field3d();

  const stage_run_t gl = RunStage(only ? only : "gl", png);
  if (!gl.ok) {
    std::printf("ratio=nan\n");
    return 1;
  }
  const stage_run_t null = only ? stage_run_t{} : RunStage("null", nullptr);
  PakUnmountAll();

  const RecordedCounts& c = gl.counts;
  std::printf("stage D01 on a %dx%d floor: %d models, %ux%u, frames=%d\n", kFloorSize, kFloorSize, gl.models, kWidth,
              kHeight, g_frames);
  std::printf("one frame sends: %d draws (%d indexed, %d primitives), %d render states, %d stage and sampler "
              "states, %d textures, %d transforms, %d stream settings, %d target switches, %d clears\n",
              c.draws, c.indexedDraws, c.primitives, c.renderStates, c.stageStates, c.textures, c.transforms,
              c.streams, c.targets, c.clears);
  std::printf("picture: %.1f %% not black, %zu colours\n",
              gl.pixels ? 100.0 * static_cast<double>(gl.lit) / static_cast<double>(gl.pixels) : 0.0, gl.colours);
  const double glMedian = bench::Median(gl.frameMs);
  std::printf("%s device: %.3f ms/frame (median of %zu, best %.3f)\n", only ? only : "GL", glMedian, gl.frameMs.size(),
              *std::min_element(gl.frameMs.begin(), gl.frameMs.end()));
  if (null.ok) {
    const double nullMedian = bench::Median(null.frameMs);
    std::printf("null device (the field, the state keeping and the clears in memory): %.3f ms/frame (%.1f %%)\n",
                nullMedian, 100.0 * nullMedian / glMedian);
    if (nullMedian < glMedian) std::printf("ratio_bound=%.3f\n", glMedian / (glMedian - nullMedian));
  }
  if (!gl.replayed) {
    std::printf("raw GL: no replay here (%s)\n", gl.replayWhy);
    std::printf("ratio=nan\n");
    return 0;
  }
  const double rawMedian = bench::Median(gl.rawMs);
  const host::gpu::x::raw_frame_counts_t& r = gl.replay;
  std::printf("raw GL replay of the recorded frame: %d draws (%lld triangles), %d clears, %d fills, %d copies, %d "
              "mipmap builds; %d programs (the device's shader texts compiled again), %d textures (%d of them "
              "targets), %d buffers; %d ops into the window left out\n",
              r.draws, r.triangles, r.clears, r.fills, r.blits, r.mipmaps, r.programs, r.textures, r.targets,
              r.buffers, r.skipped);
  std::printf("raw GL: %.3f ms/frame (median of %zu, best %.3f)\n", rawMedian, gl.rawMs.size(),
              *std::min_element(gl.rawMs.begin(), gl.rawMs.end()));
  const std::size_t scenePixels = static_cast<std::size_t>(gl.sceneWidth) * static_cast<std::size_t>(gl.sceneHeight);
  const double pixels = static_cast<double>(scenePixels ? scenePixels : 1);
  std::printf("back buffer pixels matching the raw GL picture: %zu of %zu exactly (%.1f %%), %zu within 16 a channel (%.1f %%), "
              "mean difference %.1f of 255 a channel\n",
              gl.match.exact, scenePixels, 100.0 * static_cast<double>(gl.match.exact) / pixels, gl.match.near,
              100.0 * static_cast<double>(gl.match.near) / pixels, gl.match.meanDifference);
  std::printf("ratio=%.3f\n", glMedian / rawMedian);
  return 0;
}
