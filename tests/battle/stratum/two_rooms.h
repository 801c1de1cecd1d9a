// The floor of the two-room trace (two 1 x 1 rooms side by side, columns and
// rows of 7 tiles), which the generator's tests trace draw by draw and the
// data tool's tests print.
#pragma once

namespace stratum_test {

inline constexpr const char* two_rooms_picture =
    "################\n"
    "################\n"
    "##111#####222###\n"
    "##111.....222###\n"
    "##111#####222###\n"
    "################\n"
    "################\n"
    "################\n";

}  // namespace stratum_test
