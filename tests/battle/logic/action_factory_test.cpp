/*
 * Checks the table that maps an effect code to an action class. The fixture places one player unit
 * and builds actions from skill rows that carry the code under test. The tests compare the built
 * object's interfaces with the table's mixin bits, and its record and carrier with the rows handed
 * in. Others cover codes that make nothing and the fixed rows behind the passive condition actions
 * and the automatic capture.
 */
#include "battle/logic/action_factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "battle/logic/capture_actions.h"
#include "battle/logic/condition_actions.h"
#include "battle/logic/curse_actions.h"
#include "battle/logic/restore_actions.h"
#include "battle/logic/theft_actions.h"
#include "battle/logic/warp_actions.h"
#include "battle/logic/plain_hit.h"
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
    // The unit is found by its letter on the floor, so the floor has to be laid first; the
    // optional delays the status until then.
    user.emplace(unit('a', rule_test::player));
  }
  // Passes neither an order nor a carrier row. The result is null when the code has no class, so a
  // caller has to allow for that.
  std::unique_ptr<action_t> make(std::int32_t code) {
    auto& row = skill(0x10000010).code(code);
    return make_action(nullptr, *user, use, row.row, nullptr);
  }

  std::optional<unit_status_t> user;
  // Declared before the use context, whose initialiser reads it: members are initialised in the
  // order of their declaration.
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t use{no_row, 0, nullptr, 0};
};

// Every class the table names carries exactly the interfaces the table
// declares, and the AI's check look-up answers what the table holds.
TEST_F(ActionFactory, EveryBuiltClassConformsToItsTableRow) {
  int built = 0;
  for (const action_kind_t& kind : action_kinds()) {
    // Compared before rows without a maker are skipped, so the two look-ups have to agree for
    // those rows as well.
    EXPECT_EQ(ai_checks().find(kind.code), kind.ai_check) << kind.code;
    if (!kind.maker) continue;
    ++built;
    auto action = make(kind.code);
    ASSERT_NE(action, nullptr) << kind.code;
    EXPECT_EQ(action->record->effect_type, kind.code);
    // The cast asks the object's real class, so the mixin bits are held against what was built and
    // not against a second list.
    EXPECT_EQ(dynamic_cast<has_is_hit_t*>(action.get()) != nullptr, (kind.mixins & mixin_hit) != 0) << kind.code;
    auto* before = dynamic_cast<has_global_before_compute_t*>(action.get());
    EXPECT_EQ(before != nullptr, (kind.mixins & mixin_before) != 0) << kind.code;
    // The uncounted bit is inverted here: when it is set, counts_for_outcome() has to answer
    // false.
    if (before) EXPECT_EQ(before->counts_for_outcome(), (kind.mixins & mixin_uncounted) == 0) << kind.code;
    EXPECT_EQ(dynamic_cast<has_global_after_compute_t*>(action.get()) != nullptr, (kind.mixins & mixin_after) != 0)
        << kind.code;
  }
  // Rows without a maker are passed over above, so this keeps the loop from succeeding without
  // having built anything.
  EXPECT_GE(built, 1);
  EXPECT_NE(dynamic_cast<hit_t*>(make(30).get()), nullptr);
}

TEST_F(ActionFactory, CodesWithoutAClassMakeNothing) {
  // These codes have no row in the table at all, unlike a code whose row is there but holds a null
  // maker.
  for (std::int32_t code : {-7, 0, 1, 10, 33, 39, 40, 43, 44, 46, 48, 50, 53, 54, 57, 60, 64, 74, 81, 1000}) {
    EXPECT_EQ(action_kind(code), nullptr) << code;
    EXPECT_EQ(make(code), nullptr) << code;
  }
  // A code of the table whose class is not built yet also makes nothing.
  for (std::int32_t code = -2; code <= 82; ++code) {
    const action_kind_t* kind = action_kind(code);
    EXPECT_EQ(make(code) != nullptr, kind && kind->maker) << code;
  }
  EXPECT_EQ(action_kinds().size(), 64u);
}

TEST_F(ActionFactory, AnObjectUseHandsItsRowToTheAction) {
  auto& object = skill(0x10000020).code(1);
  // The use context has a null primary row here, so the carrier can only come from the last
  // argument.
  auto action = make_action(nullptr, *user, use, skill(0x10000021).code(30).row, &object.row);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->carrier, &object.row);
}

TEST_F(ActionFactory, TheSyntheticRowsAreMadeOnceAndReadAsNone) {
  struct case_t {
    const ostrel::info::skillinf_t& (*row)();
    std::int32_t code;
  };
  for (const case_t& c : {case_t{&inflict_row, 28}, case_t{&bad_condition_row, 60}, case_t{&hug_condition_row, 64},
                          case_t{&auto_capture_row, 74}}) {
    const auto& row = c.row();
    // Two calls must give the same address, because the checks further down identify a row by its
    // pointer and not by its content.
    EXPECT_EQ(&row, &c.row()) << c.code;
    EXPECT_EQ(row.effect_type, c.code);
    EXPECT_EQ(row.id, 0);
    EXPECT_EQ(ostrel::battle::row_field<std::int32_t>(&row, 32), 0);
    // Covers the words at 36, 40, 44 and 48, the four that follow the zero word at 32.
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(ostrel::battle::row_field<std::uint32_t>(&row, 32 + 4 * n), 0x80000000u) << c.code;
    // Covers the words at 52, 56, 60 and 64. They are compared as raw bits because 0x7FC00000 read
    // as a float is a quiet NaN, which is unequal even to itself.
    for (int n = 0; n < 4; ++n)
      EXPECT_EQ(ostrel::battle::row_field<std::uint32_t>(&row, 52 + 4 * n), 0x7FC00000u) << c.code;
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
  // The last argument decides whether the capture is sure: 0 gives false and 1 gives true. Riding
  // along does not depend on it.
  for (const std::uint8_t with_attack : {0, 1}) {
    auto automatic = make_auto_capture(nullptr, *user, use, nullptr, with_attack);
    auto* capture = dynamic_cast<auto_capture_t*>(automatic.get());
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->record, &auto_capture_row());
    EXPECT_EQ(capture->sure, with_attack != 0);
    EXPECT_TRUE(rides_along(*capture));
  }
  EXPECT_FALSE(rides_along(*bad));
}

// The rows of restoration, curses, knowledge, warp, theft and capture: the
// class each code makes, the interfaces it carries and whether the AI asks
// a check of its own.
TEST_F(ActionFactory, TheResourceTheftWarpAndCaptureRows) {
  struct row_t {
    std::int32_t code;
    bool (*is_class)(const action_t*);
    std::uint8_t mixins;
    bool checked;
  };
  // The pointer argument serves only to deduce T; its value is never read. The unary plus turns
  // the captureless lambda into the plain function pointer that is_class stores.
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
    ASSERT_NE(kind, nullptr) << r.code;
    EXPECT_NE(kind->maker, nullptr) << r.code;
    EXPECT_EQ(kind->mixins, r.mixins) << r.code;
    EXPECT_EQ(kind->ai_check != nullptr, r.checked) << r.code;
    // A null action fails this check without a crash, since a dynamic_cast of a null pointer gives
    // null.
    EXPECT_TRUE(r.is_class(make(r.code).get())) << r.code;
  }
  std::size_t built = 0;
  for (const action_kind_t& kind : action_kinds()) built += kind.maker != nullptr;
  // The sum is 12 + 13 + 14 + 10 = 49, so giving one more table row a maker means raising this
  // number too.
  EXPECT_EQ(built, 49u) << "twelve rows before these thirteen, the fourteen of the item, knowledge and loss effects and the ten of the movement and unit effects";
}

}  // namespace
