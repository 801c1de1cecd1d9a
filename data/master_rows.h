// The master rows the stored forms of the game data look up while decoding:
// an item's or a valet's unit row, a condition's passive and condition rows.
#pragma once

#include <cstdint>

#include "data/data_fwd.h"

namespace ostrel::data {

// The btUnit row of an id, or null.
const info::unitinf_t* find_unit_row(std::int32_t id);
// The first btPassive row of the owner id with that variant, or null.
const info::passiveinf_t* find_passive_row(std::int32_t owner, std::int32_t variant);
// The passive kind of a row; 0 for null.
std::int32_t passive_kind_of(const info::passiveinf_t* row);
// The btCondition row of an id, or null.
const info::conditioninf_t* find_condition_row(std::int32_t id);
// The unit row's mark of a unit without youriki (bit 10 of its flags word);
// 0 for null.
std::uint8_t no_youriki_mark(const info::unitinf_t* row);

}  // namespace ostrel::data

namespace ostrel::data {

// A balance constant read as an integer, or the default.
std::int32_t config_int(std::int32_t id, std::int32_t fallback);

}  // namespace ostrel::data
