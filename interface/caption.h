// The caption band: a short text (the floor's name, a special move) in a dark
// band centred at the top of the battle screen. Each request is tied to a
// holder; the band shows the newest request whose holder lives, fades in
// with the first and out when none is left. A cut request appears and
// leaves without fading.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "interface/hud_drawers.h"

namespace ostrel::widget {
class font_text_t;
class gradation_box_t;
}  // namespace ostrel::widget

namespace ostrel::Interface {

class caption_drawer_t final : public widgets_drawer_t, public advancer::node_t {
 public:
  enum state_t : std::int32_t { idle = 0, fading_in = 1, showing = 2, fading_out = 3 };
  struct request_t {
    bool cut;
    std::weak_ptr<void> holder;
    std::string text;
  };
  static constexpr std::int32_t caption_priority = 0x7FFF800D;

  caption_drawer_t();
  ~caption_drawer_t() override;

  // Queues a request (an empty text is ignored) and shows it at once.
  void show(std::string_view text, std::weak_ptr<void> holder, bool cut);
  void advance(inputter::state_t& state) override;

  state_t state() const { return state_; }
  const std::deque<request_t>& queue() const { return queue_; }
  const std::shared_ptr<draw::has_children_t>& group() const { return group_; }
  const std::shared_ptr<widget::font_text_t>& text() const { return text_; }

 private:
  void show_text(std::string_view text, bool cut);
  void release();

  std::deque<request_t> queue_;
  state_t state_ = idle;
  std::shared_ptr<draw::has_children_t> group_;
  std::shared_ptr<widget::gradation_box_t> left_;
  std::shared_ptr<widget::gradation_box_t> right_;
  std::shared_ptr<widget::font_text_t> text_;
  bool cut_ = false;
};

}  // namespace ostrel::Interface
