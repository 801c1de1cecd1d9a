// The message windows: their geometry from the base font size and from the
// frame's points, `_frame` with and without force, the display states of one
// and two windows, the page end's waits, the speaker, the font, and the
// text queue into the page and the backlog. A null device holds the frame
// and the page texture; the recording font shows what is drawn.
#include "scenario/message/MessageWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "host/text/text.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/message/PageRender.h"
#include "scenario/message/ReadRecords.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/voice/Voice.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/WindowFont.h"
#include "scenario/text/TextLayout.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/scenario/message/message_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_font.h"
#include "tests/support/sprite_files.h"

namespace {

using message_test::Sjis;
using message_test::Utf8;
using message_test::Repeat;


class MessageWindows : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    fonts = test_support::install_recording_fonts();
  }
  void TearDown() override {
    // The windows' textures and planes go before the device.
    Script::ReleaseMessageWindows();
    DeviceTest::TearDown();
  }

  // The frame sprite file "message" with its FRAME animation's points.
  void Frame(const std::vector<std::int32_t>& points, const char* name = "message") {
    test_support::sprite_file_t f = test_support::simple_sprite("SPA4", 1, 64, 32, {{"FRAME", "p1"}});
    f.groups = {points};
    files.Raw(std::string("sprite\\") + name + ".spr", f.bytes());
    files.Png("sprite\\cells.png", 64, 32);
  }
  static std::int32_t Point(std::int16_t x, std::int16_t y) {
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(x) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
  }

  std::shared_ptr<test_support::font_record_t> fonts;
  d3d_test::PictureFiles files;
  test_support::log_capture_t log;
};

TEST_F(MessageWindows, GeometryFromTheBaseSizeAndFromTheFramePoints) {
  Script::MessageWindow& w = Script::CurrentWindow();
  EXPECT_EQ(Script::Metrics().upperY, 0 + 4 * 39 + 19 + 3 * 27 - 13);
  // Points 0 to 2 of the frame; point 3 is missing and keeps its default.
  Frame({Point(1000, -30), Point(300, -150), Point(280, -120)});
  ASSERT_TRUE(Script::LoadMessageFrame());
  EXPECT_TRUE(Script::MessageFrameLoaded());
  EXPECT_EQ(w.indicatorPoint.x, 1000);
  EXPECT_EQ(w.indicatorPoint.y, 690);
  EXPECT_EQ(w.namePoint.x, 300);
  EXPECT_EQ(w.namePoint.y, 720 - 150 - 13);
  EXPECT_EQ(w.textPoint.x, 280);
  EXPECT_EQ(w.textPoint.y, 600);
  EXPECT_EQ(w.backgroundPoint.x, -1);
  ASSERT_TRUE(w.frameSprite);
  EXPECT_EQ(w.frameSprite->animation, "FRAME");
  EXPECT_EQ(w.frameSprite->y, 720.0f);
  // The lower window's frame makes the button bar's sprites and its split line.
  EXPECT_NE(Script::ButtonSprite(0), nullptr);
  EXPECT_EQ(Script::ButtonSplitLine(), 639);
  EXPECT_EQ(Script::GetScenarioState().choiceBottomLimit, 2 * 557 - 720);
  // The upper window loads the lower one's frame first.
  Script::GetScenarioState().currentWindow = 1;
  ASSERT_TRUE(Script::LoadMessageFrame());
  EXPECT_EQ(Script::CurrentWindow().indicatorPoint.y, Script::Metrics().upperY - 30);
}

TEST_F(MessageWindows, FramesNamedNoneOrMissingLeaveTheWindowWithout) {
  Frame({}, "other");
  const struct {
    const char* frame;
    bool loads;
  } cases[] = {{"", false}, {"*", false}, {"*other", false}, {"other", true}, {"absent", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    Script::SetFrame(c.frame, "", true);
    EXPECT_EQ(Script::LoadMessageFrame(), c.loads);
  }
}

TEST_F(MessageWindows, FrameChangesOnlyWithNewNamesOrForce) {
  Frame({Point(1000, -30)});
  ASSERT_TRUE(Script::LoadMessageFrame());
  const ISprite* before = Script::CurrentWindow().frameSprite.get();
  const ISprite* button = Script::ButtonSprite(0);
  ASSERT_NE(button, nullptr);
  Script::SetFrame("", "", false);
  EXPECT_EQ(Script::CurrentWindow().frameSprite.get(), before);
  EXPECT_EQ(Script::ButtonSprite(0), button);
  Script::SetFrame("", "", true);
  EXPECT_FALSE(Script::CurrentWindow().frameSprite);
  EXPECT_FALSE(Script::MessageFrameLoaded());
  EXPECT_EQ(Script::ButtonSprite(0), nullptr);
  ASSERT_TRUE(Script::LoadMessageFrame());
  EXPECT_EQ(Script::CurrentWindow().indicatorPoint.x, 1000);
  // New names rebuild both windows without force, and store them on the current one.
  Script::SetFrame("message", "*", false);
  EXPECT_EQ(Script::CurrentWindow().backgroundName, "*");
  EXPECT_FALSE(Script::CurrentWindow().frameSprite);
}

TEST_F(MessageWindows, OneAndTwoWindows) {
  Script::ScenarioState& s = Script::GetScenarioState();
  const auto states = [] {
    return std::to_string(Script::GetMessageWindow(0).displayState) + std::to_string(Script::GetMessageWindow(1).displayState);
  };
  Script::ShowWindows();
  EXPECT_EQ(states(), "20");
  EXPECT_FLOAT_EQ(s.messageFade, 0.2f);
  Script::HideWindows(true);
  EXPECT_EQ(states(), "00");
  EXPECT_EQ(s.messageFade, 0.0f);
  Script::MessageValues().AdvEffectEnable = 0;
  Script::ShowWindows();
  EXPECT_EQ(s.messageFade, 0.0f);
  Script::MessageValues().AdvEffectEnable = 1;
  Script::HideWindows(false);
  EXPECT_FLOAT_EQ(s.messageFade, 0.2f);

  // Two windows: hiding with the upper one current remembers both, and
  // showing brings both back.
  s.twoWindowMode = 1;
  Script::ShowWindowsNow();
  s.currentWindow = 1;
  Script::ShowWindowsNow();
  EXPECT_EQ(states(), "22");
  Script::HideWindows(true);
  EXPECT_EQ(states(), "11");
  Script::ShowWindows();
  EXPECT_EQ(states(), "22");
  // Hiding while the current window is hidden keeps the others' 1.
  Script::GetMessageWindow(1).displayState = 0;
  Script::HideWindows(true);
  EXPECT_EQ(states(), "10");
  Script::ResetWindows();
  EXPECT_EQ(states(), "00");
  EXPECT_EQ(Script::GetMessageWindow(0).pageLines, -1);
}

TEST_F(MessageWindows, TheWaitAtThePageEnd) {
  Script::ScenarioState& s = Script::GetScenarioState();
  const struct {
    const char* name;
    double delay;
    bool autoMode;
    bool noVoiceToSkip;
    int speed;
    std::uint32_t autoWait;
    std::uint32_t waitMs;
  } cases[] = {
      {"a delay waits the reveal and the delay", 2.0, false, false, 8, 0, 485 + 2000},
      {"without auto mode the page waits for a click", 0, false, false, 8, 500, 0},
      {"auto mode waits the reveal and the interval", 0, true, false, 8, 300, 485 + 1000},
      {"or the lines' auto wait when longer", 0, true, false, 8, 3000, 3000},
      {"without voice and with no-voice-to-skip only the lines' wait", 0, true, true, 8, 1, 1},
      {"at speed 12 the reveal takes no time", 0, true, false, 12, 0, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.revealCursor = c.speed == 12 ? 0 : 0.5;
    s.autoMode = c.autoMode;
    s.autoWaitMs = c.autoWait;
    s.pageEndDelay = 0;
    Script::MessageValues().MsgAutoNoVoiceToSkip = c.noVoiceToSkip;
    Script::MessageValues().TextSpeed = c.speed;
    Script::EndPage(3, c.delay, false);
    EXPECT_EQ(s.waitMs, c.waitMs);
    EXPECT_EQ(s.pageEndDelay, c.delay);
    EXPECT_EQ(s.clickWait, 1);
  }
  EXPECT_EQ(Script::GetReplayRecord().pageCount, 6);
}

TEST_F(MessageWindows, ThePageEndShowsTheWindowAndEndsStrictWaits) {
  Script::ScenarioState& s = Script::GetScenarioState();
  s.strictWaitState = 1;
  s.strictWaitUntil = 9;
  s.messageFade = 0.1f;
  Script::CurrentWindow().speakerName = "x";
  Script::EndPage(7, 0, true);
  EXPECT_EQ(s.strictWaitState, -1);
  EXPECT_EQ(s.strictWaitUntil, 0);
  EXPECT_TRUE(Script::WindowShown());
  EXPECT_EQ(s.messageFade, 0.0f);
  EXPECT_TRUE(Script::GetVoicePlayback().replay);
  EXPECT_TRUE(Script::CurrentWindow().speakerName.empty());
  // The page end asked for a save snapshot.
  EXPECT_EQ(s.snapshotRequested, 1);
  // The page was marked read (no script frame: the empty name).
  const Script::ReadTextRecord& read = Script::GetReadTextRecord();
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.entries[0].bits, (std::vector<std::uint8_t>{0x80}));
  EXPECT_TRUE(Script::PageUnread());
  Script::EndPage(8, 0, false);
  EXPECT_EQ(read.entries[0].bits, (std::vector<std::uint8_t>{0x80}));
}

TEST_F(MessageWindows, TheSpeaker) {
  Script::SetVar("Result", -1);
  const struct {
    const char* name;
    const char* speaker;
  } cases[] = {{"#2", "4294967295"}, {"#0", "-1"}, {"*", ""}, {"*Someone", ""}, {"Ann", "Ann"}, {"#9", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::CurrentWindow().pageLines = 3;
    Script::SetSpeaker(c.name);
    EXPECT_EQ(Script::CurrentWindow().speakerName, c.speaker);
    EXPECT_EQ(Script::CurrentWindow().pageLines, -1);
  }
  EXPECT_NE(log.text().find("GetGlobalWord: error. no(9)"), std::string::npos);
}

TEST_F(MessageWindows, AFaceOnTheRightIsMirroredAndSlidesOutToTheRight) {
  files.Png("bmp\\face\\f.png", 40, 60);
  Script::ScenarioState& s = Script::GetScenarioState();
  const struct {
    const char* name;
    bool right;
    float x;  // half way out
  } cases[] = {{"on the left", false, 0 - 20.0f}, {"on the right", true, 1280 + 20.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.faceOnRight = c.right;
    Script::SetFace("f");
    Script::MessageWindow& w = Script::CurrentWindow();
    ASSERT_TRUE(w.facePlane);
    EXPECT_EQ(w.faceOnRight, c.right ? 1 : 0);
    EXPECT_EQ(w.facePlane->scaleX, c.right ? -1.0f : 1.0f);
    Script::ShowWindowsNow();
    EXPECT_EQ(w.facePlane->x, c.right ? 1280.0f : 0.0f);
    EXPECT_EQ(w.facePlane->y, 720.0f);
    EXPECT_EQ(w.facePlane->color, 0xFFFFFFFFu);
    // Hiding fades it out and slides it off its edge.
    Script::HideWindows(false);
    s.messageFade = 0.1f;
    Script::RefreshTextPlanes();
    EXPECT_EQ(w.facePlane->x, c.x);
    EXPECT_EQ(w.facePlane->color >> 24, 128u);
  }
  // A missing picture leaves the window without a face; "*" and none too.
  for (const char* name : {"absent", "*f", ""}) {
    Script::SetFace(name);
    EXPECT_FALSE(Script::CurrentWindow().facePlane) << name;
  }
}

TEST_F(MessageWindows, TheFont) {
  Script::MessageFontDesc setting{};
  std::strcpy(setting.logFont.lfFaceName, "Message Face");
  setting.logFont.lfWeight = 400;
  setting.quality = 4;
  Script::SetDefaultMessageFont(setting);
  Script::SetFont(1, -1, false, false, false, "", 255, 255, 255);
  Script::MessageWindow& w = Script::CurrentWindow();
  EXPECT_STREQ(w.fontDesc.logFont.lfFaceName, "Message Face");
  EXPECT_EQ(w.fontDesc.logFont.lfHeight, 27);
  EXPECT_EQ(w.fontDesc.logFont.lfWeight, 400);
  EXPECT_EQ(w.defaultFace, 1);
  EXPECT_EQ(w.textColour, 0xFFFFFFFFu);
  Script::SetFont(2, 700, true, false, true, "Other", 256, 1, 2);
  EXPECT_STREQ(w.fontDesc.logFont.lfFaceName, "Other");
  EXPECT_EQ(w.fontDesc.logFont.lfHeight, 54);
  EXPECT_EQ(w.fontDesc.logFont.lfWeight, 700);
  EXPECT_EQ(w.fontDesc.logFont.lfItalic, 1);
  EXPECT_EQ(w.fontDesc.logFont.lfStrikeOut, 1);
  // A weight other than the GUI font's renders in quality 3.
  EXPECT_EQ(w.fontDesc.quality, 3);
  EXPECT_EQ(w.defaultFace, 0);
  EXPECT_EQ(w.textColour, 0xFF000102u);
}

TEST_F(MessageWindows, QueuedLinesReachThePageAndTheBacklog) {
  Frame({});
  Script::MessageValues().TextSpeed = 12;
  Script::SetSpeaker(Sjis("アン").c_str());
  Script::AppendText(Sjis("一行目").c_str());
  Script::AppendText(Sjis("二行目").c_str());
  Script::EndPage(1, 0, false);
  // The name is drawn once, and the next line does not start the page again.
  std::vector<std::string> coloured;
  for (const std::string& d : fonts->draws)
    if (d.rfind("colour ", 0) == 0) coloured.push_back(d.substr(7));
  const std::vector<std::string> expected = {"235,162 FFFFFFFF アン", "235,201 FFFFFFFF 　一行目",
                                             "235,240 FFFFFFFF 　二行目"};
  EXPECT_EQ(coloured, expected);
  Script::MessageWindow& w = Script::CurrentWindow();
  ASSERT_TRUE(w.pageTexture);
  EXPECT_EQ(w.pageTexture->name, "MSG");
  ASSERT_TRUE(w.wordPlane);
  EXPECT_EQ(w.wordPlane->name, "MSG WORD");
  EXPECT_TRUE(w.textQueue.empty());
  EXPECT_EQ(Utf8(Script::GetScenarioState().pageText), "一行目二行目");
  // The entry being built has the speaker once and both lines; the page's
  // draw commits it.
  Script::CBacklog& backlog = Script::CBacklog::GetInstance();
  EXPECT_EQ(Utf8(backlog.Current().name), "アン");
  EXPECT_EQ(backlog.Current().lines.size(), 2u);
  Script::DrawMessageWindows();
  ASSERT_EQ(backlog.Entries().size(), 1u);
  EXPECT_EQ(Utf8(backlog.Entries()[0].lines[1]), "二行目");
  EXPECT_TRUE(backlog.Current().lines.empty());
}

TEST_F(MessageWindows, AControlCharacterIsLoggedWithTheLine) {
  Frame({});
  Script::MessageValues().TextSpeed = 12;
  Script::AppendText("a\tb");
  Script::FlushTextQueue();
  EXPECT_NE(log.text().find("script:_text: warning. a\tb: a byte that is no character the window shows is drawn as a "
                            "space\r\n"),
            std::string::npos)
      << log.text();
  // The dump is of the page the line is on, not of an earlier one.
  EXPECT_NE(log.text().find(" msg   : a\tb\r\n"), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("<none>"), std::string::npos);
}

}  // namespace
