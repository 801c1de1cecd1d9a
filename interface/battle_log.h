// The battle log at the bottom-left of the screen: up to five lines that
// show for two seconds, rise a row a second and fade out in the top row.
// The log lives through its core's registry and removes itself once its
// last line has gone; the next line makes a new one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/draw_nodes.h"
#include "core/nodes.h"
#include "core/suicider.h"
#include "interface/facade_types.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::widget {
class font_text_t;
class gradation_box_t;
namespace menu {
class menu_t;
}
}  // namespace ostrel::widget

namespace ostrel::Interface {

// The text without its leading and trailing white space (ASCII space, tab
// to carriage return, and the full-width space), stepping by whole CP932
// characters; a lead byte at the very end counts as one character.
std::string_view trim_cp932(std::string_view text);

class dynamic_log_t : public suicider::node_t, public advancer::node_t, public draw::has_children_t {
 public:
  static constexpr std::size_t max_lines = 5;
  static constexpr double row_height = 24.0;
  static constexpr double line_seconds = 2.0;

  struct line_t {
    std::weak_ptr<void> hold;
    double timer = line_seconds;
    double row = 5.0;
    std::shared_ptr<widget::font_text_t> text;
  };

  // Registers the log with the core's advancers, drawers and registry.
  static std::shared_ptr<dynamic_log_t> create(core::core_t& core);
  explicit dynamic_log_t(core::core_t& core);
  ~dynamic_log_t() override;

  // A new bottom line; an empty text with a live hold keeps an empty row.
  void add_line(std::string_view text, std::weak_ptr<void> hold);
  void advance(inputter::state_t& state) override;

  const std::deque<line_t>& lines() const { return lines_; }
  const std::shared_ptr<widget::gradation_box_t>& background() const { return background_; }

 private:
  static void place(line_t& line);

  std::deque<line_t> lines_;
  std::shared_ptr<widget::gradation_box_t> background_;
};

// The history window: every logged line in a scrollable list under a title
// with their count. Up and down scroll it a row; cancel closes it. It lives
// through the core's registry until then; a removal by the core (the end of
// the battle) does not call the close callback.
class stable_log_t : public suicider::node_t, public suicider::has_on_suicide, public window_t {
 public:
  // `direction` above 0 opens at the first line, otherwise at the last.
  static std::shared_ptr<stable_log_t> create(core::core_t& core, std::int32_t direction, std::function<void()> close,
                                              const std::vector<std::string_view>& texts);
  stable_log_t(std::int32_t direction, std::function<void()> close, const std::vector<std::string_view>& texts);
  ~stable_log_t() override;

  void on_suicide(bool by_owner) override;
  // What the cancel key does: the closing sound, then self-removal.
  void cancel();

  const std::shared_ptr<widget::menu::menu_t>& menu() const { return menu_; }
  // The title: the format of the history title text with the count.
  static std::string title(std::size_t count);

 private:
  std::shared_ptr<widget::menu::menu_t> menu_;
  std::function<void()> close_;
};

}  // namespace ostrel::Interface
