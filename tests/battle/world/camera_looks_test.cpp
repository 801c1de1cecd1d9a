/*
 * Checks which camera calls look_player and look_boss make, in which order and with which values.
 * The fixture builds a 10 by 8 room and hands the battle a recording screen; a test places the
 * units it needs, calls a look and compares the screen's journal with the lines it expects. The
 * journal holds text, so the expected calls are written through describe, which also lets a NaN
 * match a NaN.
 */
#include "battle/world/camera_looks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "interface/describe.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"

namespace {

using ostrel::Interface::describe;
using lines_t = std::vector<std::string>;

// As an argument NaN means "not given": depending on the value, the look leaves out the call,
// passes the NaN on or falls back to the standard view.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double dnan = std::numeric_limits<double>::quiet_NaN();

// A screen whose camera has a standard view to fall back on.
class standard_view_facade_t : public ostrel::test::facade_double_t {
 public:
  ostrel::Interface::camera_standard_t camera_standard() override {
    ostrel::Interface::camera_standard_t standard;
    standard.yaw = 0.5f;
    standard.pitch = 0.25f;
    standard.distance = 20.0f;
    // Kept different from distance so that a test can tell which of the two was used: the reach of
    // 900 expected below is 30 squared, while 20 would give 400.
    standard.current_distance = 30.0f;
    standard.step = 0.4f;
    standard.aspect_quotient = 1.5;
    return standard;
  }
};

class CameraLooks : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    // Hands out the same screen on every call, so the journal a test reads is the one the battle
    // wrote to.
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) { return screen; });
    build_room(10, 8);
  }
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player(ostrel::stratum::point_t cell) {
    auto p = world->make_player_unit(world_unit_args(&player_row, cell, 0x01));
    world->units[static_cast<std::int32_t>(p->serial)] = p;
    world->active_player_cache = p;
    return p;
  }
  // Registers the boss in world->units only and leaves the active player alone. The hit points
  // decide whether it counts as living: 10.0 does, 0.5 and 0.0 do not.
  std::shared_ptr<battle_test::test_unit_t> boss(ostrel::stratum::point_t cell, double hp = 10.0) {
    auto b = std::make_shared<battle_test::test_unit_t>(world_unit_args(&boss_row, cell, 0x0200));
    b->hp_value = hp;
    world->units[static_cast<std::int32_t>(b->serial)] = b;
    return b;
  }

  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  ostrel::info::unitinf_t boss_row = battle_test::unit_row(0x21000009);
  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<standard_view_facade_t>();
};

TEST_F(CameraLooks, LookPlayerEndsTheLookEffectAndReturnsToTheStandardView) {
  auto p = player({4, 3});
  ASSERT_TRUE(ostrel::battle::look_boss(*world, 0, nan, nan, nan, nan, nan, nan, nan, 0.5f, 1.0f));
  EXPECT_NE(world->look_handle, nullptr);
  // Drops the calls of the look at the start, so that only those of the return are compared.
  screen->journal.clear();

  EXPECT_TRUE(ostrel::battle::look_player(*world, nan));
  EXPECT_EQ(world->look_handle, nullptr);
  const D3DXVECTOR3 at = ostrel::stratum::rect_to_world(p->area);
  // With no duration given, look_player takes 1.5 times the standard step, about 0.6.
  const double steps = 1.5 * 0.4f;
  EXPECT_EQ(screen->journal,
            (lines_t{"make_unfocus_callback()", "end_look_effect()",
                     describe("make_camera_perspective_callback", nan, nan, nan),
                     describe("make_camera_view_callback", 0.5f, 0.25f, 20.0f, static_cast<float>(steps)),
                     describe("camera", at.x, at.y, at.z, p->serial, steps)}));
}

TEST_F(CameraLooks, LookPlayerWithoutAPlayerTakesTheStandardTarget) {
  EXPECT_FALSE(ostrel::battle::look_player(*world, 2.0f));
  // One call fewer than in the test above, where a look effect also had to be ended. The result is
  // false, yet the camera still moves, with NaN coordinates and serial 0 for the missing player.
  ASSERT_EQ(screen->journal.size(), 4u);
  EXPECT_EQ(screen->journal.back(), describe("camera", dnan, dnan, dnan, 0u, 2.0f));
}

TEST_F(CameraLooks, LookBossCentresOnTheMeanOfTheLivingBossesCorners) {
  player({2, 2});
  boss({2, 2});
  boss({6, 4});
  boss({8, 6}, 0.5);  // below one hit point: not counted
  EXPECT_TRUE(ostrel::battle::look_boss(*world, 1, nan, nan, nan, nan, nan, nan, nan, nan, nan));
  // The corners 2,2 and 6,4 average to 4,3. Counting the weak boss would give about 5.3,4, and the
  // player's cell is not part of the mean either.
  const D3DXVECTOR3 at = ostrel::stratum::point_to_world({4.0f, 3.0f}, nan);
  EXPECT_EQ(screen->journal, (lines_t{"make_unfocus_callback()", describe("camera", at.x, at.y, at.z, 0u, dnan)}));

  screen->journal.clear();
  EXPECT_TRUE(ostrel::battle::look_boss(*world, 1, 1.0f, 2.0f, 0.0f, nan, nan, nan, nan, nan, 1.0f));
  // The offsets are added to the mean: 4 + 1 across, 3 + 0 along.
  const D3DXVECTOR3 moved = ostrel::stratum::point_to_world({5.0f, 3.0f}, 10.0f);
  EXPECT_EQ(screen->journal.back(), describe("camera", moved.x, moved.y, moved.z, 0u, 1.0f));
}

TEST_F(CameraLooks, LookBossWithoutALivingBossQueuesNothing) {
  boss({3, 3}, 0.0);
  EXPECT_FALSE(ostrel::battle::look_boss(*world, 1, nan, nan, nan, nan, nan, nan, nan, nan, nan));
  // Not even the unfocus call is made, so a failed look leaves the screen as it was.
  EXPECT_TRUE(screen->journal.empty());
}

TEST_F(CameraLooks, LookAtThePlayerWithAnglesViewAndEffect) {
  auto p = player({4, 3});
  const float yaw = 90.0f * 0.017453292f;
  // The factor turns degrees into radians: 30 becomes about 0.524, which the perspective call
  // below expects multiplied by 1.5, about 0.785.
  const float view = 30.0f * 0.017453292f;
  EXPECT_TRUE(ostrel::battle::look_boss(*world, 0, nan, 3.0f, nan, yaw, nan, nan, view, 0.5f, nan));
  const D3DXVECTOR3 at = ostrel::stratum::rect_to_world(p->area);
  ostrel::Interface::look_record_t look;
  look.kind = 1;
  look.strength[0] = look.strength[1] = look.strength[2] = 0.5f;
  look.reach = 900.0f;  // the camera's distance now, squared
  EXPECT_EQ(screen->journal,
            (lines_t{"make_unfocus_callback()", describe("camera", at.x, 3.0f, at.z, p->serial, dnan),
                     describe("make_camera_view_callback", yaw, nan, nan, nan),
                     describe("make_camera_perspective_callback", static_cast<float>(view * 1.5), nan,
                              static_cast<float>(2.0 * 0.4f)),
                     "look_effect" + describe("", look)}));
}

}  // namespace
