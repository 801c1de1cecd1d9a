// Master table look-ups: 10 tables of 10,000 records (keys written in random
// order, so each load sorts), then 10 million finds by id over random tables
// and keys, as the battle rules look rows up. The figure is a ratio against a
// plain binary search of sorted arrays of the same keys, timed in turns in
// the same run: ratio=<look-up time / binary search time>, last. On the
// simulated machine (scripts/bench-counts.sh) it makes a million finds, and
// the timed rounds of each side are counted, per look-up.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/log_print.h"
#include "base/uid.h"
#include "data/fld.h"
#include "data/xorshift.h"
#include "host/fs/fs.h"
#include "bench/counted.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTables = 10;
constexpr int kRecords = 10000;
int g_lookups = 10'000'000;  // 1,000 in a short run, a million counted

constexpr const char* kNames[kTables] = {"btBench0", "btBench1", "btBench2", "btBench3", "btBench4",
                                         "btBench5", "btBench6", "btBench7", "btBench8", "btBench9"};

#pragma pack(push, 1)
template <int N>
struct bench_row_t {
  std::int32_t id;
  std::int32_t value;
  std::uint8_t pad[40];
  static constexpr const char* fld_document = kNames[N];
  using fld_less = ostrel::fld_detail::signed_key_less;
};
#pragma pack(pop)

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Ids 7, 14, 21 ... shuffled by the project's engine.
bool write_table(const std::string& folder, int n, ostrel::Xorshift::xorshift_t<32>& g) {
  std::vector<std::int32_t> ids(kRecords);
  for (int i = 0; i < kRecords; ++i) ids[i] = 7 * (i + 1) + n;
  for (int i = kRecords - 1; i > 0; --i) {
    const std::uint32_t j = ostrel::Xorshift::uniform_index32(g, static_cast<std::uint32_t>(i + 1));
    std::swap(ids[i], ids[j]);
  }
  constexpr std::size_t size = sizeof(bench_row_t<0>);
  std::string out = "FLD1";
  put_u32(out, static_cast<std::uint32_t>(16 + size * kRecords));
  put_u32(out, size);
  put_u32(out, kRecords);
  for (std::int32_t id : ids) {
    std::string record(size, '\0');
    std::memcpy(&record[0], &id, 4);
    const std::int32_t value = id ^ 0x5A5A;
    std::memcpy(&record[4], &value, 4);
    out += record;
  }
  return host::fs::replace_file(folder + kNames[n] + ".dat", out);
}

template <int N>
std::int64_t find_value(std::int32_t id) {
  const auto* row = ostrel::fld_t<bench_row_t<N>>::instance().find(id);
  return row ? row->value : 0;
}

std::int64_t find_in(int table, std::int32_t id) {
  switch (table) {
    case 0: return find_value<0>(id);
    case 1: return find_value<1>(id);
    case 2: return find_value<2>(id);
    case 3: return find_value<3>(id);
    case 4: return find_value<4>(id);
    case 5: return find_value<5>(id);
    case 6: return find_value<6>(id);
    case 7: return find_value<7>(id);
    case 8: return find_value<8>(id);
    default: return find_value<9>(id);
  }
}

// The baseline: each table's keys in a sorted array, its values beside them.
struct sorted_table_t {
  std::vector<std::int32_t> keys, values;
};

std::vector<sorted_table_t> sorted_tables() {
  std::vector<sorted_table_t> tables(kTables);
  for (int n = 0; n < kTables; ++n)
    for (int i = 0; i < kRecords; ++i) {
      const std::int32_t id = 7 * (i + 1) + n;
      tables[n].keys.push_back(id);
      tables[n].values.push_back(id ^ 0x5A5A);
    }
  return tables;
}

std::int64_t search_in(const sorted_table_t& t, std::int32_t id) {
  const auto at = std::lower_bound(t.keys.begin(), t.keys.end(), id);
  return at != t.keys.end() && *at == id ? t.values[at - t.keys.begin()] : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv))
    g_lookups = 1000;
  else if (bench::Counting())
    g_lookups = 1'000'000;
  log_enabled = 0;
  const ostrel::uid128_t uid;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("solmarch-bench-" + std::to_string(uid.words[0]));
  const std::string base = root.string() + "/";
  for (auto f : {host::fs::folder_t::data, host::fs::folder_t::write, host::fs::folder_t::temp})
    host::fs::set_folder_override(f, base);
  const std::string folder = base + "data/";
  if (!host::fs::create_folders(folder)) {
    std::fprintf(stderr, "cannot make %s\n", folder.c_str());
    return 1;
  }
  ostrel::Xorshift::xorshift_t<32> g{2463534242u};
  for (int n = 0; n < kTables; ++n) {
    if (!write_table(folder, n, g)) {
      std::fprintf(stderr, "cannot write the tables\n");
      return 1;
    }
  }

  // The simulated machine's caches see the tables loaded, as the real one's do.
  bench::StartSimulation();
  const Clock::time_point load_start = Clock::now();
  std::int64_t check = 0;
  for (int n = 0; n < kTables; ++n) check += find_in(n, 7 + n);
  const double load_ms = bench::MsSince(load_start);

  // The look-ups are drawn before timing: (table, id) with one miss in 16.
  std::vector<std::pair<std::uint8_t, std::int32_t>> queries(g_lookups);
  for (auto& q : queries) {
    const std::uint32_t table = ostrel::Xorshift::uniform_index32(g, kTables);
    const std::uint32_t index = ostrel::Xorshift::uniform_index32(g, kRecords + kRecords / 16);
    q = {static_cast<std::uint8_t>(table), static_cast<std::int32_t>(7 * (index + 1) + table)};
  }
  // The same queries, a tenth a round, through the tables and through the
  // baseline in turns; both sums must agree, so both did the same finds.
  const std::vector<sorted_table_t> sorted = sorted_tables();
  constexpr int kRounds = 10;
  const std::size_t per_round = queries.size() / kRounds;
  std::int64_t found = 0, searched = 0;
  const Clock::time_point start = Clock::now();
  const bench::paired_t paired = bench::Alternate(
      kRounds,
      [&](int r) {
        for (std::size_t i = r * per_round; i < (r + 1) * per_round; ++i)
          found += find_in(queries[i].first, queries[i].second);
      },
      [&](int r) {
        for (std::size_t i = r * per_round; i < (r + 1) * per_round; ++i)
          searched += search_in(sorted[queries[i].first], queries[i].second);
      });
  const double wall = bench::MsSince(start) / 1e3;
  std::filesystem::remove_all(root);
  if (found != searched) {
    std::fprintf(stderr, "table_lookup: the look-ups found %lld, the binary search %lld\n",
                 static_cast<long long>(found), static_cast<long long>(searched));
    return 1;
  }
  check += found;
  double seconds = 0, baseline = 0;
  for (double s : paired.subject) seconds += s;
  for (double s : paired.baseline) baseline += s;
  const int timed = static_cast<int>(per_round) * kRounds;

  std::printf("tables: %d of %d records (%zu bytes each)\n", kTables, kRecords, sizeof(bench_row_t<0>));
  std::printf("first loads (read, sort): %.2f ms for all tables\n", load_ms);
  std::printf("look-ups: %d in %.3f s of the thread's processor time (checksum %lld)\n", timed, seconds,
              static_cast<long long>(check));
  std::printf("binary search of the same keys: %.3f s; both %.3f s wall\n", baseline, wall);
  std::printf("ns_per_lookup=%.2f\n", seconds * 1e9 / timed);
  std::printf("ns_per_search=%.2f\n", baseline * 1e9 / timed);
  // The goal: a look-up costs at most three quarters of a plain binary
  // search (the finds probe an index of each key's first row; the old 60 ns
  // goal was about that against a search of some 80 ns), in time and in
  // counted instructions.
  bench::PrintCountedUnits(timed, timed, "look-up");
  bench::PrintCountedGoals({{"instr_ratio", 0.75}});
  bench::PrintRatio(paired, 0.75);
  return 0;
}
