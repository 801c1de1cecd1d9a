// The status panel: the player's lines with the difficulty, level, best
// level and experience, the extra line, the four values with a preview's
// changes in colour (the newest live preview shown), hidden values, the
// underlined row (drawn under its text's ink), and the empty equipment
// slots.
#include "camp/viewers/status_viewer.h"

#include <gtest/gtest.h>

#include "tests/platform/d3d/d3d_fixture.h"

#include <string>
#include <vector>

#include "core/draw_nodes.h"
#include "scenario/state/ScriptVariables.h"
#include "tests/camp/items/items_fixture.h"
#include "tests/camp/viewers/panel_layout.h"
#include "tests/camp/viewers/underline_pixels.h"
#include "ui/widget/font_text.h"
#include "ui/widget/frame_box.h"
#include "ui/widget/line_segment.h"

namespace items_test {
namespace {

using ostrel::camp::status_viewer_t;

// A text widget reduced to what the tests compare: position, horizontal alignment (-1 and 1 in the
// expectations) and the raw string with its colour and icon codes.
struct line_t {
  float x;
  float y;
  std::int32_t align;
  std::string text;
  // Member by member, so the coordinates must match exactly, with no tolerance.
  bool operator==(const line_t&) const = default;
};

// Lets gtest print a line readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const line_t& l) {
  return os << "(" << l.x << ", " << l.y << ", " << l.align << ", \"" << l.text << "\")";
}

// Keeps the text widgets in their drawing order and skips the rest; the tests rely on that order
// when they pick lines by index.
std::vector<line_t> texts(const status_viewer_t::widgets_t& widgets) {
  std::vector<line_t> out;
  for (const auto& w : widgets) {
    if (const auto* t = dynamic_cast<const ostrel::widget::font_text_t*>(w.get()))
      out.push_back({t->position().x, t->position().y, t->halign(), std::string(t->text().view())});
  }
  return out;
}

// The height of each underline, taken from its first end point.
std::vector<float> underlines(const status_viewer_t::widgets_t& widgets) {
  std::vector<float> out;
  for (const auto& w : widgets)
    if (const auto* l = dynamic_cast<const ostrel::widget::line_segment_t*>(w.get())) out.push_back(l->point_a().y);
  return out;
}

// The name starts at byte 160 and the flags sit at byte 176. The name is written last, so one
// longer than 16 characters would overwrite the flags.
fld_record_t difficulty(std::int32_t level, const std::string& name, std::uint8_t flags) {
  fld_record_t r(180);
  r.i32(0, level).u8(176, flags);
  for (std::size_t i = 0; i < name.size(); ++i) r.u8(160 + i, static_cast<std::uint8_t>(name[i]));
  return r;
}

// The saved data with the status values hidden.
class hidden_io_t : public ostrel::data::io_t {
 public:
  bool is_ready() override { return false; }
};

// Gives a player of level 5, best level 7 and 40 experience, with three items to preview. The
// panel is not opened here, so a test can first change the data that open() reads.
class StatusViewerTest : public CampTest {
 protected:
  void SetUp() override {
    CampTest::SetUp();
    put_item_tables();
    std::vector<test_support::text_entry_t> t = item_texts();
    t.push_back({0, 190, {"Quest"}});
    t.push_back({0, 149, {"someone"}});
    test_support::put_texts(t);
    // The second number of a row comes back in hex as the icon code in the texts: 0x21 is the {21}
    // before the player's name, and 0x40, 0x50 and 0x60 mark the empty slots.
    ASSERT_TRUE(test_support::put_fld_table(
        "btImage", 64,
        {image_row(1013, 0), image_row(0x21100010, 0x21), image_row(0x21000020, 0x40), image_row(0x21000021, 0x41),
         image_row(0x21000030, 0x50), image_row(0x21000040, 0x60)}));
    // Three kinds of difficulty: Easy's flag hides a best level equal to the level, number 2 has
    // no name, and Hard's flag brings the experience line to 0.
    ASSERT_TRUE(test_support::put_fld_table(
        "btDifficulty", 180, {difficulty(1, "Easy", 0x08), difficulty(2, "", 0), difficulty(3, "Hard", 0x40)}));
    test_support::put_config({{6, 99}});
    // Has to follow the table and config changes, so that data loaded earlier is not used in their
    // place.
    ostrel::fld_base_t::unload_all();
    ostrel::data::set_ivalue(0, kPlayer);
    ostrel::data::level_record_t& pc = ostrel::data::game_sections().pc.get_for_update();
    pc.level = 5;
    pc.best_level = 7;
    pc.experience = 40;
    // Tests pick these by index: 0 is the player's sword, 1 a sword of the companion's that
    // previews 5 higher, and 2 the rod, held by nobody.
    belongings() = {single(kSword, kPlayer), single(kSword, kCompanion, 5), single(kRod)};
  }
  // Launches the camp and takes its status panel. A failed assertion here leaves only this helper,
  // so the test body would go on with an empty viewer.
  void open(std::shared_ptr<ostrel::camp::io_t> io = std::make_shared<ostrel::data::io_t>()) {
    ASSERT_EQ(ostrel::camp::launch(std::move(io), std::make_shared<ostrel::camp::camp_t>(true, false)), 1);
    viewer = camp()->status_viewer;
    ASSERT_TRUE(viewer);
  }
  // One frame with ready input. Advancing is what makes the panel notice that a preview's token
  // has been released.
  void step() {
    ostrel::inputter::state_t state = camp_test::ready_state();
    viewer->advance(state);
  }
  std::shared_ptr<status_viewer_t> viewer;
};

TEST_F(StatusViewerTest, TheUpperLinesByDifficulty) {
  struct case_t {
    const char* name;
    std::int32_t difficulty;
    std::vector<line_t> lines;
  };
  // The line shows what is left up to the largest signed 32-bit number: 2147483647 - 40 =
  // 2147483607.
  const std::string next = "next " + std::to_string(2147483647 - 40);
  const std::vector<case_t> cases = {
      {"no difficulty: no name",
       0,
       {{0, 10, -1, "{21}Hero"}, {0, 34, -1, "Lv"}, {110, 34, 1, "5"}, {110, 34, -1, "best 7"}, {290, 58, 1, next}}},
      {"a difficulty without a name",
       2,
       {{0, 10, -1, "{21}Hero"}, {0, 34, -1, "Lv"}, {110, 34, 1, "5"}, {110, 34, -1, "best 7"}, {290, 58, 1, next}}},
      {"a named one that shows the best level only when it differs",
       1,
       {{0, 10, -1, "{21}Hero"}, {290, 10, 1, "Easy"}, {0, 34, -1, "Lv"}, {110, 34, 1, "5"}, {110, 34, -1, "best 7"},
        {290, 58, 1, next}}},
      {"a difficulty without experience",
       3,
       {{0, 10, -1, "{21}Hero"}, {290, 10, 1, "Hard"}, {0, 34, -1, "Lv"}, {110, 34, 1, "5"}, {110, 34, -1, "best 7"},
        {290, 58, 1, "next 0"}}},
  };
  // Opened once for the whole table: the difficulty is read again on each refresh, so the cases
  // need no new panel.
  open();
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    Script::SetVar("Difficulty", c.difficulty);
    viewer->refresh();
    EXPECT_EQ(texts(viewer->upper_widgets), c.lines);
  }
  // The best level equal to the level under a difficulty that hides it.
  ostrel::data::game_sections().pc.get_for_update().best_level = 5;
  Script::SetVar("Difficulty", 1);
  viewer->refresh();
  // One fewer than the six lines of the Easy case above, where the best level of 7 differed from
  // the level.
  EXPECT_EQ(texts(viewer->upper_widgets).size(), 5u) << "no best level";
  ASSERT_TRUE(viewer->root->transform);
  // Row 3 of the matrix holds the translation, so this is the panel's place on the screen: 926
  // across, 205 down.
  EXPECT_EQ(viewer->root->transform->m[3][0], 926.0f);
  EXPECT_EQ(viewer->root->transform->m[3][1], 205.0f);
  // The frame is measured from the panel's own origin, so its bottom is its height, 260.
  EXPECT_EQ(viewer->frame->rect().bottom, 465.0f - 205.0f);
}

TEST_F(StatusViewerTest, TheExtraLineMakesThePanelTaller) {
  const d3d_test::ScopedNullDevice device;  // the fonts need one
  ASSERT_NE(device.app, nullptr);
  // Value 15 names the item of the extra line and value 16 its holder. Both are set before
  // opening, because the panel's height is settled then.
  ostrel::data::set_ivalue(15, kSword);
  ostrel::data::set_ivalue(16, kPlayer);
  open();
  EXPECT_EQ(viewer->frame->rect().bottom, 501.0f - 205.0f) << "36 pixels taller";
  camp_test::expect_rows_inside(*viewer, {&viewer->upper_widgets, &viewer->lower_widgets});
  const std::vector<line_t> lines = texts(viewer->upper_widgets);
  ASSERT_GE(lines.size(), 2u);
  // Counted from the end, since the extra line is added after the usual ones.
  EXPECT_EQ(lines[lines.size() - 2], (line_t{0, 286, -1, "Quest"}));
  EXPECT_EQ(lines.back(), (line_t{54, 286, -1, "Sword"}));
  // For a holder other than the player the last text is the general one, number 149, not the
  // item's name.
  ostrel::data::set_ivalue(16, kCompanion);
  viewer->refresh();
  EXPECT_EQ(texts(viewer->upper_widgets).back().text, "someone");
  ostrel::data::set_ivalue(15, 0);
  viewer->refresh();
  EXPECT_EQ(texts(viewer->upper_widgets).back().text, "next " + std::to_string(2147483647 - 40));
  // The extra line is gone after the refresh, yet the height stays 296 and does not fall back to
  // 260.
  EXPECT_EQ(viewer->frame->rect().bottom, 501.0f - 205.0f) << "an open panel keeps its size";
}

TEST_F(StatusViewerTest, TheLastRowStaysInsideThePanel) {
  const d3d_test::ScopedNullDevice device;  // the fonts need one
  ASSERT_NE(device.app, nullptr);
  // Values 15 and 16 are not set here, so this checks the panel in its lower form.
  open();
  camp_test::expect_rows_inside(*viewer, {&viewer->upper_widgets, &viewer->lower_widgets});
}

TEST_F(StatusViewerTest, PreviewsStackAndTheNewestLiveOneIsShown) {
  open();
  const std::vector<line_t> current = texts(viewer->lower_widgets);
  // Each value is a label and a number, 4 x 2 = 8 texts, and three equipment lines make 11. Index
  // 3 is therefore the number of row 1, the attack.
  ASSERT_EQ(current.size(), 11u) << "four values, three equipment lines";
  // The numbers come from the same source as the panel's, so the expectations below are
  // differences and do not depend on the fixture's exact totals.
  const ostrel::camp::status_sheet_t now = camp()->io->status_sheet(nullptr, false, 0);
  EXPECT_EQ(current[3], (line_t{110, 118, 1, std::to_string(now.now[1])}));

  ostrel::data::item_t stronger = belongings()[1];
  // The preview lasts as long as the returned token, so it has to be kept in a variable.
  auto up = viewer->push_equipment(&stronger, true, 1);
  std::vector<line_t> lines = texts(viewer->lower_widgets);
  EXPECT_EQ(lines[2], (line_t{0, 118, -1, "ATK"}));
  // A changed row has an arrow at x 140 and the new number at x 200 right after its label, which
  // moves the later indices along.
  EXPECT_EQ(lines[3], (line_t{140, 118, 1, "[ff6ab5ff]->"}));
  EXPECT_EQ(lines[4], (line_t{200, 118, 1, "[ff6ab5ff]" + std::to_string(now.now[1] + 5)}));
  // The equipment lines are the last three texts, so the third from the end is the first slot,
  // whatever the rows above have added.
  EXPECT_NE(lines[lines.size() - 3].text.find("[6ab5ff]+5[]"), std::string::npos) << "the candidate marked in its slot";
  {
    // The rod is a magic weapon: the attack loses the sword's 10.
    ostrel::data::item_t weaker = belongings()[2];
    // Lives only to the end of this block, while the older preview stays held outside it.
    auto down = viewer->push_equipment(&weaker, true, -1);
    lines = texts(viewer->lower_widgets);
    EXPECT_EQ(lines[3], (line_t{140, 118, 1, "[ffff796a]->"}));
    EXPECT_EQ(lines[4], (line_t{200, 118, 1, "[ffff796a]" + std::to_string(now.now[1] - 10)}));
    EXPECT_EQ(down->id, up->id + 1);
  }
  // Releasing the token does not rebuild the widgets; the panel drops the dead preview when it
  // next advances.
  EXPECT_EQ(texts(viewer->lower_widgets)[3].text, "[ffff796a]->") << "the change shows until the next step";
  step();
  EXPECT_EQ(texts(viewer->lower_widgets)[3].text, "[ff6ab5ff]->") << "the older preview again";
  up.reset();
  step();
  // Not just the colours: with no live preview the texts are the same as before the first push.
  EXPECT_EQ(texts(viewer->lower_widgets), current);
  // A preview whose changes are all 0 looks like the current status.
  auto same = viewer->push_equipment(nullptr, false, 0);
  EXPECT_EQ(texts(viewer->lower_widgets), current);
}

TEST_F(StatusViewerTest, HiddenValuesShowNoChange) {
  open(std::make_shared<hidden_io_t>());
  ostrel::data::item_t stronger = belongings()[1];
  auto up = viewer->push_equipment(&stronger, true, 1);
  const std::vector<line_t> lines = texts(viewer->lower_widgets);
  ASSERT_EQ(lines.size(), 11u);
  // The labels are at the even indices and the numbers at the odd ones, 1, 3, 5 and 7. The count
  // of 11 also shows that no arrow was added, although the preview is a real gain.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(2 * i + 1)].text, "??");
}

TEST_F(StatusViewerTest, AnUnderlineLastsWhileItsTokenLives) {
  open();
  EXPECT_TRUE(underlines(viewer->lower_widgets).empty());
  {
    auto underline = viewer->remark(1);
    EXPECT_EQ(underlines(viewer->lower_widgets), (std::vector<float>{134.0f}));
    auto newer = viewer->remark(3);
    EXPECT_EQ(underlines(viewer->lower_widgets), (std::vector<float>{182.0f}));
    newer.reset();
    // Unlike a preview, a released underline is gone without a step, and the older one that is
    // still held shows again.
    EXPECT_EQ(underlines(viewer->lower_widgets), (std::vector<float>{134.0f})) << "refreshed at once";
  }
  EXPECT_TRUE(underlines(viewer->lower_widgets).empty());
  // The values are rows 0 to 3, so 4 is past the last one and draws no line.
  auto none = viewer->remark(4);
  EXPECT_TRUE(underlines(viewer->lower_widgets).empty());
}

// Drawn on GL, the underlined status line (its label and its value) keeps
// all its ink above the line: the line is under the text, not across it.
TEST_F(StatusViewerTest, TheUnderlineLiesBelowItsLinesInk) {
  // Opened before the panel, because a line widget is made for the device that exists at that
  // time.
  camp_test::gl_row_canvas_t canvas;
  if (!canvas.open()) GTEST_SKIP() << "no GL back end here";
  open();
  auto underline = viewer->remark(1);
  std::vector<std::shared_ptr<ostrel::draw::node_t>> row;  // the underlined line's texts and the line
  for (const auto& w : viewer->lower_widgets) {
    const auto* t = dynamic_cast<const ostrel::widget::font_text_t*>(w.get());
    // Row 1 is picked by its exact height of 118, and the underline by its type, as it is the only
    // line segment here.
    if ((t && t->position().y == 118.0f) || dynamic_cast<const ostrel::widget::line_segment_t*>(w.get()))
      row.push_back(w);
  }
  ASSERT_EQ(row.size(), 3u) << "ATK, its value and the underline";
  ostrel::draw::state_t state;
  state.transform = ostrel::graphic::identity_matrix();
  // A mid grey, so that the white text and its black edge both show.
  const host::image::picture_t picture = canvas.draw(row, 0xFF808080u, state);
  // The search below covers 300 columns, so a narrower picture would leave part of the row
  // unchecked.
  ASSERT_GT(picture.width, 300u);

  // The ink is white or black; the line is the panel's blue.
  const camp_test::ink_and_line_t found = camp_test::ink_and_line(picture, 300, [](int r, int g, int b) {
    return std::abs(r - b) < 0x20 && std::abs(r - g) < 0x20 && (r > 0xc0 || r < 0x40);
  });
  // Both results stay -1 when nothing is found, and a missing text at -1 would pass the final
  // comparison, so each is checked first.
  ASSERT_GE(found.ink_bottom, 0) << "no text was drawn";
  ASSERT_GE(found.line_top, 0) << "no line was drawn";
  EXPECT_LT(found.ink_bottom, found.line_top) << "the line crosses the text";
}

TEST_F(StatusViewerTest, EmptyEquipmentSlotsShowTheirIcons) {
  // Emptied before opening, so that the first layout already has no equipment to show.
  belongings().clear();
  open();
  const std::vector<line_t> lines = texts(viewer->lower_widgets);
  ASSERT_EQ(lines.size(), 11u);
  // The equipment lines follow the eight texts of the values, at heights 202, 226 and 250. Each
  // shows the icon code of its kind and a dash in place of a name.
  EXPECT_EQ(lines[8], (line_t{0, 202, -1, "{40}-"})) << "the first weapon kind the player may wield";
  EXPECT_EQ(lines[9], (line_t{0, 226, -1, "{50}-"}));
  EXPECT_EQ(lines[10], (line_t{0, 250, -1, "{60}-"}));
}

}  // namespace
}  // namespace items_test
