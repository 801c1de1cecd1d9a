// The heals of the skill family: their spawn table, the ends of the spiral
// heal, its sparkle phase, the group heal's late start and the leaf showers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/kit/falling_leaves.h"
#include "effect/kit/healing_spiral.h"
#include "platform/d3d/d3d_texture.h"
#include "effect/effect_request.h"
#include "effect/numbers/effect_init.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_texts.h"
#include "tests/support/golden.h"

namespace healing_test {

using effect_test::EffectDeviceTest;

// The pieces load their pictures, so a count by picture name finds them.
class HealTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
  }
  d3d_test::PictureFiles files_;
};

template <class T>
bool Alive() {
  return effect_test::LastEffectOf<T>() != nullptr;
}

TEST_F(EffectDeviceTest, HealsAndLeavesSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden(
      "tests/effect/skills/golden/heals_and_leaves.txt",
      effect_test::spawn_table_t::Table({20, 21, 22, 23, 24, 91, 213, 214, 390, 392, 393, 514, 519, 525, 604, 605,
                                         675, 676, 679, 680, 682, 700, 701, 702, 703, 585}));
}

int PiecesNamed(const char* name) {
  int n = 0;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (b->m_texture && b->m_texture->name.find(name) != std::string::npos) ++n;
  return n;
}

void Step(double dt, int frames = 1) {
  for (int i = 0; i < frames; ++i) {
    EffectFrameTime = dt;
    UpdateEffects(dt);
  }
}

// A heal built with alpha 0 ends at its first update, having made nothing
// but its sound; one told alpha 0 later ends at its next update.
TEST_F(HealTest, AHealWithoutAlphaEndsAtItsNextUpdate) {
  new efEffect::CHealing(D3DXVECTOR3(0, 0, 0), 2, 4, 1, 0x006464C8, 4, 0);
  Step(0);
  EXPECT_FALSE(Alive<efEffect::CHealing>());
  EXPECT_EQ(0, effect_test::CountPieces());
  auto* heal = new efEffect::CHealing(D3DXVECTOR3(0, 0, 0), 2, 4, 1, 0xC86464C8, 4, 0);
  Step(0);
  Step(0.1);
  const int made = effect_test::CountPieces();
  EXPECT_GT(made, 0);
  heal->SetAlpha(0);
  Step(0.1);
  EXPECT_FALSE(Alive<efEffect::CHealing>());
  EXPECT_EQ(made, effect_test::CountPieces());
}

// Four pairs make eight sparkles (a cross and a glow each) 0.05 s apart from
// the burst at 7/15 s; six pairs take 0.3 s.
TEST_F(HealTest, SparklePairsComeEveryFiftiethOfASecondAfterTheBurst) {
  for (int pairs : {4, 6}) {
    effect_test::ResetEffectState();
    new efEffect::CHealing(D3DXVECTOR3(0, 0, 0), 2, 4, 1, 0xC86464C8, pairs, 0);
    Step(0);
    double t = 0;
    while (Alive<efEffect::CHealing>() && t < 2) {
      Step(0.01);
      t += 0.01;
    }
    EXPECT_NEAR(7.0 / 15 + 0.05 * pairs, t, 0.011) << pairs;
    EXPECT_EQ(2 * pairs, PiecesNamed("cross_01")) << pairs;
  }
}

// A frame longer than the rise emits every spiral tick, then bursts.
TEST_F(HealTest, ALongFrameWindsTheWholeSpiralAndBursts) {
  new efEffect::CHealing(D3DXVECTOR3(0, 0, 0), 2, 4, 1, 0xC86464C8, 0, 0);
  Step(0);
  Step(0.5);
  EXPECT_FALSE(Alive<efEffect::CHealing>());
  // 75 ticks of two crosses, then 32 in the burst.
  EXPECT_EQ(2 * 75 + 32, PiecesNamed("cross_00"));
}

// The group heal with glows starts its heal 0.3 s after the glows.
TEST_F(HealTest, TheGlowHealStartsItsHealAThirdOfASecondLate) {
  SpawnGroupHealGlow(D3DXVECTOR3(0, 0, 0), 2, 3);
  auto* heal = effect_test::LastEffectOf<efEffect::CHealing>();
  ASSERT_NE(nullptr, heal);
  EXPECT_DOUBLE_EQ(-0.3, heal->m_time);
  EXPECT_EQ(40, PiecesNamed("ball_02"));
  EXPECT_EQ(40, PiecesNamed("cross_01"));
}

// The point cure gathers rings until 0.3 s and bursts at 0.4 s.
TEST_F(HealTest, ThePointCureBurstsAtFourTenths) {
  new efEffect::CPointCure(D3DXVECTOR3(0, 0, 0), 1, 0xC8C85032, true, 1);
  Step(0);
  Step(1.0 / 60, 23);
  EXPECT_TRUE(Alive<efEffect::CPointCure>());
  EXPECT_EQ(9, PiecesNamed("wind_00"));
  Step(1.0 / 60, 2);
  EXPECT_FALSE(Alive<efEffect::CPointCure>());
  EXPECT_EQ(32, PiecesNamed("ball_03"));
  EXPECT_EQ(2, PiecesNamed("cross_01"));
  EXPECT_EQ(1, PiecesNamed("circle_30"));
}

// Ten leaves per hundredth of a second, stopping at the total; a total of 0
// still lets one leaf out.
TEST_F(HealTest, LeavesComeTenPerHundredthUpToTheTotal) {
  struct case_t {
    int total;
    double dt;
    int leaves;
    bool alive;
  };
  for (const case_t& c : {case_t{100, 0.05, 50, true}, case_t{25, 0.05, 25, false}, case_t{0, 0.01, 1, false}}) {
    effect_test::ResetEffectState();
    new efEffect::CSakura("leaf00", D3DXVECTOR3(0, 2, 0), 0xD2FFFFFF, 10, c.total, 0, 2, true, 2.0, 0, 0.5f);
    Step(0);
    EXPECT_EQ(0, effect_test::CountPieces());
    Step(c.dt);
    EXPECT_EQ(c.leaves, effect_test::CountPieces()) << c.total;
    EXPECT_EQ(c.alive, Alive<efEffect::CSakura>()) << c.total;
  }
}

// The three-stage leaf rests at B from 60 % of its life; its width turns
// edge-on and comes back, and is whole again once it rests.
TEST(LeafTracks, TheLeafFallsOutThenDownAndRests) {
  const float base[3] = {0, 0, 0};
  const float a[3] = {1, 2, 0};
  const float b[3] = {2, -1, 0};
  TrackUserWord user;
  user.seed = 0;
  float out[3];
  TrackLeafFall(out, base, 0.15, 1, user, a, b);
  EXPECT_NEAR(1 + 0.3f * std::sin(4 * 0.15), out[0], 1e-5);
  EXPECT_NEAR(2, out[1], 1e-5);
  TrackLeafFall(out, base, 0.8, 1, user, a, b);
  EXPECT_NEAR(2 + 0.3f * std::sin(4 * 0.6), out[0], 1e-5);
  EXPECT_NEAR(-1, out[1], 1e-5);
  const float size_base[2] = {1, 1};
  const float edge[2] = {0, 1};
  const float turn[2] = {static_cast<float>(kEffectPi / 2), 0};
  TrackLeafSize(out, size_base, 0.1, 1, user, edge, turn);
  EXPECT_NEAR(0, out[0], 1e-6);
  TrackLeafSize(out, size_base, 0.7, 1, user, edge, turn);
  EXPECT_FLOAT_EQ(1, out[0]);
}

// The sample's player knows the bow skill Aimed Shot and the special Wind
// Cut, and its healing herb has a row of its own: played as a hit mark plays
// a row, they request the blue arrow 271, the flying cut-in 555 and the
// heal 21.
TEST_F(EffectDeviceTest, TheSampleArrowCutInAndHerbRowsRequestTheirEffects) {
  auto table = [](const char* name) {
    std::ifstream in(std::string(test_support::source_dir) + "/sample/tables/" + name + ".json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at; (at = text.find("NaN")) != std::string::npos;) text.replace(at, 3, "null");
    return nlohmann::json::parse(text);
  };
  InitEffectSystem();
  const nlohmann::json master = table("btMaster")[0];
  const nlohmann::json texts = table("btText")["1"];
  const nlohmann::json singly = table("btSingly");
  struct use_t {
    const char* slot;
    const char* name;
    int row, effect;
    const char* built;
  };
  for (const use_t& use : {use_t{"seventh_skill", "狙い撃ち", 7, 271, "efEffect::CArrow"},
                           use_t{"eighth_skill", "風斬り", 8, 555, "efEffect::CCutIn"},
                           use_t{nullptr, "薬草", 9, 21, "efEffect::CHealing"}}) {
    SCOPED_TRACE(use.name);
    effect_test::ResetEffectState();
    if (use.slot) {
      EXPECT_EQ(use.name, test_support::sample_name(texts[std::to_string(static_cast<int>(master[use.slot]))]));
    }
    const nlohmann::json* row = nullptr;
    for (const nlohmann::json& r : singly)
      if (r["id"] == use.row) row = &r;
    ASSERT_NE(nullptr, row);
    ASSERT_EQ(use.effect, (*row)["effect"]);
    effect_test::ledger_recorder_t record;
    const float height = (*row)["height"];
    EXPECT_EQ(nullptr, PlayEffectAt((*row)["effect"], D3DXVECTOR3(0, height, 0), (*row)["scale"], nullptr));
    EXPECT_EQ(1, record.ClassCounts()[use.built]);
  }
  EXPECT_EQ("薬草", test_support::sample_name(texts["50331649"]));
}

}  // namespace healing_test
