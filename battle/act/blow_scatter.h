// What a use does to units and items beyond the plain hit: one unit blown
// away from the user, several units thrown out from one point, and the item
// images that pop over the user. Each places its commands on the stage's
// second timeline and changes nothing of the order.
#pragma once

#include <cstdint>
#include <span>

#include "battle/act/participants.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle::act {

struct blow_record_t;
struct scatter_record_t;

// How much taller an actor is drawn while it flies from `from` to `to`:
// 1.125 along the x axis up to 1.5 along the y axis.
float flight_scale(float x0, float y0, float x1, float y1);

void play_blow(const blow_record_t& blow, Interface::implement_t& facade, stage_t& stage, const timing_t& timing,
               std::uint64_t log_key);
void play_scatter(const scatter_record_t& scatter, Interface::implement_t& facade, stage_t& stage,
                  const timing_t& timing, std::uint64_t log_key);
// The items pop 0.5 s apart over the top-left cell of `user_area`, from
// 0.2 s (0.35 s when late) after the second timeline's origin.
void play_item_pops(std::span<const std::int32_t> items, Interface::implement_t& facade, stage_t& stage,
                    const area_t& user_area, bool late);

}  // namespace ostrel::battle::act
