// The timed sub-order that writes one battle log line at a timing point of
// the running motion. Instance N is built for timing point N; the instances
// differ only in their type.
#pragma once

#include <cstdint>
#include <memory>

#include "base/basic_string.h"
#include "battle/act/order.h"

namespace ostrel::battle::act {

template <int N>
class show_log_t;

template <>
class show_log_t<0> : public timing_suborder_t<0> {
 public:
  // Takes the text and the link over (the caller's are left empty).
  show_log_t(basic_string_t&& text, std::weak_ptr<void>&& link, std::int32_t timing);
  // Shares the text (the caller keeps its reference).
  static std::unique_ptr<show_log_t> show_log_t_shared(const basic_string_t& text, std::weak_ptr<void>&& link,
                                                      std::int32_t timing) {
    return std::make_unique<show_log_t>(basic_string_t(text), std::move(link), timing);
  }

  void fire(Interface::interface_t& facade, const handle_t& at) override;

  // The presentation log serial current when the sub-order was made.
  std::uint64_t log_serial;
  basic_string_t text;
  std::weak_ptr<void> link;
  // When set and true by the time the line is written, it is not shown.
  std::shared_ptr<bool> suppress;
};

template <int N>
class show_log_t : public show_log_t<0> {
  static_assert(N >= 1 && N <= 8, "timing points 1 to 8");

 public:
  using show_log_t<0>::show_log_t;
  static std::unique_ptr<show_log_t> show_log_t_shared(const basic_string_t& text, std::weak_ptr<void>&& link,
                                                      std::int32_t timing) {
    return std::make_unique<show_log_t>(basic_string_t(text), std::move(link), timing);
  }
};

}  // namespace ostrel::battle::act
