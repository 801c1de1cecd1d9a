// A script host over a clean new game in fresh temp roots: the game data
// script functions run against master tables, texts and constants the test
// writes, and no battle runs unless a test starts one.
#pragma once

#include <string>
#include <vector>

#include "data/btConfig.h"
#include "data/btText.h"
#include "data/data_hooks.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "data/valets.h"
#include "tests/data/items_fixture.h"
#include "tests/script_api/api_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"
#include "tests/support/data_tables.h"

namespace script_test {

using test_support::fld_record_t;

class DataApi : public ApiHost {
 protected:
  void SetUp() override {
    ApiHost::SetUp();
    Reset();
  }
  void TearDown() override {
    Reset();
    ApiHost::TearDown();
  }

  static void Reset() {
    test_support::fill_data_tables();
    ostrel::data::clear_game_data();
    ostrel::data::acknowledge_failed_load();
    ostrel::data::config_t::instance().reset();
    ostrel::data::text_t::instance().reset();
    ostrel::data::reset_item_draw_engine();
    ostrel::data::reset_valet_max_level();
  }

  // Runs each {chunk, expected first result} in order.
  struct case_t {
    std::string code;
    std::string expected;
  };
  void Expect(const std::vector<case_t>& cases) {
    for (const case_t& c : cases) {
      SCOPED_TRACE(c.code);
      EXPECT_EQ(Eval(c.code), c.expected);
    }
  }

  static void PutUnits(const std::vector<fld_record_t>& rows) {
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
  }
  // A btLevel table of the given thresholds, row n for level n.
  static void PutLevels(const std::vector<int>& thresholds) {
    std::vector<fld_record_t> rows;
    for (int t : thresholds) rows.push_back(std::move(fld_record_t(12).i32(8, t)));
    ASSERT_TRUE(test_support::put_fld_table("btLevel", 12, rows));
  }

  test_support::temp_roots_t roots_;
};

}  // namespace script_test
