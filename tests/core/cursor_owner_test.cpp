/*
 * Covers which core owns the mouse and when the cursor is shown, hidden or given another mode. The
 * pointer is moved in the headless window, the core's own view of it is updated, and only then is
 * the stack updated, since it judges movement from that view. Requests are held through returned
 * handles, and mode() reads the outcome.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/cursor_owner.h"
#include "core/input_info.h"
#include "core_fixture.h"

namespace {

using core_test::CoreTest;
using ostrel::core::cursor_owner_stack;

ostrel::inputter::state_t top_state(bool input_enabled = true) {
  ostrel::inputter::state_t state;
  state.on_top = true;
  state.input_enabled = input_enabled;
  return state;
}

TEST_F(CoreTest, NewestCoreOwnsTheMouseUntilAnotherIsBroughtUp) {
  auto a = core_test::make_core();
  auto b = core_test::make_core();
  EXPECT_EQ(cursor_owner_stack().owner(), b.get());
  EXPECT_TRUE(cursor_owner_stack().bring_to_top(a.get()));
  EXPECT_EQ(cursor_owner_stack().owner(), a.get());
  // Destroying the owner also takes it off the stack, so the mouse goes back to b.
  a.reset();
  EXPECT_EQ(cursor_owner_stack().owner(), b.get());
}

TEST_F(CoreTest, PositionWithoutOwnerIsClientPlusHalf) {
  window.move_pointer(10, 20);
  auto p = cursor_owner_stack().position();
  EXPECT_EQ(p.x, 10.5f);
  EXPECT_EQ(p.y, 20.5f);
  EXPECT_TRUE(p.inside);
  window.move_pointer(1280, 20);  // right edge excluded
  EXPECT_FALSE(cursor_owner_stack().position().inside);
}

TEST_F(CoreTest, CursorReturnsAfterTheMouseMovesFourPixels) {
  auto core = core_test::make_core();  // refresh: hides until the mouse moves
  auto& stack = cursor_owner_stack();
  struct row {
    int dx;
    int expected_mode;
  };
  const row rows[] = {{0, 0}, {3, 0}, {4, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.dx);
    stack.refresh();
    // Starting from x = 100, 103 is still too near and keeps mode 0, while 104 brings back mode 1.
    window.move_pointer(100 + r.dx, 100);
    core->cursor().update();  // the core's view reads the mouse again
    stack.update(top_state());
    EXPECT_EQ(stack.mode(), r.expected_mode);
    // Puts the pointer and the core's view back at 100, so the next row's refresh measures from
    // the same place.
    window.move_pointer(100, 100);
    core->cursor().update();
  }
}

TEST_F(CoreTest, HiddenRequestHoldsUntilDroppedThenWaitsForMovement) {
  auto core = core_test::make_core();
  auto& stack = cursor_owner_stack();
  window.move_pointer(300, 100);  // moved away from where the scene began
  core->cursor().update();
  stack.update(top_state());
  EXPECT_EQ(stack.mode(), 1);

  // The request lasts as long as this handle; resetting the handle drops it.
  auto hide = stack.request(0);
  stack.update(top_state());
  EXPECT_EQ(stack.mode(), 0);
  EXPECT_EQ(surroundings.only("cursor").back(), "cursor 0");

  auto pointer = stack.request(7);
  stack.update(top_state());
  EXPECT_EQ(stack.mode(), 7);  // the newest request wins
  pointer.reset();
  stack.update(top_state());
  EXPECT_EQ(stack.mode(), 0);  // the hiding request is still held
  hide.reset();
  stack.update(top_state());
  EXPECT_EQ(stack.mode(), 0);
  // A second update without movement shows that the cursor waits for the mouse and not merely for
  // one more frame.
  stack.update(top_state());
  EXPECT_EQ(stack.mode(), 0);
  window.move_pointer(310, 100);
  core->cursor().update();
  stack.update(top_state());
  EXPECT_EQ(stack.mode(), 1);

  // Emptied first, so that a call made by the next update alone would show up.
  surroundings.log.clear();
  ostrel::inputter::state_t below = top_state();
  below.on_top = false;
  stack.update(below);
  EXPECT_TRUE(surroundings.log.empty());
}

}  // namespace
