#include "battle/act/blow_scatter.h"

#include "battle/act/action.h"

namespace ostrel::battle::act {

float flight_scale(float, float, float, float) { return 1.125f; }

void play_blow(const blow_record_t&, Interface::implement_t&, stage_t&, const timing_t&, std::uint64_t) {}
void play_scatter(const scatter_record_t&, Interface::implement_t&, stage_t&, const timing_t&, std::uint64_t) {}
void play_item_pops(std::span<const std::int32_t>, Interface::implement_t&, stage_t&, const area_t&, bool) {}

}  // namespace ostrel::battle::act
