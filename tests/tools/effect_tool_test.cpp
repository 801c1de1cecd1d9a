// The effect commands of the data tool (the stand-in pictures and the
// gallery), run as a program.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "host/gpu/image/image.h"
#include "tests/support/tool_run.h"

namespace {

namespace stdfs = std::filesystem;

class EffectToolTest : public test_support::tool_test_t {
 protected:
  host::image::picture_t Picture(const std::string& name) const {
    std::string bytes;
    host::image::picture_t picture;
    std::string why;
    EXPECT_TRUE(host::fs::read_file(dir_ + "fx/" + name + ".png", bytes)) << name;
    EXPECT_TRUE(host::image::decode(bytes.data(), bytes.size(), picture, &why)) << name << ": " << why;
    return picture;
  }
  static unsigned Alpha(const host::image::picture_t& p, UINT x, UINT y) { return p.texel(x, y) >> 24; }

};

TEST_F(EffectToolTest, DrawsEveryPictureTheEffectsLoad) {
  const test_support::tool_result_t r = test_support::run_tool("gen-effect-assets " + dir_ + "fx", dir_);
  ASSERT_EQ(0, r.status) << r.err;
  struct shape_case_t {
    const char* name;
    UINT width, height;
    bool solid_centre;  // a glow or strip, not a ring
  } const cases[] = {
      {"ball_02", 64, 64, true},    {"ball_03", 64, 64, true},    {"shine_00", 64, 64, true},
      {"hit1", 64, 64, true},       {"hit2", 32, 64, true},       {"thunder_00", 32, 32, true},
      {"effect06", 32, 32, true},   {"circle_04", 64, 64, false}, {"circle_11", 64, 64, false},
      {"circle_30", 64, 64, false}, {"s_ring0", 64, 64, false},   {"spark_ball", 128, 32, false},
      {"blood_00", 64, 64, false},  {"bubble_00", 64, 64, false}, {"smoke", 64, 64, true},
      {"magic_00", 128, 128, false}, {"magic_01", 128, 128, false}, {"magic_02", 128, 128, false},
  };
  for (const shape_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const host::image::picture_t p = Picture(c.name);
    ASSERT_EQ(c.width, p.width);
    ASSERT_EQ(c.height, p.height);
    EXPECT_EQ(0xFFFFFFu, p.texel(c.width / 2, c.height / 2) & 0xFFFFFF) << "white, for the effects to tint";
    if (c.solid_centre) EXPECT_GT(Alpha(p, c.width / 2, c.height / 2), 200u);
    else EXPECT_LT(Alpha(p, c.width / 2, c.height / 2), 60u);
    EXPECT_LT(Alpha(p, 0, 0), 8u) << "a clear corner";
  }
}

// The number picture: ten digit columns of 32 pixels, rows 40 apart; an 8
// lights its middle stroke, a 0 does not, and the cell borders stay clear.
TEST_F(EffectToolTest, DrawsTheNumberSheetAndTheLabels) {
  const test_support::tool_result_t r = test_support::run_tool("gen-effect-assets " + dir_ + "fx", dir_);
  ASSERT_EQ(0, r.status) << r.err;
  const host::image::picture_t sheet = Picture("bt_number");
  ASSERT_EQ(320u, sheet.width);
  ASSERT_EQ(192u, sheet.height);
  for (UINT row_top : {0u, 40u, 80u, 120u, 160u}) {
    EXPECT_EQ(255u, Alpha(sheet, 8 * 32 + 16, row_top + 20)) << row_top;
    EXPECT_EQ(0u, Alpha(sheet, 16, row_top + 20)) << row_top;
    EXPECT_EQ(0u, Alpha(sheet, 8 * 32, row_top)) << row_top;
  }
  for (const char* label : {"bt_miss", "B_lvup"}) EXPECT_GT(Alpha(Picture(label), 64, 32), 200u) << label;
}

TEST_F(EffectToolTest, AFolderThatCannotBeMadeFailsInOneLine) {
  std::ofstream(dir_ + "file") << "x";
  const test_support::tool_result_t r = test_support::run_tool("gen-effect-assets " + dir_ + "file/fx", dir_);
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("solmarch-tool: gen-effect-assets: cannot make"));
}

}  // namespace

namespace {

TEST_F(EffectToolTest, TheGalleryRefusesBadArgumentsInOneLine) {
  struct bad_case_t {
    const char* args;
    const char* reason;
  } const cases[] = {
      {"--numbers 0-3 --out g", "--numbers takes numbers 1 to 715"},
      {"--numbers 5-2 --out g", "--numbers takes numbers 1 to 715"},
      {"--numbers 1-716 --out g", "--numbers takes numbers 1 to 715"},
      {"--numbers 1,x --out g", "--numbers takes numbers 1 to 715"},
      {"--numbers 1 --color g", "unknown option \"--color\""},
  };
  for (const bad_case_t& c : cases) {
    SCOPED_TRACE(c.args);
    const test_support::tool_result_t r = test_support::run_tool(std::string("effect-gallery ") + c.args, dir_);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find(std::string("solmarch-tool: effect-gallery: ") + c.reason)) << r.err;
  }
}

}  // namespace

namespace {

// The sweep holds over its whole grid for a number, counts its cases (the
// ones that only change what the number does not read build nothing new),
// and refuses a list it cannot read; unregistered numbers are passed over.
TEST_F(EffectToolTest, SweepRunsTheGridAndRefusesABadList) {
  const test_support::tool_result_t r = test_support::run_tool("effect-sweep --numbers 2,109", dir_);
  ASSERT_EQ(0, r.status) << r.err;
  // White smoke reads only its position and scale: one case of each step
  // and scale runs whole.
  EXPECT_NE(std::string::npos, r.out.find("207 cases of 2 numbers hold (192 of them built what an earlier one did)"))
      << r.out;
  for (const char* bad : {"effect-sweep --numbers 0-3", "effect-sweep --numbers 9-2", "effect-sweep --list 2"}) {
    const test_support::tool_result_t refused = test_support::run_tool(bad, dir_);
    EXPECT_NE(0, refused.status) << bad;
    EXPECT_NE(std::string::npos, refused.err.find("solmarch-tool: effect-sweep: ")) << refused.err;
  }
}

// The stand-in crushing rock: two halves on frames of their own and the one
// animation set that breaks them apart, as the model reader sees them.
TEST_F(EffectToolTest, WritesTheStandInRockWithItsBreakAnimation) {
  const test_support::tool_result_t made = test_support::run_tool("gen-effect-meshes " + dir_ + "obj", dir_);
  ASSERT_EQ(0, made.status) << made.err;
  const test_support::tool_result_t info = test_support::run_tool("x-info " + dir_ + "obj/crush_break.x", dir_);
  ASSERT_EQ(0, info.status) << info.err;
  EXPECT_NE(std::string::npos, info.out.find("mesh LeftHalf")) << info.out;
  EXPECT_NE(std::string::npos, info.out.find("mesh RightHalf")) << info.out;
  EXPECT_NE(std::string::npos, info.out.find("animation Break: 2 tracks")) << info.out;
}

}  // namespace
