// Cost of one use through the engine: a plain strike of the player on the
// enemy one cell east, on a 48x48 room with 20 units. The strike's effect
// row is the plain hit class. Prints the medians and, last,
// battle_use_us=<median>.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/btSystem.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/implement.h"
#include "battle/unit/unit.h"
#include "bench/bench_unit.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "data/info_records.h"
#include "data/passives.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"

namespace {

namespace logic = ostrel::battle::logic;

using bench::bench_unit_t;

constexpr std::int32_t strike_range = 0x22000100;
constexpr std::int32_t strike_id = 0x10000001;

// The map's key is strike_range in decimal, 0x22000100 becoming "570425600"; under it, "1" leads
// to an array of 0x100 and the cell pair 1, 0. The strike's row in main holds the same number at
// offset 12, so the two must change together.
void put_range() {
  auto root = odlWriter::BeginRootMap();
  root.PutString(std::to_string(strike_range));
  {
    // One unit range: the cell east of the user.
    auto volumes = odlWriter::BeginMap(root);
    volumes.PutString("1");
    auto array = odlWriter::BeginArray(volumes);
    array.PutInt(0x100);
    auto cells = odlWriter::BeginArray(array);
    cells.PutInt(1);
    cells.PutInt(0);
  }
  const auto bytes = root.Finish();
  test_support::put_data_file("btRange.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::ShortRun(argc, argv) ? 3 : 5000;
  test_support::temp_roots_t roots;
  put_range();
  test_support::put_fld_table(
      "btSkill", 88,
      {test_support::fld_record_t(88).i32(0, strike_id).i32(12, strike_range).i32(28, 30).u8(84, 0x30),
       test_support::fld_record_t(88).i32(0, strike_id | 0x800000).i32(28, 30)});
  const auto* strike = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(strike_id);

  auto world = ostrel::battle::make_system(false, false);
  // The null test comes first, so no floor is built when the skill row is missing. On either
  // failure the last line printed is still battle_use_us=, with nan.
  if (!strike || !ostrel::stratum::build(world->stratum, nullptr, nullptr, nullptr, [](ROGUE::CRogueMap& m) {
        ostrel::stratum::single_room_layout(m, 46, 46);
      })) {
    std::printf("the floor or the skill is missing\nbattle_use_us=nan\n");
    return 1;
  }
  ostrel::info::unitinf_t row{};
  row.id = 1;
  const std::int32_t size = 1;
  std::memcpy(row.pad16, &size, 4);
  static const std::uint32_t seeds[4] = {1, 2, 3, 4};
  std::int32_t counter = 1;
  std::shared_ptr<bench_unit_t> user;
  // Units 2 to 19 get x from 3 to 38 and y from 3 to 21, so none lands on row 24, where the strike
  // happens. Their y values all differ, because i * 11 modulo 19 does not repeat over 18
  // successive values of i, so no two share a cell. Unit 2 stands at (17, 6).
  for (std::int32_t i = 0; i < 20; ++i) {
    // The player at (24, 24), its enemy east of it, the rest spread out.
    const ostrel::stratum::point_t cell = i == 0   ? ostrel::stratum::point_t{24, 24}
                                          : i == 1 ? ostrel::stratum::point_t{25, 24}
                                                   : ostrel::stratum::point_t{3 + (i * 7) % 42, 3 + (i * 11) % 19};
    const auto args = ostrel::battle::unit::unit_args_new(world.get(), counter, &row, cell, 2, i == 0 ? 0x01 : 0x0100,
                                                          seeds);
    auto u = std::make_shared<bench_unit_t>(args);
    // The world holds each unit under its serial; user keeps a second reference to the player for
    // the timed loop.
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    if (i == 0) user = u;
  }

  std::vector<double> use_us;
  std::int32_t answer = 0;
  std::size_t subjects = 0;
  for (int i = 0; i < rounds; ++i) {
    // Both result holders are new in each round and made before the clock starts. The context and
    // the arguments are made after it, so their cost counts.
    ostrel::battle::logic::order_list_t orders;
    std::shared_ptr<ostrel::battle::act::action_t> order;
    const auto start = std::chrono::steady_clock::now();
    ostrel::battle::logic::use_context_t use(strike, 0, nullptr, 0);
    ostrel::battle::logic::use_args_t args;
    args.orders = &orders;
    args.unit = user;
    args.use = &use;
    args.out_order = &order;
    answer = ostrel::battle::logic::execute_use(args);
    // MsSince is read before push_back runs, so growth of the vector stays out of the sample.
    // Multiplied by 1e3, 0.004 ms is stored as 4 us.
    use_us.push_back(1e3 * bench::MsSince(start));
    // A null order counts as 0 subjects; the values printed are those of the last round.
    subjects = order ? order->targets.size() : 0;
  }
  std::printf("48x48 floor, 20 units, %d rounds; answer %d, %zu subjects\n", rounds, static_cast<int>(answer), subjects);
  std::printf("battle_use_us=%.3f\n", bench::Median(use_us));
  world.reset();
  return 0;
}
