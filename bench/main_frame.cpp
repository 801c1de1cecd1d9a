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
//                  the device (frame_ms=); then every draw of one frame
//                  recorded (stage, figures, billboards, displays) and drawn
//                  again through raw GL (host::gpu::x::raw_meshes_t: the same
//                  vertices, textures, transforms, targets, depth, blend,
//                  cull and alpha-test states, one program: texture x vertex
//                  colour). The device's frame is its draw calls alone (no
//                  update), finished; ratio= is device over raw GL for the
//                  same draws, and the two pictures are compared ("match").
//                  The stage's meshes are lit and shaded on the device, so
//                  that picture differs; the draws from memory (figures,
//                  shadows, billboards, displays) are also sent again through
//                  the device with the raw program's states, alone, for a
//                  like-for-like picture and time (sprite_ratio=).
// Without --device it runs both and prints update_ms=, frame_ms= and, last,
// ratio=. "--short" runs a few frames; "--png FILE" saves the GL frame,
// "--raw-png FILE" the raw GL replay's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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
#include "host/gpu/gl/gl_raw_meshes.h"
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
    s.holder.impl->load_field([&](ostrel::core::scene_t& scene, const std::shared_ptr<CFieldMap>&,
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

// The recorded frame handed to the raw GL loop, and what it left out.
struct replay_t {
  std::unique_ptr<host::gpu::x::raw_meshes_t> raw = std::make_unique<host::gpu::x::raw_meshes_t>();
  const char* why = "";
  int draws = 0, fromMemory = 0, screen = 0, targets = 1, targetTextures = 0;
  int left = 0;         // draws of kinds it does not draw (lines, points, fans from buffers, blended positions)
  int unreadable = 0;   // textures it cannot read, drawn white
  int upsideDown = 0;   // draws from buffers reading a target, which read it upside down
  std::vector<const RecordedMeshDraw*> kept;  // the recorded draws it draws, in order
};

// The indices of a draw as a triangle list or strip (fans become lists):
// `read(i)` gives the i-th index the draw reads.
template <typename Read>
void AppendIndices(const RecordedMeshDraw& d, Read read, std::vector<DWORD>& out) {
  if (d.type == D3DPT_TRIANGLEFAN) {
    for (UINT t = 0; t < d.primitives; ++t)
      for (UINT i : {0u, t + 1, t + 2}) out.push_back(read(i));
    return;
  }
  const UINT count = IndexCountOf(d.type, d.primitives);
  for (UINT i = 0; i < count; ++i) out.push_back(read(i));
}

// Every recorded draw as a draw of the raw loop: draws from buffers read
// the same buffers; draws from memory and draws without indices share one
// vertex and one 32-bit index buffer made here; pre-transformed positions
// go through a transform to the target's clip space. `sprites`: only the
// draws from memory that do not read a target, all into the picture.
bool SetUpReplay(IDirect3DDevice9* device, const std::vector<RecordedMeshDraw>& recorded, bool sprites,
                 replay_t& r) {
  host::gpu::x::raw_meshes_t& raw = *r.raw;
  com_ptr<IDirect3DSurface9> back;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    r.why = "the back buffer cannot be read";
    return false;
  }
  if (!raw.init(kWidth, kHeight, &r.why)) return false;
  std::map<IDirect3DSurface9*, std::pair<int, D3DSURFACE_DESC>> targets;
  D3DSURFACE_DESC backDesc{};
  back->GetDesc(&backDesc);
  targets[back.get()] = {0, backDesc};
  std::map<IDirect3DSurface9*, bool> drawnInto;
  for (const RecordedMeshDraw& d : recorded) {
    D3DSURFACE_DESC desc{};
    drawnInto[d.target.get()] = true;
    if (!sprites && d.target && !targets.count(d.target.get()) && SUCCEEDED(d.target->GetDesc(&desc)))
      targets[d.target.get()] = {raw.add_target(static_cast<int>(desc.Width), static_cast<int>(desc.Height)), desc};
  }
  r.targets = static_cast<int>(targets.size());
  // A texture: a target's picture so far (flipped), its texels, or white.
  std::map<std::pair<IDirect3DBaseTexture9*, bool>, std::pair<int, bool>> textures;
  auto textureOf = [&](IDirect3DBaseTexture9* base, bool white) -> std::pair<int, bool> {
    if (!base) return {-1, false};
    auto [at, added] = textures.try_emplace({base, white}, std::make_pair(-1, false));
    if (!added) return at->second;
    com_ptr<IDirect3DSurface9> level;
    if (base->GetType() == D3DRTYPE_TEXTURE &&
        SUCCEEDED(static_cast<IDirect3DTexture9*>(base)->GetSurfaceLevel(0, &level)) && drawnInto.count(level.get())) {
      ++r.targetTextures;
      if (sprites) return at->second = {-1, true};
      return at->second = {raw.add_target_texture(targets[level.get()].first), true};
    }
    int w = 0, h = 0;
    std::vector<DWORD> texels;
    if (!bench::ReadTexels(base, w, h, texels)) {
      ++r.unreadable;
      return at->second;
    }
    // Drawn with the stage's constant as colour (text): white texels.
    if (white)
      for (DWORD& t : texels) t |= 0x00FFFFFFu;
    return at->second = {raw.add_texture(w, h, texels.data()), false};
  };
  std::map<IDirect3DVertexBuffer9*, int> vertexIds;
  std::map<IDirect3DIndexBuffer9*, std::pair<int, bool>> indexIds;
  std::vector<BYTE> memoryVertices;
  std::vector<DWORD> memoryIndices;
  std::vector<host::gpu::x::raw_mesh_draw_t> draws;
  std::vector<std::size_t> memoryDraws, memoryIndexed;  // draws reading the shared buffers
  for (const RecordedMeshDraw& d : recorded) {
    if (sprites && !d.fromMemory) continue;
    const bench::VertexLayout layout = bench::LayoutOf(d.fvf, d.declaration);
    const bool triangles =
        d.type == D3DPT_TRIANGLELIST || d.type == D3DPT_TRIANGLESTRIP || d.type == D3DPT_TRIANGLEFAN;
    const bool fromBuffers = !d.fromMemory;
    if (!layout.ok || !triangles || d.stride == 0 || (fromBuffers && !d.vertices) ||
        (fromBuffers && d.indices && d.type == D3DPT_TRIANGLEFAN)) {
      ++r.left;
      continue;
    }
    const auto target = targets.find(sprites ? back.get() : d.target.get());
    if (target == targets.end()) {
      ++r.left;
      continue;
    }
    host::gpu::x::raw_mesh_draw_t w;
    w.target = target->second.first;
    const auto [texture, flipped] = textureOf(d.texture.get(), d.colorArg1 == D3DTA_CONSTANT);
    if (sprites && flipped) {
      ++r.left;
      continue;
    }
    w.texture = layout.uv >= 0 ? texture : -1;
    w.stride = static_cast<int>(d.stride);
    w.position = layout.position;
    w.colour = layout.colour;
    w.uv = layout.uv;
    if (d.fromMemory) {
      ++r.fromMemory;
      while (memoryVertices.size() % d.stride) memoryVertices.push_back(0);
      const std::size_t first = memoryVertices.size();
      w.base_vertex = static_cast<int>(first / d.stride);
      memoryVertices.insert(memoryVertices.end(), d.userVertices.begin(), d.userVertices.end());
      if (flipped && w.uv >= 0)
        for (std::size_t v = first; v + d.stride <= memoryVertices.size(); v += d.stride) {
          float uv[2];
          std::memcpy(uv, &memoryVertices[v + w.uv], sizeof uv);
          uv[1] = 1.0f - uv[1];
          std::memcpy(&memoryVertices[v + w.uv], uv, sizeof uv);
        }
    } else {
      if (flipped && w.uv >= 0) ++r.upsideDown;
      auto v = vertexIds.find(d.vertices.get());
      if (v == vertexIds.end()) {
        D3DVERTEXBUFFER_DESC desc{};
        const std::vector<BYTE> bytes = bench::ReadBuffer(d.vertices.get(), desc);
        v = vertexIds.emplace(d.vertices.get(), bytes.empty() ? -1 : raw.add_vertices(bytes.data(), static_cast<int>(bytes.size()))).first;
      }
      w.vertices = v->second;
      const int offset = static_cast<int>(d.offset);
      w.position += offset;
      w.colour = w.colour < 0 ? -1 : w.colour + offset;
      w.uv = w.uv < 0 ? -1 : w.uv + offset;
      w.base_vertex = d.baseVertex;
    }
    const int firstIndex = static_cast<int>(memoryIndices.size());
    if (d.fromMemory && !d.userIndices.empty()) {
      AppendIndices(d, [&](UINT i) -> DWORD {
        if (d.userIndex32) {
          DWORD at = 0;
          std::memcpy(&at, &d.userIndices[i * 4], 4);
          return at;
        }
        WORD at = 0;
        std::memcpy(&at, &d.userIndices[i * 2], 2);
        return at;
      }, memoryIndices);
    } else if (d.fromMemory || !d.indices) {
      const DWORD start = d.fromMemory ? 0 : d.startIndex;  // a draw from a buffer starts at its first vertex
      AppendIndices(d, [start](UINT i) { return start + i; }, memoryIndices);
    }
    if (d.fromMemory || !d.indices) {
      w.index32 = true;
      w.first_index = firstIndex;
      w.index_count = static_cast<int>(memoryIndices.size()) - firstIndex;
      w.strip = d.type == D3DPT_TRIANGLESTRIP;
      memoryIndexed.push_back(draws.size());
      if (d.fromMemory) memoryDraws.push_back(draws.size());
    } else {
      auto i = indexIds.find(d.indices.get());
      if (i == indexIds.end()) {
        D3DINDEXBUFFER_DESC desc{};
        const std::vector<BYTE> bytes = bench::ReadBuffer(d.indices.get(), desc);
        const int id = bytes.empty() ? -1 : raw.add_indices(bytes.data(), static_cast<int>(bytes.size()));
        i = indexIds.emplace(d.indices.get(), std::make_pair(id, desc.Format == D3DFMT_INDEX32)).first;
      }
      w.indices = i->second.first;
      w.index32 = i->second.second;
      w.strip = d.type == D3DPT_TRIANGLESTRIP;
      w.first_index = static_cast<int>(d.startIndex);
      w.index_count = static_cast<int>(w.strip ? d.primitives + 2 : d.primitives * 3);
    }
    if (!d.fromMemory && (w.vertices < 0 || (d.indices && w.indices < 0))) {
      ++r.left;
      if (!memoryIndexed.empty() && memoryIndexed.back() == draws.size()) memoryIndexed.pop_back();
      continue;
    }
    D3DMATRIX m;
    if (layout.screen) {
      ++r.screen;
      m = bench::ScreenToClip(static_cast<int>(target->second.second.Width), static_cast<int>(target->second.second.Height));
    } else {
      m = bench::Multiply(bench::Multiply(d.world, d.view), d.projection);
    }
    std::memcpy(w.transform, &m, sizeof w.transform);
    bench::CopyPixelStates(d, w);
    draws.push_back(w);
    r.kept.push_back(&d);
  }
  if (!memoryIndices.empty()) {
    const int vertexId = memoryVertices.empty() ? -1 : raw.add_vertices(memoryVertices.data(), static_cast<int>(memoryVertices.size()));
    const int indexId = raw.add_indices(memoryIndices.data(), static_cast<int>(memoryIndices.size() * sizeof(DWORD)));
    for (std::size_t i : memoryIndexed) draws[i].indices = indexId;
    for (std::size_t i : memoryDraws) draws[i].vertices = vertexId;
  }
  r.draws = static_cast<int>(draws.size());
  if (draws.empty()) {
    r.why = "the frame recorded no draw the raw loop draws";
    return false;
  }
  raw.set_draws(draws);
  return true;
}

// The kept draws from memory again through the device, into the back
// buffer, with the states the raw loop's program stands for: texture x
// diffuse (diffuse alone without a texture, or when the texels' colour is
// not used), linear filtering, no lighting or fog.
void DeviceSprites(IDirect3DDevice9* device, const std::vector<const RecordedMeshDraw*>& draws, D3DCOLOR clear) {
  com_ptr<IDirect3DSurface9> back;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return;
  device->SetRenderTarget(0, back);
  const D3DVIEWPORT9 full{0, 0, kWidth, kHeight, 0.0f, 1.0f};
  device->SetViewport(&full);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clear, 1.0f, 0);
  device->BeginScene();
  for (auto [state, value] : {std::pair{D3DRS_LIGHTING, DWORD{FALSE}}, {D3DRS_FOGENABLE, DWORD{FALSE}},
                              {D3DRS_STENCILENABLE, DWORD{FALSE}}, {D3DRS_SCISSORTESTENABLE, DWORD{FALSE}},
                              {D3DRS_CLIPPLANEENABLE, DWORD{0}}, {D3DRS_COLORWRITEENABLE, DWORD{0xF}},
                              {D3DRS_ZFUNC, DWORD{D3DCMP_LESSEQUAL}}, {D3DRS_BLENDOP, DWORD{D3DBLENDOP_ADD}},
                              {D3DRS_SEPARATEALPHABLENDENABLE, DWORD{FALSE}},
                              {D3DRS_ALPHAFUNC, DWORD{D3DCMP_GREATEREQUAL}}})
    device->SetRenderState(state, value);
  for (auto [state, value] : {std::pair{D3DTSS_COLORARG1, DWORD{D3DTA_TEXTURE}}, {D3DTSS_COLORARG2, DWORD{D3DTA_DIFFUSE}},
                              {D3DTSS_ALPHAARG1, DWORD{D3DTA_TEXTURE}}, {D3DTSS_ALPHAARG2, DWORD{D3DTA_DIFFUSE}},
                              {D3DTSS_TEXCOORDINDEX, DWORD{0}},
                              {D3DTSS_TEXTURETRANSFORMFLAGS, DWORD{D3DTTFF_DISABLE}}})
    device->SetTextureStageState(0, state, value);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  for (auto [state, value] : {std::pair{D3DSAMP_MINFILTER, DWORD{D3DTEXF_LINEAR}}, {D3DSAMP_MAGFILTER, DWORD{D3DTEXF_LINEAR}},
                              {D3DSAMP_MIPFILTER, DWORD{D3DTEXF_NONE}}, {D3DSAMP_ADDRESSU, DWORD{D3DTADDRESS_WRAP}},
                              {D3DSAMP_ADDRESSV, DWORD{D3DTADDRESS_WRAP}}})
    device->SetSamplerState(0, state, value);
  for (const RecordedMeshDraw* d : draws) {
    if (d->fvf)
      device->SetFVF(d->fvf);
    else
      device->SetVertexDeclaration(d->declaration);
    device->SetTexture(0, d->texture);
    const bool textured = d->texture != nullptr;
    device->SetTextureStageState(0, D3DTSS_COLOROP,
                                 textured && d->colorArg1 != D3DTA_CONSTANT ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_ZENABLE, d->zEnable);
    device->SetRenderState(D3DRS_ZWRITEENABLE, d->zWrite);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, d->blend);
    device->SetRenderState(D3DRS_SRCBLEND, d->srcBlend);
    device->SetRenderState(D3DRS_DESTBLEND, d->dstBlend);
    device->SetRenderState(D3DRS_CULLMODE, d->cull);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, d->alphaTest);
    device->SetRenderState(D3DRS_ALPHAREF, d->alphaRef);
    device->SetTransform(D3DTS_WORLD, &d->world);
    device->SetTransform(D3DTS_VIEW, &d->view);
    device->SetTransform(D3DTS_PROJECTION, &d->projection);
    const UINT vertices = static_cast<UINT>(d->userVertices.size() / d->stride);
    if (d->userIndices.empty())
      device->DrawPrimitiveUP(d->type, d->primitives, d->userVertices.data(), d->stride);
    else
      device->DrawIndexedPrimitiveUP(d->type, 0, vertices, d->primitives, d->userIndices.data(),
                                     d->userIndex32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, d->userVertices.data(), d->stride);
  }
  device->EndScene();
}

// Alternates the two frames (so both see the same load on a shared machine)
// after warming both up; the medians of each.
template <typename DeviceFrame, typename RawFrame>
std::pair<double, double> TimeBoth(DeviceFrame device_frame, RawFrame raw_frame) {
  for (int i = 0; i < 2; ++i) {
    device_frame();
    raw_frame();
  }
  std::vector<double> device_ms, raw_ms;
  for (int f = 0; f < g_frames; ++f) {
    device_ms.push_back(bench::TimeMs(device_frame));
    raw_ms.push_back(bench::TimeMs(raw_frame));
  }
  return {bench::Median(device_ms), bench::Median(raw_ms)};
}

// The raw loop's picture next to the device's back buffer.
bench::PictureMatch MatchRaw(IDirect3DDevice9* device, host::gpu::x::raw_meshes_t& raw, std::vector<DWORD>& raw_picture) {
  raw_picture.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
  raw.read_pixels(raw_picture.data());
  return bench::ComparePictures(bench::ReadBackBuffer(device), raw_picture);
}

int RunGl() {
  if (!bench::StartDevice("gl", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the GL device cannot start here\nframe_ms=nan\nratio=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  // The frame runs on a recorder that stands for the device from the start,
  // so what is made on it (the stage's joined meshes, the effects) draws
  // through it too; it keeps nothing but counts until asked.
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

  // Every draw of one frame.
  recorder.RecordEveryDraw();
  recorder.Restart();
  Update(*scene);
  Draw(*scene, &recorder);
  recorder.Hold();
  host::gpu::x::gl_finish();
  const RecordedCounts counts = recorder.Counts();

  replay_t replay;
  const bool ready = SetUpReplay(device, recorder.MeshDraws(), false, replay);
  const D3DCOLOR clear = recorder.FirstClearColor();
  std::pair<double, double> ms{0, 0}, sprite_ms{0, 0};
  bench::PictureMatch match, sprite_match;
  replay_t sprites;
  const bool sprites_ready = ready && SetUpReplay(device, recorder.MeshDraws(), true, sprites);
  if (ready) {
    // The device's side: the same frame's draw calls, without the update.
    auto device_frame = [&] {
      Draw(*scene, &recorder);
      host::gpu::x::gl_finish();
    };
    auto raw_frame = [&] { replay.raw->draw_frame(clear); };
    ms = TimeBoth(device_frame, raw_frame);
    device_frame();
    raw_frame();
    std::vector<DWORD> raw_picture;
    match = MatchRaw(device, *replay.raw, raw_picture);
    if (g_raw_png) {
      // The raw picture through the device's back buffer, saved as the game saves one.
      com_ptr<IDirect3DSurface9> back;
      D3DLOCKED_RECT locked{};
      bool written = SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
                     SUCCEEDED(back->LockRect(&locked, nullptr, 0));
      if (written) {
        for (int y = 0; y < kHeight; ++y)
          std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                      &raw_picture[static_cast<std::size_t>(y) * kWidth], kWidth * sizeof(DWORD));
        back->UnlockRect();
      }
      if (!written || !SaveScreenshotTo(g_raw_png)) std::fprintf(stderr, "main_frame: cannot save %s\n", g_raw_png);
    }
  }
  if (sprites_ready) {
    // The draws from memory alone, the same states on both sides.
    auto device_frame = [&] {
      DeviceSprites(device, sprites.kept, clear);
      host::gpu::x::gl_finish();
    };
    auto raw_frame = [&] { sprites.raw->draw_frame(clear); };
    sprite_ms = TimeBoth(device_frame, raw_frame);
    device_frame();
    raw_frame();
    std::vector<DWORD> raw_picture;
    sprite_match = MatchRaw(device, *sprites.raw, raw_picture);
  }
  sprites.raw.reset();
  replay.raw.reset();
  recorder.Restart();  // lets go of what the recorded draws held
  recorder.Hold();
  TearDown(scene);
  host::gpu::set_wrapped_device(&recorder, nullptr);
  g_D3DApplication->device = device;
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;

  std::printf("GL device: %d frames of %d x %d, best %.3f ms\n", g_frames, kWidth, kHeight,
              *std::min_element(frames.begin(), frames.end()));
  std::printf("one frame sends: %d draws (%d indexed from buffers, %d primitives), %d render states, %d stage and "
              "sampler states, %d textures, %d transforms, %d stream settings, %d target switches, %d clears\n",
              counts.draws, counts.indexedDraws, counts.primitives, counts.renderStates, counts.stageStates,
              counts.textures, counts.transforms, counts.streams, counts.targets, counts.clears);
  std::printf("frame_ms=%.3f\n", bench::Median(frames));
  if (!ready) {
    std::printf("replay not set up: %s\nratio=nan\n", replay.why);
    return 1;
  }
  std::printf("raw GL replay: %d of %d draws (%d from memory, %d pre-transformed) into %d targets; %d left out "
              "(lines, points, layouts it does not read); %d targets read as textures (%d draws from buffers read "
              "them upside down); %d textures it cannot read drawn white; one program: texture x vertex colour\n",
              replay.draws, counts.draws, replay.fromMemory, replay.screen, replay.targets, replay.left,
              replay.targetTextures, replay.upsideDown, replay.unreadable);
  auto print_match = [](const char* what, const bench::PictureMatch& m) {
    const double pixels = static_cast<double>(m.pixels ? m.pixels : 1);
    std::printf("%s: %.1f %% of the pixels alike, %.1f %% within 16 a channel, mean difference %.1f of 255\n", what,
                100.0 * static_cast<double>(m.exact) / pixels, 100.0 * static_cast<double>(m.near) / pixels,
                m.meanDifference);
  };
  if (sprites_ready) {
    std::printf("sprites: the %d draws from memory that do not read a target (figures, shadows, billboards, "
                "displays), through the device with the raw program's states and through raw GL\n",
                static_cast<int>(sprites.kept.size()));
    print_match("sprites match", sprite_match);
    std::printf("sprites: device %.3f ms, raw GL %.3f ms (medians)\n", sprite_ms.first, sprite_ms.second);
    std::printf("sprite_ratio=%.3f\n", sprite_ms.first / sprite_ms.second);
  } else {
    std::printf("sprites: no replay (%s)\n", sprites.why);
  }
  print_match("match", match);
  std::printf("replay: device %.3f ms (the draw calls, finished), raw GL %.3f ms (medians)\n", ms.first, ms.second);
  std::printf("ratio=%.3f\n", ms.first / ms.second);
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
    if (std::strcmp(argv[i], "--raw-png") == 0) g_raw_png = argv[i + 1];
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
  ostrel::field::install_field3d();
  if (std::strcmp(device, "null") == 0) return RunNull();
  if (std::strcmp(device, "gl") == 0) return RunGl();
  std::fprintf(stderr, "main_frame: --device is null or gl, not \"%s\"\n", device);
  return 2;
}
