// The effect services as a test sees them: each call goes to the test's
// function for it when one is set, else it does nothing (the neutral body).
#pragma once

#include <functional>

#include "core/has_3d_services.h"
#include "tests/support/installed_double.h"

namespace ostrel::test {

class effect_services_double_t : public ostrel::core::has_3d_services_t {
 public:
  // The installed double, installed now when another service answers.
  static effect_services_double_t& get() {
    return installed_double<effect_services_double_t>(ostrel::core::has_3d_services_slot());
  }

  void UpdateEffectsFwd(double dt) override {
    if (on_update) on_update(dt);
  }
  void UpdateEffectCamera() override {
    if (on_camera) on_camera();
  }
  void DrawEffectLayer(int layer) override {
    if (on_layer) on_layer(layer);
  }

  std::function<void(double)> on_update;
  std::function<void()> on_camera;
  std::function<void(int)> on_layer;
};

}  // namespace ostrel::test
