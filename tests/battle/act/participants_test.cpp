/*
 * Checks the records that a battle action keeps about its participants: how they copy a live unit,
 * gather HP and gauge changes, and survive being copied or moved. Most cases build a unit from the
 * fixture's shared row, construct a participant from it, feed it changes and compare the result.
 * The print helpers turn a record into one line of text, used both as a failure message and as the
 * expected value itself. The last cases cover the entries, places, target records and flag byte
 * derived from such data.
 */
#include "battle/act/participants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/battle/support/battle_fixture.h"
#include "tests/support/record_printer.h"

namespace {

namespace act = ostrel::battle::act;
using ostrel::test::record_printer_t;

std::string print(const act::hp_ex& hp) {
  return record_printer_t("hp_ex")
      .field("before", hp.before)
      .field("after", hp.after)
      .field("max", hp.max)
      .field("amount", hp.amount)
      .field("full", hp.full)
      .field("danger", hp.danger)
      .str();
}

// Takes the base type, so derived participants print through it too; voices appear only as a
// count, not by number.
std::string print(const act::pre_unit_t& u) {
  return record_printer_t("pre_unit_t")
      .id("serial", u.serial)
      .id("data_id", static_cast<std::uint32_t>(u.data_id))
      .id("kind_flags", u.kind_flags)
      .field("no_voice", u.no_voice)
      .field("ai_flag", u.ai_flag)
      .area("area_before", u.area_before.x0, u.area_before.y0, u.area_before.x1, u.area_before.y1)
      .area("area_after", u.area_after.x0, u.area_after.y0, u.area_after.x1, u.area_after.y1)
      .field("voices", static_cast<std::int32_t>(u.voices.size()))
      .str();
}

TEST(HpEx, ShownAmountFollowsTheChangeAndItsBounds) {
  struct row_t {
    double before, after, max, amount;
    bool full;
    std::int32_t shown;
  };
  // The figure follows the request even where HP moved less: 90 to 100 is a change of 10, yet a
  // heal of 40 shows 40. In the last row 10.9 and 0.5 count as 10 and 0, and -25.7 as -25.
  const row_t rows[] = {
      {30, 0, 100, -50, false, -50},   // a kill shows the whole request
      {30, 20, 100, -10, false, -10},  // an ordinary hit
      {30, 20, 100, -10, true, -30},   // full: at least the whole HP
      {90, 100, 100, 40, false, 40},   // a heal to the maximum shows the request
      {90, 95, 100, 5, false, 5},
      {50, 50, 100, 0, false, 0},
      {10.9, 0.5, 50, -25.7, false, -25},  // truncated toward zero first
  };
  for (const row_t& r : rows) {
    const act::hp_ex hp{r.before, r.after, r.max, r.amount, r.full, 0};
    EXPECT_EQ(hp.shown_amount(), r.shown) << print(hp);
  }
}

TEST(HpEx, ExtremeValuesDoNotOverflow) {
  // With a request of 0 the change of 6e9 decides the figure; it does not fit 32 bits, so it stops
  // at the largest value.
  const act::hp_ex hp{-3e9, 3e9, 0, 0, false, 0};
  EXPECT_EQ(hp.shown_amount(), std::numeric_limits<std::int32_t>::max());
  // The NaN counts as 0 here: the change from 0 to 10 outweighs the request of 5.
  const act::hp_ex nan{std::nan(""), 10, 10, 5, false, 0};
  EXPECT_EQ(nan.shown_amount(), 10);
}

class Participants : public battle_test::BattleTest {
 protected:
  // Participants keep a pointer to this row rather than a copy of it, so it has to outlive them;
  // as a fixture member it lasts for the whole test.
  ostrel::info::unitinf_t row = battle_test::unit_row(0x21000007);
};

TEST_F(Participants, CopyTheUnitAsItStandsNow) {
  auto u = make_unit(&row, {3, 4}, 0x0102);
  const act::unit_t copy(*u);
  // The serial is read from the unit at run time, so its eight hex digits are spliced into the
  // expected text. A unit at (3,4) covers the one cell (3,4,4,5), and both areas agree because
  // nothing has moved it.
  EXPECT_EQ(print(copy), "pre_unit_t(serial=0x" + [&] {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", u->serial);
    return std::string(b);
  }() + ",data_id=0x21000007,kind_flags=0x00000102,no_voice=false,ai_flag=false,area_before=(3,4,4,5),"
        "area_after=(3,4,4,5),voices=0)");
  EXPECT_EQ(copy.data, &row);
  EXPECT_FALSE(copy.hp);
  EXPECT_FALSE(copy.is_subject());
}

TEST_F(Participants, TwoHpChangesKeepTheFirstBeforeAndSumTheAmount) {
  auto u = make_unit(&row, {0, 0});
  act::unit_t p(*u);
  act::update_hp(p, -10, 0, 50, 40, 60);
  // Holding the first record keeps its address from being reused, so the equality below proves the
  // second change was merged into the same object.
  const std::shared_ptr<act::hp_ex> first = p.hp;
  // Before stays 50 from the first call, while after 25, maximum 70 and danger 1 come from this
  // one; the amounts add up to -25.
  act::update_hp(p, -15, 1, 40, 25, 70);
  EXPECT_EQ(p.hp, first);
  EXPECT_EQ(print(*p.hp), "hp_ex(before=50,after=25,max=70,amount=-25,full=false,danger=1)");
}

TEST_F(Participants, AGaugeNeverChangedHasNoValue) {
  act::gauges_t gauges;
  EXPECT_EQ(gauges.mp.first, act::no_value);
  EXPECT_EQ(gauges.mp.last, act::no_value);
  EXPECT_FALSE(gauges.tp.present());
  // The arguments after the gauge are before, after, maximum and change, so two steps 5 to 3 and 3
  // to 1 leave first 5, last 1 and total -4.
  act::update_gauge(gauges.tp, 5, 3, 9, -2);
  act::update_gauge(gauges.tp, 3, 1, 9, -2);
  EXPECT_EQ(gauges.tp.first, 5);
  EXPECT_EQ(gauges.tp.last, 1);
  EXPECT_EQ(gauges.tp.total, -4);
}

TEST_F(Participants, APileupTakesItsAreasIndexAndOptionalVoice) {
  auto u = make_unit(&row, {1, 1});
  const act::area_t before{1, 1, 2, 2};
  const act::area_t after{2, 1, 3, 2};
  // A voice number of 0 means no voice and leaves the list empty, whereas 12 below becomes its
  // single entry.
  const act::pileup_t silent(*u, 3, before, after, 0);
  EXPECT_TRUE(silent.voices.empty());
  EXPECT_EQ(silent.subject_id, 3);
  EXPECT_EQ(silent.owner, &silent);
  EXPECT_EQ(silent.area_after, after);
  EXPECT_EQ(silent.fraction, 1.0);
  EXPECT_EQ(silent.duration + silent.crash_time + silent.next_start, 0.0);
  EXPECT_FALSE(silent.is_subject());

  act::pileup_t heavy(*u, 0, before, after, 12);
  EXPECT_EQ(heavy.voices, std::vector<std::int32_t>{12});
  // Attaching a crash record is what turns the pile-up into a subject; it was none without one.
  heavy.crash_record = std::make_unique<act::crash_record_t>();
  EXPECT_TRUE(heavy.is_subject());
}

TEST_F(Participants, MovedSubjectsKeepTheirEntriesAndPointAtThemselves) {
  std::vector<act::subject_t> targets;
  // Raw addresses noted before the move: the crash records must change hands, not be cloned, for
  // these to match afterwards.
  std::vector<const act::crash_record_t*> records;
  for (int i = 0; i < 5; ++i) {
    auto u = make_unit(&row, {i, 0});
    act::subject_t s(*u);
    s.subject_id = i;
    s.crash_record = std::make_unique<act::crash_record_t>();
    s.gauges = std::make_unique<act::gauges_t>();
    s.entry_state.first = 7;
    // For i = 3 this records -3 with HP going from 10 to 7. For i = 0 nothing is lost, yet an HP
    // record must still exist.
    act::update_hp(s, -1.0 * i, 0, 10, 10 - i, 10);
    records.push_back(s.crash_record.get());
    targets.push_back(std::move(s));  // grows the vector several times
  }
  for (int i = 0; i < 5; ++i) {
    const act::subject_t& s = targets[i];
    // The owner pointer refers to the object itself, so each move has to aim it at the new place;
    // one carried over would point into storage the vector has released.
    EXPECT_EQ(s.owner, &s);
    EXPECT_EQ(s.subject_id, i);
    EXPECT_EQ(s.crash_record.get(), records[i]);
    ASSERT_TRUE(s.gauges);
    ASSERT_TRUE(s.hp);
    EXPECT_EQ(s.hp->amount, -1.0 * i);
    EXPECT_EQ(s.entry_state.first, 0);  // never carried over
  }
}

TEST_F(Participants, ACopiedUserStartsItsEntryStateAtZero) {
  auto u = make_unit(&row, {0, 0});
  act::user_t user(*u);
  user.entry_state = {};
  user.entry_state.second = 4;
  user.holder = std::make_shared<int>(1);
  const act::user_t copy(user);
  EXPECT_EQ(copy.entry_state.second, 0);
  EXPECT_EQ(copy.holder, user.holder);
  // The holder is shared, not duplicated: the user and its copy are the two owners.
  EXPECT_EQ(user.holder.use_count(), 2);
}

TEST_F(Participants, EntriesMarkTargetsWithCrashesOrWhenAsked) {
  auto u = make_unit(&row, {2, 2});
  act::subject_t plain(*u);
  EXPECT_EQ(act::participant_entry_t(plain, false).marked, 0);
  EXPECT_EQ(act::participant_entry_t(plain, true).marked, 1);
  plain.crash_record = std::make_unique<act::crash_record_t>();
  EXPECT_EQ(act::participant_entry_t(plain, false).marked, 1);

  act::user_t user(*u);
  user.holder = std::make_shared<int>(0);
  // An entry made from a user takes over its holder and stores the address of that very
  // participant, not of the battle unit behind it.
  const act::participant_entry_t from_user(user);
  EXPECT_EQ(from_user.marked, 0);
  EXPECT_EQ(from_user.holder, user.holder);
  EXPECT_EQ(from_user.unit, &user);
}

TEST_F(Participants, APlaceRemembersTheUnitOrNothing) {
  auto u = make_unit(&row, {5, 6});
  u->dir = 3;
  const act::unit_place_t place(u);
  EXPECT_EQ(place.x, 5);
  EXPECT_EQ(place.y, 6);
  EXPECT_EQ(place.dir, 3);
  // A null unit is accepted and gives zero coordinates and direction with an empty weak reference.
  const act::unit_place_t none(nullptr);
  EXPECT_EQ(none.x + none.y + none.dir, 0);
  EXPECT_TRUE(none.unit.expired());
}

TEST(TargetRecords, FollowTheMapsKeyOrder) {
  // Written with the higher key first on purpose of the check: the map sorts by key, so 0x20000002
  // becomes record 0.
  const std::map<std::uint32_t, act::area_t> areas{{0x20000009u, {1, 1, 2, 2}}, {0x20000002u, {4, 4, 6, 6}}};
  const std::vector<act::target_record_t> records = act::target_records_of(areas);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].unit, 0x20000002u);
  EXPECT_EQ(records[0].area, (ostrel::Interface::rect_t{4, 4, 6, 6}));
  EXPECT_EQ(records[1].unit, 0x20000009u);
}

TEST(FlagByte, SetsBitZeroAndTheTwoFlagsKeepingTheRest) {
  struct row_t {
    std::uint8_t before;
    bool first, second;
    std::uint8_t after;
  };
  // Bits 1 and 2 are overwritten, not merged: 0xFF with both flags false drops to 0xF9, and 0x06
  // with only the second gives 0x05. Bit 7 of 0x80 survives into 0x87.
  const row_t rows[] = {{0x00, false, false, 0x01}, {0x00, true, false, 0x03}, {0xFF, false, false, 0xF9},
                        {0x06, false, true, 0x05}, {0x80, true, true, 0x87}};
  for (const row_t& r : rows) {
    std::uint8_t byte = r.before;
    act::set_flag_byte(byte, r.first, r.second);
    // The cast prints the byte as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(byte, r.after) << int(r.before);
  }
}

}  // namespace
