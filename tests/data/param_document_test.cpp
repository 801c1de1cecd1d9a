/*
 * Exercises two readers of game data: numbers and weighted id lists taken from btParam.dat, and
 * deviltry tables built from the btSkill and btDeviltry tables. A test writes its input files
 * first, looks up a set by number, then hands that node to the reading functions with a default to
 * fall back on. The parsed document is shared state that outlives a lookup, so the fixture drops
 * it around each test and unloads the master tables afterwards.
 */
#include "data/param_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "data/deviltry.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::info;
using test_support::fld_record_t;

class ParamDocument : public ::testing::Test {
 protected:
  void SetUp() override { set_param_document(nullptr); }
  void TearDown() override {
    set_param_document(nullptr);
    unload_master_tables();
  }
  // Set 7 with plain, array and deliverable values; set "0" and a non-map set
  // are left out.
  static void put_sample() {
    auto root = odlWriter::BeginRootMap();
    root.PutString("7");
    {
      // Nested writers get a block of their own, so each one is destroyed before its parent writes
      // the next key. Widening a scope would let the parent write while its child is still open.
      auto set = odlWriter::BeginMap(root);
      set.PutString("plain");
      set.PutDouble(2.5);
      set.PutString("list");
      {
        auto a = odlWriter::BeginArray(set);
        a.PutInt(1);
        a.PutInt(2);
        a.PutInt(3);
      }
      set.PutString("mixed");
      {
        auto a = odlWriter::BeginArray(set);
        a.PutInt(1);
        a.PutString("x");
        a.PutInt(3);
      }
      set.PutString("deliverable");
      {
        auto a = odlWriter::BeginArray(set);
        {
          auto m = odlWriter::BeginMap(a);
          // Keys are weights and values are ids. Weight 30 is split over three ids, 10 each, yet
          // id 0 is not listed, so its share is lost. Keys "0" and "-4" are dropped, "2.5" gives
          // id 11 its full weight, and the empty array under "8" adds nothing. The total is 10 +
          // 10 + 2.5 = 22.5.
          m.PutString("30");
          {
            auto ids = odlWriter::BeginArray(m);
            ids.PutInt(5);
            ids.PutInt(6);
            ids.PutInt(0);
          }
          m.PutString("0");
          m.PutInt(9);
          m.PutString("-4");
          m.PutInt(9);
          m.PutString("2.5");
          m.PutInt(11);
          m.PutString("8");
          { auto empty = odlWriter::BeginArray(m); }
        }
        a.PutInt(1);
        {
          auto m = odlWriter::BeginMap(a);
          m.PutString("1");
          m.PutInt(77);
        }
      }
    }
    root.PutString("0");
    { auto set = odlWriter::BeginMap(root); }
    root.PutString("8");
    root.PutInt(3);
    const auto bytes = root.Finish();
    ASSERT_TRUE(test_support::put_data_file(
        "btParam.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  test_support::temp_roots_t roots_;
};

TEST_F(ParamDocument, NumbersByKeyAndIndex) {
  put_sample();
  const odlNode& set = find_param_set(7);
  EXPECT_EQ(param_number(set, "plain", 0.0), 2.5);
  EXPECT_EQ(param_number(set, "list", 0.0), 1.0);
  EXPECT_EQ(param_number(set, "none", -1.0), -1.0);
  auto at = [](std::int32_t i) { return std::function<std::int32_t()>([i] { return i; }); };
  // Index 5 is past the end of three elements, so the last one, 3, is used.
  EXPECT_EQ(param_number_at(set, "list", at(5), 0.0), 3.0);
  // Element 1 is the string "x", so the search goes on to the next number, 3.
  EXPECT_EQ(param_number_at(set, "mixed", at(1), 0.0), 3.0);
  EXPECT_EQ(param_number_at(set, "plain", {}, 0.0), 2.5);  // a number needs no index
  // An array does call the index function, so an empty std::function throws here, while the plain
  // number above never reaches the call.
  EXPECT_THROW(param_number_at(set, "list", {}, 0.0), std::bad_function_call);
  // Set 8 holds a number and set 0 is never accepted; both lookups still return a map node, an
  // empty one, so GetMap can be used without a check.
  EXPECT_FALSE(find_param_set(8).GetMap()->size());
  EXPECT_FALSE(find_param_set(0).GetMap()->size());
  EXPECT_EQ(param_number(find_param_set(99), "plain", 4.0), 4.0);
}

TEST_F(ParamDocument, DeliverablesShareTheirWeights) {
  put_sample();
  const odlNode& set = find_param_set(7);
  const weighted_ids_t list = param_deliverables(set, 0);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].value, 5);
  EXPECT_EQ(list.entries[0].weight, 10.0);
  EXPECT_EQ(list.entries[1].value, 6);
  EXPECT_EQ(list.entries[2].value, 11);
  EXPECT_EQ(list.entries[2].weight, 2.5);
  EXPECT_EQ(list.total, 22.5);
  // Index 1 is a number: the next map is taken; past the end, the last.
  EXPECT_EQ(param_deliverables(set, 1).entries.at(0).value, 77);
  EXPECT_EQ(param_deliverables(set, 9).entries.at(0).value, 77);
  EXPECT_TRUE(param_deliverables(find_param_set(3), 0).entries.empty());
}

TEST_F(ParamDocument, MissingDocumentGivesDefaultsUntilDropped) {
  // This lookup happens before the file exists, and the failed load is remembered, which is why
  // writing the sample changes nothing at first.
  EXPECT_EQ(param_number(find_param_set(7), "plain", 1.5), 1.5);
  put_sample();
  EXPECT_EQ(param_number(find_param_set(7), "plain", 1.5), 1.5);  // kept until dropped
  set_param_document(nullptr);
  EXPECT_EQ(param_number(find_param_set(7), "plain", 1.5), 2.5);
}

TEST_F(ParamDocument, DeviltryTablesByCount) {
  unload_master_tables();
  // Skills: 1 and 2 in group 1, 3 in group 3, 4 goes last (flag 0x20). The
  // file lists 3 before 1 and 2, so ordering by file position puts 3 first.
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88,
      {fld_record_t(88).i32(0, 0x10000003).i16(6, 3), fld_record_t(88).i32(0, 0x10000001).i16(6, 1),
       fld_record_t(88).i32(0, 0x10000002).i16(6, 1), fld_record_t(88).i32(0, 0x10000004).i16(6, 9).u8(80, 0x20)}));
  auto row = [](std::int32_t skill, std::uint16_t min_count, std::uint16_t step) {
    return std::move(fld_record_t(28).i32(0, skill).u16(6, min_count).u16(10, step).i32(12, 1));
  };
  // Skill 0x10000009 has no row in btSkill and so never shows up in a table. Skill 3 needs a count
  // of at least 5.
  ASSERT_TRUE(test_support::put_fld_table("btDeviltry", 28,
                                          {row(0x10000001, 0, 2), row(0x10000002, 0, 0), row(0x10000003, 5, 6),
                                           row(0x10000004, 0, 0), row(0x10000009, 0, 0)}));
  const auto none = deviltry_table(0);
  ASSERT_EQ(none->entries.size(), 3u);  // skills 1, 2 and (last) 4
  EXPECT_EQ(none->entries[0].slot->skill_id, 0x10000001);
  EXPECT_EQ(none->entries[2].slot->skill_id, 0x10000004);
  EXPECT_EQ(none->entries[0].slot->end_level, 32767);
  EXPECT_EQ(none->entries[0].slot->value, 1.0f);
  // Skill 4 is in group 9, but as a skill that goes last it does not raise the highest group.
  EXPECT_EQ(none->max_group, 1);
  // Group 1: cumulative max(2, 1) = 2, then max(0, 3) = 3; ratio 1/3 raised.
  ASSERT_EQ(none->ratios.size(), 1u);
  EXPECT_EQ(none->ratios.at(1), std::nextafter(static_cast<float>(1.0 / 3.0), 1.0f));

  const auto all = deviltry_table(99);
  ASSERT_EQ(all->entries.size(), 4u);
  EXPECT_EQ(all->entries[0].slot->skill_id, 0x10000003);  // earliest in the skill file
  EXPECT_EQ(all->max_group, 3);
  // Group 3: c = max(6, 4) = 6; ratio (3 - 1) / (6 - 3).
  EXPECT_EQ(all->ratios.at(3), std::nextafter(static_cast<float>(2.0 / 3.0), 1.0f));
  // Built again after one load: the same entries.
  const auto again = deviltry_table(99);
  ASSERT_EQ(again->entries.size(), all->entries.size());
  // Slots are compared by address: both tables point at the same slot objects instead of holding
  // equal copies.
  for (std::size_t i = 0; i < again->entries.size(); ++i) EXPECT_EQ(again->entries[i].slot, all->entries[i].slot);

  deviltry_table_holder holder;
  holder.reset(deviltry_table(0));
  EXPECT_EQ(holder.get()->entries.size(), 3u);
  holder.reset();
  EXPECT_EQ(holder.get(), nullptr);
}

}  // namespace
