// Resets the effect system's program-wide state and the shared random engine
// (to 1, 2, 3, 4) around each effect test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "base/random.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_request.h"
#include "effect/kit/enchant.h"
#include "effect/kit/rising_aura.h"
#include "platform/d3d/d3d_application.h"

namespace effect_test {

inline void ResetEffectState() {
  DestroyAllEffects();
  EffectFrameTime = 0;
  EffectUpdateMask = 0xFFFFFFFF;
  EffectDrawLayer = 16;
  EffectDrawMask = 0xFFFFFFFF;
  EffectSpawnGroup2 = 0;
  EffectVolume = 100;
  GetEffectCamera() = EffectCamera{};
  ostrel::game_random = ostrel::xorshift128_t{1, 2, 3, 4};
  // The colour cycles run on across users for the whole program; each test
  // starts them afresh.
  ResetEnchantColorCycle();
  ResetUpperPalettes();
}

// A 256 x 128 view whose effects' camera looks at the origin from
// `distance` units down -z: a unit at the origin is 1024 / distance pixels.
inline void LookAtTheOrigin(D3DApplication& app, float distance) {
  D3DVIEWPORT9 vp{0, 0, 256, 128, 0.0f, 1.0f};
  app.SetViewport(&vp);
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 2 * std::atan(1.0f / 16), 2.0f, 1.0f, 1000.0f);
  app.SetTransform(D3DTS_PROJECTION, &projection);
  const D3DXVECTOR3 eye(0, 0, -distance), at(0, 0, 0), up(0, 1, 0);
  app.SetLookAt(&eye, &at, &up);
  UpdateEffectCamera();
}

// Asks for a number at a position and scale, the rest of the request zero.
inline CEffect* RequestEffect(int id, const D3DXVECTOR3& position, float scale) {
  EffectRequest request;
  request.id = id;
  request.position = position;
  request.scale = scale;
  return CreateEffectById(request);
}

// The last effect of the class in the table, or null.
template <class T>
T* LastEffectOf() {
  T* found = nullptr;
  for (CEffect* e : EffectTable.slots)
    if (auto* t = dynamic_cast<T*>(e)) found = t;
  return found;
}

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_random_ = ostrel::game_random;
    ResetEffectState();
  }
  void TearDown() override {
    ResetEffectState();
    ostrel::game_random = saved_random_;
  }

 private:
  ostrel::xorshift128_t saved_random_{};
};

// An effect that records its steps and draws and lives a given number of updates.
class RecordingEffect : public CEffect {
 public:
  RecordingEffect(int layer, std::uint32_t mask, double time, int kind, int lives = 1000)
      : CEffect(layer, mask, 1, time, kind), lives_(lives) {}
  bool Update(double dt) override {
    steps.push_back(dt);
    return --lives_ > 0;
  }
  bool Draw() override {
    ++draws;
    return true;
  }
  std::vector<double> steps;
  int draws = 0;

 private:
  int lives_;
};

}  // namespace effect_test

#include "platform/d3d/d3d_application.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace effect_test {

// The effect state reset around a null device of 1280 x 720 whose camera
// maps world (x, y) straight to clip space (identity view and projection).
class EffectDeviceTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    saved_random_ = ostrel::game_random;
    ResetEffectState();
    d3d_test::DeviceTest::SetUp();
    D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
    app_->SetViewport(&vp);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    app_->SetTransform(D3DTS_VIEW, &identity);
    app_->SetTransform(D3DTS_PROJECTION, &identity);
    app_->SetTransform(D3DTS_WORLD, &identity);
  }
  void TearDown() override {
    ResetEffectState();
    ostrel::game_random = saved_random_;
    d3d_test::DeviceTest::TearDown();
  }

 private:
  ostrel::xorshift128_t saved_random_{};
};

}  // namespace effect_test
