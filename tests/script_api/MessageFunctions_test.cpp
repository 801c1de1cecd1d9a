// The message text functions: what each puts into the current window and
// the text settings, their nil and type handling, a voiced page of a story
// revealed character by character and paged on by the player, and pages
// read in an earlier run shown in the read colour and skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/input/input_types.h"
#include "host/text/text.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/TextLayout.h"
#include "scenario/message/ReadRecords.h"
#include "script_api/ScriptAPI.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/script_api/api_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_font.h"
#include "tests/support/sprite_files.h"
#include "tests/support/story_harness.h"

namespace {

std::string Cp932(const std::string& utf8) { return host::text::utf8_to_cp932(utf8); }

class MessageFunctions : public script_test::ApiHost {
 protected:
  Script::ScenarioState& s = Script::GetScenarioState();
  Script::MessageWindow& w = Script::CurrentWindow();
};

// A line the window would not show as written is said once, at the script's
// line, and still queued as it is: a code that never closes, a control byte,
// a line in UTF-8 (which reads as other characters, some of them single
// bytes the window draws as spaces).
TEST_F(MessageFunctions, ALineTheWindowWouldNotShowAsWrittenIsSaidAtTheScriptsLine) {
  const struct {
    const char* name;
    std::string line;  // as the script's bytes hold it
    std::string logged;  // empty: nothing
  } cases[] = {
      {"plain", Cp932("ようこそ、{旅人/たびびと}さん。[FFFFA050]洞窟[]は#0つ"), ""},
      {"full-width braces", Cp932("［括弧］と｛波括弧｝"), ""},
      {"ruby left open", "abc{def",
       "test:1: _text: the ruby \"{def\" at byte 4 has no closing \"}\": it is shown as written: \"abc{def\""},
      {"colour left open", "xyz[FF00",
       "test:1: _text: the colour tag \"[FF00\" at byte 4 has no closing \"]\": it is shown as written: \"xyz[FF00\""},
      {"a tab", "a\tb", "test:1: _text: the byte 0x09 at byte 2 is no character the window shows: it is drawn as a space"},
      {"UTF-8", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF",  // こんにちは
       "is no character the window shows: it is drawn as a space; the text reads as UTF-8, and scripts are read in the "
       "program's code page (CP932)"},
      {"UTF-8 read as double bytes alone", "\xE3\x81\x82\xE3\x81\x82",  // ああ
       "test:1: _text: the text reads as UTF-8, and scripts are read in the program's code page (CP932): it shows as "
       "other characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    lua_pushlstring(L(), c.line.data(), c.line.size());
    lua_setglobal(L(), "line");
    EXPECT_EQ(Eval("return _text(line)"), "true");
    EXPECT_EQ(w.textQueue.back(), c.line);
    const std::string logged = log.text();
    if (c.logged.empty()) {
      EXPECT_EQ(logged, "");
    } else {
      EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
      EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    }
  }
}

TEST_F(MessageFunctions, TextPagesAndTheSpeaker) {
  EXPECT_EQ(Eval("return _text('')"), "true");
  EXPECT_EQ(Eval("return _text(nil)"), "true");
  EXPECT_EQ(Eval("return _text('line')"), "true");
  EXPECT_EQ(w.textQueue, (std::vector<std::string>{"", "", "line"}));
  Eval("_page(4, 0, false)");
  EXPECT_TRUE(w.textQueue.empty());
  EXPECT_EQ(s.clickWait, 1);
  EXPECT_EQ(Script::GetReplayRecord().pageCount, 1);

  Script::SetVar("Result", 12);
  Eval("_name('#0')");
  EXPECT_EQ(w.speakerName, "12");
  Eval("_name('*')");
  EXPECT_EQ(w.speakerName, "");
  test_support::log_capture_t log;
  Eval("_name('#9')");
  EXPECT_EQ(w.speakerName, "");
  EXPECT_NE(log.text().find("GetGlobalWord: error. no(9)"), std::string::npos);
  Eval("_name(nil) _face() _face(nil)");
  EXPECT_EQ(w.speakerName, "");
  EXPECT_FALSE(w.facePlane);
  Eval("_frame('f', nil, false)");
  EXPECT_EQ(w.frameName, "f");
  EXPECT_EQ(w.backgroundName, "");
}

TEST_F(MessageFunctions, SizesColumnsPlacesAndColours) {
  // With the base font size 25: b = 27 and the line height 39.
  EXPECT_EQ(Eval("return _GetTextFontSizeBase()"), "27");
  EXPECT_EQ(Eval("return _GetTextHeightBase()"), "39");
  EXPECT_EQ(Eval("return _GetTextFontSize() .. ',' .. _GetTextHeight()"), "27,39");
  Eval("_font(2, -1, false, false, false, '', 255, 255, 255)");
  EXPECT_EQ(Eval("return _GetTextFontSize() .. ',' .. _GetTextHeight()"), "54,66");
  EXPECT_EQ(w.textColour, 0xFFFFFFFFu);
  EXPECT_NE(Eval("_font('x')").find("error in function '_font'."), std::string::npos);

  Eval("_setbgcolor(256, 0, 1)");
  EXPECT_EQ(s.stageColour, 0xFF000001u);
  Eval("_SetTextColumn(0)");
  EXPECT_EQ(Eval("return _GetTextColumn()"), "28");
  Eval("_SetTextColumn(20)");
  EXPECT_EQ(Eval("return _GetTextColumn()"), "20");
  Eval("_SetTextDrawPoint(-20000, 5)");
  EXPECT_EQ(s.textDrawPointX, 0x7FFFFFFF);
  EXPECT_EQ(s.textDrawPointY, 5);
  Eval("_SetTextDrawTime(0.25)");
  EXPECT_EQ(s.charInterval, 0.25);
  Eval("_SetTextDrawTime(-1)");
  EXPECT_EQ(s.charInterval, -1.0);
  Eval("_SetTextDrawTime()");
  EXPECT_EQ(s.charInterval, 0.0);
}

TEST_F(MessageFunctions, SizesFromAnyFactorStayInRange) {
  // The height is bounded to what a glyph sheet holds (1024 pixels), so the
  // sizes computed from it never overflow.
  const struct {
    const char* factor;
    const char* sizes;
  } cases[] = {{"5.5e8", "1024,1036"}, {"1e300", "1024,1036"}, {"1/0", "1024,1036"},
               {"-1e300", "27,39"},    {"-1/0", "27,39"},      {"0/0", "27,39"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    Eval(std::string("_font(") + c.factor + ", -1, false, false, false, '', 0, 0, 0)");
    EXPECT_EQ(Eval("return _GetTextFontSize() .. ',' .. _GetTextHeight()"), c.sizes);
  }
  EXPECT_EQ(w.fontDesc.logFont.lfHeight, 0);
}

TEST_F(MessageFunctions, LengthsBacklogAndDebugLines) {
  EXPECT_EQ(Eval("return _GetMsgLength('" + Cp932("{漢字/かんじ}あい[FF0000]") + "')"), "8");
  EXPECT_EQ(Eval("return _GetMsgLength(nil)"), "0");
  Eval("_RecordLog('a line', 'Ann', nil, nil)");
  ASSERT_EQ(Script::CBacklog::GetInstance().Entries().size(), 1u);
  EXPECT_EQ(Script::CBacklog::GetInstance().Entries()[0].name, "Ann");
  test_support::log_capture_t log;
  Eval("_DispDebugMsg('checked')");
  EXPECT_NE(log.text().find("checked\r\n"), std::string::npos);
}

// A story page on a null device with a frame file and the recording font.
class StoryPage : public test_support::StoryHarness {
 protected:
  StoryPage() : StoryHarness(&OpenScriptAPI) {}
  void SetUp() override {
    StoryHarness::SetUp();
    app_ = d3d_test::StartNullDevice();
    ASSERT_NE(app_, nullptr);
    fonts = test_support::install_recording_fonts();
    test_support::sprite_file_t f = test_support::simple_sprite("SPA4", 1, 64, 32, {{"FRAME", "p1"}});
    pictures.Raw("sprite\\message.spr", f.bytes());
    pictures.Png("sprite\\cells.png", 64, 32);
  }
  void TearDown() override {
    StoryHarness::TearDown();
    Script::ReleaseMessageWindows();
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
  }
  // The colour pass's characters drawn so far, in order.
  std::string Revealed() const {
    std::string out;
    for (const std::string& d : fonts->draws) {
      if (d.rfind("colour ", 0) != 0) continue;
      out += d.substr(d.find(' ', d.find(' ', 7) + 1) + 1);
    }
    return out;
  }

  D3DApplication* app_ = nullptr;
  std::shared_ptr<test_support::font_record_t> fonts;
  d3d_test::PictureFiles pictures;
};

TEST_F(StoryPage, APageIsRevealedThenPagedOn) {
  // Each loop call shows one page and waits (nil) until the player pages on.
  script("start", "if GetVar('shown') == 0 then\n"
                  "  SetVar('shown', 1)\n"
                  "  _name('" + Cp932("アン") + "') _text('" + Cp932("はじめまして。") + "') _page(1, 0, false)\n"
                  "  return nil\n"
                  "end\n"
                  "SetVar('after', 1) return nil");
  ASSERT_TRUE(start());
  frame();  // the page is queued and its text waits for its time
  EXPECT_EQ(state().clickWait, 1);
  EXPECT_EQ(Revealed(), "アン");
  // About one character a frame at the default speed.
  frame();
  frame();
  frame();
  const std::string some = Revealed();
  EXPECT_GT(some.size(), std::string("アン").size());
  EXPECT_LT(some.size(), std::string("アン　はじめまして。").size());
  // A click shows the rest at once; the page then waits for the next one.
  press({DIK_RETURN});
  frame();
  EXPECT_EQ(Revealed(), "アン　はじめまして。");
  EXPECT_EQ(state().clickWait, 1);
  EXPECT_EQ(Script::GetVar("after"), 0);
  // The page's entry reaches the backlog once the window has shown it.
  GetTopProcess()->Draw();
  ASSERT_EQ(Script::CBacklog::GetInstance().Entries().size(), 1u);
  EXPECT_EQ(host::text::cp932_to_utf8(Script::CBacklog::GetInstance().Entries()[0].name), "アン");
  frame();
  press({DIK_RETURN});
  frame();
  EXPECT_EQ(state().clickWait, 0);
  EXPECT_EQ(Script::GetVar("after"), 1);
  EXPECT_FALSE(Script::WindowShown());
}

TEST_F(StoryPage, ALineThatCannotTakeItsFirstPieceStillEndsItsPage) {
  // Pages whose lines once laid out nothing and never ended: an open ruby
  // brace, a ruby base longer than the line, 64 KB of text, a font whose
  // indent fills the line, and a ruby group on a line of one column. (A
  // page's lines are laid out when it ends, in its last font and columns.)
  Script::MessageValues().TextSpeed = 12;
  script("start", "local n = GetVar('shown')\n"
                  "SetVar('shown', n + 1)\n"
                  "if n == 0 then\n"
                  "  _text('{' .. string.rep('a', 40))\n"
                  "  _text('{' .. string.rep('" + Cp932("漢") + "', 29) .. '/" + Cp932("かん") + "}')\n"
                  "  _text(string.rep('" + Cp932("あいうえお、") + "', 5462))\n"
                  "  _page(1, 0, true)\n"
                  "elseif n == 1 then\n"
                  "  _font(40, -1, false, false, false, '', 255, 255, 255) _text('" + Cp932("いろは") + "')\n"
                  "  _page(2, 0, true)\n"
                  "elseif n == 2 then\n"
                  "  _font(1, -1, false, false, false, '', 255, 255, 255) _SetTextColumn(1)\n"
                  "  _text('" + Cp932("{漢字/かんじ}とち") + "') _page(3, 0, true)\n"
                  "end\n"
                  "return nil");
  ASSERT_TRUE(start());
  frame();
  EXPECT_EQ(state().clickWait, 1);
  const std::string first = Revealed();
  EXPECT_NE(first.find("　{" + std::string(40, 'a') + "か"), std::string::npos);
  std::string kanji;
  for (int i = 0; i < 29; ++i) kanji += "漢";
  EXPECT_NE(first.find("かん　" + kanji + "　あいうえお、"), std::string::npos);

  const std::vector<std::string> pages = {"　い　ろ　は", "かんじ　漢字　と　ち"};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i + 2);
    fonts->draws.clear();
    press({DIK_RETURN});
    frame();
    frame();
    EXPECT_EQ(Script::GetVar("shown"), static_cast<std::int32_t>(i + 2));
    EXPECT_EQ(Revealed(), pages[i]);
  }
}

// Whether a line was drawn in the read colour since the last look.
bool DrawnInReadColour(test_support::font_record_t& fonts) {
  bool found = false;
  for (const std::string& d : fonts.draws) found = found || d.find("FF00C0FF") != std::string::npos;
  fonts.draws.clear();
  return found;
}

// A story read in two runs of the program: the first run marks the pages it
// shows in the read-text record (file 900); the second finds them read,
// shows them in the read colour, and skip mode passes them and stops at the
// first page the player has not read.
TEST_F(StoryPage, TheSecondRunSkipsWhatTheFirstReadAndStopsAtTheFirstUnreadPage) {
  Script::MessageValues().MsgSkipUnseen = 0;
  Script::MessageValues().MsgAlreadyColor = 1;
  // A story of `pages` pages, one a loop call, each marked read as it ends;
  // after the last the loop waits with nothing shown.
  const auto story = [this](int pages) {
    files.clear();
    script("start", "local n = GetVar('shown')\nif n >= " + std::to_string(pages) +
                        " then return nil end\nSetVar('shown', n + 1)\n"
                        "_text('page ' .. (n + 1)) _page(n + 1, 0, true)\nreturn nil");
  };
  // The first run: two pages read by the player.
  story(2);
  ASSERT_TRUE(start());
  frame();
  ASSERT_EQ(Script::GetVar("shown"), 1);
  EXPECT_TRUE(Script::PageUnread());
  EXPECT_FALSE(DrawnInReadColour(*fonts));
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    // One click shows the rest of the text, the next pages on.
    for (int click = 0; click < 2; ++click) {
      press({DIK_RETURN});
      frame();
      frame();
    }
  }
  ASSERT_EQ(Script::GetVar("shown"), 2);
  EXPECT_EQ(state().clickWait, 0);  // the second page was let go: its mark is saved
  Script::Shutdown();

  // The second run reads file 900 afresh; skip mode is on from the start.
  Script::GetReadTextRecord() = {};
  Script::SetVar("shown", 0);
  state().pageUnread = 0;
  story(4);
  Script::ToggleSkip();
  ASSERT_EQ(state().skipLatched, 1);
  ASSERT_TRUE(start());
  // A read page each frame, in the read colour, until the third, unread.
  EXPECT_EQ(frames_until([&] { return Script::GetVar("shown") == 3; }, 10), 3);
  EXPECT_TRUE(DrawnInReadColour(*fonts));
  EXPECT_TRUE(Script::PageUnread());
  EXPECT_EQ(state().skipLatched, 0);  // skip stopped at the unread page
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(Script::GetVar("shown"), 3);  // it waits for the player
  EXPECT_EQ(state().clickWait, 1);
  EXPECT_FALSE(DrawnInReadColour(*fonts));
}

}  // namespace
