// Cost of the heaviest effects at once: the 50 registered effect numbers
// that keep the most billboards alive (each played alone first to rank
// them) play together on a 10 x 5 grid, stepped at 1/60 s on the null
// device and started afresh every second; a frame is the update and every
// layer's draw. The baseline, in the same run, draws the very quads of each
// frame (layer, texture and count) as plain billboards through the batchers,
// with no effect behind them; the two take turns a second at a time. Prints
// how many registered numbers were ranked, the heaviest number, the peak of
// live billboards, the median frame (thread CPU time, so other programs on
// the machine do not count) of the effects and of the baseline, the median
// update and draw of each (to tell where a frame goes), the goal,
// worst_ratio= (the worst round's) and, last, ratio=<effects / baseline>,
// the median of the rounds' ratios. On the simulated machine
// (scripts/bench-counts.sh) it plays two rounds, one of each order, and
// counts the timed frames of each side, per billboard and frame.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/random.h"
#include "base/smart_ptr.h"
#include "bench/counted.h"
#include "bench/effect_bench.h"
#include "bench/null_view.h"
#include "bench/paired_timing.h"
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
// The effects' frame at most twice the plain billboards' at the median, and
// at most two and a half times in the worst round.
constexpr double kGoal = 2.0, kWorstGoal = 2.5;
// Counted, the effects' frame at most twice the plain billboards' in
// instructions and in last-level misses alike. The instructions are held
// under their ceiling until the goal is met.
constexpr double kCountedGoal = 2.0, kInstrCeiling = 2.60;
int g_ranked_frames = 150;  // how long each number plays alone to be ranked
int g_heaviest = 50;
int g_cycle = 60;           // frames between two starts of the heaviest together
int g_rounds = 7;           // starts measured, each beside a baseline round, after one that warms up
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

}  // namespace

int main(int argc, char** argv) {
  // "--numbers LIST" plays those numbers instead of ranking every one.
  std::vector<int> given;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--numbers" && !ParseEffectNumbers(argv[i + 1], given)) {
      std::fprintf(stderr, "--numbers takes effect numbers 1 to 715 such as \"1-715\" or \"12,30-40\"\n");
      return 1;
    }
  const bool short_run = bench::ShortRun(argc, argv);
  if (short_run && bench::Counting()) {
    // The counted short form (./test.sh's guard): the heaviest families of
    // the full run (world quads, thunder bolts, tracked pieces), which the
    // simulated machine counts in seconds where ranking every number would
    // take minutes, for the first half second of one round.
    if (given.empty()) given = {422, 655, 665, 666, 423, 537, 538, 539, 149, 421, 414, 98};
    g_cycle = 30;
    g_rounds = 1;
  } else if (short_run) {
    g_ranked_frames = 3;
    g_heaviest = 5;
    g_cycle = 3;
    g_rounds = 1;
    g_last_number = 60;
  }
  // Counts do not swing: one round of each order is enough.
  if (bench::Counting()) g_rounds = std::min(g_rounds, 2);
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
  // every second. Every start plays the same second (the random state is
  // reset with the table), so a first second warms the memory the pieces
  // take and records each frame's quads; then the effects' seconds and the
  // baseline's take turns, round by round, so that a machine that slows for
  // a while slows both sides of a round alike.
  const auto start_all = [&ranked] {
    Reset();
    for (std::size_t i = 0; i < ranked.size(); ++i) {
      const D3DXVECTOR3 at((static_cast<float>(i % 10) - 4.5f) * 12.0f, 0,
                           (static_cast<float>(i / 10) - 2.0f) * 12.0f);
      Play(ranked[i].second, at);
    }
  };
  // Every timed frame of a side, and its two halves apart, to tell where
  // the side spends its frame; the frame is their sum.
  struct side_t {
    std::vector<double> frame_ms, update_ms, draw_ms;
  };
  struct {
    double subject = 0, baseline = 0;
  } billboard_frames;  // billboards held over each side's timed frames
  const auto effects_frame = [](side_t* side) {
    const double start = bench::ThreadMs();
    double updated = 0;
    {
      const bench::collected_t collected(side != nullptr);
      UpdateEffects(kStep);
      updated = bench::ThreadMs();
      DrawLayers();
    }
    const double drawn = bench::ThreadMs();
    if (side) {
      side->frame_ms.push_back(drawn - start);
      side->update_ms.push_back(updated - start);
      side->draw_ms.push_back(drawn - updated);
    }
    return drawn - start;
  };
  std::set<com_ptr<D3DTexture>> keep;
  std::vector<quads_t> frames;
  int peak = 0;
  // The simulated machine's caches fill from the first second on, as the
  // real machine's do.
  bench::StartSimulation();
  start_all();
  for (int frame = 0; frame < g_cycle; ++frame) {
    effects_frame(nullptr);
    peak = std::max(peak, LiveBillboards());
    frames.push_back(HeldQuads(keep));
  }

  side_t effects;
  const auto effects_second = [&](int) {
    std::vector<double> ms;
    start_all();
    for (int frame = 0; frame < g_cycle; ++frame) {
      ms.push_back(effects_frame(&effects));
      billboard_frames.subject += LiveBillboards();
    }
    return bench::Median(ms);
  };
  // The same quads as plain billboards, laid before each frame is timed.
  side_t baseline_side;
  const auto baseline_second = [&](int) {
    std::vector<double> ms;
    for (const quads_t& quads : frames) {
      Reset();
      for (const auto& [key, count] : quads) {
        const float rect[4] = {0, 0, 1, 1};
        for (int i = 0; i < count; ++i) {
          const D3DXVECTOR3 at(static_cast<float>(i % 40) * 0.5f - 10.0f, 0,
                               static_cast<float>(i / 40) * 0.5f - 10.0f);
          auto* b = new CBillboard(1e9, BillboardDesc(0, at, 0.3f, 0.3f, 0xC0FFFFFF, rect), key.first);
          if (!AddBillboard(b)) continue;
          if (key.second) {
            key.second->AddRef();  // the billboard's own reference
            b->SetTexture(key.second);
          }
        }
      }
      ms.push_back(effects_frame(&baseline_side));
      billboard_frames.baseline += LiveBillboards();
    }
    return bench::Median(ms);
  };
  const bench::paired_t paired = bench::Alternate(g_rounds, effects_second, baseline_second);
  DestroyAllEffects();
  keep.clear();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;

  const double frame_ms = bench::Median(effects.frame_ms), baseline = bench::Median(baseline_side.frame_ms);
  std::string chosen;
  for (const auto& [count, id] : ranked) {
    if (!chosen.empty()) chosen += ',';
    chosen += std::to_string(id);
  }
  std::printf("ranked=%zu\n", ranked_count);
  std::printf("numbers=%s\n", chosen.c_str());
  std::printf("frames=%d (%d rounds of %d)\n", g_cycle * g_rounds, g_rounds, g_cycle);
  std::printf("heaviest=%d (%d billboards alone)\n", ranked.front().second, ranked.front().first);
  std::printf("peak_billboards=%d\n", peak);
  std::printf("baseline_ms=%.3f\n", baseline);
  std::printf("frame_ms=%.3f\n", frame_ms);
  std::printf("update_ms: effects %.3f, baseline %.3f\n", bench::Median(effects.update_ms),
              bench::Median(baseline_side.update_ms));
  std::printf("draw_ms: effects %.3f, baseline %.3f\n", bench::Median(effects.draw_ms),
              bench::Median(baseline_side.draw_ms));
  bench::PrintCountedUnits(billboard_frames.subject, billboard_frames.baseline, "billboard and frame");
  // The counted short form's pieces fit in the simulated last level, the
  // plain billboards' nearly all: its misses measure nothing, and only the
  // full form's are held to their goal.
  if (short_run)
    bench::PrintCountedGoals({{"instr_ratio", kCountedGoal, kInstrCeiling}});
  else
    bench::PrintCountedGoals({{"instr_ratio", kCountedGoal, kInstrCeiling}, {"ll_miss_ratio", kCountedGoal}});
  bench::PrintRatio(paired, kGoal, kWorstGoal);
  return 0;
}
