// Cost of the range queries a use and the AI make on a busy floor: a 48x48
// room with 30 units, the largest reach over 20 skills, and the effect cells
// of a pattern whose every cell is widened by a 3x3 secondary pattern.
// Prints the medians and, last, effect_cells_us=<median>.
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/logic/range/range_effect_cells.h"
#include "battle/logic/range/range_skill.h"
#include "battle/logic/range/range_table.h"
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

// The twenty ray patterns take line_id up to line_id + 19 (0x22000113), which must stay below
// blast_id.
constexpr std::int32_t line_id = 0x22000100;
constexpr std::int32_t blast_id = 0x22000200;

// Each entry maps an id to a map whose key "1" holds an array: 0x200 first, then one or more flat
// lists of x, y pairs.
void put_ranges() {
  auto root = odlWriter::BeginRootMap();
  const auto entry = [&root](std::int32_t id, std::vector<std::vector<std::int32_t>> lists) {
    root.PutString(std::to_string(id));
    auto volumes = odlWriter::BeginMap(root);
    volumes.PutString("1");
    auto array = odlWriter::BeginArray(volumes);
    array.PutInt(0x200);
    for (const auto& list : lists) {
      auto l = odlWriter::BeginArray(array);
      for (std::int32_t v : list) l.PutInt(v);
    }
  };
  // Twenty skill patterns: rays of growing length ahead and diagonally.
  for (std::int32_t i = 0; i < 20; ++i) {
    std::vector<std::int32_t> north, north_east;
    // Lengths cycle with i % 6 from 2 to 7 cells: i = 5 gives 7, and i = 6 starts again at 2.
    for (std::int32_t k = 1; k <= 2 + i % 6; ++k) {
      north.insert(north.end(), {0, -k});
      north_east.insert(north_east.end(), {k, -k});
    }
    entry(line_id + i, {north, north_east});
  }
  std::vector<std::int32_t> block;
  for (std::int32_t y = -1; y <= 1; ++y)
    for (std::int32_t x = -1; x <= 1; ++x) block.insert(block.end(), {x, y});
  entry(blast_id, {block});
  // The view passed on only points into bytes, which therefore has to outlive the call.
  const auto bytes = root.Finish();
  test_support::put_data_file("btRange.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::ShortRun(argc, argv) ? 3 : 2000;
  test_support::temp_roots_t roots;
  put_ranges();
  // Skill 0x10000001 + i is tied to pattern line_id + i through offset 12, the same offset that is
  // filled in record below.
  std::vector<test_support::fld_record_t> skills;
  for (std::int32_t i = 0; i < 20; ++i)
    skills.push_back(test_support::fld_record_t(88).i32(0, 0x10000001 + i).i32(12, line_id + i));
  test_support::put_fld_table("btSkill", 88, skills);

  auto world = ostrel::battle::make_system(false, false);
  if (!ostrel::stratum::build(world->stratum, nullptr, nullptr, nullptr,
                              [](ROGUE::CRogueMap& m) { ostrel::stratum::single_room_layout(m, 46, 46); })) {
    std::printf("the floor was not built\neffect_cells_us=nan\n");
    return 1;
  }
  ostrel::info::unitinf_t row{};
  row.id = 1;
  const std::int32_t size = 1;
  std::memcpy(row.pad16, &size, 4);
  static const std::uint32_t seeds[4] = {1, 2, 3, 4};
  std::int32_t counter = 1;
  std::shared_ptr<bench_unit_t> user;
  for (std::int32_t i = 0; i < 30; ++i) {
    // Eight units three cells from the user in every direction, the rest
    // spread over the room.
    static constexpr ostrel::stratum::point_t ring[8] = {{0, -3}, {3, -3}, {3, 0}, {3, 3}, {0, 3}, {-3, 3}, {-3, 0}, {-3, -3}};
    // Unit 0 starts at (3, 3) and is moved to (24, 24) afterwards; units 1 to 8 ring that cell.
    // For the rest both coordinates stay within 3 to 44: unit 9 lands on (24, 18).
    const ostrel::stratum::point_t cell = i >= 1 && i <= 8 ? ostrel::stratum::point_t{24 + ring[i - 1].x, 24 + ring[i - 1].y}
                                                           : ostrel::stratum::point_t{3 + (i * 7) % 42, 3 + (i * 11) % 42};
    const auto args = ostrel::battle::unit::unit_args_new(world.get(), counter, &row, cell, 4, i == 0 ? 0x02 : 0x0100,
                                                          seeds);
    auto u = std::make_shared<bench_unit_t>(args);
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    if (i == 0) {
      user = u;
      user->move_to({24, 24});
    }
  }

  // A deque keeps its elements in place as it grows at the end, so pointers to them stay valid.
  // The slots only borrow them, so store must outlive their use.
  std::deque<ostrel::info::skill_slot_t> store;
  std::vector<ostrel::info::slot_ref_t> slots;
  for (std::int32_t i = 0; i < 20; ++i) {
    store.push_back({});
    store.back().skill_id = 0x10000001 + i;
  }
  for (auto& s : store) slots.push_back({&s});

  ostrel::info::skillinf_t record{};
  // Pattern 5 is one of the longest, seven cells ahead and seven diagonally; offset 16 names the
  // 3x3 block.
  const std::int32_t range = line_id + 5;
  std::memcpy(reinterpret_cast<unsigned char*>(&record) + 12, &range, 4);
  std::memcpy(reinterpret_cast<unsigned char*>(&record) + 16, &blast_id, 4);
  record.flags84 = 0x30;
  const logic::seeded_id_t seeded(blast_id);
  logic::effect_use_t use;

  // Set inside the timed calls and printed at the end, so the measured work has a visible result:
  // the last round's.
  std::int32_t reach = 0;
  std::size_t areas = 0;
  std::vector<double> reach_us, cells_us;
  for (int i = 0; i < rounds; ++i) {
    reach_us.push_back(1e3 * bench::TimeMs([&] { reach = logic::skill_range_info(slots, *user); }));
    // Building the fresh output container is part of the time. The argument i % 8 steps through 0
    // to 7, so 2000 rounds use each value 250 times, while a short run's 3 rounds use only 0, 1
    // and 2.
    cells_us.push_back(1e3 * bench::TimeMs([&] {
      logic::effect_cells_t out;
      logic::collect_effect_cells(out, record, {}, use, *user, i % 8, seeded);
      areas = out.areas.size();
    }));
  }
  std::printf("48x48 floor, 30 units, %d rounds; reach %d, last use %zu areas\n", rounds, reach, areas);
  std::printf("skill_range_us=%.3f\n", bench::Median(reach_us));
  std::printf("effect_cells_us=%.3f\n", bench::Median(cells_us));
  // The units were made with the address of row, which is declared after world and would be
  // destroyed before it; resetting here lets world go first.
  world.reset();
  return 0;
}
