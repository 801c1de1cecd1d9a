// The grid menu's input: pointer hover and clicks, scroll-bar arrows, tracks
// and the thumb drag, and keys, pad and wheel carried out as cursor moves,
// paging, focus changes and decide or cancel.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/clock.h"
#include "core/frame_input.h"
#include "host/input/input_types.h"
#include "host/win/win.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/widgets.h"
#include "ui/screen_metrics.h"
#include "ui/ui_hooks.h"

namespace menu2 {

namespace {

constexpr std::uint32_t kActed = kInputConsumed | kInputCovered;

bool GridKeyDown(BYTE code) { return ostrel::input_info::frame_input().key_down(code); }
bool GridPadDown(int button) { return ostrel::input_info::frame_input().chosen_pad_down(button); }

// Pick reports parts as negative columns: -2 is a thumb, -3 page up, -4 page down and -5 an arrow,
// with the bar or arrow number in row. -1 and -6 mean that nothing was hit.
bool IsScrollPart(const Grid& g) { return g.column <= -2 && g.column >= -5; }

// Rounds to the nearest integer, with ties going to the even one in the default rounding mode, so
// 2.5 gives 2. The clamp keeps the cast defined for huge values.
int GridRound(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// Stores the smallest int, a position no real pointer has, so the remembered point cannot match
// the next one.
void ForgetLastPointer() {
  CWidgets& w = CWidgets::GetInstance();
  w.last_x = w.last_y = static_cast<int>(0x80000000u);
}

}  // namespace

std::uint32_t AdjustInputResult(std::uint32_t result, bool over) { return over ? result | kInputPointerOver : result; }

// Tests cells first, then arrows, then the bars, and the first hit wins. While the cursor is being
// moved automatically it reports nothing and asks for the pointer to be sent again, so a passing
// position does not select a cell.
Grid CMenu2::Pick(POINT pt, bool outside_code) {
  if (ui::CursorAutoMove() && ui::CursorTargetX() >= 0) {
    CWidgets::GetInstance().resend_pointer = true;
    return Grid{-1, 0};
  }
  BringUpToDate();
  const float px = static_cast<float>(pt.x), py = static_cast<float>(pt.y);
  if (px >= view_rect.left && px < view_rect.right && py >= view_rect.top && py < view_rect.bottom && cell_w > 0 &&
      cell_h > 0) {
    // With first visible column 3, origin 100 and cells 50 wide, x 175 gives floor(1.5) = 1 and so
    // column 4. Using floor matters for a point before the origin: it yields -1, where truncation
    // would wrongly yield the first cell.
    const Grid c{first_visible.column + static_cast<int>(std::floor((px - grid_origin.x) / cell_w)),
                 first_visible.row + static_cast<int>(std::floor((py - grid_origin.y) / cell_h))};
    // A cell turned down by CellFilter does not end the search; the point is still tested against
    // the scroll parts.
    if (c.column >= 0 && c.row >= 0 && c.column < column_count && c.row < row_count &&
        (!CellFilter || CellFilter(*this, c, GetCellRect(c))))
      return c;
  }
  // Hit tests use the parts' transforms and visibility flags, which may be out of date until this
  // call.
  UpdateParts();
  for (int i = 0; i < 4; ++i)
    if (arrow_visible[i] && arrows[i].appearance && arrows[i].appearance->HitTest(pt, arrows[i].transform))
      return Grid{-5, i};
  for (int b = 0; b < 2; ++b) {
    if (!bar_visible[b] || !bars[b].appearance) continue;
    CScrollBarAppearance& a = *bars[b].appearance;
    if (a.HitThumb(pt, bars[b].transform)) return Grid{-2, b};
    if (a.HitPageDown(pt, bars[b].transform)) return Grid{-4, b};
    if (a.HitPageUp(pt, bars[b].transform)) return Grid{-3, b};
  }
  return outside_code ? Grid{-6, 0} : Grid{-1, 0};
}

void CMenu2::UpdateHoverBalloon(Grid cell) {
  // A pointer that stays on the recorded cell leaves the balloon alone. Moving to a scroll part or
  // off the grid releases it without making a new one.
  if (!MakeBalloon || cell == balloon_ref.cell) return;
  balloon_ref.cell = cell;
  balloon_ref.Release();
  if (cell.column < 0) return;
  const CMenu2Item* item = GetItem(cell);
  if (!item) return;
  const SRect r = GetCellRect(cell);
  auto keep = Keep();
  balloon_ref.key = MakeBalloon(*this, CMenu2Item::SBalloonParam{item, FocusState(), r.left, r.top,
                                                                  r.right - r.left, r.bottom - r.top});
}

// Without a cell, OnDecide gets null, which is how the decide-anywhere modes report. An item can
// also ask by flag for its cell to be withheld, separately for decide and cancel.
void CMenu2::Decide(bool decided, const Grid* cell, bool by_mouse) {
  Grid c{0, 0};
  const Grid* given = nullptr;
  if (cell) {
    c = *cell;
    Refresh();
    dirty |= 0xC000000u;
    // Refresh may move the cursor, so a caller that passed the cursor itself gets the refreshed
    // one. The hook receives a pointer to the local copy, which stays put if the hook moves the
    // cursor.
    if (cell == &cursor) c = cursor;
    const CMenu2Item* item = GetItem(c);
    const std::int32_t without = decided ? CMenu2Item::kDecideWithoutCell : CMenu2Item::kCancelWithoutCell;
    if (!(item && (item->flags & without))) given = &c;
  }
  if (!OnDecide) return;
  auto keep = Keep();
  OnDecide(*this, decided, given, by_mouse);
}

void CMenu2::DropPress(bool scroll_cursor_into_view) {
  if (!press) return;
  // Dragging a thumb can leave the cursor outside the view, so ending such a press may have to
  // scroll back to it.
  if (scroll_cursor_into_view && press->picked.column == -2) EnsureVisible(cursor);
  press.reset();
  ForgetLastPointer();
}

// Carries out an id that has already been through ActInput's filters and remapping. Input that
// does not come from the mouse sets mm, which is passed on to the move and jump calls.
void CMenu2::Act(Input_ID id, bool repeat, bool by_mouse) {
  const bool mm = !by_mouse, fresh = !repeat;
  switch (id) {
    case kInputUp: MoveRows(-1, false, fresh, mm, true); break;
    case kInputDown: MoveRows(1, false, fresh, mm, true); break;
    case kInputLeft: MoveColumns(-1, false, fresh, mm, true); break;
    case kInputRight: MoveColumns(1, false, fresh, mm, true); break;
    case kInputScrollUp: MoveRows(-1, true, false, mm, true); break;
    case kInputScrollDown: MoveRows(1, true, false, mm, true); break;
    case kInputScrollLeft: MoveColumns(-1, true, false, mm, true); break;
    case kInputScrollRight: MoveColumns(1, true, false, mm, true); break;
    case kInputPageUp: MoveRows(-GetPageSize().row, true, false, mm, true); break;
    case kInputPageDown: MoveRows(GetPageSize().row, true, false, mm, true); break;
    case kInputPageLeft: MoveColumns(-GetPageSize().column, true, false, mm, true); break;
    case kInputPageRight: MoveColumns(GetPageSize().column, true, false, mm, true); break;
    // The distance is the whole row count, enough to reach either end from any row. The minimum of
    // 1 keeps the jump's direction when the grid is empty.
    case kInputTop: JumpRows(-std::max(GetRowCount(), 1), mm); break;
    case kInputBottom: JumpRows(std::max(GetRowCount(), 1), mm); break;
    case kInputFirstColumn: JumpColumns(-std::max(GetColumnCount(), 1), mm); break;
    case kInputLastColumn: JumpColumns(std::max(GetColumnCount(), 1), mm); break;
    case kInputPreviousMenu:
    case kInputNextMenu: {
      CWidgets& all = CWidgets::GetInstance();
      CWidget* w = id == kInputNextMenu ? all.FocusNextMenu(this) : all.FocusPreviousMenu(this);
      // The cast gives null when focus went nowhere or to a widget that is not a grid menu, and
      // the mouse then stays where it is.
      if (auto* m = dynamic_cast<CMenu2*>(w); m && !by_mouse) m->MoveMouseToCursor(false, true);
      break;
    }
    // Passing the cursor's own address matters, because Decide compares it to know that it should
    // reread the cursor after refreshing.
    case kInputDecide: Decide(true, decide_anywhere_left ? nullptr : &cursor, by_mouse); break;
    case kInputCancel: Decide(false, decide_anywhere_right ? nullptr : &cursor, by_mouse); break;
    default: break;
  }
}

// Input passes through in a fixed order: repeat limits, key restrictions, InputFilter, the
// single-column remap, the wheel, InputOverride and then Act. Refused input still returns kActed,
// so it counts as handled and is not offered on as if untouched.
std::uint32_t CMenu2::ActInput(Input_ID id, bool repeat, bool by_mouse, std::uint32_t flags) {
  if (repeat && (id < 1 || static_cast<int>(id) > max_repeat_id)) return flags | kActed;
  if (repeat && id == kInputDecide) {
    const CMenu2Item* item = GetCursorItem();
    if (item && (item->flags & CMenu2Item::kNoDecideRepeat)) return flags | kActed;
  }
  // The test looks at what is held down now, not at where the id came from, so a mouse click is
  // refused as well unless one of these keys or the pad button is down.
  if (id == kInputDecide && decide_keys_only && !(GridKeyDown(DIK_RETURN) || GridKeyDown(DIK_NUMPADENTER) || GridPadDown(0)))
    return flags | kActed;
  if (id == kInputCancel && cancel_keys_only &&
      !(GridKeyDown(DIK_ESCAPE) || GridKeyDown(DIK_BACK) || GridKeyDown(DIK_SPACE) || GridPadDown(1)))
    return flags | kActed;
  auto keep = Keep();
  bool filtered = false;
  if (InputFilter) {
    // An answer of 0 keeps the id. Any other answer replaces it and skips the single-column remap,
    // even when the hook returns the same id.
    if (const Input_ID r = InputFilter(*this, id, repeat, by_mouse, false); r != 0) {
      id = r;
      filtered = true;
    }
  }
  // Sideways input has no use with a single column, so it becomes its vertical counterpart; left
  // and right turn into paging, not single steps.
  if (!filtered && GetColumnCount() <= 1) {
    switch (id) {
      case kInputLeft: case kInputPageLeft: id = kInputPageUp; break;
      case kInputRight: case kInputPageRight: id = kInputPageDown; break;
      case kInputScrollLeft: id = kInputScrollUp; break;
      case kInputScrollRight: id = kInputScrollDown; break;
      case kInputFirstColumn: id = kInputTop; break;
      case kInputLastColumn: id = kInputBottom; break;
      default: break;
    }
  }
  if (id == kInputWheelUp || id == kInputWheelDown) {
    const bool up = id == kInputWheelUp;
    Refresh();
    const bool at_edge = up ? cursor.row == 0 : cursor.row == std::max(row_count, 1) - 1;
    const double now = GetTime();
    const double previous = last_wheel;
    const bool same_way = up ? previous < 0.0 : previous > 0.0;
    // The sign stores the direction, negative for up, and the size stores the time. It is updated
    // before the test below, so swallowed notches also restart the wait.
    last_wheel = up ? -now : now;
    // Keeps a fast spin from running over the wrap. At row 0 with an up notch at 10.0, another at
    // 10.2 is swallowed; after a pause of 0.3 or more the next one wraps.
    if (wrap_v && at_edge && same_way && now - std::fabs(previous) < 0.3) return flags | kActed;
    id = up ? kInputUp : kInputDown;
    // From here the notch counts as a key move, for InputOverride as well as for Act.
    by_mouse = false;
  }
  if (InputOverride) {
    // Sees the id after remapping, where InputFilter saw the raw one; 0 again means no change.
    if (const Input_ID r = InputOverride(*this, id, repeat, by_mouse, false); r != 0) id = r;
  }
  Act(id, repeat, by_mouse);
  return flags | kActed;
}

// A pointer event first refreshes the hover balloon; a pointer filter that
// refuses the point drops any press. False when the filter refused.
bool CMenu2::PointerPassesFilter(const input_event_t& event, std::uint32_t flags) {
  const bool resent = (event.flags & 0x40000u) != 0;
  const POINT pt{event.x, event.y};
  Grid picked{-1, 0};
  bool have = false;
  // An event that another receiver has already seen does not touch the balloon unless it was sent
  // again. The pick made here is reused for the filter below.
  if ((!(flags & kInputSeen) || resent) && MakeBalloon) {
    picked = Pick(pt, false);
    have = true;
    UpdateHoverBalloon(picked);
  }
  if (!PointerFilter) return true;
  if (!have) picked = Pick(pt, false);
  const int pick_kind = picked.column >= 0 ? 1 : (IsScrollPart(picked) ? 2 : 0);
  if (PointerFilter(*this, pt, picked, pick_kind)) return true;
  // A press on an inactive menu is dropped directly, so DropPress finds nothing and does not
  // scroll the cursor into view.
  if (press && !IsActive()) press.reset();
  DropPress(true);
  // Needed although DropPress does it too, because that returns early when there was no press.
  ForgetLastPointer();
  return false;
}

// The thumb follows the pointer along its track (scrolling whole cells
// through the filters); too far across it, everything snaps back.
std::uint32_t CMenu2::ThumbDragInput(POINT pt, std::uint32_t flags) {
  const int b = std::clamp(press->picked.row, 0, 1);
  const bool vertical = b == 0;
  RECT track{};
  if (bars[b].appearance) bars[b].appearance->GetTrackRect(&track, bars[b].transform);
  const float centre = vertical ? (track.left + track.right) / 2.0f : (track.top + track.bottom) / 2.0f;
  const float across = vertical ? static_cast<float>(pt.x) : static_cast<float>(pt.y);
  // The press is kept while everything snaps back, so returning to the track resumes the drag from
  // the same starting point.
  if (std::fabs(across - centre) > 96.0f) {
    SetCursor(press->cursor, false);
    SetScroll(press->scroll.x, press->scroll.y);
    return flags | kInputCovered;
  }
  BringUpToDate();
  // Measured from where the button went down and not from the last event, so rounding does not add
  // up over a long drag.
  const float travel = vertical ? static_cast<float>(pt.y - press->point.y) : static_cast<float>(pt.x - press->point.x);
  float length = 0.0f, page = 0.0f, scale = 1.0f;
  if (auto* standard = dynamic_cast<CStandardScrollBarAppearance*>(bars[b].appearance.get())) {
    length = standard->length;
    page = standard->page;
  }
  if (bars[b].appearance) scale = bars[b].appearance->GetDragScale();
  // The distance the thumb can travel on screen. With both scales 1, length 200 and page 0.25 it
  // is 150; over a range of 300, a pull of 50 scrolls by 100. A bar of another class has length 0
  // and does not scroll.
  const float usable = scale * static_cast<float>(ui::ScreenMetrics().screen_scale) * length * (1.0f - page);
  const float range = vertical ? content.y - view.y : content.x - view.x;
  float distance = usable > 0.0f ? travel * range / usable : 0.0f;
  const float cell = vertical ? cell_h : cell_w;
  InputHook& filter = InputOverride ? InputOverride : InputFilter;
  if (filter && cell != 0.0f) {
    const bool forward = distance > 0.0f;
    const Input_ID step = vertical ? (forward ? kInputDown : kInputUp) : (forward ? kInputRight : kInputLeft);
    const int steps = std::abs(GridRound(distance / cell));
    int counted = 0;
    for (int i = 0; i < steps; ++i) {
      // Asks the hook once for each cell since the press began, again on each pointer event. An
      // answer of 0 or the same id allows a step. A distance of 95 with cells of 20 rounds to 5
      // steps; if two are refused, the scroll is 60.
      const Input_ID answer = filter(*this, step, false, true, true);
      if (answer == 0 || answer == step) ++counted;
    }
    distance = (forward ? 1.0f : -1.0f) * static_cast<float>(counted) * cell;
  }
  const int cells = cell != 0.0f ? GridRound(distance / cell) : 0;
  // The cursor shifts by as many cells as the view, counted from its place at the press, so it
  // keeps its position on screen.
  Grid target = press->cursor;
  (vertical ? target.row : target.column) += cells;
  SetCursor(target, false);
  SetScroll(press->scroll.x + (vertical ? 0.0f : distance), press->scroll.y + (vertical ? distance : 0.0f));
  if (cursor_appearance) cursor_appearance->dirty = true;
  return flags | kInputConsumed | kInputCovered | kInputPointerOver;
}

// The pointer moved: a thumb drag follows it; without a press the cell under
// it takes the cursor; with one, the press holds while the pointer stays on
// what it went down on.
std::uint32_t CMenu2::PointerInput(const input_event_t& event, std::uint32_t flags) {
  const bool resent = (event.flags & 0x40000u) != 0;
  const POINT pt{event.x, event.y};
  if (press && !IsActive()) press.reset();
  if (press && press->picked.column == -2 && !resent) return ThumbDragInput(pt, flags);
  if (!press || resent) {
    Grid p = Pick(pt, false);
    if (!(p.column == -1) && (flags & kInputSeen) && !resent) {
      CWidgets::GetInstance().BringGroupToFront(this);
      CWidgets::GetInstance().resend_pointer = true;
      // Bringing the group to the front can change what lies under the pointer, since scroll
      // arrows show only in the front group.
      p = Pick(pt, false);
    }
    if (IsScrollPart(p)) return flags | kInputPointerOver;
    if (p.column >= 0) {
      const CMenu2Item* item = GetItem(p);
      // A resent event does not take the cursor, so a cursor moved by keys is not pulled back to a
      // resting pointer. Disabled items do not take it either.
      if (resent || (item && (item->flags & CMenu2Item::kDisabled))) return flags;
      SetCursor(p, true);
      return AdjustInputResult(flags, item && !(item->flags & CMenu2Item::kNotOverMenu));
    }
    return flags;
  }
  const Grid p = Pick(pt, false);
  // Leaving the pressed part marks the input as covered but keeps the press, so coming back before
  // the release can still click.
  if (!(p == press->picked)) return flags | kInputCovered;
  if (cursor_appearance) cursor_appearance->dirty = true;
  if (press->on_cell) {
    const CMenu2Item* item = GetItem(p);
    return AdjustInputResult(flags, item && !(item->flags & CMenu2Item::kNotOverMenu));
  }
  return AdjustInputResult(flags, press->picked.column != -1);
}

// A mouse button went down (kind 1), repeats (kind 3) or went up (kind 0):
// down starts a press, on a scroll arrow or track it scrolls (and repeats);
// up on what it went down on clicks: decide with the left button, cancel
// with the right.
std::uint32_t CMenu2::ButtonInput(const input_event_t& event, std::uint32_t flags) {
  const std::uint32_t kind = (event.flags >> 16) & 3u;
  const POINT pt{event.x, event.y};
  const bool left = event.id == kInputLeftButton;
  const bool anywhere = left ? decide_anywhere_left : decide_anywhere_right;
  const Grid p = Pick(pt, anywhere);
  if (kind == 1 || kind == 3) {
    // A second press on another part, with another button or after the menu went inactive does not
    // continue the old one.
    if (kind == 1 && press && (!IsActive() || !(press->picked == p) || press->button != event.id)) press.reset();
    if (kind == 3 && !IsScrollPart(p)) return flags | kActed;
    if (kind == 1) {
      press = std::make_unique<press_t>();
      press->on_cell = p.column >= 0;
      press->column = p.column >= 0 ? p.column : -1;
      press->row = p.column >= 0 ? p.row : -1;
      press->point = pt;
      press->menu = this;
      press->picked = p;
      press->button = event.id;
      // ThumbDragInput measures from this cursor and scroll and restores them when the pointer
      // strays too far.
      press->cursor = cursor;
      press->scroll = scroll;
      press->long_press_time = GetTime() + ostrel::input_info::frame_input().settings.first_delay;
    } else if (!press || press->button != event.id || !(press->picked == p)) {
      // Repeats stop while the pointer is off the part first pressed and go on when it returns.
      return flags | kActed;
    }
    if (!left) return flags | kActed;
    Input_ID act = static_cast<Input_ID>(0);
    // In the order of the arrow numbers that Pick reports: up, left, down, right.
    static constexpr Input_ID kArrowIds[4] = {kInputUp, kInputLeft, kInputDown, kInputRight};
    if (p.column == -5) act = kArrowIds[std::clamp(p.row, 0, 3)];
    else if (p.column == -4) act = p.row == 0 ? kInputPageDown : kInputPageRight;
    else if (p.column == -3) act = p.row == 0 ? kInputPageUp : kInputPageLeft;
    if (act != 0) return ActInput(act, kind == 3, true, flags);
    return flags | kActed;
  }
  if (kind == 0 && press) {
    bool click = false;
    if (press->button == event.id) {
      if (press->picked.column == -2) {
        EnsureVisible(cursor);
      } else {
        Refresh();
        // A click also needs the cursor on the cell, which a disabled item does not get by
        // hovering. A row-spanning cursor covers the whole row, so there the row alone has to
        // match.
        const bool on_cursor = cursor == p || (cursor_appearance && cursor_appearance->row_spanning && cursor.row == p.row);
        if (!anywhere && p.column >= 0 && p == press->picked && on_cursor && GetItem(p)) click = true;
        // In the anywhere mode no cell is needed, but a drag does not click, nor does the left
        // button on a scroll part.
        if (anywhere && !press->dragging && !(left && IsScrollPart(p))) click = true;
      }
    }
    // The press goes before the click is carried out, so hooks run by the click find none.
    press.reset();
    ForgetLastPointer();
    if (click) return ActInput(left ? kInputDecide : kInputCancel, false, true, flags);
  }
  return flags | kActed;
}

// The pointer filter comes first, so a refusal leaves the flags as they were. Covered input then
// drops the press before it can reach the cursor or a button.
std::uint32_t CMenu2::Input(const input_event_t& event, std::uint32_t flags) {
  auto keep = Keep();
  const std::uint32_t kind = (event.flags >> 16) & 3u;
  if (event.id == kInputPointer && !PointerPassesFilter(event, flags)) return flags;
  if (flags & kInputCovered) {
    press.reset();
    return event.id == kInputPointer ? flags : flags | kInputConsumed;
  }
  if (event.id == kInputPointer) return PointerInput(event, flags);

  // Pointer moves have returned by now, so the distance is checked when a later button, wheel or
  // key event arrives, in time for the release in ButtonInput.
  if (press && (std::abs(event.x - press->point.x) > GetSystemMetrics(SM_CXDRAG) ||
                std::abs(event.y - press->point.y) > GetSystemMetrics(SM_CYDRAG)))
    press->dragging = true;
  if (event.id == kInputLeftButton || event.id == kInputRightButton) return ButtonInput(event, flags);
  if (event.id == kInputWheelUp || event.id == kInputWheelDown) {
    if (kind != 1) return flags | kActed;
    return ActInput(static_cast<Input_ID>(event.id), false, true, flags);
  }
  // Keys and pad: down (kind 1) and repeats (kind 3) act, going up does not.
  if (kind == 0) return flags | kActed;
  return ActInput(static_cast<Input_ID>(event.id), kind == 3, false, flags);
}

}  // namespace menu2
