/*
 * Checks the camera state that effects share: the snapshot of viewport, matrices and fog that
 * UpdateEffectCamera() takes, the fog factor, and the key-framed path that can steer the renderer.
 * Snapshot and path are handed out by reference, so a test keeps one reference and sees later
 * updates through it. The path moves the renderer's camera only while it has a user.
 */
#include "effect/effect_camera.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/effect/effect_fixture.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

// Direct3D 9 takes float render states as their raw bits in a DWORD; a cast would turn 10.0f into
// the integer 10.
DWORD float_bits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

TEST_F(EffectDeviceTest, SnapshotOfViewportAndCamera) {
  D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
  app_->SetViewport(&vp);
  const D3DXVECTOR3 eye(0, 10, -10), at(0, 0, 0), up(0, 1, 0);
  app_->SetCamera(&eye, &at, &up);
  app_->SetPerspective(1.0f, 16.0f / 9.0f, 1.0f, 100.0f);
  UpdateEffectCamera();
  const EffectCamera& c = GetEffectCamera();
  EXPECT_EQ(640.0f, c.half_width);
  EXPECT_EQ(360.0f, c.half_height);
  EXPECT_EQ(1.0f, c.offset_x);
  EXPECT_EQ(1.0f, c.offset_y);
  EXPECT_EQ(1, c.changed[0]);
  EXPECT_NEAR(std::sqrt(200.0f), c.distance, 1e-4f);
  EXPECT_NEAR(0.0f, c.yaw, 1e-6f);
  EXPECT_NEAR(static_cast<float>(kEffectPi / 4), c.pitch, 1e-5f);
  EXPECT_NEAR(std::sqrt(0.5f), c.right.x, 1e-5f);  // up x forward, not normalised
  EXPECT_NEAR(app_->projection._11 * 640.0f, c.pixels_per_unit, 1e-3f);
  D3DXMATRIX expected;
  D3DXMatrixMultiply(&expected, &app_->view, &app_->projection);
  EXPECT_EQ(0, std::memcmp(&expected, &c.view_projection, sizeof expected));
  ClearEffectCameraChanged();
  EXPECT_EQ(0, c.changed[0]);
}

TEST_F(EffectDeviceTest, AViewportOffsetMovesTheScreenOrigin) {
  D3DVIEWPORT9 vp{640, 0, 640, 720, 0.0f, 1.0f};
  app_->SetViewport(&vp);
  UpdateEffectCamera();
  EXPECT_EQ(320.0f, GetEffectCamera().half_width);
  // The offset is the viewport's centre measured in half widths: (640 + 320) / 320 = 3.
  EXPECT_EQ(3.0f, GetEffectCamera().offset_x);
  D3DVIEWPORT9 empty{0, 0, 0, 0, 0.0f, 1.0f};
  app_->SetViewport(&empty);
  UpdateEffectCamera();
  EXPECT_EQ(0.0f, GetEffectCamera().offset_x);  // no extent: no NaN
}

TEST_F(EffectDeviceTest, FogIsReadFromTheDevice) {
  device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device()->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  device()->SetRenderState(D3DRS_FOGSTART, float_bits(10.0f));
  device()->SetRenderState(D3DRS_FOGEND, float_bits(50.0f));
  UpdateEffectCamera();
  const EffectFog& fog = GetEffectCamera().fog;
  EXPECT_EQ(1, fog.enabled);
  EXPECT_EQ(3, fog.mode);
  EXPECT_EQ(10.0f, fog.density_or_start);
  EXPECT_EQ(50.0f, fog.end);
  // With range fog on, the vertex mode counts instead of the table mode, and an exponential mode
  // fills the shared field with the density, so 0.5 replaces the start of 10.
  device()->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  device()->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
  device()->SetRenderState(D3DRS_FOGDENSITY, float_bits(0.5f));
  UpdateEffectCamera();
  EXPECT_EQ(1, fog.mode);
  EXPECT_EQ(0.5f, fog.density_or_start);
}

TEST(EffectFogFactorTable, ModesAndClamps) {
  struct Case {
    const char* name;
    EffectFog fog;
    float w;
    std::uint32_t expected;
  };
  // The factor replaces the top byte and is cut, not rounded: (50 - 30) / (50 - 10) * 255 = 127.5
  // gives 127, and exp(-1) * 255 = 93.8 gives 93. When start equals end it is 0. With fog off or
  // an unknown mode the colour keeps its own top byte, 0xAB.
  const Case cases[] = {
      {"linear middle", {1, 3, 10, 50}, 30, 127u << 24 | 0x123456},
      {"linear before start", {1, 3, 10, 50}, 0, 255u << 24 | 0x123456},
      {"linear beyond end", {1, 3, 10, 50}, 80, 0x123456},
      {"linear without extent", {1, 3, 10, 10}, 5, 0x123456},
      {"exponential at 0", {1, 1, 0.5f, 0}, 0, 255u << 24 | 0x123456},
      {"exponential squared", {1, 2, 1.0f, 0}, 1, 93u << 24 | 0x123456},
      {"fog off", {0, 3, 10, 50}, 30, 0xAB123456},
      {"unknown mode", {1, 7, 10, 50}, 30, 0xAB123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, EffectFogFactor(c.fog, c.w, 0xAB123456));
  }
}

TEST_F(EffectTest, CameraKeysInterpolateByTheirTimes) {
  CameraAnimation& a = GetCameraAnimation();
  CameraKey k0{}, k1{}, k2{};
  k0[12] = 0;
  k1[12] = 10;
  k2[12] = 30;
  a.keys = {k0, k1, k2};
  a.key_times = {0, 0.5, 1};
  a.span = 1;
  a.Interpolate(0.75);
  EXPECT_FLOAT_EQ(20, a.current[12]);
  a.Interpolate(0.25);
  EXPECT_FLOAT_EQ(5, a.current[12]);
  a.Interpolate(1.0);
  EXPECT_FLOAT_EQ(30, a.current[12]);
  a.span = 0;  // the last key
  a.Interpolate(0.25);
  EXPECT_FLOAT_EQ(30, a.current[12]);

  // Playback turns elapsed time into a share of the duration: 1.5 of 2 is 0.75, halfway between
  // the keys 10 and 30. Reaching the end sets the duration to 0.
  a.span = 1;
  a.duration = 2;
  a.elapsed = 0;
  AdvanceCameraAnimation(1.5);
  EXPECT_FLOAT_EQ(20, a.current[12]);
  EXPECT_EQ(2, a.duration);
  AdvanceCameraAnimation(0.5);
  EXPECT_EQ(0, a.duration);
}

TEST_F(EffectDeviceTest, TheAnimationDrivesTheRendererWhileItHasUsers) {
  CameraAnimation& a = GetCameraAnimation();
  CameraKey key{};
  key[0] = 1;  // target (1, 0, 0)
  key[7] = 1;  // up y
  key[12] = 10;
  a.keys = {key};
  a.key_times = {0};
  // The pose is set by hand because nothing here calls Interpolate() to derive it from the keys.
  a.current = key;
  ApplyCameraAnimation();  // no users yet: nothing
  EXPECT_NE(-10.0f, app_->eye.z);
  a.AddUser();
  ApplyCameraAnimation();
  EXPECT_NEAR(1.0f, app_->eye.x, 1e-5f);
  // Key value 12 is the distance, so the eye stands 10 behind the target on z.
  EXPECT_NEAR(-10.0f, app_->eye.z, 1e-5f);
  EXPECT_EQ(1.0f, app_->lookAt.x);
  EXPECT_NEAR(10.0f, GetEffectCamera().distance, 1e-5f);
  // This was the last user, and the keys go with it.
  a.RemoveUser();
  EXPECT_TRUE(a.keys.empty());
  EXPECT_TRUE(a.key_times.empty());
}

}  // namespace
