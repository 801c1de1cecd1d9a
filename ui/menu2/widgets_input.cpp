// The widget container's per-frame update: the settling of new widgets, the
// logical inputs of the keyboard, the mouse, the wheel and the pad handed
// front to back, the cursor shape, the toolkit's balloon and the advancables.
#include <cmath>

#include "base/clock.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "core/surroundings_service.h"
#include "host/input/input_types.h"
#include "ui/menu2/widgets.h"
#include "ui/ui_hooks.h"

namespace menu2 {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// An eighth of a turn, 45 degrees. It is half of the quarter turn each stick direction gets, so
// the sector borders fall on its odd multiples.
constexpr double kQuarterPi = kTwoPi / 8;

using ostrel::input_info::frame_input_t;

// Which of the ids 1 to 22 the devices hold this frame.
void HeldInputs(const frame_input_t& in, bool held[25]) {
  const bool shift = in.key_down(DIK_LSHIFT) || in.key_down(DIK_RSHIFT);
  int stick = 0;  // 0 none, else an Input_ID of a direction
  if (in.settings.has_pad) {
    const std::int32_t range_max = in.settings.range_max;
    const std::int32_t range_min = in.settings.range_min;
    // Each half of an axis is scaled by its own limit, and a limit that is zero or of the wrong
    // sign becomes 1.0, which avoids a division by zero. With limits of -1000 and 1000, a stick at
    // (600, 800) gives (0.6, 0.8): length 1.0, angle about 53 degrees, so down, as positive y
    // points down.
    const double range_pos = range_max > 0 ? range_max : 1.0;
    const double range_neg = range_min < 0 ? -static_cast<double>(range_min) : 1.0;
    const double sx = in.now.dir_x / (in.now.dir_x >= 0 ? range_pos : range_neg);
    const double sy = in.now.dir_y / (in.now.dir_y >= 0 ? range_pos : range_neg);
    if (std::hypot(sx, sy) >= 0.5) {
      double angle = std::atan2(sy, sx);
      if (angle < 0) angle += kTwoPi;
      if (angle >= kQuarterPi && angle < 3 * kQuarterPi) stick = kInputDown;
      else if (angle >= 3 * kQuarterPi && angle < 5 * kQuarterPi) stick = kInputLeft;
      else if (angle >= 5 * kQuarterPi && angle < 7 * kQuarterPi) stick = kInputUp;
      else stick = kInputRight;
    }
  }
  const auto k = [&in](BYTE code) { return in.key_down(code); };
  const auto pad = [&in](int button) { return in.chosen_pad_down(button); };
  // Not every id up to 22 is written here, so the caller has to pass the array cleared.
  held[kInputUp] = k(DIK_UP) || k(DIK_NUMPAD8) || stick == kInputUp;
  held[kInputDown] = k(DIK_DOWN) || k(DIK_NUMPAD2) || stick == kInputDown;
  held[kInputLeft] = k(DIK_LEFT) || k(DIK_NUMPAD4) || stick == kInputLeft;
  held[kInputRight] = k(DIK_RIGHT) || k(DIK_NUMPAD6) || stick == kInputRight;
  // Shift moves the page keys to the sideways ids below, while the pad and mouse buttons keep
  // paging vertically. Pressing shift while the key stays down therefore ends one id and starts
  // the other.
  held[kInputPageUp] = (k(DIK_PRIOR) && !shift) || pad(4) || in.mouse_down(4);
  held[kInputPageDown] = (k(DIK_NEXT) && !shift) || pad(5) || in.mouse_down(3);
  held[kInputPageLeft] = k(DIK_PRIOR) && shift;
  held[kInputPageRight] = k(DIK_NEXT) && shift;
  held[kInputTop] = k(DIK_HOME) && !shift;
  held[kInputBottom] = k(DIK_END) && !shift;
  held[kInputFirstColumn] = k(DIK_HOME) && shift;
  held[kInputLastColumn] = k(DIK_END) && shift;
  held[kInputPreviousMenu] = (k(DIK_TAB) && shift) || pad(6);
  held[kInputNextMenu] = (k(DIK_TAB) && !shift) || pad(7);
  held[kInputDecide] = k(DIK_RETURN) || k(DIK_NUMPADENTER) || pad(0) || pad(3);
  held[kInputCancel] = k(DIK_ESCAPE) || k(DIK_BACK) || k(DIK_SPACE) || pad(1) || pad(2);
  held[kInputLeftButton] = in.mouse_down(0);
  held[kInputRightButton] = in.mouse_down(1);
  // Opposites pressed together cancel each other.
  static constexpr int kPairs[][2] = {{1, 2}, {3, 4}, {9, 10}, {11, 12}, {13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}};
  // Clearing both makes GatherInput send a release for the one already held. When one key of the
  // pair is let go, the other counts as a new press.
  for (const auto& p : kPairs)
    if (held[p[0]] && held[p[1]]) held[p[0]] = held[p[1]] = false;
}

// The flags stay in the low 16 bits because the event kind is put above them: 1 << 16 for a press,
// 3 << 16 for a repeat, nothing for a release. Control with mouse button 0 gives 2 | 8 = 0xA.
std::uint32_t Modifiers(const frame_input_t& in) {
  std::uint32_t m = 0;
  if (in.key_down(DIK_LSHIFT) || in.key_down(DIK_RSHIFT)) m |= 1;
  if (in.key_down(DIK_LCONTROL) || in.key_down(DIK_RCONTROL)) m |= 2;
  if (in.key_down(DIK_LMENU) || in.key_down(DIK_RMENU)) m |= 4;
  if (in.mouse_down(0)) m |= 8;
  if (in.mouse_down(1)) m |= 0x10;
  if (in.mouse_down(2)) m |= 0x20;
  return m;
}

int WidgetWheelBase() { return ostrel::input_info::frame_input().settings.half_wheel_step_less1; }

}  // namespace

// State 0 matches neither the press nor the repeat branch of GatherInput, so a key still down
// after a reset stays silent until it has been let go once. The pointer is sent again even if it
// has not moved.
void CWidgets::ResetInput() {
  for (int& s : input_states) s = 0;
  for (double& t : next_repeat) t = 0.0;
  wheel = WidgetWheelBase();
  events.clear();
  resend_pointer = true;
  if (pointer_over) {
    if (auto remembered = cursor_widget.lock(); remembered && remembered->cursor) remembered->cursor(false);
    cursor_widget.reset();
    pointer_over = false;
  }
}

// Sends one step of an input that cannot be held: a press and its release together, or just a
// repeat if the id is already held. The id's state is left as it was.
void CWidgets::Post(std::uint32_t id, std::uint32_t modifiers) {
  if (input_states[id] == 2) {
    events.push_back(input_event_t{id, modifiers | (3u << 16), last_x, last_y});
    return;
  }
  events.push_back(input_event_t{id, modifiers | (1u << 16), last_x, last_y});
  events.push_back(input_event_t{id, modifiers, last_x, last_y});
}

void CWidgets::GatherInput(double) {
  const frame_input_t& in = ostrel::input_info::frame_input();
  const std::uint32_t modifiers = Modifiers(in);
  int px = 0, py = 0;
  const bool have = ostrel::core::main_window_active() && ostrel::core::cursor_client_position(px, py);
  // The smallest int stands for no position. It is also the starting value of last_x and last_y,
  // so the first real position always counts as a move.
  if (!have) px = py = static_cast<int>(0x80000000u);
  if (px != last_x || py != last_y) {
    last_x = px;
    last_y = py;
    if (have) events.push_back(input_event_t{kInputPointer, modifiers | (1u << 16), px, py});
    pointer_over = resend_pointer = false;
  } else if (resend_pointer && have) {
    // Bit 0x40000 marks a pointer event sent again without a move. The request stays set until
    // there is a position to send.
    events.push_back(input_event_t{kInputPointer, modifiers | (1u << 16) | 0x40000u, px, py});
    pointer_over = resend_pointer = false;
  }

  bool held[25] = {};
  HeldInputs(in, held);
  const double now = GetTime();
  // State 1 is released and 2 is held. Pointer events are queued before this loop, so a click
  // reaches the widgets after the move that led to it.
  for (std::uint32_t id = 1; id <= 22; ++id) {
    int& state = input_states[id];
    if (!held[id]) {
      if (state == 2) events.push_back(input_event_t{id, modifiers, last_x, last_y});
      state = 1;
    } else if (state == 1) {
      state = 2;
      events.push_back(input_event_t{id, modifiers | (1u << 16), last_x, last_y});
      next_repeat[id] = now + in.settings.first_delay;
    } else if (state == 2 && now >= next_repeat[id]) {
      events.push_back(input_event_t{id, modifiers | (3u << 16), last_x, last_y});
      const double t = next_repeat[id];
      // Half of the lateness is carried into the next due time. Due at 1.00, seen at 1.04 with an
      // interval of 0.10, the next repeat is due at 1.12. One frame sends at most one repeat per
      // id.
      next_repeat[id] = t + in.settings.repeat_interval + (now - t) * 0.5;
    }
  }

  const int threshold = in.settings.half_wheel_step;
  if (ostrel::input_info::wheel_enabled() && threshold > 0) {
    wheel += in.now.wheel;
    if (wheel < -threshold) {
      // The sum restarts on the far side of zero, so a full notch is needed for the next step the
      // same way. With a threshold of 60 and a base of 59, a notch of -120 gives -61, posts one
      // step and returns to 59.
      wheel = WidgetWheelBase();
      Post(kInputWheelDown, modifiers);
    } else if (wheel > threshold) {
      wheel = -WidgetWheelBase();
      Post(kInputWheelUp, modifiers);
    }
  }
}

void CWidgets::Update(double dt) {
  // Renewed while a target is set; once it is gone, the decrement at the end of Update brings the
  // count to 0 in two calls.
  if (ui::CursorAutoMove() && ui::CursorTargetX() >= 0) auto_move_frames = 2;
  if (Count() == 0) {
    if (input_used) {
      // Done once when the last widget has gone, so a key held meanwhile does not act on the next
      // widget to appear.
      ResetInput();
      input_used = false;
    }
  } else if (ostrel::input_info::frame_input().connected) {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    input_used = true;
    if (hold > 0) {
      bool open = true, any_shown = false, ready = false;
      CWidget* first = Front();
      // The count falls only in frames where something was shown, and a ready front ends it at
      // once. The input states are cleared in the frame the hold ends, before new input is
      // gathered.
      OfferInput(open, any_shown, first ? first->order : 0, ready);
      if (ready) hold = 0;
      else if (any_shown) --hold;
      if (hold <= 0) ClearInputStates();
    }
    settle_frames = hold;
    GatherInput(dt);
    const bool dispatching = !events.empty();
    cursor_request = false;
    std::shared_ptr<CHasChangeMouseCursor> owner;
    while (!events.empty()) {
      const input_event_t event = events.front();
      events.pop_front();
      // Looked up again for each event, since handling the previous one may have changed the
      // order. The event was copied because pop_front destroys the queue's own.
      CWidget* first = Front();
      if (!first) break;
      std::uint32_t result = 0;
      DispatchInput(first->order, result, event, owner);
    }
    if (dispatching) {
      std::shared_ptr<CHasChangeMouseCursor> remembered = cursor_widget.lock();
      // Reached only in frames that had events; otherwise the shape stays. A request without an
      // owner keeps the remembered widget, and a replaced one is told to let go before the new one
      // is asked.
      if (cursor_request) {
        pointer_over = true;
        std::shared_ptr<CHasChangeMouseCursor> chosen = owner ? owner : remembered;
        if (remembered && remembered != chosen && remembered->cursor) remembered->cursor(false);
        cursor_widget = chosen;
        const bool handled = chosen && chosen->cursor && chosen->cursor(true);
        if (!handled) ostrel::core::surroundings_service().set_cursor_mode(2);
      } else {
        cursor_widget.reset();
        const bool handled = remembered && remembered->cursor && remembered->cursor(false);
        if (!handled) ostrel::core::surroundings_service().set_cursor_mode(1);
      }
    }
  }

  // The toolkit's balloon.
  const bool balloons_on = ui::BalloonEnable();
  if (pending) {
    pending->delay -= dt;
    if (pending->delay <= 0) {
      if (balloons_on) {
        shown = pending->factory(std::lround(pending->x), std::lround(pending->y));
        if (shown) shown->flags |= CBalloon::kOwnerDraws;
        shown_key = shown ? pending->key : 0;
      } else {
        shown.reset();
        shown_key = 0;
      }
      pending.reset();
      // From here on a change of version removes the shown balloon, as before it would have
      // dropped the waiting one.
      balloon_snapshot = version;
    } else if (version != balloon_snapshot || !balloons_on) {
      ClearBalloon();
    }
  } else if (shown && (version != balloon_snapshot || !balloons_on)) {
    ClearBalloon();
  }

  if (CAdvancables::GetInstance().Count() > 0) CAdvancables::GetInstance().Advance(dt);
  if (ui::CursorTargetX() < 0 && auto_move_frames > 0) --auto_move_frames;
}

}  // namespace menu2
