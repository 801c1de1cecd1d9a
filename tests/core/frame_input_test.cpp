// The frame's input record: presses, holds, repeats and releases as the
// input object's polls give them, and as scripted frames give them.
#include "core/frame_input.h"

#include <gtest/gtest.h>

#include "host/input/headless/headless_input.h"
#include "host/input/input.h"
#include "host/win/win.h"
#include "platform/input/di_application.h"
#include "tests/platform/input/input_fixture.h"

namespace {

using namespace ostrel::input_info;
namespace scripted = host::input::headless;

frame_input_t& input() { return frame_input(); }

// Every kind of control follows one script of downs and ups over frames at
// the given clock (first repeat after 0.5 s, then every 0.25 s): a key, a
// mouse button, a pad button and the pad's left direction give the same
// holds, presses, repeats and releases.
TEST(FrameInput, ScriptedFramesGivePressesHoldsRepeatsAndReleases) {
  struct frame_t {
    const char* name;
    double clock;
    bool down;
    bool pressed, fires, released;
  };
  // With a delay of 0.5 and an interval of 0.25, the press at 0.00 makes the first repeat due at
  // 0.50, and that repeat makes the next due at 0.75. These sums are exact in binary, so a repeat
  // falling right on its due time is tested without rounding.
  const frame_t frames[] = {
      {"pressed", 0.00, true, true, true, false},
      {"held, waiting", 0.20, true, false, false, false},
      {"first repeat at the delay", 0.50, true, false, true, false},
      {"held between repeats", 0.60, true, false, false, false},
      {"repeat at the interval", 0.75, true, false, true, false},
      {"released", 0.80, false, false, false, true},
      {"up", 0.90, false, false, false, false},
      {"pressed again", 1.00, true, true, true, false},
      {"same clock never repeats", 1.00, true, false, false, false},
  };
  frame_input_t in;
  in.settings.first_delay = 0.5;
  in.settings.repeat_interval = 0.25;
  // Without a pad the chosen-pad queries answer false even for a button that is down.
  in.settings.has_pad = true;
  for (const frame_t& f : frames) {
    SCOPED_TRACE(f.name);
    reading_t r;
    r.keys[DIK_A] = r.mouse[1] = r.pad[2] = f.down;
    r.dir_x = f.down ? -1000 : 0;
    in.clock = f.clock;
    in.step(r);
    EXPECT_EQ(in.key_down(DIK_A), f.down);
    EXPECT_EQ(in.key_pressed(DIK_A), f.pressed);
    EXPECT_EQ(in.key_fires(DIK_A), f.fires);
    EXPECT_EQ(in.key_released(DIK_A), f.released);
    EXPECT_EQ(in.mouse_down(1), f.down);
    EXPECT_EQ(in.mouse_pressed(1), f.pressed);
    // The sign of a stamp tells whether the control fires in this poll: negative for a press or
    // repeat, positive while waiting, zero when up.
    EXPECT_EQ(in.mouse_repeat[1] < 0, f.fires);
    EXPECT_EQ(in.mouse_released(1), f.released);
    EXPECT_EQ(in.chosen_pad_down(2), f.down);
    EXPECT_EQ(in.pad_pressed(2), f.pressed);
    EXPECT_EQ(in.pad_repeat[2] < 0, f.fires);
    EXPECT_EQ(in.pad_released(2), f.released);
    EXPECT_EQ(in.direction_fires(pad_direction_t::left), f.fires);
    EXPECT_FALSE(in.direction_fires(pad_direction_t::right));
  }
}

TEST(FrameInput, OutOfRangeControlsAreNeverDownAndNoPadMeansNoChosenButton) {
  frame_input_t in;
  reading_t r;
  r.pad[0] = r.keys[255] = true;
  in.step(r);
  EXPECT_TRUE(in.key_down(255));
  // One below the first index, one past the last key, and far outside; the queries must refuse
  // these codes before using them as an index.
  for (int code : {-1, 256, 1 << 20}) {
    EXPECT_FALSE(in.key_down(code));
    EXPECT_FALSE(in.key_fires(code));
    EXPECT_FALSE(in.mouse_down(code));
    EXPECT_FALSE(in.pad_down(code));
  }
  EXPECT_TRUE(in.pad_down(0));
  EXPECT_FALSE(in.chosen_pad_down(0));
  EXPECT_EQ(in.trigger_state(), 0);
}

TEST(FrameInput, WithoutADeviceEveryControlIsUpAndThePollStillCounts) {
  frame_input_t in;
  reading_t r;
  r.keys[DIK_A] = true;
  in.step(r);
  const std::uint32_t polls = in.polls;
  // Losing the device clears the previous state along with the current one, so a key that was down
  // a step ago reports no release. The second argument decides whether the call counts as a poll.
  in.take(nullptr);
  EXPECT_FALSE(in.connected);
  EXPECT_FALSE(in.key_down(DIK_A));
  EXPECT_FALSE(in.key_released(DIK_A));
  EXPECT_EQ(in.key_repeat[DIK_A], 0.0);
  EXPECT_EQ(in.polls, polls + 1);
  in.take(nullptr, false);
  EXPECT_EQ(in.polls, polls + 1);
}

// The input object on the scripted devices, each poll handed to the record.
class FrameInputDevice : public input_test::DeviceTest {
 protected:
  // The record takes the devices whatever the poll returned, so a test can check the result and
  // the input it left behind.
  HRESULT Poll() {
    const HRESULT hr = app->Poll(7);
    input().take(app);
    return hr;
  }
  void PollAt(double clock) {
    // The clock has to be set before the poll, since the stamps are worked out from it.
    input().clock = clock;
    Poll();
  }
};

TEST_F(FrameInputDevice, AHeldKeyFiresAtThePressThenAfterTheDelayThenEveryInterval) {
  struct step_t {
    double clock;
    bool down;
    double stamp;
  };
  // The size of a stamp is the time the next repeat is due. The press at 0.00 gives 0.00 + 0.50,
  // and the repeat at 0.50 gives 0.50 + 0.04. The late repeat at 0.60 gives 0.64 and not 0.58, so
  // missed intervals are not made up in a burst.
  const step_t steps[] = {
      {0.00, true, -0.50},  // pressed
      {0.10, true, 0.50},   // held, waiting
      {0.49, true, 0.50},
      {0.50, true, -0.54},  // first repeat exactly at the delay
      {0.52, true, 0.54},
      {0.60, true, -0.64},  // measured from the poll that fired
      {0.60, true, 0.64},   // a poll without time never repeats
      {0.70, false, 0.0},   // released
      {0.80, true, -1.30},  // pressed again
  };
  for (const step_t& s : steps) {
    SCOPED_TRACE(s.clock);
    scripted::set_key(DIK_A, s.down);
    PollAt(s.clock);
    EXPECT_NEAR(input().key_repeat[DIK_A], s.stamp, 1e-12);
  }
}

TEST(FrameInput, RepeatRuleTable) {
  struct row_t {
    const char* name;
    double old;
    bool now, before;
    double clock, expected;
  };
  // A control that is up gives 0 whatever its old stamp was. A new press gives clock + 0.5, and a
  // due repeat gives clock + 0.04, so 2.0 becomes -2.04. Between repeats only the sign changes:
  // -1.5 becomes 1.5, which makes the press fire for a single poll.
  const row_t rows[] = {
      {"up", -3.0, false, true, 1.0, 0.0},
      {"new press", 0.0, true, false, 1.0, -1.5},
      {"held before repeat", -1.5, true, true, 1.2, 1.5},
      {"repeat due", 1.5, true, true, 1.5, -1.54},
      {"repeat overdue", 1.5, true, true, 2.0, -2.04},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_NEAR(next_repeat_stamp(r.old, r.now, r.before, r.clock, 0.5, 0.04), r.expected, 1e-12);
  }
}

TEST_F(FrameInputDevice, LosingTheFocusReleasesEverythingOnce) {
  host::win::init(true);
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); };
  wc.lpszClassName = "input_focus_test";
  RegisterClassA(&wc);
  HWND other = CreateWindowExA(0, "input_focus_test", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  scripted::set_key(DIK_SPACE, true);
  PollAt(0);
  EXPECT_LT(input().key_repeat[DIK_SPACE], 0);
  app->SetInputWindow(other);  // the active window is not the input window
  // The scripted key is still down here. It reads as up only because the focus is elsewhere, and
  // unlike a missing device this keeps the previous state, so a release is reported.
  PollAt(0.1);
  EXPECT_FALSE(input().key_down(DIK_SPACE));
  EXPECT_TRUE(input().key_was_down(DIK_SPACE));
  EXPECT_TRUE(input().key_released(DIK_SPACE));
  EXPECT_EQ(input().key_repeat[DIK_SPACE], 0.0);
  // The application must let go of the window before it is destroyed, and the class can be
  // unregistered only once no window uses it.
  app->SetInputWindow(nullptr);
  DestroyWindow(other);
  UnregisterClassA("input_focus_test", nullptr);
}

TEST_F(FrameInputDevice, AnXInputPadFollowsItsControllerAndComesBackAfterUnplugging) {
  const int id = Plug(true);
  ASSERT_EQ(app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  ASSERT_TRUE(app->IsXInputPad());
  XINPUT_GAMEPAD g{};
  g.wButtons = XINPUT_GAMEPAD_RIGHT_THUMB;
  // One above XInput's usual trigger threshold of 30. The right trigger then shows up as bit 17,
  // outside the sixteen bits of the controller's own button word.
  g.bRightTrigger = 31;
  g.sThumbLX = 20000;
  scripted::set_pad_gamepad(id, g);
  EXPECT_EQ(Poll(), S_OK);
  EXPECT_TRUE(input().pad_pressed(9));
  EXPECT_EQ(input().now.xinput_buttons, (1u << 17) | XINPUT_GAMEPAD_RIGHT_THUMB);
  EXPECT_EQ(input().trigger_state(), 2);
  EXPECT_LT(input().direction_repeat[1], 0);  // right
  scripted::unplug_pad(id);
  EXPECT_EQ(Poll(), 1);  // unplugged: a neutral pad, no error
  EXPECT_EQ(app->Pad().joy.rgdwPOV[0], 0xFFFFFFFFu);
  EXPECT_EQ(input().now.dir_x, 0);
  // The pad device is not chosen again, so the record has to pick up the returning controller by
  // itself.
  const int again = Plug(true);
  scripted::set_pad_gamepad(again, g);
  EXPECT_EQ(Poll(), S_OK);
  EXPECT_TRUE(input().pad_down(9));
}

TEST_F(FrameInputDevice, ADirectionSwungPastBothThresholdsInOnePollDoesNotFire) {
  const int id = Plug(false);
  ASSERT_EQ(app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  scripted::set_pad_axis(id, 0, -22000);  // about -671
  Poll();
  EXPECT_LT(input().direction_repeat[0], 0);
  // The stick goes from about -671 to about +671 with no poll near the middle, and the right
  // direction fires only after a poll at rest, as the steps below show.
  scripted::set_pad_axis(id, 0, 22000);
  Poll();
  EXPECT_EQ(input().direction_repeat[0], 0.0);
  EXPECT_EQ(input().direction_repeat[1], 0.0);
  scripted::set_pad_axis(id, 0, 0);
  Poll();
  scripted::set_pad_axis(id, 0, 22000);
  Poll();
  EXPECT_LT(input().direction_repeat[1], 0);
}

TEST_F(FrameInputDevice, RawReportsChangeEachButtonOnceAndAccumulateMotion) {
  app->SetMouseDevice(nullptr);
  RAWINPUT raw{};
  raw.header.dwType = RIM_TYPEMOUSE;
  raw.header.dwSize = sizeof raw;
  raw.mouse.lLastX = 5;
  raw.mouse.lLastY = -3;
  raw.mouse.usButtonFlags = RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_LEFT_BUTTON_UP;  // both in one report
  // The handle is simply the address of the record here, so raw has to outlive each call.
  EXPECT_EQ(app->OnRawInput(reinterpret_cast<HRAWINPUT>(&raw)), 1);
  EXPECT_TRUE(app->TakeMouseButtonChange());
  EXPECT_FALSE(app->TakeMouseButtonChange());
  raw.mouse.usButtonFlags = RI_MOUSE_WHEEL;
  // The field is unsigned, so -120 is stored as 65416 and must be read back as a signed value. The
  // motion fields keep their values from the first report, which is why the sums below are 10 and
  // -6.
  raw.mouse.usButtonData = static_cast<USHORT>(-120);
  app->OnRawInput(reinterpret_cast<HRAWINPUT>(&raw));
  Poll();
  EXPECT_EQ(input().now.mouse_x, 10);
  EXPECT_EQ(input().now.mouse_y, -6);
  EXPECT_EQ(input().now.wheel, -120);
  EXPECT_TRUE(input().mouse_down(0));  // down until a report carries its up flag
  EXPECT_LT(input().mouse_repeat[0], 0);
  Poll();
  EXPECT_EQ(input().now.mouse_x, 0);  // motions are taken over, buttons stay
  EXPECT_TRUE(input().mouse_down(0));
  EXPECT_EQ(input().settings.wheel_step, 120);
  // Half of the wheel step, less one: 120 / 2 - 1.
  EXPECT_EQ(input().settings.half_wheel_step_less1, 59);
}

}  // namespace
