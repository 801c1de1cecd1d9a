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
// Prints the counts, the picture's lit share and colours, both medians, the
// bound and, last, ratio=<device ms / raw GL ms>: nan while there is no raw
// GL replay of meshes, targets and effect programs to measure against.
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
#include "host/gpu/gl/gl_raw_quads.h"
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
      holder.impl->load_field([&](ostrel::core::scene_t& scene, const std::shared_ptr<CFieldMap>&,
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
      // their draws are counted; the effect programs are made on the real
      // device, as they need its own type.
      UpdateModelBatches();
      g_D3DApplication->device = device;
      DrawFrame(device, holder);  // loads textures, builds programs
      host::gpu::x::gl_finish();
      recorder.Restart();
      g_D3DApplication->device = &recorder;
      DrawFrame(&recorder, holder);
      g_D3DApplication->device = device;
      host::gpu::x::gl_finish();
      run.counts = recorder.Counts();
      for (int f = 0; f < g_frames; ++f)
        run.frameMs.push_back(bench::TimeMs([&] {
          DrawFrame(device, holder);
          host::gpu::x::gl_finish();
        }));
      const std::vector<DWORD> picture = bench::ReadBackBuffer(device);
      std::set<DWORD> colours;
      for (DWORD c : picture) {
        if ((c & 0x00FFFFFF) != 0) ++run.lit;
        colours.insert(c & 0x00FFFFFF);
      }
      run.pixels = picture.size();
      run.colours = colours.size();
      if (png && !SaveScreenshotTo(png)) std::fprintf(stderr, "field_frame: cannot save %s\n", png);
      run.ok = true;
    }
  }
  DestroyAllEffects();
  g_D3DApplication->device = device;
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_frames = 1;
  const char* png = nullptr;
  const char* only = nullptr;  // "--backend null": that one alone, for a profile
  std::string pak = DefaultPak(argv[0]);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0) png = argv[i + 1];
    if (std::strcmp(argv[i], "--pak") == 0) pak = argv[i + 1];
    if (std::strcmp(argv[i], "--backend") == 0) only = argv[i + 1];
  }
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
  std::printf("raw GL: no replay of meshes, targets and effect programs yet\n");
  std::printf("ratio=nan\n");
  return 0;
}
