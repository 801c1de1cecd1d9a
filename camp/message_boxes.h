// The message boxes a camp menu's rows show over the scene: a notice with
// one button and a yes/no question, the widget toolkit's (ui/msgbox), reached through
// message_boxes() so that tests can install a recording double.
#pragma once

#include <functional>
#include <memory>

#include "base/basic_string.h"
#include "base/installed.h"

namespace ostrel::camp {

class system_t;

class message_boxes_t {
 public:
  // The widget toolkit's boxes are this class's own; tests install doubles.
  static constexpr bool kOwnBodiesAreReal = true;
  virtual ~message_boxes_t() = default;
  // Shows the text; the callback runs when the box is dismissed. The box's
  // token, or null when none was made.
  virtual std::shared_ptr<void> notice(system_t& system, const basic_string_t& text,
                                       std::function<void()> on_close);
  // The same, the box moved right by `shift` of half the screen (negative:
  // left).
  virtual std::shared_ptr<void> notice_shifted(system_t& system, const basic_string_t& text,
                                               std::function<void()> on_close, float shift);
  // Asks a yes/no question (the yes row's text is the toolkit's); the
  // callback hears the answer when the box closes. The box's token, or null
  // when none was made.
  virtual std::shared_ptr<void> query(system_t& system, const basic_string_t& question,
                                      std::function<void(bool yes)> on_answer);
};

inline installed_t<message_boxes_t>& message_boxes_slot() {
  static installed_t<message_boxes_t> slot;
  return slot;
}
inline message_boxes_t& message_boxes() { return message_boxes_slot().get(); }

}  // namespace ostrel::camp
