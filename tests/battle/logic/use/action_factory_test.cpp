/*
 * Checks the factory that turns a skill row's effect type code into an action object, against the
 * table of action kinds it works from. The tests compare three views of that table: the class
 * built for a code, the mixin interfaces the object really carries, and the AI check found for the
 * code. The expected classes are also written out by hand, so an error in the table cannot confirm
 * itself. Further tests cover the actions that are built on synthetic rows by makers of their own
 * instead of through a code.
 */
#include "battle/logic/use/action_factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>

#include "battle/logic/effects/arrivals/call_actions.h"
#include "battle/logic/effects/arrivals/capture_actions.h"
#include "battle/logic/effects/arrivals/combine_action.h"
#include "battle/logic/effects/arrivals/summon_actions.h"
#include "battle/logic/effects/belongings/curse_actions.h"
#include "battle/logic/effects/belongings/item_effect_actions.h"
#include "battle/logic/effects/belongings/item_loss_actions.h"
#include "battle/logic/effects/belongings/knowledge_actions.h"
#include "battle/logic/effects/belongings/theft_actions.h"
#include "battle/logic/effects/conditions/condition_actions.h"
#include "battle/logic/effects/floor/message_action.h"
#include "battle/logic/effects/floor/trap_actions.h"
#include "battle/logic/effects/floor/usage_rate.h"
#include "battle/logic/effects/floor/world_state_actions.h"
#include "battle/logic/effects/hit/attack.h"
#include "battle/logic/effects/hit/plain_hit.h"
#include "battle/logic/effects/moves/movement_actions.h"
#include "battle/logic/effects/moves/swap_actions.h"
#include "battle/logic/effects/moves/warp_actions.h"
#include "battle/logic/effects/resources/restore_actions.h"
#include "battle/logic/effects/resources/unit_effect_actions.h"
#include "battle/logic/use_context.h"
#include "battle/unit/row_bytes.h"
#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;

class ActionFactory : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#####\n#1a1#\n#####\n");
    // The user is an optional because its snapshot needs a unit, and a unit can be placed only
    // once the floor exists; until this line it is empty.
    user.emplace(unit('a', rule_test::player));
  }
  // Builds an action by code alone, on a row that always has the same id. Codes without a class
  // give a null pointer, so callers test the result before they use it. The last argument is null
  // because no object carries the skill; AnObjectUseHandsItsRowToTheAction covers the other case.
  std::unique_ptr<action_t> make(std::int32_t code) {
    auto& row = skill(0x10000010).code(code);
    return make_action(nullptr, *user, use, row.row, nullptr);
  }

  std::optional<unit_status_t> user;
  // A typed null for the first value of use. Members are initialised in the order of their
  // declaration, so this one has to stay above use.
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t use{no_row, 0, nullptr, 0};
};

// Every class the table names carries exactly the interfaces the table
// declares, and the AI's check look-up answers what the table holds.
TEST_F(ActionFactory, EveryBuiltClassConformsToItsTableRow) {
  int built = 0;
  for (const action_kind_t& kind : action_kinds()) {
    // Compared before the maker is looked at, so a row's check has to be found even if the row has
    // no class.
    EXPECT_EQ(ai_checks().find(kind.code), kind.ai_check) << kind.code;
    if (!kind.maker) continue;
    // Counted so that the loop cannot pass without having built anything; the bound after it asks
    // for at least one.
    ++built;
    auto action = make(kind.code);
    // A fatal assertion, because the next lines go through the pointer.
    ASSERT_NE(action, nullptr) << kind.code;
    EXPECT_EQ(action->record->effect_type, kind.code);
    // The cast asks the finished object whether it has the interface, and both sides are reduced
    // to a bool. A missing interface fails, and so does one that the table does not declare.
    EXPECT_EQ(dynamic_cast<has_is_hit_t*>(action.get()) != nullptr, (kind.mixins & mixin_hit) != 0) << kind.code;
    auto* before = dynamic_cast<has_global_before_compute_t*>(action.get());
    EXPECT_EQ(before != nullptr, (kind.mixins & mixin_before) != 0) << kind.code;
    if (before) {
      // The uncounted flag says something only about a class with the before hook, so it is
      // compared inside this branch. Code 2 carries both flags, for example, and its hook has to
      // answer false.
      EXPECT_EQ(before->counts_for_outcome(), (kind.mixins & mixin_uncounted) == 0) << kind.code;
    }
    EXPECT_EQ(dynamic_cast<has_global_after_compute_t*>(action.get()) != nullptr, (kind.mixins & mixin_after) != 0)
        << kind.code;
  }
  EXPECT_GE(built, 1);
  // The temporary action lives until the end of the whole expression, so the cast still works on a
  // live object.
  EXPECT_NE(dynamic_cast<hit_t*>(make(30).get()), nullptr);
}

TEST_F(ActionFactory, CodesWithoutAClassMakeNothing) {
  // Negative, unused and far too large codes all have to give null rather than fail. Codes 60, 64
  // and 74 are the effect types of synthetic rows; those actions have their own makers and cannot
  // be reached by code.
  for (std::int32_t code : {-7, 0, 1, 10, 33, 39, 40, 43, 44, 46, 48, 50, 53, 54, 57, 60, 64, 74, 81, 1000}) {
    EXPECT_EQ(action_kind(code), nullptr) << code;
    EXPECT_EQ(make(code), nullptr) << code;
  }
  // A code of the table whose class is not built yet also makes nothing.
  for (std::int32_t code = -2; code <= 82; ++code) {
    // The kind is null for a code outside the table, so it is tested before its maker is read. The
    // range starts and ends one or more steps outside the table's codes, which run from 2 to 80.
    const action_kind_t* kind = action_kind(code);
    EXPECT_EQ(make(code) != nullptr, kind && kind->maker) << code;
  }
  // Adding or removing a kind changes this number, and the hand-written rows of the next test have
  // to change with it.
  EXPECT_EQ(action_kinds().size(), 64u);
}

// One row per effect type code -1 to 82: the class the factory makes (none
// for the codes without one), its interfaces and counting query, and
// whether the AI asks a check of its own. Then the passive rows.
TEST_F(ActionFactory, EveryCodeMakesItsClassWithItsInterfacesAndCheck) {
  using is_t = bool (*)(const action_t*);
  // The argument is a null pointer that serves only to name the class T; it is never read. The
  // result is a plain function pointer, made from a lambda without captures, so the tests for
  // different classes fit into one array.
  const auto of = []<class T>(T*) -> is_t {
    return +[](const action_t* a) { return dynamic_cast<const T*>(a) != nullptr; };
  };
  namespace L = ostrel::battle::logic;
  struct row_t {
    std::int32_t code;
    is_t is_class;
    std::uint8_t mixins;
  };
  constexpr std::uint8_t hit = mixin_hit, before = mixin_before, after = mixin_after, uncounted = mixin_uncounted;
  // Written independently of the table: each entry pairs a code with its class and the exact set
  // of interfaces, so 0 means that the object must carry none of the three.
  const row_t rows[] = {
      {2, of((L::attack_t*)nullptr), hit | before | uncounted},
      {3, of((L::repair_t*)nullptr), 0},
      {4, of((L::condition_t*)nullptr), hit},
      {5, of((L::refresh_t*)nullptr), after},
      {6, of((L::balloon_t*)nullptr), 0},
      {7, of((L::warp_t*)nullptr), before},
      {8, of((L::level_t*)nullptr), hit},
      {9, of((L::curse_t*)nullptr), hit},
      {11, of((L::capture_t*)nullptr), hit},
      {12, of((L::summon_t*)nullptr), before},
      {13, of((L::call_t*)nullptr), 0},
      {14, of((L::refine_t*)nullptr), before},
      {15, of((L::append_t*)nullptr), before},
      {16, of((L::detector_t*)nullptr), before},
      {17, of((L::retreat_t*)nullptr), before},
      {18, of((L::cremation_t*)nullptr), before},
      {19, of((L::remove_t*)nullptr), before},
      {20, of((L::dash_t*)nullptr), before},
      {21, of((L::knockback_t*)nullptr), after},
      {22, of((L::combine_t*)nullptr), 0},
      {23, of((L::oust_t*)nullptr), hit},
      {24, of((L::mutant_t*)nullptr), 0},
      {25, of((L::rev_log_t*)nullptr), 0},
      {26, of((L::down_mtg_t*)nullptr), 0},
      {27, of((L::forget_map_t*)nullptr), before},
      {28, of((L::inflict_t*)nullptr), before | uncounted},
      {29, of((L::forget_item_t*)nullptr), 0},
      {30, of((L::hit_t*)nullptr), hit},
      {31, of((L::alert_t*)nullptr), before},
      {32, of((L::drop_items_t*)nullptr), 0},
      {34, of((L::sacrifice_t*)nullptr), 0},
      {35, of((L::add_zone_t*)nullptr), hit},
      {36, of((L::appraise_t*)nullptr), hit},
      {37, of((L::steal_t*)nullptr), hit},
      {38, of((L::req_step_t*)nullptr), 0},
      {41, of((L::e_summon_t*)nullptr), 0},
      {42, of((L::absorb_t*)nullptr), after},
      {45, of((L::take_bomb_t*)nullptr), before},
      {47, of((L::greed_t*)nullptr), 0},
      {49, of((L::swap_t*)nullptr), 0},
      {51, of((L::walk_t*)nullptr), before},
      {52, of((L::dealert_t*)nullptr), before},
      {55, of((L::repos_valet_t*)nullptr), before | after},
      {56, of((L::loss_t*)nullptr), before},
      {58, of((L::add_tp_t*)nullptr), after},
      {59, of((L::add_trap_t*)nullptr), before},
      {61, of((L::copy_conditions_t*)nullptr), 0},
      {62, of((L::take_t*)nullptr), hit},
      {63, of((L::add_trap_fr_t*)nullptr), before},
      {65, of((L::usage_rate_t*)nullptr), 0},
      {66, of((L::add_trap_ex_t*)nullptr), before},
      {67, of((L::jamming_t*)nullptr), before},
      {68, of((L::drop_equip_t*)nullptr), before},
      {69, of((L::message_t*)nullptr), before},
      {70, of((L::unequip_t*)nullptr), hit},
      {71, of((L::r_summon_t*)nullptr), before},
      {72, of((L::dark_kfh_t*)nullptr), before},
      {73, of((L::y_summon_t*)nullptr), 0},
      {75, of((L::s_summon_t*)nullptr), before},
      {76, of((L::the_world_t*)nullptr), before},
      {77, of((L::z_summon_t*)nullptr), 0},
      {78, of((L::sweets_t*)nullptr), before},
      {79, of((L::decurse_t*)nullptr), before},
      {80, of((L::append_vital_t*)nullptr), hit},
  };
  // The codes whose class the AI asks a check of.
  const std::set<std::int32_t> checked{2,  3,  4,  5,  7,  9,  16, 21, 22, 23, 29, 31, 32,
                                       37, 41, 45, 49, 52, 56, 59, 61, 62, 63, 65, 73, 77};
  for (std::int32_t code = -1; code <= 82; ++code) {
    SCOPED_TRACE(code);
    // Stays null when no entry has the code, which is how the loop knows that the factory must
    // make nothing.
    const row_t* row = nullptr;
    for (const row_t& r : rows)
      if (r.code == code) row = &r;
    auto action = make(code);
    // Asked before the early continue below, so a code without a class is also shown to have no AI
    // check.
    EXPECT_EQ(ai_checks().find(code) != nullptr, checked.contains(code));
    if (!row) {
      EXPECT_EQ(action, nullptr);
      continue;
    }
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(row->is_class(action.get()));
    EXPECT_EQ(dynamic_cast<has_is_hit_t*>(action.get()) != nullptr, (row->mixins & hit) != 0);
    EXPECT_EQ(dynamic_cast<has_global_after_compute_t*>(action.get()) != nullptr, (row->mixins & after) != 0);
    auto* hook = dynamic_cast<has_global_before_compute_t*>(action.get());
    EXPECT_EQ(hook != nullptr, (row->mixins & before) != 0);
    if (hook) {
      EXPECT_EQ(hook->counts_for_outcome(), (row->mixins & uncounted) == 0);
    }
  }
  // The loop sees codes -1 to 82 only. Equal sizes, 64 each, also rule out a table row with a code
  // beyond that range.
  EXPECT_EQ(std::size(rows), action_kinds().size());
  // The passive rows: each on its synthetic row, with the after hook of the
  // condition actions.
  std::unique_ptr<action_t> passive_rows[] = {make_bad_condition(nullptr, *user, use, nullptr),
                                               make_hug_condition(nullptr, *user, use, nullptr)};
  // Both carry the after hook and must not carry the before hook, although neither has a table row
  // that could declare it.
  for (const auto& made : passive_rows) {
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<has_global_after_compute_t*>(made.get()), nullptr);
    EXPECT_EQ(dynamic_cast<has_global_before_compute_t*>(made.get()), nullptr);
  }
  // The code is read from the row the action was built on, so this also shows that each maker
  // picked its own synthetic row.
  EXPECT_EQ(make_bad_condition(nullptr, *user, use, nullptr)->record->effect_type, 60);
  EXPECT_EQ(make_hug_condition(nullptr, *user, use, nullptr)->record->effect_type, 64);
  EXPECT_EQ(auto_capture_row().effect_type, 74);
}

TEST_F(ActionFactory, AnObjectUseHandsItsRowToTheAction) {
  // The object's row has code 1, which makes nothing by itself. An action therefore appears only
  // if the class is chosen by the other row, code 30, while the object's row is merely handed
  // along as the carrier.
  auto& object = skill(0x10000020).code(1);
  auto action = make_action(nullptr, *user, use, skill(0x10000021).code(30).row, &object.row);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->carrier, &object.row);
}

TEST_F(ActionFactory, TheSyntheticRowsAreMadeOnceAndReadAsNone) {
  // Holds the function and not its result, so that the loop can call it twice and compare what
  // comes back.
  struct case_t {
    const ostrel::info::skillinf_t& (*row)();
    std::int32_t code;
  };
  for (const case_t& c : {case_t{&inflict_row, 28}, case_t{&bad_condition_row, 60}, case_t{&hug_condition_row, 64},
                          case_t{&auto_capture_row, 74}}) {
    const auto& row = c.row();
    // Compares addresses: two calls have to return the same object, not equal copies. The checks
    // of record further down rely on this identity.
    EXPECT_EQ(&row, &c.row()) << c.code;
    EXPECT_EQ(row.effect_type, c.code);
    EXPECT_EQ(row.id, 0);
    EXPECT_EQ(ostrel::battle::row_field<std::int32_t>(&row, 32), 0);
    // Covers the four words at offsets 36, 40, 44 and 48; the word at 32, checked above, is 0
    // instead.
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(ostrel::battle::row_field<std::uint32_t>(&row, 32 + 4 * n), 0x80000000u) << c.code;
    // Covers offsets 52, 56, 60 and 64, read as unsigned words so that the bits are compared. Read
    // as a float this pattern is a NaN, which is unequal even to itself, and the comparison would
    // fail.
    for (int n = 0; n < 4; ++n)
      EXPECT_EQ(ostrel::battle::row_field<std::uint32_t>(&row, 52 + 4 * n), 0x7FC00000u) << c.code;
    // Of the eight bytes from 80 to 87 only the one at 84 is set, to 0x20; a further flag set in
    // this range would fail here.
    for (std::size_t offset = 80; offset < 88; ++offset)
      EXPECT_EQ(ostrel::battle::row_field<std::uint8_t>(&row, offset), offset == 84 ? 0x20 : 0) << c.code;
  }
  // The passive condition actions and the automatic capture are made on
  // their rows; the capture is sure only when the maker says so.
  auto bad = make_bad_condition(nullptr, *user, use, nullptr);
  ASSERT_NE(dynamic_cast<bad_condition_t*>(bad.get()), nullptr);
  EXPECT_EQ(bad->record, &bad_condition_row());
  auto hug = make_hug_condition(nullptr, *user, use, nullptr);
  ASSERT_NE(dynamic_cast<hug_condition_t*>(hug.get()), nullptr);
  EXPECT_EQ(hug->record, &hug_condition_row());
  EXPECT_NE(dynamic_cast<inflict_t*>(make_inflict(nullptr, *user, use, inflict_row(), nullptr).get()), nullptr);
  // Runs the maker with both values: the action has to ride along either way, while sure follows
  // the argument, false for 0 and true for 1.
  for (const std::uint8_t with_attack : {0, 1}) {
    auto automatic = make_auto_capture(nullptr, *user, use, nullptr, with_attack);
    auto* capture = dynamic_cast<auto_capture_t*>(automatic.get());
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->record, &auto_capture_row());
    EXPECT_EQ(capture->sure, with_attack != 0);
    EXPECT_TRUE(rides_along(*capture));
  }
  // The counterpart to the loop above: being built on a synthetic row is not enough to ride along.
  EXPECT_FALSE(rides_along(*bad));
}

// The rows of restoration, curses, knowledge, warp, theft and capture: the
// class each code makes, the interfaces it carries and whether the AI asks
// a check of its own.
TEST_F(ActionFactory, TheResourceTheftWarpAndCaptureRows) {
  // Unlike the row type of the test above, this one keeps the AI check beside the class, and both
  // it and the mixins are compared with the table entry itself rather than with the built object.
  struct row_t {
    std::int32_t code;
    bool (*is_class)(const action_t*);
    std::uint8_t mixins;
    bool checked;
  };
  const auto of = []<class T>(T*) { return +[](const action_t* a) { return dynamic_cast<const T*>(a) != nullptr; }; };
  const row_t rows[] = {
      {3, of(static_cast<repair_t*>(nullptr)), 0, true},
      {7, of(static_cast<warp_t*>(nullptr)), mixin_before, true},
      {8, of(static_cast<level_t*>(nullptr)), mixin_hit, false},
      {9, of(static_cast<curse_t*>(nullptr)), mixin_hit, true},
      {11, of(static_cast<ostrel::battle::logic::capture_t*>(nullptr)), mixin_hit, false},
      {23, of(static_cast<oust_t*>(nullptr)), mixin_hit, true},
      {26, of(static_cast<down_mtg_t*>(nullptr)), 0, false},
      {36, of(static_cast<appraise_t*>(nullptr)), mixin_hit, false},
      {37, of(static_cast<steal_t*>(nullptr)), mixin_hit, true},
      {58, of(static_cast<add_tp_t*>(nullptr)), mixin_after, false},
      {62, of(static_cast<take_t*>(nullptr)), mixin_hit, true},
      {79, of(static_cast<decurse_t*>(nullptr)), mixin_before, false},
      {80, of(static_cast<append_vital_t*>(nullptr)), mixin_hit, false},
  };
  for (const row_t& r : rows) {
    const action_kind_t* kind = action_kind(r.code);
    // Fatal, since a code missing from the table would leave a null pointer for the lines below to
    // read.
    ASSERT_NE(kind, nullptr) << r.code;
    EXPECT_NE(kind->maker, nullptr) << r.code;
    EXPECT_EQ(kind->mixins, r.mixins) << r.code;
    EXPECT_EQ(kind->ai_check != nullptr, r.checked) << r.code;
    // A null action fails here as well, because a dynamic_cast of a null pointer gives null.
    EXPECT_TRUE(r.is_class(make(r.code).get())) << r.code;
  }
  std::size_t built = 0;
  // Each comparison adds 0 or 1, so built is the number of rows with a maker. It has to equal the
  // table's size, which is stricter than the first test, where a row without a maker is passed
  // over.
  for (const action_kind_t& kind : action_kinds()) built += kind.maker != nullptr;
  EXPECT_EQ(built, action_kinds().size()) << "every row of the table has its maker";
}

}  // namespace
