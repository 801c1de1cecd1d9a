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

// The pictures popped over a cell: a kotodama's by its kind (bits 20 to 23
// of its id), an item's from its item class (0: image 0).
std::int32_t kotodama_image(std::int32_t kotodama_id);
std::int32_t item_image(std::int32_t alias_id);

inline constexpr std::int32_t pop_subject_effect = 686;
inline constexpr std::int32_t pop_levelup_effect = 687;
inline constexpr std::int32_t pop_gain_effect = 690;
inline constexpr std::int32_t pop_loss_effect = 691;

}  // namespace ostrel::Interface
