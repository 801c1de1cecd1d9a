/*
 * Exercises small helpers shared by the data code: stepping and interpolating numbers, ordering
 * pairs, formatting into a fixed buffer, looking up values in odl documents, and selecting an
 * entry of an item list. The selection test works on global state, where the list and the
 * selection outlive each call, so its steps build on one another and must keep their order. The
 * other tests need no fixture and check what the helpers return or write, above all at the edges.
 */
#include "data/shared_operations.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "olib/odl_read.h"
#include "tests/data/game_data_fixture.h"

namespace {

using namespace game_data_test;

TEST_F(GameDataTest, SelectingAnEntryPastTheListSelectsNothing) {
  auto& list = ostrel::data::game_sections().items;
  list.get_for_update().items.resize(2);
  list.content.items[1].id = 5;
  // A made item is put in place first, so that the check below shows select_entry dropping it.
  ostrel::data::item_selection().made_item = std::make_unique<ostrel::data::item_t>();
  EXPECT_EQ(ostrel::data::select_entry(&list, 1).list, &list);
  EXPECT_FALSE(ostrel::data::item_selection().made_item);
  EXPECT_EQ(ostrel::data::selected_item()->id, 5);
  // A list that shrank under its selection gives no item rather than reading past it.
  list.content.items.pop_back();
  EXPECT_EQ(ostrel::data::selected_item(), nullptr);
  EXPECT_EQ(ostrel::data::select_entry(&list, 1).list, nullptr);
  EXPECT_EQ(ostrel::data::selected_item(), nullptr);
  // Entry 0 is valid again, so the null at the end can only come from reset_sections.
  ostrel::data::select_entry(&list, 0);
  ostrel::data::reset_sections();
  EXPECT_EQ(ostrel::data::selected_item(), nullptr);
}

TEST(SharedOperations, Numbers) {
  // Both zeros step to the negative subnormal nearest to zero; the sign of the starting zero makes
  // no difference.
  EXPECT_EQ(ostrel::next_down_double(0.0), -4.9406564584124654e-324);
  EXPECT_EQ(ostrel::next_down_double(-0.0), -4.9406564584124654e-324);
  EXPECT_EQ(ostrel::next_down_double(std::numeric_limits<double>::infinity()), DBL_MAX);
  EXPECT_EQ(ostrel::next_down_double(1.0), std::nextafter(1.0, 0.0));
  EXPECT_EQ(ostrel::next_down_double(-1.0), std::nextafter(-1.0, -2.0));
  EXPECT_TRUE(std::isnan(ostrel::next_down_double(NAN)));

  EXPECT_EQ(ostrel::lerp_clamped(5, 0, 10, 100, 200), 150);
  EXPECT_EQ(ostrel::lerp_clamped(-5, 0, 10, 100, 200), 100);
  EXPECT_EQ(ostrel::lerp_clamped(50, 0, 10, 200, 100), 100);
  // An empty source range yields the upper end 9, even for a 3 that lies below the range.
  EXPECT_EQ(ostrel::lerp_clamped(3, 4, 4, 1, 9), 9);

  EXPECT_TRUE(ostrel::data::pair_less({1, 9}, {2, 0}));
  EXPECT_TRUE(ostrel::data::pair_less({1, 1}, {1, 2}));
  EXPECT_FALSE(ostrel::data::pair_less({1, 2}, {1, 2}));
  EXPECT_EQ(ostrel::data::map_find_or({{3, 7}}, 3, 1), 7);
  EXPECT_EQ(ostrel::data::map_find_or({{3, 7}}, 4, 1), 1);
}

TEST(SharedOperations, FormattingStaysInsideItsBuffer) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  // The full text would be 102 characters; the result counts the 63 that fit beside the
  // terminator, unlike snprintf, which reports the full length.
  EXPECT_EQ(format_string_64(buffer, "%s-%d", std::string(100, 'a').c_str(), 5), 63);
  EXPECT_EQ(std::strlen(buffer), 63u);
  EXPECT_EQ(format_string_64(buffer, "%d", 42), 2);
  EXPECT_STREQ(buffer, "42");
  EXPECT_STREQ(ostrel::keep_shared_text(ostrel::basic_string_t()), "");
  EXPECT_STREQ(ostrel::keep_shared_text(ostrel::basic_string_t("abc")), "abc");
}

TEST(SharedOperations, DocumentLookUps) {
  const std::uint8_t payload[] = {1, 2};
  auto w = odlWriter::BeginRootMap();
  w.PutString("bin");
  w.PutBinary(payload, payload + 2);
  w.PutString("empty");
  w.PutBinary(payload, payload);
  w.PutString("list");
  { auto a = odlWriter::BeginArray(w); a.PutInt(1); }
  const bytes_t doc = w.Finish();
  const odlNode root = ostrel::data::parse_section(doc);
  EXPECT_EQ(ostrel::data::find_binary_value(root, "bin").size(), 2u);
  EXPECT_TRUE(ostrel::data::find_binary_value(root, "empty").empty());
  // A value of another type gives the same empty result as a missing key.
  EXPECT_TRUE(ostrel::data::find_binary_value(root, "list").empty());
  EXPECT_TRUE(ostrel::data::find_binary_value(root, "none").empty());
  ASSERT_NE(ostrel::data::find_array_value(root, "list"), nullptr);
  EXPECT_EQ(ostrel::data::find_array_value(root, "bin"), nullptr);
  EXPECT_EQ(ostrel::data::find_value(root, "none"), nullptr);
  // The 7 is a mark that a failed read must leave in place.
  std::uint32_t out = 7;
  EXPECT_FALSE(ostrel::odl_read_uint32_into(*root.Find("bin"), out));
  EXPECT_EQ(out, 7u);
  EXPECT_TRUE(ostrel::odl_read_uint32_into((*ostrel::data::find_array_value(root, "list"))[0], out));
  EXPECT_EQ(out, 1u);
}

}  // namespace
