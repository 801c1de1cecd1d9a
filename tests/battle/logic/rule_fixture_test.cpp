/*
 * Checks the test fixture itself: what it draws, loads or seeds must be what the battle code then
 * reads.
 */
#include "tests/battle/support/rule_fixture.h"

#include <gtest/gtest.h>

#include "data/btConfig.h"
#include "data/btText.h"
#include "data/param_document.h"

namespace {

using RuleFixture = rule_test::RuleTest;

TEST_F(RuleFixture, LettersTablesAndEnginesAreWhatTheTestSays) {
  floor("#####\n"
        "#1a2b\n"
        "#####\n");
  // The column in the drawing is the x: '#', '1', 'a', '2', 'b' puts b at 4, and the '2' at 3
  // gives it its room.
  EXPECT_EQ(cell_of('b'), (ostrel::stratum::point_t{4, 1}));
  auto a = unit('a', rule_test::player);
  EXPECT_EQ(world->units.at(static_cast<std::int32_t>(a->serial)), a);
  EXPECT_EQ(world->stratum.model->room_of(ostrel::stratum::to_grid_no(cell_of('b'))),
            world->stratum.model->room_of(ostrel::stratum::to_grid_no({3, 1})))
      << "a letter stands on the room to its left";

  config({{34, 0.75}});
  // The fallback 0.9 differs from the loaded 0.75, so a missed lookup would show.
  EXPECT_EQ(ostrel::data::config_t::instance().get_double(34, 0.9), 0.75);
  texts({{2, 292, {"no summoning here"}}});
  EXPECT_FALSE(ostrel::data::text_t::instance().find(2, 292).empty());
  params([](odlWriter& root) {
    root.PutString("7");
    auto set = odlWriter::BeginMap(root);
    set.PutString("plain");
    set.PutInt(3);
  });
  EXPECT_EQ(ostrel::info::param_number(ostrel::info::find_param_set(7), "plain", 0.0), 3.0);

  seed_streams(100);
  EXPECT_EQ(dungeon().critical_rng().x, 107u);
}

}  // namespace
