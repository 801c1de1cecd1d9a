/*
 * Lays out a floor's items in a fixed order: one possible item from each chance list, the fixed
 * items, then the drops by category. The category counts are rolled first and, in a normal call,
 * trimmed to the floor's total; the chance-list and fixed items do not count towards that total.
 * Rolls of counts and drops use item_random, trimming uses trap_random and the properties of an
 * item use acquire_random, so the order of steps decides what each engine yields.
 */
#include "battle/populate/initial_items.h"

#include <algorithm>
#include <vector>

#include "battle/btSystem.h"
#include "battle/distributer.h"
#include "battle/populate/services.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "data/dropped.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/xorshift.h"

namespace ostrel::battle {

namespace {

constexpr std::int32_t kChanceListB[2] = {0x0620000A, 0x0620000B};

const info::unitinf_t* item_row(std::int32_t id) { return fld_t<info::unitinf_t>::instance().find(id); }

// The chance of a chance list for the dungeon of the item floor row.
float list_chance(const info::difficultyinf_t* difficulty, const info::floorinf_t& row, bool second) {
  // The four chances of a list lie side by side, and a dungeon not named here uses the first. For
  // example, the second list in dungeon 0x25100009 reads offset 124 + 8 = 132.
  const std::int32_t dungeon = row_field<std::int32_t>(&row, 8);
  std::size_t offset = second ? 124 : 108;
  if (dungeon == 0x25100008) offset += 4;
  else if (dungeon == 0x25100009) offset += 8;
  else if (dungeon == 0x2510000A) offset += 12;
  return row_field<float>(difficulty, offset);
}

// A ticket refers to a category's count.
using tickets_t = std::vector<std::int32_t>;

// More tickets make a category likelier to lose an item: a count of 1 gives two and a larger one
// three, except that method A gives categories 1 to 5 and 7 a single one. Empty categories get
// none, so they cannot be drawn below zero.
tickets_t count_tickets(const item_counts_t& counts, bool method_a) {
  tickets_t tickets;
  for (std::int32_t k = 1; k <= 13; ++k) {
    if (counts[k] <= 0) continue;
    std::int32_t copies = counts[k] > 1 ? 3 : 2;
    if (method_a && (k <= 5 || k == 7)) copies = 1;
    tickets.insert(tickets.end(), static_cast<std::size_t>(copies), k);
  }
  return tickets;
}

std::int64_t category_sum(const item_counts_t& counts) {
  std::int64_t s = 0;
  for (std::int32_t k = 1; k <= 13; ++k) s += counts[k];
  return s;
}

// Holds references to the caller's world and cell list, so it must not outlive them. `placed`
// turns true with the first item put down and stays so.
struct item_placer_t {
  system_t& world;
  const info::floorinf_t* floor_row;
  const cell_list_t& cells;
  bool placed = false;

  void place(const info::unitinf_t* row) {
    stratum::point_t cell = stratum::none_point;
    std::int32_t dir = 4;
    // Without a fitting cell the item is dropped, with no second try.
    if (!populate::choose_item_cell(world, row, cell, dir, cells, 0.0)) return;
    data::item_t item(row, 0);
    if (row->kind == 6 || row->kind == 10 || row->kind == 11) {
      item.set_count(row_field<std::int32_t>(row, 28));
      item.roll_identified(world.acquire_random);
    } else if (floor_row) {
      item.roll_equipment(*floor_row, world.acquire_random, row_field<std::int32_t>(world.difficulty, 0));
    }
    if (populate::put_item(world, row, cell, item, nullptr, true).first) placed = true;
  }
};

// The stored engine, last result and run are copied out and written back after the test; without
// the write-back each test would repeat from the same state.
bool test_chance_source(data::streak_chance_t& stored, double p) {
  chance_source_t source{stored.generator, stored.last, stored.run};
  const bool result = chance(source, p);
  stored.generator = source.engine;
  stored.last = source.last_result;
  stored.run = source.streak;
  return result;
}

}  // namespace

void reduce_item_counts(item_counts_t& counts, std::uint32_t floor_word, Xorshift::xorshift_t<64>& trap_random) {
  const std::int64_t total = counts[0];
  std::int64_t sum = category_sum(counts);
  const std::uint32_t number = floor_word & 0xFFFFu;
  // Method A needs a low half of 1 to 3 and a zero byte above it: 0x00000002 selects it,
  // 0x00010002 does not.
  const bool method_a = number >= 1 && number <= 3 && ((floor_word >> 16) & 0xFFu) == 0;
  if (method_a) {
    while (sum > total) {
      tickets_t tickets = count_tickets(counts, true);
      if (tickets.empty()) break;
      // Tickets are drawn without being put back until fewer than two remain, then dealt anew.
      // With a total of 3, category 1 at 2 and category 6 at 3, the tickets are 1, 6, 6, 6;
      // drawing a 6 and then the 1 brings the sum from 5 to 3 and ends it.
      do {
        const auto r = static_cast<std::size_t>(trap_random() % static_cast<std::uint32_t>(tickets.size()));
        const std::int32_t k = tickets[r];
        --counts[k];
        --sum;
        // A category that reaches zero loses all its tickets at once, or a leftover one could push
        // its count negative.
        if (counts[k] == 0) std::erase(tickets, k);
        else tickets.erase(tickets.begin() + static_cast<std::ptrdiff_t>(r));
      } while (tickets.size() >= 2 && sum > total);
      sum = category_sum(counts);
    }
    return;
  }
  // The shuffle runs on a copy, so trap_random itself advances by just one draw for each item
  // removed.
  Xorshift::xorshift_t<64> shuffle = trap_random;
  for (;;) {
    tickets_t tickets = count_tickets(counts, false);
    sum = category_sum(counts);
    if (sum <= total || tickets.empty()) return;
    for (std::size_t i = 1; i < tickets.size(); ++i) {
      const std::uint32_t j = Xorshift::uniform_index64(shuffle, static_cast<std::uint32_t>(i + 1));
      if (j != i && tickets[j] != tickets[i]) std::swap(tickets[i], tickets[j]);
    }
    const auto r = static_cast<std::size_t>(trap_random() % static_cast<std::uint32_t>(tickets.size()));
    --counts[tickets[r]];
  }
}

bool add_initial_items(system_t& world, bool full) {
  const info::floorinf_t* row = populate::item_floor_record(world);
  if (!row) return false;

  item_counts_t counts{};
  // Byte pairs from offset 44 hold the bounds, the total first and category 12 last at 68 and 69.
  // Category 13 has no pair and keeps its zero.
  for (std::size_t k = 0; k <= 12; ++k) {
    const std::int8_t lo = row_field<std::int8_t>(row, 44 + 2 * k);
    const std::int8_t hi = row_field<std::int8_t>(row, 45 + 2 * k);
    std::int32_t v = lo;
    if (full) v = std::max(lo, hi);
    else if (lo < hi) v = Xorshift::uniform_int({lo, hi}, world.item_random);
    counts[k] = std::max(v, 0);
  }
  // A normal call with a total below 1 stops here, before the chance lists and fixed items as
  // well.
  if (!full && counts[0] < 1) return false;
  if (!full) reduce_item_counts(counts, world.current_floor.floor_word, world.trap_random);

  const cell_list_t cells = populate::placement_cells(world, 1, false, false, true);
  item_placer_t placer{world, row, cells};
  const std::int32_t difficulty = row_field<std::int32_t>(world.difficulty, 0);
  const auto level = static_cast<std::int32_t>(world.current_floor.level);

  for (const bool second : {false, true}) {
    const double p = list_chance(world.difficulty, *row, second);
    // A chance of zero skips the list without touching its stored streak.
    if (!(p > 0.0)) continue;
    data::rdrp_t& sources = data::game_sections().rdrp.get_for_update();
    if (!test_chance_source(second ? sources.b : sources.a, p)) continue;
    const std::uint32_t index = Xorshift::uniform_index64(world.item_random, second ? 2u : 8u);
    const std::int32_t id = second ? kChanceListB[index] : chance_list_a[index];
    if (const info::unitinf_t* r = item_row(id)) placer.place(r);
  }

  for (const std::int32_t id : info::fixed_items(level, difficulty))
    if (const info::unitinf_t* r = item_row(id)) placer.place(r);

  const info::weighted_ids_t drops = info::item_candidates(level, difficulty);
  if (drops.entries.empty()) return placer.placed;

  if (full) {
    // Weights play no part here; an entry is placed once if its category's upper bound allows at
    // least one item.
    for (const auto& e : drops.entries) {
      const info::unitinf_t* r = item_row(e.value);
      if (r && counts[static_cast<std::size_t>(info::item_category(*r))] > 0) placer.place(r);
    }
    return placer.placed;
  }

  struct bin_t {
    std::vector<Xorshift::weighted_entry_t<const info::unitinf_t*>> entries;
    double total = 0.0;
  };
  std::array<bin_t, 14> bins;
  for (const auto& e : drops.entries) {
    const info::unitinf_t* r = item_row(e.value);
    if (!r) continue;
    bin_t& bin = bins[static_cast<std::size_t>(info::item_category(*r))];
    bin.entries.push_back({e.weight, r});
    bin.total += e.weight;
  }
  for (std::size_t k = 1; k <= 13; ++k) {
    for (std::int32_t n = 0; n < counts[k]; ++n) {
      const bin_t& bin = bins[k];
      // A category without candidates loses its items; they are not passed on to another category.
      if (bin.entries.empty()) continue;
      // The bin is not changed by a pick, so the same item can come up more than once.
      const info::unitinf_t* const* r =
          Xorshift::pick_weighted<const info::unitinf_t*>(world.item_random, bin.entries, bin.total);
      placer.place(*r);
    }
  }
  return placer.placed;
}

}  // namespace ostrel::battle
