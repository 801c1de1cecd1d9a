// The field camera: easing of the camera and the perspective by follow speed
// and frame time, and the view it sets on the device record.
#include "field/field_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/random.h"
#include "core/util/helpers.h"
#include "field/field_definition.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

// With r = elapsed / unit, a speed above 1 covers r / (r + speed) of the remaining way: 1 / 10 for
// r = 1 and speed 9, 2 / 11 for r = 2. Speeds of 1 or less skip the formula and arrive at once, as
// do a zero unit and a time that is not a number.
TEST(FieldCamera, FollowEasesEachComponentBySpeed) {
  const SFieldCameraTarget target{100, 100, 100, 1, 1, 180};
  const struct {
    const char* name;
    float speed;
    double elapsed, unit;
    float expected;  // x after one call, from 0 towards 100
    bool moving;
  } cases[] = {
      {"speed 1 snaps and is not moving", 1.0f, 1, 1, 100, false},
      {"speed below 1 snaps too", 0.5f, 1, 1, 100, false},
      {"speed 9 at r = 1 covers a tenth", 9.0f, 1, 1, 10, true},
      {"speed 9 at r = 2 covers 2 / 11", 9.0f, 2, 1, 200.0f / 11.0f, true},
      {"no elapsed time stays but still counts as moving", 9.0f, 0, 1, 0, true},
      {"unit 0 snaps everything and reports no movement", 9.0f, 1, 0, 100, false},
      {"a time that is no number snaps", 9.0f, NAN, 1, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SFieldSetting s;
    s.cameraTarget = {0, 0, 0};
    // The same speed goes to all components, so x and z must land on the same value.
    for (float& speed : s.cameraSpeed) speed = c.speed;
    EXPECT_EQ(FollowFieldCamera(&s, target, c.elapsed, c.unit), c.moving);
    EXPECT_NEAR(s.cameraTarget.x, c.expected, 1e-4);
    EXPECT_NEAR(s.cameraTarget.z, c.expected, 1e-4);
    // Guards the case with a NaN time: it must not spread into the record, where every later call
    // would start from it.
    EXPECT_FALSE(std::isnan(s.distance));
  }
}

TEST(FieldCamera, MovingMeansMoreThanAHundredthLeftOnAFastComponent) {
  SFieldSetting s;
  // The slots left alone keep their default speed of 1, which snaps, so the return value depends
  // on the distance alone.
  s.cameraSpeed[5] = 9.0f;  // only the distance eases
  // A tenth of the missing 0.005 is covered, which leaves 0.0045, below the threshold of 0.01. The
  // target's own jump in the same call does not count as movement.
  s.distance = 99.995f;
  // The other components snap; the distance is 0.0045 away after the call.
  EXPECT_FALSE(FollowFieldCamera(&s, {5, 6, 7, 0.5f, 0.25f, 100}, 1, 1));
  EXPECT_FLOAT_EQ(s.cameraTarget.y, 6);
  EXPECT_FLOAT_EQ(s.azimuth, 0.5f);
  // From 90 the call covers a tenth of 10 and stops at 91. The 9 still missing are what make it
  // report movement.
  s.distance = 90;
  EXPECT_TRUE(FollowFieldCamera(&s, {5, 6, 7, 0.5f, 0.25f, 100}, 1, 1));
  EXPECT_FLOAT_EQ(s.distance, 91);
}

TEST(FieldCamera, AnglesEaseAsPlainNumbers) {
  SFieldSetting s;
  s.cameraSpeed[3] = 9.0f;
  s.azimuth = D3DXToRadian(350);
  // Elevation and distance are passed their present values, so only the azimuth has anywhere to
  // go. It is not wrapped: 350 + (10 - 350) / 10 = 316, where the short way would give 352.
  FollowFieldCamera(&s, {0, 0, 0, D3DXToRadian(10), s.elevation, s.distance}, 1, 1);
  EXPECT_NEAR(s.azimuth, D3DXToRadian(316), 1e-5);  // the long way round, a tenth of 340 degrees
}

TEST(FieldCamera, PerspectiveFollowsItsOwnSpeeds) {
  SFieldSetting s;
  s.fieldOfView = 0.5f;
  s.aspect = 1.0f;
  s.perspectiveSpeed[0] = 9.0f;
  s.perspectiveSpeed[1] = 1.0f;
  // The field of view has speed 9 and goes a tenth of the way from 0.5 to 1.5, while the aspect
  // has speed 1 and arrives at once. The call reports movement because the field of view is still
  // 0.9 short.
  EXPECT_TRUE(FollowFieldPerspective(&s, 1, 1, {1.5f, 2.0f, 3.0f, 4000.0f}));
  EXPECT_FLOAT_EQ(s.fieldOfView, 0.6f);
  EXPECT_FLOAT_EQ(s.aspect, 2.0f);
  EXPECT_FLOAT_EQ(s.nearPlane, 3.0f);
  EXPECT_FLOAT_EQ(s.farPlane, 4000.0f);
  // A unit of 0 snaps the perspective as it does the camera, overriding the speed of 9.
  EXPECT_FALSE(FollowFieldPerspective(&s, 1, 0, {1.5f, 2.0f, 3.0f, 4000.0f}));
  EXPECT_FLOAT_EQ(s.fieldOfView, 1.5f);
}

class FieldCameraDevice : public d3d_test::DeviceTest {};

TEST_F(FieldCameraDevice, EyeOrbitsTheTargetAndLooksAtItsOffset) {
  const struct {
    const char* name;
    float azimuth, elevation;
    D3DXVECTOR3 eye;
  } cases[] = {
      {"level, azimuth 0: behind on -z", 0, 0, {1, 2, 3 - 10}},
      {"azimuth 90: on -x", D3DXToRadian(90), 0, {1 - 10, 2, 3}},
      {"elevation 30: raised", 0, D3DXToRadian(30), {1, 2 + 5, 3 - 10 * std::cos(D3DXToRadian(30))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SFieldSetting s;
    s.cameraTarget = {1, 2, 3};
    // The offset raises only the point looked at, to y = 2.5. The eye orbits the plain target, so
    // its height in the level cases stays 2.
    s.cameraOffset = {0, 0.5f, 0};
    s.azimuth = c.azimuth;
    s.elevation = c.elevation;
    s.distance = 10;
    ASSERT_EQ(SetFieldCamera(&s), S_OK);
    // The eye lies at the target minus the distance along the view direction. At elevation 30 and
    // distance 10 it rises by 10 * 0.5 = 5 and its horizontal reach shrinks to about 8.66.
    EXPECT_NEAR(app_->eye.x, c.eye.x, 1e-4);
    EXPECT_NEAR(app_->eye.y, c.eye.y, 1e-4);
    EXPECT_NEAR(app_->eye.z, c.eye.z, 1e-4);
    EXPECT_EQ(app_->lookAt, D3DXVECTOR3(1, 2.5f, 3));
    EXPECT_EQ(app_->up, D3DXVECTOR3(0, 1, 0));
    D3DMATRIX view{};
    ASSERT_EQ(device()->GetTransform(D3DTS_VIEW, &view), S_OK);
    D3DXMATRIX expected;
    // The expected matrix is built from the vectors in the record, so this shows that the record
    // and the device's view agree.
    D3DXMatrixLookAtLH(&expected, &app_->eye, &app_->lookAt, &app_->up);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ((&view._11)[i], (&expected._11)[i]) << i;
  }
}

TEST_F(FieldCameraDevice, ShakeMovesOnlyTheLookAtByDrawsOfTheSharedEngine) {
  SFieldSetting s;
  s.cameraTarget = {10, 20, 30};
  s.cameraShake = -0.5f;  // the amplitude's size counts
  const std::uint32_t seed[4] = {1, 2, 3, 4};
  ostrel::seed_game_random(seed);
  // Takes the three draws SetFieldCamera is expected to make, in the order x, y, z. Seeding again
  // afterwards rewinds the engine so the call gets the same numbers; an extra or reordered draw
  // there would break the exact comparison.
  const float dx = ostrel::random_real(-0.5f, 0.5f);
  const float dy = ostrel::random_real(-0.5f, 0.5f);
  const float dz = ostrel::random_real(-0.5f, 0.5f);
  ostrel::seed_game_random(seed);
  ASSERT_EQ(SetFieldCamera(&s), S_OK);
  EXPECT_EQ(app_->lookAt, D3DXVECTOR3(10 + dx, 20 + dy, 30 + dz));
  s.cameraShake = 0;
  SetFieldCamera(&s);
  // The eye without shake is the reference for the last check, which needs no seeding because the
  // eye must not depend on the draws at all.
  const D3DXVECTOR3 still = app_->eye;
  s.cameraShake = 0.5f;
  SetFieldCamera(&s);
  EXPECT_EQ(app_->eye, still);
}

}  // namespace
