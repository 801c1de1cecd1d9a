// The backlog window drawn on the GL device over a grey scene: the dimmed
// page, the highlight over exactly the cursor's quarter fading with the
// window, the voice marks only for rows whose voices may play, the indent of
// a row that does not open with a bracket, and a long line wrapping inside
// its quarter. The recording font journals each line it is asked to draw.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "host/text/text.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/backlog/BacklogWindow.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/scenario/message/message_text.h"
#include "tests/support/recording_font.h"

namespace {

using message_test::Sjis;

struct Rgb {
  int r, g, b;
};

class BacklogDraw : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    StartDevice(1280, 720);
    if (IsSkipped()) return;
    fonts = test_support::install_recording_fonts();
    Script::MessageValues().AdvEffectEnable = 0;
    ostrel::sound::volume_levels() = {};
  }
  void TearDown() override {
    shown_.reset();
    B().DestroyWindow();
    Script::ReleaseMessageWindows();
    ostrel::sound::volume_levels() = {};
    GlDeviceTest::TearDown();
  }
  static Script::CBacklog& B() { return Script::CBacklog::GetInstance(); }
  // The window drawn over a grey scene.
  void Draw() {
    shown_.reset();
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    fonts->draws.clear();
    B().Draw();
  }
  // A pixel of the last drawing, whose back buffer is read once.
  Rgb At(UINT x, UINT y) {
    if (!shown_) shown_ = BackBufferPixels();
    const D3DCOLOR c = (*shown_)(x, y);
    return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)};
  }
  // The texts drawn in colour (the shadow and outline passes left out).
  std::vector<std::string> Coloured() const {
    std::vector<std::string> out;
    for (const std::string& d : fonts->draws)
      if (d.rfind("colour ", 0) == 0) out.push_back(d);
    return out;
  }

  std::shared_ptr<test_support::font_record_t> fonts;
  std::optional<d3d_test::SurfacePixels> shown_;
};

TEST_F(BacklogDraw, TheHighlightCoversExactlyTheCursorsQuarterAndFades) {
  for (int i = 0; i < 4; ++i) B().Record(Sjis("あ").c_str(), nullptr, nullptr, nullptr);
  B().Open(false);
  ASSERT_EQ(B().Window()->cursor, 3);
  Draw();
  const Script::MessageMetrics m = Script::Metrics();
  const int quarter = (m.picture.bottom - m.picture.top) / 4;
  const UINT x = static_cast<UINT>(m.picture.right - 20);
  const UINT first = static_cast<UINT>(m.picture.top + 3 * quarter);
  const Rgb above = At(x, first - 1), inside = At(x, first), last = At(x, static_cast<UINT>(m.picture.bottom - 1));
  // The scene is dimmed to half; the highlight adds blue (0xA0 at 3/4).
  EXPECT_NEAR(above.r, 64, 2);
  EXPECT_NEAR(above.b, 64, 2);
  EXPECT_NEAR(inside.r, 64, 2);
  EXPECT_NEAR(inside.b, 64 + 160 * 192 / 255, 3);
  EXPECT_NEAR(last.b, inside.b, 1);

  // Moving the cursor moves the highlight to its quarter.
  B().Window()->cursor = 0;
  B().Window()->highlightDirty = true;
  Draw();
  EXPECT_NEAR(At(x, static_cast<UINT>(m.picture.top)).b, inside.b, 1);
  EXPECT_NEAR(At(x, first).b, 64, 2);

  // Half way through the fade-out the highlight adds half as much.
  Script::MessageValues().AdvEffectEnable = 1;
  B().Close();
  B().Window()->fadeTimer = 0.1;
  Draw();
  EXPECT_NEAR(At(x, static_cast<UINT>(m.picture.top)).b - 64, 160 * 96 / 255, 4);
  B().Window()->fadeTimer = 0;
  Draw();
  EXPECT_EQ(B().Window(), nullptr) << "the fade has ended: the draw destroys the window";
}

TEST_F(BacklogDraw, VoiceMarksOnlyForRowsWhoseVoicesMayPlay) {
  B().Record(Sjis("声").c_str(), nullptr, "Vl_story01", nullptr);
  B().Record(Sjis("無声").c_str(), nullptr, nullptr, nullptr);
  B().Open(false);
  const auto marks = [this] {
    int n = 0;
    for (const std::string& d : Coloured()) n += d.find("\xE2\x99\xAA") != std::string::npos ? 1 : 0;
    return n;
  };
  Draw();
  EXPECT_EQ(marks(), 1) << "a note before the voiced row only";
  ostrel::sound::volume_levels().voice = 0;
  Draw();
  EXPECT_EQ(marks(), 0) << "no note with the voices at 0";
}

TEST_F(BacklogDraw, RowsIndentUnlessTheyOpenWithABracketAndLongLinesWrap) {
  B().Record(Sjis("「かぎ」").c_str(), nullptr, nullptr, nullptr);
  std::string longLine;
  for (int i = 0; i < 40; ++i) longLine += Sjis("あ");
  B().Record(longLine.c_str(), nullptr, nullptr, nullptr);
  B().Open(false);
  Draw();
  const std::vector<std::string> lines = Coloured();
  ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(fonts->draws);
  const auto text = [](const std::string& d) { return d.substr(d.find(' ', d.find(' ', 7) + 1) + 1); };
  const auto y = [](const std::string& d) { return std::stoi(d.substr(d.find(',') + 1)); };
  EXPECT_EQ(text(lines[0]).rfind("「", 0), 0u) << lines[0];
  EXPECT_EQ(text(lines[1]).rfind("\xE3\x80\x80", 0), 0u) << "an ideographic space in front: " << lines[1];
  // The long line goes on one line step lower, still inside its quarter.
  const Script::MessageMetrics m = Script::Metrics();
  const int quarter = (m.picture.bottom - m.picture.top) / 4;
  EXPECT_GT(y(lines[2]), y(lines[1]));
  EXPECT_LT(y(lines[2]) + m.lineH, 4 * quarter);
  EXPECT_GE(y(lines[1]), 3 * quarter) << "the newest entry stands in the bottom quarter";
}

}  // namespace
