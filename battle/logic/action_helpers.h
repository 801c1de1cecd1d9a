// Small helpers the effect classes share: the dungeon record, distances
// between unit areas and points, weighted draws and shuffles over the rules'
// engines, and what the effect rows of several families read and write alike
// (a record's parameters, the unaffected flag, a unit's own passives, the log
// lines that name a unit).
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/xorshift.h"

#include "data/data_fwd.h"
#include "data/passives.h"

namespace ostrel::data {
struct dungeon_record_t;
}

namespace ostrel::battle::logic {

// The dungeon record of the running game, for writing.
data::dungeon_record_t& dungeon();

// Chebyshev distance between two unit areas: between two one-cell areas the
// larger axis distance; from a one-cell area to a larger one the distance to
// its nearest corner; between two larger ones the least of the four corners
// of the first to the second.
std::int32_t area_distance(const stratum::rect_t& a, const stratum::rect_t& b);
// The same measured in steps along the axes.
std::int32_t area_sum_distance(const stratum::rect_t& a, const stratum::rect_t& b);
std::int32_t point_distance(stratum::point_t a, stratum::point_t b);

template <class V>
double weight_sum(std::span<const Xorshift::weighted_entry_t<V>> list) {
  double total = 0.0;
  for (const auto& e : list) total += e.weight;
  return total;
}

// A draw in [0, 1) scaled by the total, walked down the list: the first
// entry whose weight exceeds what is left of the draw (an entry of weight 0
// is never picked), the last entry when the walk runs off the end (a total
// of 0 or rounding). An empty list gives null without a draw.
template <class V>
const V* weighted_pick(Xorshift::xorshift_t<64>& engine, std::span<const Xorshift::weighted_entry_t<V>> list,
                       double total) {
  if (list.empty()) return nullptr;
  double rest = engine.canonical() * total;
  for (const auto& e : list) {
    if (e.weight > rest) return &e.value;
    rest -= e.weight;
  }
  return &list.back().value;
}

// The same over a dungeon record's 32-bit engine: the first entry whose
// weight is at least what is left; the last one past the end.
template <class V>
const V* pick_weighted_entry(Xorshift::xorshift_t<32>& engine, std::span<const Xorshift::weighted_entry_t<V>> list,
                             double total) {
  if (list.empty()) return nullptr;
  double rest = engine.canonical() * total;
  for (const auto& e : list) {
    if (e.weight >= rest) return &e.value;
    rest -= e.weight;
  }
  return &list.back().value;
}

// Fisher-Yates from the second element: element i changes place with a
// uniform j in [0, i] (drawn by rejection); fewer than two elements draw
// nothing.
template <class Engine, class T>
void shuffle_from_second(Engine& engine, std::span<T> items) {
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::uint32_t j = 0;
    if constexpr (Engine::draw_max == 0x7FFFFFFFu)
      j = Xorshift::uniform_index32(engine, static_cast<std::uint32_t>(i + 1));
    else
      j = Xorshift::uniform_index64(engine, static_cast<std::uint32_t>(i + 1));
    if (j != i) std::swap(items[i], items[j]);
  }
}

// Two ids stand in a relation when they differ.
inline bool ids_differ(std::int32_t a, std::int32_t b) { return a != b; }

// ---- what the effect rows share ----

// Parameter n (0 to 4) and real n (0 to 2) of the record's block.
std::int32_t record_param(const info::skillinf_t& record, int n);
float record_real(const info::skillinf_t& record, int n);
// A unit the effects leave alone (unit row byte 0x46 bit 1).
bool is_unaffected(const unit::unit_t& unit);
// Gives the unit the passive map as its own, in the table it answers now
// and as the table it keeps.
void replace_own_passives(unit::unit_t& unit, const data::passive_map_t& table);
// The battle message with the unit's coloured name, logged at the timing
// point (4 unless given); with `num` its absolute value in <num> and the
// plain colour in <col>.
void log_unit_line(act::action_t* order, std::int32_t id, const unit::unit_t& unit, std::int32_t timing = 4);
void log_unit_amount(act::action_t* order, std::int32_t id, const unit::unit_t& unit, double amount,
                     std::int32_t timing = 4);

}  // namespace ostrel::battle::logic
