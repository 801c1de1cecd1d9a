// The orbit camera: its eye from target, angles and distance and back, its
// mode, and its mirror of the field definition's camera.
#include "field/objects/camera_object.h"

#include <gtest/gtest.h>

#include "field/field_definition.h"

namespace {

using pashen::CCameraObj;

constexpr float kCameraPi = 3.1415927f;

// Compares by component with a tolerance, since the eye goes through sines and cosines and back
// and does not return to the exact bits.
void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Update writes to the global g_FieldSetting and CreateCamera appends to the shared scene list.
// The fixture puts the first back and empties the second, so no test sees another's camera.
class CameraObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = g_FieldSetting; }
  void TearDown() override {
    g_FieldSetting = saved_;
    pashen::SceneObjects().clear();
  }
  SFieldSetting saved_;
};

// The eye is the target minus the view direction times the distance. At azimuth 0 the view runs
// along +z, which puts the eye at z = -80; at a quarter turn it runs along +x, so from target (1,
// 2, 3) at distance 10 the eye is (-9, 2, 3).
TEST_F(CameraObjectTest, TheEyeOrbitsTheTarget) {
  const struct {
    const char* name;
    D3DXVECTOR3 target;
    float azimuth, elevation, distance;
    D3DXVECTOR3 eye;
  } cases[] = {
      {"level, looking north", {0, 0, 0}, 0, 0, 80, {0, 0, -80}},
      {"from straight above", {0, 0, 0}, 0, kCameraPi / 2, 80, {0, 80, 0}},
      {"looking east, from a moved target", {1, 2, 3}, kCameraPi / 2, 0, 10, {-9, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCameraObj camera;
    camera.SetTarget(c.target);
    camera.SetRotationYawPitchRoll(c.azimuth, c.elevation, 0);
    camera.SetDistance(c.distance);
    ExpectNear(c.eye, camera.GetEyePosition());
    // The object's general position is the eye and not the target, so code that handles it as a
    // plain scene object moves the eye.
    ExpectNear(c.eye, camera.GetPosition());
  }
}

TEST_F(CameraObjectTest, SettingTheEyeFindsDistanceAndAngles) {
  CCameraObj camera;
  camera.SetEyePosition(D3DXVECTOR3(0, 0, -80));
  EXPECT_FLOAT_EQ(80.0f, camera.GetDistance());
  EXPECT_FLOAT_EQ(0.0f, camera.GetElevation());
  EXPECT_FLOAT_EQ(0.0f, camera.GetAzimuth());
  // Round trips, the position setters included.
  camera.SetTarget(1, 2, 3);
  // Seen from the target this eye lies at (29, 38, -53), so all three parts go through distance
  // and angles and a swapped axis or sign would show.
  const D3DXVECTOR3 eye(30, 40, -50);
  camera.SetPosition(eye);
  ExpectNear(eye, camera.GetEyePosition());
  ExpectNear(D3DXVECTOR3(1, 2, 3), camera.GetTarget());
  // An eye on the target keeps the angles.
  camera.SetEyePosition(camera.GetTarget());
  EXPECT_FLOAT_EQ(0.0f, camera.GetDistance());
  EXPECT_TRUE(std::isfinite(camera.GetAzimuth()));
}

TEST_F(CameraObjectTest, ModeIsTheTagItFollows) {
  auto camera = pashen::CreateCamera();
  EXPECT_EQ(camera, pashen::SceneObjects().back());
  EXPECT_EQ(pashen::kCameraObjectKind, camera->GetDesc().kind);
  EXPECT_EQ(0, camera->GetMode());
  camera->SetMode(pashen::kTagPlayer);
  EXPECT_EQ(-10, camera->GetMode());
  // The mode has no store of its own: it is user value 0 of the object, so writing either one
  // changes the other.
  EXPECT_EQ(-10, camera->GetUserValue(0));
}

TEST_F(CameraObjectTest, UpdateEasesTheFieldCameraAndSnapsAtSpeedsOfOneOrLess) {
  const struct {
    const char* name;
    float speed;
    bool snaps;
  } cases[] = {{"speed 1", 1.0f, true}, {"speed 0.5", 0.5f, true}, {"speed 8", 8.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each row, because Update of the row before has moved these values.
    g_FieldSetting.cameraTarget = {0, 0, 0};
    g_FieldSetting.azimuth = 0;
    g_FieldSetting.elevation = 0.5f;
    g_FieldSetting.distance = 100;
    CCameraObj camera;
    camera.SetTarget(10, 0, 0);
    camera.SetTargetOffset(0, 2, 0);
    camera.SetRotationYawPitchRoll(1, 0.7f, 0);
    camera.SetDistance(60);
    camera.SetFollowSpeeds(c.speed, c.speed, c.speed, c.speed);
    camera.Update(1.0 / 60);
    // Snapping means the exact value is reached in one step, so equality is compared with the
    // flag: at speed 8 the values must still differ. The y below is the target's 0 plus the
    // offset's 2.
    EXPECT_EQ(c.snaps, g_FieldSetting.cameraTarget.x == 10.0f);
    EXPECT_EQ(c.snaps, g_FieldSetting.cameraTarget.y == 2.0f);
    EXPECT_EQ(c.snaps, g_FieldSetting.azimuth == 1.0f);
    EXPECT_EQ(c.snaps, g_FieldSetting.distance == 60.0f);
    // Four follow speeds are spread over the field's six slots, so slot 1, which ResetToField
    // passes over, is filled as well.
    EXPECT_EQ(c.speed, g_FieldSetting.cameraSpeed[1]);
    EXPECT_EQ(c.speed, g_FieldSetting.cameraSpeed[5]);
  }
  // An inactive camera leaves the field alone.
  CCameraObj still;
  // Clearing all flags also clears the one that makes the object active.
  still.SetFlags(0);
  still.SetDistance(5);
  still.Update(1.0);
  EXPECT_NE(5.0f, g_FieldSetting.distance);
}

TEST_F(CameraObjectTest, MirrorsTheFieldCamera) {
  g_FieldSetting.cameraTarget = {1, 2, 3};
  g_FieldSetting.azimuth = 0.5f;
  g_FieldSetting.elevation = 0.25f;
  g_FieldSetting.distance = 90;
  const float speeds[6] = {2, 3, 4, 5, 6, 7};
  std::copy(speeds, speeds + 6, g_FieldSetting.cameraSpeed);
  CCameraObj camera;
  camera.ResetToField();
  ExpectNear(D3DXVECTOR3(1, 2, 3), camera.GetTarget());
  EXPECT_EQ(0.5f, camera.GetAzimuth());
  EXPECT_EQ(0.25f, camera.GetElevation());
  EXPECT_EQ(90.0f, camera.GetDistance());
  // The six speeds are all different to show which are read: the first comes from slot 0 and the
  // other three from slots 3, 4 and 5.
  EXPECT_EQ(D3DXVECTOR4(2, 5, 6, 7), camera.GetFollowSpeeds());

  camera.CaptureSettings();
  g_FieldSetting.azimuth = 2;
  camera.ResetToField();
  EXPECT_EQ(2.0f, camera.GetAzimuth());
  // The captured values belong to the camera, so the azimuth of 2 taken from the field in between
  // does not touch them.
  camera.RestoreSettings();
  EXPECT_EQ(0.5f, camera.GetAzimuth());
  EXPECT_EQ(90.0f, camera.GetDistance());
  EXPECT_EQ(D3DXVECTOR4(2, 5, 6, 7), camera.GetFollowSpeeds());
}

TEST_F(CameraObjectTest, APositionKeyMovesTheEye) {
  CCameraObj camera;
  camera.SetEyePosition(0, 0, -80);
  ASSERT_TRUE(camera.AddKey(pashen::ObjectKeyTarget::kPosition, D3DXVECTOR4(0, 80, 0, 0), 0, 1));
  camera.AnimateKeys(1);
  // The key has run its full length here. It moves the camera through the position setter, which
  // works out the angles anew, so the elevation follows to a quarter turn.
  ExpectNear(D3DXVECTOR3(0, 80, 0), camera.GetEyePosition());
  EXPECT_NEAR(kCameraPi / 2, camera.GetElevation(), 1e-5f);
}

}  // namespace
