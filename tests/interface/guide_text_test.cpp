#include "interface/guide_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/installed.h"
#include "core/frame_input.h"
#include "data/keycfg.h"
#include "tests/support/bt_texts.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

namespace Interface = ostrel::Interface;
using ostrel::basic_string_t;
using ostrel::data::KEYCFG::keycfg_t;

// Key codes without a default binding, for the direction keys.
constexpr std::int32_t kW = 0x11, kA = 0x1E, kS = 0x1F, kD = 0x20, kWide = 0x10, kLoneLead = 0x12;

class GuideText : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::put_texts({
        // The table: column 0 the name, 1 a second text, 2 and 3 the fixed
        // texts that stand where no binding is asked.
        {0, 376, {"Control", "Info", "Keyboard", "Pad"}},
        {0, 377, {"Decide", "d1"}},
        {0, 378, {"Jump", "j1"}},
        {0, 379, {"Move", "m1", "Arrows", "Stick"}},
        {0, 380, {"Menu"}},
        {0, 381, {"Dash"}},
        {0, 382, {"Look"}},
        {0, 383, {"Cancel"}},
        {0, 384, {"Command"}},
        {0, 385, {"Zoom"}},
        {0, 386, {"Step"}},
        // Key names by code.
        {5, 0x1D, {"Ctrl"}},  {5, 0x1C, {"Enter"}}, {5, 0x39, {"Space"}}, {5, 0x2A, {"Shift"}},
        {5, 0x0F, {"Tab"}},   {5, 0xC7, {"Home"}},  {5, 0xCF, {"End"}},   {5, 0xC9, {"PgUp"}},
        {5, 0xD1, {"PgDn"}},  {5, 0xD2, {"Ins"}},   {5, 0xD3, {"Del"}},   {5, 0x01, {"Esc"}},
        {5, 0xCB, {"Left"}},  {5, 0xC8, {"Up"}},    {5, 0xCD, {"Right"}}, {5, 0xD0, {"Down"}},
        {5, kW, {"W"}},       {5, kA, {"A"}},       {5, kS, {"S"}},       {5, kD, {"D"}},
        {5, kWide, {"\x82\x60"}},  // one double-byte character
        {5, kLoneLead, {"\x81"}},  // a lead byte alone counts as one character
        // Pad button names, and what an XInput pad calls them; pattern 2
        // does not compile.
        {6, 0, {"P0"}}, {6, 1, {"P1"}}, {6, 2, {"[P2"}}, {6, 3, {"P3"}}, {6, 4, {"P4"}}, {6, 5, {"P5"}},
        {6, 6, {"P6"}},
        {7, 0, {"Cross"}}, {7, 2, {"Square"}}, {7, 4, {"LB"}},
    });
    keycfg_t::instance().assign(keycfg_t{});
  }
  void TearDown() override {
    keycfg_t::instance().assign(keycfg_t{});
    ostrel::input_info::frame_input().settings.xinput = false;
    ostrel::data::text_t::instance().reset();
  }
  static void bind_directions(std::int32_t up, std::int32_t left, std::int32_t down, std::int32_t right) {
    keycfg_t& keys = keycfg_t::instance();
    ASSERT_TRUE(keys.set_keyboard_key(51, up));
    ASSERT_TRUE(keys.set_keyboard_key(50, left));
    ASSERT_TRUE(keys.set_keyboard_key(53, down));
    ASSERT_TRUE(keys.set_keyboard_key(52, right));
  }

  test_support::temp_roots_t roots_;
};

struct cell_t {
  std::int32_t row, column, combine;
  bool first;
  const char* expected;
};

void expect_cells(std::initializer_list<cell_t> cells) {
  for (const cell_t& c : cells) {
    SCOPED_TRACE(testing::Message() << c.row << "/" << c.column << " combine " << c.combine << " first " << c.first);
    EXPECT_EQ(Interface::guide_text(c.row, c.column, c.combine, c.first).view(), c.expected);
  }
}

TEST_F(GuideText, JoinsTakeEachTextOnceAndWrapOnlyLists) {
  const basic_string_t x("X"), y("Y"), z("Z"), none;
  EXPECT_EQ(Interface::join_key_texts(x, none, basic_string_t("X"), true).view(), "X");
  EXPECT_EQ(Interface::join_key_texts(x, y, z, true).view(), "(X / Y / Z)");
  EXPECT_EQ(Interface::join_key_texts(x, y, z, false).view(), "X / Y / Z");
  EXPECT_EQ(Interface::join_key_texts(none, none, none, true).view(), "");
  EXPECT_EQ(Interface::pair_key_text(7, 8, true, 1).view(), "(Home / End)");
  EXPECT_EQ(Interface::pair_key_text(9, 10, true, 2).view(), "P6");
}

// The first alternative of a list: blanks before a "/", the "/" and the rest
// of its line go; a "/" that ends its line stays. A long row from data is cut
// in one pass (a recursive matcher ran out of stack at 300,000 characters).
TEST_F(GuideText, TheFirstAlternativeCutsEachLineAtItsSlash) {
  const struct {
    std::string text, first;
  } cases[] = {
      {"A / B", "A"},
      {"A / B\nC/D", "A\nC"},
      {"A /", "A /"},
      {"A  /\nB", "A  /\nB"},
      {"/x", ""},
      {"A\n/x", "A"},
      {"Stay", "Stay"},
      {"First / " + std::string(300000, 'x'), "First"},
      {std::string(300000, ' ') + "/x", ""},
      {"A" + std::string(1000000, ' ') + "B", "A" + std::string(1000000, ' ') + "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 16));
    test_support::put_texts({{0, 1001, {c.text}}});
    EXPECT_EQ(Interface::guide_text(1001, 0, 0, true).view(), c.first);
  }
}

TEST_F(GuideText, CellsWithTheDefaultBindings) {
  expect_cells({
      // The title row and columns 0 and 1 are the fixed texts.
      {376, 0, 1, false, "Control"},
      {376, 3, 1, false, "Pad"},
      {381, 0, 1, false, "Dash"},
      {379, 1, 1, false, "m1"},
      {380, 1, 1, false, "-"},  // no such variant: empty, never past the entry
      {377, 2, 1, false, "Enter"},
      {377, 3, 1, false, "P0"},
      // Row 378 with combine 1: action 1's key, action 3's, then row 377's name.
      {378, 2, 1, false, "Ctrl / Space + Decide"},
      {378, 2, 2, false, "Ctrl / Space + Enter"},
      {378, 2, 0, false, "Space"},
      {378, 3, 1, false, "P1 / [P2 + Decide"},
      {379, 2, 1, false, "Arrows"},
      {379, 3, 1, false, "Stick"},
      {380, 2, 1, false, "Ctrl + Move"},
      {380, 2, 2, false, "Ctrl + Arrows"},
      {382, 3, 2, false, "P3 + Stick"},
      {383, 2, 1, false, "Space / Esc"},
      {383, 2, 1, true, "Space"},  // the first alternative, without the spaces before "/"
      {383, 3, 1, false, "[P2"},
      {384, 2, 1, false, "Ins / Del"},
      {384, 3, 1, false, "-"},  // all unbound
      {385, 2, 0, false, "Home / End"},
      {385, 2, 0, true, "Home"},
      {385, 3, 0, false, "P5"},
      {386, 3, 0, false, "P6"},
      // Rows outside the table are fixed texts; a missing one shows "-".
      {876, 2, 2, false, "-"},
  });
  EXPECT_EQ(Interface::guide_key_text(383, 2, true).view(), "(Space / Esc)");
}

TEST_F(GuideText, DirectionKeysNameTheBindingsOnceTheyDifferFromTheArrows) {
  bind_directions(kW, kA, kS, kD);
  expect_cells({{379, 2, 1, false, "WASD"}, {380, 2, 2, false, "Ctrl + WASD"}, {380, 2, 1, false, "Ctrl + Move"}});
  // One character each, counted in CP932: a double-byte one and a lone lead byte.
  bind_directions(kW, kWide, kS, kLoneLead);
  expect_cells({{379, 2, 1, false, "W\x82\x60S\x81"}});
  // A longer name: the four joined, wrapped where asked.
  bind_directions(0xC8, kA, kS, kD);
  EXPECT_EQ(Interface::guide_key_text(379, 2, false).view(), "Up / A / S / D");
  expect_cells({{381, 2, 2, false, "Shift + (Up / A / S / D)"}});
}

TEST_F(GuideText, AnXInputPadGetsItsOwnButtonNames) {
  test_support::log_capture_t log;
  ostrel::input_info::frame_input().settings.xinput = true;
  expect_cells({
      {377, 3, 1, false, "Cross"},
      {381, 3, 1, false, "LB + Move"},
      // The pattern that does not compile is matched as it stands.
      {383, 3, 1, false, "Square"},
      // The keyboard column is never replaced.
      {377, 2, 1, false, "Enter"},
  });
  const std::string text = log.text();
  const auto first = text.find("does not compile");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("does not compile", first + 1), std::string::npos) << "logged once";
  EXPECT_EQ(Interface::replace_pad_names_in(basic_string_t("P0+P4")).view(), "Cross+LB");
  EXPECT_EQ(Interface::pad_name_replacements().size(), 3u);

  ostrel::input_info::frame_input().settings.xinput = false;
  expect_cells({{377, 3, 1, false, "P0"}, {383, 3, 1, false, "[P2"}});
}

}  // namespace
