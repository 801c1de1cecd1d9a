// One battle frame of the sample at 1280 x 720: 40 figures of the sample's
// own actor rows (its sprite figures), the full heads-up display (player,
// MP, TP, DP and floor displays, two companion panels, a caption) and 200
// live billboards of the sample's effect pictures, read from the unpacked
// sample data the build makes. The stage's field is not loaded: the figures
// stand under the floor's camera on an empty screen. Run in a process per
// device:
//   --device null  the game's own work per frame on the null device
//                  (update_ms=, the median of the update and the draw calls;
//                  the core clears the screen once, the bench adds no clear);
//   --device gl    the same frame on GL (llvmpipe without a GPU), finished on
//                  the device (frame_ms=); then one frame's pre-transformed
//                  quads (the displays) recorded and drawn again through the
//                  device and through raw GL (ratio=, device over raw GL for
//                  the same draws). The world-space draws (figures,
//                  billboards) have no raw path yet; their count is printed.
// Without --device it runs both and prints update_ms=, frame_ms= and, last,
// ratio=. "--short" runs a few frames; "--png FILE" saves the GL frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "bench/frame_compare.h"
#include "bench/recording_device.h"
#include "bench/short_run.h"
#include "core/core.h"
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
constexpr DWORD kBackground = 0xFF101820;
// The pre-transformed vertex the raw path draws: x, y, z, rhw, colour, u, v.
constexpr UINT kScreenStride = 28;

int g_frames = 120;  // 3 in a short run
const char* g_png = nullptr;  // --png FILE: the GL frame saved as a picture

// The battle screen of the frame with its figures, displays and billboards.
struct scene_t {
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<I::battle_screen_t> screen;
  std::shared_ptr<int> caption_hold = std::make_shared<int>(0);
  com_ptr<D3DTexture> glow;
  CProcess body{"Battle"};
};

bool MakeScene(scene_t& s) {
  InitEffectSystem();
  InstallEffectServices();
  s.core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&s.holder, &s.queue);
  I::battle_screen_t::setup_t setup;
  setup.core = s.core.get();
  setup.holder = &s.holder;
  setup.point_to_world = [](float x, float y, float h) { return D3DXVECTOR3(x * 5.0f, h, y * 5.0f); };
  setup.rect_to_world = [](const I::rect_t& r, float h) {
    return D3DXVECTOR3((r.x0 + r.x1 - 1) * 2.5f, h, (r.y0 + r.y1 - 1) * 2.5f);
  };
  s.screen = I::make_battle_screen(setup);
  // The camera over the middle of the figures' grid, as a floor's field sets it.
  ostrel::core::scene_t& view = *s.holder.impl->scene;
  view.camera.target = D3DXVECTOR3(20.0f, 0.0f, 12.0f);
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
    init->x = i % 8;
    init->y = i / 8;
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
    const D3DXVECTOR3 at(static_cast<float>(i % 20) * 2.0f, 1.0f + static_cast<float>(i % 3),
                         static_cast<float>(i / 20) * 4.0f);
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

void TearDown(scene_t& s) {
  DestroyAllEffects();
  s.screen.reset();
  s.core.reset();
  s.glow.reset();
}

// The device path of the replay: the recorded pre-transformed quads drawn
// again through the device, as a routine that had them ready would.
void DeviceReplay(IDirect3DDevice9* device, const std::vector<const RecordedQuads*>& draws,
                  const std::vector<WORD>& indices) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
  device->BeginScene();
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  for (const RecordedQuads* q : draws) {
    device->SetTexture(0, q->texture);
    const UINT vertices = static_cast<UINT>(q->vertices.size() / q->stride);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertices, vertices / 2, indices.data(), D3DFMT_INDEX16,
                                   q->vertices.data(), q->stride);
  }
  device->EndScene();
}

// A texture's texels as BGRA for the raw path; empty when it cannot be read.
std::vector<DWORD> Texels(IDirect3DBaseTexture9* base, UINT& width, UINT& height) {
  std::vector<DWORD> texels;
  auto* texture = static_cast<IDirect3DTexture9*>(base);
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) ||
      FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    return texels;
  width = desc.Width;
  height = desc.Height;
  const UINT bpp = host::gpu::format_info(desc.Format).bytes_per_pixel;
  for (UINT y = 0; y < desc.Height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
    for (UINT x = 0; x < desc.Width; ++x) texels.push_back(host::gpu::decode_color(desc.Format, row + x * bpp));
  }
  texture->UnlockRect(0);
  return texels;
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
  scene_t scene;
  if (!MakeScene(scene)) return 1;
  const std::vector<double> times = TimeFrames(scene, device, 10, false);
  TearDown(scene);
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  std::printf("null device: %d frames, best %.3f ms\n", g_frames, *std::min_element(times.begin(), times.end()));
  std::printf("update_ms=%.3f\n", bench::Median(times));
  return 0;
}

int RunGl() {
  if (!bench::StartDevice("gl", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the GL device cannot start here\nframe_ms=nan\nratio=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  scene_t scene;
  if (!MakeScene(scene)) return 1;
  const std::vector<double> frames = TimeFrames(scene, device, 5, true);

  if (g_png) {
    Update(scene);
    Draw(scene, device);
    if (!SaveScreenshotTo(g_png)) std::fprintf(stderr, "main_frame: cannot save %s\n", g_png);
  }

  // What one frame sends the device.
  RecordingDevice recorder(device);
  g_D3DApplication->device = &recorder;
  Update(scene);
  Draw(scene, &recorder);
  g_D3DApplication->device = device;
  host::gpu::x::gl_finish();
  std::vector<const RecordedQuads*> draws;
  std::size_t world_draws = 0, quads = 0;
  for (const RecordedQuads& q : recorder.Quads()) {
    if (q.stride != kScreenStride || !q.texture) {
      ++world_draws;
      continue;
    }
    draws.push_back(&q);
    quads += q.vertices.size() / q.stride / 4;
  }

  auto raw = std::make_unique<host::gpu::x::raw_quads_t>();
  const char* why = "";
  bool ready = !draws.empty() && raw->init(kWidth, kHeight, &why);
  if (draws.empty()) why = "the frame drew no pre-transformed quads";
  std::map<IDirect3DBaseTexture9*, int> textures;
  std::vector<int> raw_textures;
  for (const RecordedQuads* q : draws) {
    if (!ready) break;
    auto [at, added] = textures.try_emplace(q->texture, static_cast<int>(textures.size()));
    if (added) {
      UINT w = 0, h = 0;
      const std::vector<DWORD> texels = Texels(q->texture, w, h);
      if (texels.empty()) {
        why = "a texture cannot be read";
        ready = false;
        break;
      }
      raw->set_texture(at->second, static_cast<int>(w), static_cast<int>(h), texels.data());
    }
    raw_textures.push_back(at->second);
  }
  std::vector<WORD> indices;
  for (WORD b = 0; indices.size() < 6 * 16384; b = static_cast<WORD>(b + 4))
    for (WORD i : {WORD(0), WORD(1), WORD(2), WORD(2), WORD(1), WORD(3)}) indices.push_back(static_cast<WORD>(b + i));
  std::vector<double> device_ms, raw_ms;
  if (ready) {
    auto device_frame = [&] {
      DeviceReplay(device, draws, indices);
      host::gpu::x::gl_finish();
    };
    auto raw_frame = [&] {
      raw->begin_frame(kBackground);
      for (std::size_t i = 0; i < draws.size(); ++i)
        raw->draw_quads(raw_textures[i], draws[i]->vertices.data(),
                        static_cast<int>(draws[i]->vertices.size() / draws[i]->stride / 4));
      raw->end_frame();
    };
    for (int i = 0; i < 2; ++i) {
      device_frame();
      raw_frame();
    }
    for (int f = 0; f < g_frames; ++f) {
      device_ms.push_back(bench::TimeMs(device_frame));
      raw_ms.push_back(bench::TimeMs(raw_frame));
    }
  }
  raw.reset();
  TearDown(scene);
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;

  std::printf("GL device: %d frames of %d x %d, best %.3f ms\n", g_frames, kWidth, kHeight,
              *std::min_element(frames.begin(), frames.end()));
  std::printf("recorded: %zu pre-transformed quad draws (%zu quads) replayed; %zu world-space quad draws and %d "
              "other draws (figures, billboards) not replayed\n",
              draws.size(), quads, world_draws, recorder.OtherDraws());
  std::printf("frame_ms=%.3f\n", bench::Median(frames));
  if (!ready) {
    std::printf("replay not set up: %s\nratio=nan\n", why);
    return 1;
  }
  std::printf("replay: device %.3f ms, raw GL %.3f ms (medians)\n", bench::Median(device_ms), bench::Median(raw_ms));
  std::printf("ratio=%.3f\n", bench::Median(device_ms) / bench::Median(raw_ms));
  return 0;
}

// Runs this program again for one device and prints its lines; false when it failed.
bool RunChild(const std::string& self, const char* device, bool short_run) {
  const std::string command = "'" + self + "' --device " + device + (short_run ? " --short" : "");
  FILE* out = popen(command.c_str(), "r");
  if (!out) return false;
  char line[512];
  while (std::fgets(line, sizeof line, out)) std::fputs(line, stdout);
  return pclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  if (short_run) g_frames = 3;
  const char* device = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--device") == 0) device = argv[i + 1];
    if (std::strcmp(argv[i], "--png") == 0) g_png = argv[i + 1];
  }
  if (!device) {
    std::fflush(stdout);
    const bool ok = RunChild(argv[0], "null", short_run) && RunChild(argv[0], "gl", short_run);
    return ok ? 0 : 1;
  }
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The sample's own figures, pictures and tables, as the build unpacks them.
  test_support::temp_roots_t roots;
  host::fs::set_folder_override(host::fs::folder_t::data, SOLMARCH_SAMPLE_STAGE "/");
  host::fs::clear_path_cache();
  log_enabled = 0;
  if (std::strcmp(device, "null") == 0) return RunNull();
  if (std::strcmp(device, "gl") == 0) return RunGl();
  std::fprintf(stderr, "main_frame: --device is null or gl, not \"%s\"\n", device);
  return 2;
}
