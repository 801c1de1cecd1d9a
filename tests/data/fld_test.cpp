#include "data/fld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using test_support::fld_record_t;

#pragma pack(push, 1)
// A key, a tag that tells rows apart, and an order field at byte 8.
struct row_t {
  std::int32_t key;
  std::int32_t tag;
  std::int32_t order;
  static constexpr const char* fld_document = "btTestRow";
  using fld_less = ostrel::fld_detail::signed_key_less;
};
// A table whose key names one row.
struct krow_t {
  std::int32_t key;
  std::int32_t tag;
  static constexpr const char* fld_document = "btTestKRow";
  using fld_less = ostrel::fld_detail::signed_key_less;
  static constexpr bool fld_unique_key = true;
};
struct urow_t {
  std::int32_t key;
  std::int32_t tag;
  static constexpr const char* fld_document = "btTestURow";
  using fld_less = ostrel::fld_detail::unsigned_key_less;
};
#pragma pack(pop)

using row_table_t = ostrel::fld_t<row_t, row_t::fld_less, ostrel::fld_detail::recorde_order<8>>;
using file_table_t = ostrel::fld_t<row_t, ostrel::fld_detail::no_operate>;
using urow_table_t = ostrel::fld_t<urow_t>;
using krow_table_t = ostrel::fld_t<krow_t>;

fld_record_t row(std::int32_t key, std::int32_t tag, std::int32_t order = -7) {
  return std::move(fld_record_t(12).i32(0, key).i32(4, tag).i32(8, order));
}

class FldTable : public ::testing::Test {
 protected:
  void TearDown() override { ostrel::fld_base_t::unload_all(); }
  test_support::temp_roots_t roots_;
};

TEST_F(FldTable, SortsStablyAboveThirtyTwoRecordsAndWritesFilePositions) {
  // 100 rows whose keys repeat (k = 9 - i % 10, so later rows with a key come
  // later in the file) and whose tags give their file position.
  std::vector<fld_record_t> rows;
  for (int i = 0; i < 100; ++i) rows.push_back(row(9 - i % 10, i));
  ASSERT_TRUE(test_support::put_fld_table("btTestRow", 12, rows));
  row_table_t table("btTestRow");
  ASSERT_EQ(table.size(), 100u);
  int previous_key = -1, previous_tag = -1;
  for (const row_t* r = table.begin(); r != table.end(); ++r) {
    EXPECT_EQ(r->order, r->tag);  // the file position, whatever the file stored
    if (r->key == previous_key) {
      EXPECT_GT(r->tag, previous_tag);
    }
    EXPECT_GE(r->key, previous_key);
    previous_key = r->key;
    previous_tag = r->tag;
  }
  const row_t* found = table.find(3);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->tag, 6);  // the first row of key 3 in the file
  const auto [lo, hi] = table.equal_range(3);
  ASSERT_EQ(hi - lo, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lo[i].tag, 6 + 10 * i);
  EXPECT_EQ(table.find(10), nullptr);
  EXPECT_EQ(table.find(-1), nullptr);
}

TEST_F(FldTable, SmallTablesSortStablyAndFileOrderTablesKeepTheirOrder) {
  ASSERT_TRUE(test_support::put_fld_table("btTestRow", 12, {row(5, 0), row(-2, 1), row(5, 2), row(-2, 3), row(0, 4)}));
  row_table_t sorted("btTestRow");
  std::vector<int> tags;
  for (const row_t* r = sorted.begin(); r != sorted.end(); ++r) tags.push_back(r->tag);
  EXPECT_EQ(tags, (std::vector<int>{1, 3, 4, 0, 2}));

  file_table_t file("btTestRow");
  ASSERT_EQ(file.size(), 5u);
  EXPECT_EQ(file.at(1)->key, -2);
  EXPECT_EQ(file.at(4)->tag, 4);
  EXPECT_EQ(file.at(5), nullptr);
}

TEST_F(FldTable, UnsignedKeysSortTopBitLast) {
  std::vector<fld_record_t> rows;
  for (std::int32_t key : {static_cast<std::int32_t>(0x80000001u), 7, static_cast<std::int32_t>(0xFFFF0015u), 3})
    rows.push_back(std::move(fld_record_t(8).i32(0, key)));
  ASSERT_TRUE(test_support::put_fld_table("btTestURow", 8, rows));
  urow_table_t& table = urow_table_t::instance();
  std::vector<std::uint32_t> keys;
  for (const urow_t* r = table.begin(); r != table.end(); ++r) keys.push_back(static_cast<std::uint32_t>(r->key));
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{3, 7, 0x80000001u, 0xFFFF0015u}));
  ASSERT_NE(table.find(static_cast<std::int32_t>(0xFFFF0015u)), nullptr);
  EXPECT_EQ(table.find(8), nullptr);
}

// Every key's first row and its count, as a plain search of the stably
// sorted rows finds them, at table sizes around the key index's powers of
// two (an index just filled to two thirds and one just begun), with
// repeated keys and the order's smallest and largest keys among them; and
// misses beside every key and past both ends.
template <class Table, class Less>
void expect_finds_as_plain_search(const char* name, std::int32_t (*key_at)(int, int)) {
  for (const int size : {1, 2, 3, 15, 16, 17, 255, 256, 257, 2730, 2731, 4095, 4096, 4097}) {
    SCOPED_TRACE(size);
    std::vector<fld_record_t> rows;
    std::vector<std::pair<std::int32_t, int>> sorted;  // key, file position
    for (int i = 0; i < size; ++i) {
      rows.push_back(std::move(fld_record_t(8).i32(0, key_at(i, size)).i32(4, i)));
      sorted.emplace_back(key_at(i, size), i);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return Less::keys(a.first, b.first); });
    ASSERT_TRUE(test_support::put_fld_table(name, 8, rows));
    Table table(name);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(size));
    std::vector<std::int32_t> probes = {std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(), 0, -1};
    for (const auto& [key, position] : sorted) {
      probes.push_back(key);
      probes.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(key) - 1));
      probes.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(key) + 1));
    }
    int failures = 0;
    for (const std::int32_t probe : probes) {
      const auto lo = std::lower_bound(sorted.begin(), sorted.end(), probe,
                                       [](const auto& row, std::int32_t k) { return Less::keys(row.first, k); });
      auto hi = lo;
      while (hi != sorted.end() && hi->first == probe) ++hi;
      const auto* found = table.find(probe);
      const auto [first, last] = table.equal_range(probe);
      const bool right = lo == hi ? found == nullptr && first == last
                                  : found != nullptr && found->tag == lo->second && first == found &&
                                        last - first == hi - lo;
      if (!right && ++failures <= 5) ADD_FAILURE() << "key " << probe;
    }
    EXPECT_EQ(failures, 0);
  }
}

TEST_F(FldTable, FindsEveryKeysFirstRowAsAPlainSearchDoesAtEverySize) {
  // Keys spread over the whole range, repeating about twice each, with the
  // smallest and largest keys at the two ends of the file.
  const auto spread = [](int i, int size) -> std::int32_t {
    if (i == 0) return std::numeric_limits<std::int32_t>::max();
    if (i == size - 1) return std::numeric_limits<std::int32_t>::min();
    const auto slot = static_cast<std::uint32_t>((static_cast<std::int64_t>(i) * 7919) % (size / 2 + 1));
    return static_cast<std::int32_t>(slot * 2654435761u);
  };
  {
    SCOPED_TRACE("signed");
    expect_finds_as_plain_search<ostrel::fld_t<urow_t, ostrel::fld_detail::signed_key_less>,
                                 ostrel::fld_detail::signed_key_less>("btTestSpread", spread);
  }
  {
    SCOPED_TRACE("unsigned");
    expect_finds_as_plain_search<ostrel::fld_t<urow_t, ostrel::fld_detail::unsigned_key_less>,
                                 ostrel::fld_detail::unsigned_key_less>("btTestSpread", spread);
  }
  // A dense run of small keys around 0, each three times, the largest first
  // in the file, as most tables number their rows.
  const auto dense = [](int i, int size) -> std::int32_t { return (size - 1 - i) / 3 - size / 6; };
  {
    SCOPED_TRACE("dense");
    expect_finds_as_plain_search<ostrel::fld_t<urow_t, ostrel::fld_detail::signed_key_less>,
                                 ostrel::fld_detail::signed_key_less>("btTestDense", dense);
  }
}

TEST_F(FldTable, MissingTableIsLoggedOnceUntilUnloaded) {
  test_support::log_capture_t log;
  row_table_t table("btTestRow");
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.find(1), nullptr);
  EXPECT_EQ(table.begin(), nullptr);
  const std::string once = log.text();
  EXPECT_FALSE(once.empty());
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(log.text(), once);  // not tried again

  ASSERT_TRUE(test_support::put_fld_table("btTestRow", 12, {row(1, 10)}));
  EXPECT_EQ(table.find(1), nullptr);  // still the empty load
  table.unload();
  ASSERT_NE(table.find(1), nullptr);
  EXPECT_EQ(table.find(1)->tag, 10);
}

TEST_F(FldTable, BadHeadersGiveEmptyTablesWithTheirLines) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t count;
    const char* line;
  };
  std::string wrong_size = test_support::fld1_image(12, {row(1, 1), row(2, 2)});
  wrong_size[8] = 16;  // the recorded record size
  std::string more = test_support::fld1_image(12, {row(1, 1), row(2, 2)});
  more[12] = 5;  // recorded count above the records present
  std::string fewer = test_support::fld1_image(12, {row(1, 1), row(2, 2), row(3, 3)});
  fewer[12] = 1;
  std::string short_size = test_support::fld1_image(12, {row(1, 1)});
  short_size[4] = 20;  // file size field differs from the file
  const Case cases[] = {
      {"element size", wrong_size, 0, "element size. request size:12 recorded size:16 btTestRow"},
      {"count too high", more, 2, "element count. read count:2 recorded count:5 btTestRow"},
      {"count too low", fewer, 1, "element count. read count:3 recorded count:1 btTestRow"},
      {"file size", short_size, 0, "file size. read size:28 wrote size:20 btTestRow"},
      {"not FLD", std::string("FLD2\x08\0\0\0", 8), 0, "unknown file version. btTestRow"},
      {"empty file", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_support::put_data_file("btTestRow.dat", c.bytes));
    test_support::log_capture_t log;
    row_table_t table("btTestRow");
    EXPECT_EQ(table.size(), c.count);
    EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
  }
}

TEST_F(FldTable, UnloadOfANeverLoadedTableChangesNothing) {
  row_table_t table("btTestRow");
  table.unload();
  EXPECT_FALSE(table.loaded());
  ASSERT_TRUE(test_support::put_fld_table("btTestRow", 12, {row(4, 1)}));
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.loaded());
  ostrel::fld_base_t::unload_all();
  EXPECT_FALSE(table.loaded());
}

// Two rows of one key in a table whose key names one row: one line says so
// (the first key, its rows, the other keys shared), and a look-up still
// finds the first of them; a table of many rows a key says nothing.
TEST_F(FldTable, ATableOfOneRowAKeySaysWhenAKeyHasMoreRows) {
  const auto pair = [](std::int32_t key, std::int32_t tag) { return std::move(fld_record_t(8).i32(0, key).i32(4, tag)); };
  struct case_t {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    const char* logged;  // null: nothing
  } cases[] = {
      {"distinct", {{1, 10}, {2, 20}, {3, 30}}, nullptr},
      {"one key twice", {{5, 10}, {2, 20}, {5, 30}},
       "btTestKRow: 2 rows have the key 5 (0x00000005): a look-up finds the first of them and never the others\r\n"},
      {"three rows, another key", {{7, 1}, {7, 2}, {9, 3}, {7, 4}, {9, 5}},
       "btTestKRow: 3 rows have the key 7 (0x00000007), and 1 other keys more than one row: a look-up finds the first "
       "of them and never the others\r\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fld_record_t> rows;
    for (const auto& [key, tag] : c.rows) rows.push_back(pair(key, tag));
    ASSERT_TRUE(test_support::put_fld_table("btTestKRow", 8, rows));
    test_support::log_capture_t log;
    krow_table_t table("btTestKRow");
    ASSERT_EQ(table.size(), c.rows.size());
    if (c.logged) {
      EXPECT_EQ(log.text(), c.logged);
      EXPECT_EQ(table.find(c.rows[0].first)->tag, c.rows[0].second);
    } else {
      EXPECT_EQ(log.text(), "");
    }
    table.unload();
  }
  // A table of many rows a key is not one to say it of.
  ASSERT_TRUE(test_support::put_fld_table("btTestRow", 12, {row(4, 1), row(4, 2)}));
  test_support::log_capture_t log;
  row_table_t many("btTestRow");
  EXPECT_EQ(many.size(), 2u);
  EXPECT_EQ(log.text(), "");
}

}  // namespace
