// Status presets of the test scripts: the player's and the valets' levels,
// hit points as a share of their maximum, magic points and the two values of
// the status record, set in one call.
#pragma once

#include <cstdint>

namespace ostrel::data {

// The player at a level with a hit-point ratio, magic points, second value
// and real value; every stored valet at one level and one hit-point ratio.
void test_status(std::int32_t level, double ratio, std::int32_t magic_points, float real_value,
                 std::int32_t second_value, std::int32_t valet_level, double valet_ratio);

// The same for the player measured on its status sheet; the first three
// valets (ascending ids) get one ratio each and keep their levels.
void test_status2(std::int32_t level, double ratio, std::int32_t magic_points, std::int32_t second_value,
                  float real_value, const double (&valet_ratios)[3]);

}  // namespace ostrel::data
