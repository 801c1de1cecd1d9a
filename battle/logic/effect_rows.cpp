/*
 * Gathers the rows filed under a skill row's id with bit 0x800000 set, orders them by an integer
 * key, and places the skill's own row among them.
 */
#include "battle/logic/effect_rows.h"

#include <algorithm>

#include "base/stable_sort.h"
#include "battle/unit/row_bytes.h"
#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {
constexpr std::size_t order_key_offset = 20;
}

std::vector<const info::skillinf_t*> effect_rows_of(const info::skillinf_t& row) {
  const auto [first, last] = fld_t<info::skillinf_t>::instance().equal_range(row.id | 0x800000);
  std::vector<const info::skillinf_t*> rows;
  rows.reserve(static_cast<std::size_t>(last - first) + 1);
  for (const info::skillinf_t* r = first; r != last; ++r) rows.push_back(r);
  bounded_stable_sort(rows, [](const info::skillinf_t* a, const info::skillinf_t* b) {
    return row_field<std::int32_t>(a, order_key_offset) < row_field<std::int32_t>(b, order_key_offset);
  });
  // Both groups keep key order: keys 1, 2 and 3 with only 2 flagged end as 2, the skill's own row,
  // 1, 3.
  const auto split = std::stable_partition(rows.begin(), rows.end(), [](const info::skillinf_t* r) {
    return (row_field<std::uint8_t>(r, 85) & 0x20u) != 0;
  });
  rows.insert(split, &row);
  return rows;
}

}  // namespace ostrel::battle::logic
