// The auras around actors: the kind table, the pulse countdown, switching,
// the status refresh's auras, the comic mark and the pre-roll.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "effect/effect.h"
#include "interface/actor_holders.h"
#include "interface/auras.h"
#include "interface/status_icons.h"
#include "puppet/puppet.h"
#include "tests/interface/actor_ops_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using actor_ops_test::ActorOps;
namespace I = ostrel::Interface;
using E = I::aura_engine_t;
using S = I::aura_spawn_t;

class Auras : public ActorOps {
 protected:
  // Gives null both for an empty slot and for an aura of another engine, so tests assert the
  // result before using it. The kind is used directly as the slot's index.
  static std::shared_ptr<I::pulse_aura_t> pulse(const I::actor_t& a, int kind) {
    return std::dynamic_pointer_cast<I::pulse_aura_t>(a.auras[static_cast<std::size_t>(kind)]);
  }
};

TEST(AuraKinds, TableGivesEngineRecordPeriodSpawnerAndPreset) {
  struct row_t {
    int kind;
    E engine;
    std::int32_t record;
    double period;
    S spawn;
    float particle_size;
    std::int32_t preset;
  };
  const row_t rows[] = {
      {1, E::pulse, 33, 0.1, S::smoke, 0.7f, 0},          {2, E::pulse, 36, 0.1, S::watery, 1.2f, 0},
      {3, E::pulse, 37, 0.1, S::smoke_shifted, 0.7f, 0},  {4, E::resident, 38, 0.0, S::none, 0.0f, 0},
      {5, E::pulse, 90, 0.075, S::red, 1.2f, 0},          {6, E::pulse, 91, 0.3, S::pulse, 0.0f, 4},
      {7, E::pulse, 92, 0.3, S::pulse, 0.0f, 1},          {8, E::mark, 0, 0.5, S::none, 0.0f, 0},
      {9, E::pulse, 93, 0.3, S::pulse, 0.0f, 3},          {10, E::pulse, 94, 0.3, S::pulse, 0.0f, 2},
      {11, E::pulse, 95, 0.3, S::pulse, 0.0f, 6},         {12, E::pulse, 96, 0.3, S::pulse, 0.0f, 7},
      {0, E::none, 0, 0.0, S::none, 0.0f, 0},             {13, E::none, 0, 0.0, S::none, 0.0f, 0},
  };
  // Kinds 0 and 13 lie just outside the table's 1 to 12. They give an entry with engine none
  // instead of reading past its ends.
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.kind);
    const I::aura_kind_t& k = I::aura_kind(r.kind);
    EXPECT_EQ(k.engine, r.engine);
    EXPECT_EQ(k.record, r.record);
    EXPECT_EQ(k.period, r.period);
    EXPECT_EQ(k.spawn, r.spawn);
    EXPECT_EQ(k.particle_size, r.particle_size);
    EXPECT_EQ(k.preset, r.preset);
  }
}

TEST_F(Auras, APulseBurstsAtOnceThenOncePerPeriodWhileVisible) {
  auto a = add(1);
  a->set_aura({5, 1.0f}, true);
  auto p = pulse(*a, 5);
  ASSERT_TRUE(p);
  (*a->puppet)->alpha = 1.0f;
  p->update(0.0);
  EXPECT_EQ(p->bursts, 1) << "the countdown starts at 0";
  // The 0.2 s cover more than two periods of 0.075, yet one burst follows and the countdown starts
  // again from a full period. Missed bursts are not made up for.
  p->update(0.2);
  EXPECT_EQ(p->bursts, 2) << "one burst however far the countdown fell";
  EXPECT_DOUBLE_EQ(p->countdown, 0.075);
  (*a->puppet)->alpha = 0.25f;
  // While hidden the countdown stands still as well, so an aura that fades back in does not burst
  // for the time it was unseen.
  p->update(0.1);
  EXPECT_EQ(p->bursts, 2) << "an opacity of 0.25 counts as hidden";
  EXPECT_DOUBLE_EQ(p->countdown, 0.075);
  (*a->puppet)->alpha = 0.26f;
  p->update(0.1);
  EXPECT_EQ(p->bursts, 3);
  // Keeps the aura alive past its actor and the screen, so the update has to notice that its actor
  // is gone. The infinite countdown then rules out any later burst.
  auto kept = p;
  a.reset();
  screen.reset();
  kept->update(1.0);
  EXPECT_EQ(kept->countdown, std::numeric_limits<double>::infinity()) << "a pulse whose actor is gone stops";
}

TEST_F(Auras, SwitchingReplacesOrEmptiesTheSlotAndLogsKindsWithoutOne) {
  auto a = add(1);
  a->set_aura({6, 2.0f}, true);
  auto first = pulse(*a, 6);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->scale(), 2.0f);
  EXPECT_EQ(a->aura_param, 2.0f);
  a->set_aura({6, 3.0f}, true);
  EXPECT_NE(pulse(*a, 6), first) << "switching on again makes a fresh aura";
  // The 9 passed along is ignored, since the slot is only emptied; the parameter still reads 3
  // from the last switching on.
  a->set_aura({6, 9.0f}, false);
  EXPECT_FALSE(a->auras[6]);
  EXPECT_EQ(a->aura_param, 3.0f) << "switching off keeps the parameter";
  test_support::log_capture_t log;
  // Kinds without a slot must be turned down before they are used as an index, whether they are
  // switched on or off. Both are logged.
  a->set_aura({13, 1.0f}, true);
  a->set_aura({-1, 1.0f}, false);
  EXPECT_NE(log.text().find("kind 13"), std::string::npos);
  EXPECT_NE(log.text().find("kind -1"), std::string::npos);
}

TEST_F(Auras, TheStatusRefreshTakesTheLargestScaleAndSwitchesMissingKindsOff) {
  auto a = add(1);
  // Kind 5 is listed twice, and the larger scale, 2, wins whatever the order.
  run(screen->actor_condition(1, {3}, {{5, 1.0f}, {5, 2.0f}, {7, 0.5f}}));
  ASSERT_TRUE(pulse(*a, 5));
  EXPECT_EQ(pulse(*a, 5)->scale(), 2.0f);
  ASSERT_TRUE(pulse(*a, 7));
  // The list is the whole new state: kind 7 is missing and goes off. The largest scale starts from
  // 0, so -1 cannot bring it below that.
  run(screen->actor_condition(1, {3}, {{5, -1.0f}}));
  ASSERT_TRUE(pulse(*a, 5));
  EXPECT_EQ(pulse(*a, 5)->scale(), 0.0f) << "scales of 0 or less stay at 0";
  EXPECT_FALSE(a->auras[7]);
  run(screen->make_aura_callback(1, 9, 1.5f, true));
  ASSERT_TRUE(pulse(*a, 9));
  // Without a kind, the callback changes the scale of the aura that is already on; kind 9 goes
  // from 1.5 to 4.
  run(screen->make_aura_callback(1, 4.0f));
  EXPECT_EQ(pulse(*a, 9)->scale(), 4.0f);
  run(screen->aura(1, {9, 1.0f}, false));
  EXPECT_FALSE(a->auras[9]);
}

TEST_F(Auras, TheAngerMarkStartsAgainWhenSwitchedOnTwice) {
  auto a = add(1);
  a->set_aura({8, 1.0f}, true);
  auto first = std::dynamic_pointer_cast<I::mark_aura_t>(a->auras[8]);
  ASSERT_TRUE(first && first->mark());
  EXPECT_EQ(first->mark()->current(), 1019);
  // The mark's period is 0.5 s, so this step moves it on by one picture, from 1019 to 1020.
  // Switching on again makes a new mark that starts over at 1019.
  step(0.5);
  EXPECT_EQ(first->mark()->current(), 1020);
  a->set_aura({8, 2.0f}, true);
  auto second = std::dynamic_pointer_cast<I::mark_aura_t>(a->auras[8]);
  ASSERT_TRUE(second && second->mark());
  EXPECT_EQ(second->mark()->current(), 1019);
  second->set_scale(3.0f);
  EXPECT_EQ(second->mark()->size, 3.0f);
}

TEST_F(Auras, PrerollAdvancesRoleAurasThirtyStepsAndRestoresTheMask) {
  auto a = add(1);
  // The pre-roll advances role auras only, so without this flag the burst count below would mean
  // nothing.
  ASSERT_TRUE(a->role_flag);
  a->set_aura({6, 1.0f}, true);
  auto p = pulse(*a, 6);
  (*a->puppet)->alpha = 1.0f;
  // An unusual value, so the check can tell a mask that was restored from one merely set to all
  // bits. It is set back to all bits afterwards because the mask is global and later tests share
  // it.
  EffectUpdateMask = 0x5u;
  I::preroll_auras();
  EXPECT_EQ(EffectUpdateMask, 0x5u);
  EffectUpdateMask = 0xFFFFFFFFu;
  // Bursts at 0, 0.3, 0.6 and about 0.9 seconds (the last one sits on the
  // rounding of thirty steps).
  EXPECT_GE(p->bursts, 3);
  EXPECT_LE(p->bursts, 4);
}

TEST_F(Auras, ARoleAuraHoldsStillWhileItsNewestInversionSaysSo) {
  auto a = add(1);
  a->set_aura({5, 1.0f}, true);
  auto p = pulse(*a, 5);
  (*a->puppet)->alpha = 1.0f;
  auto owner = std::make_shared<int>(0);
  a->take_along(owner, true);
  // The countdown starts at 0, so this step would burst at once if the live owner's inversion did
  // not hold the aura still.
  step(0.1);
  EXPECT_EQ(p->bursts, 0);
  // With the owner gone no live inversion is left, and the next step brings the burst that was
  // held back.
  owner.reset();
  step(0.1);
  EXPECT_EQ(p->bursts, 1);
}

}  // namespace
