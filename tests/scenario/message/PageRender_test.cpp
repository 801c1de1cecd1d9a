// The page's lines: where each output line of a queued line stands (the
// indent column, a face on the right, the lines below), the name line, the
// colour of read text, when characters are revealed one by one, the auto
// wait the lines add up and the page-end mark's place. No device: the
// recording font's journal shows what reaches the page.
#include "scenario/message/PageRender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "core/frame_input.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_plane.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/WindowFont.h"
#include "scenario/voice/Voice.h"
#include "tests/scenario/message/message_text.h"
#include "tests/support/recording_font.h"

namespace {

using message_test::Sjis;
using message_test::Utf8;
using message_test::Repeat;


class PageLines : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts = test_support::install_recording_fonts();
    // The default geometry (there is no frame file): text at (262, 584), the
    // name at (262, 558); the page's top is the name's, its half 162 high.
    Script::LoadMessageFrame();
    Script::EnsureWindowFont();
  }

  // Every output line of a queued line, as BreakLine draws them.
  void Queue(const std::string& utf8) {
    const std::string text = Sjis(utf8);
    std::size_t position = 0;
    D3DCOLOR colour = 0;
    bool first = true;
    bool piece = true;
    while (position < text.size()) {
      Script::BreakLine(text, position, colour, first, false, nullptr, piece);
      piece = false;
    }
  }
  // The journal's colour-pass lines.
  std::vector<std::string> Coloured() const {
    std::vector<std::string> out;
    for (const std::string& d : fonts->draws)
      if (d.rfind("colour ", 0) == 0) out.push_back(d.substr(7));
    return out;
  }

  std::shared_ptr<test_support::font_record_t> fonts;
};

TEST_F(PageLines, GeometryOfTheDefaultFrame) {
  const Script::MessageWindow& w = Script::CurrentWindow();
  EXPECT_EQ(w.textPoint.x, 262);
  EXPECT_EQ(w.textPoint.y, 584);
  EXPECT_EQ(w.namePoint.y, 558);
  EXPECT_EQ(w.indicatorPoint.x, 1045);
  EXPECT_EQ(w.indicatorPoint.y, 703);
  EXPECT_EQ(Script::PageTop(0), 558);
  EXPECT_EQ(Script::PageHalf(0), 162);
}

TEST_F(PageLines, TheIndentColumn) {
  Script::MessageValues().TextSpeed = 12;
  // A line that opens with a bracket stands in the indent column; its
  // continuation starts with an ideographic space. Text lines start at
  // textPoint - lineH, half a line below the page's top plus the name's room.
  Queue("「" + Repeat("あ", 30) + "」");
  Queue("いう");
  const std::vector<std::string> expected = {
      "235,201 FFFFFFFF 「" + Repeat("あ", 28),
      "235,240 FFFFFFFF 　" + Repeat("あ", 2) + "」",
      "235,279 FFFFFFFF 　いう",
  };
  EXPECT_EQ(Coloured(), expected);
  // The shape pass draws the same lines in the upper half, in light grey.
  EXPECT_EQ(fonts->draws[0], "shape 235,39 FFC0C0C0 「" + Repeat("あ", 28));
  EXPECT_EQ(Script::CurrentWindow().pageLines, 3);
  EXPECT_EQ(Script::LineHeights()[0], 39);
}

TEST_F(PageLines, AFaceOnTheRightMovesTheTextTwoLinesLeft) {
  Script::MessageValues().TextSpeed = 12;
  Script::MessageWindow& w = Script::CurrentWindow();
  w.facePlane = com_ptr<D3DPlane>::attach(new D3DPlane());
  w.faceOnRight = 1;
  Queue("あ");
  EXPECT_EQ(Coloured(), std::vector<std::string>{"181,201 FFFFFFFF 　あ"});
}

TEST_F(PageLines, ReadTextTakesTheReadColour) {
  Script::MessageValues().TextSpeed = 12;
  Script::MessageValues().MsgAlreadyColor = 1;
  Queue("あ");
  EXPECT_EQ(Coloured(), std::vector<std::string>{"235,201 FF00C0FF 　あ"});
}

TEST_F(PageLines, TheNameLine) {
  const std::string name = Sjis("アイ");
  std::size_t position = 0;
  D3DCOLOR colour = 0;
  bool first = true;
  Script::BreakLine(name, position, colour, first, true, nullptr, true);
  // Centred on the name point, at the page's top, in the table's white; the
  // name takes no line and no position.
  EXPECT_EQ(Coloured(), std::vector<std::string>{"235,162 FFFFFFFF アイ"});
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(Script::CurrentWindow().pageLines, 0);
}

TEST_F(PageLines, WhenCharactersAreRevealedOneByOne) {
  Script::ScenarioState& s = Script::GetScenarioState();
  auto& in = ostrel::input_info::frame_input();
  const struct {
    const char* name;
    int speed;
    bool skip;
    bool wheel;
    std::size_t timed;
  } cases[] = {
      {"at speed 8 each character waits its turn", 8, false, false, 3},
      {"at speed 12 the line is drawn at once", 12, false, false, 0},
      {"while skipping", 8, true, false, 0},
      {"while advancing with the wheel", 8, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::MessageValues().TextSpeed = c.speed;
    s.skipLatched = c.skip ? 1 : 0;
    in.settings.wheel_step = 120;
    s.wheelMark = c.wheel ? -200 : 0;
    Script::CurrentWindow().pageLines = -1;
    fonts->draws.clear();
    Queue("あい");
    // The indent is one item of its own, without time.
    std::size_t pending = 0;
    for (const Script::TimedTextEvent& e : s.timedTextEvents) pending += e.due >= 0 ? 1 : 0;
    EXPECT_EQ(pending, c.timed);
    EXPECT_EQ(fonts->draws.empty(), c.timed != 0);
    if (c.timed) {
      EXPECT_DOUBLE_EQ(s.revealCursor, 2 * 0.015);
    }
  }
}

TEST_F(PageLines, TheAutoWaitOfThePage) {
  Script::MessageValues().TextSpeed = 12;
  Queue("あい");
  // The page starts at MsgAutoInterval; a line adds its bytes (with the
  // indent) x MsgAutoUnit / 2.
  EXPECT_EQ(Script::GetScenarioState().autoWaitMs, 1000u + 6 * 60 / 2);
  Script::CurrentWindow().pageLines = -1;
  Script::MessageValues().MsgAutoNoVoiceToSkip = 1;
  Queue("あい");
  Queue("う");
  EXPECT_EQ(Script::GetScenarioState().autoWaitMs, 1u);
  Script::GetVoicePlayback().started = true;
  Queue("う");
  EXPECT_EQ(Script::GetScenarioState().autoWaitMs, 1u + 4 * 60 / 2);
}

TEST_F(PageLines, TheMarkFollowsTheText) {
  Script::MessageValues().TextSpeed = 12;
  Queue("あい");
  // Three quarters of a character after the last one laid out.
  EXPECT_EQ(Script::MarkPos().x, static_cast<LONG>(235 + 2 * 27 + 1.75 * 27));
  EXPECT_EQ(Script::MarkPos().y, 39);
}

TEST_F(PageLines, ATextDrawPointLaysTheTextOutFromTheCorner) {
  Script::MessageValues().TextSpeed = 12;
  Script::GetScenarioState().textDrawPointX = 100;
  Script::GetScenarioState().textDrawPointY = 100;
  Queue("あ");
  EXPECT_EQ(Coloured(), std::vector<std::string>{"0,174 FFFFFFFF 　あ"});
}

}  // namespace
