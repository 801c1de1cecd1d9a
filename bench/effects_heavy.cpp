// Cost of the heaviest effects at once: the 50 registered effect numbers
// that keep the most billboards alive (each played alone first to rank
// them) play together on a 10 x 5 grid, stepped at 1/60 s on the null
// device and started afresh every second; a frame is the update and every
// layer's draw. The baseline, in the same run, draws the very quads of each
// frame (layer, texture and count) as plain billboards through the batchers,
// with no effect behind them. Prints how many registered numbers were
// ranked, the heaviest number, the peak of live billboards, the median frame
// (thread CPU time, so other programs on the machine do not count) of the
// effects and of the baseline and, last, ratio=<effects / baseline>.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/random.h"
#include "base/smart_ptr.h"
#include "bench/effect_bench.h"
#include "bench/null_view.h"
#include "bench/short_run.h"
#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/numbers/effect_init.h"
#include "effect/numbers/effect_number_list.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/support/temp_roots.h"
#include "tools/effect_meshes.h"
#include "tools/effect_pictures.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
int g_ranked_frames = 150;  // how long each number plays alone to be ranked
int g_heaviest = 50;
int g_cycle = 60;           // frames between two starts of the heaviest together
int g_cycles = 2;           // starts measured after a first one that warms up
int g_first_number = 1, g_last_number = kEffectNumberCount;

// A number's request as a keeping caller makes it: an object handed back
// is registered and runs.
void Play(int id, const D3DXVECTOR3& at) {
  CEffect* kept = CreateEffectById(GalleryRequest(id, at));
  if (kept && !(kept->m_flags & CEffect::kRegistered)) RegisterEffect(kept, 1);
}

int LiveBillboards() {
  int count = 0;
  for (int layer = 0; layer < kBillboardLayerCount; ++layer)
    if (const CVertexMgr* mgr = GetVertexMgr(layer))
      for (const CBillboard* b : mgr->m_billboards.slots) count += b ? 1 : 0;
  return count;
}

void DrawLayers() {
  for (int layer = 0; layer < kEffectLayerCount; ++layer) DrawEffectLayer(layer, 0xFFFFFFFF);
}

void Reset() {
  DestroyAllEffects();
  ostrel::game_random = ostrel::xorshift128_t{1, 2, 3, 4};
  EffectFrameTime = kStep;
}

// The quads a frame holds: how many of each layer and texture.
using quads_t = std::map<std::pair<int, D3DTexture*>, int>;

quads_t HeldQuads(std::set<com_ptr<D3DTexture>>& keep) {
  quads_t quads;
  for (int layer = 0; layer < kBillboardLayerCount; ++layer)
    if (const CVertexMgr* mgr = GetVertexMgr(layer))
      for (const CBillboard* b : mgr->m_billboards.slots) {
        if (!b) continue;
        D3DTexture* texture = b->m_texture.get();
        if (texture) {
          texture->AddRef();
          keep.insert(com_ptr<D3DTexture>::attach(texture));
        }
        ++quads[{layer, texture}];
      }
  return quads;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // "--numbers LIST" plays those numbers instead of ranking every one.
  std::vector<int> given;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--numbers" && !ParseEffectNumbers(argv[i + 1], given)) {
      std::fprintf(stderr, "--numbers takes effect numbers 1 to 715 such as \"1-715\" or \"12,30-40\"\n");
      return 1;
    }
  if (bench::ShortRun(argc, argv)) {
    g_ranked_frames = 3;
    g_heaviest = 5;
    g_cycle = 3;
    g_cycles = 1;
    g_last_number = 60;
  }
  test_support::temp_roots_t roots;
  // The data tool's stand-in pictures and meshes, the very set the sample
  // and the gallery draw, so every number finds what it loads as it does in
  // the game (a name never found is looked for again on every request, which
  // no game pays for).
  std::string why;
  const std::string data = roots.root(host::fs::folder_t::data);
  if (!effect_assets::WriteEffectPictures(data + "bmp/effect/", &why) ||
      !effect_assets::WriteEffectMeshes(data + "mesh/obj/", &why)) {
    std::fprintf(stderr, "cannot write the stand-ins: %s\n", why.c_str());
    return 1;
  }
  if (!bench::StartNullView(D3DXVECTOR3(0, 40, -60))) return 1;
  UpdateEffectCamera();
  InitEffectSystem();

  // Each registered number alone, ranked by the most billboards it keeps
  // alive at once: every number the case table holds takes part, so the
  // families that register later are ranked with no change here.
  std::vector<std::pair<int, int>> ranked;  // (peak, number)
  for (int id = g_first_number; id <= g_last_number; ++id) {
    if (!EffectCaseTable::Case(id)) continue;
    if (!given.empty() && std::find(given.begin(), given.end(), id) == given.end()) continue;
    Reset();
    Play(id, D3DXVECTOR3(0, 0, 0));
    int peak = LiveBillboards();
    for (int frame = 0; frame < (given.empty() ? g_ranked_frames : 0); ++frame) {
      UpdateEffects(kStep);
      peak = std::max(peak, LiveBillboards());
    }
    ranked.push_back({peak, id});
  }
  const std::size_t ranked_count = ranked.size();
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  if (ranked.size() > static_cast<std::size_t>(g_heaviest)) ranked.resize(static_cast<std::size_t>(g_heaviest));
  if (ranked.empty()) {
    std::fprintf(stderr, "no effect number is registered\n");
    return 1;
  }

  // The heaviest together on a 10 x 5 grid, 12 units apart, started afresh
  // every second: a first second warms the memory the pieces take, then
  // the measured seconds.
  const auto start_all = [&ranked] {
    Reset();
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      const D3DXVECTOR3 at((static_cast<float>(i % 10) - 4.5f) * 12.0f, 0,
                           (static_cast<float>(i / 10) - 2.0f) * 12.0f);
      Play(ranked[i].second, at);
    }
  };
  std::set<com_ptr<D3DTexture>> keep;
  std::vector<quads_t> frames;
  std::vector<double> effects_ms;
  int peak = 0;
  for (int frame = -g_cycle; frame < g_cycles * g_cycle; ++frame) {
    if ((frame + g_cycle) % g_cycle == 0) start_all();
    const double start = bench::ThreadMs();
    UpdateEffects(kStep);
    DrawLayers();
    const double ms = bench::ThreadMs() - start;
    if (frame < 0) continue;
    effects_ms.push_back(ms);
    peak = std::max(peak, LiveBillboards());
    frames.push_back(HeldQuads(keep));
  }

  // The same quads as plain billboards, laid before each frame is timed.
  std::vector<double> baseline_ms;
  for (const quads_t& quads : frames) {
    Reset();
    for (const auto& [key, count] : quads) {
      const float rect[4] = {0, 0, 1, 1};
      for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3 at(static_cast<float>(i % 40) * 0.5f - 10.0f, 0, static_cast<float>(i / 40) * 0.5f - 10.0f);
        auto* b = new CBillboard(1e9, BillboardDesc(0, at, 0.3f, 0.3f, 0xC0FFFFFF, rect), key.first);
        if (!AddBillboard(b)) continue;
        if (key.second) {
          key.second->AddRef();  // the billboard's own reference
          b->SetTexture(key.second);
        }
      }
    }
    const double start = bench::ThreadMs();
    UpdateEffects(kStep);
    DrawLayers();
    baseline_ms.push_back(bench::ThreadMs() - start);
  }
  DestroyAllEffects();
  keep.clear();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;

  const double frame_ms = Median(effects_ms), baseline = Median(baseline_ms);
  std::string chosen;
  for (const auto& [count, id] : ranked) chosen += (chosen.empty() ? "" : ",") + std::to_string(id);
  std::printf("ranked=%zu\n", ranked_count);
  std::printf("numbers=%s\n", chosen.c_str());
  std::printf("frames=%d\n", g_cycle * g_cycles);
  std::printf("heaviest=%d (%d billboards alone)\n", ranked.front().second, ranked.front().first);
  std::printf("peak_billboards=%d\n", peak);
  std::printf("baseline_ms=%.3f\n", baseline);
  std::printf("frame_ms=%.3f\n", frame_ms);
  std::printf("ratio=%.2f\n", baseline > 0 ? frame_ms / baseline : 0.0);
  return 0;
}
