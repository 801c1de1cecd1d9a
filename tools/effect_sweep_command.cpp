// The effect sweep: every listed number requested over a grid of scales,
// parameters and frame steps, and each variant, on the null device. Each case must
// run without a crash, send no non-finite vertex to the batchers, keep under
// 200,000 live billboards, end (every effect and piece gone, the one it hands
// back dropped at once) within 30 s,
// and leave the texture and mesh counts where they were once the effects are
// destroyed. The first failing case is named and the command fails.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/random.h"
#include "base/smart_ptr.h"
#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/numbers/effect_init.h"
#include "effect/numbers/effect_number_list.h"
#include "effect/vertex_mgr.h"
#include "host/base/headless.h"
#include "host/fs/fs.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/image_cache.h"
#include "tools/effect_meshes.h"
#include "tools/effect_pictures.h"
#include "tools/tool_command.h"

namespace effect_sweep {
namespace {

const char* kCommand = "effect-sweep";

constexpr float kScales[] = {0, 1, 7, 30, -1};
const float kParam1[] = {0, 0.25f, 3, -3, 1e6f, std::numeric_limits<float>::quiet_NaN()};
constexpr float kParam2[] = {0, 1};
constexpr int kFirstVariant = -1, kLastVariant = 8;
// A variant picks a look (colours, a texture) and only a few numbers read
// it: every variant runs at each step with these values, and the grid of
// scales and parameters with variant 0, so a heavy number's sweep stays
// short.
constexpr float kVariantScale = 1, kVariantParam1 = 3, kVariantParam2 = 1;
constexpr double kSteps[] = {1.0 / 60, 1.0 / 15, 0.25};
constexpr double kDrainSeconds = 30;
constexpr int kMaxLiveBillboards = 200000;

struct case_t {
  int id;
  float scale, param1, param2;
  int variant;
  double step;
};

std::string Describe(const case_t& c) {
  char text[200];
  std::snprintf(text, sizeof text, "number %d scale %g param1 %g param2 %g variant %d step %g s", c.id, c.scale,
                c.param1, c.param2, c.variant, c.step);
  return text;
}

struct counts_t {
  std::size_t textures, meshes;
};

counts_t ResourceCounts() {
  std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
  return {D3DTexture::List().size(), D3DObject::List().size()};
}

// Pictures once decoded stay loaded for the rest of the sweep, so a case
// does not decode them again; a picture a case leaves behind still shows as
// a count that does not come back.
std::vector<com_ptr<D3DTexture>> g_pinned;
std::set<const D3DTexture*> g_pinned_set;

// Pins the textures not pinned yet; how many it pinned.
std::size_t PinTextures() {
  std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
  std::size_t added = 0;
  for (D3DTexture* t : D3DTexture::List()) {
    if (!g_pinned_set.insert(t).second) continue;
    t->AddRef();
    g_pinned.push_back(com_ptr<D3DTexture>::attach(t));
    ++added;
  }
  return added;
}

int LiveBillboards() {
  int count = 0;
  for (int layer = 0; layer < kBillboardLayerCount; ++layer)
    if (const CVertexMgr* mgr = GetVertexMgr(layer))
      count += mgr->m_billboards.Count() - static_cast<int>(mgr->m_billboards.freed.size());
  return count;
}

// Whether every vertex the batchers would take is finite; pieces whose own
// position or size is not finite are never taken.
bool BatchedVerticesFinite() {
  alignas(16) static unsigned char buffer[4 * 64];
  for (int layer = 0; layer < kBillboardLayerCount; ++layer) {
    CVertexMgr* mgr = GetVertexMgr(layer);
    if (!mgr) continue;
    for (CBillboard* b : mgr->m_billboards.slots) {
      if (!b || b->m_time < 0 || !b->IsFinitePiece()) continue;
      const int count = b->BuildVertices(buffer);
      for (int v = 0; v < count; ++v) {
        const float* xyz = reinterpret_cast<const float*>(buffer + v * b->GetStride());
        if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) return false;
      }
    }
  }
  return true;
}

// What a case has built three updates in: every piece in full, every effect
// of the table, the engine's words and the sounds asked for. A case whose
// parameters or variant its number does not read builds exactly what an
// earlier case of the same step and scale built; from the same seed the
// rest follows, so it need not run again.
std::string g_case_sounds;

void NoteSound(const char* name, std::int32_t level, double delay) {
  g_case_sounds += name;
  g_case_sounds.append(reinterpret_cast<const char*>(&level), sizeof level);
  g_case_sounds.append(reinterpret_cast<const char*>(&delay), sizeof delay);
}

template <typename T>
void AppendBytes(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Fingerprint() {
  std::string out = g_case_sounds;
  AppendBytes(out, ostrel::game_random);
  for (int layer = 0; layer < kBillboardLayerCount; ++layer) {
    const CVertexMgr* mgr = GetVertexMgr(layer);
    if (!mgr) continue;
    for (const CBillboard* b : mgr->m_billboards.slots) {
      if (!b) continue;
      out += typeid(*b).name();
      AppendBytes(out, b->m_base);
      AppendBytes(out, b->m_cur);
      AppendBytes(out, b->m_duration);
      AppendBytes(out, b->m_time);
      AppendBytes(out, b->m_depthTest);
      AppendBytes(out, b->m_extendedTracks);
      AppendBytes(out, b->m_texture.get());
      for (const BillboardTrack& t : b->m_tracks) {
        AppendBytes(out, t.interpolator);
        AppendBytes(out, t.user.curve);
        AppendBytes(out, t.a);
        AppendBytes(out, t.b);
      }
    }
  }
  for (const CEffect* e : EffectTable.slots) {
    if (!e) continue;
    out += typeid(*e).name();
    AppendBytes(out, e->m_time);
    AppendBytes(out, e->m_layer);
    AppendBytes(out, e->m_flags);
  }
  return out;
}

constexpr const char* kSameAsBefore = "same";

// Notes the sounds a case asks for while it lives.
class sound_watch_t {
 public:
  sound_watch_t() : previous_(SetSoundRequestObserver(&NoteSound)) { g_case_sounds.clear(); }
  ~sound_watch_t() { SetSoundRequestObserver(previous_); }
  sound_watch_t(const sound_watch_t&) = delete;
  sound_watch_t& operator=(const sound_watch_t&) = delete;

 private:
  SoundRequestObserver previous_;
};

// One case from a clean table; the reason it fails, kSameAsBefore when it
// builds what an earlier case in `seen` built, or empty.
std::string RunCase(const case_t& c, std::unordered_set<std::string>& seen) {
  DestroyAllEffects();
  ostrel::game_random = ostrel::xorshift128_t{0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978};
  const counts_t before = ResourceCounts();
  EffectRequest request;
  request.id = c.id;
  request.position = D3DXVECTOR3(0, 0, 0);
  request.target = D3DXVECTOR3(3, 0, 0);
  request.scale = c.scale;
  request.variant = c.variant;
  request.param1.f = c.param1;
  request.param2.f = c.param2;
  // What a number hands back is its caller's to end; the sweep lets it go at
  // once, and everything else must end on its own.
  const sound_watch_t sounds;
  delete CreateEffectById(request);
  std::size_t pinned = PinTextures();
  EffectFrameTime = c.step;
  const int steps = static_cast<int>(std::ceil(kDrainSeconds / c.step));
  // Vertices are checked on every frame of the long steps, every fourth of
  // the short one.
  const int check_every = c.step < 0.05 ? 4 : 1;
  int step = 0;
  // A still cut-in stays until the table is emptied; what it made must end.
  const bool held = HoldsTheScreenUntilEmptied(c.id);
  for (; step < steps && ((AnyEffectAlive() && !held) || LiveBillboards() > 0); ++step) {
    UpdateEffects(c.step);
    if (step < 4) pinned += PinTextures();
    if (LiveBillboards() >= kMaxLiveBillboards) return "200,000 billboards or more live at once";
    if (step % check_every == 0 && !BatchedVerticesFinite()) return "a non-finite vertex reaches the batcher";
    if (step == 2) {
      if (!seen.insert(Fingerprint()).second) {
        DestroyAllEffects();
        return kSameAsBefore;
      }
    }
  }
  if (AnyEffectAlive() && !held) return "an effect still runs after 30 s";
  if (LiveBillboards() > 0) return "billboards are left after 30 s";
  DestroyAllEffects();
  const counts_t after = ResourceCounts();
  if (after.textures != before.textures + pinned) return "the texture count does not come back after the effects end";
  if (after.meshes != before.meshes) return "the mesh count does not come back after the effects end";
  return "";
}

int Run(const tool::args_t& args) {
  if (args.size() != 2 || args[0] != "--numbers") return tool::fail(kCommand, "usage: --numbers LIST");
  std::vector<int> numbers;
  if (!ParseEffectNumbers(args[1], numbers))
    return tool::fail(kCommand, "--numbers takes numbers 1 to 715 as a list such as \"1-715\" or \"1,5,9-12\"");
  // The stand-in pictures and meshes under a data folder of the sweep's own,
  // so the effects load real textures and meshes and their counts mean
  // something.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("solmarch-effect-sweep-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::string data = folder.string() + "/";
  std::string why;
  if (!effect_assets::WriteEffectPictures(data + "bmp/effect", &why)) return tool::fail(kCommand, why);
  if (!effect_assets::WriteEffectMeshes(data + "mesh/obj", &why)) return tool::fail(kCommand, why);
  host::set_headless(true);
  host::fs::set_folder_override(host::fs::folder_t::data, data);
  host::fs::clear_path_cache();
  ImageCache::Instance().Clear();
  IDirect3D9* d3d = host::gpu::create_direct3d("null");
  if (!d3d) return tool::fail(kCommand, "no null device");
  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = d3d;
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  if (FAILED(D3DApp::SetDevice(&params, D3DDEVTYPE_HAL))) return tool::fail(kCommand, "the null device did not start");
  const D3DXVECTOR3 eye(0, 3, -9), at(0, 1, 0), up(0, 1, 0);
  g_D3DApplication->SetLookAt(&eye, &at, &up);
  g_D3DApplication->SetPerspective(D3DX_PI / 4, 16.0f / 9.0f, 0.1f, 200.0f);
  UpdateEffectCamera();
  InitEffectSystem();

  std::string failure;
  long cases = 0, same = 0;
  for (int id : numbers) {
    if (!EffectCaseTable::Case(id)) continue;
    std::vector<case_t> grid;
    for (double step : kSteps) {
      for (float scale : kScales)
        for (float p1 : kParam1)
          for (float p2 : kParam2) grid.push_back({id, scale, p1, p2, 0, step});
      for (int variant = kFirstVariant; variant <= kLastVariant; ++variant)
        if (variant != 0) grid.push_back({id, kVariantScale, kVariantParam1, kVariantParam2, variant, step});
    }
    // What each step and scale built, for the cases that only change what
    // the number does not read.
    std::map<std::pair<double, float>, std::unordered_set<std::string>> built;
    for (const case_t& c : grid) {
      ++cases;
      const std::string reason = RunCase(c, built[{c.step, c.scale}]);
      if (reason == kSameAsBefore) {
        ++same;
      } else if (!reason.empty()) {
        failure = Describe(c) + ": " + reason;
        break;
      }
    }
    if (!failure.empty()) break;
  }
  DestroyAllEffects();
  g_pinned.clear();
  g_pinned_set.clear();
  ImageCache::Instance().Clear();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!failure.empty()) return tool::fail(kCommand, failure);
  std::printf("%ld cases of %zu numbers hold (%ld of them built what an earlier one did)\n", cases, numbers.size(),
              same);
  return 0;
}

const tool::registrar_t kEffectSweep({kCommand, "--numbers LIST", 2, 2, Run});

}  // namespace
}  // namespace effect_sweep
