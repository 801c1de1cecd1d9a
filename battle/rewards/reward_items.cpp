/*
 * Lays out a reward in three stages: drop rows are drawn into eight bins and placed slot by slot,
 * extra items follow at the difficulty's rate, and a kotodama offer or else a youkon roll gives
 * the returned number. add_reward_items drives the stages and calls collect_reward_candidates
 * until the bins are full or the passes run out. Each object that was put down goes through
 * finish_reward_item, which settles its item and hands it to push_presentation. The stages share
 * the world's item engine, so the order of the draws decides the result.
 */
#include "battle/rewards/reward_items.h"

#include <algorithm>
#include <cmath>

#include "battle/board/floor_rows.h"
#include "battle/btSystem.h"
#include "battle/logic/placement.h"
#include "battle/logic/roster/spawn.h"
#include "battle/populate/initial_items.h"
#include "battle/rewards/defeat_rolls.h"
#include "battle/rewards/kotodama.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "data/dropped.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

constexpr std::int32_t kCharacterRows[3] = {10, 20, 30};
constexpr std::int32_t kPotionKinds[3] = {0x21000060, 0x21000061, 0x21000062};

// Quotas of bins 0 to 7 and the bins of the nine slots, by party size.
constexpr std::uint32_t kQuotas[3][8] = {
    {3, 0, 0, 2, 1, 1, 1, 1},
    {3, 3, 0, 2, 1, 0, 0, 0},
    {2, 2, 2, 2, 1, 0, 0, 0},
};
// Each bin appears here as often as its quota allows: for a party of one, bin 0 has three slots
// and a quota of 3, bin 3 two slots and a quota of 2. The two tables must be changed together.
constexpr std::int32_t kSlots[3][9] = {
    {4, 5, 6, 0, 0, 0, 7, 3, 3},
    {4, 1, 1, 0, 0, 0, 1, 3, 3},
    {4, 1, 1, 0, 0, 2, 2, 3, 3},
};
// A bin may never fill, because a candidate equal to one it already holds is not added. This bound
// ends the drawing in that case.
constexpr int kMaxPasses = 100;

bool single_kind(std::int32_t kind) { return kind >= 7 && kind <= 9; }

// A fresh item of the row: kinds 7 to 9 single with a zero payload, any other
// a stack of one.
data::item_t reward_item(const info::unitinf_t& row) {
  data::item_t item;
  item.id = row.id;
  item.master = &row;
  if (single_kind(row.kind)) {
    item.flags = data::item_t::kSingle;
  } else {
    item.count = 1;
  }
  return item;
}

put_result_t put(system_t& world, const info::unitinf_t* row, stratum::point_t cell, const data::item_t& item) {
  return put_item(world, row, cell, item, nullptr, true);
}

constexpr double kExtraItemsLimit = 100.0;

// The difficulty's extra rate for the dungeon of the current floor.
double extra_rate(const system_t& world) {
  const info::floorinf_t* row = world.floor_record.row;
  if (!row || !world.difficulty) return 0.0;
  // The rate is read by byte offset from the difficulty row: 92, unless the floor row carries one
  // of the three serials below.
  std::size_t offset = 92;
  if (row->serial == 0x25100008) offset = 96;
  if (row->serial == 0x25100009) offset = 100;
  if (row->serial == 0x2510000A) offset = 104;
  return static_cast<double>(row_field<float>(world.difficulty, offset));
}

// One special item of chance list A near the reward's point.
void place_extra_item(system_t& world, stratum::point_t cell, std::uint32_t dir) {
  const std::uint32_t index = Xorshift::uniform_index64(world.item_random, 8);
  const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(chance_list_a[index]);
  // An id without a row, or a point with no place near it, gives no item; nothing else is drawn in
  // its stead.
  if (!row) return;
  const logic::place_result_t place = logic::find_place_near(cell, dir, placement_of(world, *row), 0);
  if (!place.second) return;
  data::item_t item = reward_item(*row);
  item.flags |= data::item_t::kIdentified;
  finish_reward_item(world, put(world, row, place.first, item));
}

std::int32_t difficulty_word(const system_t& world) { return world.difficulty ? world.difficulty->level : 0; }

}  // namespace

stratum::point_t reward_point(system_t& world, stratum::point_t cell) {
  if (cell.x != stratum::none && cell.y != stratum::none) return cell;
  stratum::rect_t room{0, 0, 0, 0};
  const stratum::implement_t* floor = world.stratum.model;
  if (floor && floor->room_count() > 0) room = floor->room_rect(0);
  // The half extents alone would put the point outside any room that does
  // not start at the grid's corner.
  if (cell.x == stratum::none) cell.x = room.x0 + (room.x1 - room.x0 - 1) / 2;
  // Each axis is filled in on its own, so a given coordinate is kept. A room with y0 4 and y1 11
  // gives 4 + 6 / 2 = 7.
  if (cell.y == stratum::none) cell.y = room.y0 + (room.y1 - room.y0 - 1) / 2;
  return cell;
}

// This is the order of the candidate sets, so items equal in all these fields count as one, and
// drawing the same row again adds nothing. It also decides which candidate a slot tries first: the
// lowest id.
bool reward_item_less(const data::item_t& a, const data::item_t& b) {
  if (a.id != b.id) return a.id < b.id;
  if (a.flags != b.flags) return a.flags < b.flags;
  if (!a.single()) {
    if (a.count != b.count) return a.count < b.count;
    return a.float_value < b.float_value;
  }
  if (a.level != b.level) return a.level < b.level;
  if (a.appends[0] != b.appends[0]) return a.appends[0] < b.appends[0];
  if (a.appends[1] != b.appends[1]) return a.appends[1] < b.appends[1];
  return a.holder < b.holder;
}

// The clamp also keeps the index c - 1 inside the quota and slot tables.
std::int32_t reward_party_size() { return std::clamp(data::ivalue(13), 1, 3); }

void collect_reward_candidates(system_t& world, reward_bin_t (&bins)[8], std::int32_t party_size,
                               const info::unitinf_t* const (&characters)[3]) {
  const info::floorinf_t* item_floor = item_floor_record(world);
  const std::int32_t level =
      item_floor ? item_floor->level : static_cast<std::int32_t>(world.floor_record.level);
  auto& units = fld_t<info::unitinf_t>::instance();
  info::visit_dropped_rows(difficulty_word(world), [&](const info::dropped_layout_t& drop) {
    const std::uint32_t top = static_cast<std::uint32_t>(drop.key) >> 24;
    if (top != 2 && top != 3 && top != 4 && top != 6) return;
    // The roll comes before the row's bin is known, so rows that find their bin closed have been
    // rolled too. Testing the bin first would change which draws the later rows get.
    if (!Xorshift::chance(world.item_random, info::interpolate_percent(drop, level))) return;
    const info::unitinf_t* row = units.find(drop.key);
    if (!row) return;
    int bin = -1;
    switch (row->kind) {
      case 7:
        // For kind 7 the row's stack_limit is compared with a character's weapon_mask, and the
        // first equal one gives the bin. Only the first party_size characters are tried, so a
        // party of one gets no weapons that match only the second or third.
        for (int b = 0; b < party_size; ++b) {
          if (characters[b] && characters[b]->weapon_mask == row->stack_limit) {
            bin = b;
            break;
          }
        }
        break;
      case 8:
        bin = 3;
        break;
      case 9:
        bin = 4;
        break;
      case 10:
        // The alias picks the bin: 0x21000061 goes to bin 6. Bins 5 to 7 have a quota only for a
        // party of one.
        for (int k = 0; k < 3; ++k)
          if (row->alias_id == kPotionKinds[k]) bin = 5 + k;
        break;
      default:
        break;
    }
    if (bin < 0 || !bins[bin].open) return;
    bins[bin].candidates.insert(reward_item(*row));
  });
}

std::int32_t add_reward_items(system_t& world, stratum::point_t cell, std::int32_t dir, float extra,
                              std::int32_t kotodama) {
  // Both engines are put back just before the return. A new early return after this point would
  // have to restore them too, or the reward's draws would shift later ones.
  const Xorshift::xorshift_t<64> saved_item = world.item_random;
  const Xorshift::xorshift_t<64> saved_acquire = world.acquire_random;
  cell = reward_point(world, cell);
  const auto direction = static_cast<std::uint32_t>(dir >= 0 && dir <= 7 ? dir : 4);

  auto& units = fld_t<info::unitinf_t>::instance();
  const info::unitinf_t* characters[3];
  for (int i = 0; i < 3; ++i) characters[i] = units.find(kCharacterRows[i]);
  const std::int32_t c = reward_party_size();
  reward_bin_t bins[8];
  for (int b = 0; b < 8; ++b) bins[b].quota = kQuotas[c - 1][b];

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    collect_reward_candidates(world, bins, c, characters);
    bool any_open = false;
    for (reward_bin_t& bin : bins) {
      // Bins open or close only between passes, so one pass can carry a bin from 2 to 5 candidates
      // with a quota of 3; the surplus serves as replacements below. A bin with quota 0 can
      // collect in the first pass, but no slot of that party size names it.
      bin.open = bin.candidates.size() < bin.quota;
      any_open = any_open || bin.open;
    }
    if (!any_open) break;
  }

  for (std::int32_t n : kSlots[c - 1]) {
    if (n < 0 || n >= 8) continue;
    reward_bin_t& bin = bins[n];
    // A candidate leaves the bin before it is tried. If it finds no place or cannot be put, the
    // next one is taken, so the slot stays empty only when its bin runs out. Later slots of the
    // same bin go on from there.
    while (!bin.candidates.empty()) {
      const data::item_t candidate = *bin.candidates.begin();
      bin.candidates.erase(bin.candidates.begin());
      const info::unitinf_t* row = candidate.master;
      const logic::place_result_t place = logic::find_place_spiral(cell, direction, placement_of(world, *row));
      if (!place.second) continue;
      const put_result_t made = put(world, row, place.first, candidate);
      if (!made.first) continue;
      finish_reward_item(world, made);
      break;
    }
  }

  // The argument only switches this stage on; its size does not matter, as the number of items
  // comes from extra_rate.
  if (extra >= 1.1920929e-07f && world.floor_record.row) {
    // A huge or infinite rate from the table is bounded before it is counted:
    // no reward point has room for more extra items than this.
    double p = std::min(extra_rate(world), kExtraItemsLimit);
    if (p > 0.0) {
      if (p > 0.9999) {
        // A rate of 2.3 gives two certain items and leaves 0.3 as the chance of a third. The small
        // addition lets 1.9999 count as 2, and the remainder is then set to 0 instead of going
        // negative.
        const double whole = std::floor(p + 0.00015);
        p = p > whole ? p - whole : 0.0;
        const auto k = static_cast<std::int64_t>(whole);
        for (std::int64_t i = 0; i < k; ++i) place_extra_item(world, cell, direction);
      }
      if (p > 0.0) {
        if (Xorshift::chance(world.item_random, p)) place_extra_item(world, cell, direction);
      } else {
        // Reached when a whole rate leaves no fraction: the engine still moves one step in place
        // of the roll.
        world.item_random.step();
      }
    }
  }

  std::int32_t result = 0;
  // With kotodama 0 neither check is made. Otherwise youkon is rolled only when no kotodama is
  // offered, and the sign tells the caller which it was: grade 1 returns 1, an amount of 30
  // returns -30.
  if (kotodama != 0) {
    const std::uint32_t offered = offer_kotodama(world, kotodama, true);
    if (offered != 0) {
      result = kotodama_grade(offered);
    } else if (const std::int32_t roll = roll_youkon(world, true, false); roll != 0) {
      const std::int32_t amount = youkon_amount(world, roll);
      result = amount > 0 ? -amount : 0;
    }
  }
  world.item_random = saved_item;
  world.acquire_random = saved_acquire;
  return result;
}

bool finish_reward_item(system_t& world, const put_result_t& result) {
  if (!result.first) return false;
  unit::litem_t& object = *result.first;
  data::item_t& item = object.item;
  if (item.single()) {
    if (world.floor_record.row) {
      item.roll_equipment(*world.floor_record.row, world.acquire_random, difficulty_word(world));
      // Cleared after the roll, so the reward is unsealed whatever the roll set.
      item.flags &= ~data::item_t::kSealed;
    }
  } else {
    // The count of one from reward_item gives way to the object's initial stack when it has a data
    // row.
    item.count = object.data ? object.data->initial_stack : item.count;
    item.roll_identified(world.acquire_random);
  }
  // This overrides the outcome of roll_identified, and it must come before the footer, whose name
  // text is built from the item.
  if (item.id != 0) {
    item.flags &= ~data::item_t::kUnidentified;
    item.flags |= data::item_t::kIdentified;
  }
  Interface::implement_t& facade = *world.interface;
  const Interface::handle_t start = facade.container()->push();
  start->push(facade.footer(object.serial, item.name_text(0, 3, 8, 3, 8, false, false, false), 0.0, 0.0, 0));
  push_presentation(world, result.second, object, nullptr, 0.0);
  return true;
}

void push_presentation(system_t& world, const Interface::handle_t& first, const unit::object_t& object,
                       const Interface::handle_t& other, double seconds) {
  if (!first) return;
  Interface::implement_t& facade = *world.interface;
  // The placing runs behind first, while the launch waits in a separate chain on the container.
  // Watching the placed handle joins the two, so the actor is not launched before it is placed.
  const Interface::handle_t placed = first->push(facade.make_place_callback(object.serial, 2.0));
  facade.container()
      ->push(facade.watch(placed))
      ->push(facade.watch(other))
      ->push(facade.wait(seconds))
      ->push(facade.launch(object.serial, 1.0));
}

}  // namespace ostrel::battle
