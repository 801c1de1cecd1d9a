// The angled slash template and its bursts, the support flashes and the
// enchantment's colour cycle, and the two tracks of the view frames.
#include "effect/kit/angled_slash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/enchant.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace angled_slash_test {

using effect_test::EffectDeviceTest;

std::vector<const CBillboard*> PiecesOf(const char* texture) {
  std::vector<const CBillboard*> out;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (effect_test::DumpBillboard(*b).find(std::string("tex=") + texture + ".png") != std::string::npos)
      out.push_back(b);
  return out;
}

int CountModels() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<CEffectModel*>(e) ? 1 : 0;
  return n;
}

std::vector<std::string>* g_heard = nullptr;
void hear(const char* name, std::int32_t, double delay) {
  g_heard->push_back(std::string(name) + (delay > 0 ? "+late" : ""));
}

class SlashTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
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

// A negative angle gets a turn before the mirror: -30 mirrored is 30.
TEST(SlashAngle, NegativeAnglesTurnBeforeTheMirror) {
  struct row_t {
    float degrees, mirror, want;
  };
  const row_t rows[] = {{-30, -1, 30}, {-30, 1, 330}, {30, -1, 330}, {0, 0, 0}, {180, 0, 180}};
  for (const row_t& row : rows)
    EXPECT_NEAR(row.want * 0.017453292f, SlashAngleRadians(row.degrees, row.mirror), 1e-5) << row.degrees;
}

// Without a slash the fountain still makes its ring waves, flashes, streaks,
// bolts, circles and sounds; the first of each group plays at once.
TEST_F(SlashTest, TheNoSlashFountainKeepsEverythingButTheStreaks) {
  SpawnSparkFountain(D3DXVECTOR3(0, 0, 0), true, 2, kNoSlashAngle, kNoSlashAngle, 3, 4, true, 4, 0.5);
  EXPECT_TRUE(PiecesOf("spark_ball").empty());
  EXPECT_EQ(2, CountModels()) << "two ring waves";
  EXPECT_EQ(2u, PiecesOf("hit1").size());
  EXPECT_EQ(2u, PiecesOf("circle_11").size());
  EXPECT_EQ(1u, PiecesOf("circle_04").size());
  const std::vector<std::string> want = {"ef909", "ef060+late", "ef061+late", "ef933",     "ef063+late",
                                         "ef064+late", "ef082", "ef703+late", "ef704+late"};
  EXPECT_EQ(want, heard_);
  for (const CBillboard* b : PiecesOf("hit1")) EXPECT_LE(b->m_time, -0.6 + 1e-9) << "E + 0.1 late";
  effect_test::ResetEffectState();
  SpawnSparkFountain(D3DXVECTOR3(0, 0, 0), false, 2, 1e30f, 1, 1, 0, false, 4, 0);
  EXPECT_EQ(3u, PiecesOf("spark_ball").size()) << "any other angle draws the slash";
}

// A reach of 0 puts all 160 puffs on the centre, four every 0.0125 s.
TEST_F(SlashTest, ASpiralOfNoReachStaysOnItsCentre) {
  SpawnSmokeSpiral(D3DXVECTOR3(1, 2, 3), 0xC8DC4669, 2, 0, 0, 0.1);
  const std::vector<const CBillboard*> puffs = PiecesOf("smoke_00");
  ASSERT_EQ(160u, puffs.size());
  for (const CBillboard* p : puffs) {
    EXPECT_FLOAT_EQ(1, p->m_base.position[0]);
    EXPECT_FLOAT_EQ(2, p->m_base.position[1]);
    EXPECT_FLOAT_EQ(3, p->m_base.position[2]);
  }
  EXPECT_NEAR(-0.1, puffs[3]->m_time, 1e-9);
  EXPECT_NEAR(-0.1125, puffs[4]->m_time, 1e-9);
}

// Thirty bolts; with A <= B each waits only its own draw of up to 0.3 s.
TEST_F(SlashTest, BoltsWaitOnlyTheirOwnDrawWhenTheLeadCoversTheStart) {
  SpawnThunderBolts(D3DXVECTOR3(0, 0, 0), 2, 0.1, 0.1);
  int bolts = 0;
  for (CEffect* e : EffectTable.slots)
    if (e) {
      ++bolts;
      EXPECT_LE(e->m_time, 0);
      EXPECT_GT(e->m_time, -0.3);
    }
  EXPECT_EQ(30, bolts);
}

// The star flash: the glow takes a third of the alpha, the ring white at
// half of it and 0.05 s later; the rings' colour cycle goes on across users.
TEST_F(SlashTest, TheCrossFlashAndTheColourCycle) {
  SpawnCrossFlash(D3DXVECTOR3(0, 0, 0), 0xC8FF4646, 2);
  ASSERT_EQ(1u, PiecesOf("circle_01").size());
  EXPECT_EQ(0x42FF4646u, PiecesOf("circle_01")[0]->m_base.color);
  ASSERT_EQ(1u, PiecesOf("ring00").size());
  EXPECT_EQ(0x64FFFFFFu, PiecesOf("ring00")[0]->m_base.color);
  EXPECT_NEAR(-0.05, PiecesOf("ring00")[0]->m_time, 1e-12);
  EXPECT_EQ(std::vector<std::string>{"ef906"}, heard_);
  EXPECT_DOUBLE_EQ(0, EaseRiseHoldFall(0));
  EXPECT_DOUBLE_EQ(1, EaseRiseHoldFall(0.3));
  EXPECT_NEAR(0.5, EaseRiseHoldFall(0.8), 1e-12);
  effect_test::ResetEffectState();
  SpawnEnchantStreak(D3DXVECTOR3(0, 0, 0), 0x64000000, 1, 1);
  SpawnEnchantStreak(D3DXVECTOR3(0, 0, 0), 0x64C86432, 1, 1);
  SpawnEnchantStreak(D3DXVECTOR3(0, 0, 0), 0x64000000, 1, 1);
  std::vector<std::uint32_t> colors;
  for (const CBillboard* b : PiecesOf("ball_02")) colors.push_back(b->m_base.color);
  const std::vector<std::uint32_t> want = {0x64C83232, 0x64C86432, 0x64C86432};
  EXPECT_EQ(want, colors) << "the cycle's first two entries around a fixed colour";
}

TEST_F(SlashTest, ConcentrateRingsOfAnUnknownVariantAreWhite) {
  for (int variant : {0, 9}) {
    SpawnConcentrateRings(D3DXVECTOR3(0, 0, 0), variant);
    const std::vector<const CBillboard*> rings = PiecesOf("circle_04");
    ASSERT_EQ(6u, rings.size());
    EXPECT_EQ(0xC8FFFFFFu, rings[0]->m_base.color);
    EXPECT_NEAR(-0.12, rings[5]->m_time, 1e-12);
    effect_test::ResetEffectState();
  }
}

// The hop covers 0.7 of the way at full height, then the rest at half.
TEST(ViewFrameTracks, TheBounceAndTheArc) {
  const float base[3] = {1, 2, 3};
  const float a[3] = {10, 4, 20};
  float out[3];
  TrackUserWord linear;
  linear.curve = EaseLinear;
  TrackBounce(out, base, 0.25, 1, linear, a, nullptr);
  EXPECT_FLOAT_EQ(1 + 3.5f, out[0]);
  EXPECT_FLOAT_EQ(2 + 4, out[1]);
  EXPECT_FLOAT_EQ(3 + 7, out[2]);
  TrackBounce(out, base, 0.75, 1, linear, a, nullptr);
  EXPECT_FLOAT_EQ(1 + 8.5f, out[0]);
  EXPECT_FLOAT_EQ(2 + 2, out[1]);
  TrackBounce(out, base, 1, 1, linear, a, nullptr);
  EXPECT_NEAR(11, out[0], 1e-5);
  EXPECT_NEAR(2, out[1], 1e-5);
  const float angles[2] = {static_cast<float>(kEffectPi / 2), static_cast<float>(5 * kEffectPi / 2)};
  const float radii[2] = {0.5f, 0.5f};
  float offset[2];
  TrackOffsetArc(offset, angles, 0, 1, linear, radii, nullptr);
  EXPECT_NEAR(0.5f, offset[0], 1e-6);
  EXPECT_NEAR(0, offset[1], 1e-6);
  TrackOffsetArc(offset, angles, 0.5, 1, linear, radii, nullptr);
  EXPECT_NEAR(-0.5f, offset[0], 1e-6);
}

}  // namespace angled_slash_test
