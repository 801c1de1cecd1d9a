// floor-gen of the data tool, run in the test's process as the program runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/fs/fs.h"
#include "tests/battle/stratum/two_rooms.h"
#include "tests/support/build_paths.h"
#include "tests/tools/tool_here.h"

namespace {

namespace floor_fs = std::filesystem;

// Runs floor-gen with a seed, and in some cases a JSON profile of room settings, and checks the
// printed floor or the single error line. Successful output is a header of seed, size and room
// count followed by the tile picture, which is compared with a stored floor or a shared picture.
// The profile helper reuses one file, so a profile must be used before the next is written.
class FloorToolTest : public test_support::tool_test_t {
 protected:
  test_support::tool_result_t run(const std::string& args) const {
    return test_support::run_tool_here("floor-gen " + args, dir_);
  }
  std::string profile(const std::string& json) const {
    const std::string path = dir_ + "rooms.json";
    std::ofstream(path, std::ios::binary) << json;
    return path;
  }

};

TEST_F(FloorToolTest, PrintsTheDefaultFloorOfASeed) {
  const test_support::tool_result_t r = run("0123456789ABCDEF0123456789abcdef");
  ASSERT_EQ(r.status, 0) << r.err;
  // A match of rfind at position 0 means the output starts with this text. The seed is accepted in
  // mixed case and printed in lower case.
  EXPECT_EQ(r.out.rfind("seed: 0123456789abcdef0123456789abcdef\nsize: ", 0), 0u);
  EXPECT_NE(r.out.find("\nrooms: 9\n"), std::string::npos);
  // The same floor as the first golden floor.
  std::string golden;
  ASSERT_TRUE(
      host::fs::read_file(std::string(test_support::source_dir) + "/tests/battle/stratum/golden/floor_1.txt", golden));
  // The tiles begin at the first line that starts with #; what stands above it in the golden file
  // is left out, and only the tail of the output is compared.
  const std::string tiles = golden.substr(golden.find("\n#") + 1);
  EXPECT_EQ(r.out.substr(r.out.size() - tiles.size()), tiles);
}

// The profile and seed of the two-room trace of the generator's tests.
TEST_F(FloorToolTest, TakesAProfile) {
  // Each minimum equals its maximum, so room count, room size and cell size are fixed whatever the
  // seed.
  const std::string path = profile(R"({"columns": 2, "rows": 1, "room_min_width": 1, "room_min_height": 1,
    "room_max_width": 1, "room_max_height": 1, "rooms_min": 2, "rooms_max": 2, "column_min_width": 7,
    "row_min_height": 7, "column_max_width": 7, "row_max_height": 7, "room_min_tile_width": 3,
    "room_min_tile_height": 3})");
  const test_support::tool_result_t r = run("--profile " + path + " 07000000b979379e157c4a7f67452301");
  ASSERT_EQ(r.status, 0) << r.err;
  // Two columns of 7 and one row of 7 come out as 16 x 8, one tile more for each column and row.
  EXPECT_EQ(r.out, std::string("seed: 07000000b979379e157c4a7f67452301\nsize: 16 x 8\nrooms: 2\n") +
                       stratum_test::two_rooms_picture);
}

TEST_F(FloorToolTest, RefusesWhatCannotGiveAFloor) {
  struct row {
    const char* name;
    std::string args;
    const char* reason;
  };
  // The zero seed is well formed and fails only in the generator, with the same message as a room
  // minimum of 0. The other two seeds fail on their form: too few digits, or 32 characters ending
  // in g.
  const row rows[] = {
      {"zero seed", "00000000000000000000000000000000", "CreateRogueMap: SplitRect error."},
      {"short seed", "0123", "SEED must be 32 hexadecimal digits"},
      {"not hex", "0123456789abcdef0123456789abcdeg", "SEED must be 32 hexadecimal digits"},
      {"room minimum 0", "--profile " + profile(R"({"room_min_width": 0})") + " 0123456789abcdef0123456789abcdef",
       "CreateRogueMap: SplitRect error."},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const test_support::tool_result_t r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("solmarch-tool: floor-gen: ") + c.reason + "\n");
    EXPECT_EQ(r.out, "");
  }
  // In order: a repeated key, a misspelled key, a fraction, 2 to the power 32, an array in place
  // of an object, and text that breaks off. Only the start of the message is compared, which must
  // name the profile file.
  for (const char* json : {R"({"columns": 5, "columns": 4})", R"({"colums": 5})", R"({"rows": 2.5})",
                           R"({"rows": 4294967296})", R"([5])", "{"}) {
    SCOPED_TRACE(json);
    const test_support::tool_result_t r = run("--profile " + profile(json) + " 0123456789abcdef0123456789abcdef");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("solmarch-tool: floor-gen: \"" + dir_ + "rooms.json\": ", 0), 0u) << r.err;
  }
}

}  // namespace
