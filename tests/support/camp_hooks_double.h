// The camp's hooks as a test sets them: each answer is a value the test may
// set; unset ones answer as the camp on its own, and automatic saves are
// counted.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/camp_hooks.h"

namespace ostrel::test {

class camp_hooks_double_t : public ostrel::camp::camp_hooks_t {
 public:
  // The installed double, installed now when another service answers.
  static camp_hooks_double_t& get() {
    auto& slot = ostrel::camp::camp_hooks_slot();
    auto* current = dynamic_cast<camp_hooks_double_t*>(slot.installed().get());
    if (current) return *current;
    auto made = std::make_shared<camp_hooks_double_t>();
    slot.install(made);
    return *made;
  }

  std::shared_ptr<ostrel::camp::io_t> make_io() override { return io; }
  std::uint32_t sort_mode() override { return sort ? *sort : camp_hooks_t::sort_mode(); }
  void autosave() override { ++saves; }

  std::shared_ptr<ostrel::camp::io_t> io;
  // Read at every ask, so a test may change the value it points at.
  const std::uint32_t* sort = nullptr;
  int saves = 0;
};

}  // namespace ostrel::test
