// What the AI turn benchmark and its trace both stand on: temporary roots for
// the tables, the neutral facade for every battle they build, and the
// generated floor's tables written once.
#pragma once

#include <memory>

#include "battle/btSystem.h"
#include "core/nodes.h"
#include "interface/neutral_facade.h"
#include "tests/battle/support/ai_floor.h"
#include "tests/support/temp_roots.h"

namespace bench {

struct ai_bench_world_t {
  test_support::temp_roots_t roots;
  ostrel::advancer::container_t advancers;
  bool tables = false;  // false when the tables could not be written

  ai_bench_world_t() {
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) {
      return std::make_shared<ostrel::Interface::neutral_facade_t>(advancers);
    });
    tables = ai_floor::put_tables();
  }
  ~ai_bench_world_t() { ostrel::battle::set_facade_maker(nullptr); }
  ai_bench_world_t(const ai_bench_world_t&) = delete;
  ai_bench_world_t& operator=(const ai_bench_world_t&) = delete;
};

}  // namespace bench
