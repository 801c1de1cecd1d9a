/*
 * Checks how the dungeon record gets its random streams, how it survives saving and loading, and
 * how a new run replaces it. Fresh stream words are drawn in order from variables 8 to 11; a
 * loaded record keeps its stored words, except that two streams are moved on by an amount taken
 * from the clock. The fixture therefore fixes both the variables and the clock. The last test
 * needs neither and only maps the named engines to their stream words.
 */
#include "data/dungeon_record.h"

#include <gtest/gtest.h>

#include <set>

#include "base/clock.h"
#include "data/game_sections.h"
#include "data/random_draws.h"
#include "tests/data/game_data_fixture.h"

namespace {

using namespace game_data_test;
using ostrel::data::dungeon_record_t;

// Nanoseconds shown by the program clock during a test. It is a global because the clock source is
// a plain function, which can carry no state of its own.
std::int64_t g_clock_ns = 0;
bool test_clock(std::int64_t& ns) {
  ns = g_clock_ns;
  return true;
}

class DungeonRecordTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    g_clock_ns = 0;
    SetClockSource(&test_clock);
    // The seeds become 8000, 9000, 10000 and 11000, the numbers the tests hand to seed4_t to work
    // out the expected words.
    for (unsigned i = 8; i <= 11; ++i) ostrel::data::set_ivalue(i, static_cast<std::int32_t>(i * 1000));
  }
  void TearDown() override {
    // The clock goes back to its default source before the base class tears down, so no later test
    // reads this one's fixed time.
    SetClockSource(nullptr);
    GameDataTest::TearDown();
  }
  // The record as loaded from `stored` at `seconds` on the program clock.
  static const dungeon_record_t& load_at(const bytes_t& stored, double seconds) {
    // The time must be set before the load, since it decides how far streams 4 and 5 are moved on.
    g_clock_ns = static_cast<std::int64_t>(seconds * 1e9);
    auto variables = ostrel::data::ivalue_section();
    EXPECT_TRUE(load(document({{"dungeon", stored}})));
    // The loaded document holds only the dungeon entry. The seeds are put back before get(), so
    // that any word the stored record lacks is drawn from the numbers the tests expect.
    for (unsigned i = 8; i <= 11; ++i) ostrel::data::set_ivalue(i, variables[i]);
    return ostrel::data::dungeon_section().get();
  }
};

TEST_F(DungeonRecordTest, AFreshRecordDrawsItsStreamsFromTheSeedVariables) {
  ostrel::data::seed4_t seeds{8000, 9000, 10000, 11000};
  const dungeon_record_t& record = ostrel::data::dungeon_section().get();
  // One draw for each word in order, so skipping or adding a draw would shift all the words after
  // it.
  for (int n = 1; n <= dungeon_record_t::kStreamWords; ++n) EXPECT_EQ(record.stream(n).x, seeds.next()) << n;
  EXPECT_EQ(record.position_x, ostrel::data::kNoPosition);
  EXPECT_TRUE(record.flag_a);
}

TEST_F(DungeonRecordTest, ReloadingAtAnotherTimeMovesOnlyTheChanceStreams) {
  auto& record = ostrel::data::dungeon_section().get_for_update();
  record.value_d = 6;
  record.keyed_pairs[4] = {77, -5};
  record.extra = std::make_unique<ostrel::data::dungeon_extra_t>();
  record.extra->members = {3, 9};
  record.identification.get_for_update() = {{0x07000001, 2}, {0x0A000002, 1}, {0x0A000003, 0}};
  // Only the stream words are copied out. They must be kept apart, because loading replaces the
  // record that the reference points to.
  const dungeon_record_t written = [&] {
    dungeon_record_t copy;
    for (int n = 1; n <= dungeon_record_t::kStreamWords; ++n) copy.stream(n) = record.stream(n);
    return copy;
  }();
  const bytes_t stored = payload(save(), "dungeon");

  // 0.3 s: 3 tenths, so stream 4 moves 3 % 7 steps and stream 5 3 % 13 steps.
  const dungeon_record_t& early = load_at(stored, 0.3);
  // Moves streams 4 and 5 on from their saved words by the tenths of a second modulo 7 and 13; all
  // the others must come back exactly as written.
  auto expect = [&](const dungeon_record_t& loaded, std::uint64_t tenths) {
    for (int n = 1; n <= dungeon_record_t::kStreamWords; ++n) {
      auto word = written.stream(n);
      if (n == 4) word.discard(tenths % 7);
      if (n == 5) word.discard(tenths % 13);
      EXPECT_EQ(loaded.stream(n).x, word.x) << "stream " << n << " at " << tenths;
    }
  };
  expect(early, 3);
  EXPECT_EQ(early.value_d, 6);
  EXPECT_EQ(early.keyed_pairs.at(4).first, 77u);
  ASSERT_TRUE(early.extra);
  EXPECT_EQ(early.extra->members, (std::set<std::int32_t>{3, 9}));
  auto& identification = ostrel::data::dungeon_section().content.identification;
  // Loading keeps the map as stored bytes until the first get(), so the flag has to be checked
  // before the comparison, which decodes it. The entry with value 0 does not come back.
  EXPECT_FALSE(identification.decoded);
  EXPECT_EQ(identification.get(), (ostrel::data::identification_map_t{{0x07000001, 2}, {0x0A000002, 1}}));

  // 19 tenths are more than either modulus: 19 % 7 = 5 steps for stream 4 and 19 % 13 = 6 for
  // stream 5.
  expect(load_at(stored, 1.9), 19);
}

TEST_F(DungeonRecordTest, AShortRecordKeepsTheFreshValuesAndDropsKeyZero) {
  // The array breaks off after the pairs. Three values come first, then 26 nulls, which puts the
  // pairs at position 29; values not stored keep their fresh state.
  const bytes_t stored = array_stream([](odlWriter& w) {
    w.PutUInt(0xFFFFFFFFu);  // first value, read back as -1
    w.PutBinary(nullptr, nullptr);
    w.PutUInt(123);  // stream 1
    for (int i = 3; i < 29; ++i) w.PutNull();
    auto pairs = odlWriter::BeginArray(w);
    // The pairs are stored flat in threes: key, first, second. 0, 1, 2 is dropped for its key, and
    // 5, 6 ends early, so its second value stays at the default of -1.
    for (int v : {0, 1, 2, 5, 6}) pairs.PutInt(v);  // key 0, then key 5 with only its first value
  });
  const dungeon_record_t& record = load_at(stored, 0.0);
  EXPECT_EQ(record.first_value, -1);
  EXPECT_EQ(record.stream(1).x, 123u);
  ostrel::data::seed4_t seeds{8000, 9000, 10000, 11000};
  // Passes over the draw that belonged to stream 1. The stored 123 replaces that word but does not
  // shift the fresh words after it.
  seeds.next();
  EXPECT_EQ(record.stream(2).x, seeds.next());  // null is no number: the fresh word stays
  EXPECT_EQ(record.keyed_pairs.size(), 1u);
  EXPECT_EQ(record.keyed_pairs.at(5).first, 6u);
  EXPECT_EQ(record.keyed_pairs.at(5).second, -1);
  EXPECT_EQ(record.music_number, 0);
  EXPECT_FALSE(record.extra);
}

TEST_F(DungeonRecordTest, ANewRunReplacesTheRecordFromTheNewSeeds) {
  ostrel::data::dungeon_section().get_for_update().music_number = 4;
  // Saving and loading first gives the section stored bytes. Replacing the record must mark them
  // as no longer valid, as the last check asks.
  ASSERT_TRUE(load(save()));
  ostrel::data::set_ivalue(8, 1);
  ostrel::data::replace_dungeon_record();
  const dungeon_record_t& record = ostrel::data::dungeon_section().get();
  EXPECT_EQ(record.music_number, 0);
  ostrel::data::seed4_t seeds{1, 9000, 10000, 11000};
  EXPECT_EQ(record.stream(1).x, seeds.next());
  EXPECT_FALSE(ostrel::data::dungeon_section().bytes_valid);
}

TEST_F(DungeonRecordTest, IdentificationMapStoredForm) {
  auto& map = ostrel::data::dungeon_section().get_for_update().identification;
  map.get_for_update() = {{5, 0}, {6, 0}};
  // Entries with value 0 are not written, so a map of nothing else encodes as an empty array.
  EXPECT_EQ(map.encode(), array_stream([](odlWriter&) {}));

  // Flat pairs of key and boolean. Of these only the first stays: key 0 is dropped, 8 has a number
  // for its value, the second 9 does not replace the first, and 4 has no value at all.
  map.set_bytes(array_stream([](odlWriter& w) {
    w.PutInt(9);
    w.PutBool(true);
    w.PutInt(0);
    w.PutBool(true);
    w.PutInt(8);
    w.PutInt(1);  // not a boolean
    w.PutInt(9);
    w.PutBool(false);
    w.PutInt(4);
  }));
  EXPECT_EQ(map.get(), (ostrel::data::identification_map_t{{9, 1}}));
}

}  // namespace

namespace {

// Engines are compared by address, not by value, so two names that happen to hold equal words
// cannot pass for one another. Words 23 to 25 have no name among the cases.
TEST(DungeonRecordNames, EachNamedEngineIsItsOwnWord) {
  dungeon_record_t record;
  using engine_t = ostrel::Xorshift::xorshift_t<32>;
  const struct {
    const char* name;
    engine_t& engine;
    int word;
  } cases[] = {
      {"floor spawns", record.floor_spawn_rng(), 1},   {"capture", record.capture_rng(), 2},
      {"warp", record.warp_rng(), 3},                   {"item hits", record.hit_rng(true), 4},
      {"other hits", record.hit_rng(false), 5},         {"theft", record.theft_rng(), 6},
      {"critical", record.critical_rng(), 7},           {"conditions 0", record.condition_rng(0), 8},
      {"conditions 1", record.condition_rng(2), 9},     {"durations", record.duration_rng(), 10},
      {"cures 0", record.cure_rng(0), 11},              {"cures 1", record.cure_rng(1), 12},
      {"drain", record.drain_rng(), 13},                {"decisive", record.decisive_rng(), 14},
      {"trigger", record.trigger_rng(), 15},            {"evasion", record.evasion_rng(), 16},
      {"reflect", record.reflect_rng(), 17},            {"AI step 0", record.ai_step_rng(0), 18},
      {"AI step 1", record.ai_step_rng(1), 19},         {"summons 0", record.summon_shuffle_rng(0), 20},
      {"summons 1", record.summon_shuffle_rng(1), 21},  {"uses", record.use_rng(), 22},
      {"kotodama", record.kotodama_rng(), 26},
      {"youkon", record.youkon_rng(), 27},              {"youriki", record.youriki_rng(), 28},
  };
  std::set<const engine_t*> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(&c.engine, &record.stream(c.word));
    EXPECT_TRUE(seen.insert(&c.engine).second) << "two names share a word";
  }
  EXPECT_EQ(&record.condition_rng_1(), &record.condition_rng(1));
  EXPECT_EQ(&record.cure_rng_1(), &record.cure_rng(3)) << "every class index but 0 takes the second engine";
}

}  // namespace
