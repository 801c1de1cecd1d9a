/*
 * Joins the btDeviltry rows open at a count with their skills, then derives a ratio per skill
 * group. Slots of skills with bit 0x20 set take no part in the sort, the largest group or the
 * ratios, and end up behind the sorted ones.
 */
#include "data/deviltry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::info {

std::unique_ptr<deviltry_table_t> deviltry_table(std::uint32_t count) {
  auto table = std::make_unique<deviltry_table_t>();
  std::vector<slot_ref_t> secondary;
  std::map<std::int32_t, std::int32_t> cumulative;
  std::int32_t c = 0;
  auto& rows = fld_t<deviltryinf_t>::instance();
  auto& skills = fld_t<skillinf_t>::instance();
  const deviltryinf_t* last = rows.end();
  for (const deviltryinf_t* row = rows.begin(); row != last; ++row) {
    // Compared unsigned, so a negative min_count counts as a very large one.
    if (static_cast<std::uint32_t>(row->min_count) > count) continue;
    const skillinf_t* skill = skills.find(row->skill_id);
    if (!skill) continue;
    if (row->slot_marker != 0) {
      // The slot is filled in once, in place: the records live in the
      // table's own writable image, and later builds find it done.
      auto* writable = const_cast<deviltryinf_t*>(row);
      writable->slot_marker = 0;
      writable->slot = {row->skill_id, 0, 32767, 1.0f};
    }
    const slot_ref_t entry{&row->slot};
    if (skill->flags80 & 0x20) {
      secondary.push_back(entry);
      continue;
    }
    table->entries.push_back(entry);
    table->max_group = std::max<std::int32_t>(table->max_group, skill->group);
    // Rises by at least one per row that gets here: steps 1, 1, 5 give 1, 2, 5.
    c = std::max<std::int32_t>(row->step, c + 1);
    auto [it, added] = cumulative.emplace(skill->group, c);
    if (!added) it->second = std::max(it->second, c);
  }
  std::int32_t g0 = 0;
  std::int32_t c0 = 0;
  for (const auto& [group, value] : cumulative) {
    // The slope since the previous group: groups 10 and 16 at values 5 and 8 give 10/5 = 2, then
    // 6/3 = 2.
    const double ratio = static_cast<double>(group - g0) / static_cast<double>(value - c0);
    // One float step up, so narrowing cannot leave the ratio below the quotient.
    table->ratios[group] = std::nextafter(static_cast<float>(ratio), std::numeric_limits<float>::infinity());
    g0 = group;
    c0 = value;
  }
  std::stable_sort(table->entries.begin(), table->entries.end(), skill_file_order_less);
  table->entries.insert(table->entries.end(), secondary.begin(), secondary.end());
  return table;
}

}  // namespace ostrel::info
