// Whole uses on the battle screen, their traces kept as goldens: one target
// hit; three targets with a companion and an enemy defeated; a blow of kind
// 3 with a pile-up; a warping use with the skip not allowed. The lines are
// "<ms> op(args)" with the timelines' own waits left out.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/act/action.h"
#include "battle/act/helpers.h"
#include "tests/battle/act/attack_rig.h"
#include "tests/battle/act/motion_docs.h"
#include "tests/support/golden.h"

namespace {

namespace act = ostrel::battle::act;
using attack_test::AttackRig;

class AttackGolden : public AttackRig {
 protected:
  void SetUp() override {
    AttackRig::SetUp();
    act::seed_presentation_engine(7);
    ASSERT_TRUE(test_support::write_btMotion(motion_test::document({{"587202561", "900", "ATTACK0", {}}})));
    order->motion_number = 0x23000001;
    order->log_key = 5;
    actor(1, 2, 3);
  }
  void check(const std::string& name) {
    std::string text;
    for (const std::string& line : play()) text += line + "\n";
    test_support::expect_golden("tests/battle/act/golden/attack_" + name + ".txt", text);
  }
  // A target with an HP change from 10 to `after`.
  act::subject_t& hit(std::uint32_t serial, std::int32_t x, std::uint32_t kinds, double after) {
    actor(serial, x, 3);
    act::subject_t& t = target(serial, x, 3, kinds);
    t.hits = 1;
    act::update_hp(t, after - 10.0, 0, 10.0, after, 10.0);
    return t;
  }
};

TEST_F(AttackGolden, OneTargetHit) {
  order->user.kind_flags = 0x0001;
  hit(2, 3, 0x0100, 7.0);
  check("one_target");
}

TEST_F(AttackGolden, ThreeTargetsWithACompanionAndAnEnemyDefeated) {
  hit(2, 3, 0x0001, 4.0);
  hit(3, 4, 0x0002, 0.0).doa = 1;
  act::subject_t& enemy = hit(4, 5, 0x0100, 0.0);
  enemy.doa = 1;
  enemy.manner = 2;
  check("three_targets");
}

TEST_F(AttackGolden, ABlowOfKind3WithAPileUp) {
  order->user.kind_flags = 0x0001;
  act::subject_t& blown = hit(2, 3, 0x0100, 6.0);
  order->blow = std::make_unique<act::blow_record_t>();
  order->blow->unit = 2;
  order->blow->distance = 3.0f;
  order->blow->from = {3, 3};
  order->blow->to = {6, 3};
  order->blow->height = 2.0f;
  order->blow->flight_factor = 0.1f;
  order->blow->fall = 1.0;
  order->blow->kind = 3;
  // It crashes into unit 3 standing at (6, 3), which goes down.
  actor(3, 6, 3);
  auto other = make_unit(&row, {6, 3}, 0x0100, world.get());
  units.push_back(other);
  blown.crash_record = std::make_unique<act::crash_record_t>();
  blown.crash_record->serial = 2;
  blown.crash_record->area_before = blown.crash_record->area_after = {5, 3, 6, 4};
  blown.crash_record->before = 6.0;
  blown.crash_record->after = 4.0;
  blown.crash_record->amount = -2.0;
  blown.crash_record->facing = 2;
  auto pile = std::make_shared<act::pileup_t>(*other, 0, act::area_t{6, 3, 7, 4}, act::area_t{6, 3, 7, 4}, 0);
  pile->serial = 3;
  pile->crash_time = 0.25;
  pile->crash_record = std::make_unique<act::crash_record_t>();
  pile->crash_record->serial = 3;
  pile->crash_record->pileup = pile;
  pile->crash_record->area_before = pile->crash_record->area_after = {6, 3, 7, 4};
  pile->crash_record->before = 2.0;
  pile->crash_record->after = 0.0;
  pile->crash_record->amount = -2.0;
  pile->crash_record->defeat = 1;
  blown.next = pile;
  check("blow_pileup");
}

TEST_F(AttackGolden, AWarpingUseWithoutSkip) {
  ostrel::battle::options::skip_enable = 0;
  order->user.kind_flags = 0x0001;
  order->user.area_after = {5, 3, 6, 4};
  order->warp = std::make_shared<ostrel::Interface::warp_t>();
  order->warp->unit = 1;
  order->warp->from = {2, 3};
  order->warp->to = {5, 3};
  hit(2, 4, 0x0100, 8.0);
  check("warp_no_skip");
}

}  // namespace
