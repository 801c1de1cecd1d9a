#include "battle/logic/condition_changes.h"

#include <algorithm>
#include <array>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/logic/use_orders.h"
#include "battle/unit/unit.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

struct end_row_t {
  std::int32_t condition;
  std::int32_t text;
  CL_TIMING timing;
  bool flag;
};

// The end lines by condition id (sorted), btText group 2.
constexpr std::array<end_row_t, 25> end_rows{{
    {0x24000001, 40, 0, false},  {0x24000002, 43, 0, false},  {0x24000003, 46, 0, false},
    {0x24000004, 49, 0, true},   {0x24000005, 52, 0, false},  {0x24000006, 55, 0, false},
    {0x24000007, 200, 0, false}, {0x24000008, 58, 0, false},  {0x24000009, 58, 0, false},
    {0x2400000a, 66, 0, false},  {0x2400000b, 66, 0, false},  {0x2400000c, 69, 0, false},
    {0x2400000d, 69, 0, false},  {0x2400000e, 72, 0, false},  {0x2400000f, 72, 0, false},
    {0x24000010, 81, 0, false},  {0x24000011, 92, 0, false},  {0x24000015, 63, 2, false},
    {0x24000017, 66, 0, false},  {0x2400001a, 222, 0, false}, {0x2400001b, 84, 0, false},
    {0x2400001f, 244, 0, false}, {0x24000021, 247, 0, false}, {0x24000022, 95, 0, false},
    {0x24000023, 283, 0, false},
}};
static_assert(std::is_sorted(end_rows.begin(), end_rows.end(),
                             [](const end_row_t& a, const end_row_t& b) { return a.condition < b.condition; }));

}  // namespace

end_message_t condition_end_message(const unit::unit_t& unit, std::int32_t condition_id, std::int32_t variant) {
  const auto row = std::lower_bound(end_rows.begin(), end_rows.end(), condition_id,
                                    [](const end_row_t& r, std::int32_t id) { return r.condition < id; });
  if (row == end_rows.end() || row->condition != condition_id) return {};
  const std::int32_t id = condition_id == 0x24000007 ? row->text + (variant & 0xFF) : row->text;
  text_args_t text(id, 0);
  unit::colored_name(text, unit);
  return {text.to_narrow(), row->timing, row->flag};
}

void push_timed_log(act::action_t& order, CL_TIMING default_timing, const std::string& text, CL_TIMING timing) {
  if (timing == 0) timing = default_timing;
  if (timing == cl_timing_none || text.empty()) return;
  if (timing == -4) {
    // Point 0 carries the show-log serial current now.
    order.suborders.push_back(
        std::make_unique<act::show_log_t<0>>(basic_string_t(std::string_view(text)), std::weak_ptr<void>(), 0));
    return;
  }
  // -3 to 4 are the motion's timing points 1 to 8; anything else point 4.
  const std::int32_t point = timing >= -3 && timing <= 4 ? timing + 4 : 4;
  push_show_log_at(order, text, point);
}

}  // namespace ostrel::battle::logic
