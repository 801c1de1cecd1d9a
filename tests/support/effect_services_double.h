// The effect services as a test sees them: each call is written in the
// journal, and nothing else is done (the neutral body).
#pragma once

#include <string>
#include <vector>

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
    calls.push_back("update");
    steps.push_back(dt);
  }
  void UpdateEffectCamera() override { calls.push_back("camera"); }
  void DrawEffectLayer(int layer) override { calls.push_back("layer " + std::to_string(layer)); }

  std::vector<std::string> calls;  // "update", "camera", "layer N", in order
  std::vector<double> steps;       // each update's time step
};

}  // namespace ostrel::test
