/*
 * Makes the toolkit's notice and question boxes for a scene and returns a shared token for each.
 * create() answers a weak reference that lock() turns into the token, so a box already gone gives
 * null.
 */
#include "camp/message_boxes.h"

#include <utility>

#include "camp/system.h"
#include "ui/msgbox/message_boxes.h"

namespace ostrel::camp {

// Whatever on_close refers to must stay valid until the box is dismissed, not just for this call.
std::shared_ptr<void> message_boxes_t::notice(system_t& system, const basic_string_t& text,
                                              std::function<void()> on_close) {
  // The box lives in the scene's registry until the player closes it.
  return Interface::notice_msgbox_t::create(system, text.view(), std::move(on_close)).lock();
}

std::shared_ptr<void> message_boxes_t::notice_shifted(system_t& system, const basic_string_t& text,
                                                      std::function<void()> on_close, float shift) {
  return Interface::notice_msgbox_t::create(system, text.view(), std::move(on_close), shift).lock();
}

std::shared_ptr<void> message_boxes_t::query(system_t& system, const basic_string_t& question,
                                             std::function<void(bool yes)> on_answer) {
  return Interface::query_msgbox_t::create(system, question.view(), "", std::move(on_answer), false).lock();
}

}  // namespace ostrel::camp
