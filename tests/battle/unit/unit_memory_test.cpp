/*
 * Tests what a unit remembers between turns: the ai_t and pc_t records, the recent-value queues,
 * the seeded picks and the saved form of it all. Most tests fill a record, save it as an array
 * under "pc" or "ai" in a small unit map, load that map again and compare. Loading depends on two
 * global sources, the program clock, which decides how far restored engines move on, and the uid
 * source, which seeds engines the record lacks. The fixture replaces both, so engine states can be
 * compared exactly.
 */
#include "battle/unit/unit_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/uid.h"
#include "battle/logic/seeded_id.h"
#include "battle/stratum/implement.h"
#include "data/btConfig.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"
#include "tests/battle/stratum/ascii_floor.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::battle::logic;
using bytes_t = std::vector<std::uint8_t>;

// The program clock, driven by hand.
std::int64_t g_memory_clock_ns = 0;
// Returning true reports that a time was delivered; the value changes only when a test sets it.
bool memory_test_clock(std::int64_t& ns) {
  ns = g_memory_clock_ns;
  return true;
}

engine_t seed_of(std::uint64_t state) {
  engine_t e;
  e.set_state(state);
  return e;
}

// The engine comes in by value, so the caller's engine stays where it is and can serve as the base
// for several expectations.
engine_t advanced(engine_t e, std::uint64_t steps) {
  e.discard(steps);
  return e;
}

class UnitMemory : public stratum_test::floor_state_test {
 protected:
  void SetUp() override {
    floor_state_test::SetUp();
    // The clock value is a global and would otherwise carry over from the test before. At 0 the
    // restored engines do not move.
    g_memory_clock_ns = 0;
    SetClockSource(&memory_test_clock);
    // Fixed words make a fresh seed predictable: the first two join to the state
    // 0x1111111122222222, which the tests of damaged records expect. The old source is kept for
    // TearDown.
    saved_uid_ = ostrel::set_uid_source([](std::uint32_t (&w)[4]) {
      w[0] = 0x11111111;
      w[1] = 0x22222222;
      w[2] = 3;
      w[3] = 4;
    });
  }
  void TearDown() override {
    // Both sources are process-wide, so they are put back before the base fixture is torn down; a
    // later test would otherwise run on the frozen clock and the fixed ids.
    ostrel::set_uid_source(saved_uid_);
    SetClockSource(nullptr);
    ostrel::data::config_t::instance().reset();
    floor_state_test::TearDown();
  }
  // The clock reads `tenths` tenths of seconds from now on.
  static void set_clock_tenths(std::int64_t tenths) { g_memory_clock_ns = tenths * 100'000'000 + 1; }

  ostrel::uid_source_t saved_uid_;
};

// A saved unit: a map with the given records under "pc" and "ai".
bytes_t unit_stream(const std::function<void(odlWriter&)>& pc, const std::function<void(odlWriter&)>& ai) {
  auto w = odlWriter::BeginRootMap();
  w.PutString("id");
  w.PutInt(7);
  // An empty function leaves the key out altogether, which is how a test saves a unit without that
  // record. A given function must write exactly one value, as the map expects one after each key.
  if (pc) {
    w.PutString("pc");
    pc(w);
  }
  if (ai) {
    w.PutString("ai");
    ai(w);
  }
  return w.Finish();
}

// The parsed tree dies at the return, and several callers pass a temporary stream, so the loaded
// memory has to own whatever it keeps.
unit_memory_t load(const bytes_t& bytes) {
  const std::uint8_t* p = bytes.data();
  const odlNode root = odlParse(p, bytes.data() + bytes.size());
  return load_unit_memory(root);
}

// A record as an array of the given values.
std::function<void(odlWriter&)> record_of(const std::function<void(odlWriter&)>& fill) {
  // The filler is captured by copy because the returned function runs after the argument is gone.
  // The array ends when a leaves scope, before the parent takes its next key.
  return [fill](odlWriter& parent) {
    auto a = odlWriter::BeginArray(parent);
    fill(a);
  };
}

TEST_F(UnitMemory, PushRecentKeepsDistinctValuesMostRecentFirst) {
  struct case_t {
    const char* name;
    recent_t before;
    std::int32_t value;
    std::size_t limit;
    recent_t after;
  };
  const case_t cases[] = {
      {"an empty queue takes -1", {}, -1, 8, {-1}},
      {"a real value replaces a leading -1", {-1}, 12, 8, {12}},
      {"-1 changes nothing", {4, 5}, -1, 8, {4, 5}},
      {"the front changes nothing", {4, 5}, 4, 8, {4, 5}},
      {"a present value moves to the front", {4, 5, 6}, 6, 8, {6, 4, 5}},
      {"the trail stays at 8", {1, 2, 3, 4, 5, 6, 7, 8}, 9, trail_limit, {9, 1, 2, 3, 4, 5, 6, 7}},
      {"the exit memory stays at 5", {1, 2, 3, 4, 5}, 9, exit_memory_limit, {9, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // push_recent edits the queue in place, hence the copy. A 9 pushed on a full trail of eight
    // goes to the front and the 8 at the end falls off; a value already present moves instead of
    // appearing twice. A -1 is a placeholder that the next real value replaces.
    recent_t q = c.before;
    push_recent(q, c.value, c.limit);
    EXPECT_EQ(q, c.after);
  }
}

TEST_F(UnitMemory, AiMemoryStartsFromTheUnitSeedAndResetsPerTurn) {
  const engine_t seed = seed_of(0x0123456789ABCDEFull);
  ai_t ai(seed, 4, 9);
  // The four engines share one sequence, started 0, 1, 2 and 3 steps in. A change of these offsets
  // would change the draws of a battle replayed from the same seed.
  EXPECT_EQ(ai.move_rng.state(), seed.state());
  EXPECT_EQ(ai.think_rng.state(), advanced(seed, 1).state());
  EXPECT_EQ(ai.action_rng.state(), advanced(seed, 2).state());
  EXPECT_EQ(ai.spare_rng.state(), advanced(seed, 3).state());
  EXPECT_EQ(ai.goal_cell, -1);
  EXPECT_EQ(ai.ack_first, 4);
  EXPECT_EQ(ai.ack_second, 9);
  EXPECT_EQ(ai.trail_turn, -1);
  EXPECT_EQ(ai.trail_reset_turn, 0xFFFF8000u);
  // The attack engine is not made with the others; it stays null until something creates it.
  EXPECT_FALSE(ai.attack_rng);

  ai.moved = ai.acted = ai.turn_used = ai.held = ai.joined = ai.use_pending = true;
  ai.alerted = ai.stepped = true;
  // The call goes through the base reference on purpose: reset must still reach the flags of the
  // full ai_t. It clears the flags of the turn, while alerted and stepped outlast it.
  log_t& as_log = ai;
  as_log.reset();
  EXPECT_FALSE(ai.moved || ai.acted || ai.turn_used || ai.held || ai.joined || ai.use_pending);
  EXPECT_TRUE(ai.alerted && ai.stepped);

  pc_t pc;
  pc.moved = pc.slow_phase = true;
  pc.reset();
  EXPECT_FALSE(pc.moved);
  EXPECT_TRUE(pc.slow_phase);
}

TEST_F(UnitMemory, SeededPickTakesOneIdOfTheRanges) {
  const engine_t seed = seed_of(0x0139408DCBBF7A44ull);
  // With no candidates the id is 0 and the engine is handed back unstepped, so an empty pick uses
  // up no draw.
  const seeded_pick_t none(seed, {});
  EXPECT_EQ(none.id, 0);
  EXPECT_EQ(none.engine.state(), seed.state());
  // A range whose first bound exceeds its last holds no ids and counts as empty; the bounds are
  // not swapped.
  const std::pair<std::int32_t, std::int32_t> reversed[] = {{9, 3}};
  EXPECT_EQ(seeded_pick_t(seed, reversed).id, 0);

  // Candidates 10, 11, 12, 13, 14, 5: overlaps are counted once, in order.
  const std::pair<std::int32_t, std::int32_t> ranges[] = {{10, 12}, {11, 14}, {5, 5}, {12, 13}};
  // One step is taken, then the low word modulo the candidate count gives the index. {10, 12}
  // brings three ids, {11, 14} adds 13 and 14, {5, 5} adds 5 and {12, 13} nothing new, so the
  // count is 6. Candidates follow the order of the ranges, not their size, which puts 5 last.
  const seeded_pick_t pick(seed, ranges);
  const engine_t stepped = advanced(seed, 1);
  const std::int32_t candidates[] = {10, 11, 12, 13, 14, 5};
  EXPECT_EQ(pick.engine.state(), stepped.state());
  EXPECT_EQ(pick.id, candidates[stepped.lo % 6]);

  // The whole id range is indexed, never listed.
  const std::pair<std::int32_t, std::int32_t> all[] = {{INT32_MIN, INT32_MAX}};
  // The range holds 2^32 ids, so the modulo leaves the low word unchanged and it serves directly
  // as the offset from INT32_MIN: 0 gives INT32_MIN, 0xFFFFFFFF gives INT32_MAX. The sum is formed
  // in 64 bits because such an offset does not fit a signed 32-bit value.
  EXPECT_EQ(seeded_pick_t(seed, all).id, static_cast<std::int32_t>(static_cast<std::int64_t>(INT32_MIN) + stepped.lo));
}

using battle_test::BattleTest;

TEST_F(BattleTest, UnitMemoryPickDrawsFromTheUnitsPassive84Ranges) {
  auto row = battle_test::unit_row(1);
  auto u = make_unit(&row, {0, 0});
  // Without a passive of kind 84 the pick is empty, and its engine is a copy of the unit's seeds.
  const seeded_pick_t none(*u);
  EXPECT_EQ(none.id, 0);
  EXPECT_EQ(none.engine.state(), u->seeds.state());

  ostrel::info::passiveinf_t first{};
  first.kind = 84;
  first.args[0] = 0x01000010;
  first.args[1] = 0x01000012;
  ostrel::info::passiveinf_t second = first;
  // Equal bounds make a range of one id. Together with the three ids from 0x01000010 to 0x01000012
  // that gives four candidates.
  second.args[0] = 0x01000020;
  second.args[1] = 0x01000020;
  for (const auto* r : {&first, &second})
    u->passive_table->emplace(84, std::make_pair(ostrel::data::passive_t{0, 0, r}, 2u));
  const seeded_pick_t pick(*u);
  const std::int32_t candidates[] = {0x01000010, 0x01000011, 0x01000012, 0x01000020};
  // The expectation is worked out from the seeds after the pick, so it also requires that picking
  // leaves the unit's own engine alone.
  const engine_t stepped = advanced(u->seeds, 1);
  EXPECT_EQ(pick.engine.state(), stepped.state());
  EXPECT_EQ(pick.id, candidates[stepped.lo % 4]);
}

TEST_F(UnitMemory, AiRecordRoundTripsThroughItsSavedForm) {
  ai_t ai(seed_of(0xAABBCCDD11223344ull), -3, 12);
  ai.moved = true;
  ai.rest_phase = -1;
  ai.goal_cell = 77;
  ai.exit_memory = {5, 6, -1};
  ai.trail = {9, 8};
  // The state needs both 32-bit words, 5 high and 7 low, so swapped or lost halves would show up
  // after loading.
  ai.attack_rng = std::make_unique<engine_t>(seed_of(0x500000007ull));
  ai.joined = ai.newcomer = ai.hidden = ai.robbed = true;
  ai.last_skill = 0x10000004;
  ai.step_count = 99;
  ai.alert_level = 2;
  ai.chase_turns = 3;
  ai.wander_timer = -4;
  // The largest signed value here, and the top bit in hit_flags below, check that neither end of
  // the 32-bit range is cut or changes sign on the way.
  ai.hits_taken = INT32_MAX;
  ai.flee_turns = 10;
  // This field does not come back as written: 1 is loaded as 2, and the next test of the saved
  // form shows -1 loaded as -2.
  ai.contact_state = 1;
  ai.pick = std::make_unique<seeded_pick_t>();
  ai.pick->engine = seed_of(0xFEDCBA9876543210ull);
  ai.pick->id = 0x01000005;
  ai.countdown = 12;
  ai.turn_tally = -1;
  ai.tally_turn = 40;
  ai.rng = std::make_shared<engine_t>(seed_of(1));
  ai.visibility_turn = 41;
  ai.use_queue = {0x22000001, 0x22000002};
  ai.trail_turn = 7;
  ai.trail_reset_turn = 6;
  ai.seen_cell = -1;
  ai.trap_cursor = 3;
  ai.summon_cursor = 4;
  ai.watching = true;
  // The set sorts itself, so the order given here plays no part. It is saved because watching is
  // on.
  ai.watched = {30, 10, 20};
  ai.hit_flags = 0x80000001u;
  ai.spare_count = 5;  // not saved

  // Engines move on by the clock's tenths of a second modulo a number of their own, and 0 gives no
  // steps for any of them. The states can therefore be compared directly.
  set_clock_tenths(0);
  const auto memory = load(unit_stream(nullptr, [&ai](odlWriter& w) {
    auto a = odlWriter::BeginArray(w);
    ai.save(a);
  }));
  ASSERT_TRUE(memory.ai);
  EXPECT_FALSE(memory.pc);
  EXPECT_FALSE(memory.log);
  const ai_t& r = *memory.ai;
  EXPECT_TRUE(r.moved && r.joined && r.newcomer && r.hidden && r.robbed && r.watching);
  EXPECT_FALSE(r.acted || r.held || r.alerted || r.use_pending || r.turn_used || r.stepped);
  EXPECT_EQ(r.rest_phase, -1);
  EXPECT_EQ(r.goal_cell, 77);
  EXPECT_EQ(r.exit_memory, (recent_t{5, 6, -1}));
  EXPECT_EQ(r.trail, (recent_t{9, 8}));
  // At clock 0 the engines are not advanced.
  EXPECT_EQ(r.move_rng.state(), ai.move_rng.state());
  EXPECT_EQ(r.think_rng.state(), ai.think_rng.state());
  EXPECT_EQ(r.action_rng.state(), ai.action_rng.state());
  EXPECT_EQ(r.spare_rng.state(), ai.spare_rng.state());
  ASSERT_TRUE(r.attack_rng);
  EXPECT_EQ(r.attack_rng->state(), 0x500000007ull);
  ASSERT_TRUE(r.rng);
  EXPECT_EQ(r.rng->state(), 1u);
  ASSERT_TRUE(r.pick);
  EXPECT_EQ(r.pick->engine.state(), 0xFEDCBA9876543210ull);
  EXPECT_EQ(r.pick->id, 0x01000005);
  EXPECT_EQ(r.last_skill, 0x10000004);
  EXPECT_EQ(r.step_count, 99);
  EXPECT_EQ(r.alert_level, 2);
  EXPECT_EQ(r.chase_turns, 3);
  EXPECT_EQ(r.wander_timer, -4);
  EXPECT_EQ(r.hits_taken, INT32_MAX);
  EXPECT_EQ(r.flee_turns, 10);
  EXPECT_EQ(r.contact_state, 2);  // re-emitted at the next evaluation
  EXPECT_EQ(r.countdown, 12);
  EXPECT_EQ(r.turn_tally, -1);
  EXPECT_EQ(r.tally_turn, 40u);
  EXPECT_EQ(r.ack_first, -3);
  EXPECT_EQ(r.ack_second, 12);
  EXPECT_EQ(r.visibility_turn, 41u);
  EXPECT_EQ(r.use_queue, (recent_t{0x22000001, 0x22000002}));
  EXPECT_EQ(r.trail_turn, 7);
  EXPECT_EQ(r.trail_reset_turn, 6u);
  EXPECT_EQ(r.seen_cell, -1);
  EXPECT_EQ(r.trap_cursor, 3u);
  EXPECT_EQ(r.summon_cursor, 4u);
  EXPECT_EQ(r.watched, (std::set<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(r.hit_flags, 0x80000001u);
  // The 5 set above is left out of the record, so the loaded memory shows the default.
  EXPECT_EQ(r.spare_count, 0);
}

// Every saved field set apart from its default: the restored memories save
// to the same bytes, so the reader takes back each value the writer wrote,
// in the writer's order.
TEST_F(UnitMemory, RestoredRecordsSaveToTheSameBytes) {
  ai_t ai(seed_of(0x0123456789ABCDEFull), 31, 32);
  // The numbers below run upward without repeats, so two fields swapped between writer and reader
  // would alter the bytes. The flags are a mix of set and unset for the same purpose.
  // contact_state keeps its default, since a nonzero one is changed by loading and the second save
  // would differ.
  ai.moved = ai.turn_used = ai.held = ai.alerted = ai.use_pending = ai.hidden = ai.watching = true;
  ai.rest_phase = 2;
  ai.goal_cell = 3;
  ai.exit_memory = {4, 5};
  ai.trail = {6, 7, 8};
  ai.attack_rng = std::make_unique<engine_t>(seed_of(9));
  ai.last_skill = 10;
  ai.step_count = 11;
  ai.alert_level = 12;
  ai.chase_turns = 13;
  ai.wander_timer = 14;
  ai.hits_taken = 15;
  ai.flee_turns = 16;
  ai.pick = std::make_unique<seeded_pick_t>();
  ai.pick->engine = seed_of(17);
  ai.pick->id = 18;
  ai.countdown = 19;
  ai.turn_tally = 20;
  ai.tally_turn = 21;
  ai.rng = std::make_shared<engine_t>(seed_of(22));
  ai.visibility_turn = 23;
  ai.use_queue = {24, 25};
  ai.trail_turn = 26;
  ai.trail_reset_turn = 27;
  ai.seen_cell = 28;
  ai.trap_cursor = 29;
  ai.summon_cursor = 30;
  ai.watched = {33, 34};
  ai.hit_flags = 35;
  pc_t pc;
  pc.slow_phase = pc.stepped = true;
  pc.rest_phase = 36;
  pc.trail = {37};
  pc.last_exit_cell = 38;
  pc.rng = std::make_shared<engine_t>(seed_of(39));
  pc.trail_turn = 40;
  pc.trail_reset_turn = 41;

  set_clock_tenths(0);  // the restored engines stay where they were
  // Both records go into one stream, so a single comparison covers the pair and a reader that ran
  // past the end of one would not go unnoticed.
  const auto save = [](const pc_t* p, const ai_t* a) {
    return unit_stream(
        [p](odlWriter& w) {
          auto array = odlWriter::BeginArray(w);
          p->save(array);
        },
        [a](odlWriter& w) {
          auto array = odlWriter::BeginArray(w);
          a->save(array);
        });
  };
  const bytes_t saved = save(&pc, &ai);
  const auto memory = load(saved);
  ASSERT_TRUE(memory.pc && memory.ai);
  EXPECT_EQ(save(memory.pc.get(), memory.ai.get()), saved);
}

TEST_F(UnitMemory, SavedFormWritesNullsAndUnsignedCells) {
  ai_t ai(seed_of(5), 0, 0);
  ai.watched = {3};  // not watching: not written
  ai.contact_state = -1;
  bytes_t bytes = unit_stream(nullptr, [&ai](odlWriter& w) {
    auto a = odlWriter::BeginArray(w);
    ai.save(a);
  });
  const std::uint8_t* p = bytes.data();
  const odlNode root = odlParse(p, bytes.data() + bytes.size());
  const odlNode* record = root.Find("ai");
  ASSERT_TRUE(record && record->IsArray());
  // The checks below address values by position, so the record's size is settled first. The
  // version takes position 0, and inserting a field shifts the positions after it.
  ASSERT_EQ(record->Size(), ai_record_size);
  EXPECT_EQ(odlValue(*record->At(36)).Type(), 1);  // use_queue: null when empty
  EXPECT_EQ(odlValue(*record->At(44)).Type(), 1);  // watched: null unless watching
  EXPECT_EQ(odlValue(*record->At(26)).Type(), 1);  // no pick
  EXPECT_EQ(odlValue(*record->At(11)).Type(), 1);  // no attack engine
  // goal_cell -1: an unsigned value of 4 bytes.
  const std::uint8_t* goal = record->At(5)->RawBegin();
  EXPECT_EQ(goal[0], 0x35);
  // The first byte is the type tag, the next four the value. Their conjunction is 0xFF only if
  // each of them is 0xFF, so one check covers the whole 0xFFFFFFFF, which loads as -1 again.
  EXPECT_EQ(goal[1] & goal[2] & goal[3] & goal[4], 0xFF);

  const auto memory = load(bytes);
  ASSERT_TRUE(memory.ai);
  EXPECT_EQ(memory.ai->goal_cell, -1);
  EXPECT_TRUE(memory.ai->use_queue.empty());
  EXPECT_TRUE(memory.ai->watched.empty());
  EXPECT_EQ(memory.ai->contact_state, -2);
}

TEST_F(UnitMemory, PlayerRecordRoundTripsAndRestartsItsContact) {
  pc_t pc;
  pc.moved = pc.slow_phase = pc.stepped = true;
  pc.rest_phase = 1;
  pc.trail = {3, -1};
  pc.last_exit_cell = 0x1234;
  pc.trail_turn = 5;
  pc.trail_reset_turn = 8;
  pc.contact_state = -1;
  pc.mark_word = 2;  // not saved
  pc.use_id = 0x10000081;
  // The lambda holds pc by reference, so the second save further down writes the engine and the
  // exit cell set in between.
  const auto save = [&pc](odlWriter& w) {
    auto a = odlWriter::BeginArray(w);
    pc.save(a);
  };
  auto memory = load(unit_stream(save, nullptr));
  ASSERT_TRUE(memory.pc);
  EXPECT_FALSE(memory.ai);
  const pc_t& r = *memory.pc;
  EXPECT_TRUE(r.moved && r.slow_phase && r.stepped);
  EXPECT_EQ(r.rest_phase, 1);
  EXPECT_EQ(r.trail, (recent_t{3, -1}));
  EXPECT_EQ(r.last_exit_cell, 0x1234);
  // An engine that was never made is saved as absent and stays absent; no fresh one is seeded for
  // it.
  EXPECT_FALSE(r.rng);
  EXPECT_EQ(r.trail_turn, 5);
  EXPECT_EQ(r.trail_reset_turn, 8u);
  // The player's contact starts over at 0, unlike the ai record, where the saved state comes back
  // in altered form. use_id below is not restored either.
  EXPECT_EQ(r.contact_state, 0);
  EXPECT_EQ(r.mark_word, 0);
  EXPECT_EQ(r.use_id, 0);

  pc.rng = std::make_shared<engine_t>(seed_of(0x1122334455667788ull));
  pc.last_exit_cell = -1;
  memory = load(unit_stream(save, nullptr));
  ASSERT_TRUE(memory.pc && memory.pc->rng);
  EXPECT_EQ(memory.pc->rng->state(), 0x1122334455667788ull);
  EXPECT_EQ(memory.pc->last_exit_cell, -1);
}

TEST_F(UnitMemory, TheSeededIdEngineContinuesAfterARestore) {
  const engine_t seeds = seed_of(0x0F1E2D3C4B5A6978ull);
  pc_t pc;
  // The shared engine is still null here; the constructor creates it from the seeds and stores it
  // in pc.rng, which the next line relies on.
  const seeded_id_t first(seeded_id_t::unit_drawn_a, pc.rng, seeds);
  ASSERT_TRUE(pc.rng);
  const auto memory = load(unit_stream(
      [&pc](odlWriter& w) {
        auto a = odlWriter::BeginArray(w);
        pc.save(a);
      },
      nullptr));
  ASSERT_TRUE(memory.pc && memory.pc->rng);
  // The save came after the first draw, so the restored engine and the live one stand at the same
  // point. Each makes its second draw separately and both must reach the same seed, different from
  // that of the first draw.
  const seeded_id_t restored(seeded_id_t::unit_drawn_b, memory.pc->rng, seeds);
  const seeded_id_t kept(seeded_id_t::unit_drawn_b, pc.rng, seeds);
  EXPECT_EQ(restored.seed, kept.seed);
  EXPECT_NE(restored.seed, first.seed);
}

TEST_F(UnitMemory, RestoredEnginesMoveOnByTheClock) {
  ai_t ai(seed_of(0x9E3779B97F4A7C15ull), 0, 0);
  ai.attack_rng = std::make_unique<engine_t>(seed_of(77));
  const bytes_t bytes = unit_stream(nullptr, [&ai](odlWriter& w) {
    auto a = odlWriter::BeginArray(w);
    ai.save(a);
  });
  // At 12 tenths the four main engines move 12 steps, as 12 is below 13, 19, 23 and 29, while the
  // attack engine moves 12 % 11 = 1. At 100 tenths the steps are 9, 5, 8 and 13, and again 1 for
  // the attack engine.
  for (const std::int64_t tenths : {12, 100}) {
    SCOPED_TRACE(tenths);
    set_clock_tenths(tenths);
    // The same bytes give different states at the two times, so the advance belongs to loading and
    // the saved states themselves stay put.
    const auto memory = load(bytes);
    ASSERT_TRUE(memory.ai);
    const auto t = static_cast<std::uint64_t>(tenths);
    EXPECT_EQ(memory.ai->move_rng.state(), advanced(ai.move_rng, t % 13).state());
    EXPECT_EQ(memory.ai->think_rng.state(), advanced(ai.think_rng, t % 19).state());
    EXPECT_EQ(memory.ai->action_rng.state(), advanced(ai.action_rng, t % 23).state());
    EXPECT_EQ(memory.ai->spare_rng.state(), advanced(ai.spare_rng, t % 29).state());
    EXPECT_EQ(memory.ai->attack_rng->state(), advanced(*ai.attack_rng, t % 11).state());
  }
}

TEST_F(UnitMemory, DamagedRecordsAreRefusedOrKeepTheirDefaultsWithALogLine) {
  using fill_t = std::function<void(odlWriter&)>;
  struct case_t {
    const char* name;
    fill_t pc;
    fill_t ai;
    bool has_pc;
    bool has_ai;
    const char* logged;
  };
  // The version is the first value of a record. With another version nothing after it is read, so
  // the true that follows has no effect.
  const fill_t wrong_version = record_of([](odlWriter& a) {
    a.PutInt(2);
    a.PutBool(true);
  });
  const fill_t not_an_array = [](odlWriter& w) { w.PutInt(1); };
  const fill_t empty_array = record_of([](odlWriter&) {});
  // The version, moved and rest_phase are there, then the array ends: 3 of 46 values. A short
  // record is accepted, and the fields it lacks keep their defaults.
  const fill_t short_ai = record_of([](odlWriter& a) {
    a.PutInt(1);
    a.PutBool(true);
    a.PutInt(3);
  });
  // Eleven values, so the record has its full length. Three cannot be read: the null, the 5 in
  // place of an array and the text in place of an engine. The empty text and the float convert, so
  // they are not counted. A bad value costs its own field only, and the later ones are still read.
  const fill_t wrong_kinds = record_of([](odlWriter& a) {
    a.PutInt(1);
    a.PutString("");     // moved: an empty text is false
    a.PutNull();         // rest_phase: no number
    a.PutBool(true);     // slow_phase
    a.PutInt(5);         // trail: no array
    a.PutBool(true);     // stepped
    a.PutFloat(2.5f);    // last_exit_cell: truncated
    a.PutString("rng");  // rng: no engine
    a.PutInt(4);
    a.PutInt(3);
    a.PutInt(1);
  });
  const fill_t long_trail = record_of([](odlWriter& a) {
    a.PutInt(1);
    a.PutBool(true);
    a.PutInt(0);
    a.PutBool(false);
    {
      auto t = odlWriter::BeginArray(a);
      for (int i = 0; i < 10; ++i) t.PutInt(i);
    }
  });
  const case_t cases[] = {
      {"a trail longer than any move leaves", long_trail, nullptr, true, false, "(5 of 11 values, 1 unreadable)"},
      {"a record of another version", wrong_version, wrong_version, false, false, "version 2, not 1; ignored"},
      {"values that are no records", not_an_array, not_an_array, false, false, "is not a record; ignored"},
      {"empty records", empty_array, empty_array, false, false, "version 0, not 1; ignored"},
      {"a record cut short", nullptr, short_ai, false, true, "(3 of 46 values, 0 unreadable)"},
      {"values of the wrong kind", wrong_kinds, nullptr, true, false, "(11 of 11 values, 3 unreadable)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture starts before the load so that it catches the lines the loader writes, and a
    // fresh one per case keeps an earlier message from matching.
    test_support::log_capture_t log;
    const auto memory = load(unit_stream(c.pc, c.ai));
    EXPECT_EQ(memory.pc != nullptr, c.has_pc);
    EXPECT_EQ(memory.ai != nullptr, c.has_ai);
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
  }

  // Ten entries are cut to the first eight, which are the most recent. The log still counts the
  // trail as unreadable although its head is kept.
  EXPECT_EQ(load(unit_stream(long_trail, nullptr)).pc->trail, (recent_t{0, 1, 2, 3, 4, 5, 6, 7}));

  const auto cut = load(unit_stream(nullptr, short_ai));
  EXPECT_TRUE(cut.ai->moved);
  EXPECT_EQ(cut.ai->rest_phase, 3);
  EXPECT_EQ(cut.ai->goal_cell, -1);
  // Missing engines are seeded from a fresh id (first word high).
  EXPECT_EQ(cut.ai->move_rng.state(), 0x1111111122222222ull);
  EXPECT_EQ(cut.ai->ack_first, 0);

  const auto kinds = load(unit_stream(wrong_kinds, nullptr));
  EXPECT_FALSE(kinds.pc->moved);
  EXPECT_EQ(kinds.pc->rest_phase, 0);
  EXPECT_TRUE(kinds.pc->trail.empty());
  EXPECT_EQ(kinds.pc->last_exit_cell, 2);
  EXPECT_FALSE(kinds.pc->rng);
  EXPECT_EQ(kinds.pc->trail_reset_turn, 3u);

  // The loading constructor on its own keeps the defaults for another version.
  const bytes_t bytes = unit_stream(nullptr, wrong_version);
  const std::uint8_t* p = bytes.data();
  const odlNode root = odlParse(p, bytes.data() + bytes.size());
  test_support::log_capture_t log;
  const ai_t direct(*root.Find("ai"));
  EXPECT_FALSE(direct.moved);
  EXPECT_EQ(direct.move_rng.state(), 0x1111111122222222ull);
  EXPECT_NE(log.text().find("version 2, not 1"), std::string::npos);
}

TEST_F(UnitMemory, InversionTakesWhatTheMemoryDidNotHold) {
  test_support::temp_roots_t roots;
  ostrel::stratum::holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  const ostrel::stratum::implement_t& floor = *holder.floor;
  using stratum_test::cell;
  ai_t ai(seed_of(1), 0, 0);
  ai.goal_cell = cell(5, 2);
  // Standing at the corridor's west end: north (3,1), ..., north-west (2,1).
  ai.trail = {cell(4, 2), cell(3, 1)};
  ai.exit_memory = {cell(3, 2)};
  ai.invert_memory(floor, cell(3, 2));
  EXPECT_EQ(ai.trail, (recent_t{cell(4, 1), cell(4, 3), cell(3, 3), cell(2, 3), cell(2, 2), cell(2, 1)}));
  recent_t exits;
  // The expected exits are gathered room by room in the floor's own order, because the comparison
  // is sensitive to order. The one remembered exit is left out.
  for (std::uint32_t room = 0; room < floor.room_count(); ++room)
    for (const auto e : floor.group_at(static_cast<std::int32_t>(room)))
      if (e != cell(3, 2)) exits.push_back(e);
  EXPECT_EQ(ai.exit_memory, exits);
  // Two empty lists would also compare equal, so this makes sure that the floor has other exits to
  // find.
  EXPECT_FALSE(exits.empty());
  EXPECT_EQ(ai.goal_cell, -1);

  // In a corner two neighbours fall outside: both give -1.
  ai.trail.clear();
  ai.invert_memory(floor, cell(0, 0));
  // From (0,0) the north, north-east, south-west, west and north-west neighbours lie outside,
  // which leaves east, south-east and south as cells. Each outside neighbour keeps its own -1, so
  // the list still has eight entries, unlike a queue built with push_recent.
  EXPECT_EQ(ai.trail, (recent_t{-1, -1, cell(1, 0), cell(1, 1), cell(0, 1), -1, -1, -1}));
}

}  // namespace
