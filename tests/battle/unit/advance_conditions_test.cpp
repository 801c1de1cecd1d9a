/*
 * Plays turns by calling advance_conditions and checks what ran out, what is left and what the
 * result reports. An ordinary unit counts down the conditions in its own table and turns its rest
 * phase; a player's call also moves the world's turn counters, the per-turn record, the traps and
 * the timed state flags, and returns the extended result. The counts end differently: a condition
 * or flag goes on the advance that finds it at 0, a trap on the one that finds it at 1.
 */
#include "battle/unit/advance_conditions.h"

#include <gtest/gtest.h>

#include <set>

#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/game_sections.h"
#include "data/per_turn_record.h"
#include "data/status_record.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using namespace ostrel::battle::unit;

// Counts the emptyings of the per-turn set.
struct counted_per_turn_record_t : ostrel::data::per_turn_record_t {
  // Does not call the base, so the double only counts and leaves the set as it is.
  void clear_per_turn_set() override { ++cleared; }
  int cleared = 0;
};

// Sets only the owner, the kind and the first argument; the rest of the row stays zero.
ostrel::info::passiveinf_t timed_row(std::int32_t owner, std::int32_t kind, std::int32_t p1) {
  ostrel::info::passiveinf_t r{};
  r.owner_id = owner;
  r.kind = kind;
  r.args[0] = p1;
  return r;
}

// The entry takes the row's address, so the row must outlive the entry: pass a named row, not a
// temporary.
void timed_afflict(ostrel::data::condition_list_t& list, const ostrel::info::passiveinf_t& row, double turns) {
  list.emplace(row.kind, ostrel::data::condition_entry_t{row.owner_id, 0, &row, nullptr, turns});
}

class AdvanceConditions : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    build_room(6, 6);
  }
  std::shared_ptr<player_unit_t> make_player() {
    return world->make_player_unit(world_unit_args(&player_row, {3, 3}, 0x01));
  }
  std::shared_ptr<ltrap_t> trap(ostrel::stratum::point_t cell, std::int32_t count) {
    object_args_t o;
    o.system = world.get();
    o.serial = next_serial++;
    o.data = &trap_row;
    auto t = world->make_ltrap(o, cell, 1, false, count);
    world->cell_index.add(t);
    return t;
  }
  // The reference points into the result that r owns. On a temporary it is good only to the end of
  // the full expression, so a test that reads several fields keeps the pointer in a local first.
  static advance_conditions_result_ex& as_ex(const std::unique_ptr<advance_conditions_result_t>& r) {
    auto* ex = dynamic_cast<advance_conditions_result_ex*>(r.get());
    EXPECT_NE(ex, nullptr);
    return *ex;
  }

  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  ostrel::info::unitinf_t trap_row = battle_test::unit_row(0x100, 3);
  std::uint32_t next_serial = 0x20001000;
};

// The condition at 0.0 goes on the first advance and the one at 2.0 drops to 1.0. The ids reported
// are the owners of both, the survivor included. The second advance removes nothing, so it reports
// no ids at all.
TEST_F(AdvanceConditions, TimedConditionsRunOutAndReportTheIdsBefore) {
  auto u = place(&player_row, {3, 3});
  const auto a = timed_row(0x24000002, 3, 0);
  const auto b = timed_row(0x24000007, 4, 0);
  timed_afflict(u->condition_table, a, 0.0);
  timed_afflict(u->condition_table, b, 2.0);
  auto first = u->advance_conditions();
  EXPECT_EQ(dynamic_cast<advance_conditions_result_ex*>(first.get()), nullptr) << "only the player's is extended";
  EXPECT_TRUE(first->changed);
  EXPECT_EQ(first->previous, (std::vector<std::int32_t>{0x24000002, 0x24000007}));
  ASSERT_EQ(u->condition_table.size(), 1u);
  EXPECT_DOUBLE_EQ(u->condition_table.begin()->second.remaining, 1.0);
  auto second = u->advance_conditions();
  EXPECT_FALSE(second->changed);
  EXPECT_TRUE(second->previous.empty());
  u->condition_table.clear();
  EXPECT_FALSE(u->advance_conditions()->changed) << "no conditions, nothing to count";
}

// The phase stays 0 until the passive is in the unit's table, then flips on each advance, starting
// with 1.
TEST_F(AdvanceConditions, Passive28RestsEveryOtherTurn) {
  auto u = place(&player_row, {3, 3});
  EXPECT_EQ(u->get_log().rest_phase, 0);
  u->advance_conditions();
  EXPECT_EQ(u->get_log().rest_phase, 0) << "without passive 28";
  const auto rest = timed_row(1, 28, 4);
  u->passive_table->emplace(28, std::make_pair(ostrel::data::passive_t{1, 0, &rest}, 1u));
  std::vector<std::int32_t> phases;
  for (int i = 0; i < 4; ++i) {
    u->advance_conditions();
    phases.push_back(u->get_log().rest_phase);
  }
  EXPECT_EQ(phases, (std::vector<std::int32_t>{1, 0, 1, 0}));
}

// Each advance adds one to ex_turn, and to tw_turn as well while the state's last_value is not
// zero: 1 and 0 after the first call, 2 and 1 after the second. Value 32 goes from 6 to 7, and the
// per-turn set is emptied once.
TEST_F(AdvanceConditions, ThePlayerMovesTheWorldOnByOneTurn) {
  auto p = make_player();
  const auto record = std::make_shared<counted_per_turn_record_t>();
  ostrel::data::per_turn_record_slot().install(record);
  const int& cleared = record->cleared;
  ostrel::data::set_ivalue(32, 6);
  as_ex(p->advance_conditions());
  EXPECT_EQ(world->ex_turn, 1u);
  EXPECT_EQ(world->tw_turn, 0u);
  EXPECT_EQ(ostrel::data::ivalue(32), 7);
  EXPECT_EQ(cleared, 1);
  world->state.last_value = 3;
  p->advance_conditions();
  EXPECT_EQ(world->ex_turn, 2u);
  EXPECT_EQ(world->tw_turn, 1u) << "a turn under the player's state counts twice";
}

// The dungeon record's per-turn set and its flag are emptied at the
// player's advance; an empty record is left unmarked.
TEST_F(AdvanceConditions, ThePlayersAdvanceEmptiesThePerTurnSet) {
  auto p = make_player();
  ostrel::data::per_turn_record_slot().install(ostrel::data::make_per_turn_record());
  auto& section = ostrel::data::dungeon_section();
  section.encode();
  p->advance_conditions();
  EXPECT_EQ(section.bytes_valid, 1u) << "nothing to empty, nothing changed";
  // The first pass fills only the ids and the second sets only the flag, so either one alone must
  // be enough to make the advance empty the record.
  for (const bool flag : {false, true}) {
    SCOPED_TRACE(flag);
    auto& record = section.get_for_update();
    record.per_turn_ids = flag ? std::set<std::int32_t>{} : std::set<std::int32_t>{0x01000005, 7};
    record.per_turn_flag = flag;
    // Encoded after the edit, so that the bytes start out valid and the 0 checked below comes from
    // the advance.
    section.encode();
    p->advance_conditions();
    EXPECT_TRUE(section.get().per_turn_ids.empty());
    EXPECT_FALSE(section.get().per_turn_flag);
    EXPECT_EQ(section.bytes_valid, 0u) << "the section is written again";
  }
}

// The player's condition lives in the status section, not in a table set on the unit. Its 50 turns
// outlast the three advances, which leave the phase at true, so the false after the clearing is a
// real change.
TEST_F(AdvanceConditions, ThePlayersSlowPhaseAlternatesUnderPassive27) {
  auto p = make_player();
  const auto slow = timed_row(0x24000040, 27, -1);
  timed_afflict(ostrel::data::status_section().get_for_update().conditions, slow, 50.0);
  std::vector<bool> phases;
  for (int i = 0; i < 3; ++i) {
    p->advance_conditions();
    phases.push_back(p->get_pc().slow_phase);
  }
  EXPECT_EQ(phases, (std::vector<bool>{true, false, true}));
  ostrel::data::status_section().get_for_update().conditions.clear();
  p->advance_conditions();
  EXPECT_FALSE(p->get_pc().slow_phase);
}

// A count of 1 ends on this advance and the trap leaves the index; a count of 2 becomes 1 and is
// reported as ticking; a trap with no_count keeps its value and is in neither list. Of three
// entries two remain.
TEST_F(AdvanceConditions, CountingTrapsTickAndEndedOnesLeaveTheIndex) {
  auto p = make_player();
  auto ending = trap({2, 2}, 1);
  auto ticking = trap({4, 4}, 2);
  auto plain = trap({5, 5}, ltrap_t::no_count);
  // Read once all three traps are in the index, so that a different value later is due to the
  // removal.
  const std::int32_t counter = world->cell_index.change_counter();
  auto r = p->advance_conditions();
  const auto& ex = as_ex(r);
  EXPECT_TRUE(ex.removals);
  ASSERT_EQ(ex.removed_traps.size(), 1u);
  EXPECT_EQ(ex.removed_traps[0], ending);
  ASSERT_EQ(ex.ticking_traps.size(), 1u);
  EXPECT_EQ(ex.ticking_traps[0], ticking);
  EXPECT_EQ(ticking->rem, 1);
  EXPECT_EQ(plain->rem, ltrap_t::no_count);
  EXPECT_EQ(world->cell_index.entries().size(), 2u);
  EXPECT_NE(world->cell_index.change_counter(), counter);

  world->state.last_value = 1;
  const auto frozen_result = p->advance_conditions();
  const auto& frozen = as_ex(frozen_result);
  EXPECT_FALSE(frozen.removals) << "traps stand still under the player's state";
  EXPECT_TRUE(frozen.ticking_traps.empty());
  EXPECT_EQ(ticking->rem, 1);
}

// Each pair is the turns left and the flag. The flags before are 0x100, 0x4 and 0x2, together
// 0x106 without the fixed 0x1000. Both entries at 0 go and the third drops from 2 to 1, which
// leaves 0x1000 and 0x2, or 0x1002. The next advance takes it to 0 and the one after removes it.
TEST_F(AdvanceConditions, TimedStateFlagsRunOutAfterTheirTurns) {
  auto p = make_player();
  world->state.fixed1 = 0x1000;
  world->state.condition_list = {{0, 0x100}, {0, 0x4}, {2, 0x2}};
  world->state.merge_flags();
  auto first = p->advance_conditions();
  const auto& ex = as_ex(first);
  EXPECT_TRUE(ex.flags_changed);
  EXPECT_EQ(ex.previous_flags, 0x106u);
  ASSERT_EQ(world->state.condition_list.size(), 1u);
  EXPECT_EQ(world->state.condition_list[0].first, 1);
  EXPECT_EQ(world->state.combined, 0x1002u);
  EXPECT_FALSE(as_ex(p->advance_conditions()).flags_changed);
  EXPECT_TRUE(as_ex(p->advance_conditions()).flags_changed) << "two turns left: gone on the third advance";
  EXPECT_TRUE(world->state.condition_list.empty());
  EXPECT_EQ(world->state.combined, 0x1000u);
  // The lowest count has run out like any other below zero; it must go without one being taken
  // off, which would overflow.
  world->state.condition_list = {{INT32_MIN, 0x8}};
  EXPECT_TRUE(as_ex(p->advance_conditions()).flags_changed);
}

}  // namespace
