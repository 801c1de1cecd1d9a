// The effects over actors: the white flash, the flying item, hit-mark
// placement, table-driven segments and the pop-ups' numbers and places.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/popup.h"
#include "interface/effect_tables.h"
#include "interface/hit_marks.h"
#include "interface/popups.h"
#include "interface/table_effects.h"
#include "tests/interface/actor_ops_fixture.h"

namespace {

using actor_ops_test::ActorOps;
namespace I = ostrel::Interface;
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Zeroes the row and then sets its four size fields to NaN, which place_hit_marks reads as "not
// given". A test fills in just the fields it is about. A plain zero would not do here, since 0 is
// a real height or scale.
I::singlyinf_t nan_row(std::int32_t id, std::int32_t effect) {
  I::singlyinf_t row{};
  row.id = id;
  row.effect = effect;
  row.height = row.scale = row.height_ratio = row.scale_ratio = nan_f;
  return row;
}

// A screen whose areas and cells map to world units: x * 5, y * 5 on z.
class EffectsOver : public ActorOps {
 protected:
  // The base set-up runs first, then its screen is dropped and another is built over the same core
  // and holder with simple, known mappings. The expected positions in the tests below are worked
  // out from these three functions.
  void SetUp() override {
    ActorOps::SetUp();
    screen.reset();
    I::battle_screen_t::setup_t setup;
    setup.core = core.get();
    setup.holder = &holder;
    setup.point_to_world = [](float x, float y, float h) { return D3DXVECTOR3(x * 5.0f, h, y * 5.0f); };
    // The upper bounds of a rect are exclusive, hence the minus 1. The area {2, 2, 3, 3} gives (2
    // + 3 - 1) * 2.5 = 10 on both axes, the same place as the point (2, 2) times 5.
    setup.rect_to_world = [](const I::rect_t& r, float h) {
      return D3DXVECTOR3((r.x0 + r.x1 - 1) * 2.5f, h, (r.y0 + r.y1 - 1) * 2.5f);
    };
    setup.cell_number = [](I::cell_t c) { return c.x + c.y * 10; };
    screen = I::make_battle_screen(setup);
  }
  // EffectTable is shared between tests, so effects left in it would turn up in the next test's
  // popups() or break its check for an empty table.
  void TearDown() override {
    DestroyAllEffects();
    ActorOps::TearDown();
  }
  // Picks the pop-ups out of the effect slots. The dynamic_cast gives null for an empty slot as
  // well as for another kind of effect, so both are skipped by the one check.
  static std::vector<const efEffect::CPopup*> popups() {
    std::vector<const efEffect::CPopup*> out;
    for (const CEffect* e : EffectTable.slots) {
      if (const auto* p = dynamic_cast<const efEffect::CPopup*>(e)) out.push_back(p);
    }
    return out;
  }
  // Rebuilds the number from its digits, which are stored lowest first: digits 2, 1 with a count
  // of 2 are read from the top as 1, then 1 * 10 + 2 = 12. The result carries no sign; a loss is
  // told by the digit row instead.
  static std::int32_t shown(const efEffect::CPopup& p) {
    std::int32_t n = 0;
    for (int i = p.m_digitCount - 1; i >= 0; --i) n = n * 10 + p.m_digits[i];
    return n;
  }
};

// The arguments are yaw, pitch and length. With no turn the offset points along +z, a quarter turn
// of yaw brings it to +x, and a positive quarter turn of pitch points it down, to -y.
TEST(RotationOffset, TurnsByPitchThenYaw) {
  const D3DXVECTOR3 ahead = ostrel::rotation_offset(0.0f, 0.0f, 2.0f);
  EXPECT_FLOAT_EQ(ahead.z, 2.0f);
  const D3DXVECTOR3 side = ostrel::rotation_offset(1.5707964f, 0.0f, 2.0f);
  EXPECT_NEAR(side.x, 2.0f, 1e-6);
  EXPECT_NEAR(side.z, 0.0f, 1e-6);
  EXPECT_NEAR(ostrel::rotation_offset(0.0f, 1.5707964f, 2.0f).y, -2.0f, 1e-6);
}

// Both strengths rise over 0.1 s and differ in how long they hold and fall. The steps walk through
// one flash in order, so changing one duration shifts the checks after it.
TEST_F(EffectsOver, TheWhiteFlashRisesHoldsAndFalls) {
  struct row_t {
    bool strong;
    double hold, out;
  };
  for (const row_t& r : {row_t{false, 0.1, 0.3}, row_t{true, 0.3, 0.8}}) {
    SCOPED_TRACE(r.strong);
    I::playBombRemove(*core, r.strong);
    step(0.05);  // the first step only starts the flash
    step(0.05, false);
    EXPECT_DOUBLE_EQ(I::bomb_flash_alpha(), 0.0) << "no time passes while the scene does not advance";
    step(0.05);
    EXPECT_DOUBLE_EQ(I::bomb_flash_alpha(), 0.5);
    // This finishes the rise, and the next step uses up the whole hold. Alpha is therefore still 1
    // at the exact end of the hold, and the fall is measured from there.
    step(0.05);
    step(r.hold);
    EXPECT_DOUBLE_EQ(I::bomb_flash_alpha(), 1.0);
    step(r.out / 2);
    EXPECT_NEAR(I::bomb_flash_alpha(), 0.5, 1e-9);
    step(r.out / 2);
    // -1 stands for "no flash", which keeps it apart from the 0 of a flash that has just begun.
    // Other tests here use alpha >= 0 to tell that a flash was started.
    EXPECT_EQ(I::bomb_flash_alpha(), -1.0) << "the flash removes itself";
  }
}

// param1 is the flight time and param2 the height of the arc. Halfway through a flight of 1 s from
// x 0 to 10 the item is at x 5, and its height is 2 + 3 = 5.
TEST_F(EffectsOver, AnItemFliesOnAnArcAndStretchesAtHalfTime) {
  EffectRequest r;
  r.position = D3DXVECTOR3(0, 2, 0);
  r.target = D3DXVECTOR3(10, 2, 0);
  r.param1.f = 1.0f;
  r.param2.f = 3.0f;
  auto flight = I::fly_appearance_t::create(*core, r, "ITEM005");
  std::weak_ptr<I::fly_appearance_t> weak = flight;
  // The test keeps just a weak pointer, so what holds the flight alive from here on is the core.
  // Expiry then shows that the flight ended and was let go.
  flight.reset();
  // Unlike the white flash, the flight counts its first step: 0.5 s already brings it to half
  // time.
  step(0.5);
  ASSERT_FALSE(weak.expired());
  EXPECT_FLOAT_EQ(weak.lock()->shown.x, 5.0f);
  EXPECT_FLOAT_EQ(weak.lock()->shown.y, 5.0f) << "equal heights still arc up by the second parameter";
  EXPECT_FLOAT_EQ(weak.lock()->stretch, 1.25f);
  step(0.5);
  EXPECT_TRUE(weak.expired());
  r.param1.f = nan_f;
  r.param2.f = 0.0f;
  weak = I::fly_appearance_t::create(*core, r, "ITEM005");
  step(0.01);
  EXPECT_TRUE(weak.expired()) << "a NaN duration ends at the first step";
}

// A mark comes back as a vector with its scale in w. Three rows are tried: ratios of the figure's
// size, fixed values, and nothing given at all.
TEST_F(EffectsOver, HitMarksTakeTheirHeightAndScaleFromTheRow) {
  const I::rect_t source{0, 0, 1, 1};
  const I::hit_target_t targets[] = {{7, {2, 2, 3, 3}}};
  auto world = [](const I::rect_t& r) { return D3DXVECTOR3((r.x0 + r.x1 - 1) * 2.5f, 0, (r.y0 + r.y1 - 1) * 2.5f); };
  // Returns true, so the size counts as found although both of its numbers are NaN. The fallback
  // of 2.5 by 7.5 then gives a height of 7.5 * 0.5 = 3.75 and a scale of 2.5 * 2 = 5.
  auto nan_size = [](I::extent_t& e, std::uint32_t) {
    e = {nan_f, nan_f};
    return true;
  };
  I::singlyinf_t ratio = nan_row(1, 40);
  ratio.height_ratio = 0.5f;
  ratio.scale_ratio = 2.0f;
  auto marks = I::place_hit_marks(ratio, source, targets, nan_size, world);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_FLOAT_EQ(marks[0].y, 3.75f) << "a NaN size takes 2.5 by 7.5";
  EXPECT_FLOAT_EQ(marks[0].w, 5.0f);
  I::singlyinf_t fixed = nan_row(2, 40);
  fixed.height = 4.0f;
  fixed.scale = 3.0f;
  // The size function is empty here: a row with a fixed height and scale has to work without a
  // figure size.
  marks = I::place_hit_marks(fixed, source, targets, {}, world);
  EXPECT_FLOAT_EQ(marks[0].y, 4.0f);
  EXPECT_FLOAT_EQ(marks[0].w, 3.0f);
  // Every field NaN: scattered 1.75 units from the centre, 1 to 6 up, scale 1.
  I::seed_hit_jitter(12345u);
  // The target shares the source's cell, whose centre is the world origin: (0 + 1 - 1) * 2.5 = 0.
  // The hypotenuse of x and z is therefore the distance from the centre itself.
  const I::hit_target_t same[] = {{7, source}};
  // The scatter is random, so the bounds are checked over twenty draws; the fixed seed above keeps
  // a run repeatable.
  for (int i = 0; i < 20; ++i) {
    marks = I::place_hit_marks(nan_row(3, 40), source, same, {}, world);
    EXPECT_NEAR(std::hypot(marks[0].x, marks[0].z), 1.75f, 1e-5);
    EXPECT_LT(marks[0].z, 0.2f) << "the side away from the source lies toward -z";
    EXPECT_GE(marks[0].y, 1.0f);
    EXPECT_LT(marks[0].y, 6.0f);
    EXPECT_EQ(marks[0].w, 1.0f);
  }
}

TEST_F(EffectsOver, TheFlashSizeComesFromTheActor) {
  auto a = add(1);
  I::extent_t e;
  ASSERT_TRUE(screen->actor_size(e, 1));
  EXPECT_GT(e.width, 0.0f);
  EXPECT_FALSE(screen->actor_size(e, 99));
  // The figure sizes the hit marks take are the actors' own.
  const I::implement_t::size_function_t sizes = screen->figure_size();
  ASSERT_TRUE(sizes);
  I::extent_t from_marks;
  ASSERT_TRUE(sizes(from_marks, 1));
  EXPECT_EQ(from_marks.width, e.width);
  EXPECT_EQ(from_marks.height, e.height);
  EXPECT_FALSE(sizes(from_marks, 99));
  ASSERT_TRUE(test_support::write_btSingly({nan_row(5, 65536), nan_row(6, 65537)}));
  run(screen->flash(5, {1, 2, 2, 3}, 1, {1, 2, 2, 3}));
  EXPECT_GE(I::bomb_flash_alpha(), 0.0) << "65536 plays the white flash";
  // Unit 2 was not added, so the row also meets a target without a figure.
  const I::hit_target_t targets[] = {{1, {1, 2, 2, 3}}, {2, {3, 2, 4, 3}}};
  run(screen->hit_effect(6, {1, 2, 2, 3}, targets, {}));
  EXPECT_TRUE(EffectTable.Empty()) << "65537 plays nothing";
}

// Each point or cell on the target side yields one segment, while the row's flags decide which
// list is used and which end comes first.
TEST_F(EffectsOver, TableEffectsBuildOneSegmentPerTarget) {
  I::effectinf_t row{};
  row.id = 1;
  row.effect = 40;
  auto world = [](float x, float y, float h) { return D3DXVECTOR3(x * 5.0f, h, y * 5.0f); };
  row.flags0 = I::effectinf_t::at_source;
  auto s = I::effect_segments(row, {2, 2, 3, 3}, 2, {{5.0f, 5.0f}}, {}, {}, world);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].source, s[0].target);
  EXPECT_FLOAT_EQ(I::direction_angle(2), 1.5707964f);
  EXPECT_FLOAT_EQ(I::direction_angle(0), 0.0f);
  // A direction past 7 gives NaN instead of wrapping round to 0.
  EXPECT_TRUE(std::isnan(I::direction_angle(8)));
  row.flags0 = I::effectinf_t::reversed;
  row.end_height = 1.0f;
  // The point (5, 2) lands at x 25, z 10, and end_height 1 comes out as 5 units up on that side.
  // The source area stays on the ground at (10, 0, 10).
  s = I::effect_segments(row, {2, 2, 3, 3}, 2, {{5.0f, 2.0f}, {2.0f, 6.0f}}, {}, {}, world);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].source, D3DXVECTOR3(25.0f, 5.0f, 10.0f)) << "reversed: the target side comes first";
  EXPECT_EQ(s[0].target, D3DXVECTOR3(10.0f, 0.0f, 10.0f));
  row.flags0 = 0;
  row.flags1 = I::effectinf_t::targets_cells;
  // With targets_cells set the cell list is used and the point list may be empty. An INT_MIN
  // coordinate becomes NaN rather than a huge world position.
  s = I::effect_segments(row, {2, 2, 3, 3}, 2, {}, {}, {{INT_MIN, 4}}, world);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(std::isnan(s[0].target.x));
}

TEST_F(EffectsOver, AnAdjusterMovesTheSourceSideWhenTheCommandRuns) {
  I::effectinf_t row{};
  row.id = 3;
  row.effect = I::effectinf_t::bomb_flash;
  row.flags0 = I::effectinf_t::reversed;
  ASSERT_TRUE(test_support::write_btEffect({row}));
  std::vector<D3DXVECTOR3> seen;
  // Building the command must not call the adjuster yet. It is called once the command runs, and
  // it gets the point by reference so that it can move it.
  auto command = screen->effect(3, {2, 2, 3, 3}, 2, {{5.0f, 2.0f}}, {}, {},
                                [&seen](D3DXVECTOR3& p) { seen.push_back(p); });
  EXPECT_TRUE(seen.empty());
  run(command);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], D3DXVECTOR3(10.0f, 0.0f, 10.0f)) << "the source side is the second point when reversed";
  EXPECT_GE(I::bomb_flash_alpha(), 0.0);
}

TEST_F(EffectsOver, PopUpsCarryTheirNumberAndPlace) {
  // The sign picks the digit row and the fraction is cut off toward zero, so -12.7 shows 12 in row
  // 1. Zero has no sign to go by, and zero_as_loss picks its row.
  struct row_t {
    double value;
    bool zero_as_loss;
    std::int32_t row;
    std::int32_t shown;
  };
  // Effect 691 draws in digit row 1, 690 in row 0.
  const row_t rows[] = {{-12.7, false, 1, 12}, {12.7, false, 0, 12}, {0.0, true, 1, 0}, {0.0, false, 0, 0}};
  InitEffectSystem();
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.value);
    run(screen->pop_hp({2, 2, 3, 3}, 99, r.value, r.zero_as_loss));
    auto found = popups();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->m_row, r.row);
    EXPECT_EQ(shown(*found[0]), r.shown);
    EXPECT_EQ(found[0]->m_position, D3DXVECTOR3(10.0f, 0.0f, 10.0f)) << "a unit without an actor: on the ground";
    EXPECT_EQ(found[0]->m_updateMask, 2u) << "made in the battle's group";
    // Cleared at the end of each pass, because the next one expects to find exactly one pop-up.
    DestroyAllEffects();
  }
  // The first area maps to 0 and the second to 10 on both axes, so the middle is 5.
  run(screen->pop_value({0, 0, 1, 1}, {2, 2, 3, 3}, 99, -3.0, false));
  ASSERT_EQ(popups().size(), 1u);
  EXPECT_EQ(popups()[0]->m_position, D3DXVECTOR3(5.0f, 0.0f, 5.0f)) << "midway between the areas";
  DestroyAllEffects();
  run(screen->pop_levelup({2, 2, 3, 3}, 99, 5, false));
  ASSERT_EQ(popups().size(), 1u);
  EXPECT_EQ(popups()[0]->m_kind, efEffect::CPopup::kLevelUpLabel);
  EXPECT_EQ(EffectSpawnGroup2, 0) << "the group flag is restored";
}

}  // namespace
