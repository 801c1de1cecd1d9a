// The wind and ice magic of the elemental family: spawn tables of the wind
// spells, needles, blizzards, black hole and glows, glaciations, paths and
// clusters, and the edge cases of their timelines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/rise_curves.h"
#include "effect/kit/black_hole.h"
#include "effect/magic/blizzard.h"
#include "effect/kit/glaciation.h"
#include "effect/magic/ice_needle.h"
#include "effect/magic/wind.h"
#include "effect/numbers/effect_init.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/support/build_paths.h"
#include "tests/support/golden.h"

namespace wind_and_ice_test {

using effect_test::EffectDeviceTest;

// The step goes into the shared frame time as well as into the call, so code reading either one
// sees the same value.
void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

// Held pieces by texture name ("-" untextured).
int PiecesNamed(const std::string& texture) {
  int n = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) {
    const char* name = b->m_texture ? b->m_texture->LogName() : nullptr;
    // The logged name carries its extension, so the match is on the whole name: "ball_02" counts
    // only "ball_02.png".
    n += texture + ".png" == (name ? name : "-") ? 1 : 0;
  }
  return n;
}

// Counts the table's effects of class T, derived classes included. Empty slots cast to null and
// add nothing.
template <class T>
int EffectsOf() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<T*>(e) ? 1 : 0;
  return n;
}

// The observer is a plain function and cannot capture a test's local list, so it reaches the list
// through this pointer. Null means sounds are ignored. A test that sets it must reset it before
// its list goes out of scope.
std::vector<std::string>* g_sounds = nullptr;
// A sound asked for with a positive delay is logged with a suffix, so "ef095" and "ef095+late" can
// be told apart; a delay of 0 adds nothing.
void OnSound(const char* name, std::int32_t, double delay) {
  if (g_sounds) g_sounds->push_back(std::string(name) + (delay > 0 ? "+late" : ""));
}

class WindAndIceTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
    InitEffectSystem();
  }
  // Kept as a member so that it lasts through the test body and not just through SetUp.
  d3d_test::PictureFiles files_;
};

TEST_F(WindAndIceTest, SpawnTables) {
  struct table_t {
    const char* golden;
    std::vector<int> numbers;
  };
  const table_t tables[] = {
      {"tests/effect/magic/golden/wind.txt", {57, 58, 59, 339, 340, 341}},
      {"tests/effect/magic/golden/needles.txt", {99, 145, 149}},
      {"tests/effect/magic/golden/blizzards.txt", {100, 664, 667, 668, 683, 684}},
      {"tests/effect/magic/golden/black_hole_and_glows.txt", {107, 128, 674}},
      {"tests/effect/magic/golden/glaciation.txt", {49, 101, 146, 147, 338, 563}},
      {"tests/effect/magic/golden/paths_and_clusters.txt", {336, 337, 487, 534, 535, 536, 653, 654, 655, 672}},
  };
  for (const table_t& t : tables)
    test_support::expect_golden(t.golden, effect_test::spawn_table_t::Table(t.numbers));
}

TEST_F(WindAndIceTest, ALowTornadoMakesNoRingsAndEndsAfterTwoThirdsOfASecond) {
  auto* tornado = new efEffect::CTornado(D3DXVECTOR3(0, 0, 0), 10.8f, 0.1f);
  EXPECT_EQ(0, tornado->m_total);
  double t = 0;
  Step(0);
  while (EffectsOf<efEffect::CTornado>() == 1 && t < 2) {
    Step(1.0 / 60);
    t += 1.0 / 60;
  }
  EXPECT_GT(t, 2.0 / 3);
  EXPECT_LT(t, 2.0 / 3 + 1.0 / 30);
  EXPECT_EQ(0, PiecesNamed("wind_00"));
  EXPECT_EQ(5, PiecesNamed("wind_03"));  // a whirl every 0.2 / 1.5 s
}

TEST_F(WindAndIceTest, SonicWindAtAlphaPointSixShadesItsWhirls) {
  new efEffect::CWindSonic(D3DXVECTOR3(0, 0, 0), 1, true, 0.6f, 0);
  Step(0);
  Step(0.05);
  const std::vector<const CBillboard*> pieces = effect_test::HeldPieces();
  // Without this check an empty list would let the loop below pass with nothing compared.
  ASSERT_FALSE(pieces.empty());
  for (const CBillboard* b : pieces) EXPECT_EQ(0x786464C8u, b->m_base.color);
}

TEST_F(WindAndIceTest, ThreeNeedleGroupsGrowAlongTheRowAndEndAt116) {
  EffectRequest request;
  request.id = 99;
  request.scale = 3;
  request.param1.f = 3;
  auto* needles = dynamic_cast<efEffect::CIceNeedle*>(CreateEffectById(request));
  ASSERT_NE(nullptr, needles);
  RegisterEffect(needles, 1);
  // The keep flag leaves the object alive when the table lets it go, so its regions and time can
  // still be read after the loop. The test then has to delete it.
  needles->m_flags |= CEffect::kKeep;
  Step(0);
  ASSERT_EQ(1u, needles->m_regions.size());
  EXPECT_FLOAT_EQ(2, needles->m_regions[0]->m_base.size[0]);
  double t = 0;
  // Holds the times at which a further region appeared. The first is laid by the zero step, so
  // only two of the three are recorded here.
  std::vector<double> laid;
  while (IsEffectRegistered(needles) && t < 3) {
    const std::size_t before = needles->m_regions.size();
    Step(0.01);
    t += 0.01;
    if (needles->m_regions.size() > before) laid.push_back(t);
  }
  ASSERT_EQ(3u, needles->m_regions.size());
  ASSERT_EQ(2u, laid.size());
  // Groups follow each other by 0.18 s, and the effect ends 0.8 s after the last one: 0.36 + 0.8 =
  // 1.16. The tolerance is one 0.01 s step and a little for rounding.
  EXPECT_NEAR(0.18, laid[0], 0.011);
  EXPECT_NEAR(0.36, laid[1], 0.011);
  EXPECT_NEAR(1.16, t, 0.011);
  EXPECT_GE(needles->m_time, 1.16);
  delete needles;
}

TEST_F(WindAndIceTest, ABlizzardOfNoLifeEndsAtOnce) {
  EffectRequest request;
  request.id = 100;
  request.scale = 2;
  request.param1.f = 0;
  CEffect* blizzard = CreateEffectById(request);
  ASSERT_NE(nullptr, dynamic_cast<efEffect::CBlizzard*>(blizzard));
  // Update is called directly, as the effect was never registered by the test; even a step of zero
  // length reports the end.
  EXPECT_FALSE(blizzard->Update(0));
  delete blizzard;
}

TEST_F(WindAndIceTest, ABlizzardMakesFourStreaksAndOneSnowballPerHundredthOfASecond) {
  auto* blizzard = new efEffect::CBlizzard(D3DXVECTOR3(0, 0, 0), 8, 12, true, true, 3.0, 0);
  // The clock is set by hand to the end of the frame. This one spans 0.008 to 0.012 and crosses
  // the 0.01 mark once: four streaks and one snowball.
  blizzard->m_time = 0.012;
  blizzard->Update(0.004);
  EXPECT_EQ(4, PiecesNamed("spark_ball"));
  EXPECT_EQ(1, PiecesNamed("ball_02"));
  // This frame spans 0.012 to 0.032 and crosses 0.02 and 0.03. Two more rounds bring the totals to
  // 12 streaks and 3 snowballs, so a long frame catches up on each mark it passed.
  blizzard->m_time = 0.032;
  blizzard->Update(0.02);
  EXPECT_EQ(12, PiecesNamed("spark_ball"));
  EXPECT_EQ(3, PiecesNamed("ball_02"));
}

TEST_F(WindAndIceTest, TheBlackHoleLaysItsBallAndRingsOnceAtAHundredthOfASecond) {
  new efEffect::CBlackHole(D3DXVECTOR3(0, 0, 0), 0, 4, 1.0);
  Step(0);
  Step(0.005);
  EXPECT_EQ(0, PiecesNamed("circle_19"));
  // The step jumps from 0.005 to 0.305, far past the 0.01 mark, yet lays a single ball and its two
  // rings. The next step must add no second ball.
  Step(0.3);
  EXPECT_EQ(1, PiecesNamed("circle_19"));
  EXPECT_EQ(2, PiecesNamed("circle_02"));
  Step(0.3);
  EXPECT_EQ(1, PiecesNamed("circle_19"));
  EXPECT_EQ(1, EffectsOf<efEffect::CBlackHole>());
  // The clock goes from 0.605 to 1.105, past the life of 1.0.
  Step(0.5);
  EXPECT_EQ(0, EffectsOf<efEffect::CBlackHole>());
}

TEST_F(WindAndIceTest, IndexSevenIsTheDefaultForTheSphereAndBlueForTheRing) {
  // The sphere and the ring do not share colours: index 7 gives white at alpha 0xA0 for one and an
  // opaque blue for the other.
  EXPECT_EQ(0xA0FFFFFFu, GlowSphereColor(7));
  EXPECT_EQ(0xFF3232C8u, GlowRingColor(7));
  EXPECT_EQ(0xF0643296u, GlowSphereColor(5));
  EXPECT_EQ(0xA06464C8u, GlowRingColor(0));
}

TEST(RiseCurves, PointFifteenRisesBySquareRootAndHolds) {
  EXPECT_EQ(0.0, EaseSqrtRisePoint15(0));
  // A third of the way up the rise the value is the square root of 1/3, or 0.57735.
  EXPECT_NEAR(0.57735, EaseSqrtRisePoint15(0.05), 1e-5);
  EXPECT_EQ(1.0, EaseSqrtRisePoint15(0.15));
  EXPECT_EQ(1.0, EaseSqrtRisePoint15(0.9));
  EXPECT_EQ(1.0, EaseSquareRiseHalf(0.5));
  // Half way through the rise the value is 0.5 squared, or 0.25.
  EXPECT_FLOAT_EQ(0.25f, static_cast<float>(EaseSquareRiseHalf(0.25)));
}

TEST_F(WindAndIceTest, AGlaciationGrowsItsTwentyFiveCrystalsByAQuarterSecond) {
  auto* glaciation = new efEffect::CGlaciation(D3DXVECTOR3(0, 0, 0), 0.6, 0, 1);
  Step(0);
  EXPECT_EQ(0, glaciation->m_made);
  double t = 0;
  // Steps of 1/60 s are added up until the mark is reached, so the checks run at the mark or up to
  // a frame after it.
  while (t < 0.2) {
    Step(1.0 / 60);
    t += 1.0 / 60;
  }
  EXPECT_LT(glaciation->m_made, 25);
  while (t < 0.25) {
    Step(1.0 / 60);
    t += 1.0 / 60;
  }
  EXPECT_EQ(25, glaciation->m_made);
  EXPECT_EQ(25, EffectsOf<CEffectModel>());
  while (t < 0.62) {
    Step(1.0 / 60);
    t += 1.0 / 60;
  }
  EXPECT_EQ(0, EffectsOf<CEffectModel>());
  // All the models are gone by now, and more shards than crystals shows that crystals break into
  // several pieces.
  EXPECT_GT(PiecesNamed("ice_00"), 25);  // the shards
}

TEST_F(WindAndIceTest, AnIcePathLaysSeventyTwoCrystalsThatShatterAtPointEight) {
  std::vector<std::string> sounds;
  g_sounds = &sounds;
  // The earlier observer is kept so that it can be put back at the end; otherwise later tests
  // would still call OnSound.
  const SoundRequestObserver previous = SetSoundRequestObserver(&OnSound);
  EffectRequest request;
  request.id = 534;
  CreateEffectById(request);
  Step(0);
  EXPECT_EQ(0, EffectsOf<CEffectModel>());
  double t = 0;
  while (t < 0.07) {
    Step(1.0 / 60);
    t += 1.0 / 60;
  }
  EXPECT_EQ(72, EffectsOf<CEffectModel>());
  // Drops the sounds of the laying, so the searches below see only what is requested from here on.
  sounds.clear();
  while (EffectsOf<efEffect::CIce>() > 0 && t < 2) {
    Step(1.0 / 60);
    t += 1.0 / 60;
  }
  EXPECT_NEAR(0.8, t, 1.0 / 60 + 1e-9);
  // A new effect's first update is still, so the crystals end a frame later.
  Step(1.0 / 60);
  EXPECT_EQ(0, EffectsOf<CEffectModel>());
  EXPECT_GT(PiecesNamed("ice_00"), 72);
  // Scale 0.45 ends quietly: the break sounds only.
  EXPECT_NE(sounds.end(), std::find(sounds.begin(), sounds.end(), "ef095"));
  EXPECT_EQ(sounds.end(), std::find(sounds.begin(), sounds.end(), "ef806"));
  EXPECT_EQ(sounds.end(), std::find(sounds.begin(), sounds.end(), "ef803"));
  SetSoundRequestObserver(previous);
  g_sounds = nullptr;
}

// The crystals are counted with no step in between, so they must be in the table as soon as the
// call returns.
TEST_F(WindAndIceTest, AnIceClusterOfMoreThanNineLaysNine) {
  SpawnIceCluster(D3DXVECTOR3(0, 0, 0), 40, 6, false);
  EXPECT_EQ(9, EffectsOf<CEffectModel>());
}

// 487 is five spikes whatever the request's scale; each breaks at 0.8 s.
TEST_F(WindAndIceTest, FiveIceSpikesStandAndBreakAtPointEight) {
  std::vector<std::string> sounds;
  g_sounds = &sounds;
  const SoundRequestObserver previous = SetSoundRequestObserver(&OnSound);
  for (float scale : {0.0f, 5.0f}) {
    SCOPED_TRACE(scale);
    sounds.clear();
    EffectRequest request;
    request.id = 487;
    request.scale = scale;
    // The five spikes run on their own in the table, and the caller is handed nothing to keep or
    // delete.
    EXPECT_EQ(nullptr, CreateEffectById(request));
    EXPECT_EQ(5, EffectsOf<CEffectModel>());
    // All five break sounds are requested at the spawn with a delay, not when the spikes break.
    EXPECT_EQ(5, std::count(sounds.begin(), sounds.end(), "ef095+late"));
    for (double t = 0; t < 1.0; t += 1.0 / 60) Step(1.0 / 60);
    // This also leaves no spike behind to spoil the count for the next scale, as the table is not
    // reset between the two.
    EXPECT_EQ(0, EffectsOf<CEffectModel>());
  }
  SetSoundRequestObserver(previous);
  g_sounds = nullptr;
}

// The column hands back its region keeper; a keeping caller registers and
// keeps it, and deletes it once the table lets it go; a dropping caller
// frees it at once while the needles play on.
TEST_F(WindAndIceTest, TheNeedleColumnFollowsTheKeepProtocol) {
  EffectRequest request;
  request.id = 149;
  request.scale = 1;
  CEffect* kept = CreateEffectById(request);
  ASSERT_NE(nullptr, dynamic_cast<efEffect::CIceSpecial*>(kept));
  // Until the caller registers it, the table does not know the region keeper, while its 18 needles
  // are already running there.
  EXPECT_FALSE(kept->m_flags & CEffect::kRegistered);
  EXPECT_EQ(18, EffectsOf<efEffect::CIceNeedle>());
  RegisterEffect(kept, 1);
  kept->m_flags |= CEffect::kKeep;
  Step(0);
  std::vector<EffectScreenRect> rects;
  kept->AddScreenRects(rects);
  EXPECT_EQ(1u, rects.size());
  double t = 0;
  while (IsEffectRegistered(kept) && t < 3) {
    Step(0.1);
    t += 0.1;
  }
  // Steps of 0.1 s can find the end up to one step late, hence the tolerance of 0.11.
  EXPECT_NEAR(1.2, t, 0.11);
  delete kept;

  effect_test::ResetEffectState();
  PlayEffectDropped(request);
  EXPECT_EQ(18, EffectsOf<efEffect::CIceNeedle>());
  EXPECT_EQ(0, EffectsOf<efEffect::CIceSpecial>());
}

// The sample's single-effect rows of the player's spells, played as a hit
// mark plays its row: effects 49 and 59 are requested and build the
// glaciation and the tornado.
TEST_F(WindAndIceTest, TheSampleSpellRowsRequestGlaciationAndTornado) {
  std::ifstream in(std::string(test_support::source_dir) + "/sample/tables/btSingly.json");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The table's text may hold NaN, which JSON does not allow and the parser would reject, so it is
  // turned into null. The replacement contains no NaN itself, so the search comes to an end.
  for (std::size_t at; (at = text.find("NaN")) != std::string::npos;) text.replace(at, 3, "null");
  const nlohmann::json rows = nlohmann::json::parse(text);
  struct spell_t {
    int row, effect;
    const char* built;
  };
  for (const spell_t& spell : {spell_t{2, 49, "efEffect::CGlaciation"}, spell_t{3, 59, "efEffect::CTornado"}}) {
    SCOPED_TRACE(spell.row);
    effect_test::ResetEffectState();
    // Points into rows, which outlives it and is not changed, so no copy of the row is needed.
    const nlohmann::json* row = nullptr;
    for (const nlohmann::json& r : rows)
      if (r["id"] == spell.row) row = &r;
    ASSERT_NE(nullptr, row);
    ASSERT_EQ(spell.effect, (*row)["effect"]);
    // The recorder has to exist before the effect is played in order to count the classes built by
    // that call.
    effect_test::ledger_recorder_t record;
    const float height = (*row)["height"];
    EXPECT_EQ(nullptr, PlayEffectAt((*row)["effect"], D3DXVECTOR3(0, height, 0), (*row)["scale"], nullptr));
    // Exactly one object of the expected class is built; the play call returns null, so the
    // recorder is what shows it.
    EXPECT_EQ(1, record.ClassCounts()[spell.built]);
  }
}

}  // namespace wind_and_ice_test
