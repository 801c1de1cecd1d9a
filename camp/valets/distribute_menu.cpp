/*
 * Turns grid input into pending steps of youkon for one valet and writes them only after a
 * confirmed question. The grid's hooks and filter either queue cell presses, which input()
 * settles, or step the pending amounts at once for the wheel and the fill and empty keys. Both
 * paths go through step_part(), which tests the rule functions against freshly read figures, and
 * then through refresh_cells(), which repaints the grid. renew_cursor_pieces() shows what the cell
 * under the cursor would do in the money, youkon, balloon and rank displays. After a yes, apply()
 * checks money and pool again, writes the change and empties the pending amounts.
 */
#include "camp/valets/distribute_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "camp/message_boxes.h"
#include "camp/system.h"
#include "camp/valets/effects.h"
#include "camp/valets/valet_progress.h"
#include "camp/valets/youkon_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "camp/viewers/rank_popup.h"
#include "core/any.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "ui/menu2/grid_menu.h"
#include "ui/screen_metrics.h"
#include "ui/ui_hooks.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kDistributeColumns = 9;
constexpr std::int32_t kDistributePartLines = 3;
// The labels stand in the middle of their groups: columns 3 to 5 add, columns 6 to 8 take back.
constexpr std::int32_t kAddCell = 4;
constexpr std::int32_t kTakeBackCell = 7;
// The value is drawn in the first column of the take-back group, so that cell also carries a
// take-back datum.
constexpr std::int32_t kValueCell = 6;
constexpr std::int32_t kButtonCell = 4;
constexpr std::uint32_t kDistributeHeading = 0xff00ffffu;
constexpr std::uint32_t kAddColour = 0xff6ab5ffu;
// Equals half_colour() of the colour above: 0x6a, 0xb5 and 0xff halve to 0x35, 0x5a and 0x7f, with
// alpha kept.
constexpr std::uint32_t kAddDisabled = 0xff355a7fu;
constexpr std::uint32_t kTakeBackColour = 0xffff796au;
constexpr std::uint32_t kTakeBackDisabled = 0xff7f3c35u;
constexpr std::uint32_t kDistributeWhite = 0xffffffffu;
constexpr std::uint32_t kDistributeGrey = 0xff7f7f7fu;
constexpr std::uint32_t kDistributeRefused = 0xff808080u;
constexpr std::uint32_t kConfirmColour = 0xffffff00u;
constexpr std::int32_t kDistributeLive = 0x10000;
constexpr std::int32_t kDistributeMoneyNotice = 158;
constexpr std::int32_t kDistributeQuestion = 212;

// A part line's youkon part.
constexpr std::int32_t kDistributeLinePart[kDistributePartLines] = {1, 2, 3};

const basic_string_t& distribute_text(std::int32_t id) { return data::text_t::instance().find(0, id); }

// Sums are kept in 64 bits and saturate here at the 32-bit ends instead of wrapping.
std::int32_t distribute_clamp(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The disabled colour the item constructor derives: half of each channel.
std::uint32_t half_colour(std::uint32_t c) { return (c & 0xff000000u) | ((c >> 1) & 0x7f7f7fu); }

// Entries 0 and 1 share the normal colour and entry 2 is the disabled one. Touch() follows because
// the colours are written directly into the item.
void set_grid_colours(menu2::CMenu2Item& item, std::uint32_t normal, std::uint32_t disabled) {
  item.colours[0] = normal;
  item.colours[1] = normal;
  item.colours[2] = disabled;
  item.Touch();
}

menu2::CMenu2Item grid_cell(std::int32_t flags, const std::string& text, std::uint32_t normal, std::uint32_t disabled,
                       any::CAny value) {
  // The constructor takes only the normal colour, so the caller's disabled colour is set
  // afterwards and replaces the derived one.
  menu2::CMenu2Item item(flags, text, normal, std::move(value));
  set_grid_colours(item, normal, disabled);
  return item;
}

// Null for a missing cell and for one whose value is not a datum, such as the blank and name cells
// in columns 0 to 2. The pointer leads into the cell's own value, so copy the datum if it must
// outlast the cell.
const distribute_menu_t::datum_t* datum_at(menu2::CMenu2& grid, menu2::Grid at) {
  const menu2::CMenu2Item* item = grid.GetItem(at);
  return item ? item->value.boxed<distribute_menu_t::datum_t>() : nullptr;
}

void set_datum_state(menu2::CMenu2& grid, menu2::Grid at, std::int32_t state) {
  menu2::CMenu2Item* item = grid.GetItem(at);
  if (!item) return;
  if (auto* d = item->value.boxed<distribute_menu_t::datum_t>()) d->state = state;
}

// The setting "CursorAutoMove"; off while no host answers it.
bool distribute_auto_move() {
  // The hook may be empty, so it is tested before it is called.
  const auto& hook = ui::UiHooks().CursorAutoMove;
  return hook && hook();
}

constexpr menu2::Input_ID kFilterConsumed = static_cast<menu2::Input_ID>(0xffffffffu);
constexpr menu2::Input_ID kFilterDefault = static_cast<menu2::Input_ID>(0);

}  // namespace

// ---- the rules ----

std::int32_t distribute_add_state(const distribute_figures_t& f) {
  // Pending youkon has not left the pool yet, so it counts against both bounds. With pool 12,
  // pending 5, sum 40 and limit 50, one more step needs 10 of the pool and makes 50, so it is
  // allowed. At pending 10 it would need 15 of 12 and gives 1. When both bounds fail, the pool's
  // reason wins.
  const bool pool_covers = f.pending + distribute_menu_t::kStep <= f.pool;
  if (f.sum + f.pending + distribute_menu_t::kStep <= f.limit && pool_covers) return -1;
  return pool_covers ? 2 : 1;
}

std::int32_t distribute_take_back_state(std::int64_t part, std::int64_t pending) {
  // Only pending youkon can be taken back, never what the part already holds. The part's value
  // merely picks the reason for the refusal.
  if (pending >= distribute_menu_t::kStep) return -1;
  return part >= 1 ? 3 : 4;
}

std::int64_t distribute_cost(std::int32_t valet_id, const std::int32_t* pending) {
  const data::valet_record_t* record = data::valet_record(valet_id);
  // Without a record or an amount list there is nothing to price, so the cost is 0.
  if (!record || !pending) return 0;
  const std::int64_t limit = data::config_t::instance().get_int(177, 50);
  const std::int64_t price = data::config_t::instance().get_int(178, 0);
  const std::int64_t sum = static_cast<std::int64_t>(record->youkon[1]) + record->youkon[2] + record->youkon[3];
  std::int64_t total = 0;
  for (int k = 1; k <= 3; ++k) {
    if (pending[k] == 0) continue;
    const std::int64_t part = record->youkon[k];
    // A part may grow only into the room the stored values of the other two leave. With limit 50
    // and parts 20, 10 and 10, part 1 can reach 30: pending 5 gives target 25 and 5 paid youkon,
    // while pending 15 would stop at 30 and pay for 10. Other parts' pending amounts are not seen
    // here; the add rule bounds the joint total.
    const std::int64_t target = std::max<std::int64_t>(std::min(part + pending[k], limit - (sum - part)), 0);
    const std::int64_t added = target - part;
    // A part already above its target gives a negative gain, which must not lower the price of the
    // others.
    if (added > 0) total += std::max<std::int64_t>(price * added, 0);
  }
  return total;
}

// ---- the cursor ----

void distribute_menu_t::CCursorAppearance::Update() {
  // The base runs first, since the code below replaces the corners of the quad it leaves and reads
  // its placed cell.
  menu2::CStandardCursorAppearance::Update();
  last_column = placed_column;
  last_line = placed_row;
  // In button mode the shape made by the base stays as it is.
  if (row_spanning) return;
  const std::int32_t column = placed_column;
  // Picks the middle column of the group the cursor is in. Other columns have no group and keep
  // the base shape.
  const std::int32_t centre = column >= 3 && column <= 5 ? 4 : column >= 6 && column <= 8 ? 7 : -1;
  if (centre < 0) return;
  const double w = std::round(width);
  const double h = std::round(height);
  // The corners are relative to the cursor's own cell, so the offset to the middle column is added
  // back. The quad covers the middle cell and half a step on each side. With width 30 the step is
  // 30.5: column 3 gives 15 to 76, column 5 gives -46 to 15, and as column 5 lies 61 further right
  // both are the same place on screen.
  const double step = w + 0.5;
  const auto left = static_cast<float>(std::round((centre - column) * step - 0.5 - step / 2.0));
  const auto right = static_cast<float>(std::round(w + (centre - column) * step + step / 2.0));
  const auto bottom = static_cast<float>(h - 0.5);
  local[0] = D3DXVECTOR3(left, -0.5f, 0.0f);
  local[1] = D3DXVECTOR3(right, -0.5f, 0.0f);
  local[2] = D3DXVECTOR3(right, bottom, 0.0f);
  local[3] = D3DXVECTOR3(left, bottom, 0.0f);
}

void distribute_menu_t::CCursorAppearance::Advance(double dt) {
  // Moving within a group changes the relative corners, so a new column needs a new shape even
  // though the picture stays put. The flag is set before the base advances, so the base finds it
  // in the same call.
  if (placed_column != last_column || placed_row != last_line) dirty = true;
  menu2::CStandardCursorAppearance::Advance(dt);
}

void distribute_menu_t::CCursorAppearance::set_button_mode(bool on) {
  // Setting the mode it already has must not ask for another rebuild.
  if (row_spanning == on) return;
  row_spanning = on;
  dirty = true;
}

// ---- the menu ----

distribute_menu_t::distribute_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system,
                                     const path_t& opener, std::int32_t valet)
    : menu_node_t(self, system, opener), inputter::node_t(kInputPriority), valet_id(valet) {
  // Inside the constructor this call resolves to this class's build(). The member defaults are
  // already in place, so the first refresh reads zero pending amounts.
  build();
}

distribute_menu_t::~distribute_menu_t() = default;

void distribute_menu_t::attach(bool keep_alive) {
  if (keep_alive) {
    // The pushed pointer shares ownership with the camp node but points at its input base, so the
    // input list and the camp tree keep one and the same object alive.
    if (std::shared_ptr<camp::node_t> self = weak_from_this().lock())
      system->input_nodes().push(std::shared_ptr<inputter::node_t>(self, static_cast<inputter::node_t*>(this)));
  }
  menu_node_t::attach(keep_alive);
}

distribute_figures_t distribute_menu_t::figures() const {
  // Read from the game data on each call and never cached, so the rules follow changes made
  // elsewhere while the menu is open.
  distribute_figures_t f;
  f.pool = data::ivalue(4);
  f.pending = static_cast<std::int64_t>(pending[1]) + pending[2] + pending[3];
  f.sum = data::valet_youkon(valet_id, 4);
  // A limit of 0 for an unknown valet makes the add rule refuse every step, as long as the stored
  // sum is not negative.
  f.limit = data::valet_record(valet_id) ? data::config_t::instance().get_int(177, 50) : 0;
  return f;
}

std::int32_t distribute_menu_t::take_back_state(std::int32_t line) const {
  // The clamp keeps the table lookup in range even for the line -1 that button datums carry.
  const std::int32_t part = kDistributeLinePart[std::clamp(line, 0, kDistributePartLines - 1)];
  return distribute_take_back_state(data::valet_youkon(valet_id, part), pending[part]);
}

// The result 5 is also a refusal reason: input() turns it into text 223.
std::int32_t distribute_menu_t::confirm_state() const { return figures().pending <= 0 ? 5 : -1; }

void distribute_menu_t::build() {
  // The hooks hold only this weak pointer, so the grid never keeps the menu alive and a late grid
  // event finds nothing to act on.
  const std::weak_ptr<distribute_menu_t> weak =
      std::static_pointer_cast<distribute_menu_t>(std::shared_ptr<camp::node_t>(weak_from_this().lock()));
  make_menu([&](const menu_ptr& m) {
    menu2::CMenu2& g = m->grid();
    g.SetColumnCount(kDistributeColumns);
    g.max_repeat_id = 19;
    cursor_look = std::make_shared<CCursorAppearance>();
    g.SetCursorAppearance(cursor_look);
    // Header: the valet's name, and the sum against the limit at the right.
    g.SetColumnTitle(menu2::CMenu2Item(0x1a, std::string(data::text_t::instance().find(1, valet_id).view()), kDistributeHeading),
                     0);
    // The format text is only a placeholder; refresh_cells() writes the real figures.
    g.SetColumnTitle(menu2::CMenu2Item(0x2001a, "%d / %d", kDistributeHeading), 8);
    const auto put = [&](int column, menu2::CMenu2Item item) {
      // Each put appends to the bottom of its column, so the rows come from the order of the
      // calls. All nine columns must get one cell per row, or the line numbers drift apart between
      // columns.
      g.edit_column = column;
      g.EditItems().push_back(std::move(item));
    };
    for (std::int32_t line = 0; line < kDistributePartLines; ++line) {
      // The state -1 is provisional; refresh_cells() writes the real one into each cell.
      const auto live = [&](std::int32_t kind) { return any::CAny::box(datum_t{kind, line, -1}); };
      put(0, menu2::CMenu2Item(0x20018, ""));
      put(1, menu2::CMenu2Item(0x18, std::string(distribute_text(265 + line).view())));
      put(2, menu2::CMenu2Item(0x20018, ""));
      put(3, grid_cell(kDistributeLive, "", kAddColour, kAddDisabled, live(kAdd)));
      put(4, grid_cell(kDistributeLive, std::string(distribute_text(23).view()), kAddColour, kAddDisabled, live(kAdd)));
      put(5, grid_cell(kDistributeLive, "", kAddColour, kAddDisabled, live(kAdd)));
      put(6, grid_cell(kDistributeLive | 0x20000, "", kDistributeWhite, kDistributeGrey, live(kTakeBack)));
      put(7, grid_cell(kDistributeLive, std::string(distribute_text(24).view()), kTakeBackColour, kTakeBackDisabled, live(kTakeBack)));
      put(8, grid_cell(kDistributeLive, "", kTakeBackColour, kTakeBackDisabled, live(kTakeBack)));
    }
    // Confirm must come before cancel, since the rows land on kConfirmLine 3 and kCancelLine 4.
    // Every column carries the button's datum, so a press anywhere on the row counts.
    for (const auto& [kind, label] : {std::pair{kConfirm, 74}, std::pair{kCancel, 57}}) {
      for (int column = 0; column < kDistributeColumns; ++column)
        put(column, grid_cell(kDistributeLive, column == kButtonCell ? std::string(distribute_text(label).view()) : "", kDistributeWhite, kDistributeGrey,
                         any::CAny::box(datum_t{kind, -1, -1})));
    }
    g.edit_column = 0;

    g.OnCursorMoved = [weak](menu2::CMenu2&, const menu2::Grid&) {
      if (const auto self = weak.lock()) self->renew_cursor_pieces();
    };
    g.OnDecide = [weak](menu2::CMenu2& grid, bool decided, const menu2::Grid* at, bool by_mouse) {
      const auto self = weak.lock();
      if (!self) return;
      // Leaving the grid is queued as a press of the cancel button, so both ways out take the same
      // path through input().
      if (!decided) {
        self->events.push_back(event_t{datum_t{kCancel, -1, -1}, true});
      } else if (at && datum_at(grid, *at)) {
        self->events.push_back(event_t{*datum_at(grid, *at), true});
      } else {
        sound::play_se("se003");
      }
      (void)by_mouse;
    };
    g.InputFilter = [weak](menu2::CMenu2& grid, menu2::Input_ID id, bool repeat, bool by_mouse, bool) {
      const auto self = weak.lock();
      return self ? self->filter(grid, id, repeat, by_mouse) : kFilterDefault;
    };
    // Nine columns of 30 pixels: the menu's width is theirs, not its widest
    // text's (the part names run on into the blank cells beside them).
    m->layout_hook = [](menu2::CMenu2& grid) {
      // At a screen scale of 1.5 a column is 45 pixels and the grid 405. The dirty bits are set
      // only when a width really changes; otherwise each layout pass would ask for the next one.
      const float w = static_cast<float>(std::round(30.0 * ui::ScreenMetrics().screen_scale));
      const float total = w * static_cast<float>(kDistributeColumns);
      if (grid.fixed_cell_w != w || grid.width != total) {
        grid.fixed_cell_w = w;
        grid.width = total;
        grid.dirty |= menu2::CMenu2::kLayout | menu2::CMenu2::kResizeFrame;
      }
    };
    // Makes the refresh that follows pick the starting cell.
    first_refresh = true;
  });
  if (menu) refresh_cells(true);
}

void distribute_menu_t::refresh_cells(bool with_preview) {
  if (!menu) return;
  menu2::CMenu2& g = menu->grid();
  // The old balloon entry is released before the new one is requested.
  kept.clear();
  if (system->balloon_viewer) kept.push_back(system->balloon_viewer->describe_valet(valet_id, 2));
  const distribute_figures_t f = figures();
  std::string header;
  // Shows the sum as it would be after confirming: 40 stored and 10 pending under a limit of 50
  // read "50 / 50".
  format_checked(header, "%d / %d", {distribute_clamp(f.sum + f.pending), distribute_clamp(f.limit)});
  g.columns[8].title.text = header;
  g.columns[8].title.Touch();
  g.dirty |= menu2::CMenu2::kLayout;

  // Pool and limit are shared by the parts, so one add state serves every line, while taking back
  // is decided per line.
  const std::int32_t add = distribute_add_state(f);
  const std::uint32_t add_colour = add == -1 ? kAddColour : kDistributeRefused;
  for (std::int32_t line = 0; line < kDistributePartLines; ++line) {
    const std::int32_t part = kDistributeLinePart[line];
    const std::int64_t value = static_cast<std::int64_t>(data::valet_youkon(valet_id, part)) + pending[part];
    const std::int32_t back = take_back_state(line);
    const std::uint32_t back_colour = back == -1 ? kTakeBackColour : kDistributeRefused;
    for (int column = 3; column <= 8; ++column) {
      menu2::CMenu2Item* item = g.GetItem(menu2::Grid{column, line});
      if (!item) continue;
      const bool is_add = column <= 5;
      const std::uint32_t c = is_add ? add_colour : back_colour;
      set_grid_colours(*item, c, half_colour(c));
      set_datum_state(g, menu2::Grid{column, line}, is_add ? add : back);
    }
    // Must follow the loop above, which has just given this cell the take-back colour; the number
    // itself stays white.
    if (menu2::CMenu2Item* shown = g.GetItem(menu2::Grid{kValueCell, line})) {
      std::string text;
      format_checked(text, "%d  ", {distribute_clamp(value)});
      shown->text = text;
      set_grid_colours(*shown, kDistributeWhite, kDistributeGrey);
    }
  }
  const std::int32_t confirm = confirm_state();
  for (int column = 0; column < kDistributeColumns; ++column) set_datum_state(g, menu2::Grid{column, kConfirmLine}, confirm);
  if (menu2::CMenu2Item* label = g.GetItem(menu2::Grid{kButtonCell, kConfirmLine})) {
    const std::uint32_t c = confirm == -1 ? kConfirmColour : kDistributeRefused;
    set_grid_colours(*label, c, half_colour(c));
  }
  g.dirty |= menu2::CMenu2::kLayout;

  // The cursor starts on the first add cell, else on the first line with something to take back,
  // else on cancel. With nothing pending, a refused add therefore leads straight to cancel.
  if (first_refresh) {
    first_refresh = false;
    menu2::Grid start{8, kCancelLine};
    if (add == -1) {
      start = menu2::Grid{kAddCell, 0};
    } else {
      for (std::int32_t line = 0; line < kDistributePartLines; ++line)
        if (take_back_state(line) == -1) {
          start = menu2::Grid{kTakeBackCell, line};
          break;
        }
    }
    g.cursor = start;
    g.dirty |= menu2::CMenu2::kCursor;
    if (distribute_auto_move()) g.MoveMouseToCursor(false, true);
  }
  if (with_preview) renew_cursor_pieces();
}

void distribute_menu_t::preview(std::int64_t cost_value, const std::int32_t* values, std::int32_t part,
                                std::int32_t step, std::int32_t help_id) {
  money_viewer_t* panel = system->money_viewer.get();
  std::int64_t total = 0;
  for (int k = 1; k <= 3; ++k) total += values[k];
  // The same panel is asked for each ability in turn. A cast of a null panel gives null too, so a
  // missing panel simply shows no change. The cost is bounded to 0 and above before it is negated,
  // so the negation cannot overflow.
  if (dynamic_cast<dynamic_money_viewer_t*>(panel))
    cursor_pieces.push_back(panel->push_change(distribute_clamp(-std::clamp<std::int64_t>(cost_value, 0, INT32_MAX))));
  if (auto* youkon = dynamic_cast<dynamic_youkon_viewer_t*>(panel))
    cursor_pieces.push_back(youkon->modify_pool(distribute_clamp(-total)));
  if (balloon_viewer_t* viewer = system->balloon_viewer.get()) {
    // A help text takes the place of the valet sheet; the two are never shown together.
    if (help_id != 0) {
      cursor_pieces.push_back(viewer->describe_text(help_id));
    } else {
      balloon_viewer_t::valet_change_t change;
      change.mode = 2;
      // Skips the unused word 0, so the first delta belongs to part 1.
      change.youkon.deltas = values + 1;
      change.youkon.direction = step;
      cursor_pieces.push_back(viewer->describe_valet(valet_id, change));
    }
  }
  // Parts 1 to 3 name a single part and 4 comes from the confirm button; 0, used by cancel, shows
  // no ranks.
  if (part != 0) cursor_pieces.push_back(show_youkon_ranks(valet_id, part, values, step));
}

void distribute_menu_t::renew_cursor_pieces() {
  // The previous cell's pieces go first, also when the new cell has none to show.
  cursor_pieces.clear();
  if (!menu) return;
  menu2::CMenu2& g = menu->grid();
  const menu2::Grid at = g.cursor;
  const datum_t* d = datum_at(g, at);
  if (cursor_look) {
    // The cursor's shape follows its cell: one group or the whole row.
    cursor_look->dirty = true;
    const bool buttons = at.row >= kConfirmLine;
    if (cursor_look->row_spanning != buttons) {
      cursor_look->set_button_mode(buttons);
      // The cursor's size changes only when it crosses between the part lines and the buttons.
      g.dirty |= menu2::CMenu2::kCursorSize;
    }
  }
  if (!d) return;
  if (d->kind == kAdd || d->kind == kTakeBack) {
    const std::int32_t line = std::clamp(d->line, 0, kDistributePartLines - 1);
    const std::int32_t part = kDistributeLinePart[line];
    const bool allowed = d->kind == kAdd ? add_state() == -1 : take_back_state(line) == -1;
    if (allowed) {
      // Previews the step on a copy, leaving the pending amounts untouched. With 5 pending on part
      // 1, the add cell of part 2 shows 5 and 5, so the pool display drops by 10. A refused cell
      // shows the current amounts with no direction.
      std::int32_t trial[4] = {pending[0], pending[1], pending[2], pending[3]};
      const std::int32_t step = d->kind == kAdd ? kStep : -kStep;
      trial[part] += step;
      preview(distribute_cost(valet_id, trial), trial, part, step, 0);
    } else {
      preview(cost(), pending, part, 0, 0);
    }
  } else if (d->kind == kConfirm) {
    preview(cost(), pending, 4, 0, 0);
  } else if (d->kind == kCancel) {
    // Cancel shows zero cost and zero youkon, the outcome if the player leaves now.
    const std::int32_t none[4] = {0, 0, 0, 0};
    preview(0, none, 0, 0, 57);
  }
}

void distribute_menu_t::step_part(std::int32_t line, std::int32_t delta) {
  const std::int32_t part = kDistributeLinePart[std::clamp(line, 0, kDistributePartLines - 1)];
  // The sign of the delta chooses the rule. The check is repeated here, so no caller can drive a
  // part below zero pending or past the pool or limit.
  const bool allowed = delta > 0 ? add_state() == -1 : take_back_state(line) == -1;
  if (allowed) pending[part] += delta;
}

void distribute_menu_t::queue_cell(menu2::CMenu2& grid, menu2::Grid at, bool fresh) {
  // The datum is copied into the event, so a later repaint of the cell does not alter a queued
  // press.
  if (const datum_t* d = datum_at(grid, at)) events.push_back(event_t{*d, fresh});
}

menu2::Input_ID distribute_menu_t::filter(menu2::CMenu2& grid, menu2::Input_ID id, bool repeat, bool by_mouse) {
  const menu2::Grid at = grid.cursor;
  const bool part_line = at.row >= 0 && at.row < kDistributePartLines;
  // A mouse press counts as fresh even when flagged as a repeat, so its refusal is explained.
  const bool fresh = !repeat || by_mouse;
  const auto adjust_columns = [&] {
    // The confirm row can be entered at any column, but the part lines have live cells only from
    // column 3 on. Before moving up, the cursor goes to a labelled column: column 1 becomes 4,
    // column 8 becomes 7.
    if (at.row == kConfirmLine) grid.SetCursor(menu2::Grid{at.column <= 5 ? kAddCell : kTakeBackCell, at.row}, true);
  };
  const auto decide_cell = [&](menu2::Input_ID no_datum) {
    if (!datum_at(grid, at)) return no_datum;
    queue_cell(grid, at, fresh);
    return kFilterConsumed;
  };
  switch (id) {
    case menu2::kInputUp: adjust_columns(); return kFilterDefault;
    case menu2::kInputDown:
      if (!repeat && grid.wrap_v && at.row == kCancelLine) adjust_columns();
      return kFilterDefault;
    case menu2::kInputLeft:
      if (!part_line) return kFilterDefault;
      // Left first brings the cursor into the add group: it is put on column 5 and the Left passed
      // on steps from there towards the label in column 4. Once inside the group, Left itself is a
      // press of add. Right mirrors this with columns 6 and 7.
      if (at.column < 3 || at.column > 5) {
        grid.SetCursor(menu2::Grid{5, at.row}, true);
        return menu2::kInputLeft;
      }
      return decide_cell(menu2::kInputDecide);
    case menu2::kInputRight:
      if (!part_line) return kFilterDefault;
      if (at.column < 6 || at.column > 8) {
        grid.SetCursor(menu2::Grid{6, at.row}, true);
        return menu2::kInputRight;
      }
      return decide_cell(menu2::kInputDecide);
    case menu2::kInputPageUp:
    // The page keys become jumps to the first or last row, with the column corrected first when
    // leaving the confirm row upwards.
    case menu2::kInputPageLeft: adjust_columns(); return menu2::kInputTop;
    case menu2::kInputPageDown:
    case menu2::kInputPageRight: return menu2::kInputBottom;
    case menu2::kInputTop:
    case menu2::kInputFirstColumn:
    case menu2::kInputBottom:
    case menu2::kInputLastColumn: {
      // On a part line these keys add or take back as much as possible; on the button rows they
      // keep their default meaning. With pool 23 and enough room under the limit, adding stops at
      // 20 pending, as 25 would pass the pool.
      if (!part_line) return kFilterDefault;
      if (repeat) return kFilterConsumed;
      const bool adding = id == menu2::kInputTop || id == menu2::kInputFirstColumn;
      const std::int32_t line = at.row;
      // Each step re-reads the state, so the loop ends once refused.
      for (int guard = 0; guard < 1 << 16; ++guard) {
        const bool allowed = adding ? add_state() == -1 : take_back_state(line) == -1;
        if (!allowed) break;
        step_part(line, adding ? kStep : -kStep);
        // The preview is left out inside the loop and renewed once after it.
        refresh_cells(false);
      }
      renew_cursor_pieces();
      sound::play_se("se004");
      grid.SetCursor(menu2::Grid{adding ? 5 : 6, line}, true);
      return adding ? menu2::kInputLeft : menu2::kInputRight;
    }
    // Button rows fall through to the grid's own decide, which reaches the OnDecide hook.
    case menu2::kInputDecide: return part_line ? decide_cell(kFilterDefault) : kFilterDefault;
    case menu2::kInputWheelUp:
    case menu2::kInputWheelDown: {
      // On the button rows the wheel is swallowed without effect. On a part line it steps at once,
      // without the queue, and a refused turn stays silent.
      if (!part_line) return kFilterConsumed;
      const bool adding = id == menu2::kInputWheelUp;
      const bool allowed = adding ? add_state() == -1 : take_back_state(at.row) == -1;
      if (allowed) {
        step_part(at.row, adding ? kStep : -kStep);
        refresh_cells(true);
        sound::play_se("se004");
      }
      return kFilterConsumed;
    }
    default: return kFilterDefault;
  }
}

void distribute_menu_t::input(inputter::state_t& state) {
  // While input is not ready the queue is left as it is, and its presses wait for a later call.
  if (!state.input_ready || events.empty()) return;
  // Keeps the node alive until the end of this call, even if on_cancel() gives up its other
  // owners.
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  bool button_seen = false;
  bool repeat_seen = false;
  std::int32_t reason = 0;
  while (!events.empty()) {
    // The event is copied before it is popped, since the datum reference below must not point into
    // the queue.
    const event_t e = events.front();
    events.pop_front();
    const datum_t& d = e.datum;
    if (d.kind == kAdd || d.kind == kTakeBack) {
      if (!e.fresh) repeat_seen = true;
      // The state now, not the one the cell held when it was pressed: two
      // presses in one frame never pass the pool or the limit.
      const std::int32_t line = std::clamp(d.line, 0, kDistributePartLines - 1);
      const std::int32_t now = d.kind == kAdd ? add_state() : take_back_state(line);
      if (now == -1) {
        step_part(line, d.kind == kAdd ? kStep : -kStep);
        refresh_cells(true);
        sound::play_se("se004");
        // One allowed press settles the whole call; presses queued behind it are dropped.
        events.clear();
        state.input_ready = false;
        return;
      }
      // Only the first refusal is explained, however many follow.
      if (reason == 0) reason = now;
      continue;
    }
    button_seen = true;
    const std::int32_t now = d.kind == kConfirm ? confirm_state() : -1;
    if (now == -1) {
      if (d.kind == kConfirm) {
        // Too little money is reported before the question is asked, and the pending amounts stay
        // for the player to reduce.
        if (data::ivalue(3) < cost()) {
          sound::play_se("se003");
          message_boxes().notice(*system, distribute_text(kDistributeMoneyNotice), nullptr);
        } else {
          ask_confirmation();
        }
        events.clear();
        state.input_ready = false;
      } else {
        events.clear();
        on_cancel(state, e.fresh);
      }
      return;
    }
    if (reason == 0) reason = now;
  }
  // The refusal is quiet only if a part press came from a held key and no button was pressed.
  // Reasons 1 to 5 select texts 219 to 223.
  if (button_seen || !repeat_seen) {
    sound::play_se("se003");
    if (reason > 0) message_boxes().notice(*system, distribute_text(218 + reason), nullptr);
  }
  state.input_ready = false;
}

void distribute_menu_t::ask_confirmation() {
  const std::weak_ptr<distribute_menu_t> weak =
      std::static_pointer_cast<distribute_menu_t>(std::shared_ptr<camp::node_t>(weak_from_this().lock()));
  system_t* camp = system;
  const std::int32_t valet = valet_id;
  ask_valet_question(*system, kDistributeQuestion, valet_id, [weak, camp, valet](bool yes) {
    const std::shared_ptr<distribute_menu_t> self = weak.lock();
    if (!self) return;
    if (!yes) {
      // After a no the menu and its pending amounts remain, and the mouse returns to the cursor if
      // that setting is on.
      if (distribute_auto_move() && self->menu) self->menu->grid().MoveMouseToCursor(false, true);
      return;
    }
    valet_progress_t progress;
    progress.valet = valet;
    // Must run before apply(), while the valet still has its old values, so the report can show
    // the difference.
    progress.take(valet);
    // A refused apply leaves the menu open with its pending amounts intact.
    if (!self->apply()) return;
    if (camp->balloon_viewer) progress.keep.push_back(camp->balloon_viewer->describe_valet(valet, 2));
    progress.keep.push_back(show_youkon_ranks(valet, 4, nullptr, 0));
    progress.report(*camp, nullptr, kValetReportShift);
    self->suicide();
  });
}

bool distribute_menu_t::apply() {
  // Read again now: the money or the pool may have changed while the
  // question was open.
  const distribute_figures_t f = figures();
  const std::int64_t money = data::ivalue(3);
  // Taken before the parts are raised: the cost depends on the stored values, so reading it after
  // the writes could give another sum.
  const std::int64_t price = cost();
  if (money < price || f.pool < f.pending || f.pending <= 0) {
    sound::play_se("se003");
    message_boxes().notice(*system, distribute_text(kDistributeMoneyNotice), nullptr);
    return false;
  }
  // The effect starts only once the checks have passed.
  play_buildup_effect(*system);
  std::int64_t applied = 0;
  for (int k = 1; k <= 3; ++k)
    if (pending[k] != 0) applied += data::add_valet_youkon(valet_id, k, pending[k]);
  // Only what the parts took leaves the pool.
  if (applied != 0) data::set_youkon(distribute_clamp(std::max<std::int64_t>(f.pool - applied, 0)));
  data::set_ivalue(3, distribute_clamp(std::max<std::int64_t>(money - price, 0)));
  print_log("camp: %s takes %d youkon (%d, %d, %d), the pool holds %d", data::text_t::instance().find(1, valet_id).c_str(),
            distribute_clamp(applied), pending[1], pending[2], pending[3], data::ivalue(4));
  // The amounts are now part of the stored values; left in place, figures() would count them
  // twice.
  for (std::int32_t& p : pending) p = 0;
  if (money_viewer_t* panel = system->money_viewer.get()) {
    // The panel is handed the new balance explicitly, after the money has been written.
    panel->set_value(data::ivalue(3));
    panel->refresh();
  }
  return true;
}

}  // namespace ostrel::camp
