// A generated floor with a party and enemies that the AI drives, for the AI
// turn journal and the AI turn benchmark: the player, three companions and
// a number of enemies with four strikes each, placed in the rooms from a
// seed, and turns in which the player waits. Header-only and free of the
// test framework, so a benchmark can use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/random.h"
#include "battle/btSystem.h"
#include "battle/logic/range/range_table.h"
#include "battle/logic/turn/turn_sequencer.h"
#include "battle/logic/turn/turn_upkeep.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/stratum/rogue_map.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/valet_unit.h"
#include "data/info_records.h"
#include "data/xorshift.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"

namespace ai_floor {

// The cell ahead (north, north-east; the other facings turn these).
inline constexpr std::int32_t ahead_range = 0x22000401;
inline constexpr std::int32_t first_strike = 0x10000401;
inline constexpr std::int32_t enemy_row = 0x2000;
inline constexpr std::int32_t valet_row = 0x3000;

// The range, the four strikes (fixed damage 1 to 4) and the skill slots of
// the enemies' and the companions' rows. False when a table was not written.
inline bool put_tables() {
  auto root = odlWriter::BeginRootMap();
  root.PutString(std::to_string(ahead_range));
  {
    auto volumes = odlWriter::BeginMap(root);
    volumes.PutString("1");
    auto array = odlWriter::BeginArray(volumes);
    array.PutUInt(0);
    {
      auto north = odlWriter::BeginArray(array);
      north.PutInt(0);
      north.PutInt(-1);
    }
    auto north_east = odlWriter::BeginArray(array);
    north_east.PutInt(1);
    north_east.PutInt(-1);
  }
  const auto bytes = root.Finish();
  if (!test_support::put_data_file("btRange.dat",
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    return false;
  ostrel::battle::logic::forget_range_table();
  std::vector<test_support::fld_record_t> skills;
  for (std::int32_t k = 0; k < 4; ++k) {
    test_support::fld_record_t r(88);
    const float damage = static_cast<float>(k + 1);
    const float one = 1.0f;
    r.i32(0, first_strike + k).i32(12, ahead_range).i32(28, 2).u8(32, 0x90).f32(52, one).f32(56, damage);
    r.f32(60, one).i32(68, -1).u8(84, 0x20).u8(85, 0x10);
    skills.push_back(r);
  }
  if (!test_support::put_fld_table("btSkill", 88, skills)) return false;
  std::vector<test_support::fld_record_t> masters;
  for (const std::int32_t id : {enemy_row, valet_row, valet_row + 1, valet_row + 2}) {
    test_support::fld_record_t record(128);
    record.i32(0, id);
    for (std::int32_t k = 0; k < 4; ++k) {
      const std::size_t at = 8 + 12 * static_cast<std::size_t>(k);
      record.i32(at, first_strike + k).i16(at + 4, 0).i16(at + 6, 0x7FFF).f32(at + 8, 25.0f);
    }
    masters.push_back(record);
  }
  return test_support::put_fld_table("btMaster", 128, masters);
}

struct party_t {
  std::shared_ptr<ostrel::battle::system_t> world;
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::vector<std::shared_ptr<ostrel::battle::unit::valet_unit_t>> valets;
  std::vector<std::shared_ptr<ostrel::battle::unit::enemy_unit_t>> enemies;
  // The rows the units point at.
  std::deque<ostrel::info::unitinf_t> rows;
};

inline ostrel::info::unitinf_t unit_row(std::int32_t id) {
  ostrel::info::unitinf_t row{};
  row.id = id;
  row.kind = 12;
  const std::int32_t size = 1;
  std::memcpy(row.pad16, &size, 4);
  return row;
}

// A 64 x 40 floor (five columns of 12, three rows of 13, nine rooms) from the
// seed; the player in the first room's centre, its companions beside it,
// the enemies on free room cells the seed picks. An empty world when the
// floor cannot be built.
inline party_t make_party(std::uint32_t seed, std::int32_t enemy_count) {
  party_t p;
  p.world = ostrel::battle::make_system(false, false);
  ostrel::stratum::room_params_t profile;
  profile.columns = 5;
  profile.rows = 3;
  profile.column_min_width = profile.column_max_width = 12;
  profile.row_min_height = profile.row_max_height = 13;
  profile.rooms_min = profile.rooms_max = 9;
  const std::uint32_t seed16[4] = {seed, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};
  if (!ostrel::stratum::build(p.world->stratum, seed16, nullptr, nullptr, [&](ROGUE::CRogueMap& m) {
        ostrel::xorshift128_t engine{seed16[0], seed16[1], seed16[2], seed16[3]};
        ROGUE::CreateRogueMap(m, profile, seed16, engine);
      })) {
    p.world.reset();
    return p;
  }
  const auto* floor = p.world->stratum.model;
  static const std::uint32_t seed_table[4] = {11, 12, 13, 14};
  std::set<std::int32_t> taken;
  const auto args = [&](const ostrel::info::unitinf_t* row, ostrel::stratum::point_t cell, std::uint32_t type) {
    taken.insert(static_cast<std::int32_t>(ostrel::stratum::to_grid_no(cell)));
    return ostrel::battle::unit::unit_args_new(p.world.get(), p.world->stratum_cell, row, cell, 4, type, seed_table);
  };
  const ostrel::stratum::rect_t home = floor->room_rect(0);
  const ostrel::stratum::point_t centre{(home.x0 + home.x1) / 2, (home.y0 + home.y1) / 2};
  p.rows.push_back(unit_row(1));
  // The player's maximum as large as the HP it is given, which the rules
  // read capped at the maximum: the blows of 200 turns never fell it.
  p.rows.back().params[0] = 1.0e9f;
  p.player = p.world->make_player_unit(args(&p.rows.back(), centre, 0x0001));
  p.world->units[static_cast<std::int32_t>(p.player->serial)] = p.player;
  ostrel::battle::unit::player_status::set_hp(*p.player, 1.0e9);
  for (std::int32_t i = 0; i < 3; ++i) {
    p.rows.push_back(unit_row(valet_row + i));
    ostrel::battle::unit::valet_args_t a;
    static_cast<ostrel::battle::unit::unit_args_t&>(a) =
        args(&p.rows.back(), {centre.x - 1 + i, centre.y + 1}, 0x0002);
    a.order = static_cast<std::uint32_t>(i + 1);
    auto v = p.world->make_valet_unit(a);
    p.world->units[static_cast<std::int32_t>(v->serial)] = v;
    p.world->add_to_act_order(v);
    p.valets.push_back(v);
  }
  p.rows.push_back(unit_row(enemy_row));
  const ostrel::info::unitinf_t* enemy = &p.rows.back();
  ostrel::Xorshift::xorshift_t<64> pick;
  pick.set_state(0x9E3779B97F4A7C15ull * (seed + 1));
  const std::uint32_t rooms = floor->room_count();
  for (std::int32_t i = 0, tries = 0; i < enemy_count && tries < 100000; ++tries) {
    const std::uint32_t room = 1 + ostrel::Xorshift::uniform_index64(pick, rooms > 1 ? rooms - 1 : 1);
    const ostrel::stratum::rect_t r = floor->room_rect(static_cast<std::int32_t>(room % rooms));
    if (r.x1 <= r.x0 || r.y1 <= r.y0) continue;
    const ostrel::stratum::point_t cell{
        r.x0 + static_cast<std::int32_t>(ostrel::Xorshift::uniform_index64(pick, static_cast<std::uint32_t>(r.x1 - r.x0))),
        r.y0 + static_cast<std::int32_t>(ostrel::Xorshift::uniform_index64(pick, static_cast<std::uint32_t>(r.y1 - r.y0)))};
    if (taken.contains(static_cast<std::int32_t>(ostrel::stratum::to_grid_no(cell)))) continue;
    ostrel::battle::unit::enemy_args_t a;
    static_cast<ostrel::battle::unit::unit_args_t&>(a) = args(enemy, cell, 0x0100);
    auto e = ostrel::battle::system_t::make_enemy_unit(a);
    // Below the 99999 that an enemy's HP setter reads as "full": a larger
    // figure would come back whole after every blow.
    e->race_data().hp = 90000.0;
    p.world->units[static_cast<std::int32_t>(e->serial)] = e;
    p.enemies.push_back(e);
    ++i;
  }
  return p;
}

// One round in which the player waits: the turn, then the refresh between
// rounds that the game makes once the turn has been played out; the turn's
// orders.
inline ostrel::battle::logic::orders_t wait_turn(party_t& p) {
  const ostrel::battle::logic::player_action_t wait = [](ostrel::battle::logic::orders_t&,
                                                         std::shared_ptr<ostrel::battle::act::action_t>&,
                                                         ostrel::battle::logic::FLICK_WEAPON&) { return false; };
  ostrel::battle::logic::orders_t orders = ostrel::battle::logic::run_turn(*p.player, wait, false, false);
  ostrel::battle::logic::round_refresh(*p.world);
  return orders;
}

}  // namespace ai_floor
