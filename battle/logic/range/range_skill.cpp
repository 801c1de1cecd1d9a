/*
 * Turns a unit's skill slots into a single search radius. The work runs in two passes: the first
 * reads the skill rows and collects range ids with their modes, the second looks those ids up in
 * the range table and measures the offsets. A skill that covers the room or floor ends the first
 * pass at once, so its answer skips both the measuring and the final widening.
 */
#include "battle/logic/range/range_skill.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "battle/logic/range/range_table.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/btConfig.h"
#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

// Range ids that stand for the whole room or floor rather than a pattern.
bool reaches_everywhere(std::int32_t range_id) {
  switch (static_cast<std::uint32_t>(range_id)) {
    case 0x220000F0u:
    case 0x220000F5u:
    case 0x220000F6u:
    case 0x220000F7u:
    case 0x220000F8u:
    case 0x220000F9u:
    case 0x220000FAu:
    case 0x220000FCu:
      return true;
    default:
      return false;
  }
}

constexpr std::int32_t no_range = 0x22FFFFFF;

}  // namespace

std::int32_t plain_strike_mode(const info::skillinf_t* row, const unit::unit_t& unit) {
  if (!row) return 0;
  // Bit 0x04 is tested before 0x08, so a byte of 0x0C gives 0. With neither bit set, the unit's
  // type and the row's byte 84 decide.
  const std::uint8_t first = row_field<std::uint8_t>(row, 80);
  if (first & 0x04) return 0;
  if (first & 0x08) return 1;
  const bool own_attack_only = (row_field<std::uint8_t>(row, 84) & 0x80) != 0;
  const bool player = (unit.type & 0x01u) != 0;
  const bool generic_enemy = (unit.type & 0x0200u) != 0;
  return !own_attack_only && !player && !generic_enemy ? 1 : 0;
}

std::int32_t skill_range_info(const std::vector<info::slot_ref_t>& slots, const unit::unit_t& unit) {
  auto& config = data::config_t::instance();
  const std::int32_t far = config.get_int(173, 10);
  const bool hostile = (unit.type & 0xFF00u) != 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> patterns;
  for (const info::slot_ref_t& slot : slots) {
    if (!slot.slot) continue;
    const info::skillinf_t* row = fld_t<info::skillinf_t>::instance().find(slot.slot->skill_id);
    if (!row) continue;
    // This comes before the test for room-wide ids, so a hostile unit's room-wide skill without
    // the bit does not lead to the far radius.
    if (hostile && (row_field<std::uint8_t>(row, 84) & 0x20) == 0) continue;
    const std::int32_t range_id = row_field<std::int32_t>(row, 12);
    if (reaches_everywhere(range_id)) return far;
    if (range_id == no_range) continue;
    patterns.emplace_back(range_id, plain_strike_mode(row, unit));
  }
  // The near radius is the starting maximum, so it is also the result when no pattern was
  // collected or none has an offset.
  std::int32_t r = config.get_int(172, 3);
  const std::int32_t size = row_field<std::int32_t>(unit.data, 16);
  for (const auto& [range_id, mode] : patterns) {
    range_key_t key;
    key.id = range_id;
    const rangeinf_t* entry = range_offsets_by_size(key, size);
    for (const stratum::point_t& o : all_direction_offsets(entry, mode)) {
      // Offsets are small; the wide compare keeps INT_MIN from overflowing.
      const std::int64_t ax = std::llabs(static_cast<std::int64_t>(o.x));
      const std::int64_t ay = std::llabs(static_cast<std::int64_t>(o.y));
      // The larger of the two axis distances counts: with r at 3, the offset (2, -5) raises it to
      // 5. A coordinate of INT32_MIN has the distance 2147483648, which is cut to INT32_MAX before
      // it is narrowed.
      r = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::max<std::int64_t>({r, ax, ay})));
    }
  }
  if (row_field<std::uint8_t>(unit.data, 72) & 0x08) {
    const std::int64_t wide = static_cast<std::int64_t>(r) + config.get_int(174, 2);
    r = static_cast<std::int32_t>(std::clamp<std::int64_t>(wide, INT32_MIN, INT32_MAX));
  }
  return r;
}

}  // namespace ostrel::battle::logic
