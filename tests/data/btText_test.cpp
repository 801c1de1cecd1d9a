/*
 * Builds btText documents and checks how text_t finds texts by group and id, and how text_args_t
 * fills the tags of a message with them. The store loads on first use and keeps the outcome, even
 * a failed one, until reset(). Messages come from group 2 and names from group 1, so one sample
 * document serves lookups, messages and debug names alike.
 */
#include "data/btText.h"

#include <gtest/gtest.h>

#include <string>

#include "data/text_args.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::data::text_t;

class BtText : public ::testing::Test {
 protected:
  // The store is shared by the whole process, so each test starts and ends with it unloaded.
  void SetUp() override { text_t::instance().reset(); }
  void TearDown() override { text_t::instance().reset(); }

  static void put(const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(test_support::put_data_file(
        "btText.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  // Groups 0 (with variants), 1 (names), 2 (messages), a broken group and a
  // broken entry.
  static void put_sample() {
    // Keys and values are written in turn. Each nested writer lives in its own braces, so that it
    // is closed before the parent receives its next key.
    auto root = odlWriter::BeginRootMap();
    root.PutString("0");
    {
      auto g = odlWriter::BeginMap(root);
      g.PutString("10");
      {
        auto a = odlWriter::BeginArray(g);
        a.PutString("first");
        // The null keeps its place as an empty variant, so "third" stays at index 2.
        a.PutNull();
        a.PutString("third");
      }
      g.PutString("11");
      {
        auto a = odlWriter::BeginArray(g);
        a.PutString("alone");
      }
      g.PutString("12");
      {
        auto a = odlWriter::BeginArray(g);
        a.PutString("n");
        // A number inside a variant array becomes the text "42", whereas the bare number under 13
        // is rejected with a warning.
        a.PutInt(42);
      }
      g.PutString("13");
      g.PutInt(5);  // no text
      g.PutString("14");
      { auto a = odlWriter::BeginArray(g); }
    }
    root.PutString("1");
    {
      auto g = odlWriter::BeginMap(root);
      // The keys are decimal game ids: 16777218 is 0x01000002, 33554433 is 0x02000001, 268435457
      // is 0x10000001 and 603979777 is 0x24000001.
      const std::pair<const char*, const char*> names[] = {
          {"5", "Slime"},          {"16777218", "Spikes"},  {"268435457", "Fire"},
          {"33554433", "Sword"},   {"33554434", "Shield"},  {"603979777", "Passive"},
          {"7", "Drop seven"},     {"100", "$1 Cash"}};
      for (const auto& [k, v] : names) {
        g.PutString(k);
        g.PutString(v);
      }
    }
    root.PutString("2");
    {
      auto g = odlWriter::BeginMap(root);
      const std::pair<const char*, const char*> messages[] = {
          {"1", "<unit> hits <unit> with <skill> for <num>."},
          {"2", "<wBold> got <item> and <item2>.<d1><s><i99>"},
          {"3", "<unit> steps on <trap>; <x> stays <col>"},
          {"4", "<item>"}};
      for (const auto& [k, v] : messages) {
        g.PutString(k);
        g.PutString(v);
      }
    }
    root.PutString("3");
    root.PutInt(1);  // not a group
    put(root.Finish());
  }
  test_support::temp_roots_t roots_;
};

TEST_F(BtText, TextsAndVariantsByGroupAndId) {
  put_sample();
  test_support::log_capture_t log;
  text_t& t = text_t::instance();
  EXPECT_EQ(t.find(0, 10).view(), "first");
  EXPECT_EQ(t.find_variant(0, 10, 0).view(), "first");
  EXPECT_EQ(t.find_variant(0, 10, 1).view(), "");
  EXPECT_EQ(t.find_variant(0, 10, 2).view(), "third");
  EXPECT_EQ(t.find_variant(0, 10, 3).view(), "");
  // An index below zero or past the end gives an empty text instead of reading outside the
  // variants.
  EXPECT_EQ(t.find_variant(0, 10, -1).view(), "");
  EXPECT_EQ(t.find(0, 11).view(), "alone");
  EXPECT_EQ(t.find_variant(0, 11, 1).view(), "");
  EXPECT_EQ(t.find_variant(0, 12, 1).view(), "42");
  EXPECT_TRUE(t.find(0, 13).empty());
  EXPECT_TRUE(t.find(0, 14).empty());
  EXPECT_TRUE(t.find(9, 1).empty());
  // Only entry 13 and group 3 are reported; the empty array under 14 passes without a line.
  EXPECT_EQ(log.text(),
            "battle\\btText(158): warning: btText unknown value type. \r\n"
            "battle\\btText(131): warning: btText unknown group type.\r\n");
  // Loaded once: no further lines.
  t.find(3, 1);
  EXPECT_EQ(log.text().size(), std::string("battle\\btText(158): warning: btText unknown value type. \r\n"
                                           "battle\\btText(131): warning: btText unknown group type.\r\n")
                                   .size());
}

TEST_F(BtText, TheVariantCountOfAnEntry) {
  put_sample();
  text_t& t = text_t::instance();
  struct case_t {
    std::int32_t group, id, count;
  };
  // A plain string counts as one variant, the null in entry 10 is counted too, and an unknown or
  // rejected entry has none.
  for (const case_t& c : {case_t{2, 1, 1}, case_t{2, 99, 0}, case_t{9, 1, 0}, case_t{0, 10, 3}, case_t{0, 11, 1},
                          case_t{0, 13, 0}}) {
    SCOPED_TRACE(std::to_string(c.group) + ":" + std::to_string(c.id));
    EXPECT_EQ(t.variant_count(c.group, c.id), c.count);
  }
}

TEST_F(BtText, MissingOrWrongDocumentsLeaveTheStoreEmptyUntilReset) {
  {
    test_support::log_capture_t log;
    EXPECT_TRUE(text_t::instance().find(0, 10).empty());
    EXPECT_NE(log.text().find("battle\\btText(114): warning: btText load error.\r\n"), std::string::npos);
  }
  put_sample();
  // The file is there now, but the earlier failure still stands until reset().
  EXPECT_TRUE(text_t::instance().find(0, 10).empty());  // not retried
  text_t::instance().reset();
  EXPECT_EQ(text_t::instance().find(0, 10).view(), "first");

  text_t::instance().reset();
  auto root = odlWriter::BeginRootArray();
  root.PutString("x");
  put(root.Finish());
  test_support::log_capture_t log;
  EXPECT_TRUE(text_t::instance().find(0, 10).empty());
  EXPECT_NE(log.text().find("btText unknown root type."), std::string::npos);
}

TEST_F(BtText, MessagesFillTheirTags) {
  put_sample();
  using ostrel::battle::text_args_t;
  text_args_t hit(1, 0);
  // One name fills both <unit> tags. The skill's name is wrapped in a colour code, while the
  // unit's name stays plain.
  hit.set_name(5).set_skill_name(0x10000001).set_num(-12);
  EXPECT_EQ(hit.message(), L"Slime hits Slime with [ff80ff]Fire[] for -12.");

  text_args_t got(2, 0);
  // <wBold> leaves the word after the `w`, <d1> and <s> vanish, and the item tags stay as written
  // because no item has been set.
  EXPECT_EQ(got.message(), L"Bold got <item> and <item2>.<i99>");
  // The id decides the tag: these go to the items in order of calling. The repeated Sword counts
  // as a third item, although the message has room for two.
  got.set_name(0x02000001).set_name(0x02000002).set_name(0x02000001);
  EXPECT_EQ(got.message(), L"Bold got [ffff40]Sword[] and [ffff40]Shield[].<i99>");
  EXPECT_EQ(got.item_count(), 3);

  text_args_t step(3, 0);
  // A null colour empties <col>, while the unset <unit> and the unknown <x> stay. The name for
  // 0x24000001 and the text under 8 have no tag in this message and leave no trace.
  step.set_name(0x01000002).set_name(0x24000001).set_col(nullptr).set(8, L"never");
  EXPECT_EQ(step.message(), L"<unit> steps on [40ff40]Spikes[]; <x> stays ");

  // A name with "$1" goes in as it stands.
  text_args_t cash(4, 0);
  // In a regex replacement "$1" would stand for a captured group, so the name shows whether values
  // are inserted literally.
  cash.set_narrow(text_args_t::item, ostrel::data::text_t::instance().find(1, 100).c_str());
  EXPECT_EQ(cash.to_narrow(), "$1 Cash");

  text_args_t missing(99, 0);
  missing.set_num(4);
  // Without a message text there is nothing to fill, and the number that was set does not appear.
  EXPECT_TRUE(missing.message().empty());
}

TEST_F(BtText, DebugNamesOfGameIds) {
  put_sample();
  EXPECT_STREQ(ostrel::info::game_id_debug_name(5), "Slime");
  // No name is stored under the full id, so the lookup falls back to its low part, 7. The next id
  // also ends in 7 but gets no such fallback and is printed in hex.
  EXPECT_STREQ(ostrel::info::game_id_debug_name(0x29000007), "Drop seven");
  EXPECT_STREQ(ostrel::info::game_id_debug_name(0x12000007), "0x12000007");
  // Eight results stay valid at once.
  const char* names[8];
  for (int i = 0; i < 8; ++i) names[i] = ostrel::info::game_id_debug_name(0x7F000000 + i);
  // Read only after all eight calls: with one shared buffer, every pointer would show the last id,
  // 0x7F000007.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(std::strtoul(names[i], nullptr, 16), 0x7F000000u + i);
}

}  // namespace
