// What the camp asks of its surroundings, as a test sets it: each answer is
// a value the test may set; unset ones answer as the camp on its own, and
// automatic saves are counted.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/surroundings_service.h"
#include "tests/support/installed_double.h"

namespace ostrel::test {

class camp_surroundings_double_t : public ostrel::camp::surroundings_service_t {
 public:
  // The installed double, installed now when another service answers.
  static camp_surroundings_double_t& get() {
    return installed_double<camp_surroundings_double_t>(ostrel::camp::surroundings_service_slot());
  }

  std::shared_ptr<ostrel::camp::io_t> make_io() override { return io; }
  std::uint32_t sort_mode() override { return sort ? *sort : surroundings_service_t::sort_mode(); }
  void autosave() override { ++saves; }

  std::shared_ptr<ostrel::camp::io_t> io;
  // Read at every ask, so a test may change the value it points at.
  const std::uint32_t* sort = nullptr;
  int saves = 0;
};

}  // namespace ostrel::test
