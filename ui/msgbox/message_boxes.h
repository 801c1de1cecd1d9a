// The two small windows a scene asks the player with, on the widget menu: a
// notice that shows a text of one or more lines until the player confirms or
// cancels it, and a yes/no question. The battle screen and the camp's menus
// make them on their own scene core through the same factories. A box lives
// in its core's self-removal registry until it closes; its creator hears the
// outcome once, through the callback, and only when the player closed it
// (never when the core ends first), and may watch it through the weak handle
// the factory returns, which expires as the box closes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/nodes.h"
#include "core/suicider.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::widget::menu {
class menu_t;
}

namespace ostrel::Interface {

// A window made of one menu of the widget toolkit, which it owns.
class has_menu_t {
 public:
  virtual ~has_menu_t() = default;
  const std::shared_ptr<widget::menu::menu_t>& menu() const { return menu_; }

 protected:
  std::shared_ptr<widget::menu::menu_t> menu_;
};

// The rows of a notice text: split at every LF, a CR right before it left
// out; the text after the last LF is a row only when it is not empty. Any
// length: nothing is copied into a fixed buffer.
std::vector<std::string_view> notice_rows(std::string_view text);

// The menu settings both boxes share.
inline constexpr std::int32_t msgbox_input_priority = static_cast<std::int32_t>(0x80000003u);
inline constexpr std::int32_t msgbox_draw_priority = 0x7FFFFF83;
inline constexpr std::int32_t msgbox_font_size = 25;

class notice_msgbox_t final : public suicider::node_t, public suicider::has_on_suicide, public has_menu_t {
 public:
  using close_t = std::function<void()>;

  // Shows the text on the core; `shift` moves the window right by that
  // share of half the screen (0: centred). An empty text shows nothing and
  // gives an expired handle: the callback is never called.
  static std::weak_ptr<notice_msgbox_t> create(core::core_t& core, std::string_view text, close_t close,
                                               float shift = 0.0f);
  notice_msgbox_t(const std::shared_ptr<notice_msgbox_t>& self, core::core_t& core, std::string_view text,
                  close_t close, float shift);
  ~notice_msgbox_t() override;

  // Unless forced (the core ending): "se001" when confirmed, else "se002",
  // then the callback.
  void on_suicide(bool forced) override;
  bool decided() const { return decided_; }

 private:
  // Consumes the input, starts the core's input delay and leaves the
  // registry (which may end the box).
  void close(inputter::state_t& state);

  core::core_t* core_;
  bool decided_ = false;
  close_t close_;
};

class query_msgbox_t final : public suicider::node_t, public suicider::has_on_suicide, public has_menu_t {
 public:
  using close_t = std::function<void(bool yes)>;

  // Asks the question with a yes row (its text, or btText 0/15 when empty)
  // and a no row (btText 0/16); the cursor starts on the yes row when
  // `default_yes` is set. Y answers yes and N no while the box is in front.
  static std::weak_ptr<query_msgbox_t> create(core::core_t& core, std::string_view question, std::string_view yes_text,
                                              close_t close, bool default_yes);
  static std::weak_ptr<query_msgbox_t> create(core::core_t& core, std::string_view question, close_t close,
                                              bool default_yes);
  query_msgbox_t(const std::shared_ptr<query_msgbox_t>& self, core::core_t& core, std::string_view question,
                 std::string_view yes_text, close_t close, bool default_yes);
  ~query_msgbox_t() override;

  // Unless forced: "se001" for yes, else "se002", then the callback with
  // the answer.
  void on_suicide(bool forced) override;
  bool answer_yes() const { return answer_yes_; }
  bool default_yes() const { return default_yes_; }

 private:
  void close(inputter::state_t& state);

  core::core_t* core_;
  bool default_yes_;
  bool answer_yes_ = false;
  close_t close_;
};

}  // namespace ostrel::Interface
