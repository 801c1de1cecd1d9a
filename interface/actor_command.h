// Actor commands built in one allocation: the control block, the command and
// the function with its captures (the operation's arguments) sit together,
// and the node's weak self reference is connected by the same make. The
// battle screen hands each one the `op(args)` line it traces when it starts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "interface/command.h"

namespace ostrel::Interface {

class battle_screen_t;

// The line a command of the battle screen writes to the trace as it starts.
class command_trace_t {
 public:
  void set_trace(const battle_screen_t* screen, std::string line) {
    screen_ = screen;
    line_ = std::move(line);
  }

 protected:
  // Nothing without a screen.
  void write_trace() const;

 private:
  const battle_screen_t* screen_ = nullptr;
  std::string line_;
};

// A moment command on one unit's actor whose work is the function F.
template <class F>
class actor_function_t final : public moment_actor_command_t, public command_trace_t {
 public:
  actor_function_t(implement_t* owner, std::uint32_t unit, F function)
      : moment_actor_command_t(owner, unit), function_(std::move(function)) {}

 protected:
  void announce() override { write_trace(); }
  void invoke(actor_t& actor) override { function_(actor); }

 private:
  F function_;
};

template <class F>
std::shared_ptr<actor_function_t<std::decay_t<F>>> make_actor_command(implement_t* owner, std::uint32_t unit,
                                                                       F&& function) {
  return std::make_shared<actor_function_t<std::decay_t<F>>>(owner, unit, std::forward<F>(function));
}

}  // namespace ostrel::Interface
