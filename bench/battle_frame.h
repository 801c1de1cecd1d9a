// What the battle frame benchmarks share: a battle screen of the sample at
// 1280 x 720 over the stage of its first floors (D01), loaded into the 3D
// holder's field as a floor's set-up loads it, with figures of the sample's
// own actor rows (its sprite figures) on the floor's cells and the full
// heads-up display (player, MP, TP, DP and floor displays, two companion
// panels, a caption), read from the unpacked sample data the build makes;
// what else a frame holds (billboards, effects) each benchmark adds. Run in a
// process per device:
//   --device null  the game's own work per frame on the null device
//                  (update_ms=, the median of the update and the draw calls;
//                  the core clears the screen once, the bench adds no clear);
//   --device gl    the same frame on GL (llvmpipe without a GPU), finished on
//                  the device (frame_ms=); then one frame recorded at the
//                  GL level (host::gpu::x::raw_frame_t: every draw, clear,
//                  fill and copy the back end makes, with the programs,
//                  uniforms, textures, targets and fixed states GL holds at
//                  each) and drawn again by a hand-written loop from its own
//                  copies. The device's frame is its draw calls alone (no
//                  update), finished; the two alternate frame by frame;
//                  ratio= is device over raw GL for the same frame (the
//                  median of the rounds, the worst beside it), and the raw
//                  picture is compared with the device's back buffer
//                  ("match").
// Without --device it runs both and prints update_ms=, frame_ms= and, last,
// ratio=. "--short" runs a few frames; "--png FILE" saves the GL frame,
// "--raw-png FILE" the raw GL replay's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "bench/frame_compare.h"
#include "bench/recording_device.h"
#include "bench/replay_report.h"
#include "bench/sample_stage.h"
#include "bench/short_run.h"
#include "core/core.h"
#include "core/field3d.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/process.h"
#include "core/script_queue.h"
#include "effect/effect.h"
#include "effect/effect_services.h"
#include "effect/numbers/effect_init.h"
#include "field/field3d_service.h"
#include "host/fs/fs.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "interface/battle_screen.h"
#include "interface/facade_types.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/support/temp_roots.h"

namespace bench::battle_frame {

namespace I = ostrel::Interface;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kStep = 1.0 / 60.0;
// The room the figures stand in (two wall cells around it).
constexpr int kRoomWidth = 20;
constexpr int kRoomHeight = 14;
constexpr std::uint32_t kSeed[4] = {1u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};

// The battle screen of the frame with its stage, figures and displays.
struct scene_t {
  ostrel::core::has_3d_t holder;
  ostrel::stratum::holder_t floor;  // the stage's floor; goes before the holder
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<I::battle_screen_t> screen;
  std::shared_ptr<int> caption_hold = std::make_shared<int>(0);
  std::vector<com_ptr<D3DTexture>> pictures;  // what the benchmark's own additions hold
  long frame = 0;                              // updates so far
  CProcess body{"Battle"};
};

// A figure: its actor row, its cell in the room and the way it faces.
struct figure_t {
  std::int32_t actor_id;
  int x, y, direction;
};

// What a benchmark puts on the stage: its figures, then whatever else the
// frame holds (false when that could not be made).
struct dressing_t {
  const char* name;  // the benchmark's, for its messages
  std::vector<figure_t> figures;
  std::function<bool(scene_t&)> add;
  // Called at the start of every update with the updates made so far (what
  // plays again and again, started afresh).
  std::function<void(scene_t&, long)> step;
  // Whether the frame after that many updates is the one to record and
  // replay; none: the next.
  std::function<bool(long)> record_at;
  double update_goal_ms = 0;                   // 0: none stated
  double ratio_goal = 0, worst_ratio_goal = 0;  // 0: none stated
};

struct run_settings_t {
  int frames = 120;            // 1 in a short run
  // A short run (its figures are not measurements: it shows that every step
  // still runs) draws one frame before those timed, where a full run draws
  // each stage's own count.
  bool short_run = false;
  int WarmUp(int frames_wanted) const { return short_run ? 1 : frames_wanted; }
  const char* png = nullptr;      // --png FILE: the GL frame saved as a picture
  const char* raw_png = nullptr;  // --raw-png FILE: the raw GL replay's picture
};

inline run_settings_t& Settings() {
  static run_settings_t settings;
  return settings;
}

// A cell of the room in the floor's coordinates.
inline D3DXVECTOR3 CellToWorld(float x, float y, float h) { return ostrel::stratum::point_to_world({x, y}, h); }

// The floor's one room, dressed with stage D01, as a floor's set-up does.
inline bool LoadStage(scene_t& s, const char* name) {
  const bool built = ostrel::stratum::build(s.floor, kSeed, nullptr, nullptr, [](ROGUE::CRogueMap& map) {
    ostrel::stratum::single_room_layout(map, kRoomWidth, kRoomHeight);
  });
  bool dressed = false;
  if (built)
    s.holder.impl->load_field([&](ostrel::core::scene_t& scene, CFieldMap*,
                                  std::vector<ostrel::core::has_3d_t::implement_t::model_t>&) {
      ostrel::core::field_work_t work;
      work.setting = ostrel::core::field3d().begin_stage();
      work.objects = &scene.field_objects;
      dressed = s.floor.floor->load_environment(work, kSeed, 2, "D01", false);
      return true;
    });
  if (!built || !dressed) {
    std::fprintf(stderr, "%s: stage D01 was not loaded (floor %d, stage %d)\n", name, built, dressed);
    return false;
  }
  ostrel::core::field3d_t& field = ostrel::core::field3d();
  field.drawing_mode((s.floor.floor->field().flags & 0x01u) != 0 ? 5 : 1);
  field.refresh_view_record();
  return true;
}

inline bool MakeScene(scene_t& s, const dressing_t& dressing) {
  InitEffectSystem();
  InstallEffectServices();
  s.core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&s.holder, &s.queue);
  if (!LoadStage(s, dressing.name)) return false;
  I::battle_screen_t::setup_t setup;
  setup.core = s.core.get();
  setup.holder = &s.holder;
  setup.point_to_world = [](float x, float y, float h) { return CellToWorld(x, y, h); };
  setup.rect_to_world = [](const I::rect_t& r, float h) {
    return CellToWorld(static_cast<float>(r.x0 + r.x1 - 1) * 0.5f, static_cast<float>(r.y0 + r.y1 - 1) * 0.5f, h);
  };
  s.screen = I::make_battle_screen(setup);
  // The camera over the middle of the room, as a floor's field sets it.
  ostrel::core::scene_t& view = *s.holder.impl->scene;
  view.camera.target = CellToWorld(2.0f + kRoomWidth * 0.5f, 2.0f + kRoomHeight * 0.5f, 0.0f);
  view.camera.yaw = 0.0f;
  view.camera.pitch = 0.9f;
  view.camera.distance = 45.0f;
  view.target_camera = view.camera;
  *view.shared_perspective = ostrel::core::_FLDPERS{0.8f, static_cast<float>(kWidth) / kHeight, 1.0f, 300.0f};
  for (std::size_t i = 0; i < dressing.figures.size(); ++i) {
    const figure_t& f = dressing.figures[i];
    auto init = std::make_shared<I::unit_actor_init_t>();
    init->serial = static_cast<std::uint32_t>(i + 1);
    init->actor_id = f.actor_id;
    init->stage_value = 60.0;
    init->x = f.x;
    init->y = f.y;
    init->direction = f.direction;
    if (!s.screen->make_actor(init)) {
      std::fprintf(stderr, "%s: figure %zu was not made\n", dressing.name, i);
      return false;
    }
  }
  s.screen->make_status_drawers(1, 5, {40, 3, 150, 0.0f}, {56, 5, 200, 0.0f}, 1);
  auto& to = *s.screen->container();
  to.push(s.screen->caption("Mossy Cave 1F", s.caption_hold, 0));
  for (std::uint32_t unit : {2u, 3u}) {
    to.push(s.screen->add_valet_cockpit(unit, static_cast<std::int32_t>(2 + unit), 1, 20.0, 24, 0, false));
    to.push(s.screen->change_valet_hp(unit, 18.0, 24));
  }
  return !dressing.add || dressing.add(s);
}

inline void Update(scene_t& s, const dressing_t& dressing) {
  if (dressing.step) dressing.step(s, s.frame);
  ++s.frame;
  ostrel::inputter::state_t state;
  state.dt = kStep;
  state.process_enabled = true;
  state.on_top = true;
  s.core->advance_nodes().advance_all(state);
  // A started core's holder updates the effects; this core is never started.
  UpdateEffects(kStep);
}

inline void Draw(scene_t& s, IDirect3DDevice9* device) {
  // No clear here: the core clears the target and depth itself, as the
  // game's frame leaves it to.
  device->BeginScene();
  // The stage, its figures and effects, then the displays over them.
  s.core->draw(&s.body);
  device->EndScene();
}

inline void TearDown(std::unique_ptr<scene_t>& s) {
  DestroyAllEffects();
  s->screen.reset();
  s->core.reset();
  s->pictures.clear();
  s.reset();
}

// Warms up, then times the settings' frames, finished on the device when asked.
inline std::vector<double> TimeFrames(scene_t& scene, const dressing_t& dressing, IDirect3DDevice9* device,
                                      int warm_up, bool finish) {
  auto frame = [&] {
    Update(scene, dressing);
    Draw(scene, device);
    if (finish) host::gpu::x::gl_finish();
  };
  for (int i = 0; i < Settings().WarmUp(warm_up); ++i) frame();
  std::vector<double> times;
  for (int f = 0; f < Settings().frames; ++f) times.push_back(TimeMs(frame));
  return times;
}

inline int RunNull(const dressing_t& dressing) {
  if (!StartDevice("null", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the null device cannot start\nupdate_ms=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  auto scene = std::make_unique<scene_t>();
  if (!MakeScene(*scene, dressing)) return 1;
  const std::vector<double> times = TimeFrames(*scene, dressing, device, 10, false);
  TearDown(scene);
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  const double update = Median(times);
  std::printf("null device: %d frames, best %.3f ms\n", Settings().frames,
              *std::min_element(times.begin(), times.end()));
  PrintUpdate(update, dressing.update_goal_ms);
  return 0;
}

// The raw picture through the device's back buffer, saved as the game saves one.
inline void SaveRawPicture(IDirect3DDevice9* device, const std::vector<DWORD>& picture, const char* name) {
  com_ptr<IDirect3DSurface9> back;
  D3DLOCKED_RECT locked{};
  const bool written = picture.size() == static_cast<std::size_t>(kWidth) * kHeight &&
                       SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
                       SUCCEEDED(back->LockRect(&locked, nullptr, 0));
  if (written) {
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                  &picture[static_cast<std::size_t>(y) * kWidth], kWidth * sizeof(DWORD));
    back->UnlockRect();
  }
  if (!written || !SaveScreenshotTo(Settings().raw_png))
    std::fprintf(stderr, "%s: cannot save %s\n", name, Settings().raw_png);
}

inline int RunGl(const dressing_t& dressing) {
  // What is made on the recorder (the stage's joined meshes, the effects)
  // draws through it too.
  recorded_gl_t gl(kWidth, kHeight);
  if (!gl.started()) return 1;
  IDirect3DDevice9* device = gl.device();
  RecordingDevice& recorder = gl.recorder();
  auto scene = std::make_unique<scene_t>();
  if (!MakeScene(*scene, dressing)) return 1;
  const std::vector<double> frames = TimeFrames(*scene, dressing, &recorder, 5, true);

  // The frame to record: the next, or the one the dressing waits for.
  do {
    Update(*scene, dressing);
  } while (dressing.record_at && !dressing.record_at(scene->frame));
  if (Settings().png) {
    Draw(*scene, &recorder);
    if (!SaveScreenshotTo(Settings().png)) std::fprintf(stderr, "%s: cannot save %s\n", dressing.name, Settings().png);
  }

  // That frame counted on the device and recorded at the GL level.
  host::gpu::x::gl_finish();
  recorder.Restart();
  host::gpu::x::raw_frame_t raw;
  raw.begin_record();
  Draw(*scene, &recorder);
  host::gpu::x::gl_finish();
  replay_run_t run;
  run.frames = frames;
  run.width = kWidth;
  run.height = kHeight;
  run.ready = raw.end_record(&run.why);
  run.counts = recorder.Counts();
  run.replayed = raw.counts();
  if (run.ready) {
    // The device's side: the same frame's draw calls, without the update.
    auto device_frame = [&] {
      Draw(*scene, &recorder);
      host::gpu::x::gl_finish();
    };
    auto raw_frame = [&] { raw.draw_frame(); };
    run.paired = TimeBoth(device_frame, raw_frame, Settings().frames, Settings().WarmUp(2));
    std::vector<DWORD> raw_picture;
    if (raw.read_last_target(raw_picture, run.scene_width, run.scene_height)) {
      run.match = ComparePictures(ReadBackBuffer(device), raw_picture);
      if (Settings().raw_png) SaveRawPicture(device, raw_picture, dressing.name);
    }
  }
  TearDown(scene);
  return PrintReplayRun(run, dressing.ratio_goal, dressing.worst_ratio_goal);
}

// The benchmark's main: the options, then both devices in processes of
// their own, or the one --device names on the sample's unpacked data.
inline int Main(int argc, char** argv, const dressing_t& dressing) {
  const bool short_run = ShortRun(argc, argv);
  if (short_run) {
    Settings().frames = 1;
    Settings().short_run = true;
  }
  const char* device = OptionValue(argc, argv, "--device");
  Settings().png = OptionValue(argc, argv, "--png");
  Settings().raw_png = OptionValue(argc, argv, "--raw-png");
  if (!device) return RunBothDevices(argv[0], short_run);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The sample's own figures, pictures and tables, as the build unpacks them.
  test_support::temp_roots_t roots;
  host::fs::set_folder_override(host::fs::folder_t::data, std::string(sample_stage) + "/");
  host::fs::clear_path_cache();
  log_enabled = 0;
  ostrel::field::install_field3d();
  return RunNamedDevice(
      dressing.name, device, [&] { return RunNull(dressing); }, [&] { return RunGl(dressing); });
}

}  // namespace bench::battle_frame
