// The status icons over an actor: the flip book's order, the refresh rules,
// and removal.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "interface/status_icons.h"
#include "tests/interface/actor_ops_fixture.h"

namespace {

using actor_ops_test::ActorOps;
namespace I = ostrel::Interface;
using ids_t = std::vector<std::int32_t>;

class StatusIcons : public ActorOps {};

TEST_F(StatusIcons, IconsTakeTurnsEveryHalfSecond) {
  auto a = add(1);
  run(screen->actor_condition(1, ids_t{7, 3, 7}, {}));
  ASSERT_TRUE(a->conditions);
  // The list 7, 3, 7 is kept sorted and without the duplicate, so the book opens at 3. Two steps
  // of 0.25 make the half second that turns it to 7, and the next half second wraps back to 3.
  EXPECT_EQ(a->conditions->ids(), (ids_t{3, 7}));
  EXPECT_EQ(a->conditions->current(), 3);
  step(0.25);
  EXPECT_EQ(a->conditions->current(), 3);
  step(0.25);
  EXPECT_EQ(a->conditions->current(), 7);
  step(0.5);
  EXPECT_EQ(a->conditions->current(), 3);
  step(0.5, false);
  EXPECT_EQ(a->conditions->current(), 3) << "no flip while the scene does not advance";
  run(screen->actor_condition(1, ids_t{3}));
  step(5.0);
  EXPECT_EQ(a->conditions->current(), 3) << "a single icon never flips";
}

TEST_F(StatusIcons, ARefreshFlipsAtOnceOnlyWhenNeeded) {
  struct row_t {
    const char* name;
    ids_t before;
    double wait;
    ids_t after;
    std::int32_t shown;
  };
  // In the first row the book moves on from 3 to 9 at once. In the last, the 0.5 wait has already
  // turned it to 9, which the new list still holds, so nothing flips.
  const row_t rows[] = {
      {"a single icon was shown", {3}, 0.0, {3, 9}, 9},
      {"the shown icon left", {3, 9}, 0.0, {9, 12}, 9},
      {"the shown icon stays", {3, 9}, 0.5, {9, 12}, 9},
  };
  std::uint32_t serial = 1;
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    // A new actor for each row, so no icons or countdown carry over from the row before.
    auto a = add(serial);
    a->set_condition_icons(r.before);
    step(r.wait);
    a->set_condition_icons(r.after);
    EXPECT_EQ(a->conditions->current(), r.shown);
    ++serial;
  }
  auto a = add(serial);
  a->set_condition_icons({3, 9});
  step(0.5);
  a->set_condition_icons({9, 12});
  // Half a second after the turn to 9, counted across the refresh, 12 is due; this step covers the
  // first half of it.
  step(0.25);
  EXPECT_EQ(a->conditions->current(), 9) << "the running countdown goes on";
  step(0.25);
  EXPECT_EQ(a->conditions->current(), 12);
}

TEST_F(StatusIcons, AnEmptyListRemovesTheIconsAndTheNextStartsAfresh) {
  auto a = add(1);
  a->set_condition_icons({4, 8});
  step(0.5);
  // Watches the old object without owning it, to show that the empty list frees it and does not
  // merely hide it.
  std::weak_ptr<I::conditions_t> old = a->conditions;
  a->set_condition_icons({});
  EXPECT_FALSE(a->conditions);
  EXPECT_TRUE(old.expired());
  a->set_condition_icons({8, 4});
  // 8 was showing when the icons were removed, but the new book starts at its lowest id.
  EXPECT_EQ(a->conditions->current(), 4);
}

}  // namespace
