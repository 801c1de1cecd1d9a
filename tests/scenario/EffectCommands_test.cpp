// The effect commands behind `_effect`, the movie stand-in, the debug line
// and the state dump.
#include <gtest/gtest.h>

#include <string>

#include "core/process.h"
#include "scenario/EffectCommands.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/Timeline.h"
#include "scenario/save/SaveContainer.h"
#include "script/LuaScript.h"
#include "tests/scenario/layer/layer_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using layer_test::LayerTest;

// The build list must not be empty here, and the reference is good only until the list changes, so
// each check fetches it anew.
const Script::TimelineCommand& Last() { return Script::TimelineBuild().back(); }

TEST_F(LayerTest, EffectValuesByCode) {
  Script::SetSystemFlag(9, true);
  Script::AddEffectCommand(4, 0.5, 0, 0, 0, 0, 0, "", 0, 0);
  // The opacity becomes a byte by truncation: 0.5 * 255 = 127.5 gives 127.
  EXPECT_EQ(127, Last().a.i);
  Script::AddEffectCommand(2, 0.5, 0.25, 0, 0, 0, 0, "", 0, 0);
  // Offsets come as fractions of a 1280 x 720 screen: 0.5 * 1280 = 640 and 0.25 * 720 = 180.
  EXPECT_FLOAT_EQ(640, Last().a.f);
  EXPECT_FLOAT_EQ(180, Last().b.f);
  Script::AddEffectCommand(6, 0.25, 0, 0, 0, 0, 0, "", 0, 0);
  // A rotation comes in whole turns and is stored in degrees: 0.25 * 360 = 90.
  EXPECT_FLOAT_EQ(90, Last().a.f);
  // The second offset pair: x as it comes, y a fraction of the screen's height.
  Script::AddEffectCommand(8, 3, 0.5, 0, 0, 0, 0, "", 0, 0);
  EXPECT_FLOAT_EQ(3, Last().a.f);
  EXPECT_FLOAT_EQ(360, Last().b.f);
  Script::AddEffectCommand(9, -1.7, 4.9, 0, 0, 0, 0, "", 0, 0);
  // Whole-number values are cut towards zero; rounding down would give -2 for -1.7.
  EXPECT_EQ(-1, Last().a.i);
  EXPECT_EQ(4, Last().b.i);
  Script::AddEffectCommand(16, 0, 0, 0x180, 0x12, 0x34, 0x56, "", 0, 0);
  // The alpha keeps only its low byte, so 0x180 becomes 0x80 and cannot spill over; the three
  // colour bytes follow below it.
  EXPECT_EQ(0x80123456u, static_cast<std::uint32_t>(Last().a.i));
  Script::AddEffectCommand(17, 0, 0, 0, 0, 0, 0, "here", 0, 0);
  EXPECT_EQ("here", Last().label);
}

TEST_F(LayerTest, EffectDurationsAndFlags) {
  // A negative time yields its absolute value as the duration, but only the first row, with a
  // positive time and effects on, expects the bit of value 2 in the flags.
  struct Case {
    bool effects;
    double time;
    std::int32_t ease;
    std::uint32_t flags;
    double duration;
    std::int32_t easing;
  } cases[] = {
      {true, 1.5, 2, 3, 1.5, 2},
      {true, 1000, 1000, 1, 0, 0},  // 1000: no duration, no easing
      {true, -2, -1, 1, 2, -1},
      {false, 1.5, 0, 1, 0, 0},  // scenario effects off: instant
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    // The switch has to be set before the command is added, because the duration is already
    // settled in the list when Last reads it.
    Script::SetSystemFlag(9, c.effects);
    Script::AddEffectCommand(3, 0.1, 0.1, 0, 0, 0, 0, "", c.time, c.ease);
    EXPECT_EQ(c.flags, Last().flags);
    EXPECT_DOUBLE_EQ(c.duration, Last().duration);
    EXPECT_EQ(c.easing, Last().easing);
  }
  // The last row left the effects off. The checks above are EXPECTs, which do not end the test, so
  // the switch is put back after a mismatch too.
  Script::SetSystemFlag(9, true);
}

TEST_F(LayerTest, CodeZeroHandsTheCommandsToALayer) {
  Script::AddEffectCommand(4, 0.5, 0, 0, 0, 0, 0, "", 1, 0);
  // Code 0 closes the list. With no layer of that name the gathered commands are dropped, so they
  // cannot leak into the next layer's timeline, and no layer is made.
  Script::AddEffectCommand(0, 0, 0, 0, 0, 0, 0, "nobody", 0, 0);
  EXPECT_TRUE(Script::TimelineBuild().empty());
  EXPECT_TRUE(Script::Layers().empty());

  Script::CLayer* l = Colour("picture");
  Script::CurrentLayerName() = "pict";  // a prefix finds it
  Script::AddEffectCommand(2, 0.5, 0, 0, 0, 0, 0, "", 1, 0);
  // An empty name falls back to the current layer name, here the prefix set above.
  Script::AddEffectCommand(0, 0, 0, 0, 0, 0, 0, "", 0, 0);
  ASSERT_EQ(1u, l->timeline.size());
  EXPECT_EQ(1, l->timeline[0].started);  // run once at time 0
  EXPECT_EQ(1, l->standSlot);
  // The state is 2 for a layer with a timeline, 1 for a layer without one, and 0 when no such
  // layer exists; the checks below meet the other two.
  EXPECT_EQ(2, Script::LayerTimelineState("picture"));

  // Code 10 removes the layer. Its first value of 2 in the closing command queues it behind the
  // one-second move, so the layer is still there afterwards; a value of 0 replaces the timeline
  // and the removal runs at once.
  Script::AddEffectCommand(10, 0, 0, 0, 0, 0, 0, "", 0, 0);
  Script::AddEffectCommand(0, 2, 0, 0, 0, 0, 0, "picture", 0, 0);  // appended behind the move
  EXPECT_NE(nullptr, Script::FindPictureLayer("picture"));
  Script::AddEffectCommand(10, 0, 0, 0, 0, 0, 0, "", 0, 0);
  Script::AddEffectCommand(0, 0, 0, 0, 0, 0, 0, "picture", 0, 0);  // replaced: ends at once
  EXPECT_EQ(nullptr, Script::FindPictureLayer("picture"));
  EXPECT_EQ(0, Script::LayerTimelineState("picture"));

  Colour("still");
  EXPECT_EQ(1, Script::LayerTimelineState("still"));
}

TEST_F(LayerTest, PlayMovieClearsTheLayersAndAnswersFalse) {
  Colour("BG");
  // False does not mean that nothing happened: the layers are gone all the same.
  EXPECT_FALSE(Script::PlayMovie("opening"));
  EXPECT_TRUE(Script::Layers().empty());
}

TEST(DebugMessage, CutsWholeCharactersOnly) {
  std::string text(32766, 'a');
  text += "\x82\xa0";  // a double-byte character across the last byte
  const std::string line = Script::DebugMessageLine(text.c_str());
  // The text is cut at 32767 bytes, which would keep the first half of the character. The whole
  // character is dropped instead, leaving 32766 bytes plus the line end.
  EXPECT_EQ(32766u + 2, line.size());
  EXPECT_EQ("\r\n", line.substr(line.size() - 2));
  EXPECT_EQ("short\r\n", Script::DebugMessageLine("short"));
}

// A plain named process for the dump's tree.
struct named_process_t : CProcess {
  explicit named_process_t(const char* name) : CProcess(name) {}
};

TEST(ScriptStateDump, HeaderTreeAndScreen) {
  Script::SaveHeader& h = Script::GetSaveContainerState().currentSaveRecord.header;
  std::strcpy(h.saveName, "first chapter");
  std::strcpy(h.productTag, "solmarch_21");
  std::strcpy(h.scriptName, "start");
  std::strcpy(h.label, "top");
  // The version is packed with 1 in the top byte, 2 in the byte below and 3 at the bottom, which
  // the dump prints as 1.2.3.
  h.programVersion = 1u << 24 | 2u << 16 | 3u;
  ScriptManager manager;
  // The frames are matched in order with the processes named "Script" below: the first shows start
  // and top, the second story and go.
  manager.frames = {{"script\\start.scb", "start", "top", "start"}, {"script\\story.scb", "story", "go", "story"}};
  ScriptManager* saved = g_ScriptManager;
  g_ScriptManager = &manager;
  // Each new process lands beneath the one made before it, which gives the dump its growing
  // indent. They are released innermost first.
  auto* camp = new named_process_t("Camp");
  auto* first = new named_process_t("Script");
  auto* second = new named_process_t("Script");

  test_support::log_capture_t log;
  Script::DumpScriptState();
  const std::string text = log.text();
  // The global is restored before the first ASSERT, which could return early and leave it pointing
  // at a dead local.
  g_ScriptManager = saved;
  ReleaseProcess(second);
  ReleaseProcess(first);
  ReleaseProcess(camp);

  const char* expected[] = {
      "AutoSave   : first chapter", "--------------------------------------------", "size       : 208",
      "version    : 5", "ProductVer : 1.2.3", "ProductName: solmarch_21", "filename   : start", "label      : top",
      "ProcessStack: 3", "ScriptStack: 2", "|- Camp", "  |- Script \"start\" [top]", "    |- Script \"story\" [go]",
      "ScreenInfo"};
  // Each search starts at the previous match, so the lines must come in this order, though other
  // text may stand between them.
  std::size_t at = 0;
  for (const char* line : expected) {
    SCOPED_TRACE(line);
    const std::size_t found = text.find(line, at);
    ASSERT_NE(std::string::npos, found) << text;
    at = found;
  }
}

}  // namespace
