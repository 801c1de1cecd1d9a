/*
 * Tests the input object on scripted devices, and the plain functions that turn raw pad values
 * into directions. The device tests set a scripted state and then call Poll, since key and pad
 * queries answer from the last poll and edges from the change between two polls. Stick and POV
 * readings share the range -1000 to 1000, with up as negative y, and are combined into one
 * direction.
 */
#include "platform/input/di_application.h"

#include <gtest/gtest.h>

#include "host/input/headless/headless_input.h"
#include "host/input/input.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "tests/platform/input/input_fixture.h"

namespace {

namespace scripted = host::input::headless;

using InputTest = input_test::DeviceTest;

TEST_F(InputTest, RepeatTimingsComeFromTheKeyboardSettings) {
  EXPECT_DOUBLE_EQ(app->FirstDelay(), 0.5);
  EXPECT_DOUBLE_EQ(app->RepeatInterval(), 0.04);
}

TEST_F(InputTest, KeyTriggerIsTheDownEdgeOnly) {
  scripted::set_key(DIK_RETURN, true);
  app->Poll(7);
  EXPECT_TRUE(app->KeyWentDown(DIK_RETURN));
  app->Poll(7);
  EXPECT_FALSE(app->KeyWentDown(DIK_RETURN));
  // Key codes run from 0 to 255, so 256 is the first one outside; such codes answer false.
  EXPECT_FALSE(app->KeyWentDown(256));
  EXPECT_FALSE(app->KeyWentDown(0xFFFFFFFFu));
  scripted::set_key(DIK_RETURN, false);
  app->Poll(7);
  EXPECT_TRUE(app->KeyWentUp(DIK_RETURN));
}

// A third of 1000 is 333, so -333 still counts as inside and 334 as outside. When stick and other
// source are both outside they are averaged: 600 and 1000 give 800, while -999 and 1000 give a
// half, cut to 0.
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
    // Starting from 99 shows that both results are written even when they are 0.
    LONG x = 99, y = 99;
    CombineDirection(r.sx, r.sy, r.ox, r.oy, -1000, 1000, x, y);
    EXPECT_EQ(x, r.ex);
    EXPECT_EQ(y, r.ey);
  }
}

// Angles are hundredths of a degree, clockwise from up. At 4500 each axis gets 1000 times the sine
// of 45 degrees, 707 after cutting. A low word of 0xFFFF means centred, whatever the high word
// holds.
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
    // The second argument is the number of POVs on the pad. The stick is centred here, so the
    // combined direction equals that of the POV.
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

// XInput counts y upwards and the pad state downwards, so thumbLY 32767 becomes -1000 and thumbRY
// -32768 becomes 1000. The x axes keep their sign: 16384 of 32768 gives 500.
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

TEST_F(InputTest, ADirectInputPadReadsAxesButtonsAndPov) {
  const int id = Plug(false);
  ASSERT_EQ(app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  ASSERT_TRUE(app->HasPad());
  ASSERT_FALSE(app->IsXInputPad());
  EXPECT_EQ(app->RangeMin(), -1000);
  scripted::set_pad_axis(id, 0, -32768);
  scripted::set_pad_button(id, 3, true);
  scripted::set_pad_hat(id, 0, 4);  // down
  EXPECT_EQ(app->Poll(7), S_OK);
  EXPECT_EQ(app->Pad().joy.lX, -1000);
  EXPECT_TRUE(app->PadButtonDown(3));
  EXPECT_TRUE(app->PadButtonWentDown(3));
  EXPECT_EQ(app->Pad().joy.rgdwPOV[0], 18000u);
  EXPECT_EQ(app->Pad().dirX, -1000);
  // The stick supplies x and the POV supplies y, because each axis is combined on its own.
  EXPECT_EQ(app->Pad().dirY, 1000);
  scripted::unplug_pad(id);
  // The failed poll also clears the buttons, so the one still held reads as released and gives its
  // up edge.
  EXPECT_EQ(app->Poll(7), DIERR_UNPLUGGED);
  EXPECT_FALSE(app->PadButtonDown(3));
  EXPECT_TRUE(app->PadButtonWentUp(3));
}

// Having no pad is no error for SetPadDevice. Poll goes on looking, so a pad plugged in later is
// picked up without another call.
TEST_F(InputTest, APadPluggedInLaterIsTakenUp) {
  EXPECT_EQ(app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  EXPECT_FALSE(app->HasPad());
  app->Poll(7);
  EXPECT_FALSE(app->HasPad());
  Plug(true);
  app->Poll(7);
  EXPECT_TRUE(app->IsXInputPad());
}

TEST(InputDeviceNames, TypeBytesHaveTheirReportNames) {
  EXPECT_STREQ(DeviceTypeName(0x15), "game pad");
  EXPECT_STREQ(DeviceTypeName(0x17), "for Flight Simulator");
  EXPECT_STREQ(DeviceTypeName(0x19), "unknown");
}

}  // namespace
