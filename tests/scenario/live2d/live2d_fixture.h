// Live2D started as the program starts it, with the test model "mira" (its
// settings, motions, expressions, pose and physics from fixtures/) below the
// data folder of fresh temp roots; shut down again after the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/crt_random.h"
#include "host/live2d/cubism_model.h"
#include "scenario/live2d/LAppLive2DManager.h"
#include "scenario/live2d/LAppModel.h"
#include "scenario/live2d/Live2DContext.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_roots.h"

namespace live2d_test {

inline constexpr const char* kMiraPath = "live2d\\mira\\mira.model3.json";

class Live2DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(test_support::source_dir) / "tests/scenario/live2d/fixtures/mira";
    const fs::path to = fs::path(roots_.root(host::fs::folder_t::data)) / "live2d/mira";
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive);
    ostrel::crt_random().seed(1);
    Live2DStartUp();
  }
  void TearDown() override { Live2DShutdown(); }

  // A model loaded from a settings path (owned by the manager once loaded).
  LAppModel* Load(const char* path = kMiraPath) {
    auto* model = new LAppModel();
    if (!model->LoadFromSettings(path, 1)) {
      delete model;
      return nullptr;
    }
    return model;
  }
  // Runs the manager for `seconds` in frames of `frame` seconds.
  static void Run(double seconds, double frame = 0.125) {
    for (double t = 0; t < seconds - 1e-9; t += frame) LAppLive2DManager::GetInstance()->UpdateAll(frame);
  }
  static float Param(LAppModel* model, const char* id) {
    auto* ids = Live2D::Cubism::Framework::CubismFramework::GetIdManager();
    return model->GetModel()->GetParameterValue(ids->GetId(id));
  }

  test_support::temp_roots_t roots_;
};

}  // namespace live2d_test
