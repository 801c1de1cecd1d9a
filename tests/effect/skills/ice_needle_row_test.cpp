// The skill family's ice needle row: its spawn table and its steps.
#include <gtest/gtest.h>

#include <string>

#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/kit/effect_mesh.h"
#include "effect/numbers/effect_init.h"
#include "effect/skills/ice_needle_row.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace ice_needle_row_test {

using effect_test::EffectDeviceTest;

void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

template <class T>
int EffectsOf() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<T*>(e) ? 1 : 0;
  return n;
}

TEST_F(EffectDeviceTest, IceNeedleRowSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  test_support::expect_golden("tests/effect/skills/golden/ice_needle_row.txt",
                              effect_test::spawn_table_t::Table({190}));
}

// Below scale 10 the row is one step of two crystals 0.05 s after the start,
// and the effect ends on the update that reaches 0.5; scale 20 lays four
// steps 7.5 apart and ends at 0.65.
TEST_F(EffectDeviceTest, TheRowLaysAStepPerFiveOfTheScale) {
  InitEffectSystem();
  struct case_t {
    float scale;
    std::uint32_t steps;
    float size;
    double end;
  };
  for (const case_t& c : {case_t{5, 1, 3.5f, 0.5}, case_t{20, 4, 5, 0.65}}) {
    SCOPED_TRACE(c.scale);
    effect_test::ResetEffectState();
    EffectRequest request;
    request.id = 190;
    request.scale = c.scale;
    EXPECT_EQ(nullptr, CreateEffectById(request));
    auto* row = effect_test::LastEffectOf<efEffect::CIceNeedle2>();
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(c.steps, row->m_total);
    EXPECT_FLOAT_EQ(c.size, row->m_size);
    Step(0);
    Step(0.04);
    EXPECT_EQ(0, EffectsOf<CEffectModel>());
    Step(0.01);
    EXPECT_EQ(2, EffectsOf<CEffectModel>());
    double t = 0.05;
    while (EffectsOf<efEffect::CIceNeedle2>() > 0 && t < 2) {
      Step(0.01);
      t += 0.01;
    }
    EXPECT_NEAR(c.end, t, 0.011);
  }
}

}  // namespace ice_needle_row_test
