// What the effects that move, swap, combine, call and sacrifice units read in
// the same way: an effect row's parameters, the unaffected and heavy flags of
// a unit's row, the direction between two areas, a step between cells,
// whether a unit still stands, a unit's sorted condition ids, a log line at a
// timing point of the use's order, and the release of the token what the use
// made waits on.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/conditions.h"
#include "data/info_records.h"
#include "data/text_args.h"

namespace ostrel::battle::logic::effect_common {

// Integer parameter n (0 to 4) and real parameter n (0 to 3; NaN reads as
// unset) of an effect row.
inline std::int32_t param(const info::skillinf_t& row, int n) { return row_field<std::int32_t>(&row, 32 + 4 * n); }
inline float real(const info::skillinf_t& row, int n, float unset) {
  const float v = row_field<float>(&row, 52 + 4 * n);
  return std::isnan(v) ? unset : v;
}

// The row's unaffected flag (byte 0x46 bit 1): the unit takes no part in
// effects; and its heavy flag (bit 5), which also lets it cry out.
inline bool unaffected(const unit::unit_t& u) { return (row_field<std::uint8_t>(u.data, 0x46) & 0x02u) != 0; }
inline bool heavy(const unit::unit_t& u) { return (row_field<std::uint8_t>(u.data, 0x46) & 0x20u) != 0; }

// The direction from the centre of one area to the centre of another, -1
// when they coincide.
inline std::int32_t direction_between(const stratum::rect_t& from, const stratum::rect_t& to) {
  const stratum::float_point_t a = stratum::rect_centre(from);
  const stratum::float_point_t b = stratum::rect_centre(to);
  return stratum::angle_dir(stratum::dir_angle(b.x - a.x, b.y - a.y));
}

// The cell one step of the offset away.
inline stratum::point_t cell_step(stratum::point_t p, stratum::point_t d) { return {p.x + d.x, p.y + d.y}; }
// A unit still on its feet: 1 HP or more.
inline bool standing(const unit::unit_t& u) { return u.hp() >= 1.0; }

inline std::int32_t wrap8(std::int32_t d) { return ((d % 8) + 8) % 8; }
inline std::int32_t chebyshev(stratum::point_t a, stratum::point_t b) {
  return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

inline std::vector<std::int32_t> condition_ids_of(const unit::unit_t& u) {
  std::vector<std::int32_t> ids;
  if (const data::condition_list_t* list = u.conditions())
    for (const auto& [kind, entry] : *list) ids.push_back(entry.id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

template <int N>
void add_line(act::action_t& order, const text_args_t& text) {
  order.suborders.push_back(
      std::make_unique<act::show_log_t<N>>(basic_string_t(text.to_narrow()), std::weak_ptr<void>{}, N));
}

inline text_args_t named_line(std::int32_t id, const unit::unit_t& u) {
  text_args_t text(id, 0);
  unit::colored_name(text, u);
  return text;
}

// What waits on the token (the traps a use lays, the units a spawn makes) is
// shown once the order lets go of it, at the end of its sub-orders.
inline void release_token(act::action_t& order, std::shared_ptr<std::int32_t> token) {
  order.suborders.push_back(std::make_unique<act::discard_object_t>(4, std::move(token)));
}

}  // namespace ostrel::battle::logic::effect_common
