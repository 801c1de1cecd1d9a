// One battle frame of the sample at 1280 x 720: the stage of its first
// floors (D01) loaded into the 3D holder's field as a floor's set-up loads
// it, 40 figures of the sample's own actor rows (its sprite figures) on the
// floor's cells, the full heads-up display (player, MP, TP, DP and floor
// displays, two companion panels, a caption) and 200 live billboards of the
// sample's effect pictures, read from the unpacked sample data the build
// makes. Run in a process per device:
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
//                  update), finished; the two alternate; ratio= is device
//                  over raw GL for the same frame, and the raw picture is
//                  compared with the device's back buffer ("match").
// Without --device it runs both and prints update_ms=, frame_ms= and, last,
// ratio=. "--short" runs a few frames; "--png FILE" saves the GL frame,
// "--raw-png FILE" the raw GL replay's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "base/log_print.h"
#include "base/smart_ptr.h"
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
#include "effect/billboard.h"
#include "effect/effect_services.h"
#include "effect/effect.h"
#include "effect/numbers/effect_init.h"
#include "effect/vertex_mgr.h"
#include "host/fs/fs.h"
#include "field/field3d_service.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "interface/battle_screen.h"
#include "interface/facade_types.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "tests/support/temp_roots.h"

namespace {

namespace I = ostrel::Interface;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kActors = 40;
constexpr int kBillboards = 200;
constexpr double kStep = 1.0 / 60.0;
// The room the figures stand in: 8 x 5 figures two cells apart.
constexpr int kRoomWidth = 20;
constexpr int kRoomHeight = 14;
constexpr std::uint32_t kSeed[4] = {1u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};

int g_frames = 120;  // 3 in a short run
const char* g_png = nullptr;      // --png FILE: the GL frame saved as a picture
const char* g_raw_png = nullptr;  // --raw-png FILE: the raw GL replay's picture

// The battle screen of the frame with its stage, figures, displays and billboards.
struct scene_t {
  ostrel::core::has_3d_t holder;
  ostrel::stratum::holder_t floor;  // the stage's floor; goes before the holder
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<I::battle_screen_t> screen;
  std::shared_ptr<int> caption_hold = std::make_shared<int>(0);
  com_ptr<D3DTexture> glow;
  CProcess body{"Battle"};
};

// A cell of the room in the floor's coordinates (two wall cells around it).
D3DXVECTOR3 CellToWorld(float x, float y, float h) { return ostrel::stratum::point_to_world({x, y}, h); }

// The floor's one room, dressed with stage D01, as a floor's set-up does.
bool LoadStage(scene_t& s) {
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
    std::fprintf(stderr, "main_frame: stage D01 was not loaded (floor %d, stage %d)\n", built, dressed);
    return false;
  }
  ostrel::core::field3d_t& field = ostrel::core::field3d();
  field.drawing_mode((s.floor.floor->field().flags & 0x01u) != 0 ? 5 : 1);
  field.refresh_view_record();
  return true;
}

bool MakeScene(scene_t& s) {
  InitEffectSystem();
  InstallEffectServices();
  s.core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&s.holder, &s.queue);
  if (!LoadStage(s)) return false;
  I::battle_screen_t::setup_t setup;
  setup.core = s.core.get();
  setup.holder = &s.holder;
  setup.point_to_world = [](float x, float y, float h) { return CellToWorld(x, y, h); };
  setup.rect_to_world = [](const I::rect_t& r, float h) {
    return CellToWorld(static_cast<float>(r.x0 + r.x1 - 1) * 0.5f, static_cast<float>(r.y0 + r.y1 - 1) * 0.5f, h);
  };
  s.screen = I::make_battle_screen(setup);
  // The camera over the middle of the figures, as a floor's field sets it.
  ostrel::core::scene_t& view = *s.holder.impl->scene;
  view.camera.target = CellToWorld(2.0f + kRoomWidth * 0.5f, 2.0f + kRoomHeight * 0.5f, 0.0f);
  view.camera.yaw = 0.0f;
  view.camera.pitch = 0.9f;
  view.camera.distance = 45.0f;
  view.target_camera = view.camera;
  *view.shared_perspective = ostrel::core::_FLDPERS{0.8f, static_cast<float>(kWidth) / kHeight, 1.0f, 300.0f};
  // The sample's rows: 1 the player's figure, 0 every other unit's.
  for (int i = 0; i < kActors; ++i) {
    auto init = std::make_shared<I::unit_actor_init_t>();
    init->serial = static_cast<std::uint32_t>(i + 1);
    init->actor_id = i == 0 ? 1 : 0;
    init->stage_value = 60.0;
    init->x = 4 + (i % 8) * 2;
    init->y = 4 + (i / 8) * 2;
    init->direction = i % 8;
    if (!s.screen->make_actor(init)) {
      std::fprintf(stderr, "main_frame: figure %d was not made\n", i);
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
  // Live billboards: the sample's soft ball picture drifting over the figures.
  if (FAILED(D3DTexture::Get(DataPathA(g_PathTableA, 20, "ball_02"), &s.glow, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) ||
      !s.glow) {
    std::fprintf(stderr, "main_frame: the effect picture ball_02 is missing\n");
    return false;
  }
  const float rect[4] = {0, 0, 1, 1};
  for (int i = 0; i < kBillboards; ++i) {
    const D3DXVECTOR3 at = CellToWorld(3.0f + static_cast<float>(i % 20) * 0.9f, 3.0f + static_cast<float>(i / 20) * 1.1f,
                                       1.0f + static_cast<float>(i % 3));
    auto* b = new CBillboard(1e9, BillboardDesc(0.3f, at, 0.8f, 0.8f, 0xC0FFFFFF, rect), 5);
    b->m_tracks[kTrackPosition].interpolator = VelocityVec3;
    b->m_tracks[kTrackPosition].user.curve = EaseLinear;
    b->m_tracks[kTrackPosition].a[1] = 0.01f;
    s.glow->AddRef();  // the billboard's own reference
    AddBillboard(b)->SetTexture(s.glow);
  }
  return true;
}

void Update(scene_t& s) {
  ostrel::inputter::state_t state;
  state.dt = kStep;
  state.process_enabled = true;
  state.on_top = true;
  s.core->advance_nodes().advance_all(state);
  // A started core's holder updates the effects; this core is never started.
  UpdateEffects(kStep);
}

void Draw(scene_t& s, IDirect3DDevice9* device) {
  // No clear here: the core clears the target and depth itself, as the
  // game's frame leaves it to.
  device->BeginScene();
  // The stage, its figures and effects, then the displays over them.
  s.core->draw(&s.body);
  device->EndScene();
}

void TearDown(std::unique_ptr<scene_t>& s) {
  DestroyAllEffects();
  s->screen.reset();
  s->core.reset();
  s->glow.reset();
  s.reset();
}

// Warms up, then times g_frames frames, finished on the device when asked.
std::vector<double> TimeFrames(scene_t& scene, IDirect3DDevice9* device, int warm_up, bool finish) {
  auto frame = [&] {
    Update(scene);
    Draw(scene, device);
    if (finish) host::gpu::x::gl_finish();
  };
  for (int i = 0; i < warm_up; ++i) frame();
  std::vector<double> times;
  for (int f = 0; f < g_frames; ++f) times.push_back(bench::TimeMs(frame));
  return times;
}

int RunNull() {
  if (!bench::StartDevice("null", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the null device cannot start\nupdate_ms=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  auto scene = std::make_unique<scene_t>();
  if (!MakeScene(*scene)) return 1;
  const std::vector<double> times = TimeFrames(*scene, device, 10, false);
  TearDown(scene);
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  std::printf("null device: %d frames, best %.3f ms\n", g_frames, *std::min_element(times.begin(), times.end()));
  std::printf("update_ms=%.3f\n", bench::Median(times));
  return 0;
}

// The raw picture through the device's back buffer, saved as the game saves one.
void SaveRawPicture(IDirect3DDevice9* device, const std::vector<DWORD>& picture) {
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
  if (!written || !SaveScreenshotTo(g_raw_png)) std::fprintf(stderr, "main_frame: cannot save %s\n", g_raw_png);
}

int RunGl() {
  if (!bench::StartDevice("gl", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the GL device cannot start here\nframe_ms=nan\nratio=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  // The frame runs on a recorder that stands for the device from the start,
  // so what is made on it (the stage's joined meshes, the effects) draws
  // through it too; it only counts.
  RecordingDevice recorder(device);
  host::gpu::set_wrapped_device(&recorder, device);
  g_D3DApplication->device = &recorder;
  auto scene = std::make_unique<scene_t>();
  if (!MakeScene(*scene)) return 1;
  const std::vector<double> frames = TimeFrames(*scene, &recorder, 5, true);

  if (g_png) {
    Update(*scene);
    Draw(*scene, &recorder);
    if (!SaveScreenshotTo(g_png)) std::fprintf(stderr, "main_frame: cannot save %s\n", g_png);
  }

  // One frame counted on the device and recorded at the GL level.
  Update(*scene);
  host::gpu::x::gl_finish();
  recorder.Restart();
  host::gpu::x::raw_frame_t raw;
  raw.begin_record();
  Draw(*scene, &recorder);
  host::gpu::x::gl_finish();
  bench::replay_run_t run;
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
    run.ms = bench::TimeBoth(device_frame, raw_frame, g_frames);
    std::vector<DWORD> raw_picture;
    if (raw.read_last_target(raw_picture, run.scene_width, run.scene_height)) {
      run.match = bench::ComparePictures(bench::ReadBackBuffer(device), raw_picture);
      if (g_raw_png) SaveRawPicture(device, raw_picture);
    }
  }
  TearDown(scene);
  host::gpu::set_wrapped_device(&recorder, nullptr);
  g_D3DApplication->device = device;
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;

  return bench::PrintReplayRun(run);
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  if (short_run) g_frames = 3;
  const char* device = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--device") == 0) device = argv[i + 1];
    if (std::strcmp(argv[i], "--png") == 0) g_png = argv[i + 1];
    if (std::strcmp(argv[i], "--raw-png") == 0) g_raw_png = argv[i + 1];
  }
  if (!device) return bench::RunBothDevices(argv[0], short_run);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The sample's own figures, pictures and tables, as the build unpacks them.
  test_support::temp_roots_t roots;
  host::fs::set_folder_override(host::fs::folder_t::data, std::string(bench::sample_stage) + "/");
  host::fs::clear_path_cache();
  log_enabled = 0;
  ostrel::field::install_field3d();
  if (std::strcmp(device, "null") == 0) return RunNull();
  if (std::strcmp(device, "gl") == 0) return RunGl();
  std::fprintf(stderr, "main_frame: --device is null or gl, not \"%s\"\n", device);
  return 2;
}
