/*
 * Checks how a valet's state in battle stays in step with the stored status record under the same
 * id. Setting hit points writes through to the record, and settling at the end of a stay resets it
 * for the next call. DBL_MAX in the record means "no value yet, start full", so a real zero has to
 * be stored as something else. The tests share the global data sections, the data version and the
 * count of life changes, so those two counters are compared with a value read beforehand.
 */
#include "battle/unit/valet_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "data/game_sections.h"
#include "data/status_record.h"
#include "data/valet_bookkeeping.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using ostrel::battle::unit::valet_args_t;
using ostrel::battle::unit::valet_unit_t;

// Makes valets that all have the same id, so a second valet finds the record the first one left
// behind.
class ValetUnit : public battle_test::BattleTest {
 protected:
  std::shared_ptr<valet_unit_t> make_valet() {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    valet_args_t args;
    // There is no world behind these valets; the test that needs one makes it and registers the
    // valet by hand.
    static_cast<ostrel::battle::unit::unit_args_t&>(args) =
        ostrel::battle::unit::unit_args_new(nullptr, counter, &row, {2, 2}, 4, 0x02, table);
    return std::make_shared<valet_unit_t>(args);
  }
  // Looks the record up anew on each call, so it reflects the latest write and not an earlier
  // copy.
  double stored_hp() { return ostrel::data::status_section().get().valets.at(id).get().hit_points; }

  static constexpr std::int32_t id = 0x21000050;
  ostrel::info::unitinf_t row = battle_test::unit_row(id);
};

TEST_F(ValetUnit, StoredHitPointsOfZeroComeBackAsOneAndNoRecordMeansFull) {
  auto fresh = make_valet();
  EXPECT_EQ(stored_hp(), DBL_MAX);
  EXPECT_GE(fresh->hp(), 1.0);
  // The first valet is gone before the record is changed, so only the edited record can influence
  // the second.
  fresh.reset();
  ostrel::data::status_section().get_for_update().valets[id].get_for_update().hit_points = 0.0;
  auto restored = make_valet();
  EXPECT_EQ(restored->hp(), 1.0);
}

// Follows a valet through two stages. At zero it counts as dead by its hit points, and only settle
// sets the dead flag, takes the id out of the active set and puts the record back to full.
TEST_F(ValetUnit, AValetSetToZeroIsDeadUntilItsStayEnds) {
  ostrel::data::game_sections().avalet.get_for_update().insert(id);
  auto v = make_valet();
  const std::uint32_t before = ostrel::battle::unit::alive_changes;
  EXPECT_FALSE(v->set_hp(0.0, false));
  EXPECT_LT(v->hp(), 1.0);
  EXPECT_GT(stored_hp(), 0.0);  // the smallest positive value, not "unset"
  // Going from alive to dead counts as one change, not one for each write.
  EXPECT_EQ(ostrel::battle::unit::alive_changes, before + 1);
  v->settle();
  EXPECT_TRUE(v->dead);
  EXPECT_EQ(v->hp(), 0.0);
  EXPECT_EQ(ostrel::data::game_sections().avalet.get().count(id), 0u);
  EXPECT_EQ(stored_hp(), DBL_MAX);  // back to full for its next call
}

// Making a valet moves the data version by one and destroying it moves it by one again, so data
// computed with the valet present can be told from data computed without it.
TEST_F(ValetUnit, ThePassLimitComesFromTheConfigurationAndItsDataVersionMoves) {
  const std::int32_t version = ostrel::battle::data_version;
  auto v = make_valet();
  EXPECT_EQ(ostrel::battle::data_version, version + 1);
  EXPECT_EQ(v->pass_limit(), std::make_pair(2, false));
  EXPECT_EQ(v->level(), 1);
  v.reset();
  EXPECT_EQ(ostrel::battle::data_version, version + 2);
}

// An id leaves the active set only if its valet is in the act order and also has race_flag set.
// The id 99 has no unit at all and must stay.
TEST_F(ValetUnit, AWorldReleasesOnlyTheSurvivorsItKeeps) {
  auto world = ostrel::battle::make_system(false, false);
  auto v = make_valet();
  std::set<std::int32_t> active{id, 99};
  world->release_survivors(active);  // not in the act order: nothing
  EXPECT_EQ(active.size(), 2u);
  world->register_in_act_order(v);
  world->release_survivors(active);  // standing but not kept: stays active
  EXPECT_EQ(active.size(), 2u);
  v->race_flag = true;
  world->release_survivors(active);
  EXPECT_EQ(active, (std::set<std::int32_t>{99}));
}

}  // namespace

namespace {

// Encoding the section and reading the bytes back is a save and a load in one. It is done once
// before settling, to prove the condition does get saved, and once after, to prove the removal
// reaches the bytes too.
TEST_F(ValetUnit, TheFormConditionDroppedAtTheEndOfAStayIsGoneFromTheNextSave) {
  auto v = make_valet();
  v->conditions_for_update().emplace(0, ostrel::data::condition_entry_t{0x24000012, 0, nullptr, nullptr, 3.0});
  auto& section = ostrel::data::status_section();
  // Starts from the section on every call, because set_bytes replaces the content and a kept
  // reference to the record could be stale.
  const auto has_form = [&] {
    const auto& conditions = section.get().valets.at(id).get().conditions;
    return std::any_of(conditions.begin(), conditions.end(), [](const auto& e) { return e.second.id == 0x24000012; });
  };
  section.set_bytes(std::vector<std::uint8_t>(section.encode()));
  ASSERT_TRUE(has_form());
  v->settle();
  EXPECT_FALSE(has_form());
  section.set_bytes(std::vector<std::uint8_t>(section.encode()));
  EXPECT_FALSE(has_form());
}

}  // namespace

namespace {

// The last argument, 10.0, does not limit what is stored: 40.0 is kept whole. Zero becomes
// DBL_MIN, which stays apart from a stored zero yet is far below one point.
TEST_F(ValetUnit, BothHitPointSettersStoreTheValueAsGiven) {
  auto v = make_valet();
  struct case_t {
    double value;
    bool heal;
    double stored;
  };
  for (const case_t& c : {case_t{40.0, true, 40.0}, case_t{7.5, false, 7.5}, case_t{0.0, true, DBL_MIN}}) {
    EXPECT_FALSE(v->set_hp_capped(c.value, c.heal, 10.0));
    EXPECT_EQ(stored_hp(), c.stored) << c.value;
  }
}

}  // namespace

namespace {

// Journals the game data's valet steps.
class bookkeeping_double_t : public ostrel::data::valet_bookkeeping_t {
 public:
  void join_step(std::int32_t valet) override { calls.push_back("join " + std::to_string(valet)); }
  void experience_hook(std::int32_t valet, std::int32_t amount) override {
    calls.push_back("exp " + std::to_string(valet) + " " + std::to_string(amount));
  }
  std::vector<std::string> calls;
};

// The double and the valet's record are in place before the valet is made, so the journal misses
// no step. Of the gains 5, -3 and 0 only the first is passed on, after a single join.
TEST_F(ValetUnit, TheJoinStepRunsOnceAndTheExperienceStepOnlyForAGain) {
  const auto bookkeeping = std::make_shared<bookkeeping_double_t>();
  ostrel::data::valet_bookkeeping_slot().install(bookkeeping);
  ostrel::data::valet_record_t record;
  record.id = id;
  ostrel::data::game_sections().dvalet.get_for_update()[id] = record;
  auto v = make_valet();
  v->add_exp(5);
  v->add_exp(-3);
  v->add_exp(0);
  EXPECT_EQ(bookkeeping->calls,
            (std::vector<std::string>{"join " + std::to_string(id), "exp " + std::to_string(id) + " 5"}));
}
}  // namespace
