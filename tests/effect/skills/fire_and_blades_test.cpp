// The fire bottles, sword skills and blows, pillar strikes, rising auras,
// knife barrages and the critical hit: their spawn tables and the cases
// traced by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/emitters.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/critical_hit.h"
#include "effect/kit/fire_bottles.h"
#include "effect/skills/lightning_pillars.h"
#include "effect/kit/rising_aura.h"
#include "effect/skills/rotate_attack.h"
#include "effect/kit/rotate_blow.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_texts.h"
#include "tests/support/golden.h"

namespace fire_and_blades_test {

using effect_test::EffectDeviceTest;

template <class T>
std::vector<T*> All() {
  std::vector<T*> out;
  for (CEffect* e : EffectTable.slots)
    if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
  return out;
}

// One frame of the table.
void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

// The held pieces whose texture is the named picture.
std::vector<const CBillboard*> PiecesOf(const char* texture) {
  std::vector<const CBillboard*> out;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (effect_test::DumpBillboard(*b).find(std::string("tex=") + texture + ".png") != std::string::npos)
      out.push_back(b);
  return out;
}

std::vector<std::string>* g_heard = nullptr;
void hear(const char* name, std::int32_t, double delay) {
  g_heard->push_back(std::string(name) + (delay > 0 ? "+late" : ""));
}

class SkillPieceTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
    InitEffectSystem();
    g_heard = &heard_;
    saved_ = SetSoundRequestObserver(hear);
  }
  void TearDown() override {
    SetSoundRequestObserver(saved_);
    g_heard = nullptr;
    EffectDeviceTest::TearDown();
  }
  d3d_test::PictureFiles files_;
  std::vector<std::string> heard_;
  SoundRequestObserver saved_ = nullptr;
};

TEST_F(EffectDeviceTest, FireBottleSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table =
      effect_test::spawn_table_t::Table({46, 60, 215, 333, 334, 335, 526, 527, 528, 530, 531, 532, 533});
  test_support::expect_golden("tests/effect/skills/golden/fire_bottles.txt", table);
}

TEST_F(EffectDeviceTest, SwordAndBlowSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table =
      effect_test::spawn_table_t::Table({182, 194, 195, 196, 205, 241, 344, 463, 507, 508, 546, 615, 616});
  test_support::expect_golden("tests/effect/skills/golden/swords_and_blows.txt", table);
}

TEST_F(EffectDeviceTest, SlashSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table = effect_test::spawn_table_t::Table(
      {144, 199, 200, 201, 248, 252, 308, 309, 310, 321, 322, 323, 434, 468, 594, 595, 659, 660, 661, 715});
  test_support::expect_golden("tests/effect/skills/golden/slashes.txt", table);
}

TEST_F(EffectDeviceTest, AuraAndEnchantmentSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table = effect_test::spawn_table_t::Table(
      {41, 42, 43, 44, 45, 83, 85, 86, 312, 314, 350, 372, 403, 453, 458, 460, 464, 642, 643, 657, 711});
  test_support::expect_golden("tests/effect/skills/golden/auras.txt", table);
}

TEST_F(EffectDeviceTest, KnifeSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table = effect_test::spawn_table_t::Table(
      {66, 175, 176, 206, 207, 228, 229, 230, 389, 451, 452, 606, 607, 608, 708});
  test_support::expect_golden("tests/effect/skills/golden/knives.txt", table);
}

// Twelve balls 0.04 s apart: the last at 0.48 s; rings at 0.18, 0.36 and
// 0.54 s; the bottle ends at 0.8 s while its balls live on to about 1.32 s.
TEST_F(SkillPieceTest, ABottleThrowsItsBallsAndRingsOnTheirTicksAndEndsAtEightTenths) {
  auto* bottle = new efEffect::CMolotov(D3DXVECTOR3(0, 0, 0), 2, 1.8f, 0.4f, 6, 12, 0x786464C8, 0xC83232C8, 0.04,
                                        1.2);
  std::vector<double> ball_times, ring_times;
  int balls = 0, rings = 0;
  double ended = -1;
  Step(0);  // the table's first update of an effect runs with no time
  for (int frame = 1; frame <= 100 && ended < 0; ++frame) {
    Step(0.01);
    const double t = 0.01 * frame;
    if (All<efEffect::CMolotov>().empty()) {
      ended = t;
      break;
    }
    if (bottle->m_ballsThrown != balls) ball_times.push_back(t), balls = bottle->m_ballsThrown;
    if (bottle->m_ringsMade != rings) ring_times.push_back(t), rings = bottle->m_ringsMade;
  }
  // Within the frame of 0.01 s that reaches each moment.
  constexpr double kFrame = 0.0101;
  ASSERT_EQ(12u, ball_times.size());
  EXPECT_NEAR(0.48, ball_times.back(), kFrame);
  ASSERT_EQ(3u, ring_times.size());
  EXPECT_NEAR(0.18, ring_times[0], kFrame);
  EXPECT_NEAR(0.36, ring_times[1], kFrame);
  EXPECT_NEAR(0.54, ring_times[2], kFrame);
  EXPECT_NEAR(0.8, ended, kFrame);
  EXPECT_FALSE(PiecesOf("ball_03").empty()) << "the balls outlive the bottle";
  for (int frame = 0; frame < 110; ++frame) Step(0.01);
  EXPECT_TRUE(PiecesOf("ball_03").empty()) << "the last ball, thrown at 0.48 s, lives at most 1.1 x 1.2 s";
}

// A frame across many intervals throws several balls, never past the count;
// a ring size of 0 makes no rings and an interval of 0 no balls.
TEST_F(SkillPieceTest, ALongFrameThrowsUpToTheCountAndZeroesMakeNothing) {
  auto* bottle = new efEffect::CMolotov(D3DXVECTOR3(0, 0, 0), 1, 1, 0.4f, 3, 12, 0xA0C85032, 0xC8F0321F, 0.04, 1.2);
  Step(0);
  Step(0.21);
  EXPECT_EQ(5, bottle->m_ballsThrown);
  EXPECT_EQ(1, bottle->m_ringsMade);
  Step(5.0);
  EXPECT_TRUE(All<efEffect::CMolotov>().empty());
  effect_test::ResetEffectState();
  auto* bare = new efEffect::CMolotov(D3DXVECTOR3(0, 0, 0), 1, 0, 0.4f, 3, 12, 0xA0C85032, 0xC8F0321F, 0, 1.2);
  Step(0);
  Step(0.7);
  EXPECT_EQ(0, bare->m_ballsThrown);
  EXPECT_EQ(0, bare->m_ringsMade);
  EXPECT_TRUE(PiecesOf("ball_03").empty());
  EXPECT_TRUE(All<CEffectModel>().empty()) << "no tubes";
}

// The fire's louder sounds join from scale 5 ("ef704") and 7 ("ef703").
TEST_F(SkillPieceTest, TheFireAddsItsLouderSoundsFromScaleFiveAndSeven) {
  struct row_t {
    int id;
    float scale;
    std::vector<std::string> sounds;
  };
  const row_t rows[] = {{60, 4.9f, {"ef064", "ef228"}},
                        {60, 5, {"ef064", "ef228", "ef704"}},
                        {215, 7, {"ef063", "ef064", "ef704", "ef703"}}};
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.id);
    heard_.clear();
    effect_test::RequestEffect(row.id, D3DXVECTOR3(0, 0, 0), row.scale);
    EXPECT_EQ(row.sounds, heard_);
    effect_test::ResetEffectState();
  }
}

TEST_F(SkillPieceTest, AMovingFlameOfNoFlightTimeEndsAtItsFirstTick) {
  new efEffect::CMoveFire(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(3, 0, 0), 0xA0C85032, 0, 1);
  Step(0);
  Step(0.02);
  EXPECT_FALSE(All<efEffect::CMoveFire>().empty()) << "no tick of 0.025 s yet";
  Step(0.01);
  EXPECT_TRUE(All<efEffect::CMoveFire>().empty());
}

// However long the frame, the stroke makes three blade flashes; a reach of
// 2 or less turns the blade round instead of clamping it.
TEST_F(SkillPieceTest, TheSwordStrokeCapsItsFlashesAndLetsShortBladesTurn) {
  auto* sword = new efEffect::CSwordSkill(D3DXVECTOR3(0, 0, 0), 0, false, 1.5f, 1.5f);
  Step(0);
  Step(0.55);
  EXPECT_EQ(3, sword->m_count);
  const std::vector<const CBillboard*> glows = PiecesOf("ball_02");
  ASSERT_EQ(3u, glows.size());
  EXPECT_FLOAT_EQ(-0.75f, glows[0]->m_base.size[1]) << "1.5 x (S - 2)";
}

// Its cones spin for the whole duration though the attack ends at once.
TEST_F(SkillPieceTest, AShortRotatingAttackEndsAtOnceWhileItsConesSpin) {
  new efEffect::CRotateAttack(D3DXVECTOR3(0, 0, 0), 0xC8C83232, 0xC8C84132, 0xC8C83232, 0.3, 2, 4);
  Step(0);
  EXPECT_TRUE(All<efEffect::CRotateAttack>().empty());
  std::vector<CEffectModel*> cones;
  for (CEffectModel* m : All<CEffectModel>())
    if (m->m_duration == 0.3) cones.push_back(m);
  ASSERT_EQ(2u, cones.size()) << "the whirling slash's rings aside";
  EXPECT_FLOAT_EQ(static_cast<float>(4 * kEffectPi * 0.3), cones[0]->m_tracks[kModelTrackRotation].a[0]);
  EXPECT_FLOAT_EQ(-cones[0]->m_tracks[kModelTrackRotation].a[0], cones[1]->m_tracks[kModelTrackRotation].a[0]);
}

// The blow of the usual 0.9 s ends at 0.6 s; one of 0.3 s at its first update.
TEST_F(SkillPieceTest, TheBlowEndsThreeTenthsBeforeItsDuration) {
  new efEffect::CRotateBlow(D3DXVECTOR3(0, 0, 0), true, 0.9, 1, 3);
  double t = 0;
  while (!All<efEffect::CRotateBlow>().empty() && t < 2) Step(0.01), t += 0.01;
  EXPECT_NEAR(0.6, t, 0.0101);
  effect_test::ResetEffectState();
  new efEffect::CRotateBlow(D3DXVECTOR3(0, 0, 0), false, 0.3, 1, 3);
  Step(0);
  EXPECT_TRUE(All<efEffect::CRotateBlow>().empty());
}

// Looking straight down, the storm's turn keeps its circle horizontal.
TEST(LightningPillars, AStraightDownCameraKeepsTheStormOnTheCircle) {
  for (const D3DXVECTOR3& view : {D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(0, 1, 0)}) {
    const D3DXMATRIX turn = VerticalOntoView(view);
    const D3DXVECTOR3 flat(40 * std::cos(1.0f), 0, 40 * std::sin(1.0f));
    D3DXVECTOR3 w;
    D3DXVec3TransformNormal(&w, &flat, &turn);
    EXPECT_NEAR(0, w.y, 1e-4);
    EXPECT_NEAR(40, std::sqrt(w.x * w.x + w.z * w.z), 1e-4);
  }
  EXPECT_DOUBLE_EQ(0.5, EasePlateau(0.025));
  EXPECT_DOUBLE_EQ(1, EasePlateau(0.7));
  EXPECT_NEAR(0.5, EasePlateau(0.85), 1e-12);
}

// Exactly two strikes 0.14 s apart; the second slash 1.2 times longer and
// never rolled by the extra 45 degrees.
TEST_F(SkillPieceTest, TheCriticalHitStrikesTwiceTheSecondLongerAndUnrolled) {
  auto* hit = new efEffect::CCriticalHit(D3DXVECTOR3(0, 0, 0), 1.0f, 0x7864B4DC, 0xA06464C8);
  std::vector<double> strikes;
  int made = 0;
  // The table deletes the hit with its second strike: the count is read
  // through the strikes' slashes from then on.
  for (int frame = 1; frame <= 30 && !All<efEffect::CCriticalHit>().empty(); ++frame) {
    const int before = hit->m_strikesMade;
    Step(0.01);
    const bool alive = !All<efEffect::CCriticalHit>().empty();
    const int now = alive ? hit->m_strikesMade : 2;
    for (int k = before; k < now; ++k) strikes.push_back(0.01 * frame);
    made = now;
  }
  EXPECT_EQ(2, made);
  ASSERT_EQ(2u, strikes.size());
  EXPECT_NEAR(0.14, strikes[1] - strikes[0], 0.0101);
  EXPECT_TRUE(All<efEffect::CCriticalHit>().empty());
  const std::vector<const CBillboard*> slashes = PiecesOf("recite_0");
  std::vector<const CPrimitive*> cuts;
  for (const CBillboard* b : slashes)
    if (auto* p = dynamic_cast<const CPrimitive*>(b)) cuts.push_back(p);
  ASSERT_EQ(2u, cuts.size());
  const float first = cuts[0]->m_tracks[kTrackSize].a[0], second = cuts[1]->m_tracks[kTrackSize].a[0];
  EXPECT_GE(second / first, 1.2f * 0.9f / 1.1f);
  EXPECT_LE(second / first, 1.2f * 1.1f / 0.9f);
  // The default camera looks along z: the roll is the facing's turn in x/y,
  // at most 15 degrees off the x axis for the second strike.
  const D3DXVECTOR3& f = cuts[1]->m_facing;
  EXPECT_LE(std::fabs(std::atan2(f.y, f.x)), static_cast<float>(15.5 * kEffectPi / 180));
}

// A long frame makes the cones due, then streaks up to the 60th, and ends.
TEST_F(SkillPieceTest, AnAuraEndsWithItsSixtiethStreakInOneLongFrame) {
  new efEffect::CUpper(D3DXVECTOR3(0, 0, 0), 0xC8C83232, 1, false, 5, 2);
  Step(0);
  Step(0.5);
  EXPECT_TRUE(All<efEffect::CUpper>().empty());
  const std::vector<CEffectModel*> cones = All<CEffectModel>();
  EXPECT_EQ(10u, cones.size());
  for (const CEffectModel* cone : cones) EXPECT_EQ(160u, cone->m_base.color2 >> 24);
  EXPECT_EQ(60u, PiecesOf("ball_02").size());
  for (const CBillboard* streak : PiecesOf("ball_02")) EXPECT_EQ(0xC8C83232u, streak->m_base.color);
}

// RGB 0 on layer 5 takes the rainbow, the counters going on from one aura
// to the next; on layer 2 the streaks stay dark.
TEST_F(SkillPieceTest, BlackAurasAreRainbowOnLayerFiveAndDarkOnLayerTwo) {
  new efEffect::CUpper(D3DXVECTOR3(0, 0, 0), 0xC8000000, 1, false, 5, 2);
  Step(0);
  Step(0.005);
  new efEffect::CUpper(D3DXVECTOR3(0, 0, 0), 0xC8000000, 1, false, 5, 2);
  Step(0);
  Step(0.005);
  std::vector<std::uint32_t> colors;
  for (const CBillboard* b : PiecesOf("ball_02")) colors.push_back(b->m_base.color);
  const std::vector<std::uint32_t> want = {0xC8C83232, 0xC8C86432, 0xC8969632};
  EXPECT_EQ(want, colors) << "one streak of the first aura, then one of each";
  effect_test::ResetEffectState();
  new efEffect::CUpper(D3DXVECTOR3(0, 0, 0), 0xC8000000, 1, false, 2, 2);
  Step(0);
  Step(0.005);
  EXPECT_EQ(1u, PiecesOf("ball_02").size());
  for (const CBillboard* b : PiecesOf("ball_02")) EXPECT_EQ(0xC8000000u, b->m_base.color);
}

TEST_F(SkillPieceTest, AurasAskedWithAParameterOneOtherThanZeroMakeNothing) {
  for (int id = 350; id <= 354; ++id) {
    EffectRequest request;
    request.id = id;
    request.scale = 2;
    request.param1.f = 1;
    CreateEffectById(request);
    EXPECT_TRUE(EffectTable.Empty()) << id;
    request.param1.f = 0;
    CreateEffectById(request);
    EXPECT_EQ(1u, All<efEffect::CUpper>().size()) << id;
    effect_test::ResetEffectState();
  }
}

// Alpha 0xC8: floor(200 x 200 / 255) = 156, times 0.6 is 93; 0xFF gives 153.
TEST_F(SkillPieceTest, TheParticleColumnSoftensItsAlpha) {
  SpawnRisingParticleColumn(D3DXVECTOR3(0, 0, 0), 0xC8643296, 1, 5);
  EXPECT_EQ(120u, PiecesOf("ball_02").size());
  EXPECT_EQ(93u, PiecesOf("ball_02")[0]->m_base.color >> 24);
  effect_test::ResetEffectState();
  SpawnRisingParticleColumn(D3DXVECTOR3(0, 0, 0), 0xFF643296, 1, 5);
  EXPECT_EQ(153u, PiecesOf("ball_02")[0]->m_base.color >> 24);
}

// The sample's player knows the sword skill Whirl and carries the thrown
// Fire bottle; their single-effect rows, played as a hit mark plays a row,
// request effects 182 and 532: the rotating attack and the bursting bottle.
TEST_F(EffectDeviceTest, TheSampleWhirlAndFireBottleRowsRequestTheirEffects) {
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
  struct skill_t {
    int id;
    const char* name;
    int row, effect;
    const char* built;
  };
  for (const skill_t& skill : {skill_t{master["fifth_skill"].get<int>(), "回転斬り", 5, 182, "efEffect::CRotateAttack"},
                               skill_t{50331650, "火炎瓶", 6, 532, "efEffect::CMolotov"}}) {
    SCOPED_TRACE(skill.name);
    effect_test::ResetEffectState();
    const int id = skill.id;
    EXPECT_EQ(skill.name, test_support::sample_name(texts[std::to_string(id)]));
    const nlohmann::json* row = nullptr;
    for (const nlohmann::json& r : singly)
      if (r["id"] == skill.row) row = &r;
    ASSERT_NE(nullptr, row);
    ASSERT_EQ(skill.effect, (*row)["effect"]);
    effect_test::ledger_recorder_t record;
    const float height = (*row)["height"];
    EXPECT_EQ(nullptr, PlayEffectAt((*row)["effect"], D3DXVECTOR3(0, height, 0), (*row)["scale"], nullptr));
    EXPECT_EQ(1, record.ClassCounts()[skill.built]);
  }
}

}  // namespace fire_and_blades_test
