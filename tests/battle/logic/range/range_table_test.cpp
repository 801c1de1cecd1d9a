/*
 * Checks the table of range patterns: loading it from a document, finding an entry by id and unit
 * size, and turning its offsets for a mode and facing. Most tests write a small document, look ids
 * up with entry_of and read the offsets through directed or one of the list functions. The table
 * is kept between look-ups, so a raw file put in place needs forget_range_table before it is seen.
 * Offsets are x, y pairs with y growing southward, and facings run clockwise from north, 0 to 7.
 */
#include "battle/logic/range/range_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/game_sections.h"
#include "data/info_records.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/range_docs.h"
#include "tests/support/fld_tables.h"

namespace {

using battle_test::range_doc_t;
using ostrel::battle::logic::offset_list_t;
using ostrel::battle::logic::range_key_t;
using ostrel::battle::logic::rangeinf_t;
namespace logic = ostrel::battle::logic;

// Null when no entry answers, which callers check or rule out by their document. No modifier is
// put into the key.
const rangeinf_t* entry_of(std::int32_t id, std::int32_t size = 1) {
  range_key_t key;
  key.id = id;
  return logic::range_offsets_by_size(key, size);
}

offset_list_t directed(const rangeinf_t* entry, std::int32_t mode, std::int32_t direction) {
  offset_list_t out;
  logic::directed_offsets(out, entry, mode, direction);
  return out;
}

class RangeTable : public battle_test::BattleTest {};

// With two lists, north and north-east, the other facings come from quarter turns: (x, y) becomes
// (-y, x), so (2, -1) of 103 gives (1, 2) south-east. On a 2x2 unit it becomes (1 - y, x), taking
// (0, -1) to (2, 0). Flag 0x20000 mirrors instead, and 102 gives (2, 1). A single list serves each
// facing unturned.
TEST_F(RangeTable, PatternsFollowTheFacingModeAndVolume) {
  range_doc_t()
      .pattern(100, 1, 0, {{0, -1, 0, -2}})
      .pattern(101, 1, 0, {{0, -1}, {1, -1}})
      .pattern(101, 2, 0, {{0, -1}, {1, -1}})
      .pattern(102, 1, 0x20000, {{0, -1}, {2, -1}})
      .pattern(103, 1, 0, {{0, -1}, {2, -1}})
      .pattern(104, 1, 0, {{1, 2, 2, 2, 0, 3}})
      .pattern(105, 1, 0x20000, {{0, -1}, {1, -1}})
      .put();
  struct case_t {
    const char* name;
    std::int32_t id, size, mode, direction;
    offset_list_t expected;
  };
  const case_t cases[] = {
      {"no facings, north", 100, 1, 0, 0, {{0, -1}, {0, -2}}},
      {"no facings, south-west", 100, 1, 0, 5, {{0, -1}, {0, -2}}},
      {"north turned east", 101, 1, 0, 2, {{1, 0}}},
      {"north turned south", 101, 1, 0, 4, {{0, 1}}},
      {"north-east turned north-west", 101, 1, 0, 7, {{-1, -1}}},
      {"east of a 2x2 stays on its square", 101, 2, 0, 2, {{2, 0}}},
      {"south of a 2x2", 101, 2, 0, 4, {{1, 2}}},
      {"mirrored south-west equals turned", 105, 1, 0, 5, {{-1, 1}}},
      {"mirrored south-east of a skew pattern", 102, 1, 0, 3, {{2, 1}}},
      {"turned south-east of the same pattern", 103, 1, 0, 3, {{1, 2}}},
      {"straight rays only", 104, 1, 1, 0, {{2, 2}, {0, 3}}},
      {"every offset", 104, 1, 0, 0, {{1, 2}, {2, 2}, {0, 3}}},
      {"no ninth facing", 101, 1, 0, 8, {}},
      {"a negative facing", 101, 1, 0, -1, {}},
      {"no third mode", 104, 1, 2, 0, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(directed(entry_of(c.id, c.size), c.mode, c.direction), c.expected);
  }
  // Sorted lists go by y first, then x, whereas directed_offsets keeps the stored order. For 101
  // the union of the turned lists is the eight neighbours, row by row.
  EXPECT_EQ(logic::sorted_direction_offsets(entry_of(100), 0, 0), (offset_list_t{{0, -2}, {0, -1}}));
  EXPECT_EQ(logic::all_direction_offsets(entry_of(100), 1), (offset_list_t{{0, -2}, {0, -1}}))
      << "a loaded list is handed out sorted";
  EXPECT_EQ(logic::all_direction_offsets(entry_of(101), 0),
            (offset_list_t{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
  EXPECT_EQ(logic::offsets_by_id(101, 0, 6), (offset_list_t{{-1, 0}}));
}

// A size takes the largest volume not above it: 3 finds volume 2 of id 200. Flag 0x10000 shifts id
// 300 by the number of active valets. When the shifted id is missing the entry itself answers, not
// the nearest lower one: three valets get 300 although 301 exists.
TEST_F(RangeTable, LookUpFallsBackToSmallerVolumesAndShiftsWithValets) {
  range_doc_t()
      .pattern(200, 1, 0, {{0, -1}})
      .pattern(200, 2, 0, {{0, -2}})
      .pattern(300, 1, 0x10000, {{0, -1}})
      .pattern(301, 1, 0, {{0, -3}})
      .put();
  EXPECT_EQ(entry_of(200, 3)->volume, 2);
  EXPECT_EQ(entry_of(200, 1)->volume, 1);
  EXPECT_EQ(entry_of(199), nullptr);
  EXPECT_EQ(entry_of(200, 0), nullptr) << "no size has no volume";

  auto& active = ostrel::data::game_sections().avalet.get_for_update();
  struct case_t {
    std::size_t valets;
    std::int32_t id;
  };
  for (const case_t c : {case_t{0, 301}, case_t{1, 300}, case_t{2, 301}, case_t{3, 300}}) {
    SCOPED_TRACE(c.valets);
    // The section lives on between passes of the loop, so each count has to start from an empty
    // set.
    active.clear();
    for (std::size_t i = 0; i < c.valets; ++i) active.insert(static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(entry_of(300)->id, c.id) << "three valets ask for 302, which does not exist";
  }
}

// Growth is args[0] times the count, and the highest id present up to the sum answers: 400 + 2 * 2
// = 404 is missing, so 403 does. For huge the product, 2^31, no longer fits a signed 32-bit
// integer. Only an entry with flag 0x1000 grows.
TEST_F(RangeTable, ModifiersGrowTheIdToTheLargestPresentStep) {
  range_doc_t()
      .pattern(400, 1, 0x1000, {{0, -1}})
      .pattern(401, 1, 0, {{0, -2}})
      .pattern(403, 1, 0, {{0, -4}})
      .pattern(410, 1, 0, {{0, -11}})
      .put();
  ostrel::info::passiveinf_t step{};
  step.args[0] = 2;
  ostrel::info::passiveinf_t huge{};
  huge.args[0] = 1 << 30;
  struct case_t {
    const char* name;
    const ostrel::info::passiveinf_t* row;
    std::int32_t count;
    std::int32_t id;
  };
  const case_t cases[] = {
      {"2 steps: 402 is missing, 401 answers", &step, 1, 401},
      {"4 steps: 403", &step, 2, 403},
      {"a step of 2^31 reaches the table's top without walking every id", &huge, 2, 410},
      {"negative steps keep the entry", &step, -3, 400},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    range_key_t key;
    key.id = 400;
    key.modifiers[c.row] = c.count;
    EXPECT_EQ(logic::range_offsets_by_size(key, 1)->id, c.id);
  }
  range_key_t plain;
  plain.id = 401;
  plain.modifiers[&step] = 5;
  EXPECT_EQ(logic::range_offsets_by_size(plain, 1)->id, 401) << "an entry without the flag does not grow";
}

// Option 1 drops the offsets on the target's own 2x2 square, (0, 0) and (1, 1), and leaves (2, 0);
// option 2 keeps all three. Flags 0x20FF arrive as 0x2002, the low byte replaced by 0x02. 504
// comes before the 505 it depends on, so a single pass in id order cannot settle it; 506 and 507
// wait for each other and give no entry.
TEST_F(RangeTable, ReferencesResolveOverPassesShareCopiesAndDropCycles) {
  range_doc_t()
      .pattern(500, 2, 0x20FF, {{0, 0, 1, 1, 2, 0}})
      .reference(501, 1, 500, 2, 1)
      .reference(502, 1, 500, 2, 1)
      .reference(503, 1, 500, 2, 2)
      .reference(504, 1, 505, 1)  // a chain: 504 -> 505 -> 500
      .reference(505, 1, 500, 2)
      .reference(506, 1, 507, 1)  // a cycle
      .reference(507, 1, 506, 1)
      .reference(508, 1, 999, 1)  // a missing target
      .put();
  const rangeinf_t* own_cells_removed = entry_of(501);
  ASSERT_NE(own_cells_removed, nullptr);
  EXPECT_EQ(directed(own_cells_removed, 0, 0), (offset_list_t{{2, 0}}));
  EXPECT_EQ(own_cells_removed->flags, 0x2002u) << "of the lowest byte only the target flag is carried";
  EXPECT_EQ(entry_of(502)->offsets, own_cells_removed->offsets) << "one copy per target and option";
  EXPECT_EQ(entry_of(503)->flags, 0x2002u);
  EXPECT_EQ(directed(entry_of(503), 0, 0), (offset_list_t{{0, 0}, {1, 1}, {2, 0}}));
  ASSERT_NE(entry_of(504), nullptr);
  EXPECT_EQ(entry_of(504)->offsets, entry_of(500, 2)->offsets) << "a plain reference shares the target's offsets";
  EXPECT_EQ(entry_of(504)->id, 504);
  EXPECT_EQ(entry_of(506), nullptr);
  EXPECT_EQ(entry_of(507), nullptr);
  EXPECT_EQ(entry_of(508), nullptr);
}

TEST_F(RangeTable, DamagedDocumentsGiveEmptyEntriesOrNone) {
  EXPECT_EQ(entry_of(100), nullptr) << "no document: an empty table";
  EXPECT_TRUE(logic::all_direction_offsets(nullptr, 0).empty());

  ASSERT_TRUE(test_support::put_data_file("btRange.dat", "not a document"));
  // The look-up above has already cached an empty table; without this call the new file would go
  // unread.
  logic::forget_range_table();
  EXPECT_TRUE(logic::load_range_table().empty());

  // Holds shapes that are only partly usable as entries. Each inner block destroys its writer
  // before the parent writes its next value.
  auto root = odlWriter::BeginRootMap();
  root.PutString("600");
  {
    auto volumes = odlWriter::BeginMap(root);
    volumes.PutString("1");
    {
      auto flags_only = odlWriter::BeginArray(volumes);
      flags_only.PutInt(0x200);
    }
    volumes.PutString("2");
    {
      auto odd = odlWriter::BeginArray(volumes);
      odd.PutString("flags");
      auto list = odlWriter::BeginArray(odd);
      list.PutInt(1);
      list.PutString("y");
      list.PutInt(7);
    }
    volumes.PutString("3");
    volumes.PutInt(5);
  }
  root.PutString("601");
  root.PutInt(1);
  const auto bytes = root.Finish();
  ASSERT_TRUE(test_support::put_data_file("btRange.dat", {reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
  logic::forget_range_table();

  const rangeinf_t* flags_only = entry_of(600, 1);
  ASSERT_NE(flags_only, nullptr);
  EXPECT_EQ(flags_only->flags, 0x200u);
  EXPECT_TRUE(directed(flags_only, 0, 0).empty());
  // Has to stay between the two mode 0 reads: it leaves the empty union cached, and the second
  // read meets the entry in that state.
  EXPECT_TRUE(logic::all_direction_offsets(flags_only, 0).empty());
  EXPECT_TRUE(directed(flags_only, 0, 0).empty()) << "the cached empty union is no offset";
  EXPECT_TRUE(directed(flags_only, 1, 0).empty());

  const rangeinf_t* odd = entry_of(600, 2);
  EXPECT_EQ(odd->flags, 0u);
  EXPECT_EQ(directed(odd, 0, 0), (offset_list_t{{1, ostrel::stratum::none}})) << "the unpaired 7 is ignored";
  EXPECT_EQ(entry_of(600, 3)->volume, 2) << "a number is no entry";
  EXPECT_EQ(entry_of(601), nullptr);
}

// (1, 2) lies on no straight ray, so mode 1 filters the only offset away. The stored list then
// holds just nothing_offset, which directed_offsets leaves out of its result, while the union is
// not filtered.
TEST_F(RangeTable, StraightModeKeepsTheNothingMarkOfAnEmptiedList) {
  range_doc_t().pattern(700, 1, 0, {{1, 2}}).put();
  const rangeinf_t* entry = entry_of(700);
  EXPECT_TRUE(directed(entry, 1, 0).empty());
  ASSERT_TRUE(entry->straight);
  EXPECT_EQ(entry->straight->by_mode[1], (offset_list_t{logic::nothing_offset}));
  EXPECT_EQ(logic::all_direction_offsets(entry, 1), (offset_list_t{{1, 2}})) << "the union is the loaded list";
}

}  // namespace
