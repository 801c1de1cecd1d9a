// The AI turn's decisions, written out: both 200-turn runs of ai_turn (one
// enemy, then forty, the same seed), every order of every turn with its
// type, a move's unit, cell and facing, a use's skill, and after each turn
// every unit's cell, facing and life. Two builds that print the same trace
// made the same decisions; a change meant to make the AI cheaper must leave
// it byte for byte. Last line orders=<both runs' order count>.
#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "battle/act/action.h"
#include "battle/act/orders.h"
#include "battle/btSystem.h"
#include "bench/ai_bench_world.h"
#include "bench/short_run.h"
#include "core/nodes.h"
#include "interface/neutral_facade.h"
#include "tests/battle/support/ai_floor.h"
#include "tests/support/temp_roots.h"

namespace {

std::string type_name(const std::type_info& t) {
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string s = d ? d : t.name();
  std::free(d);
  return s;
}

void print_unit(const char* kind, const ostrel::battle::unit::unit_t& u) {
  std::printf(" %s%u %d,%d d%d hp%.1f\n", kind, u.serial, u.area.x0, u.area.y0, u.dir, u.hp());
}

std::size_t run(std::int32_t enemies, int turns) {
  ai_floor::party_t p = ai_floor::make_party(5, enemies);
  if (!p.world) {
    std::printf("the floor could not be built\n");
    return 0;
  }
  std::size_t count = 0;
  for (int t = 0; t < turns; ++t) {
    const auto orders = ai_floor::wait_turn(p);
    count += orders.size();
    std::printf("T%d n=%zu\n", t, orders.size());
    for (const auto& o : orders) {
      const auto& order = *o;
      std::printf(" %s", type_name(typeid(order)).c_str());
      if (const auto* m = dynamic_cast<const ostrel::battle::act::move_t*>(o.get()))
        std::printf(" s=%u %d,%d d=%d", m->serial, m->x, m->y, m->dir);
      if (const auto* a = dynamic_cast<const ostrel::battle::act::action_t*>(o.get()))
        std::printf(" skill=%X", static_cast<unsigned>(a->skill.id));
      if (const auto* s = dynamic_cast<const ostrel::battle::act::still_t*>(o.get()))
        std::printf(" s=%u d=%d", s->serial, s->dir);
      if (const auto* tp = dynamic_cast<const ostrel::battle::act::toppable_t*>(o.get())) {
        std::printf(" u=%u [", tp->unit);
        for (const auto u : tp->units) std::printf("%u ", u);
        std::printf("]");
      }
      std::printf("\n");
    }
    print_unit("P", *p.player);
    for (const auto& v : p.valets) print_unit("V", *v);
    for (const auto& e : p.enemies) print_unit("E", *e);
    std::printf(" units=%zu\n", p.world->units.size());
  }
  std::printf("run orders=%zu\n", count);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = bench::ShortRun(argc, argv) ? 3 : 200;
  const bench::ai_bench_world_t world;
  if (!world.tables) {
    std::printf("the tables could not be written\norders=0\n");
    return 1;
  }
  const std::size_t one = run(1, turns);
  const std::size_t forty = run(40, turns);
  std::printf("orders=%zu\n", one + forty);
  return 0;
}
