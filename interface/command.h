// The command nodes of the battle screen: every facade operation hands back
// one of these, and the facade's two driver containers run them over frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/driver/driver.h"

namespace ostrel::Interface {

// A handle designates a command node; pushing onto it queues behind it.
using handle_t = std::shared_ptr<driver::node_t>;

// A driver node with its own start and stop, called when the driver starts
// it and when it has finished.
class command_t : public driver::node_t {
 public:
  virtual void start() {}
  virtual void stop() {}

  // The unit whose actor the command works on (0: none); a command pending
  // for every unit counts in every unit's join.
  std::uint32_t actor = 0;
  bool every_actor = false;

 private:
  void on_start() final { start(); }
  void on_finish() final { stop(); }
};

// Does its work in its start and finishes there.
class moment_command_t : public command_t {
 public:
  void start() final;

 protected:
  virtual void work() = 0;
};

// Runs a function once when the driver reaches it (nothing when empty).
class callback_t : public moment_command_t {
 public:
  explicit callback_t(std::function<void()> function) : function_(std::move(function)) {}

 protected:
  void work() override;

 private:
  std::function<void()> function_;
};

// Finishes once `seconds` have passed on the clock after its start (at once
// for 0 or less, or a value that is not a number).
class wait_t : public command_t, public driver::has_on_drive_t {
 public:
  wait_t(std::function<double()> clock, double seconds) : clock_(std::move(clock)), seconds_(seconds) {}
  void start() override;
  void on_drive() override;

 private:
  std::function<double()> clock_;
  double seconds_;
  double end_ = 0.0;
};

// Finishes at the first driver pass at which the condition holds (checked
// at its start as well).
class watch_t : public command_t, public driver::has_on_drive_t {
 public:
  explicit watch_t(std::function<bool()> done) : done_(std::move(done)) {}
  void start() override;
  void on_drive() override;

 private:
  void check();
  std::function<bool()> done_;
};

}  // namespace ostrel::Interface
