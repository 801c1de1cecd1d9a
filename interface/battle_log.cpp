/*
 * Shows battle messages in two ways: a strip of short-lived lines that count down, slide up and
 * fade, and a menu window listing the texts it is given. The strip keeps its lines oldest first.
 * New lines push the older ones up from the bottom, and each update then walks from the top down,
 * moving, fading and erasing them and sizing the background to fit. Both objects should be made
 * through their create functions, which hand them to the core's lists. The strip detaches itself
 * when it runs empty, while the window goes through suicide, whose handler runs the close
 * callback.
 */
#include "interface/battle_log.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "core/any.h"
#include "core/core.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "host/gpu/x/d3dx_math.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/grid_menu_item.h"
#include "ui/widget/font_text.h"
#include "ui/widget/gradation_box.h"
#include "ui/widget/menu.h"

namespace ostrel::Interface {

namespace {

constexpr std::int32_t log_priority = 0x7FFF8007;
constexpr float background_top = -144.0f;
// The newest line's bottom edge stands this far above the picture's bottom:
// the bottom-aligned text's descenders reach below its position.
constexpr double bottom_margin = 8.0;
constexpr std::int32_t history_input_priority = static_cast<std::int32_t>(0x80000005u);
constexpr std::int32_t history_priority = 0x7FFF800E;

// The two lead-byte ranges of CP932; the values from 0xA1 to 0xDF between them are single-byte
// half-width katakana.
bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The byte length of the character at `at` (1 or 2, never past the end).
std::size_t char_length(std::string_view text, std::size_t at) {
  return is_lead(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// A length of 2 means the second byte exists, so reading text[at + 1] stays in range. 0x81 0x40 is
// the full-width space.
bool is_space(std::string_view text, std::size_t at, std::size_t length) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (length == 1) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return c == 0x81 && static_cast<unsigned char>(text[at + 1]) == 0x40;
}

}  // namespace

// Scans forward only, because bytes read backwards are ambiguous: a trail byte 0x81 followed by
// "@" would look like a full-width space. For " A " first becomes 1 and end 2, giving "A". A blank
// text never sets either, so first stays at or above end and the result is empty. The result
// points into the caller's text.
std::string_view trim_cp932(std::string_view text) {
  std::size_t first = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = char_length(text, at);
    if (!is_space(text, at, length)) {
      first = std::min(first, at);
      end = at + length;
    }
    at += length;
  }
  return first < end ? text.substr(first, end - first) : std::string_view();
}

std::shared_ptr<dynamic_log_t> dynamic_log_t::create(core::core_t& core) {
  auto log = std::make_shared<dynamic_log_t>(core);
  core.advance_nodes().push(log);
  core.draw_nodes().push(log);
  log->suicider::node_t::attach(core.registry(), log);
  return log;
}

// The transform puts the local origin at y = 720, so rows and background use negative y. Alpha
// starts at 0 and advance() fades the log in.
dynamic_log_t::dynamic_log_t(core::core_t&) : advancer::node_t(0), draw::has_children_t(log_priority, 0.0f) {
  auto matrix = std::make_shared<D3DXMATRIX>();
  D3DXMatrixTranslation(matrix.get(), 0.0f, 720.0f, 0.0f);
  transform = std::move(matrix);
  alpha = 0.0;
  const widget::rect_t box{0.0f, background_top, 1280.0f, 0.0f};
  background_ = add(std::make_shared<widget::gradation_box_t>(box, widget::directional_t::top, 0x80000000u,
                                                               0x00000000u, 1.0, 24.0f));
}

dynamic_log_t::~dynamic_log_t() = default;

// Row 5 lands at y = -8 and row 1 at -104; fractional rows give the smooth rise.
void dynamic_log_t::place(line_t& line) {
  line.text->set_position(0.0f, static_cast<float>((line.row - 5.0) * row_height - bottom_margin));
}

// Caps the rows from the newest line back at 4, 3, 2 and so on, which frees row 5: rows 3.5 and 5
// become 3 and 4. Lines already higher stay put. A line still counting down gets its full time
// again, but one whose time has run out does not. At five lines the oldest is dropped.
void dynamic_log_t::add_line(std::string_view text, std::weak_ptr<void> hold) {
  double limit = 4.0;
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it, limit -= 1.0) {
    if (it->row > limit) {
      it->row = limit;
      place(*it);
    }
    if (it->timer > 0.0) it->timer = line_seconds;
  }
  while (lines_.size() >= max_lines) lines_.pop_front();
  line_t line;
  line.hold = std::move(hold);
  line.text = add(std::make_shared<widget::font_text_t>(20, D3DXVECTOR2(0.0f, 0.0f), 0xFFFFFFFFu, 1.0));
  line.text->set_align(-1, 2);
  line.text->set_text(text);
  place(line);
  lines_.push_back(std::move(line));
}

void dynamic_log_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  if (lines_.empty()) {
    auto self = detach();
    return;
  }
  const double dt = state.dt;
  if (dt > 0.0)
    for (auto& line : lines_) line.timer -= dt;

  // Carried from line to line: how many lines remain, the highest row the next one may rise to,
  // the opacity wanted for the whole log, and the top edge of the text.
  double count = 0.0;
  double target = 1.0;
  bool held_seen = false;
  double goal = 0.0;
  double top = 0.0;
  for (auto it = lines_.begin(); it != lines_.end();) {
    line_t& line = *it;
    const double y = (line.row - 5.0) * row_height;
    // An empty hold counts as expired, so such a line lasts by its timer alone. A staying line
    // also blocks those below: with one at row 2, later expired lines stop at rows 3 and 4.
    if (line.timer > 0.0 || !line.hold.expired()) {
      target = line.row + 1.0;
      goal = 1.0;
      held_seen = true;
      count += 1.0;
      top = std::min(top, y);
      ++it;
      continue;
    }
    // With no staying line above, the first line heads for row 0, the second for row 1, and so on.
    if (!held_seen) target = count;
    line.row = std::max(target, line.row - dt);
    place(line);
    double shift = 0.0;
    if (line.row < 1.0) {
      const double opacity = std::min(1.0, line.text->alpha() - dt);
      if (opacity <= 0.0) {
        it = lines_.erase(it);
        continue;
      }
      line.text->set_alpha(opacity);
      // The log starts to fade only once this line is below half opacity: 0.6 still asks for 1,
      // 0.3 for at least 0.6.
      goal = 2.0 * opacity > 1.0 ? 1.0 : std::max(goal, 2.0 * opacity);
      // Offsets the rise during the fade: at row 0.25 and opacity 0.25 the top is -114 + 18 = -96,
      // the same as at row 1.
      shift = (1.0 - opacity) * row_height;
    } else {
      goal = 1.0;
    }
    count += 1.0;
    top = std::min(top, (line.row - 5.0) * row_height + shift);
    if (held_seen) target += 1.0;
    ++it;
  }
  if (lines_.empty()) {
    auto self = detach();
    return;
  }
  if (alpha < goal)
    alpha = std::min(goal, alpha + 5.0 * dt);
  else if (alpha > goal)
    alpha = std::max(goal, alpha - 2.0 * dt);

  // The box is at least 144 high and grows for higher lines: a top of -120 gives an edge of -168.
  const float edge = std::min(background_top, static_cast<float>(top - 48.0));
  if (background_->rect().top != edge) background_->set_rect(0.0f, edge, 1280.0f, 0.0f);
}

// An empty format gives an empty title; a refused one is logged and replaced by the bare count.
std::string stable_log_t::title(std::size_t count) {
  const basic_string_t& format = data::text_t::instance().find(0, 32);
  std::string out;
  if (format.size() == 0) return out;
  // The format is data: a conversion other than one integer is refused.
  if (!format_checked(out, format.c_str(), {static_cast<std::int32_t>(count)})) {
    print_log("battle log history: title format \"%s\" refused", format.c_str());
    out = std::to_string(count);
  }
  return out;
}

std::shared_ptr<stable_log_t> stable_log_t::create(core::core_t& core, std::int32_t direction,
                                                   std::function<void()> close,
                                                   const std::vector<std::string_view>& texts) {
  auto window = std::make_shared<stable_log_t>(direction, std::move(close), texts);
  core.draw_nodes().push(window->menu_);
  core.input_nodes().push(window->menu_);
  window->attach(core.registry(), window);
  return window;
}

stable_log_t::stable_log_t(std::int32_t direction, std::function<void()> close,
                           const std::vector<std::string_view>& texts)
    : close_(std::move(close)) {
  const float centre = std::numeric_limits<float>::quiet_NaN();
  menu_ = std::make_shared<widget::menu::menu_t>(history_input_priority, 17, false, D3DXVECTOR2(centre, centre),
                                                 850.0f, 20, 0, 0);
  menu_->set_order(history_priority, 1.0f);
  menu_->add_text(title(texts.size()), 0xFFFFFFFFu);
  for (std::string_view text : texts)
    menu_->add(menu2::CMenu2Item(0, std::string(text)), menu2::CMenu2Item(), any::CAny());
  menu_->set_row_height(140);
  const std::int32_t last = static_cast<std::int32_t>(texts.size()) - 1;
  // With no texts last is -1, so the row is raised to 0.
  menu_->set_pending_row(direction > 0 ? 0 : std::max(last, 0));
  menu_->grid().SetCursorAppearance(nullptr);
  // Up and down scroll the list a row; every other input goes to the menu.
  menu_->input_hook = [](inputter::state_t&, menu2::CMenu2& grid, menu2::Input_ID& id, std::uint32_t&, bool&) {
    if (id != menu2::kInputUp && id != menu2::kInputDown) return true;
    const int delta = id == menu2::kInputUp ? -1 : 1;
    // The id is a reference, so the caller no longer sees up or down after the hook has handled
    // it.
    id = static_cast<menu2::Input_ID>(0xFFFFFFFFu);
    return grid.MoveRows(delta, false, false, false, false);
  };
  menu_->show();
  menu_->on_cancel = [this](inputter::state_t&, const menu2::CMenu2Item*, const any::CAny*, int) { cancel(); };
}

stable_log_t::~stable_log_t() = default;

void stable_log_t::cancel() {
  sound::play_se("se002", 1.0f);
  suicide();  // may end the window: nothing of it is touched afterwards
}

void stable_log_t::on_suicide(bool by_owner) {
  window_t::close();
  if (!by_owner && close_) {
    // Moved out and cleared before the call, so the callback runs at most once and may release the
    // window without destroying the function being executed.
    auto close = std::move(close_);
    close_ = nullptr;
    close();
  }
}

}  // namespace ostrel::Interface
