/*
 * Checks the text that the debug helpers write to a stream: direction names, points, cells and
 * item lists. The helpers are run on a string stream and the whole output is compared, so a stray
 * space or separator fails the test.
 */
#include "battle/world/debug_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "battle/world/main_node.h"
#include "data/item.h"
#include "tests/support/bt_texts.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::battle;

// Uses a new stream for each call, so no text or number format carries over between checks.
template <class F>
std::string written(F&& write) {
  std::ostringstream out;
  write(out);
  return out.str();
}

TEST(DebugText, DirectionNames) {
  // The numbers 0 to 7 run clockwise from north and -1 has a name of its own; other values, down
  // to the smallest integer, come out as plain numbers.
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "North"}, {1, "NE"}, {2, "East"}, {3, "SE"}, {4, "South"}, {5, "SW"},
      {6, "West"},  {7, "NW"}, {-1, "Unknown"}, {8, "8"}, {-2, "-2"}, {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases)
    EXPECT_EQ(written([&](std::ostream& o) { dir_name(o, c.first); }), c.second) << c.first;
}

TEST(DebugText, PointsHaveNoSpacesAndTheStreamsNumberForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float three[3] = {12.5f, 0.0f, -7.25f};
  const float two[2] = {nan, 401.0f};
  EXPECT_EQ(written([&](std::ostream& o) { write_point3(o, three); }), "(12.5,0,-7.25)");
  EXPECT_EQ(written([&](std::ostream& o) { write_point2(o, two); }), "(nan,401)");
  // write_cell returns the stream, which the appended mark proves, and the none value is printed
  // as its number.
  EXPECT_EQ(written([&](std::ostream& o) { write_cell(o, {-3, ostrel::stratum::none}) << '!'; }),
            "(-3,-2147483648)!");
}

TEST(DebugText, ItemListSeparatesItemsWithCommas) {
  test_support::temp_roots_t roots;
  test_support::put_texts({{1, 0x07000001, {"Sword"}}, {1, 0x07000002, {"Herb"}}});
  ostrel::data::item_t sword;
  sword.id = 0x07000001;
  sword.flags = ostrel::data::item_t::kSingle | ostrel::data::item_t::kIdentified;
  ostrel::data::item_t herb;
  herb.id = 0x07000002;
  herb.flags = ostrel::data::item_t::kIdentified;
  herb.count = 3;

  std::ostringstream out;
  // Shared by all the calls below: it starts empty, so the first item has no comma before it.
  const char* separator = "";
  EXPECT_FALSE(main_t::item_list_text(out, separator, sword));
  EXPECT_EQ(out.str(), "Sword");
  for (ostrel::data::item_t* item : {&herb, &sword}) EXPECT_FALSE(main_t::item_list_text(out, separator, *item));
  EXPECT_EQ(out.str(), "Sword,Herb,Sword");
  // The text table is a singleton; resetting it keeps these item names out of later tests.
  ostrel::data::text_t::instance().reset();
}

}  // namespace
