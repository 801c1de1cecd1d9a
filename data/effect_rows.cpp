#include "data/effect_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/stable_sort.h"
#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

// The order key (the int32 at byte 20) and the flag byte at 85 lie in the
// bytes the row struct keeps as padding or packs into a wider field.
template <class T>
T field(const info::skillinf_t* row, std::size_t offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(row) + offset, sizeof v);
  return v;
}

std::int32_t order_key(const info::skillinf_t* row) { return field<std::int32_t>(row, 20); }
bool runs_early(const info::skillinf_t* row) { return (field<std::uint8_t>(row, 85) & 0x20u) != 0; }

}  // namespace

std::vector<const info::skillinf_t*> effect_rows_of(const info::skillinf_t& row) {
  const auto [first, last] = fld_t<info::skillinf_t>::instance().equal_range(row.id | 0x800000);
  std::vector<const info::skillinf_t*> rows;
  rows.reserve(static_cast<std::size_t>(last - first) + 1);
  for (const info::skillinf_t* r = first; r != last; ++r) rows.push_back(r);
  bounded_stable_sort(rows, [](const info::skillinf_t* a, const info::skillinf_t* b) {
    return order_key(a) < order_key(b);
  });
  const auto split = std::stable_partition(rows.begin(), rows.end(), runs_early);
  rows.insert(split, &row);
  return rows;
}

}  // namespace ostrel::battle::logic
