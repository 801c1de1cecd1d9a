#include "effect/status/popup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_request.h"
#include "effect/numbers/effect_init.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::EffectTest;
using effect_test::HeldPieces;
using efEffect::CPopup;

const D3DXVECTOR3 kPopAt(2, 1, -3);

// Pops the number through the factory and runs its one update.
std::vector<const CBillboard*> Pop(int id, std::int32_t number, std::int32_t large = 0) {
  EffectRequest request;
  request.id = id;
  request.position = kPopAt;
  request.param1.i = number;
  request.param2.i = large;
  CreateEffectById(request);
  UpdateEffects(0);
  return HeldPieces();
}

class PopupTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    InitEffectSystem();
    GetEffectCamera().distance = 40;
    GetEffectCamera().forward = D3DXVECTOR3(0, -0.6f, 0.8f);  // looking along +z: right is +x
  }
};

TEST_F(PopupTest, DigitsSplitLeastSignificantFirstAndCapAtTenDigits) {
  struct digits_case_t {
    std::int32_t number;
    std::vector<int> digits;
  } const cases[] = {
      {0, {0}},
      {25, {5, 2}},
      {-307, {7, 0, 3}},
      {2147483647, {7, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
      {std::numeric_limits<std::int32_t>::min(), {7, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
  };
  for (const digits_case_t& c : cases) {
    SCOPED_TRACE(c.number);
    const auto* popup = new CPopup(kPopAt, c.number, 0, false);
    ASSERT_EQ(static_cast<int>(c.digits.size()), popup->m_digitCount);
    for (int i = 0; i < CPopup::kMaxDigits; ++i)
      EXPECT_EQ(i < popup->m_digitCount ? c.digits[i] : -1, popup->m_digits[i]) << i;
    UpdateEffects(0);
    EXPECT_EQ(c.digits.size(), HeldPieces().size());
    effect_test::ResetEffectState();
  }
}

// At distance 40 a normal digit is 0.7812 x 0.9765 and neighbours stand
// 1.12 apart, the lowest digit on the right; at 80 all of it doubles.
TEST_F(PopupTest, NumberDigitsKeepTheirScreenSizeAsTheCameraPullsBack) {
  for (float distance : {20.0f, 40.0f, 80.0f}) {
    SCOPED_TRACE(distance);
    effect_test::ResetEffectState();
    GetEffectCamera().distance = distance;
    GetEffectCamera().forward = D3DXVECTOR3(0, -0.6f, 0.8f);
    const float k = distance > 40 ? distance / 40 : 1;
    const std::vector<const CBillboard*> digits = Pop(690, 25);
    ASSERT_EQ(2u, digits.size());
    for (const CBillboard* b : digits) {
      EXPECT_EQ(8, b->m_layer);
      EXPECT_EQ(0, b->m_depthTest);
      EXPECT_EQ(0.7, b->m_duration);
      EXPECT_NEAR(0.7812f * k, b->m_base.size[0], 1e-4f);
      EXPECT_NEAR(0.9765f * k, b->m_base.size[1], 1e-4f);
      EXPECT_FLOAT_EQ(1.5f * k, b->m_tracks[kTrackPosition].a[1]);
    }
    // Digit 5 (index 0) on the right, digit 2 on the left, centred.
    EXPECT_NEAR(kPopAt.x + 0.56f * k, digits[0]->m_base.position[0], 1e-4f);
    EXPECT_NEAR(kPopAt.x - 0.56f * k, digits[1]->m_base.position[0], 1e-4f);
    EXPECT_FLOAT_EQ(kPopAt.z, digits[0]->m_base.position[2]);
    float cell[4];
    PopupDigitCell(5, 0, cell);
    EXPECT_EQ(cell[0], digits[0]->m_base.rect[0]);
  }
}

// Rows 0 to 3 are cut 38 pixels high, row 4 31; a digit's cell is 30 wide.
TEST_F(PopupTest, DigitCellsOfTheNumberPicture) {
  struct cell_case_t {
    int digit, row;
    float u0, v0, u1, v1;
  } const cases[] = {
      {0, 0, 1, 1, 31, 39},
      {9, 3, 289, 121, 319, 159},
      {5, 4, 161, 161, 191, 192},
  };
  for (const cell_case_t& c : cases) {
    float rect[4];
    PopupDigitCell(c.digit, c.row, rect);
    EXPECT_FLOAT_EQ(c.u0 / 320, rect[0]);
    EXPECT_FLOAT_EQ(c.v0 / 192, rect[1]);
    EXPECT_FLOAT_EQ(c.u1 / 320, rect[2]);
    EXPECT_FLOAT_EQ(c.v1 / 192, rect[3]);
  }
  for (int id = 688; id <= 694; ++id) {
    static constexpr int kRows[7] = {0, 3, 0, 1, 2, 3, 4};
    effect_test::ResetEffectState();
    InitEffectSystem();
    float rect[4];
    PopupDigitCell(7, kRows[id - 688], rect);
    const std::vector<const CBillboard*> pieces = Pop(id, 7);
    ASSERT_EQ(1u, pieces.size()) << id;
    EXPECT_EQ(rect[1], pieces[0]->m_base.rect[1]) << id;
  }
}

TEST_F(PopupTest, TheLargeStyleStartsThreeTimesAsBigAndRaised) {
  const std::vector<const CBillboard*> pieces = Pop(690, 3, 1);
  ASSERT_EQ(1u, pieces.size());
  const CBillboard* b = pieces[0];
  EXPECT_NEAR(3 * 0.84f * 0.93f * 1.5f, b->m_base.size[0], 1e-4f);
  EXPECT_FLOAT_EQ(kPopAt.y + 0.75f * 1.5f, b->m_base.position[1]);
  EXPECT_EQ(nullptr, b->m_tracks[kTrackPosition].interpolator);
  EXPECT_NEAR(0.84f * 0.93f * 1.5f, b->m_tracks[kTrackSize].a[0], 1e-5f);
}

// The miss label has one echo, the level-up label two; at distance 41 the
// label is smaller than at 40; other kinds show nothing.
TEST_F(PopupTest, LabelsTheirEchoesAndKindsThatShowNothing) {
  struct label_case_t {
    int id;
    float distance;
    std::size_t pieces;
    float height;
  } const cases[] = {{686, 40, 2, 3.5f}, {687, 40, 3, 3.5f}, {686, 41, 2, 41.0f / 40 * 2.625f}};
  for (const label_case_t& c : cases) {
    effect_test::ResetEffectState();
    GetEffectCamera().distance = c.distance;
    const std::vector<const CBillboard*> pieces = Pop(c.id, 0);
    ASSERT_EQ(c.pieces, pieces.size()) << c.id;
    EXPECT_FLOAT_EQ(c.height / 2, pieces[0]->m_base.size[0]);
    for (std::size_t j = 1; j < pieces.size(); ++j) EXPECT_DOUBLE_EQ(-(0.36 + 0.1 * (j - 1)), pieces[j]->m_time);
  }
  for (int kind : {5, 9, 12, -1}) {
    effect_test::ResetEffectState();
    auto* popup = new CPopup(kPopAt, 12, kind, false);
    ASSERT_TRUE(popup->m_flags & CEffect::kRegistered);
    UpdateEffects(0);
    EXPECT_TRUE(HeldPieces().empty()) << kind;
    EXPECT_FALSE(AnyEffectAlive());
  }
}

// Seen straight from above the digits lie along x.
TEST_F(PopupTest, AViewFromAboveLaysTheDigitsAlongX) {
  GetEffectCamera().forward = D3DXVECTOR3(0, -1, 0);
  const std::vector<const CBillboard*> digits = Pop(691, 12);
  ASSERT_EQ(2u, digits.size());
  EXPECT_FLOAT_EQ(kPopAt.x + 0.56f, digits[0]->m_base.position[0]);
  EXPECT_FLOAT_EQ(kPopAt.z, digits[0]->m_base.position[2]);
}

// On screen a digit keeps its pixels as the camera pulls back from 40 to 80:
// a 256-pixel-wide view with x scale 8 puts 1024 / d pixels in a unit at
// depth d, and the digit grows with d beyond 40.
TEST_F(EffectDeviceTest, ADigitCoversTheSamePixelsAtDistanceFortyAndEighty) {
  InitEffectSystem();
  for (float distance : {40.0f, 80.0f}) {
    SCOPED_TRACE(distance);
    effect_test::ResetEffectState();
    effect_test::LookAtTheOrigin(*app_, distance);
    ASSERT_FLOAT_EQ(distance, GetEffectCamera().distance);
    new CPopup(D3DXVECTOR3(0, 0, 0), 8, 0, false);
    UpdateEffects(0);
    const std::vector<const CBillboard*> pieces = HeldPieces();
    ASSERT_EQ(1u, pieces.size());
    EffectScreenVertex v[4];
    ASSERT_EQ(4, const_cast<CBillboard*>(pieces[0])->BuildVertices(v));
    // Half-size 0.7812 x 0.9765 at 25.6 pixels a unit: 20 x 25 pixels
    // around the centre (128, 64).
    EXPECT_NEAR(108.0f, v[0].x, 0.01f);
    EXPECT_NEAR(39.0f, v[0].y, 0.01f);
    EXPECT_NEAR(148.0f, v[3].x, 0.01f);
    EXPECT_NEAR(89.0f, v[3].y, 0.01f);
    EXPECT_FLOAT_EQ(1 / distance, v[0].rhw);
  }
}

// The level-up label through either builder is the same; a number request
// passes its integer param1 on (25 shows "2" and "5").
TEST_F(PopupTest, BothBuildersPopTheSameLabelAndParamOneIsTheNumber) {
  PlayEffectSimple(687, kPopAt);
  UpdateEffects(0);
  const std::string simple = effect_test::DumpPieces();
  effect_test::ResetEffectState();
  GetEffectCamera().distance = 40;
  PlayEffectAt(687, kPopAt, 1.0f, nullptr);
  UpdateEffects(0);
  EXPECT_EQ(simple, effect_test::DumpPieces());
  EXPECT_FALSE(simple.empty());

  effect_test::ResetEffectState();
  GetEffectCamera().forward = D3DXVECTOR3(0, 0, 1);
  const std::vector<const CBillboard*> digits = Pop(690, 25);
  ASSERT_EQ(2u, digits.size());
  float five[4], two[4];
  PopupDigitCell(5, 0, five);
  PopupDigitCell(2, 0, two);
  EXPECT_EQ(five[0], digits[0]->m_base.rect[0]);
  EXPECT_EQ(two[0], digits[1]->m_base.rect[0]);
}

TEST(PopupCurves, BounceRampAndSquareRamp) {
  struct curve_case_t {
    EaseFunc curve;
    double t, value;
  } const cases[] = {
      {EasePopBounce, 0, 0},     {EasePopBounce, 0.15, 1},  {EasePopBounce, 0.3, 0.5},
      {EasePopBounce, 0.4, 0.75}, {EasePopBounce, 0.7, 0.5}, {EaseRamp30, 0.15, 0.5},
      {EaseRamp30, 0.3, 1},       {EaseSquareRamp20, 0.1, 0.25}, {EaseSquareRamp20, 0.5, 1},
  };
  for (const curve_case_t& c : cases) EXPECT_NEAR(c.value, c.curve(c.t), 1e-6) << c.t;
}

}  // namespace
