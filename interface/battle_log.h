// The battle log at the bottom-left of the screen: up to five lines that
// show for two seconds, rise a row a second and fade out in the top row.
// The log lives through its core's registry and removes itself once its
// last line has gone; the next line makes a new one.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "core/draw_nodes.h"
#include "core/nodes.h"
#include "core/suicider.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::widget {
class font_text_t;
class gradation_box_t;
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

}  // namespace ostrel::Interface
