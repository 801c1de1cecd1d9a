#include "platform/input/di_application.h"

#include <gtest/gtest.h>

#include "host/input/headless/headless_input.h"
#include "host/input/input.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"

namespace {

namespace scripted = host::input::headless;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DIApplication::Initialize(), S_OK);
    app = g_DIApplication;
    ASSERT_EQ(app->SetKeyboardDevice(nullptr), S_OK);
    scripted::release_all_keys();
  }
  void TearDown() override {
    scripted::release_all_keys();
    for (int id : pads) scripted::unplug_pad(id);
    DIApplication::Uninitialize();
  }
  void PollAt(double clock) {
    app->m_clock = clock;
    app->Poll(7);
  }
  int Plug(bool controller) {
    scripted::pad_description_t description;
    description.controller = controller;
    const int id = scripted::plug_pad(description);
    pads.push_back(id);
    return id;
  }

  DIApplication* app = nullptr;
  std::vector<int> pads;
};

TEST_F(InputTest, RepeatTimingsComeFromTheKeyboardSettings) {
  EXPECT_DOUBLE_EQ(app->m_firstDelay, 0.5);
  EXPECT_DOUBLE_EQ(app->m_repeatInterval, 0.04);
}

TEST_F(InputTest, AHeldKeyFiresAtThePressThenAfterTheDelayThenEveryInterval) {
  struct step_t {
    double clock;
    bool down;
    double stamp;
  };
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
    EXPECT_NEAR(app->m_keyRepeat[DIK_A], s.stamp, 1e-12);
  }
}

TEST_F(InputTest, KeyTriggerIsTheDownEdgeOnly) {
  scripted::set_key(DIK_RETURN, true);
  PollAt(0);
  EXPECT_TRUE(app->IsKeyTrigger(DIK_RETURN));
  PollAt(0.1);
  EXPECT_FALSE(app->IsKeyTrigger(DIK_RETURN));
  EXPECT_FALSE(app->IsKeyTrigger(256));
  EXPECT_FALSE(app->IsKeyTrigger(0xFFFFFFFFu));
}

TEST_F(InputTest, RepeatRuleTable) {
  struct row_t {
    const char* name;
    double old;
    bool now, before;
    double clock, expected;
  };
  const row_t rows[] = {
      {"up", -3.0, false, true, 1.0, 0.0},
      {"new press", 0.0, true, false, 1.0, -1.5},
      {"held before repeat", -1.5, true, true, 1.2, 1.5},
      {"repeat due", 1.5, true, true, 1.5, -1.54},
      {"repeat overdue", 1.5, true, true, 2.0, -2.04},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_NEAR(NextRepeatStamp(r.old, r.now, r.before, r.clock, 0.5, 0.04), r.expected, 1e-12);
  }
}

TEST_F(InputTest, LosingTheFocusReleasesEverythingOnce) {
  host::win::init(true);
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); };
  wc.lpszClassName = "input_focus_test";
  RegisterClassA(&wc);
  HWND other = CreateWindowExA(0, "input_focus_test", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  scripted::set_key(DIK_SPACE, true);
  PollAt(0);
  EXPECT_LT(app->m_keyRepeat[DIK_SPACE], 0);
  app->m_window = other;  // the active window is not the input window
  PollAt(0.1);
  EXPECT_EQ(app->m_keys[DIK_SPACE], 0);
  EXPECT_EQ(app->m_keysPrev[DIK_SPACE], 0x80);
  EXPECT_EQ(app->m_keyRepeat[DIK_SPACE], 0.0);
  app->m_window = nullptr;
  DestroyWindow(other);
  UnregisterClassA("input_focus_test", nullptr);
}

TEST(InputDirection, CombinationTakesTheStickOnlyOutsideTheMiddleThird) {
  struct row_t {
    const char* name;
    LONG sx, sy, ox, oy;
    LONG ex, ey;
  };
  const row_t rows[] = {
      {"stick inside, no pov", 300, -333, 0, 0, 0, 0},
      {"stick outside", 334, -334, 0, 0, 334, -334},
      {"stick inside, pov right", 200, 0, 1000, 0, 1000, 0},
      {"both outside average", 600, 0, 1000, 0, 800, 0},
      {"both outside opposite", -999, 0, 1000, 0, 0, 0},
      {"clamped", 1200, -1500, 0, 0, 1000, -1000},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    LONG x = 99, y = 99;
    CombineDirection(r.sx, r.sy, r.ox, r.oy, -1000, 1000, x, y);
    EXPECT_EQ(x, r.ex);
    EXPECT_EQ(y, r.ey);
  }
}

TEST(InputDirection, PovAnglesGiveTheirVectors) {
  struct row_t {
    DWORD pov;
    LONG x, y;
  };
  const row_t rows[] = {{0, 0, -1000},     {9000, 1000, 0},     {18000, 0, 1000},     {27000, -1000, 0},
                        {4500, 707, -707}, {13500, 707, 707},   {0xFFFFFFFF, 0, 0},   {0x0000FFFF, 0, 0}};
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.pov);
    PadState pad{};
    pad.joy.rgdwPOV[0] = r.pov;
    ApplyPovDirection(pad, 1, -1000, 1000);
    EXPECT_EQ(pad.povX, r.x);
    EXPECT_EQ(pad.povY, r.y);
    EXPECT_EQ(pad.dirX, r.x);
    EXPECT_EQ(pad.dirY, r.y);
  }
  PadState none{};
  none.joy.rgdwPOV[0] = 9000;
  none.joy.lX = 400;
  ApplyPovDirection(none, 0, -1000, 1000);  // a pad without POV
  EXPECT_EQ(none.povX, 0);
  EXPECT_EQ(none.dirX, 400);
}

TEST(InputDirection, XInputMapsSticksTriggersDpadAndButtons) {
  XInputRawState raw{};
  raw.thumbLX = -32768;
  raw.thumbLY = 32767;   // up
  raw.thumbRX = 16384;
  raw.thumbRY = -32768;  // down
  raw.leftTrigger = 255;
  raw.buttons = XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_RIGHT | XINPUT_GAMEPAD_A |
                XINPUT_GAMEPAD_START | XINPUT_GAMEPAD_RIGHT_THUMB;
  PadState pad{};
  MapXInputToPad(raw, -1000, 1000, pad);
  EXPECT_EQ(pad.joy.lX, -1000);
  EXPECT_EQ(pad.joy.lY, -1000);
  EXPECT_EQ(pad.joy.lRx, 500);
  EXPECT_EQ(pad.joy.lRy, 1000);
  EXPECT_EQ(pad.joy.lZ, 1000);
  EXPECT_EQ(pad.joy.rgdwPOV[0], 9000u);  // up and down cancel
  EXPECT_EQ(pad.joy.rgbButtons[0], 0x80);
  EXPECT_EQ(pad.joy.rgbButtons[7], 0x80);
  EXPECT_EQ(pad.joy.rgbButtons[9], 0x80);
  EXPECT_EQ(pad.joy.rgbButtons[1], 0);
}

TEST_F(InputTest, AnXInputPadFollowsItsControllerAndComesBackAfterUnplugging) {
  const int id = Plug(true);
  ASSERT_EQ(app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  ASSERT_TRUE(app->IsXInputPad());
  XINPUT_GAMEPAD g{};
  g.wButtons = XINPUT_GAMEPAD_RIGHT_THUMB;
  g.bRightTrigger = 31;
  g.sThumbLX = 20000;
  scripted::set_pad_gamepad(id, g);
  EXPECT_EQ(app->Poll(7), S_OK);
  EXPECT_TRUE(app->PadButtonPressed(9));
  EXPECT_EQ(app->m_xinput->current.buttonWord, (1u << 17) | XINPUT_GAMEPAD_RIGHT_THUMB);
  EXPECT_LT(app->m_dirRepeat[1], 0);  // right
  scripted::unplug_pad(id);
  EXPECT_EQ(app->Poll(7), 1);  // unplugged: a neutral pad, no error
  EXPECT_EQ(app->m_padState.joy.rgdwPOV[0], 0xFFFFFFFFu);
  EXPECT_EQ(app->m_padState.dirX, 0);
  const int again = Plug(true);
  scripted::set_pad_gamepad(again, g);
  EXPECT_EQ(app->Poll(7), S_OK);
  EXPECT_EQ(app->m_padState.joy.rgbButtons[9], 0x80);
}

TEST_F(InputTest, ADirectInputPadReadsAxesButtonsAndPov) {
  const int id = Plug(false);
  ASSERT_EQ(app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  ASSERT_TRUE(app->HasPad());
  ASSERT_FALSE(app->IsXInputPad());
  EXPECT_EQ(app->m_rangeMin, -1000);
  scripted::set_pad_axis(id, 0, -32768);
  scripted::set_pad_button(id, 3, true);
  scripted::set_pad_hat(id, 0, 4);  // down
  EXPECT_EQ(app->Poll(7), S_OK);
  EXPECT_EQ(app->m_padState.joy.lX, -1000);
  EXPECT_EQ(app->m_padState.joy.rgbButtons[3], 0x80);
  EXPECT_EQ(app->m_padState.joy.rgdwPOV[0], 18000u);
  EXPECT_EQ(app->m_padState.dirX, -1000);
  EXPECT_EQ(app->m_padState.dirY, 1000);
  scripted::unplug_pad(id);
  EXPECT_EQ(app->Poll(7), DIERR_UNPLUGGED);
  EXPECT_EQ(app->m_padState.joy.rgbButtons[3], 0);
}

TEST_F(InputTest, APadPluggedInLaterIsTakenUp) {
  EXPECT_EQ(app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  EXPECT_FALSE(app->HasPad());
  app->Poll(7);
  EXPECT_FALSE(app->HasPad());
  Plug(true);
  app->Poll(7);
  EXPECT_TRUE(app->IsXInputPad());
}

TEST_F(InputTest, ADirectionSwungPastBothThresholdsInOnePollDoesNotFire) {
  const int id = Plug(false);
  ASSERT_EQ(app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  scripted::set_pad_axis(id, 0, -22000);  // about -671
  app->Poll(7);
  EXPECT_LT(app->m_dirRepeat[0], 0);
  scripted::set_pad_axis(id, 0, 22000);
  app->Poll(7);
  EXPECT_EQ(app->m_dirRepeat[0], 0.0);
  EXPECT_EQ(app->m_dirRepeat[1], 0.0);
  scripted::set_pad_axis(id, 0, 0);
  app->Poll(7);
  scripted::set_pad_axis(id, 0, 22000);
  app->Poll(7);
  EXPECT_LT(app->m_dirRepeat[1], 0);
}

TEST_F(InputTest, RawReportsChangeEachButtonOnceAndAccumulateMotion) {
  app->SetMouseDevice(nullptr);
  RAWINPUT raw{};
  raw.header.dwType = RIM_TYPEMOUSE;
  raw.header.dwSize = sizeof raw;
  raw.mouse.lLastX = 5;
  raw.mouse.lLastY = -3;
  raw.mouse.usButtonFlags = RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_LEFT_BUTTON_UP;  // both in one report
  EXPECT_EQ(app->OnRawInput(reinterpret_cast<HRAWINPUT>(&raw)), 1);
  EXPECT_TRUE(app->TakeMouseButtonChange());
  EXPECT_FALSE(app->TakeMouseButtonChange());
  raw.mouse.usButtonFlags = RI_MOUSE_WHEEL;
  raw.mouse.usButtonData = static_cast<USHORT>(-120);
  app->OnRawInput(reinterpret_cast<HRAWINPUT>(&raw));
  app->Poll(7);
  EXPECT_EQ(app->m_mouse.lX, 10);
  EXPECT_EQ(app->m_mouse.lY, -6);
  EXPECT_EQ(app->m_mouse.lZ, -120);
  EXPECT_EQ(app->m_mouse.rgbButtons[0], 0x80);  // down until a report carries its up flag
  EXPECT_LT(app->m_mouseRepeat[0], 0);
  app->Poll(7);
  EXPECT_EQ(app->m_mouse.lX, 0);  // motions are taken over, buttons stay
  EXPECT_EQ(app->m_mouse.rgbButtons[0], 0x80);
  EXPECT_EQ(app->m_wheelStep, 120u);
  EXPECT_EQ(app->m_halfWheelStepLess1, 59u);
}

TEST(InputDeviceNames, TypeBytesHaveTheirReportNames) {
  EXPECT_STREQ(DeviceTypeName(0x15), "game pad");
  EXPECT_STREQ(DeviceTypeName(0x17), "for Flight Simulator");
  EXPECT_STREQ(DeviceTypeName(0x19), "unknown");
}

}  // namespace
