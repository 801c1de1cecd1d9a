// The use's presentation on the battle screen over stand-in actors, on the
// null device: the time `action_t::run` takes to lay out one use with 8
// targets and 6 sub-orders, and the time to run a turn of 30 orders of
// which 6 are uses (the other orders are log lines, discards and steps).
// Only the building of the nodes is timed; the screen is then driven to
// idle so that every round starts from empty queues.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "bench/bench_unit.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "tests/battle/act/attack_figures.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

namespace act = ostrel::battle::act;
using Clock = std::chrono::steady_clock;

constexpr int kTargets = 8;
constexpr int kSuborders = 6;
// The orders must divide evenly by the uses: 30 / 6 = 5 makes every fifth order a use, and an
// uneven pair would give another number of uses than the one printed.
constexpr int kTurnOrders = 30;
constexpr int kTurnUses = 6;

// The world and its units are built once and shared by all rounds, while use() makes a fresh order
// each time. Members are destroyed in reverse, so the units go before the row and the world whose
// addresses they were made from.
struct bench_world_t {
  std::shared_ptr<ostrel::battle::system_t> world = ostrel::battle::make_system(false, false);
  ostrel::info::unitinf_t row{};
  std::vector<std::shared_ptr<bench::bench_unit_t>> units;

  bench_world_t() {
    row.id = 900;
    const std::int32_t size = 1;
    std::memcpy(row.pad16, &size, 4);
    static const std::uint32_t seeds[4] = {1, 2, 3, 4};
    std::int32_t counter = 1;
    // Nine units: the first is the user and the other eight its targets, with different flags.
    // Unit i stands at x = 2 + i, the cell main gives to the actor with serial i + 1.
    for (int i = 0; i <= kTargets; ++i) {
      const auto args = ostrel::battle::unit::unit_args_new(world.get(), counter, &row, {2 + i, 3}, 2,
                                                            i == 0 ? 0x01 : 0x0100, seeds);
      units.push_back(std::make_shared<bench::bench_unit_t>(args));
    }
  }

  // A use of the first unit against the others, with timed sub-orders and
  // one defeat.
  std::shared_ptr<act::action_t> use() const {
    const ostrel::info::skillinf_t skill{};
    auto order = std::make_shared<act::action_t>(*world, *units[0], skill, nullptr, 0, false);
    // These serials tie the order to the actors on the screen: 1 for the user, 2 to 9 for the
    // targets.
    order->user.serial = 1;
    order->user.data_id = 900;
    for (int i = 1; i <= kTargets; ++i) {
      act::subject_t& target = order->targets.emplace_back(*units[static_cast<std::size_t>(i)]);
      target.serial = static_cast<std::uint32_t>(i + 1);
      // Hits alternate between 1 and 2, which makes 12 in one use.
      target.hits = i % 2 == 0 ? 2 : 1;
      act::update_hp(target, -3.0, 0, 10.0, 7.0, 10.0);
    }
    // The defeat is this mark alone; the last target's life figures are the same as the others'.
    order->targets.back().doa = 1;
    for (int i = 0; i < kSuborders; ++i) {
      // The first argument runs 3, 4, 5, 6, 7 and then 3 again, so two sub-orders share a value.
      order->suborders.push_back(std::make_unique<act::discard_object_t>(3 + i % 5, std::make_shared<int>(i)));
    }
    return order;
  }
};

// False means the screen was still busy at the limit; main then stops, because leftover nodes
// would run into the next round.
bool drive_to_idle(test_support::presentation_rig_t& rig) { return rig.run_until_idle(1.0 / 60.0, 10000); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::ShortRun(argc, argv) ? 2 : 200;
  test_support::temp_roots_t roots;
  // The tables have to be on disk before the actors that use their rows are made.
  if (!test_support::write_btActor({test_support::stand_in_row()}) ||
      !test_support::write_btPuppet(attack_test::attack_puppets())) {
    std::fprintf(stderr, "attack_presentation: cannot write the figure tables\n");
    return 1;
  }
  test_support::presentation_rig_t rig;
  rig.screen().set_trace({});
  for (std::uint32_t serial = 1; serial <= kTargets + 1; ++serial) {
    auto init = std::make_shared<ostrel::Interface::unit_actor_init_t>();
    init->serial = serial;
    init->actor_id = test_support::stand_in_id;
    init->x = static_cast<std::int32_t>(serial) + 1;
    init->y = 3;
    if (!rig.screen().make_actor(init)) {
      std::fprintf(stderr, "attack_presentation: actor %u not made\n", serial);
      return 1;
    }
  }
  const bench_world_t units;

  std::vector<double> use_us;
  for (int r = 0; r < rounds; ++r) {
    // The order is built before the clock starts and lives until the screen is idle again.
    const std::shared_ptr<act::action_t> order = units.use();
    {
      // The inner block ends the context before the screen is driven, and its destruction falls
      // outside the measured time.
      act::run_context_t context(&rig.screen());
      const auto started = Clock::now();
      order->run(context);
      // MsSince answers in milliseconds; the factor turns them into microseconds.
      use_us.push_back(1e3 * bench::MsSince(started));
    }
    if (!drive_to_idle(rig)) {
      std::printf("the screen did not reach idle\n");
      return 1;
    }
  }

  std::vector<double> turn_ms;
  for (int r = 0; r < rounds; ++r) {
    std::vector<std::shared_ptr<act::order_t>> turn;
    turn.reserve(kTurnOrders);
    for (int i = 0; i < kTurnOrders; ++i) {
      // Uses fall on 0, 5, 10, 15, 20 and 25. The other 24 orders split by i % 3 into eight steps,
      // eight log lines and eight discards.
      if (i % (kTurnOrders / kTurnUses) == 0) {
        turn.push_back(units.use());
      } else if (i % 3 == 0) {
        auto step = std::make_shared<act::move_t>();
        // Serials 2 to 9, so the user, serial 1, is not moved by these steps: order 12 sends
        // serial 6 to x = 2.
        step->serial = static_cast<std::uint32_t>(2 + i % kTargets);
        step->x = i % 10;
        step->y = 5;
        turn.push_back(step);
      } else if (i % 3 == 1) {
        auto line = std::make_shared<act::log_t>();
        line->unit = static_cast<std::uint32_t>(2 + i % kTargets);
        line->text = ostrel::basic_string_t("A line of the battle log.");
        turn.push_back(line);
      } else {
        turn.push_back(std::make_shared<act::discard_t>(std::vector<std::shared_ptr<void>>{std::make_shared<int>(i)}));
      }
    }
    // Making the 30 orders is left out of the time; only running them as one turn counts.
    const auto started = Clock::now();
    act::run_orders_now(&rig.screen(), turn);
    turn_ms.push_back(bench::MsSince(started));
    if (!drive_to_idle(rig)) {
      std::printf("the screen did not reach idle\n");
      return 1;
    }
  }

  std::printf("targets=%d suborders=%d turn_orders=%d turn_uses=%d rounds=%d\n", kTargets, kSuborders, kTurnOrders,
              kTurnUses, rounds);
  std::printf("action_run_us=%.2f\n", bench::Median(use_us));
  std::printf("turn_run_ms=%.4f\n", bench::Median(turn_ms));
  return 0;
}
