/*
 * Checks how single sections turn into bytes and back, and which values their readers drop,
 * default or place elsewhere. A test loads a hand-built stream and looks at the decoded content,
 * or changes the content, saves, and loads the saved payload again. Content reached through
 * get_for_update is encoded at the next save. A load replaces the whole game data, so content is
 * fetched again after it.
 */
#include "data/game_sections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/build_map.h"
#include "data/dung2_record.h"
#include "data/passives.h"
#include "tests/data/game_data_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace game_data_test;
using ostrel::data::game_sections;

// Loads one section's stream and returns the document with nothing else.
void load_section(const char* key, const bytes_t& stream) { ASSERT_TRUE(load(document({{key, stream}}))); }

TEST_F(GameDataTest, IntegerVariablesGrowAndTrim) {
  ASSERT_TRUE(load(document({})));
  auto& variables = ostrel::data::ivalue_section();
  // A write past the end grows the vector to index + 1, here 41, with spare capacity. Writing 0 at
  // the last index then trims all trailing zeros, and as nothing else is set the vector ends up
  // empty.
  ASSERT_TRUE(ostrel::data::set_ivalue(40, 5));
  EXPECT_EQ(variables.size(), 41u);
  EXPECT_EQ(variables[40], 5);
  EXPECT_GE(variables.capacity(), 50u);
  ASSERT_TRUE(ostrel::data::set_ivalue(40, 0));
  EXPECT_TRUE(variables.empty());

  for (unsigned i = 0; i < 10; ++i) ASSERT_TRUE(ostrel::data::set_ivalue(i, static_cast<int>(i) + 1));
  // A zero inside the vector keeps its slot: clearing 3 and then 8 leaves the size at 10, and
  // clearing 9 lets both 9 and 8 go.
  ASSERT_TRUE(ostrel::data::set_ivalue(3, 0));
  EXPECT_EQ(variables.size(), 10u);
  ASSERT_TRUE(ostrel::data::set_ivalue(8, 0));
  ASSERT_TRUE(ostrel::data::set_ivalue(9, 0));
  EXPECT_EQ(variables.size(), 8u);  // 9 went, then the 0 at 8 that ended the vector
  ASSERT_TRUE(ostrel::data::set_ivalue(50, 0));
  EXPECT_EQ(variables.size(), 8u);  // a zero never grows the vector
}

TEST_F(GameDataTest, VariableWritesAtHugeIndexesAreRefused) {
  test_support::log_capture_t log;
  const auto before = ostrel::data::ivalue_section();
  // A script's -1 arrives as 4294967295.
  EXPECT_FALSE(ostrel::data::set_ivalue(static_cast<unsigned>(-1), 1));
  EXPECT_FALSE(ostrel::data::set_svalue(ostrel::data::kMaxVariableIndex + 1, ostrel::basic_string_t("x")));
  EXPECT_EQ(ostrel::data::ivalue_section(), before);
  EXPECT_NE(log.text().find("set_ivalue: variable index 4294967295 refused"), std::string::npos);
  // The limit is inclusive: kMaxVariableIndex itself can be written, one more is refused.
  EXPECT_TRUE(ostrel::data::set_ivalue(ostrel::data::kMaxVariableIndex, 1));
}

TEST_F(GameDataTest, PlayerVariablesInvalidateThePassives) {
  auto& status = ostrel::data::status_section();
  // A planted cache value and an encoding give the write to variable 16 something to reset: the
  // cache goes to -1, the change counter rises by one and the bytes are marked out of date.
  status.get().cached[1] = 7;
  status.encode();
  const auto count = ostrel::data::passive_change_count;
  ASSERT_TRUE(ostrel::data::set_ivalue(16, 3));
  EXPECT_EQ(ostrel::data::passive_change_count, count + 1);
  EXPECT_EQ(status.content.cached[1], -1);
  EXPECT_FALSE(status.bytes_valid);
  // The bytes are valid again while the cache already stands at -1, so the write to variable 15
  // must not force another encoding of the status.
  status.encode();
  ASSERT_TRUE(ostrel::data::set_ivalue(15, 3));
  EXPECT_TRUE(status.bytes_valid);  // already reset: nothing changes
}

TEST_F(GameDataTest, StoredVariablesDecodeAsWritten) {
  const bytes_t ivalue = array_stream([](odlWriter& w) {
    w.PutNull();
    w.PutInt(7);
  });
  load_section("ivalue", ivalue);
  EXPECT_EQ(ostrel::data::ivalue_section(), (std::vector<std::int32_t>{0, 7}));
  // The section was only read, so without this the save would return the stored bytes and the
  // comparison would say nothing about the encoder.
  game_sections().ivalue.bytes_valid = 0;
  EXPECT_EQ(payload(save(), "ivalue"), ivalue);

  // Reals in their most compact exact form; 0 (either sign) as null.
  auto& reals = game_sections().fvalue.get_for_update();
  reals = {2.5, 3.0, 0.1, -0.0, NAN};
  const bytes_t fvalue = payload(save(), "fvalue");
  EXPECT_EQ(fvalue, (bytes_t{0x08, 0x36, 0x00, 0x00, 0x20, 0x40, 0x14, 0x03, 0x46, 0x9a, 0x99, 0x99, 0x99, 0x99,
                             0x99, 0xb9, 0x3f, 0x01, 0x36, 0x00, 0x00, 0xc0, 0x7f, 0x80}));
  load_section("fvalue", fvalue);
  const auto& back = ostrel::data::fvalue_section();
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(back[0], 2.5);
  EXPECT_EQ(back[2], 0.1);
  // Since -0.0 equals 0.0, this line cannot see a sign; the byte comparison above does that. NaN
  // is unequal to itself and needs isnan.
  EXPECT_EQ(back[3], 0.0);
  EXPECT_TRUE(std::isnan(back[4]));

  // Texts: the empty one as "", equal texts once.
  game_sections().svalue.get_for_update() = {ostrel::basic_string_t("abc"), {}, ostrel::basic_string_t("abc")};
  load_section("svalue", payload(save(), "svalue"));
  EXPECT_EQ(ostrel::data::svalue_ref(0).view(), "abc");
  EXPECT_TRUE(ostrel::data::svalue_ref(1).empty());
  EXPECT_EQ(ostrel::data::svalue_ref(2).view(), "abc");
  EXPECT_TRUE(ostrel::data::svalue_ref(99).empty());
}

TEST_F(GameDataTest, SetsAndMapsSkipWhatIsNoMember) {
  // Of 3, 0, null, 1, 3 the set keeps 1 and 3: zero and null are no members, and the repeated 3
  // merges.
  load_section("exist", array_stream([](odlWriter& w) {
                 w.PutInt(3);
                 w.PutInt(0);
                 w.PutNull();
                 w.PutInt(1);
                 w.PutInt(3);
               }));
  EXPECT_EQ(ostrel::data::player_id_set(), (std::set<std::int32_t>{1, 3}));

  // The stream is a flat run of keys and values: (1, 10), (1, 20), then a 5 without a value. The
  // later pair replaces the earlier one and the lone key is dropped.
  load_section("bexp", array_stream([](odlWriter& w) {
                 for (int v : {1, 10, 1, 20, 5}) w.PutInt(v);
               }));
  EXPECT_EQ(game_sections().bexp.get(), (std::map<std::int32_t, std::int32_t>{{1, 20}}));
  // Zero is a valid key here, unlike in "exist"; INT32_MIN is the key that is skipped together
  // with its value. The null after key 0 reads as 0.
  load_section("bexp", array_stream([](odlWriter& w) {
                 w.PutInt(INT32_MIN);
                 w.PutInt(4);
                 w.PutInt(0);
                 w.PutNull();
               }));
  EXPECT_EQ(game_sections().bexp.get(), (std::map<std::int32_t, std::int32_t>{{0, 0}}));
}

TEST_F(GameDataTest, ResultAbsentAndEmptyDiffer) {
  // A document without "result" gives -1, while a section that is present but empty gives 0.
  ASSERT_TRUE(load(document({})));
  EXPECT_EQ(ostrel::data::result_section().result, -1);
  load_section("result", array_stream([](odlWriter&) {}));
  EXPECT_EQ(ostrel::data::result_section().result, 0);
  load_section("result", array_stream([](odlWriter& w) {
                 w.PutInt(2);
                 w.PutInt(-3);
                 w.PutUInt(0x80000001u);
                 w.PutBool(true);
               }));
  const auto& r = ostrel::data::result_section();
  EXPECT_EQ(r.result, 2);
  EXPECT_EQ(r.value, -3);
  EXPECT_EQ(r.flags, 0x80000001u);
  EXPECT_TRUE(r.boss_alive);
}

TEST_F(GameDataTest, ItemsKeepOnlyTheFieldsTheyUse) {
  auto& list = game_sections().items.get_for_update();
  ostrel::data::item_t bare;
  bare.id = 0x07000001;
  // 0x46 is 0x02, 0x04 and 0x40 together. The writer derives these bits from the fields in use:
  // the bare item sheds them and keeps 0x11, while the equipped one gets all three because holder,
  // level and appends are set.
  bare.flags = 0x01 | 0x10 | 0x46;  // stale presence bits are recomputed
  ostrel::data::item_t equipped = bare;
  equipped.holder = 5;
  equipped.level = -2;
  equipped.appends[1] = 41;
  ostrel::data::item_t stack;
  stack.id = 0x0A000002;
  stack.count = 3;
  ostrel::data::item_t stack_with_value = stack;
  stack_with_value.float_value = 0.5f;
  ostrel::data::item_t none;
  list.items = {bare, none, equipped, stack, stack_with_value};
  list.limit = 20;

  const bytes_t stored = payload(save(), "items");
  EXPECT_EQ(stored, array_stream([](odlWriter& w) {
              w.PutUInt(20);
              {
                auto a = odlWriter::BeginArray(w);
                a.PutInt(0x07000001);
                a.PutUInt(0x11);
              }
              {
                auto a = odlWriter::BeginArray(w);
                a.PutInt(0x07000001);
                a.PutUInt(0x11 | 0x46);
                a.PutInt(5);
                a.PutInt(-2);
                a.PutInt(0);
                a.PutInt(41);
              }
              {
                auto a = odlWriter::BeginArray(w);
                a.PutInt(0x0A000002);
                a.PutUInt(0);
                a.PutInt(3);
              }
              {
                auto a = odlWriter::BeginArray(w);
                a.PutInt(0x0A000002);
                a.PutUInt(0);
                a.PutInt(3);
                // The float follows the count only when it is set; the plain stack above ends
                // after its 3.
                a.PutFloat(0.5f);
              }
            }));

  load_section("items", stored);
  const auto& back = game_sections().items.get();
  EXPECT_EQ(back.limit, 20u);
  ASSERT_EQ(back.items.size(), 4u);
  EXPECT_EQ(back.items[0].flags, 0x11u);
  EXPECT_EQ(back.items[1].flags, 0x11u);
  EXPECT_EQ(back.items[1].holder, 5);
  EXPECT_EQ(back.items[1].level, -2);
  EXPECT_EQ(back.items[1].appends[1], 41);
  EXPECT_EQ(back.items[2].count, 3);
  EXPECT_EQ(back.items[3].float_value, 0.5f);
}

TEST_F(GameDataTest, ItemListLimits) {
  // The limit is an optional leading number. Without it the first item must not be mistaken for
  // the limit: the list gets limit 0 and still holds its item. "delivery" ignores a stored 7 and
  // stays at kNoLimit.
  const bytes_t starts_with_item = array_stream([](odlWriter& w) {
    auto a = odlWriter::BeginArray(w);
    a.PutInt(0x0A000002);
    a.PutUInt(0);
    a.PutInt(1);
  });
  const bytes_t with_limit = array_stream([](odlWriter& w) { w.PutUInt(7); });
  ASSERT_TRUE(load(document({{"items", starts_with_item}, {"strage", with_limit}, {"delivery", with_limit}})));
  EXPECT_EQ(game_sections().items.get().limit, 0u);
  EXPECT_EQ(game_sections().items.get().items.size(), 1u);
  EXPECT_EQ(game_sections().strage.get().limit, 7u);
  EXPECT_EQ(game_sections().delivery.get().limit, ostrel::data::kNoLimit);
  // A stream that is no array keeps the new game's limits.
  ASSERT_TRUE(load(document({{"items", {0x09, 0x80}}})));
  EXPECT_EQ(game_sections().items.get().limit, 15u);
}

TEST_F(GameDataTest, ShortcutsRoundTrip) {
  auto& slots = game_sections().shortcut.get_for_update();
  slots[0] = 0x0700000Full;
  slots[9] = 0xFFFFFFFF0A000001ull;
  load_section("shortcut", payload(save(), "shortcut"));
  EXPECT_EQ(ostrel::data::shortcut_block()[0], 0x0700000Full);
  EXPECT_EQ(ostrel::data::shortcut_block()[9], 0xFFFFFFFF0A000001ull);
  EXPECT_EQ(ostrel::data::shortcut_block()[5], 0u);
}

TEST_F(GameDataTest, ValetColumnsSkipIdZero) {
  load_section("dvalet", array_stream([](odlWriter& w) {
                 // Seven parallel columns, the ids first. The 0 among the ids is skipped without
                 // using up a position, so 0x01000005 takes the first value of each later column
                 // and 0x01000007 the second, as their experience of 100 and 900 shows.
                 const int columns[7][2] = {{0x01000005, 0}, {3, 9}, {4, 9}, {100, 900}, {1, 9}, {2, 9}, {3, 9}};
                 for (const auto& column : columns) {
                   auto a = odlWriter::BeginArray(w);
                   // Comparing addresses picks out the first row, which works only because the
                   // loop binds by reference. That row's numbers are replaced by three ids.
                   if (&column == &columns[0]) {
                     a.PutInt(0);
                     a.PutInt(0x01000005);
                     a.PutInt(0x01000007);
                     continue;
                   }
                   a.PutInt(column[0]);
                   a.PutInt(column[1]);
                 }
               }));
  const auto& valets = ostrel::data::unit_entry_map();
  ASSERT_EQ(valets.size(), 2u);
  EXPECT_EQ(valets.at(0x01000005).levels.level, 3);  // the position of the 0 went to the next valet
  EXPECT_EQ(valets.at(0x01000005).levels.experience, 100);
  EXPECT_EQ(valets.at(0x01000005).youkon[3], 3);
  EXPECT_EQ(valets.at(0x01000007).levels.best_level, 9);
  game_sections().dvalet.bytes_valid = 0;
  load_section("dvalet", payload(save(), "dvalet"));
  EXPECT_EQ(ostrel::data::unit_entry_map().at(0x01000007).levels.experience, 900);
}

TEST_F(GameDataTest, ChanceGeneratorsKeepTheirStreams) {
  auto& rdrp = game_sections().rdrp.get_for_update();
  // The full 64-bit state is stored, so after a load the sequence goes on from where it stood at
  // the save.
  rdrp.a.generator.set_state(0x123456789ABCDEF0ull);
  rdrp.a.last = true;
  rdrp.a.run = 4;
  rdrp.b.generator.set_state(7);
  load_section("rdrp", payload(save(), "rdrp"));
  const auto& back = ostrel::data::rdrp_section();
  EXPECT_EQ(back.a.generator.state(), 0x123456789ABCDEF0ull);
  EXPECT_TRUE(back.a.last);
  EXPECT_EQ(back.a.run, 4);
  EXPECT_EQ(back.b.generator.state(), 7u);
  // A short stream leaves freshly seeded generators for what it lacks.
  load_section("rdrp", array_stream([](odlWriter& w) { w.PutBool(true); }));
  EXPECT_TRUE(ostrel::data::rdrp_section().a.last);
  EXPECT_NE(ostrel::data::rdrp_section().b.generator.state(), 0u);
}

TEST_F(GameDataTest, StatusRecordWithValetStatuses) {
  auto& status = ostrel::data::status_section();
  auto& record = status.get_for_update();
  record.hit_points = 12.5;
  record.magic_points = 3;
  ostrel::data::condition_entry_t poison;
  poison.id = 0x24000004;
  poison.variant = 1;
  poison.remaining = 2.5;
  record.conditions.emplace(0, poison);
  record.valets[0x01000005].get_for_update().hit_points = 40.0;
  const bytes_t stored = payload(save(), "status");

  load_section("status", stored);
  auto& back = ostrel::data::status_section().get();
  EXPECT_EQ(back.hit_points, 12.5);
  EXPECT_EQ(back.magic_points, 3);
  EXPECT_EQ(back.second_value, INT32_MAX);
  ASSERT_EQ(back.conditions.size(), 1u);
  EXPECT_EQ(back.conditions.begin()->second.remaining, 2.5);
  EXPECT_EQ(back.conditions.begin()->second.variant, 1);
  auto& valet = back.valets.at(0x01000005);
  // A valet's status is a section within the section: decoding the outer record leaves it as bytes
  // until its own get(). The flag has to be checked before that call.
  EXPECT_FALSE(valet.decoded);
  EXPECT_EQ(valet.get().hit_points, 40.0);
}

TEST_F(GameDataTest, Dung2ReadsWholeGroupsOfLivePairs) {
  // "dung2" sits in the document as a plain array, not as a binary payload, so load_section does
  // not fit and the root map is built here.
  auto w = odlWriter::BeginRootMap();
  w.PutString("dung2");
  {
    auto d = odlWriter::BeginArray(w);
    d.PutInt(9);
    {
      auto pairs = odlWriter::BeginArray(d);
      for (std::uint32_t v : {3u, 5u, 7u, 0u, 0u, 8u, 0u, 1u, 0xFFFFFFFFu, 0u, 4u, 6u, 0u, 2u}) pairs.PutUInt(v);
    }
    d.PutBool(true);
    d.PutInt(2);
    d.PutUInt(44);
    d.PutInt(1);
    {
      auto words = odlWriter::BeginArray(d);
      // 0xFFFFFFFF is dropped from the queue, as is the entry with key 0 further down. Entry 6 has
      // no third number, so its value reads 0.
      words.PutUInt(0xFFFFFFFFu);
      words.PutUInt(12);
    }
    d.PutInt(5);
    {
      auto entries = odlWriter::BeginArray(d);
      for (int key : {0, 6}) {
        auto e = odlWriter::BeginArray(entries);
        e.PutInt(key);
        e.PutUInt(30);
      }
    }
  }
  ASSERT_TRUE(load(w.Finish()));
  auto& dung2 = ostrel::data::dung2_section();
  EXPECT_EQ(dung2.first_value, 9);
  // Groups of 3: (5, 7) kept; (0, 8) and (1, none) dropped; (4, 6) kept; the last group is short.
  ASSERT_EQ(dung2.pairs.size(), 2u);
  EXPECT_EQ(dung2.pairs[0].value, 5);
  EXPECT_EQ(dung2.pairs[0].cell, 7u);
  EXPECT_EQ(dung2.pairs[1].value, 4);
  EXPECT_TRUE(dung2.flag);
  EXPECT_EQ(dung2.second_value, 44u);
  EXPECT_EQ(dung2.word_queue, (std::deque<std::uint32_t>{12}));
  EXPECT_EQ(dung2.fifth_value, 5);
  ASSERT_EQ(dung2.keyed_entries.size(), 1u);
  EXPECT_EQ(dung2.find_entry(6)->cell, 30u);
  EXPECT_EQ(dung2.find_entry(6)->value, 0);

  // note(50, 8) replaces the 44 in second_value and sets third_value to 8. The cell_list filled
  // below is not saved, so it comes back empty.
  dung2.note(50, 8);
  dung2.set_entry(2, 11, -1);
  dung2.cell_list = {1, 2};
  const bytes_t saved = save();
  ASSERT_TRUE(load(saved));
  auto& back = ostrel::data::dung2_section();
  EXPECT_EQ(back.fourth_value, 3);
  EXPECT_EQ(back.second_value, 50u);
  EXPECT_EQ(back.third_value, 8);
  EXPECT_EQ(back.pairs.size(), 2u);
  EXPECT_EQ(back.find_entry(2)->value, -1);
  EXPECT_TRUE(back.cell_list.empty());
  EXPECT_EQ(save(), saved);
}

TEST_F(GameDataTest, BuildMapKeysAndValues) {
  auto w = odlWriter::BeginRootMap();
  const struct {
    const char* key;
    std::vector<int> values;
  } stored[] = {{"0", {1}}, {"abc", {1}}, {"12", {1, 2, 4}}, {"7x", {9, 9, 9, 9, 9, 6}}, {"007", {5}}};
  for (const auto& s : stored) {
    w.PutString(s.key);
    auto a = odlWriter::BeginArray(w);
    for (int v : s.values) a.PutInt(v);
  }
  // The section's own root is a map with text keys. A key counts by its leading digits, and one
  // that gives 0 is dropped, so "0" and "abc" go.
  load_section("build", w.Finish());
  const auto& map = game_sections().build.get();
  ASSERT_EQ(map.size(), 2u);
  // The stored order is not index order: the first three numbers go to indexes 1, 2 and 4, the
  // sixth to index 0. A short list leaves index 5 at 0.
  EXPECT_EQ(map.at(12).values[1], 1);
  EXPECT_EQ(map.at(12).values[2], 2);
  EXPECT_EQ(map.at(12).values[4], 4);
  EXPECT_EQ(map.at(12).values[5], 0);
  EXPECT_EQ(map.at(7).values[0], 6);  // "7x" reads 7; "007" came later and is dropped

  auto& changed = game_sections().build.get_for_update();
  // Index 3 has no place in the stream, so this 9 is lost in the round trip while the 4 beside it
  // survives.
  changed[12].values[3] = 9;
  load_section("build", payload(save(), "build"));
  EXPECT_EQ(game_sections().build.get().at(12).values[3], 0);
  EXPECT_EQ(game_sections().build.get().at(12).values[4], 4);
}

}  // namespace
