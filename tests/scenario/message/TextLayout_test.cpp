// The layout of message lines: columns and the line-start rule, the third
// line's double width, ruby groups with their readings' places, global
// words, colour tags in timed lines, control characters, and the plain
// text of a message.
#include "scenario/text/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "host/text/text.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/text/TextFont.h"
#include "scenario/text/WindowRecords.h"
#include "platform/d3d/d3d_font.h"
#include "ui/screen_metrics.h"
#include "scenario/message/PageLayout.h"
#include "tests/scenario/message/message_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_font.h"

namespace {

using message_test::Sjis;
using message_test::Utf8;
using message_test::Repeat;


struct Drawn {
  int x, y;
  D3DCOLOR colour;
  std::string text;  // UTF-8
};

// One line laid out with a recording draw function.
struct Laid {
  std::size_t consumed = 0;
  std::string line;  // UTF-8
  bool result = true;
  std::vector<Drawn> draws;
};

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override { fonts = test_support::install_recording_fonts(proportional); }

  Script::TextFont* Font(int height = 27) {
    Script::MessageFontDesc desc{};
    desc.logFont.lfHeight = height;
    held.push_back(com_ptr<Script::TextFont>::attach(Script::MakeTextFont(desc)));
    return held.back().get();
  }

  Laid Lay(const std::string& utf8, const std::string& before = "", int lineNumber = 1, bool timed = false,
           D3DCOLOR colour = 0xFFFFFFFF, Script::TextFont* font = nullptr) {
    Laid out;
    std::string buffer = Sjis(before);
    const std::string text = Sjis(utf8);
    D3DCOLOR carried = 0;
    const Script::DrawLineFn draw = [&out](int x, int y, Script::TextFont*, D3DCOLOR c, D3DCOLOR*,
                                           const std::string& t) { out.draws.push_back({x, y, c, Utf8(t)}); };
    out.result = Script::LayoutPage(100, 50, text, out.consumed, buffer, colour, &carried, true, draw,
                                    font ? font : Font(), timed, false, lineNumber);
    out.line = Utf8(buffer);
    // Timed characters are drawn when their time comes: all of them now.
    for (Script::TimedTextEvent& e : Script::GetScenarioState().timedTextEvents) e.fire();
    return out;
  }

  // Every output line of a text, each begun with the indent as the page
  // begins its lines; a line that takes nothing fails the test.
  std::vector<std::string> LayAll(const std::string& sjis, Script::TextFont* font = nullptr) {
    std::vector<std::string> lines;
    std::size_t consumed = 0;
    const Script::DrawLineFn draw = [](int, int, Script::TextFont*, D3DCOLOR, D3DCOLOR*, const std::string&) {};
    for (int number = 1; consumed < sjis.size(); ++number) {
      std::string buffer = Sjis("　");
      const std::size_t before = consumed;
      Script::LayoutPage(100, 50, std::string_view(sjis).substr(consumed), consumed, buffer, 0xFFFFFFFF, nullptr,
                         true, draw, font ? font : Font(), false, false, number);
      if (consumed == before || lines.size() > sjis.size()) {
        ADD_FAILURE() << "line " << number << " takes nothing at byte " << before;
        break;
      }
      lines.push_back(buffer.substr(2));
    }
    return lines;
  }

  bool proportional = false;
  std::shared_ptr<test_support::font_record_t> fonts;
  std::vector<com_ptr<Script::TextFont>> held;
  test_support::log_capture_t log;
};

TEST_F(TextLayout, ColumnsAndTheLineStartRule) {
  const struct {
    const char* name;
    std::string text;
    int lineNumber;
    std::size_t chars;  // on the line
  } cases[] = {
      {"29 full-width characters fill a line", Repeat("あ", 40), 1, 29},
      {"a full stop as the 30th character hangs", Repeat("あ", 29) + "。い", 1, 30},
      {"a closing bracket and a full stop both go on", Repeat("あ", 29) + "」。", 1, 29},
      {"the second line is as wide", Repeat("あ", 40), 2, 29},
      {"from the third line on a line holds twice as many", Repeat("あ", 80), 3, 59},
      {"a short text ends with the text", "あい", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid l = Lay(c.text, "", c.lineNumber);
    EXPECT_EQ(Sjis(l.line).size(), 2 * c.chars);
    ASSERT_EQ(l.draws.size(), 1u);
    EXPECT_EQ(l.draws[0].text, l.line);
    EXPECT_EQ(l.draws[0].x, 100);
    // The end of the text counts one byte more.
    EXPECT_EQ(l.consumed, 2 * c.chars + (2 * c.chars == Sjis(c.text).size() ? 1 : 0));
  }
}

TEST_F(TextLayout, LineBreaksEndTheLine) {
  const struct {
    const char* text;
    std::size_t consumed;
  } cases[] = {{"あ\\r\\nい", 6}, {"あ\\nい", 4}, {"あ\r\nい", 4}, {"あ\nい", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Laid l = Lay(c.text);
    EXPECT_EQ(l.line, "あ");
    EXPECT_EQ(l.consumed, c.consumed);
  }
}

TEST_F(TextLayout, ARubyGroupMovesWholeAndSpreadsItsReading) {
  // 27 characters leave room for a base of two; 28 do not.
  Laid fits = Lay("{漢字/かんじ}", Repeat("あ", 27));
  EXPECT_EQ(fits.line, Repeat("あ", 27) + "漢字");
  EXPECT_EQ(fits.consumed, Sjis("{漢字/かんじ}").size() + 1);
  // The reading over a base of 54 pixels: 12-pixel characters, spread evenly
  // ((k + 1) x 54 / 6 - 6), 12 pixels above the line, drawn before the line.
  const int x = 100 + 27 * 27, y = 50 - 12;
  ASSERT_EQ(fits.draws.size(), 4u);
  EXPECT_EQ(fits.draws[0].text, "か");
  EXPECT_EQ(fits.draws[0].x, x + 3);
  EXPECT_EQ(fits.draws[1].x, x + 21);
  EXPECT_EQ(fits.draws[2].x, x + 39);
  EXPECT_EQ(fits.draws[2].y, y);
  EXPECT_EQ(fits.draws[3].text, fits.line);

  const Laid moves = Lay("{漢字/かんじ}", Repeat("あ", 28));
  EXPECT_EQ(moves.line, Repeat("あ", 28));
  EXPECT_EQ(moves.consumed, 0u);

  // A reading wider than its base is centred over it.
  const Laid wide = Lay("{字/じゅう}");
  ASSERT_EQ(wide.draws.size(), 4u);
  EXPECT_EQ(wide.draws[0].x, 100 - 5);
  EXPECT_EQ(wide.draws[1].x, 100 + 7);
  EXPECT_EQ(wide.draws[2].x, 100 + 19);

  // Without ruby only the base shows.
  Script::MessageValues().MsgUseRuby = 0;
  const Laid plain = Lay("{漢字/かんじ}い");
  ASSERT_EQ(plain.draws.size(), 1u);
  EXPECT_EQ(plain.line, "漢字い");
}

TEST_F(TextLayout, GlobalWords) {
  Script::SetVar("Result", -5);
  Script::SetVar("Code", 7);
  EXPECT_EQ(Lay("#0円").line, "-5円");
  EXPECT_EQ(Lay("a#7b").line, "ab");
  EXPECT_NE(log.text().find("GetGlobalWord: error. no(7)"), std::string::npos);
  // The layout reads one digit, the expansion every digit.
  EXPECT_EQ(Lay("#12").line, "72");
  log.clear();
  EXPECT_EQ(Script::ExpandGlobalWords("x#12y"), "xy");
  EXPECT_NE(log.text().find("GetGlobalWord: error. no(12)"), std::string::npos);
  EXPECT_EQ(Script::ExpandGlobalWords("#2 and #"), "4294967291 and -5");
  EXPECT_EQ(Script::ExpandGlobalWords(nullptr), "");
  // A number beyond 32 bits gives nothing, logged.
  log.clear();
  EXPECT_EQ(Script::ExpandGlobalWords("[#99999999999]"), "[]");
  EXPECT_NE(log.text().find("too large"), std::string::npos);
  // A word that does not fit the line moves to the next one.
  Script::SetVar("Result", 123456);
  const Laid moved = Lay("#0", Repeat("あ", 27));
  EXPECT_EQ(moved.line, Repeat("あ", 27));
  EXPECT_EQ(moved.consumed, 0u);
  Script::SetVarF("Result", 2.5);
  EXPECT_EQ(Script::GetGlobalWord(4), "2.5");
}

TEST_F(TextLayout, AColourTagInATimedLine) {
  const Laid l = Lay("あ[FF0000]い[]う", "", 1, true, 0x80FFFFFF);
  // Only the characters are drawn, each in the colour in force.
  ASSERT_EQ(l.draws.size(), 3u);
  EXPECT_EQ(l.draws[0].colour, 0x80FFFFFFu);
  EXPECT_EQ(l.draws[1].text, "い");
  EXPECT_EQ(l.draws[1].colour, 0x80FF0000u);
  EXPECT_EQ(l.draws[2].colour, 0x80FFFFFFu);
  EXPECT_EQ(l.draws[2].x, 100 + 2 * 27);
  EXPECT_EQ(l.line, "あ[FF0000]い[]う");
  EXPECT_DOUBLE_EQ(Script::GetScenarioState().revealCursor, 3 * 0.015);
}

TEST_F(TextLayout, ControlCharactersShowAsSpaces) {
  const Laid tab = Lay("あ\tい");
  EXPECT_EQ(tab.line, "あ い");
  EXPECT_FALSE(tab.result);
  // A lead byte at the end is one character, never read past.
  std::string line;
  std::size_t consumed = 0;
  const std::string text = Sjis("あ") + "\x82";
  EXPECT_FALSE(Script::LayoutPage(0, 0, text, consumed, line, 0xFFFFFFFF, nullptr, true,
                                  [](int, int, Script::TextFont*, D3DCOLOR, D3DCOLOR*, const std::string&) {}, Font(),
                                  false, false, 1));
  EXPECT_EQ(line, Sjis("あ "));
  EXPECT_EQ(consumed, 4u);
}

TEST_F(TextLayout, AProportionalLineHoldsMoreNarrowCharacters) {
  proportional = true;
  fonts = test_support::install_recording_fonts(true);
  EXPECT_EQ(Sjis(Lay(Repeat("、", 60)).line).size(), 120u);
  // The measure takes the empty line's plain form too, four spaces of half a
  // character: a column more than a fixed font's.
  EXPECT_EQ(Sjis(Lay(Repeat("あ", 40)).line).size(), 60u);
}

TEST_F(TextLayout, ALargerFontGetsFewerColumns) {
  EXPECT_EQ(Script::CharsPerLine(Font(27)), 30);
  EXPECT_EQ(Script::CharsPerLine(Font(54)), 15);
  Script::GetScenarioState().textColumns = 10;
  EXPECT_EQ(Script::CharsPerLine(Font(0)), 12);
}

TEST_F(TextLayout, EveryLineTakesAtLeastOnePiece) {
  const std::string ruby29 = "{" + Repeat("漢", 29) + "/かん}";
  const struct {
    const char* name;
    std::string text;
    std::int32_t columns;
    std::vector<std::string> lines;  // each without its indent
  } cases[] = {
      {"an open brace is text", "{" + Repeat("a", 40), 28, {"{" + Repeat("a", 40)}},
      {"an open colour tag is text", "[" + Repeat("a", 70), 28, {"[" + Repeat("a", 55), Repeat("a", 15)}},
      {"a ruby base longer than the line stands whole on a line of its own", ruby29 + "い", 28,
       {Repeat("漢", 29), "い"}},
      {"a ruby group on a line of one column", "{漢字/かんじ}あい", 1, {"漢字", "あ", "い"}},
      // (from the third line on a line is twice as wide)
      {"a base no line can hold is shown as written", "{漢字漢字/か}", 1, {"{漢", "字", "漢字/か}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::GetScenarioState().textColumns = c.columns;
    std::vector<std::string> lines;
    for (const std::string& line : LayAll(Sjis(c.text))) lines.push_back(Utf8(line));
    EXPECT_EQ(lines, c.lines);
  }
  // A font so tall that the indent fills the line: a character a line.
  Script::GetScenarioState().textColumns = 28;
  EXPECT_EQ(Script::CharsPerLine(Font(1024)), 0);
  EXPECT_EQ(LayAll(Sjis("あいう"), Font(1024)), (std::vector<std::string>{Sjis("あ"), Sjis("い"), Sjis("う")}));
}

TEST_F(TextLayout, ALongTextIsMeasuredALineAtATime) {
  // A proportional line is measured only as far as it reaches: the text's
  // length does not make a line dearer. 64 KB cost at most twice a short
  // text's measuring a byte (the whole rest of the text measured for every
  // line would cost some thousand times more).
  fonts = test_support::install_recording_fonts(true);
  Script::SetVar("Result", 3);
  const std::string page = Sjis("「今日は{良/よ}い天気ですね。[FFFF8080]散歩[]に行きましょう」森の入口で{小鳥/ことり}が#0羽、"
                                "楽しそうに歌っていた。川の流れは穏やかで、水面に光が踊っている。");
  std::string text;
  while (text.size() < 64 * 1024) text += page;
  Script::TextFont* font = Font();
  const auto cost = [&](const std::string& t) {
    fonts->measured = 0;
    const std::vector<std::string> lines = LayAll(t, font);
    EXPECT_FALSE(lines.empty());
    return static_cast<double>(fonts->measured) / static_cast<double>(t.size());
  };
  const double shortCost = cost(page);
  const double longCost = cost(text);
  EXPECT_LE(longCost, 2 * shortCost) << "short " << shortCost << ", long " << longCost;
}

TEST_F(TextLayout, TheRubysFontIsTheSmallOneBelowAHeightOfTen) {
  ui::screen_metrics_t& screen = ui::ScreenMetrics();
  const int saved = screen.default_text_height;
  const D3DFontDescSet& gui = GuiFontDescription();
  const struct {
    int base;
    const D3DFontDesc& expected;
  } cases[] = {{20, gui.variants[2]}, {25, gui.variants[0]}};  // line heights 22 and 27
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    screen.default_text_height = c.base;
    Script::CurrentWindow().rubyFont.reset();
    Lay("{字/じ}");
    ASSERT_TRUE(Script::CurrentWindow().rubyFont);
    const LOGFONTA& made = Script::CurrentWindow().rubyFont->Desc().logFont;
    EXPECT_STREQ(made.lfFaceName, c.expected.logFont.lfFaceName);
    EXPECT_EQ(made.lfQuality, c.expected.logFont.lfQuality);
    EXPECT_EQ(made.lfHeight, 4 * static_cast<int>(c.base * 1.1) / 9);
  }
  screen.default_text_height = saved;
}

TEST(MessageText, PlainTextAndItsLength) {
  test_support::log_capture_t log;
  Script::SetVar("Result", 12);
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"{字/じ}あい", "字あい"},
      {"{漢字/かんじ}あい[FF0000]", "漢字あい"},
      {"#0[]x", "12x"},
      {"a{b", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8(Script::GetMsgPlainText(Sjis(c.text).c_str())), c.plain);
  }
  EXPECT_EQ(Script::GetMsgPlainText(Sjis("{字/じ}あい").c_str()).size(), 6u);
  EXPECT_EQ(Script::GetMsgPlainText(Sjis("{漢字/かんじ}あい[FF0000]").c_str()).size(), 8u);

  std::string stripped;
  Script::StripInlineCodes(stripped, Sjis("a[FF0000]b{漢/かん}#0"));
  EXPECT_EQ(Utf8(stripped), "ab漢12    ");
  stripped.clear();
  Script::StripInlineCodes(stripped, "a[FF");
  EXPECT_EQ(stripped, "a");
}

}  // namespace
