// Waiting for a click on a battle screen's core: which controls confirm or
// cancel a plain wait and the operation table, the pad held back by the
// mouse buttons, the report, the refusing filter, the time-out, the core's
// end, and the table opened through the battle screen.
#include "interface/click_wait.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "core/core.h"
#include "core/frame_input.h"
#include "core/input_state.h"
#include "interface/cockpit.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace I = ostrel::Interface;
using ostrel::input_info::reading_t;

// The largest finite double, given as the time limit where a test must end a wait by input and not
// by its clock.
constexpr double forever = std::numeric_limits<double>::max();

class ClickWait : public ::testing::Test {
 protected:
  ostrel::core::core_t& core() { return *rig->screen().cockpit().core(); }
  // A battle screen on a core of its own.
  void fresh_core() {
    // The old rig is destroyed before the next one is built. Assigning alone would construct the
    // new rig while the old one still lived.
    rig.reset();
    rig = std::make_unique<test_support::presentation_rig_t>();
  }

  // One input pass with the reading pressed (nothing held before).
  ostrel::inputter::state_t press(const reading_t& now) {
    input = {};
    input.step(now);
    ostrel::inputter::state_t state;
    // The state points at the fixture's own reading, so the copy returned to the test stays usable
    // until the next press overwrites that reading.
    state.input = &input;
    // Starts true so that a wait which spends the press can clear it; the caller reads the result
    // from the returned state.
    state.input_ready = true;
    state.input_enabled = true;
    state.process_enabled = true;
    core().input_nodes().input_all(state);
    return state;
  }

  std::unique_ptr<test_support::presentation_rig_t> rig = std::make_unique<test_support::presentation_rig_t>();
  ostrel::input_info::frame_input_t input;
};

reading_t keys(std::initializer_list<int> codes) {
  reading_t r;
  for (int c : codes) r.keys[static_cast<std::size_t>(c)] = true;
  return r;
}
reading_t mouse(int button) {
  reading_t r;
  r.mouse[static_cast<std::size_t>(button)] = true;
  return r;
}
reading_t pad(int button) {
  reading_t r;
  r.pad[static_cast<std::size_t>(button)] = true;
  return r;
}

TEST_F(ClickWait, DecideAndCancelControlsCloseItAndOnlyTheTableTakesF2) {
  enum result_t { stays, decided, cancelled };
  struct case_t {
    const char* name;
    reading_t reading;
    result_t plain, table;
  };
  // The last two columns are the results for the plain wait and for the table; they differ only
  // for F2.
  const case_t cases[] = {
      {"Return", keys({0x1C}), decided, decided},
      {"keypad Enter", keys({0x9C}), decided, decided},
      {"left button", mouse(0), decided, decided},
      {"pad 0", pad(0), decided, decided},
      {"pad 3", pad(3), decided, decided},
      {"F2", keys({0x3C}), stays, decided},
      {"Escape", keys({0x01}), cancelled, cancelled},
      {"Backspace", keys({0x0E}), cancelled, cancelled},
      {"Space", keys({0x39}), cancelled, cancelled},
      {"right button", mouse(1), cancelled, cancelled},
      {"pad 1", pad(1), cancelled, cancelled},
      {"pad 2", pad(2), cancelled, cancelled},
      {"another key", keys({0x1E}), stays, stays},
      {"pad 4", pad(4), stays, stays},
  };
  for (const case_t& c : cases) {
    for (bool table : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (table ? " (table)" : " (plain)"));
      // A confirmed wait outlives its press, so each of the 28 rounds gets its own core and no
      // earlier wait can take part in it.
      fresh_core();
      // Only a weak pointer is kept: the temporary shared pointer dies with this statement, so
      // expiry shows whether the core's side still holds the wait. The cast gives both branches
      // one type.
      std::weak_ptr<I::click_wait_t> weak =
          table ? std::shared_ptr<I::click_wait_t>(I::manual_t::create(core(), nullptr))
                : ostrel::pre_shared::make_pre_shared<I::click_wait_t>(core(), nullptr, nullptr, forever);
      const ostrel::inputter::state_t state = press(c.reading);
      const result_t expected = table ? c.table : c.plain;
      EXPECT_EQ(state.input_ready, expected == stays) << "a closing press is spent";
      // Confirmed, the wait lives on until the core's next step; cancelled
      // (with nothing to report) it is gone at once.
      EXPECT_EQ(weak.expired(), expected == cancelled);
      if (const auto left = weak.lock()) {
        // A confirmed wait still exists here but has already lost its owner, which tells it apart
        // from one that stays open.
        EXPECT_EQ(left->owner() != nullptr, expected == stays);
      }
    }
  }
}

// Reports a held mouse button whatever the reading says, so the pad readings below need no mouse
// button of their own.
struct mouse_held_t : ostrel::input_info::input_state_t {
  std::int32_t mouse_button_state() override { return 1; }
};

TEST_F(ClickWait, PadButtonsWaitWhileTheMouseButtonsHoldTheInput) {
  ostrel::input_info::input_state_slot().install(std::make_shared<mouse_held_t>());
  int ended = 0;
  auto wait = ostrel::pre_shared::make_pre_shared<I::click_wait_t>(core(), [&] { ++ended; }, nullptr, forever);
  // Pad 0 would confirm and pad 1 would cancel; with the mouse state at 1 neither ends the wait,
  // while Return still does.
  press(pad(0));
  press(pad(1));
  EXPECT_EQ(ended, 0);
  press(keys({0x1C}));
  EXPECT_EQ(ended, 1);
}

TEST_F(ClickWait, ARefusingFilterEndsItWithoutAReport) {
  int ended = 0, asked = 0;
  std::weak_ptr<I::click_wait_t> weak = ostrel::pre_shared::make_pre_shared<I::click_wait_t>(
      core(), [&] { ++ended; },
      [&](ostrel::inputter::state_t&) { return ++asked < 2; }, forever);
  // This key closes nothing by itself, so the wait survives the pass that the filter accepts.
  press(keys({0x1E}));
  EXPECT_FALSE(weak.expired());
  press(keys({0x1C}));  // refused before the key is looked at
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(weak.expired());
}

TEST_F(ClickWait, ItEndsByItselfWhenItsTimeRunsOutAndSilentlyWithTheCore) {
  int ended = 0;
  std::weak_ptr<I::click_wait_t> weak =
      ostrel::pre_shared::make_pre_shared<I::click_wait_t>(core(), [&] { ++ended; }, nullptr, 1.0);
  ostrel::inputter::state_t state;
  // With a limit of 1.0 the paused step leaves 1.0, the first running step leaves 0.4, and the
  // second overruns it and reports once.
  state.dt = 0.6;
  state.process_enabled = false;  // paused: no time passes
  core().advance_nodes().advance_all(state);
  state.process_enabled = true;
  state.input_enabled = true;
  core().advance_nodes().advance_all(state);
  EXPECT_NEAR(weak.lock()->time_left(), 0.4, 1e-12);
  core().advance_nodes().advance_all(state);
  EXPECT_EQ(ended, 1);

  // Holding the table keeps the object alive past the core's end, so it can still be asked whether
  // it is open.
  auto table = I::manual_t::create(core(), [&] { ++ended; });
  core().registry().clear();  // the core ends
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(table->is_open());
}

TEST_F(ClickWait, TheBattleScreenOpensTheTableAboveTheHud) {
  const std::shared_ptr<I::window_t> window = rig->screen().manual();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->is_open());
  auto table = std::dynamic_pointer_cast<I::manual_t>(window);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->drawer()->priority, 0x7FFF800E);
  EXPECT_TRUE(table->drawer()->showing());
  EXPECT_EQ(table->drawer()->opacity(), 1.0);
  EXPECT_EQ(table->time_left(), forever);
  press(keys({0x39}));
  EXPECT_FALSE(window->is_open());

  int ended = 0;
  // A weak pointer is enough because a confirmed table lives until the core's next step. Stepping
  // the core before the last check could leave lock() with nothing to return.
  const std::weak_ptr<I::manual_t> reported = rig->screen().cockpit().show_manual([&] { ++ended; });
  press(keys({0x3C}));
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(reported.lock()->is_open());
}

}  // namespace
