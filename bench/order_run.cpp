// Running a turn's orders against the battle screen: 1,000 mixed standalone
// orders (log lines with and without a delay, discards, waited discards,
// scope overlays; some chained behind their unit's last order, some
// synchronised with their unit's queued work) over 50 units, on the sample's
// unpacked data, so the pictures the overlays ask for are found as they are
// in the game. Prints the time to build the nodes per order and the time to
// drive the screen to idle per command started (goal: at most 0.4 us), the
// best of 20 rounds in the thread's own processor time, so that what other
// programs on a shared machine take does not count.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/log_order.h"
#include "battle/act/order.h"
#include "battle/act/run_context.h"
#include "bench/paired_timing.h"
#include "bench/sample_stage.h"
#include "bench/short_run.h"
#include "core/core.h"
#include "core/pre_shared.h"
#include "host/fs/fs.h"
#include "interface/battle_screen.h"

namespace {

namespace act = ostrel::battle::act;

int g_orders = 1000;
constexpr int kUnits = 50;
constexpr double kStep = 1.0 / 60.0;

std::vector<std::shared_ptr<act::order_t>> make_orders(const std::shared_ptr<int>& scope_owner) {
  std::vector<std::shared_ptr<act::order_t>> orders;
  orders.reserve(static_cast<std::size_t>(g_orders));
  for (int i = 0; i < g_orders; ++i) {
    std::shared_ptr<act::toppable_t> order;
    switch (i % 4) {
      case 0: {
        auto log = std::make_shared<act::log_t>();
        log->text = ostrel::basic_string_t("A line of the battle log.");
        log->delay = (i % 8 == 0) ? 0.05 : 0.0;
        order = log;
        break;
      }
      case 1:
        order = std::make_shared<act::discard_t>(std::vector<std::shared_ptr<void>>{std::make_shared<int>(i)});
        break;
      case 2:
        order = std::make_shared<act::waited_discard_t>(std::vector<std::shared_ptr<void>>{std::make_shared<int>(i)},
                                                         0.1);
        break;
      default: {
        auto scope = std::make_shared<act::scope_t>();
        scope->scope_id = i % 3;
        scope->scope_target = scope_owner;
        scope->scope_visible = true;
        order = scope;
        break;
      }
    }
    order->unit = static_cast<std::uint32_t>(1 + i % kUnits);
    order->chain = i % 2 == 0;
    order->sync = i % 3 != 0;
    order->sync_mode = i % 5 == 0 ? 2 : 0;
    orders.push_back(order);
  }
  return orders;
}

struct result_t {
  double run_us = 0.0;
  double drive_us = 0.0;
  long commands = 0;
  int steps = 0;
  bool idle = false;
};

result_t run_once() {
  result_t result;
  auto core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(nullptr, nullptr);
  ostrel::Interface::battle_screen_t::setup_t setup;
  setup.core = core.get();
  auto screen = ostrel::Interface::make_battle_screen(setup);
  long* commands = &result.commands;
  screen->set_trace([commands](double, const std::string&) { ++*commands; });
  auto scope_owner = std::make_shared<int>(0);
  const std::vector<std::shared_ptr<act::order_t>> orders = make_orders(scope_owner);

  const double started = bench::ThreadSeconds();
  act::run_orders_now(screen.get(), orders);
  const double built = bench::ThreadSeconds();

  ostrel::inputter::state_t state;
  state.dt = kStep;
  state.process_enabled = true;
  state.on_top = true;
  auto& advancers = core->advance_nodes();
  const auto idle = [&] { return screen->container()->is_idle() && screen->actor_container()->is_idle(); };
  while (!idle() && result.steps < 100000) {
    advancers.advance_all(state);
    ++result.steps;
  }
  const double finished = bench::ThreadSeconds();
  result.idle = idle();
  result.run_us = (built - started) * 1e6;
  result.drive_us = (finished - built) * 1e6;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  if (short_run) g_orders = 40;
  host::fs::set_folder_override(host::fs::folder_t::data, std::string(bench::sample_stage) + "/");
  const int rounds = short_run ? 1 : 20;
  double best_run = 1e300;
  double best_drive = 1e300;
  result_t last;
  for (int r = 0; r < rounds; ++r) {
    last = run_once();
    if (!last.idle) {
      std::printf("the screen did not reach idle in %d steps\n", last.steps);
      return 1;
    }
    best_run = std::min(best_run, last.run_us);
    best_drive = std::min(best_drive, last.drive_us);
  }
  const double per_command = last.commands > 0 ? best_drive / static_cast<double>(last.commands) : 0.0;
  std::printf("orders=%d units=%d commands=%ld steps=%d\n", g_orders, kUnits, last.commands, last.steps);
  std::printf("us_per_order=%.3f\n", best_run / static_cast<double>(g_orders));
  std::printf("goal: us_per_command_step <= 0.40 (%s)\n", per_command <= 0.4 ? "met" : "not met");
  std::printf("us_per_command_step=%.3f\n", per_command);
  return 0;
}
