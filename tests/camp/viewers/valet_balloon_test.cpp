// The valet sheet in the balloon and the valet skill rows: a youkon change
// that only redistributes, the chart's place without the computed level, a
// condition without a short name, a skill the target state does not reach,
// the parentheses of a passive skill with and without the inverting flag,
// and the level's underline drawn under its text's ink.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "camp/viewers/balloon_viewer.h"
#include "data/info_records.h"
#include "tests/camp/valets/valets_fixture.h"
#include "tests/camp/viewers/underline_pixels.h"

namespace valets_test {
namespace {

using balloon_t = ostrel::camp::balloon_viewer_t;

constexpr std::int32_t kSleep = 0x20000001;   // a condition with a short name
constexpr std::int32_t kSilent = 0x20000002;  // a condition without one
constexpr std::int32_t kGuard = 0x10000302;   // Beta's passive skill, from level 1
constexpr std::int32_t kLate = 0x10000303;    // Beta's skill from level 4
constexpr std::int32_t kHidden = 0x10000304;  // in nobody's list

class SheetTest : public ValetsTest {
 protected:
  void SetUp() override {
    ValetsTest::SetUp();
    std::vector<fld_record_t> conditions;
    for (const std::int32_t id : {kSleep, kSilent}) {
      fld_record_t c(54);
      c.i32(0, id).u8(51, 0x01);
      conditions.push_back(std::move(c));
    }
    ASSERT_TRUE(test_support::put_fld_table("btCondition", 54, conditions));
    fld_record_t master(128);
    master.i32(0, kBeta).i32(8, kGuard).i16(12, 1).i16(14, 99).i32(20, kLate).i16(24, 4).i16(26, 99);
    ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
    fld_record_t guard(88);
    guard.i32(0, kGuard).u8(84, 0x80);
    ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {guard, fld_record_t(88).i32(0, kLate)}));
    std::vector<test_support::text_entry_t> texts = valet_texts();
    texts.push_back({1, kSleep, {"Sleep", "", "Slp"}});
    texts.push_back({1, kSilent, {"Silence"}});
    texts.push_back({1, kGuard, {"@Guard"}});
    texts.push_back({1, kLate, {"Late", "", "", "late bonus"}});
    texts.push_back({1, kHidden, {"Hidden", "", "", "hidden bonus"}});
    texts.push_back({0, 388, {"float"}});
    test_support::put_texts(texts);
    ostrel::fld_base_t::unload_all();
    command = open_place(std::make_shared<ostrel::camp::barn_t>());
    ASSERT_TRUE(camp() && camp()->balloon_viewer);
  }
  void put_passives(const std::vector<fld_record_t>& rows) {
    ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, rows));
    ostrel::fld_base_t::unload_all();
  }
  static fld_record_t passive(std::int32_t owner, std::int32_t skill, std::int32_t kind, std::int32_t target,
                              float rate = 0.0f, std::uint8_t flags = 0) {
    fld_record_t r(48);
    r.i32(0, owner).i32(8, skill).i32(12, kind).i32(16, target).f32(36, rate).u8(44, flags);
    return r;
  }
};

TEST_F(SheetTest, ARedistributionShowsTheYoukonUncoloured) {
  ostrel::data::valet_record_t& beta = add_valet(kBeta);
  beta.youkon[1] = 3;
  const std::int32_t deltas[3] = {-2, 2, 0};
  balloon_t::valet_change_t change;
  change.youkon.deltas = deltas;
  const std::vector<placed_t> parts = sheet(camp()->balloon_viewer->describe_valet(kBeta, change));
  const placed_t* youkon = at(parts, 89.0, 1);
  ASSERT_TRUE(youkon);
  EXPECT_EQ(youkon->text, "3[] / 50");
  change.youkon.direction = 1;
  EXPECT_EQ(at(sheet(camp()->balloon_viewer->describe_valet(kBeta, change)), 89.0, 1)->text, "[3f7fff]3[] / 50");
}

TEST_F(SheetTest, WithoutTheComputedLevelTheChartMovesUp) {
  add_valet(kBeta);
  const balloon_t::valet_change_t change;
  const std::vector<placed_t> full = sheet(camp()->balloon_viewer->describe_valet_at(kBeta, -2, change));
  EXPECT_TRUE(at(full, 18.0, 17)) << "the chart's title";
  EXPECT_TRUE(at(full, 4.0, 9)) << "the computed level";
  const std::vector<placed_t> short_sheet = sheet(camp()->balloon_viewer->describe_valet_at(kBeta, -1, change));
  EXPECT_TRUE(at(short_sheet, 2.0, 18));
  EXPECT_FALSE(at(short_sheet, 4.0, 9));
  EXPECT_TRUE(at(short_sheet, 2.0, 9)) << "the next level's label moves up with the last row";
}

TEST_F(SheetTest, AConditionWithoutAShortNameKeepsItsColumn) {
  add_valet(kBeta);
  put_passives({passive(kBeta, 0, 3, kSleep, 1.0f)});
  const std::vector<placed_t> parts = sheet(camp()->balloon_viewer->describe_valet_at(kBeta, -2, {}));
  // The silent condition takes 18.25 + 10.5 without a name; then 1.05 and
  // the first attribute class.
  ASSERT_TRUE(at(parts, 23.5, 17));
  EXPECT_EQ(at(parts, 23.5, 17)->text, "[3f7f3f]Slp[]");
  EXPECT_TRUE(at(parts, 25.55, 17)) << "its rating beside it";
  EXPECT_FALSE(at(parts, 28.75, 17));
  EXPECT_FALSE(at(parts, 30.8, 17));
  EXPECT_TRUE(at(parts, 35.05, 17)) << "Fire after the skipped column";
}

TEST_F(SheetTest, SkillRowsAtTheTargetState) {
  add_valet(kBeta);
  put_passives({passive(kBeta, 0, 19, 0), passive(kBeta, kLate, 7, 0), passive(kBeta, kHidden, 7, 0, 0.0f, 0x04)});
  std::vector<ostrel::camp::valet_skill_row_t> rows;
  ostrel::camp::valet_skill_rows(kBeta, 1, 0, ostrel::basic_string_t("*"), rows);
  ASSERT_EQ(rows.size(), 2u);
  // Late is learnt only above level 1: its tied row adds nothing; the
  // inverted row of a skill nobody lists is not excluded, so it speaks.
  EXPECT_EQ(std::string(rows[0].text.view()), "@Guard(float, idden bonus)");
  EXPECT_FALSE(rows[1].available);
  EXPECT_EQ(std::string(rows[1].text.view()), "(locked)");

  rows.clear();
  ostrel::camp::valet_skill_rows(kBeta, 4, 0, ostrel::basic_string_t("*"), rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::string(rows[1].text.view()), "*Late") << "marked: the target state adds it";
}

TEST_F(SheetTest, TheBuildUpListShowsTheBuiltUpLevel) {
  ostrel::data::valet_record_t& beta = add_valet(kBeta);
  const ostrel::data::level_record_t before = beta.levels;
  ostrel::data::game_sections().bexp.get_for_update()[kBeta] = 40;  // level 4 at best
  EXPECT_EQ(ostrel::data::valet_buildup_level(kBeta), 4);
  const auto flag = std::make_shared<bool>(true);
  balloon_t::description_flags().push_back(flag);
  const std::vector<placed_t> parts = sheet(camp()->balloon_viewer->describe_valet(kBeta, 1));
  EXPECT_EQ(at(parts, 15.0, 5)->text, "4");
  EXPECT_EQ(beta.levels, before) << "the record is as it was";
}

// Drawn on GL, the underlined level row ("Reached" and its number) keeps
// all its ink above the line: the line is under the text, not across it.
TEST_F(SheetTest, TheLevelsUnderlineLiesBelowItsTextsInk) {
  add_valet(kBeta);
  const auto token = camp()->balloon_viewer->describe_valet(kBeta, 1);
  const auto pair = std::static_pointer_cast<std::pair<std::shared_ptr<int>, std::shared_ptr<void>>>(token);
  ASSERT_TRUE(pair);
  balloon_t::parts_t row;  // the parts of the underlined row
  for (const auto& [key, entry] : camp()->balloon_viewer->entries) {
    if (entry.token.lock() != pair->first) continue;
    for (const auto& part : entry.parts) {
      const auto* t = dynamic_cast<const balloon_t::text_part_t*>(part.get());
      const auto* u = dynamic_cast<const balloon_t::under_line_part_t*>(part.get());
      if ((t && t->row == 9 && t->x <= 15.0) || u) row.push_back(part);
    }
  }
  ASSERT_EQ(row.size(), 3u) << "Reached, its number and the underline";

  camp_test::gl_row_canvas_t canvas;
  if (!canvas.open()) GTEST_SKIP() << "no GL back end here";
  ostrel::draw::has_children_t root;
  balloon_t::made_t made;
  for (const auto& part : row) part->build(root, made, *camp()->balloon_viewer);
  const host::image::picture_t picture = canvas.draw(made, 0xFFFFFFFFu, {});
  ASSERT_GT(picture.width, 200u);

  // Black ink; the line is the sheet's blue.
  const camp_test::ink_and_line_t found =
      camp_test::ink_and_line(picture, 200, [](int r, int, int b) { return r < 0x80 && b < 0x80; });
  ASSERT_GE(found.ink_bottom, 0) << "no text was drawn";
  ASSERT_GE(found.line_top, 0) << "no line was drawn";
  EXPECT_LT(found.ink_bottom, found.line_top) << "the line crosses the text";
}

}  // namespace
}  // namespace valets_test
