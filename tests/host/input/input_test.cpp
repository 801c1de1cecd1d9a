/*
 * Checks how host input looks to its callers: SDL scan codes must come out as DirectInput key
 * codes, and pads plugged through the headless backend must show up in the controller list, the
 * XInput slots and the joystick state. The pads belong to the backend and not to the test, so the
 * pad test counts on an empty start, with ids from 0, and unplugs what it plugged.
 */
#include "host/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "host/input/headless/headless_input.h"

namespace {

TEST(InputKeys, SdlScanCodesGiveTheirDirectInputCodes) {
  struct row_t {
    int scancode;
    BYTE dik;
  };
  // Right Ctrl, right Alt and keypad Enter have the code of their counterpart plus 0x80, as 29 +
  // 128 = 157; right Shift does not. The unknown code, -1 and SDL_NUM_SCANCODES must give 0, so
  // the lookup has to check both ends of its range.
  const row_t rows[] = {
      {SDL_SCANCODE_A, 0x1E},         {SDL_SCANCODE_Z, 0x2C},           {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_0, 0x0B},         {SDL_SCANCODE_F1, 0x3B},          {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_F11, 0x57},       {SDL_SCANCODE_F12, 0x58},         {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_RIGHT, 205},      {SDL_SCANCODE_DOWN, 208},         {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_LCTRL, 29},       {SDL_SCANCODE_RCTRL, 157},        {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_RSHIFT, 54},      {SDL_SCANCODE_LALT, 56},          {SDL_SCANCODE_RALT, 184},
      {SDL_SCANCODE_LGUI, 219},       {SDL_SCANCODE_RGUI, 220},         {SDL_SCANCODE_KP_9, 73},
      {SDL_SCANCODE_KP_ENTER, 0x9C},  {SDL_SCANCODE_RETURN, 0x1C},      {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL2, 0x70},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_INTERNATIONAL4, 0x79}, {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_UNKNOWN, 0},      {-1, 0},                          {SDL_NUM_SCANCODES, 0},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.scancode);
    EXPECT_EQ(host::input::dik_from_sdl_scancode(r.scancode), r.dik);
  }
}

TEST(InputPads, PadsTakeTheLowestFreeIdsAndSlotsAndTwinsStayApart) {
  namespace scripted = host::input::headless;
  scripted::pad_description_t stick;
  stick.controller = false;
  // Both sticks come from this one description, so their product is equal and the instance has to
  // tell them apart.
  stick.product[0] = 7;
  const int a = scripted::plug_pad(stick);
  const int b = scripted::plug_pad(stick);
  scripted::pad_description_t pad;
  const int c = scripted::plug_pad(pad);
  auto pads = host::input::enum_game_controllers();
  ASSERT_EQ(pads.size(), 3u);
  EXPECT_EQ(pads[0].joystick_id, 0u);
  EXPECT_EQ(pads[2].joystick_id, 2u);
  EXPECT_FALSE(pads[0].instance == pads[1].instance);
  EXPECT_TRUE(pads[0].product == pads[1].product);
  EXPECT_EQ(pads[0].caps.dwSize, 44u);
  EXPECT_EQ(pads[0].caps.dwDevType & 0xFF, 0x14u);
  XINPUT_STATE state{};
  EXPECT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);  // only the controller has a user slot
  EXPECT_EQ(XInputGetState(1, &state), ERROR_DEVICE_NOT_CONNECTED);
  // XInput has user slots 0 to 3, so 4 is a bad argument and not an empty slot.
  EXPECT_EQ(XInputGetState(4, &state), ERROR_BAD_ARGUMENTS);

  // The first twin goes and comes back: it takes its old place and identity.
  const GUID first = pads[0].instance;
  scripted::unplug_pad(a);
  DIJOYSTATE2 joy{};
  EXPECT_EQ(host::input::get_joystick_state(first, -1000, 1000, joy), DIERR_UNPLUGGED);
  // The second twin still holds id 1, which leaves 0 as the lowest free one.
  const int a2 = scripted::plug_pad(stick);
  pads = host::input::enum_game_controllers();
  EXPECT_EQ(pads[0].joystick_id, 0u);
  EXPECT_TRUE(pads[0].instance == first);
  EXPECT_EQ(host::input::get_joystick_state(first, -1000, 1000, joy), S_OK);
  EXPECT_EQ(joy.lX, 0);          // a centred axis sits in the middle of the range
  // A centred hat reads as -1 in a DWORD, not as an angle.
  EXPECT_EQ(joy.rgdwPOV[0], 0xFFFFFFFFu);
  EXPECT_EQ(joy.rgdwPOV[1], 0xFFFFFFFFu);
  for (int id : {a2, b, c}) scripted::unplug_pad(id);
  EXPECT_TRUE(host::input::enum_game_controllers().empty());
}

}  // namespace
