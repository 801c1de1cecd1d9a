/*
 * Checks battle object serials and the ltrap_t floor object: its names, its voice requests and the
 * map it writes. The traps are built from an object_args_t that points at a local info row, so a
 * flag set in the row later shows up in a trap that already exists.
 */
#include "battle/unit/object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/info_records.h"
#include "data/text_args.h"
#include "olib/odlWriter.h"

namespace {

using namespace ostrel::battle::unit;

TEST(BattleObject, SerialsCountInTheLowBitsUnderTheMark) {
  std::int32_t counter = 1;
  const std::uint32_t a = make_serial(counter);
  const std::uint32_t b = make_serial(counter);
  EXPECT_EQ(a, 0x20000001u);
  EXPECT_EQ(b, a + 1);
  // 0x00FFFFFF is the last count that fits the low 24 bits. The next call yields count 0 with the
  // 0x20000000 mark intact, so the carry does not spill into the mark.
  counter = 0x00FFFFFF;
  EXPECT_EQ(make_serial(counter), 0x20FFFFFFu);
  EXPECT_EQ(make_serial(counter), 0x20000000u) << "the low 24 bits wrap to 0";
}

TEST(BattleObject, TrapNamesShowTheirCountAndMissingNamesLogTheRace) {
  ostrel::info::unitinf_t row{};
  row.id = 0x01000007;
  row.kind = 3;
  object_args_t args;
  args.serial = 0x20000001;
  args.data = &row;
  ltrap_t plain(args, {1, 2}, 0, false, ltrap_t::no_count);
  ltrap_t counted(args, {1, 2}, 0, false, 3);
  EXPECT_EQ(plain.display_name().view(), plain.name().view());
  EXPECT_EQ(counted.display_name().view(), "(3)") << "an empty name followed by the count, no blank";
  EXPECT_EQ(plain.log_name().view(), "R(16777223)");
  EXPECT_TRUE(plain.voice_requests(1, 0).empty()) << "a row without the voiced flag never speaks";
  // The map does hold this trap's serial, yet relink reports false and the serial stays
  // 0x20000001.
  EXPECT_FALSE(plain.relink({{0x20000001u, 0x20000005u}}, {}));
  EXPECT_EQ(plain.serial, 0x20000001u);
  EXPECT_EQ(plain.left_top()->x, 1);
  row.pad70[0] = 0x20;
  const auto voices = plain.voice_requests(7, 0);
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0], (voice_request_t{0x01000007, 0, 7}));
}

TEST(BattleObject, FloorObjectsWriteOnlyTheKeysThatHoldValues) {
  ostrel::info::unitinf_t row{};
  row.id = 5;
  object_args_t args;
  args.serial = 0x20000002;
  args.data = &row;
  const ltrap_t trap(args, {3, 4}, 0, false, ltrap_t::no_count);
  odlWriter root = odlWriter::BeginRootMap();
  trap.write(root);
  const std::vector<std::uint8_t> bytes = root.Finish();
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("unit"), std::string::npos);
  EXPECT_NE(text.find("race"), std::string::npos);
  EXPECT_EQ(text.find("ext"), std::string::npos);
  EXPECT_EQ(text.find("rem"), std::string::npos);
  // The search runs over the raw output, so a longer key or text that merely contains these two
  // letters would fail it too.
  EXPECT_EQ(text.find("no"), std::string::npos);
}

}  // namespace
