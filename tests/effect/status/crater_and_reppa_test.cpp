// The crush crater fields and the reppa: their spawn table and the cases
// traced by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/numbers/effect_init.h"
#include "effect/kit/crush.h"
#include "effect/status/crush_field.h"
#include "effect/status/reppa.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace crater_and_reppa_test {

using effect_test::EffectDeviceTest;

std::vector<efEffect::CCrush*> Craters() {
  std::vector<efEffect::CCrush*> out;
  for (CEffect* e : EffectTable.slots)
    if (auto* c = dynamic_cast<efEffect::CCrush*>(e)) out.push_back(c);
  return out;
}

TEST_F(EffectDeviceTest, CraterAndReppaSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table = effect_test::spawn_table_t::Table({56, 63, 64, 410, 411, 611, 619, 662});
  test_support::expect_golden("tests/effect/status/golden/craters_and_reppa.txt", table);
}

// The crater widths by ring, each crater sunk by its own half size.
TEST_F(EffectDeviceTest, CratersShrinkRingByRingAndSinkByTheirHalfSize) {
  struct row_t {
    int diamond;
    std::vector<float> widths;  // in units of the crater unit, centre first
  };
  const row_t rows[] = {{1, {1.5f, 1}}, {2, {1.5f, 1, 0.5f}}, {3, {2, 1.5f, 1, 0.5f}}};
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.diamond);
    const float scale = 12;
    const float unit = row.diamond == 2 ? scale / 10 : scale / 12;
    if (row.diamond == 1) SpawnCrushDiamond1(D3DXVECTOR3(0, 0, 0), scale, 0);
    if (row.diamond == 2) SpawnCrushDiamond2(D3DXVECTOR3(0, 0, 0), scale);
    if (row.diamond == 3) SpawnCrushDiamond3(D3DXVECTOR3(0, 0, 0), scale);
    const std::vector<efEffect::CCrush*> craters = Craters();
    const std::size_t cells = row.diamond == 1 ? 5 : row.diamond == 2 ? 13 : 25;
    ASSERT_EQ(cells, craters.size());
    std::vector<float> seen;
    for (const efEffect::CCrush* c : craters) {
      const float w = c->m_size.x / 2;
      EXPECT_FLOAT_EQ(-w, c->m_position.y);
      if (std::find(seen.begin(), seen.end(), w / unit) == seen.end()) seen.push_back(w / unit);
    }
    std::sort(seen.begin(), seen.end(), std::greater<float>());
    ASSERT_EQ(row.widths.size(), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(row.widths[i], seen[i], 1e-5);
    effect_test::ResetEffectState();
  }
}

// With a delay the craters wait it out.
TEST_F(EffectDeviceTest, TheSmallDiamondDelaysItsCraters) {
  SpawnCrushDiamond1(D3DXVECTOR3(0, 0, 0), 12, 0.5);
  for (const efEffect::CCrush* c : Craters()) EXPECT_DOUBLE_EQ(-0.5, c->m_time);
}

// A travel time of 0: the blade ends at once and the burst is immediate;
// the burst comes once whatever its delay.
TEST_F(EffectDeviceTest, AReppaOfNoTravelBurstsAtOnceAndOnlyOnce) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  InitEffectSystem();
  new efEffect::CReppa(D3DXVECTOR3(0, 0, 0), 5, 0);
  EffectFrameTime = 0;
  UpdateEffects(0);
  const int after_burst = effect_test::CountPieces();
  EXPECT_GT(after_burst, 0);
  EXPECT_TRUE(EffectTable.Empty() || std::none_of(EffectTable.slots.begin(), EffectTable.slots.end(), [](CEffect* e) {
                return dynamic_cast<efEffect::CReppa*>(e) != nullptr;
              }));
  effect_test::ResetEffectState();
  SpawnReppaThrow(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(3, 0, 0), 5, false, false, 0);
  for (const CBillboard* b : effect_test::HeldPieces())
    if (effect_test::DumpBillboard(*b).find("tex=wind_00.png") != std::string::npos) {
      EXPECT_DOUBLE_EQ(0, b->m_duration) << "the blade has no life";
    }
}

}  // namespace crater_and_reppa_test
