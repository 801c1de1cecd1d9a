/*
 * Drives CCombo by hand and checks what it leaves in the global tables, billboards in the vertex
 * managers and models in EffectTable. A combo is either built directly and stepped by setting
 * m_time before Update, or requested by number through CreateEffectById. Since the tables are
 * shared, whatever an earlier spawn left there is counted too, so a test that spawns repeatedly
 * has to reset the state between rounds.
 */
#include "effect/kit/combo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "effect/billboard.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_sound_list.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/numbers/effect_init.h"
#include "effect/kit/hit_presets.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::EffectDeviceTest;
using efEffect::CCombo;

const D3DXVECTOR3 kComboAt(1, 0, -2);

// The held pieces by texture name.
std::map<std::string, std::vector<const CBillboard*>> PiecesByTexture() {
  // Within one texture the pieces come in layer order and then slot order, so an index such as
  // rings[1] depends on where and when a piece was made.
  std::map<std::string, std::vector<const CBillboard*>> out;
  for (int layer = 0; layer < kBillboardLayerCount; ++layer)
    if (const CVertexMgr* mgr = GetVertexMgr(layer))
      for (const CBillboard* b : mgr->m_billboards.slots)
        if (b) {
          // A piece without a texture or without a name is filed under "-" instead of being
          // dropped.
          const std::string name = b->m_texture && b->m_texture->LogName() ? b->m_texture->LogName() : "-";
          // Cuts at the first dot, so "circle_02.png" becomes "circle_02". Without a dot, find
          // gives npos and the whole name is kept.
          out[name.substr(0, name.find('.'))].push_back(b);
        }
  return out;
}

int ConesInTable() {
  int count = 0;
  // An empty slot casts to null and adds nothing. Every CEffectModel counts, whatever its shape.
  for (const CEffect* e : EffectTable.slots) count += dynamic_cast<const CEffectModel*>(e) ? 1 : 0;
  return count;
}

class ComboTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
  }
  d3d_test::PictureFiles files_;
};

// The first update only flashes; one long step emits everything at once and
// ends the combo.
TEST_F(ComboTest, FirstUpdateFlashesAndALongStepEmitsEveryWaveAndEnds) {
  // The constructor itself puts the combo into the effect table, so the test keeps only a plain
  // pointer and does not delete it.
  auto* combo = new CCombo(kComboAt, 0x64C85050, 0x78C83232, true, 5, 2.0f);
  EXPECT_NE(0, combo->m_flags & CEffect::kRegistered);
  EXPECT_TRUE(combo->Update(0));
  auto pieces = PiecesByTexture();
  ASSERT_EQ(1u, pieces["circle_02"].size());
  const CBillboard* flash = pieces["circle_02"][0];
  // The flash takes colour 1 with its alpha raised to full: 0x64C85050 becomes 0xFFC85050.
  EXPECT_EQ(0xFFC85050u, flash->m_base.color);
  EXPECT_FLOAT_EQ(0.3f, flash->m_base.position[1]);
  EXPECT_FLOAT_EQ(4.0f, flash->m_base.size[0]);
  EXPECT_EQ(1, effect_test::CountPieces());
  EXPECT_TRUE(IsRecentSound("ef802"));

  // The combo reads its age from m_time, which a direct Update call leaves to the caller to set.
  // The false result marks the end but does not delete the object, so its wave counters can still
  // be read below.
  combo->m_time = 0.45;
  EXPECT_FALSE(combo->Update(0.45));
  // The map is a snapshot, so it has to be gathered again after the update.
  pieces = PiecesByTexture();
  EXPECT_EQ(22u, pieces["effect06"].size());
  // Four first rings and three flat rings of the second set, which keep
  // their depth test and widen from 1.248 S to 4.16 S as floor circles do.
  ASSERT_EQ(7u, pieces["circle_18"].size());
  int flat = 0;
  for (const CBillboard* ring : pieces["circle_18"]) {
    // Both sets use circle_18; only colour 2 tells the second set's rings from the first's.
    if (ring->m_base.color != 0x78C83232u) continue;
    ++flat;
    EXPECT_EQ(1, ring->m_depthTest);
    EXPECT_FLOAT_EQ(2 * 1.248f, ring->m_base.size[0]);
    EXPECT_FLOAT_EQ(2 * 4.16f, ring->m_tracks[kTrackSize].a[0]);
  }
  EXPECT_EQ(3, flat);
  // Seven models agree with the wave counters below, 4 + 3.
  EXPECT_EQ(7, ConesInTable());
  EXPECT_EQ(4u, combo->m_firstWaves);
  EXPECT_EQ(3u, combo->m_secondWaves);
}

TEST_F(ComboTest, TheSecondSetsRingIsAFloorCircleWithDepth) {
  // Made before the combo and on the same layer, so this reference ring is rings[0] and the
  // combo's own is rings[1].
  ASSERT_TRUE(SpawnFloorCircle(kComboAt, 0.35, 1.0f, 3.0f, 0x78C83232, 5, true));
  // The combo starts 0.3 lower because its ring is lifted by that much. The scale 1 / 1.248 makes
  // the ring's start size 1.248 S equal to the reference's 1.0.
  auto* combo = new CCombo(kComboAt - D3DXVECTOR3(0, 0.3f, 0), 0x64C85050, 0x78C83232, false, 5, 1.0f / 1.248f);
  combo->Update(0);
  // The first update only flashed; at 0.07 s exactly one circle_18 ring is out, the second set's.
  combo->m_time = 0.07;
  combo->Update(0.07);
  const auto pieces = PiecesByTexture();
  const auto& rings = pieces.at("circle_18");
  ASSERT_EQ(2u, rings.size());
  // Apart from the end size, the ring the combo made is the floor circle.
  CBillboard* own = const_cast<CBillboard*>(rings[1]);
  // With this scale the combo's ring would grow to 4.16 / 1.248, about 3.33, so its end size is
  // overwritten with the reference's 3.0 before the dumps are compared.
  own->m_tracks[kTrackSize].a[0] = own->m_tracks[kTrackSize].a[1] = 3.0f;
  EXPECT_EQ(effect_test::DumpBillboard(*rings[0]), effect_test::DumpBillboard(*own));
}

// The combo numbers: which combos each builds, in which update group.
TEST_F(ComboTest, FactoryCombosTakeTheirColoursAndGroups) {
  InitEffectSystem();
  // Four colours in a row mean that one request builds two combos. The rows for 331 and 5 pin the
  // choice of colours: param1 3.9 differs from 0 and 7, and variants 0 and 8 share one pair while
  // 2 and 7 share another.
  struct combo_case_t {
    int id;
    int variant;
    float param1;
    std::vector<std::uint32_t> colors;  // colour 1, colour 2 of each combo
    std::vector<int> sounds;            // with sound, per combo
    std::uint32_t group;
  } const cases[] = {
      {7, 0, 0, {0x64C85050, 0x78C83232, 0x64000000, 0x78000000}, {0, 1}, 1},
      {8, 0, 0, {0x643232C8, 0x783232C8, 0x32FFFFFF, 0x3CFFFFFF}, {0, 1}, 1},
      {10, 0, 0, {0x64C85050, 0x78C83232, 0x64C86432, 0x78502814}, {0, 1}, 2},
      {178, 0, 0, {0x64C86432, 0x78C83232}, {1}, 2},
      {179, 0, 0, {0x646464C8, 0x783232C8}, {1}, 2},
      {331, 0, 3.9f, {0x6464FA14, 0x78145014}, {1}, 2},
      {331, 0, 0, {0x646464C8, 0x786464C8}, {1}, 2},
      {331, 0, 7, {0x646464C8, 0x786464C8}, {1}, 2},
      {5, 0, 0, {0x46A0A0A0, 0x54808080}, {1}, 2},
      {5, 8, 0, {0x46A0A0A0, 0x54808080}, {1}, 2},
      {5, 2, 0, {0x646464C8, 0x783232C8}, {1}, 2},
      {5, 7, 0, {0x646464C8, 0x783232C8}, {1}, 2},
  };
  for (const combo_case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " variant " << c.variant << " param1 " << c.param1);
    // The whole table is scanned below, so combos of the previous row must be gone first.
    effect_test::ResetEffectState();
    EffectRequest request;
    request.id = c.id;
    request.position = kComboAt;
    request.variant = c.variant;
    request.param1.f = c.param1;
    // These numbers return no effect even though they build combos, which is why the table is
    // searched for them.
    EXPECT_EQ(nullptr, CreateEffectById(request));
    // The group setting must be back at 0 after a request, or it would carry over into later
    // spawns.
    EXPECT_EQ(0, EffectSpawnGroup2);
    std::vector<std::uint32_t> colors;
    std::vector<int> sounds;
    for (const CEffect* e : EffectTable.slots) {
      const auto* combo = dynamic_cast<const CCombo*>(e);
      if (!combo) continue;
      colors.push_back(combo->m_color1);
      colors.push_back(combo->m_color2);
      sounds.push_back(combo->m_withSound);
      EXPECT_EQ(c.group, combo->m_updateMask);
    }
    // Compared in table order, so the order in which the two combos are created matters as well.
    EXPECT_EQ(c.colors, colors);
    EXPECT_EQ(c.sounds, sounds);
  }
}

}  // namespace
