#include "interface/command.h"

#include <cmath>

namespace ostrel::Interface {

void moment_command_t::start() {
  // The node may be the last reference to itself once it has finished.
  handle_t self = shared_from_this();
  work();
  drive_and_release();
}

void callback_t::work() {
  if (function_) function_();
}

void wait_t::start() {
  if (!(seconds_ > 0.0) || !clock_) {
    drive_and_release();
    return;
  }
  end_ = clock_() + seconds_;
}

void wait_t::on_drive() {
  if (finished()) return;
  if (clock_() >= end_) {
    handle_t self = shared_from_this();
    finish(true);
  }
}

void watch_t::start() { check(); }

void watch_t::on_drive() { check(); }

void watch_t::check() {
  if (finished()) return;
  if (!done_ || done_()) {
    handle_t self = shared_from_this();
    finish(true);
  }
}

}  // namespace ostrel::Interface
