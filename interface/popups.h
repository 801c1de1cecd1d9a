// The numbers popped over a unit when its HP or a value changes.
#pragma once

#include <cstdint>

namespace ostrel::Interface {

// The effect that shows a change and the whole number it shows: a loss pops
// the red number, a gain the other; no change (or NaN) pops the loss number
// only when asked to.
struct pop_number_t {
  std::int32_t effect = 0;
  std::int32_t shown = 0;
  friend bool operator==(const pop_number_t&, const pop_number_t&) = default;
};
pop_number_t pop_number(double value, bool zero_as_loss);

inline constexpr std::int32_t pop_subject_effect = 686;
inline constexpr std::int32_t pop_levelup_effect = 687;
inline constexpr std::int32_t pop_gain_effect = 690;
inline constexpr std::int32_t pop_loss_effect = 691;

}  // namespace ostrel::Interface
