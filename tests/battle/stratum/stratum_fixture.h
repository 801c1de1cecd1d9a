// What the floor tests share: a fixture that puts back every program-wide
// value a floor touches (the shared engine, the grid size, the loaded
// tables), and the engine written independently to trace draws against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "base/random.h"
#include "battle/stratum/grid.h"
#include "data/fld.h"
#include "tests/support/xorshift128_reference.h"

namespace stratum_test {

class floor_state_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_random_ = ostrel::game_random;
    saved_size_[0] = ostrel::stratum::grid_width;
    saved_size_[1] = ostrel::stratum::grid_height;
    saved_size_[2] = ostrel::stratum::grid_count;
  }
  void TearDown() override {
    ostrel::game_random = saved_random_;
    ostrel::stratum::grid_width = saved_size_[0];
    ostrel::stratum::grid_height = saved_size_[1];
    ostrel::stratum::grid_count = saved_size_[2];
    ostrel::fld_base_t::unload_all();
  }

 private:
  ostrel::xorshift128_t saved_random_{};
  std::uint32_t saved_size_[3] = {};
};

using reference_engine_t = test_support::xorshift128_reference_t;

}  // namespace stratum_test
