/*
 * Checks how raw input turns into directions, repeat pulses and the state the program reads. Key
 * codes and stick vectors are first given straight to the conversion functions, which write into a
 * direction_t that carries its repeat timing from one call to the next. The last two tests drive
 * the longer path, from headless devices or a hand-made reading through frame_input() to the
 * objects that read it. frame_input() and arrow_bindings() outlive a single test, so what one test
 * leaves there the next one finds.
 */
#include "core/input_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/frame_input.h"
#include "core/input_state.h"
#include "host/input/headless/headless_input.h"
#include "platform/input/di_application.h"

namespace {

using namespace ostrel::input_info;

// Builds a keyboard with just these codes down. A code indexes the 256-entry array directly, so it
// must lie in 0 to 255.
direction_keys_t keys_of(std::initializer_list<int> codes) {
  std::array<bool, 256> keys{};
  for (int c : codes) keys[static_cast<std::size_t>(c)] = true;
  return read_direction_keys(keys);
}

// Passes no previous keys and a fresh direction_t, so the answer depends on the codes alone. The
// index runs clockwise from up in 45 degree steps, and -1 means no direction.
int index8_of(std::initializer_list<int> codes) {
  direction_t d;
  direction_from_keys(keys_of(codes), direction_keys_t{}, 0, 0.5, 0.04, d);
  return d.index8;
}

TEST(InputInfo, KeysGiveTheirDirections) {
  struct row_t {
    const char* name;
    std::initializer_list<int> codes;
    int index8;
  };
  // Opposite arrows cancel before the rest is combined, so left, right and up leave plain up. Down
  // with left is 225 degrees, hence 5. An arrow beats a number-pad key held with it: 9 alone gives
  // 1, but 9 under the up arrow gives 0.
  const row_t rows[] = {
      {"none", {}, -1},
      {"up", {200}, 0},
      {"up and down cancel", {200, 208}, -1},
      {"up and right", {200, 205}, 1},
      {"down and left", {208, 203}, 5},
      {"left and right cancel, up stays", {203, 205, 200}, 0},
      {"number pad 9", {73}, 1},
      {"number pad 9 under the up arrow", {73, 200}, 0},
      {"two number-pad keys give none", {73, 79}, -1},
      {"number pad 4", {75}, 6},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(index8_of(r.codes), r.index8);
  }
}

TEST(InputInfo, ArrowBindingsReplaceTheArrowKeys) {
  arrow_bindings().push_back({1, {30, 17, 32, 31}});  // A W D S: left, up, right, down
  EXPECT_EQ(index8_of({17}), 0);
  EXPECT_EQ(index8_of({30, 17}), 7);
  // While a binding exists, the real up arrow no longer counts.
  EXPECT_EQ(index8_of({200}), -1);
  // The list is shared, so an entry left here would disable the arrow keys in other tests.
  arrow_bindings().clear();
}

// One direction_t lives through all the calls because it stores when the next pulse is due. Here
// fire is 2 on a new press, 1 on a repeat, -1 while held between pulses and 0 after release. The
// press at 10.0 with a delay of 0.5 makes the first repeat due at 10.5.
TEST(InputInfo, AHeldKeyFiresThenWaitsThenRepeats) {
  direction_t d;
  const direction_keys_t up = keys_of({200});
  const direction_keys_t none;
  direction_from_keys(up, none, 10.0, 0.5, 0.04, d);
  EXPECT_EQ(d.fire, 2);
  EXPECT_EQ(d.index4, 0);
  EXPECT_FLOAT_EQ(d.magnitude, 1.0f);
  direction_from_keys(up, up, 10.3, 0.5, 0.04, d);
  EXPECT_EQ(d.fire, -1);
  direction_from_keys(up, up, 10.51, 0.5, 0.04, d);
  EXPECT_EQ(d.fire, 1);
  // The interval counts from the call that fired, 10.51 + 0.04, not from the due time of 10.5.
  EXPECT_DOUBLE_EQ(d.next_fire, 10.55);
  direction_from_keys(up, up, 10.52, 0.5, 0.04, d);
  EXPECT_EQ(d.fire, -1);
  direction_from_keys(none, up, 10.6, 0.5, 0.04, d);
  EXPECT_EQ(d.fire, 0);
  EXPECT_EQ(d.source, -1);
}

TEST(InputInfo, SticksGiveSectorsOffsetByTheirOwnAngles) {
  struct row_t {
    float x, y;
    int index8, index4;
  };
  // Eight-way sectors are 45 degrees wide and centred on their direction, so up ends at 22.5
  // degrees. index4 keeps the same numbering but uses only the even values, with sectors twice as
  // wide: 24 degrees is 1 in index8 and still 0 in index4. A stick length of 0.4 is too short to
  // give a direction.
  const row_t rows[] = {
      {0.0f, 1.0f, 0, 0},    {1.0f, 0.0f, 2, 2},   {0.0f, -1.0f, 4, 4},
      {-1.0f, 0.0f, 6, 6},   {0.7f, 0.7f, 1, 2},   {0.0f, 0.4f, -1, -1},
      // 20 degrees right of up is still up; 24 degrees is up-right.
      {std::sin(0.349f), std::cos(0.349f), 0, 0}, {std::sin(0.419f), std::cos(0.419f), 1, 0},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
    direction_t d;
    direction_from_stick(r.x, r.y, 0, 0, 0, 0.5, 0.04, d);
    EXPECT_EQ(d.index8, r.index8);
    EXPECT_EQ(d.index4, r.index4);
  }
  direction_t up;
  direction_from_stick(0, 1, 0, 0, 0, 0.5, 0.04, up);
  EXPECT_FLOAT_EQ(up.angle, 0.0f);
  EXPECT_EQ(up.source, 2);
  EXPECT_EQ(up.fire, 2);
  direction_from_stick(0, 1, 0, 0.5f, 0.1, 0.5, 0.04, up);
  EXPECT_EQ(up.fire, -1);  // a previous vector longer than 0.4 was already down
}

TEST(InputInfo, WheelStepsFollowTheRemainder) {
  // The same record runs through all three calls, so each expectation builds on the one before.
  // Steps lag behind the total: the first 120 leaves 60 in the remainder and no step, and the
  // second 120 makes the step.
  input_inf_t::wheel_t w;
  add_wheel(w, 120, 120, 60);
  EXPECT_EQ(w.total, 120);
  EXPECT_EQ(w.remainder, 60);
  EXPECT_EQ(w.steps, 0);
  add_wheel(w, 120, 120, 60);
  EXPECT_EQ(w.steps, 1);
  EXPECT_EQ(w.remainder, -60);
  add_wheel(w, -240, 120, 60);
  EXPECT_EQ(w.steps, 0);
  EXPECT_EQ(w.remainder, 60);
}

TEST(InputInfo, PairedKeysAndPadReset) {
  // The pairing works from either side: 29 gives the higher code of its pair, 184 and 220 the
  // lower. A key without a partner gives 0.
  EXPECT_EQ(paired_key(29), 157);
  EXPECT_EQ(paired_key(184), 56);
  EXPECT_EQ(paired_key(220), 219);
  EXPECT_EQ(paired_key(30), 0);
  PadState pad;
  // Filled with a nonzero pattern so that a field reset() skipped would show. A centred POV is all
  // ones in DirectInput, not zero.
  std::memset(&pad, 0x11, sizeof pad);
  reset(pad);
  EXPECT_EQ(pad.joy.lX, 0);
  EXPECT_EQ(pad.joy.rgdwPOV[3], 0xFFFFFFFFu);
  EXPECT_EQ(pad.dirY, 0);
}

TEST(InputInfo, TheRecordReadsTheInputObject) {
  ASSERT_EQ(DIApplication::Initialize(), S_OK);
  DIApplication* app = g_DIApplication;
  app->SetKeyboardDevice(nullptr);
  app->SetMouseDevice(nullptr);
  host::input::headless::pad_description_t description;
  const int id = host::input::headless::plug_pad(description);
  app->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF);
  XINPUT_GAMEPAD g{};
  g.sThumbRX = 32767;
  g.bLeftTrigger = 255;
  g.bRightTrigger = 0;
  g.sThumbLY = -32768;  // the left stick down
  host::input::headless::set_pad_gamepad(id, g);
  host::input::headless::set_key(205, true);  // right arrow
  // The order matters: Poll reads the devices, take() moves that reading into the frame, and only
  // then can the record see it.
  app->Poll(7);
  frame_input().take(app);
  EXPECT_EQ(trigger_state(), 1);

  input_inf_t record;
  record.update_from_devices();
  EXPECT_EQ(record.right.index8, 2);
  // The same pull of the left trigger reads as 1 from trigger_state() but as 2 here, so the two
  // numberings cannot be mixed.
  EXPECT_EQ(record.trigger.state, 2);
  EXPECT_FLOAT_EQ(record.trigger.value, 1.0f);
  EXPECT_EQ(record.keys.index8, 2);
  EXPECT_EQ(record.pad.index8, 4);
  EXPECT_EQ(record.main.source, 2);  // the pad first while the keys did not lead
  EXPECT_EQ(record.main.index8, 4);

  // Centring the pad hands the lead to the held key. When the stick comes back, the keys keep the
  // lead as long as they still give a direction, so the main direction does not jump between
  // devices.
  host::input::headless::set_pad_gamepad(id, XINPUT_GAMEPAD{});
  app->Poll(7);
  frame_input().take(app);
  record.update_from_devices();
  EXPECT_EQ(record.main.source, 1);  // the pad gives none: the keys
  host::input::headless::set_pad_gamepad(id, g);
  app->Poll(7);
  frame_input().take(app);
  record.update_from_devices();
  EXPECT_EQ(record.main.source, 1);  // keys lead now and still give a direction
  EXPECT_EQ(record.main.index8, 2);

  host::input::headless::set_key(205, false);
  host::input::headless::unplug_pad(id);
  DIApplication::Uninitialize();
}

}  // namespace

namespace {

// The program's input state reads the frame's record: bit 0 of the mouse
// state while any mouse button is down, bit 1 with the right trigger; the
// pad's bank state is the two triggers; nothing without an XInput pad.
TEST(InputInfo, TheInputStateReadsTheMouseButtonsAndTheTriggers) {
  // Made once, before any case is set up: the object looks at the frame at each query and keeps no
  // copy from its creation.
  const auto input = ostrel::input_info::make_input_state();
  struct case_t {
    int mouse_button;  // -1 none
    std::uint32_t triggers;
    bool xinput;
    std::int32_t mouse_state;
    std::int32_t bank;
  };
  // The triggers are bits 16 and 17 of the button word. With mouse button 1 and 3u << 16, the
  // mouse state is 1 + 2 = 3 and the bank is 3; without XInput the same trigger bits are ignored
  // and only the mouse bit remains.
  const case_t cases[] = {
      {-1, 0, true, 0, 0},          {0, 0, true, 1, 0},           {4, 0, true, 1, 0},
      {-1, 1u << 16, true, 0, 1},   {-1, 1u << 17, true, 2, 2},   {1, 3u << 16, true, 3, 3},
      {-1, 3u << 16, false, 0, 0},  {2, 3u << 16, false, 1, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mouse_button << " " << c.triggers << " " << c.xinput);
    frame_input_t& in = frame_input();
    in.connected = true;
    in.settings.xinput = c.xinput;
    reading_t now;
    if (c.mouse_button >= 0) now.mouse[static_cast<std::size_t>(c.mouse_button)] = true;
    now.xinput_buttons = c.triggers;
    in.step(now);
    EXPECT_EQ(input->mouse_button_state(), c.mouse_state);
    EXPECT_EQ(input->pad_button_state(), c.bank);
  }
  // The last case left mouse button 2 down, so the zero below comes from this flag and not from an
  // empty reading.
  frame_input().connected = false;
  EXPECT_EQ(input->mouse_button_state(), 0) << "no devices, nothing held";
}

}  // namespace
