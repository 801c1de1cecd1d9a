/*
 * Spawns concentrated strikes, directly and through their effect numbers, and inspects the pieces
 * they leave in the effect table without stepping a frame. Pieces are told apart by texture name
 * and exact colour, and a numbered strike's size is read back from the radii of its gathering
 * effects. A negative m_time is a start still to come, so delays are checked as negative values.
 * The table is shared, so looped cases reset it before each spawn.
 */
#include "effect/status/concentrated_strike.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/kit/emitters.h"
#include "effect/kit/rotate_hit.h"
#include "effect/numbers/effect_init.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::HeldPieces;

const D3DXVECTOR3 kStrikeAt(0, 1, 2);

// The whole colour must match, alpha included, which keeps heavy and light pieces apart. The
// texture name need only contain the given text, and a piece without a texture is skipped.
std::vector<const CBillboard*> PiecesOf(const char* texture, std::uint32_t color) {
  std::vector<const CBillboard*> out;
  for (const CBillboard* b : HeldPieces())
    if (b->m_texture && std::string(b->m_texture->LogName()).find(texture) != std::string::npos &&
        b->m_base.color == color)
      out.push_back(b);
  return out;
}

// Keeps slot order, so the expected lists fix the order of the radii too: {49, 63} would not equal
// {63, 49}.
std::vector<float> GatheringRadii() {
  std::vector<float> out;
  for (const CEffect* e : EffectTable.slots)
    if (const auto* c = dynamic_cast<const efEffect::CConcentrate*>(e)) out.push_back(c->m_length);
  return out;
}

class ConcentratedStrikeTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
  }
  d3d_test::PictureFiles files_;
};

TEST_F(ConcentratedStrikeTest, HeavyDoublesRingsAndStreaksAtALowerAlphaAndThrowsTwiceTheSparks) {
  struct Case {
    bool heavy;
    // The heavy alphas are three quarters of the light ones: 0x64 to 0x4B is 100 to 75, and 0x78
    // to 0x5A is 120 to 90.
    std::uint32_t ring, streak;
    std::size_t doubled, sparks;
  } const cases[] = {{false, 0x64C86496, 0x78C85032, 1, 32}, {true, 0x4BC86496, 0x5AC85032, 2, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heavy);
    effect_test::ResetEffectState();
    SpawnConcentratedStrike(kStrikeAt, c.heavy, 2, false);
    EXPECT_EQ(3 * c.doubled, PiecesOf("circle_30", c.ring).size());
    const auto streaks = PiecesOf("ball_03", c.streak);
    ASSERT_EQ(3 * c.doubled, streaks.size());
    const float length = c.heavy ? 20 : 15;
    for (const CBillboard* s : streaks) {
      EXPECT_EQ(0.0f, s->m_base.size[0]);
      EXPECT_FLOAT_EQ(length / 20, s->m_base.size[1]) << "a level line that grows wide as it thins";
      EXPECT_FLOAT_EQ(length, s->m_tracks[kTrackSize].a[0]);
      EXPECT_GE(s->m_time, -0.12 - 1e-12) << "the last wave starts 0.12 s after the call";
    }
    EXPECT_DOUBLE_EQ(-0.12, streaks.back()->m_time);
    const auto sparks = PiecesOf("ball_02", 0xC8C85032);
    ASSERT_EQ(c.sparks, sparks.size());
    for (const CBillboard* s : sparks) {
      EXPECT_LE(s->m_time, 0.0);
      EXPECT_GE(s->m_time, -0.2) << "no spark starts later than 0.2 s";
      EXPECT_EQ(0, s->m_depthTest);
    }
  }
}

TEST_F(ConcentratedStrikeTest, VerticalStreaksStandUp) {
  // Standing up swaps the two axes of the level streak: the thickness 15 / 20 = 0.75 moves to
  // size[0] and the growth to 15 moves to size[1].
  SpawnConcentratedStrike(kStrikeAt, false, 2, true);
  for (const CBillboard* s : PiecesOf("ball_03", 0x78C85032)) {
    EXPECT_FLOAT_EQ(0.75f, s->m_base.size[0]);
    EXPECT_EQ(0.0f, s->m_base.size[1]);
    EXPECT_FLOAT_EQ(15.0f, s->m_tracks[kTrackSize].a[1]);
  }
}

// The gathering's radius tells the strike's size: 7 S light, 9 S and 7 S heavy.
TEST_F(ConcentratedStrikeTest, NumbersStrikeAtSizeSevenWhenTheScaleIsZeroAnd456And457Always) {
  InitEffectSystem();
  struct Case {
    int id;
    float scale;
    // At S = 7 the radii are 7 * 7 = 49 and 9 * 7 = 63; number 87 at scale 2 gives 7 * 2 = 14,
    // while 456 at scale 2 still gives 49.
    std::vector<float> radii;
  } const cases[] = {
      {87, 0, {49}},          {87, 2, {14}},  {387, 0, {63, 49}}, {618, 0, {63, 49}},
      {456, 2, {49}},         {457, 2, {63, 49}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at scale " << c.scale);
    effect_test::ResetEffectState();
    effect_test::RequestEffect(c.id, kStrikeAt, c.scale);
    EXPECT_EQ(c.radii, GatheringRadii());
  }
}

TEST_F(ConcentratedStrikeTest, Number456FollowsItsStrikeWithADiamondAndARotatingHitOfTheScale) {
  InitEffectSystem();
  effect_test::RequestEffect(456, kStrikeAt, 10);
  const auto* hit = effect_test::LastEffectOf<efEffect::CRotateHit>();
  ASSERT_NE(nullptr, hit);
  EXPECT_FLOAT_EQ(12.0f, hit->m_size);
  EXPECT_DOUBLE_EQ(-0.2, hit->m_time);
  // 13 bursts of the diamond, each with its pillar.
  EXPECT_EQ(13u, PiecesOf("ball_05", 0x64C86432).size());
}

}  // namespace
