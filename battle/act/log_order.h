// The order that adds one battle log line; it never delays later orders of
// its units.
#pragma once

#include <cstdint>
#include <memory>

#include "base/basic_string.h"
#include "battle/act/order.h"

namespace ostrel::battle::act {

class log_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  // The log group current when the order was built; the cockpit sorts its
  // history by it.
  std::uint64_t group = 0;
  basic_string_t text;
  std::weak_ptr<void> subject;
  double delay = 0.0;
  // When set and true by the time the line is written, it is not shown.
  std::shared_ptr<bool> suppress;
};

}  // namespace ostrel::battle::act
