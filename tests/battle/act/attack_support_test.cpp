// The small operations of the use's presentation: the defeat list from
// crash records, the camera's sphere points, the user's motion times, the
// defeat line and the user's move time.
#include "battle/act/attack_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "battle/act/action.h"
#include "battle/act/motion_parts.h"
#include "data/btText.h"
#include "data/text_args.h"
#include "host/gpu/x/d3dx_math.h"
#include "tests/battle/act/attack_rig.h"
#include "tests/support/bt_texts.h"

namespace {

namespace act = ostrel::battle::act;
using attack_test::AttackRig;

using AttackSupport = AttackRig;

// Builds a crash record with the given serial and defeat flag. Its end area is always {5, 6, 6,
// 7}, which the defeat entry is later expected to carry.
std::unique_ptr<act::crash_record_t> crash(std::uint32_t serial, std::int32_t defeat) {
  auto r = std::make_unique<act::crash_record_t>();
  r->serial = serial;
  r->defeat = defeat;
  r->area_after = {5, 6, 6, 7};
  return r;
}

TEST_F(AttackSupport, ACrashedUnitEntersTheDefeatListOnce) {
  // The set is shared by all calls of the loop below and is what stops a unit being listed twice:
  // the first record puts 7 in it, so the second record with serial 7 adds no entry.
  std::set<std::uint32_t> listed;
  const auto first = crash(7, 1);
  const auto again = crash(7, 1);
  const auto spared = crash(8, 0);
  const std::unique_ptr<act::crash_record_t> none;
  // The records are passed by address because a unique_ptr can't be copied into the list. The last
  // one is null and must simply be passed over, as must the spared unit with defeat 0.
  for (const auto* r : {&first, &again, &spared, &none}) act::note_defeated_crash(listed, *order, r);
  ASSERT_EQ(order->defeats.size(), 1u);
  const act::defeat_t& entry = order->defeats[0];
  EXPECT_EQ(entry.unit, 7u);
  EXPECT_EQ(entry.participant, nullptr);
  EXPECT_EQ(entry.area, (act::area_t{5, 6, 6, 7}));
  EXPECT_EQ(entry.reason, 0);
  EXPECT_TRUE(entry.late);
  EXPECT_EQ(listed, (std::set<std::uint32_t>{7}));

  // Unlike the defeat list, this set takes a crashed unit whether or not it went down, so 8 is in
  // it too. A null record again adds nothing.
  std::set<std::uint32_t> crashed;
  for (const auto* r : {&first, &spared, &none}) act::note_crash_serial(crashed, r);
  EXPECT_EQ(crashed, (std::set<std::uint32_t>{7, 8}));
}

TEST_F(AttackSupport, SpherePointsStandAtTheCentreHalfTheFigureHigh) {
  // The actor stands at the default cell (4, 3), yet the first point is expected at (2, 3): the
  // place comes from the subject's area, not from where the actor stands.
  actor(1);
  act::sphere_points_t points;
  // A two by two area. With a cell's centre on its coordinate, the middle is (6 + 8 - 1) / 2 = 6.5
  // across and (1 + 3 - 1) / 2 = 1.5 deep.
  order->user.area_after = {6, 1, 8, 3};
  act::add_sphere_point_before(rig.screen(), points, order->user);
  act::add_sphere_point_after(rig.screen(), points, order->user);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FLOAT_EQ(points[0].x, 2.0f);  // a cell's centre is its coordinate
  EXPECT_FLOAT_EQ(points[0].y, 1.0f);  // the stand-in is 2 high
  EXPECT_FLOAT_EQ(points[0].z, 3.0f);
  EXPECT_FLOAT_EQ(points[1].x, 6.5f);
  EXPECT_FLOAT_EQ(points[1].z, 1.5f);
  D3DXVECTOR3 centre;
  ASSERT_TRUE(act::bounding_sphere_centre(points, centre));
  // Two points give the middle between them: (2 + 6.5) / 2 = 4.25 and (3 + 1.5) / 2 = 2.25.
  EXPECT_FLOAT_EQ(centre.x, 4.25f);
  EXPECT_FLOAT_EQ(centre.z, 2.25f);
}

// A "none" area among the points gives a centre that is not a number: no
// sphere, so the area camera is used.
TEST_F(AttackSupport, ASphereWithANoneCentreCountsAsFailed) {
  act::sphere_points_t points;
  act::subject_t& nowhere = target(5);
  nowhere.area_before = ostrel::stratum::none_rect;
  // The user's valid point goes in first, so the test shows that a single bad point spoils the
  // whole set.
  act::add_sphere_point_before(rig.screen(), points, order->user);
  act::add_sphere_point_before(rig.screen(), points, nowhere);
  D3DXVECTOR3 centre;
  EXPECT_FALSE(act::bounding_sphere_centre(points, centre));
  // No points at all fail the same way, so a caller has to check the result before using the
  // centre.
  EXPECT_FALSE(act::bounding_sphere_centre({}, centre));
}

TEST_F(AttackSupport, MotionTimesComeFromTheUsersActorUnlessSkippedOrUnnamed) {
  actor(1);
  const ostrel::basic_string_t attack("ATTACK0");
  const act::motion_timing_t k = act::motion_timing(false, attack, rig.screen(), *order);
  // The figures count H and D from L, while the timing holds them from the motion's start: 0.2 +
  // 0.2 = 0.4 and 0.2 + 0.4 = 0.6.
  EXPECT_DOUBLE_EQ(k.l_time, 0.2);
  EXPECT_DOUBLE_EQ(k.h_time, 0.4);
  EXPECT_DOUBLE_EQ(k.d_time, 0.6);
  EXPECT_DOUBLE_EQ(k.length, 0.8);
  for (const auto& t : {act::motion_timing(true, attack, rig.screen(), *order),
                        act::motion_timing(false, ostrel::basic_string_t(), rig.screen(), *order)}) {
    EXPECT_EQ(t.l_time + t.h_time + t.d_time + t.length, 0.0);
    EXPECT_FALSE(t.has_points);
  }
}

TEST_F(AttackSupport, WithoutAnActorTheUnitRowNamesTheFigure) {
  // No actor is made in this test, so the lookup has to go through the row whose number matches
  // the user's data id, 900.
  ostrel::info::unitinf_t own = battle_test::unit_row(900);
  own.alias_id = 0x21FFFFFF;
  ASSERT_TRUE(test_support::write_btUnit({own}));
  const act::motion_timing_t k = act::motion_timing(false, ostrel::basic_string_t("ATTACK0"), rig.screen(), *order);
  EXPECT_DOUBLE_EQ(k.h_time, 0.4);
  EXPECT_DOUBLE_EQ(k.length, 0.8);
  // No row either: the actor's query, which knows no actor.
  order->user.data_id = 950;
  EXPECT_EQ(act::motion_timing(false, ostrel::basic_string_t("ATTACK0"), rig.screen(), *order).length, 0.0);
}

// The defeat line by the entry's record and manner; the defeating unit of
// a manner-2 line is the order's user when the entry holds none.
TEST_F(AttackSupport, TheDefeatLineByRecordAndManner) {
  // Group 1 holds the unit names by data id, group 2 the lines with their placeholders.
  test_support::put_texts({{1, 900, {"Hero"}},
                           {1, 901, {"Slime"}},
                           {2, 140, {"<unit> vanished"}},
                           {2, 141, {"<unit> fell"}},
                           {2, 184, {"<unit> broke"}},
                           {2, 301, {"<str> beat <unit>"}}});
  ostrel::info::unitinf_t breaks = battle_test::unit_row(901);
  breaks.pad70[0] = 0x02;
  struct row_t {
    std::int32_t manner;
    const ostrel::info::unitinf_t* record;
    std::uint32_t user_kinds;
    const wchar_t* text;
  };
  const row_t rows[] = {
      {2, nullptr, 0x0001, L"[80ffff]Hero[] beat [ff8000]Slime[]"},
      {2, nullptr, 0x0100, L"[ff8000]Hero[] beat [ff8000]Slime[]"},
      {0, nullptr, 0x0001, L"[ff8000]Slime[] fell"},
      {1, nullptr, 0x0001, L"[ff8000]Slime[] fell"},
      {3, nullptr, 0x0001, L"[ff8000]Slime[] vanished"},
      {2, &breaks, 0x0001, L"[ff8000]Slime[] broke"},
  };
  for (const row_t& r : rows) {
    act::defeat_t entry;
    entry.data_id = 901;
    entry.manner = r.manner;
    entry.record = r.record;
    order->user.kind_flags = r.user_kinds;
    // The text starts non-empty to show that the line is appended and what was there is kept.
    std::wstring text = L">";
    act::defeat_log_text(text, entry, *order);
    EXPECT_EQ(text, std::wstring(L">") + r.text) << r.manner;
  }
  // A placeholder without an argument stays in the message as written.
  EXPECT_EQ(ostrel::battle::text_args_t(301, 0).add_str("Imp").message(), L"Imp beat <unit>");
}

TEST_F(AttackSupport, TheUsersMoveTakesATenthOfASecondPerCell) {
  struct row_t {
    act::area_t after;
    double seconds;
  };
  // The user starts at (2, 3) from the rig's set-up, and only the end area changes. Distance is
  // the straight line: three cells across take 0.3 s, one diagonal step sqrt(2) / 10, about 0.141
  // s, not 0.2 s.
  const row_t rows[] = {{{2, 3, 3, 4}, 0.0}, {{5, 3, 6, 4}, 0.3}, {{3, 4, 4, 5}, std::sqrt(2.0) / 10.0}};
  for (const row_t& r : rows) {
    order->user.area_after = r.after;
    EXPECT_NEAR(act::move_duration(*order), r.seconds, 1e-9);
  }
}

}  // namespace
