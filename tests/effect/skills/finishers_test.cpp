// The skill finishers: their spawn table, the laser's last ring, the
// spirit's late combos, the notes' cells, the curse's clock, the falling
// strike, the strike rings' threshold, the god power's counts, the rock
// thrust's fixed scale, the pillar's last cone, the light beam's ring pairs
// and smoke, the explosion's flash and the combined strike's pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/crush.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/explosion.h"
#include "effect/kit/lightning.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/god_power.h"
#include "effect/skills/laser_spirit.h"
#include "effect/skills/last_curse.h"
#include "effect/skills/light_beam.h"
#include "effect/skills/strike_bursts.h"
#include "effect/skills/sword_pillars.h"
#include "effect/skills/vorl_strike.h"
#include "effect/vertex_mgr.h"
#include "field/field_map.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/field_double.h"
#include "tests/support/golden.h"

namespace skill_finishers_test {

using effect_test::EffectDeviceTest;

// Billboards handed to the batchers while it lives, by colour.
class added_t {
 public:
  added_t() { previous_ = SetBillboardObserver(&On); }
  ~added_t() { SetBillboardObserver(previous_); }
  static int Count(std::uint32_t color) { return colors_[color]; }
  static void Clear() { colors_.clear(); }

 private:
  static void On(const CBillboard& b) { ++colors_[b.m_base.color]; }
  static inline std::map<std::uint32_t, int> colors_;
  BillboardObserver previous_;
};

// Sounds asked for while it lives.
class heard_t {
 public:
  heard_t() { previous_ = SetSoundRequestObserver(&On); }
  ~heard_t() { SetSoundRequestObserver(previous_); }
  static int Count(const std::string& name) {
    int n = 0;
    for (const auto& [heard, delay] : sounds_) n += heard == name ? 1 : 0;
    return n;
  }
  static inline std::vector<std::pair<std::string, double>> sounds_;

 private:
  static void On(const char* name, std::int32_t, double delay) { sounds_.emplace_back(name, delay); }
  SoundRequestObserver previous_;
};

TEST_F(EffectDeviceTest, SkillFinishersSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  std::string table = effect_test::spawn_table_t::Table(
      {61, 62, 67, 77, 180, 183, 185, 186, 187, 188, 192, 193, 197, 198, 202, 208, 209, 222, 233, 242, 253, 255, 264,
       385, 386, 402, 465, 554, 575, 602, 612, 650, 699, 704, 705});
  // The long ones at 2.0, 4.0 and 6.5 s too.
  for (int id : {88, 220, 221})
    table += effect_test::spawn_table_t::Rows(effect_test::spawn_table_t::Request(id), {6, 24, 60, 120, 240, 390});
  test_support::expect_golden("tests/effect/skills/golden/finishers.txt", table);
}

// Rings and cones every 0.05 s until 0.9 of the duration; none after.
TEST_F(EffectDeviceTest, TheLaserStartsNoRingAfterNineTenths) {
  added_t added;
  auto* laser = new efEffect::CLaser(D3DXVECTOR3(0, 0, 0), 0, 200, 1, 2.0);
  (void)laser;
  for (int frame = 0; frame < 112; ++frame) UpdateEffects(1.0 / 60);
  const int rings = added_t::Count(0x78C86432);
  EXPECT_GE(rings, 35);
  for (int frame = 0; frame < 16; ++frame) UpdateEffects(1.0 / 60);
  EXPECT_EQ(rings, added_t::Count(0x78C86432));
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CLaser>());
  // A long frame makes every ring it passes at once.
  added_t::Clear();
  new efEffect::CLaser(D3DXVECTOR3(0, 0, 0), 0, 200, 1, 2.0);
  UpdateEffects(0);
  UpdateEffects(0.26);
  EXPECT_EQ(5, added_t::Count(0x78C86432));
}

// The combos, glow burst and sounds all wait 0.7 s, whatever the frame rate.
TEST_F(EffectDeviceTest, TheSpiritsCombosComeSevenTenthsLate) {
  heard_t heard;
  heard_t::sounds_.clear();
  SpawnShikigami(D3DXVECTOR3(0, 0, 0), 2);
  int combos = 0;
  for (CEffect* e : EffectTable.slots)
    if (e && effect_test::ClassName(typeid(*e)) == "efEffect::CCombo") {
      ++combos;
      EXPECT_DOUBLE_EQ(-0.7, e->m_time);
    }
  EXPECT_EQ(2, combos);
  ASSERT_EQ(2u, heard_t::sounds_.size());
  for (const auto& [name, delay] : heard_t::sounds_) EXPECT_DOUBLE_EQ(0.7, delay);
  EXPECT_FLOAT_EQ(3.0f, static_cast<float>(EaseRiseOvershoot(0.3)));
  EXPECT_FLOAT_EQ(1.0f, static_cast<float>(EaseRiseOvershoot(0.6)));
}

// A negative index picks one of the first twelve cells; an index picks its
// own, the thirteenth included.
TEST_F(EffectDeviceTest, ANegativeNoteIndexPicksAmongTheFirstTwelve) {
  InitEffectSystem();
  EffectRequest r;
  r.id = 602;
  r.scale = 1;
  r.param1.f = -1;
  for (int i = 0; i < 40; ++i) {
    effect_test::ResetEffectState();
    ostrel::game_random = ostrel::xorshift128_t{1u + i, 2, 3, 4};
    CreateEffectById(r);
    const std::vector<const CBillboard*> notes = effect_test::HeldPieces();
    ASSERT_EQ(1u, notes.size());
    EXPECT_LT(notes[0]->m_base.rect[1], 0.7f);
  }
  effect_test::ResetEffectState();
  SpawnMusicNote(D3DXVECTOR3(0, 0, 0), 13, 1);
  const std::vector<const CBillboard*> note = effect_test::HeldPieces();
  ASSERT_EQ(1u, note.size());
  EXPECT_FLOAT_EQ(0.25f, note[0]->m_base.rect[0]);
  EXPECT_FLOAT_EQ(0.75f, note[0]->m_base.rect[1]);
}

int CollapsingRings() {
  int n = 0;
  for (const CEffect* e : EffectTable.slots)
    if (const auto* m = dynamic_cast<const CEffectModel*>(e)) n += m->m_duration == 0.5 && m->m_layer == 2 ? 1 : 0;
  return n;
}

// The curse's clock runs double: "ef104" three times, three rings in three
// frames at 60 Hz, and the end at 6.5 s of its own time.
TEST_F(EffectDeviceTest, TheLastCurseRunsItsOwnClock) {
  InitEffectSystem();
  heard_t heard;
  heard_t::sounds_.clear();
  effect_test::RequestEffect(221, D3DXVECTOR3(0, 0, 0), 10);
  int frames = 0, ring_frames = 0;
  // The core swells from 0.5 s of its own time (0.25 s of the frames').
  for (; frames < 20; ++frames) UpdateEffects(1.0 / 60);
  int cores = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) cores += b->m_base.color == 0xFF141450 ? 1 : 0;
  EXPECT_EQ(2, cores);
  while (effect_test::LastEffectOf<efEffect::CLastCurse>() && frames < 400) {
    const int before = CollapsingRings();
    UpdateEffects(1.0 / 60);
    ring_frames += CollapsingRings() > before ? 1 : 0;
    ++frames;
  }
  EXPECT_EQ(3, heard_t::Count("ef104"));
  EXPECT_EQ(3, ring_frames);
  EXPECT_NEAR(195, frames, 2);
  // A frame that passes 3.8 and 3.9 at once makes one ring.
  effect_test::ResetEffectState();
  auto* curse = new efEffect::CLastCurse(D3DXVECTOR3(0, 0, 0), 10);
  UpdateEffects(0);
  curse->m_time = curse->m_previous = 3.72;
  UpdateEffects(0.05);  // its own time 3.72 -> 3.82 (+0.05 twice)
  EXPECT_EQ(1, CollapsingRings());
  UpdateEffects(0.1);  // 3.82 -> 4.02: passes 3.9 and 4.0
  EXPECT_EQ(2, CollapsingRings());
}

// Without its model the strike ends at its first update, without impact.
TEST_F(EffectDeviceTest, AStrikeWithoutItsModelEndsWithoutImpact) {
  heard_t heard;
  heard_t::sounds_.clear();
  SpawnVorlStrike(D3DXVECTOR3(0, 0, 0), 7, 0);
  EXPECT_EQ(1, heard_t::Count("ef70z"));
  UpdateEffects(0);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CVorlStrike>());
  EXPECT_EQ(0, heard_t::Count("ef803"));
}

// Hidden until its first update, then at full scale 25 above; it lands at
// 0.5 s with one impact and squashes from there.
TEST_F(EffectDeviceTest, TheFallingStrikeShowsFallsAndSquashesOnce) {
  auto field = ostrel::test::field_double_t::install();
  field->map = com_ptr<CFieldMap>::attach(new CFieldMap());
  heard_t heard;
  heard_t::sounds_.clear();
  efEffect::CVorlStrike* strike = SpawnVorlStrike(D3DXVECTOR3(0, 1, 0), 7, 0);
  ASSERT_EQ(1u, field->matrices.size());
  EXPECT_FLOAT_EQ(0, field->matrices[0]._22);
  EXPECT_FLOAT_EQ(26, field->matrices[0]._42);
  UpdateEffects(0);
  ASSERT_EQ(2u, field->matrices.size());
  EXPECT_FLOAT_EQ(1, field->matrices[1]._22);
  EXPECT_FLOAT_EQ(26, field->matrices[1]._42);
  for (int frame = 0; frame < 30; ++frame) UpdateEffects(0.02);
  EXPECT_EQ(1, heard_t::Count("ef803"));
  // Squashed (flatter than its scale) 0.6 s in, whole again by 0.9 s.
  EXPECT_LT(field->matrices.back()._22, 0.99f);
  for (int frame = 0; frame < 20; ++frame) UpdateEffects(0.02);
  EXPECT_EQ(1, heard_t::Count("ef803"));
  EXPECT_NEAR(1, std::fabs(field->matrices.back()._22), 1e-4);
  (void)strike;
  field->map = nullptr;
}

// The ring wave comes from a scale of 2.5, not 2.49.
TEST_F(EffectDeviceTest, StrikeRingsWaveFromScaleTwoAndAHalf) {
  auto* small = new efEffect::CSkillHit1(D3DXVECTOR3(0, 0, 0), 2.49f);
  (void)small;
  EXPECT_EQ(0, effect_test::CountEffectsOf("CEffectModel"));
  auto* big = new efEffect::CSkillHit1(D3DXVECTOR3(0, 0, 0), 2.5f);
  (void)big;
  EXPECT_EQ(1, effect_test::CountEffectsOf("CEffectModel"));
  UpdateEffects(0);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CSkillHit1>());
}

// A long update after the charge makes several balls and cones, never more
// than 24 and 3.
TEST_F(EffectDeviceTest, GodPowerMakesAtMost24BallsAnd3Cones) {
  auto* god = new efEffect::CGodPower(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), 2, 1);
  UpdateEffects(0);
  UpdateEffects(0.2);
  EXPECT_EQ(0, god->m_balls);
  UpdateEffects(0.25);
  EXPECT_EQ(12, god->m_balls);
  EXPECT_EQ(2, god->m_cones);
  UpdateEffects(1.0);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CGodPower>());
}

// 62 makes the rock thrust at scale 15 whatever the request's scale.
TEST_F(EffectDeviceTest, RockThrust62IgnoresTheScale) {
  InitEffectSystem();
  auto dump = [](int id, float scale) {
    effect_test::ResetEffectState();
    effect_test::SeedSpawnEngine();
    effect_test::RequestEffect(id, D3DXVECTOR3(0, 0, 0), scale);
    return effect_test::DumpPieces();
  };
  EXPECT_EQ(dump(192, 15), dump(62, 1));
  EXPECT_EQ(dump(62, 3), dump(62, 1));
}

// A 0.25 s frame makes two or three cones and the pillar still ends exactly
// at its sixth.
TEST_F(EffectDeviceTest, ThePillarEndsAtItsSixthCone) {
  auto* pillar = new efEffect::CSwordSkill04(D3DXVECTOR3(0, 0, 0), 10);
  UpdateEffects(0);
  UpdateEffects(0.25);
  EXPECT_EQ(2, pillar->m_cones);
  UpdateEffects(0.25);
  EXPECT_EQ(5, pillar->m_cones);
  UpdateEffects(0.25);
  EXPECT_EQ(nullptr, effect_test::LastEffectOf<efEffect::CSwordSkill04>());
}

// Ten ring pairs at 0.02 .. 0.2 s; a long update stops at the tenth.
TEST_F(EffectDeviceTest, TheLightBeamMakesTenRingPairs) {
  auto* beam = new efEffect::CVivevSkill7(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 30);
  const int models = effect_test::CountEffectsOf("CEffectModel");
  EXPECT_TRUE(beam->Update(0));
  beam->m_time = 0.061;
  EXPECT_TRUE(beam->Update(0.061));
  EXPECT_EQ(3, beam->m_pairs);
  EXPECT_EQ(models + 6, effect_test::CountEffectsOf("CEffectModel"));
  beam->m_time = 1.061;
  EXPECT_FALSE(beam->Update(1.0));
  EXPECT_EQ(10, beam->m_pairs);
  EXPECT_EQ(models + 20, effect_test::CountEffectsOf("CEffectModel"));
  delete beam;
}

// 612 adds 32 rising puffs along the line of glows; 554 none.
TEST_F(EffectDeviceTest, TheSmokedBeamAdds32Puffs) {
  InitEffectSystem();
  for (const auto& [id, puffs] : {std::pair{554, 0}, std::pair{612, 32}}) {
    effect_test::ResetEffectState();
    effect_test::RequestEffect(id, D3DXVECTOR3(0, 0, 0), 1);
    int smoke = 0;
    for (const CBillboard* b : effect_test::HeldPieces()) smoke += b->m_base.color == 0xC8C85032 ? 1 : 0;
    EXPECT_EQ(puffs, smoke) << id;
  }
}

// Strength 0 makes no flash ring; 0.3 gives alphas 76 and 18; above 1 the
// alpha holds at 255.
TEST_F(EffectDeviceTest, TheExplosionsFlashFollowsItsStrength) {
  EXPECT_EQ(76u, ExplosionFlashAlpha(0.3f, 255));
  EXPECT_EQ(18u, ExplosionFlashAlpha(0.3f, 60));
  EXPECT_EQ(255u, ExplosionFlashAlpha(2.0f, 255));
  EXPECT_EQ(0u, ExplosionFlashAlpha(-1.0f, 255));
  for (const auto& [strength, pieces] : {std::pair{0.0f, 1}, std::pair{0.3f, 2}}) {
    effect_test::ResetEffectState();
    new efEffect::CExplosion(D3DXVECTOR3(0, 0, 0), false, strength, 1, 2);
    UpdateEffects(0);
    EXPECT_EQ(pieces, effect_test::CountPieces()) << strength;
  }
  bool found = false;
  for (const CBillboard* b : effect_test::HeldPieces()) found = found || b->m_base.color == 0x4CC86432;
  EXPECT_TRUE(found);
  // Schemes 2, 3 and 6 look like any number outside 1..7.
  for (int scheme : {2, 3, 6}) EXPECT_EQ(&ExplosionColorSet(99), &ExplosionColorSet(scheme));
  EXPECT_NE(&ExplosionColorSet(99), &ExplosionColorSet(7));
}

// 88: thirteen rocks, twenty-four bolts, eight thunder balls, whatever the
// scale.
TEST_F(EffectDeviceTest, TheElementalStrikeLaysItsGrid) {
  InitEffectSystem();
  effect_test::RequestEffect(88, D3DXVECTOR3(0, 0, 0), 5);
  EXPECT_EQ(13, effect_test::CountEffectsOf("efEffect::CCrush"));
  EXPECT_EQ(24, effect_test::CountEffectsOf("CLightningVolt"));
  EXPECT_EQ(8, effect_test::CountEffectsOf("CThunderBall"));
}

}  // namespace skill_finishers_test
