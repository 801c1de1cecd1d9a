// The piece builders and the palette tables.
#include "effect/kit/effect_pieces.h"

#include <gtest/gtest.h>

#include <functional>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/palette_table.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

const D3DXVECTOR3 kPieceAt(1, 2, 3);

// Makes a size track that ends at w in both directions. LerpVec2 works on two components, so a[0]
// and a[1] are both set; the tests read a[1] back to see that the second one arrives too.
PieceTrack grow_to(float w) {
  PieceTrack t;
  t.track = kTrackSize;
  t.interpolator = LerpVec2;
  t.curve = EaseSqrt;
  t.a[0] = t.a[1] = w;
  return t;
}

// Runs one recipe through all four billboard builders, so a field that one of them fails to pass
// on shows up under its own trace name. The numbers in the recipe differ from each other so that
// two swapped fields cannot pass unnoticed.
TEST_F(EffectDeviceTest, EveryBillboardBuilderSetsTheRecipeAndHandsThePieceOn) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const BillboardDesc desc(0, kPieceAt, 1, 1, 0xC8C86432, nullptr);
  // The two floats 0.1 and 0.8 come back as the alpha track's a and b, the last false as depth
  // test 0, and the final 0.25 as the delay.
  const PieceRecipe recipe{"ball_02", 2, 0.5, {grow_to(3)}, true, 0.1f, 0.8f, EaseLinear, false, 0.25};
  SpriteSheetAnim sheet;
  sheet.frameCount = 4;
  struct Case {
    const char* kind;
    std::function<CBillboard*()> build;
  };
  const Case cases[] = {
      {"billboard", [&] { return BuildBillboardPiece(recipe, desc); }},
      {"primitive", [&] { return BuildPrimitivePiece(recipe, desc, 1, D3DXVECTOR3(0, 1, 0)); }},
      {"afterimage", [&] { return BuildAfterimagePiece(recipe, desc, 0.05, 0.2); }},
      {"sprite", [&] { return BuildSpritePiece(recipe, desc, sheet); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Pieces of the earlier cases are still alive, so each builder is measured against the count
    // just before it and must add exactly one.
    const int before = CountPieces();
    CBillboard* b = c.build();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(before + 1, CountPieces());
    EXPECT_EQ(2, b->m_layer);
    EXPECT_EQ(0.5, b->m_duration);
    EXPECT_NE(nullptr, b->m_texture.get());
    EXPECT_EQ(LerpVec2, b->m_tracks[kTrackSize].interpolator);
    EXPECT_EQ(EaseSqrt, b->m_tracks[kTrackSize].user.curve);
    EXPECT_EQ(3.0f, b->m_tracks[kTrackSize].a[1]);
    EXPECT_EQ(FadeInOut, b->m_tracks[kTrackAlpha].interpolator);
    EXPECT_EQ(0.1f, b->m_tracks[kTrackAlpha].a[0]);
    EXPECT_EQ(0.8f, b->m_tracks[kTrackAlpha].b[0]);
    EXPECT_EQ(0, b->m_depthTest);
    // A delay is kept as negative time: the clock starts at -0.25 and the piece's life begins when
    // it reaches 0.
    EXPECT_EQ(-0.25, b->m_time);
  }
  auto* after = BuildAfterimagePiece(recipe, desc, 0.05, 0.2);
  EXPECT_EQ(0.05, after->m_afterInterval);
  EXPECT_EQ(0.2, after->m_afterDuration);
  EXPECT_EQ(4, BuildSpritePiece(recipe, desc, sheet)->m_sheet.frameCount);
}

// A refusal has to be complete: the caller gets null, and neither a piece nor a table effect stays
// behind.
TEST_F(EffectTest, ARefusedPieceComesBackNullAndNothingElseIsMade) {
  const BillboardDesc desc(0, kPieceAt, 1, 1, 0xC8C86432, nullptr);
  // Layer 99 is what gets this recipe refused; its texture name and duration match the accepted
  // recipe above.
  const PieceRecipe no_layer{"ball_02", 99, 0.5};
  EXPECT_EQ(nullptr, BuildBillboardPiece(no_layer, desc));
  EXPECT_EQ(nullptr, BuildAfterimagePiece(no_layer, desc, 0.1, 0.5));
  EXPECT_EQ(0, CountPieces());
  const ModelDesc model = MakeModelDesc(kPieceAt, D3DXVECTOR3(1, 1, 1), 0, ~0u, ~0u, {0, 0, 1, 1});
  // The mesh callback reports failure by returning false. A null callback on the next call is
  // refused in the same way rather than called.
  EXPECT_EQ(nullptr, BuildModelPiece({"effect09"}, model, [](C3DModel&) { return false; }));
  EXPECT_EQ(nullptr, BuildModelPiece({"effect09"}, model, nullptr));
  EXPECT_FALSE(AnyEffectAlive());
}

TEST_F(EffectDeviceTest, AModelPieceTakesItsMeshTracksFadeDepthAndDelay) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const ModelDesc desc = MakeModelDesc(kPieceAt, D3DXVECTOR3(0, 2, 0), 0, 0x64C85032, 0x64C85032, {0, 0, 4, 1});
  PieceTrack widen;
  widen.track = kModelTrackScale;
  widen.interpolator = LerpVec3;
  // Widens x and z alone; the height component a[1] is left as PieceTrack sets it.
  widen.a[0] = widen.a[2] = 3;
  const PieceRecipe recipe{"effect09", 5, 1.5, {widen}, true, 0.2f, 0.6f, EaseSquare, false, 0.1};
  // The callback fills the piece's own mesh, and its result decides whether the piece is kept.
  CEffectModel* m = BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(12, 1.3f, 1.0f); });
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(5, m->m_layer);
  EXPECT_EQ(1.5, m->m_duration);
  EXPECT_NE(nullptr, m->m_texture.get());
  EXPECT_EQ(LerpVec3, m->m_tracks[kModelTrackScale].interpolator);
  EXPECT_EQ(3.0f, m->m_tracks[kModelTrackScale].a[2]);
  EXPECT_EQ(FadeInOut, m->m_tracks[kModelTrackAlpha].interpolator);
  EXPECT_EQ(EaseSquare, m->m_tracks[kModelTrackAlpha].user.curve);
  EXPECT_EQ(0, m->m_depthTest);
  EXPECT_EQ(-0.1, m->m_time);
}

// Row 0 is the default row and rows 1 to 3 are the real ones, so index 0 reads the default just as
// 4 and -1 do. INT32_MIN is there to catch index arithmetic that would overflow before the range
// check.
TEST(PaletteTable, IndicesOutsideTheRowsTakeTheDefaultRow) {
  constexpr PaletteTable<2, 3> table = {{{0xD0, 0xD1}, {0x10, 0x11}, {0x20, 0x21}, {0x30, 0x31}}};
  struct Case {
    int index;
    std::uint32_t first, second;
  };
  const Case cases[] = {{1, 0x10, 0x11}, {3, 0x30, 0x31}, {0, 0xD0, 0xD1}, {4, 0xD0, 0xD1}, {-1, 0xD0, 0xD1},
                        {INT32_MIN, 0xD0, 0xD1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::uint32_t a = 0, b = 0;
    // Write takes one output pointer per column, in column order; At must agree with it for the
    // same index.
    table.Write(c.index, {&a, &b});
    EXPECT_EQ(c.first, a);
    EXPECT_EQ(c.second, b);
    EXPECT_EQ(c.second, table.At(c.index, 1));
  }
  std::uint32_t kept = 7;
  table.Write(2, {nullptr, &kept});
  EXPECT_EQ(0x21u, kept) << "a null output is skipped and the rest still written";
}

}  // namespace
