// Reading the parameters of an effect row and the master row of an item,
// as the item, knowledge and loss effects do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/unit/row_bytes.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_rows.h"

namespace ostrel::battle::logic {

// Integer parameter n (0 to 4) and real parameter n (0 to 2) of a row.
inline std::int32_t row_param(const info::skillinf_t& row, std::size_t n) {
  return row_field<std::int32_t>(&row, 32 + 4 * n);
}
inline float row_real(const info::skillinf_t& row, std::size_t n) { return row_field<float>(&row, 52 + 4 * n); }

// The item's master row: the one it carries, else the one of its id.
inline const info::unitinf_t* item_row_of(const data::item_t& item) {
  return item.master ? item.master : data::find_unit_row(item.id);
}

}  // namespace ostrel::battle::logic
