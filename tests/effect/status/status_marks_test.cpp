// The status and item marks: smoke statuses, poison and webs, downers and
// cures, revivals and fortunes, the circle spirals, the bombs and their
// meteor, the curse rain, the trap markers and the capture and resonance
// rings: their spawn table and the edges of their timing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "effect/billboard.h"
#include "effect/ease.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/lightning.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/capture_rings.h"
#include "effect/status/curse_rain.h"
#include "effect/status/downer_cure.h"
#include "effect/status/lime_bomb.h"
#include "effect/status/revival.h"
#include "effect/status/status_smoke.h"
#include "effect/status/trap_marker.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/effect_steps.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/build_paths.h"
#include "tests/support/golden.h"

namespace status_marks_test {

using effect_test::EffectDeviceTest;

using MarksTest = effect_test::PicturedEffectTest;

const D3DXVECTOR3 kOrigin(0, 0, 0);

using effect_test::PiecesWith;
using effect_test::sound_log_t;
using effect_test::Step;

TEST_F(EffectDeviceTest, StatusMarksSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden(
      "tests/effect/status/golden/status_marks.txt",
      effect_test::spawn_table_t::Table({25,  27,  28,  29,  30,  31,  32,  34,  37,  38,  39,  40,  89,  92,  93,
                                         94,  211, 212, 288, 289, 317, 357, 363, 364, 365, 366, 388, 391, 395, 396,
                                         397, 416, 418, 422, 469, 472, 473, 479, 581, 583, 588, 590, 620, 637, 647,
                                         710, 712}));
}

// Nothing at step 0, smoke until 0.6 s, bubbles from there, the end at 1.2 s.
TEST_F(MarksTest, PoisonSmokesThenBubblesAndEndsAtOnePointTwo) {
  new efEffect::CBatPoison(kOrigin, 1, 0.6f, 0xA0C86496, 0x78C86496, 5);
  Step(0);
  EXPECT_EQ(0, effect_test::CountPieces());
  for (int i = 0; i < 35; ++i) Step(1.0 / 60);  // to 0.583 s
  EXPECT_GT(PiecesWith("smoke_00"), 0);
  EXPECT_EQ(0, PiecesWith("bubble_00"));
  Step(1.0 / 60);  // 0.6 s: the emission due there is a bubble
  EXPECT_EQ(1, PiecesWith("bubble_00"));
  for (int i = 0; i < 35; ++i) Step(1.0 / 60);  // to 1.183 s
  EXPECT_EQ(1, effect_test::CountEffectsOf("efEffect::CBatPoison"));
  Step(1.0 / 60);
  EXPECT_EQ(0, effect_test::CountEffectsOf("efEffect::CBatPoison"));
}

// One long step across 0.6 s makes all its emissions bubbles.
TEST_F(MarksTest, ALongStepAcrossTheTurnEmitsInTheLaterPhase) {
  new efEffect::CBatPoison(kOrigin, 1, 0.6f, 0xA0C86496, 0x78C86496, 5);
  Step(0);
  Step(0.7);
  EXPECT_EQ(0, PiecesWith("smoke_00"));
  EXPECT_EQ(17, PiecesWith("bubble_00"));  // floor(0.7 / 0.04)
}

// With d 0 the 800 puffs start together; with d > 0 the last waits 0.995 d.
TEST_F(MarksTest, TheDarkSpiralWindsInOverItsDelay) {
  for (double d : {0.0, 1.0}) {
    effect_test::ResetEffectState();
    SpawnDarkSpiral(kOrigin, 3, 12, 6.28f, d);
    int puffs = 0;
    double latest = 0;
    for (const CBillboard* b : effect_test::HeldPieces()) {
      ++puffs;
      latest = std::max(latest, -b->m_time);
    }
    EXPECT_EQ(800, puffs);
    EXPECT_NEAR(0.995 * d, latest, 1e-6);
    for (const CEffect* e : EffectTable.slots)
      if (e && dynamic_cast<const efEffect::CBatPoison*>(e)) {
        EXPECT_DOUBLE_EQ(-d, e->m_time);
      }
  }
}

TEST_F(MarksTest, TheWebsRustleThreeTimes) {
  sound_log_t log;
  SpawnSpiderWebs(kOrigin, 2);
  std::vector<double> rustles;
  for (const auto& [name, delay] : log.sounds)
    if (name == "ef044") rustles.push_back(delay);
  ASSERT_EQ(3u, rustles.size());
  EXPECT_NEAR(0, rustles[0], 1e-9);
  EXPECT_NEAR(0.14, rustles[1], 1e-9);
  EXPECT_NEAR(0.28, rustles[2], 1e-9);
  EXPECT_EQ(5, PiecesWith("s_spiderweb"));
}

// A frame of more than 60 quanta makes 60 streaks and ends the downer.
TEST_F(MarksTest, SixtyStreaksInOneLongFrameEndTheDowner) {
  new efEffect::CDowner(kOrigin, 0xC8C83232, 3, 1);
  Step(0);
  EXPECT_EQ(0, effect_test::CountPieces());
  Step(2.0);
  EXPECT_EQ(60, effect_test::CountPieces());
  EXPECT_EQ(0, effect_test::CountEffectsOf("efEffect::CDowner"));
}

// Spread exactly 1 is the narrow mode; a black colour puts the sparkles on
// layer 2, any other on layer 5.
TEST_F(MarksTest, TheCureNarrowModeAndItsLayers) {
  struct cure_case_t {
    std::uint32_t color;
    float spread;
    int layer;
    int per_quantum;
  };
  for (const cure_case_t& c : {cure_case_t{0x78000000, 1.0f, 2, 2}, cure_case_t{0x78FFFFFF, 1.0f, 5, 2},
                               cure_case_t{0xA032C832, 1.5f, 5, 6}}) {
    effect_test::ResetEffectState();
    new efEffect::CCureBadStatus(kOrigin, c.color, c.spread, 4);
    Step(0);
    Step(0.04 / 1.7);
    const auto pieces = effect_test::HeldPieces();
    EXPECT_EQ(static_cast<size_t>(c.per_quantum), pieces.size()) << c.spread;
    for (const CBillboard* b : pieces) EXPECT_EQ(c.layer, b->m_layer);
  }
}

// Burst count 0 and no big sparkle: silent at 1.2 s, streaks all the same.
TEST_F(MarksTest, ARevivalWithoutBurstsIsSilentAtItsBurst) {
  auto* revival = new efEffect::CRevival(kOrigin, 0, 0, true, 2);
  Step(0);
  while (revival->m_time < 1.1) Step(1.0 / 60);
  EXPECT_EQ(0, PiecesWith("wind_00"));
  sound_log_t log;
  for (int i = 0; i < 12; ++i) Step(1.0 / 60);  // past 1.2 s
  EXPECT_TRUE(log.sounds.empty());
  EXPECT_GT(PiecesWith("wind_00"), 0);
}

TEST(StatusCurves, ThePulseThenRiseIsContinuous) {
  EXPECT_NEAR(0, EasePulseThenRise(0.2), 1e-6);
  EXPECT_NEAR(1, EasePulseThenRise(0.4), 1e-6);
  EXPECT_NEAR(0, EasePulseThenRise(0.6), 1e-6);
  EXPECT_NEAR(1, EasePulseThenRise(0.8), 1e-6);
  EXPECT_EQ(1, EaseHoldFall(0.2));
  EXPECT_EQ(0, EaseHoldFall(0.6));
  EXPECT_EQ(0, EaseLateRise(0.65));
  EXPECT_EQ(0, EaseDelayedRamp(0.2));
  EXPECT_FLOAT_EQ(1, EaseQuickSqrt(0.2f));
}

// With the apex start the head waits at the top until 0.5 T: no points.
TEST_F(MarksTest, TheMeteorsApexStartWaitsHalfItsFall) {
  auto* meteor = new efEffect::CLimeBombMeteo(kOrigin, 30, true, false, 1.0, 1);
  CEffectBeam* beam = meteor->m_beam;
  Step(0);
  for (int i = 0; i < 29; ++i) Step(1.0 / 60);
  EXPECT_EQ(1, beam->PointCount());
  EXPECT_FLOAT_EQ(30, beam->m_points[0].y);
  for (int i = 0; i < 3; ++i) Step(1.0 / 60);
  EXPECT_GT(beam->PointCount(), 1);
}

// A frame past 0.2 D and 0.3 D flashes and bursts in the same update.
TEST_F(MarksTest, ABombFrameAcrossBothMomentsFlashesAndBursts) {
  new efEffect::CLimeBomb(kOrigin, 17, 3);
  Step(0);
  EXPECT_EQ(1, PiecesWith("s_ring0"));
  Step(1.0);
  EXPECT_EQ(2, PiecesWith("s_ring0"));
  EXPECT_EQ(0, effect_test::CountEffectsOf("efEffect::CLimeBomb"));
  EXPECT_EQ(33, effect_test::CountEffectsOf("efEffect::CLimeBombFire"));
}

// 35 drops in a step of 0.1 s; the rain stops at its 700th.
TEST_F(MarksTest, TheCurseRainPacesItsDrops) {
  auto* rain = new efEffect::CCurseRain(kOrigin, 1);
  Step(0);
  Step(0.1);
  EXPECT_EQ(35, rain->m_count);
  Step(5.0);
  EXPECT_EQ(0, effect_test::CountEffectsOf("efEffect::CCurseRain"));
}

// The holder's protocol: registered and kept, its level set, deleted when
// the trap goes; 472 is white on layer 6 with a fainter shadow.
TEST_F(MarksTest, ATrapMarkerFollowsItsHolder) {
  InitEffectSystem();
  CEffect* marker = effect_test::RequestEffect(472, kOrigin, 2);
  ASSERT_NE(nullptr, marker);
  EXPECT_FALSE(marker->m_flags & CEffect::kRegistered);
  auto* trap = static_cast<efEffect::CTrap*>(marker);
  EXPECT_EQ(0x78FFFFFFu, trap->m_color);
  EXPECT_EQ(6, trap->m_billboardLayer);
  RegisterEffect(marker, 1);
  marker->m_flags |= CEffect::kKeep;
  Step(0);
  EXPECT_EQ(0, effect_test::CountPieces());
  Step(0.2);
  for (const CBillboard* b : effect_test::HeldPieces()) {
    if (b->m_layer == 2) EXPECT_EQ(0x3Cu, b->m_base.color >> 24);
    else EXPECT_EQ(6, b->m_layer);
  }
  // Level 0: silent.
  effect_test::ResetEffectState();
  marker = effect_test::RequestEffect(469, kOrigin, 2);
  RegisterEffect(marker, 1);
  marker->m_flags |= CEffect::kKeep;
  marker->SetAlpha(0);
  Step(0);
  Step(1.0);
  EXPECT_EQ(0, effect_test::CountPieces());
  // Level 128: the ring's alpha is 0.6 of 128 x 0xB4 / 255.
  marker->SetAlpha(128);
  Step(0.1);
  bool ring = false;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (std::string(b->m_texture->LogName()).find("s_ring0") != std::string::npos) {
      ring = true;
      EXPECT_EQ(static_cast<std::uint32_t>(std::floor(0.6 * (128 * 0xB4 / 255))), b->m_base.color >> 24);
    }
  EXPECT_TRUE(ring);
  marker->SetAlpha(255);
  Step(0.1);
  // The trap goes: the holder takes its marker out and deletes it, and the
  // table is as before.
  UnregisterEffect(marker);
  delete marker;
  EXPECT_EQ(0, effect_test::CountEffectsOf("efEffect::CTrap"));
  for (int i = 0; i < 200; ++i) Step(1.0 / 60);
  EXPECT_EQ(0, effect_test::CountPieces());
}

TEST(CaptureRings, UnknownVariantsAreGrey) {
  EXPECT_EQ(0x64787878u, CaptureColor(0));
  EXPECT_EQ(0x64787878u, CaptureColor(8));
  EXPECT_EQ(0x6EFA5032u, CaptureColor(1));
  EXPECT_EQ(0x6E64A0DCu, CaptureColor(7));
}

// A long step makes several rings, never more than seven.
TEST_F(MarksTest, TheResonanceMakesSevenRingsAtMost) {
  auto* resonance = new efEffect::CResonance(kOrigin, 1);
  Step(0);
  Step(0.2);
  EXPECT_EQ(2, resonance->m_ringIndex);
  Step(5.0);
  EXPECT_EQ(0, effect_test::CountEffectsOf("efEffect::CResonance"));
  EXPECT_EQ(7, PiecesWith("circle_18"));
}

// The sample's uses name their own motion (the this-row word), whose hit
// mark (or, for the charm, flash on the user) plays a single-effect row: the slime's poison sting plays the
// poison (34), the lime bomb its bomb (211) and the revival charm the
// revival (25); each request builds its effect.
TEST_F(MarksTest, TheSampleUsesRequestPoisonLimeBombAndRevival) {
  auto table = [](const char* name) {
    std::ifstream in(std::string(test_support::source_dir) + "/sample/tables/" + name + ".json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at; (at = text.find("NaN")) != std::string::npos;) text.replace(at, 3, "null");
    return nlohmann::json::parse(text);
  };
  constexpr std::int32_t kThisRow = 0x23FFFFFF;
  const nlohmann::json skills = table("btSkill");
  const nlohmann::json motions = table("btMotion");
  const nlohmann::json singly = table("btSingly");
  struct use_t {
    std::int32_t skill, unit, effect;
    const char* built;
  };
  InitEffectSystem();
  for (const use_t& use : {use_t{268435487, 2, 34, "efEffect::CBatPoison"}, use_t{0x03000003, 1, 211, "efEffect::CLimeBomb"},
                           use_t{0x03000004, 1, 25, "efEffect::CRevival"}}) {
    SCOPED_TRACE(use.skill);
    std::int32_t motion = -1;
    for (const nlohmann::json& row : skills)
      if (row["id"] == use.skill) motion = row.value("display", 0) == kThisRow ? use.skill : row.value("display", 0);
    ASSERT_EQ(use.skill, motion);
    const nlohmann::json record = motions[std::to_string(motion)][std::to_string(use.unit)];
    int mark = 0;
    for (const nlohmann::json& item : record)
      if (item.is_array() && item.size() == 2 && (item[0] == 4 || item[0] == 17)) mark = item[1];
    int effect = 0;
    float scale = 0;
    for (const nlohmann::json& row : singly)
      if (row["id"] == mark) {
        effect = row["effect"];
        scale = row["scale"];
      }
    EXPECT_EQ(use.effect, effect);
    effect_test::ResetEffectState();
    CEffect* made = PlayEffectAt(effect, kOrigin, scale, nullptr);
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ(1, effect_test::CountEffectsOf(use.built));
  }
}

}  // namespace status_marks_test
