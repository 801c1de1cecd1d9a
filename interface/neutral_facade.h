// The facade of a program without a battle screen: every command finishes as
// soon as the driver reaches it and shows nothing; callbacks still run, so
// tokens are released and the battle's own continuations go on. Message
// boxes close at once with the answer "no".
#pragma once

#include <memory>

#include "interface/implement.h"

namespace ostrel::Interface {

class neutral_facade_t : public implement_t {
 public:
  using implement_t::implement_t;

 protected:
  handle_t make_command(std::string line, function_t body, std::function<bool()> when, std::uint32_t unit) override;
  handle_t make_wait(std::string line, double seconds, std::uint32_t unit) override;
  handle_t make_watch(std::string line, std::function<bool()> done, watch_kind_t kind, std::uint32_t unit) override;
  std::shared_ptr<window_t> make_window(std::string line, std::function<void(bool)> answer) override;
};

std::shared_ptr<implement_t> make_neutral_facade(advancer::container_t& advancers);

}  // namespace ostrel::Interface
