// A small world of master rows, texts and balance constants for the item,
// passive and parameter tests, written into fresh temp roots around a clean
// new game.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/btConfig.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "olib/odlWriter.h"
#include "tests/data/game_data_fixture.h"
#include "tests/support/bt_config.h"
#include "tests/support/bt_texts.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"

namespace items_test {

using test_support::fld_record_t;

// A btUnit row: id, kind and the fields the item rules read.
inline fld_record_t unit_row(std::int32_t id, std::int32_t kind) {
  fld_record_t r(76);
  r.i32(0, id).i32(8, 0x21FFFFFF).i32(12, kind);
  return r;
}

// A btPassive row.
inline fld_record_t passive_row(std::int32_t owner, std::int32_t variant, std::int32_t kind, std::int32_t arg0,
                                float value = 0.0f, float factor = 0.0f, std::uint8_t flags = 0) {
  fld_record_t r(48);
  r.i32(0, owner).i32(4, variant).i32(12, kind).i32(16, arg0).f32(32, value).f32(36, factor).u8(44, flags);
  return r;
}

using test_support::put_texts;
using test_support::text_entry_t;

using test_support::put_config;

class ItemsTest : public game_data_test::GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    ostrel::data::config_t::instance().reset();
    ostrel::data::text_t::instance().reset();
    ostrel::data::reset_item_draw_engine();
  }
  void TearDown() override {
    GameDataTest::TearDown();
    ostrel::data::config_t::instance().reset();
    ostrel::data::text_t::instance().reset();
    ostrel::data::reset_item_draw_engine();
  }

  static void put_units(const std::vector<fld_record_t>& rows) {
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
  }
  static void put_passives(const std::vector<fld_record_t>& rows) {
    ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, rows));
  }
  // A new item of a row id (identification 2 unless told).
  static ostrel::data::item_t make(std::int32_t id, int identification = 2) {
    return ostrel::data::item_t(ostrel::data::find_unit_row(id), identification);
  }

  test_support::temp_roots_t roots_;
};

}  // namespace items_test
