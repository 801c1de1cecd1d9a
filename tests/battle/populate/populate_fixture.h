// Floor population tests: a one-room floor, small unit, floor and capture
// tables, btConfig values, and a recording screen for what the population
// presents.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/board/floor_rows.h"
#include "battle/board/placement_cells.h"
#include "battle/btSystem.h"
#include "battle/logic/roster/spawn.h"
#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/world/floor_setup.h"
#include "data/btConfig.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "olib/odlWriter.h"
#include "tests/battle/stratum/ascii_floor.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"

namespace populate_test {

using test_support::fld_record_t;

inline constexpr std::int32_t kRaceRow = static_cast<std::int32_t>(0x80000000u);

// A floor row: its serial, enemy range and race weights.
inline fld_record_t floor_row(std::int32_t serial, std::int8_t low, std::int8_t high,
                              const std::vector<float>& weights = {}) {
  fld_record_t row(168);
  row.i32(0, serial).i32(4, 1);
  row.u8(94, static_cast<std::uint8_t>(low)).u8(95, static_cast<std::uint8_t>(high));
  for (std::size_t i = 0; i < weights.size(); ++i) row.f32(100 + 4 * i, weights[i]);
  return row;
}

// The race row: race ids as floats in the sixteen columns.
inline fld_record_t race_row(const std::vector<std::int32_t>& races) {
  fld_record_t row(168);
  row.i32(0, kRaceRow);
  for (std::size_t i = 0; i < races.size(); ++i) row.f32(100 + 4 * i, static_cast<float>(races[i]));
  return row;
}

inline fld_record_t unit_record(std::int32_t id, std::int32_t kind = 1) {
  fld_record_t row(76);
  row.i32(0, id).i32(8, 0x21FFFFFF).i32(12, kind).i32(16, 1).f32(44, 10.0f);
  return row;
}

// A dropped-table row: weight in percent for levels 1 to 99, optionally placed
// at every level.
inline fld_record_t drop(std::int32_t key, std::int16_t percent, bool fixed = false) {
  fld_record_t r(36);
  r.i32(0, key).i16(4, fixed ? 1 : 0).i16(6, fixed ? 99 : -1).i32(8, 1);
  r.i16(16, 1).i16(18, 99).i16(20, percent).i16(22, percent);
  return r;
}

class PopulateTest : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    ostrel::data::config_t::instance().reset();
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) {
      facade = std::make_shared<ostrel::test::facade_double_t>();
      return facade;
    });
  }
  void TearDown() override {
    FloorTest::TearDown();
    // The world's end and the game data's reset may read btConfig: the table
    // of this test's roots goes last, so no later test sees it.
    ostrel::data::config_t::instance().reset();
  }

  // btConfig with the given doubles (every other entry 0).
  static void put_config(const std::map<std::uint32_t, double>& values) {
    auto w = odlWriter::BeginRootArray();
    for (std::uint32_t i = 0; i < 222; ++i) {
      bool checker = false;
      for (std::uint32_t c : ostrel::data::config_t::checker_ids) checker = checker || c == i;
      const auto it = values.find(i);
      if (checker) w.PutUInt(ostrel::data::config_t::checker_marker);
      else if (it != values.end()) w.PutDouble(it->second);
      else w.PutInt(0);
    }
    const auto bytes = w.Finish();
    ASSERT_TRUE(test_support::put_data_file(
        "btConfig.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    ostrel::data::config_t::instance().reset();
  }

  // A w x h room, the floor's row `serial` as the current floor.
  void make_floor(std::int32_t w, std::int32_t h, std::int32_t serial) {
    build_room(w, h);
    world->current_floor.row = ostrel::fld_t<ostrel::info::floorinf_t>::instance().find(serial);
    world->current_floor.level = 1;
  }

  // A floor from a picture (see the ASCII floor builder).
  void make_ascii_floor(const std::string& picture, std::int32_t serial) {
    world = ostrel::battle::make_system(false, false);
    ASSERT_TRUE(ostrel::stratum::build(world->stratum, nullptr, nullptr, nullptr, [picture](ROGUE::CRogueMap& m) {
      stratum_test::fill_ascii_floor(m, picture);
    }));
    world->current_floor.row = ostrel::fld_t<ostrel::info::floorinf_t>::instance().find(serial);
    world->current_floor.level = 1;
  }

  static std::string cell_text(ostrel::stratum::point_t p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
  }

  std::vector<std::shared_ptr<ostrel::battle::unit::enemy_unit_t>> enemies() const {
    std::vector<std::shared_ptr<ostrel::battle::unit::enemy_unit_t>> list;
    for (const auto& [serial, object] : world->units)
      if (auto e = std::dynamic_pointer_cast<ostrel::battle::unit::enemy_unit_t>(object)) list.push_back(e);
    return list;
  }

  // The enemies' mutant flags in the order they were made ("1" a mutant).
  std::string mutant_flags() const {
    std::string flags;
    for (const auto& e : enemies()) flags += (e->type & 0x0C00u) != 0 ? '1' : '0';
    return flags;
  }
  // Where the screen was asked to add the serial's actor in the journal
  // (its end: never).
  std::vector<std::string>::const_iterator actor_added(std::uint32_t serial) {
    facade->run();
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "add_actor({0x%08x,", serial);
    return std::find_if(facade->journal.begin(), facade->journal.end(),
                        [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  }
  bool presented(std::uint32_t serial) { return actor_added(serial) != facade->journal.end(); }

  // The floor objects of the cell index in the order they were made.
  std::vector<std::shared_ptr<ostrel::battle::unit::object_t>> floor_objects() const {
    std::vector<std::shared_ptr<ostrel::battle::unit::object_t>> list;
    for (const auto& entry : world->cell_index.entries())
      if (entry.object) list.push_back(entry.object);
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->serial < b->serial; });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
  }
  std::vector<std::int32_t> floor_object_ids() const {
    std::vector<std::int32_t> ids;
    for (const auto& o : floor_objects()) ids.push_back(o->data_id());
    return ids;
  }
  std::shared_ptr<ostrel::test::facade_double_t> facade;
};

}  // namespace populate_test
