/*
 * Checks a scope guard that moves a unit to another cell and facing when it is constructed and
 * puts it back on restore or on destruction, whichever comes first. The tests build a relocation
 * record from the unit's present place, hand it to the guard and compare the unit inside and after
 * the scope. They also cover a unit that is destroyed early, an exception, and a unit held by
 * another, which ends on its holder's cell instead of its old one.
 */
#include "battle/logic/warping.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "battle/unit/hug.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using ostrel::battle::logic::relocation_t;
using ostrel::battle::logic::warping_t;
using ostrel::stratum::point_t;

class Warping : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n"
          "#a1111#\n"
          "#11h11#\n"
          "#######\n");
  }
  // Takes the start from the unit as it stands, so it must be called before the guard moves it.
  // The target facing is fixed at 6, and the unit serves as its own origin.
  relocation_t record_for(const std::shared_ptr<battle_test::test_unit_t>& u, point_t to) {
    relocation_t r;
    r.from = {{u->x, u->y}, u->dir};
    r.to = {to, 6};
    r.unit = u;
    r.origin = u;
    return r;
  }
};

TEST_F(Warping, TheUnitStandsAtTheTargetWhileTheGuardLives) {
  auto a = unit('a', rule_test::valet);
  a->dir = 3;
  {
    warping_t warp(record_for(a, {4, 2}));
    EXPECT_EQ(a->cell(), (point_t{4, 2}));
    EXPECT_EQ(a->dir, 6);
    EXPECT_EQ(warp.origin_object(), a);
  }
  EXPECT_EQ(a->cell(), cell_of('a'));
  EXPECT_EQ(a->dir, 3);
}

TEST_F(Warping, AnEarlyRestoreIsTheOnlyOne) {
  auto a = unit('a', rule_test::valet);
  {
    warping_t warp(record_for(a, {4, 2}));
    warp.restore();
    EXPECT_EQ(a->cell(), cell_of('a'));
    // A second restore at the end of the scope would pull the unit from here back to its first
    // cell.
    a->move_to({5, 1});
  }
  EXPECT_EQ(a->cell(), (point_t{5, 1})) << "the destructor moved nothing";
}

TEST_F(Warping, AUnitGoneBeforeTheEndIsNotRestored) {
  auto a = unit('a', rule_test::valet);
  warping_t warp(record_for(a, {4, 2}));
  // The world and the local variable both let go of the unit. The null origin below shows that the
  // guard does not keep it alive, so restore has to cope with its absence.
  world->units.clear();
  a.reset();
  warp.restore();
  EXPECT_EQ(warp.origin_object(), nullptr);
}

TEST_F(Warping, AnExceptionLeavingTheUseStillPutsTheUnitBack) {
  auto a = unit('a', rule_test::valet);
  try {
    warping_t warp(record_for(a, {4, 2}));
    // Unwinding destroys the guard before the handler is entered, so the unit is already back when
    // the check runs.
    throw std::runtime_error("a failed use");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(a->cell(), cell_of('a'));
}

TEST_F(Warping, AHeldUnitGoesOntoItsHolderFacingIt) {
  const struct {
    const char* name;
    point_t from;
    std::int32_t dir;
  } cases[] = {
      {"the holder due east", {1, 2}, 2},
      {"the holder to the north-west", {4, 3}, 7},
      {"the holder's centre on the start: the old facing", {3, 2}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    floor("#######\n"
          "#a1111#\n"
          "#11h11#\n"
          "#111111\n"
          "#######\n");
    auto held = unit('a', rule_test::valet);
    auto holder = unit('h', rule_test::enemy);
    ostrel::battle::unit::make_hug(*held, *holder);
    relocation_t r = record_for(held, {5, 1});
    // Only the recorded start varies; the unit itself is not moved there. The final facing runs
    // from this cell to the holder at (3, 2): from (1, 2) it is 2, from (4, 3) it is 7, and from
    // (3, 2) there is no direction, so the recorded 5 stays.
    r.from = {c.from, 5};
    { warping_t warp(r); }
    EXPECT_EQ(held->cell(), cell_of('h'));
    EXPECT_EQ(held->dir, c.dir);
  }
}

}  // namespace
