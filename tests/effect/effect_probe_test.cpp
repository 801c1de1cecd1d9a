// The probe's journals of the aura, smoke, heal, combo, hit, knife, magic
// circle and pop-up numbers against their reviewed fingerprints.
#include "tests/effect/effect_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effect/numbers/effect_init.h"
#include "tests/effect/number_ranges.h"
#include "tests/support/build_paths.h"
#include "tests/support/sha256.h"

namespace {

using effect_test::EffectDeviceTest;
using effect_test::effect_probe_t;

constexpr int kProbeNumbers[] = {
#include "tests/effect/probe_numbers.inc"
};

constexpr char kJournalsGolden[] = "tests/effect/golden/probe_journals.tsv";
constexpr char kJournalsHeader[] = "number\trequest\tsha256\n";

// The golden table's rows ("number<TAB>request<TAB>sha256"), header left out.
std::vector<std::string> GoldenRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) rows.push_back(line + "\n");
  return rows;
}

int RowNumber(const std::string& row) { return std::atoi(row.c_str()); }

// The place of a number in the probe's list; numbers no longer probed last.
std::size_t ProbePlace(int number) {
  return std::find(std::begin(kProbeNumbers), std::end(kProbeNumbers), number) - std::begin(kProbeNumbers);
}

// One golden table serves every range: a range compares its own rows. With
// SOLMARCH_UPDATE_GOLDEN=1 it writes its rows in place of the old ones, the
// file locked so that ranges running side by side keep each other's rows;
// rows of numbers no longer probed are dropped, the rest kept in the
// probe's order.
void ExpectGoldenRows(const std::string& rows, int range) {
  const std::string path = std::string(test_support::source_dir) + "/" + kJournalsGolden;
  const char* update = std::getenv("SOLMARCH_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    ::flock(fd, LOCK_EX);
    std::stringstream old;
    old << std::ifstream(path, std::ios::binary).rdbuf();
    std::vector<std::string> kept;
    for (const std::string& row : GoldenRows(old.str()))
      if (effect_test::EffectNumberRangeTest::RangeOf(RowNumber(row)) != range &&
          ProbePlace(RowNumber(row)) < std::size(kProbeNumbers))
        kept.push_back(row);
    for (const std::string& row : GoldenRows(std::string(kJournalsHeader) + rows)) kept.push_back(row);
    std::stable_sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
      return ProbePlace(RowNumber(a)) < ProbePlace(RowNumber(b));
    });
    std::string text = kJournalsHeader;
    for (const std::string& row : kept) text += row;
    // Written in place: the lock is the file's own, so it must stay the same file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::close(fd);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << path << " (write it with SOLMARCH_UPDATE_GOLDEN=1)";
  std::stringstream text;
  text << in.rdbuf();
  std::string expected;
  for (const std::string& row : GoldenRows(text.str()))
    if (effect_test::EffectNumberRangeTest::RangeOf(RowNumber(row)) == range) expected += row;
  EXPECT_EQ(rows, expected);
}

// One test per range of numbers (see number_ranges.h).
class ProbeJournals : public effect_test::EffectNumberRangeTest {};

TEST_P(ProbeJournals, KeepTheirFingerprints) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  InitEffectSystem();
  std::string table;
  std::string journal;
  for (int id : kProbeNumbers) {
    if (!InRange(id)) continue;
    int index = 0;
    for (const EffectRequest& request : effect_probe_t::Requests(id)) {
      effect_probe_t::Journal(request, journal);
      table += std::to_string(id) + "\t" + std::to_string(index++) + "\t" + test_support::sha256_hex(journal) + "\n";
    }
  }
  ExpectGoldenRows(table, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Numbers, ProbeJournals, ::testing::Range(0, effect_test::kNumberRanges),
                         effect_test::NumberRangeName);

// The golden table holds the probed numbers, each once and in the probe's
// order, under its header: together the ranges cover the whole table.
TEST(ProbeJournalsTable, HoldsEveryProbedNumberInOrder) {
  std::ifstream in(std::string(test_support::source_dir) + "/" + kJournalsGolden, std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(0u, text.str().rfind(kJournalsHeader, 0));
  std::vector<int> numbers;
  for (const std::string& row : GoldenRows(text.str()))
    if (numbers.empty() || numbers.back() != RowNumber(row)) numbers.push_back(RowNumber(row));
  EXPECT_EQ(numbers, std::vector<int>(std::begin(kProbeNumbers), std::end(kProbeNumbers)));
}

// The same request twice gives the same journal: nothing but the seed and
// the request decides it.
TEST_F(EffectDeviceTest, AProbeJournalIsReproducibleAndSeesPiecesAndSounds) {
  InitEffectSystem();
  const EffectRequest request = effect_probe_t::Requests(65)[0];
  const std::string first = effect_probe_t::Journal(request);
  EXPECT_EQ(first, effect_probe_t::Journal(request));
  EXPECT_NE(std::string::npos, first.find("sound sb022 level=100 delay=0"));
  EXPECT_NE(std::string::npos, first.find("effect efEffect::CKnifeSkill"));
  EXPECT_NE(std::string::npos, first.find("CBillboard L5"));
  EXPECT_EQ(64u, test_support::sha256_hex(first).size());
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", test_support::sha256_hex(""));
}

}  // namespace
