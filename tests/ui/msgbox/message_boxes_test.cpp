// The notice and the yes/no question on a scene core, driven through the
// widget toolkit: the rows a notice text makes, the decide and cancel inputs
// the toolkit hands the front menu, Y and N on the question, the sound and
// the callback of a close, the core's end with a box open, and the shift of
// a notice.
#include "ui/msgbox/message_boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/frame_input.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "core/sound/sound.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/bt_texts.h"
#include "tests/support/ui_tables.h"
#include "tests/ui/menu2/widget_fixture.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/widgets.h"
#include "ui/widget/menu.h"

namespace ostrel::Interface {
namespace {

using ostrel::input_info::reading_t;

constexpr int key_y = 0x15, key_n = 0x31;

TEST(NoticeRows, SplitAtEveryLineFeedWithoutTheCarriageReturnBeforeIt) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"CR LF, LF, plus", "First\r\nSecond\n+Third", {"First", "Second", "+Third"}},
      {"trailing LF", "Only\n", {"Only"}},
      {"no LF", "One line", {"One line"}},
      {"empty rows inside", "a\n\r\nb", {"a", "", "b"}},
      {"a lone CR stays", "a\rb\n", {"a\rb"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows;
    for (std::string_view row : notice_rows(c.text)) rows.emplace_back(row);
    EXPECT_EQ(rows, c.rows);
  }
  // Any length: a long text is split without a fixed buffer.
  const std::string long_line(100000, 'x');
  const auto rows = notice_rows(long_line + "\n" + long_line);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].size(), long_line.size());
}

// A scene core with the widget toolkit, the sound device and the battle
// texts the question's rows read. The sounds se001 and se002 differ in
// length, so a playing buffer tells which one it is.
class MessageBoxes : public sound_test::SoundDevice {
 protected:
  void SetUp() override {
    SoundDevice::SetUp();
    app_ = d3d_test::StartNullDevice();
    ASSERT_TRUE(app_);
    widget_test::ResetWidgets();
    test_support::fill_ui_tables();
    ostrel::sound::clear_cache();
    ostrel::sound::volume_levels() = {};
    sound_test::WriteAll(Data() + "sound/se001.wav", sound_test::WavBytes(std::vector<std::int16_t>(100, 1000)));
    sound_test::WriteAll(Data() + "sound/se002.wav", sound_test::WavBytes(std::vector<std::int16_t>(300, 1000)));
    test_support::put_texts({{0, 15, {"Yes"}}, {0, 16, {"No"}}});
    core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
    input.connected = true;
    // The toolkit gathers the frame's input only from a connected record.
    ostrel::input_info::frame_input().connected = true;
  }
  void TearDown() override {
    core.reset();
    ostrel::input_info::frame_input() = {};
    widget_test::ResetWidgets();
    ostrel::sound::clear_cache();
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    SoundDevice::TearDown();
  }

  // One frame: the toolkit takes the queued inputs, the core's drawers lay
  // the menus out, its input nodes take the reading (pressed now, up
  // before), and the toolkit draws.
  void frame(const reading_t& now = {}) {
    input.step(reading_t{});
    input.step(now);
    menu2::CWidgets::GetInstance().Update(1.0 / 60.0);
    ostrel::draw::state_t draw;
    core->draw_nodes().prepare_all(draw);
    ostrel::inputter::state_t state;
    state.dt = 1.0 / 60.0;
    state.input = &input;
    state.input_ready = true;
    state.input_enabled = true;
    state.process_enabled = true;
    core->input_nodes().input_all(state);
    // The toolkit hands input only to the widgets drawn in the last frame.
    menu2::CWidgets::GetInstance().Frame();
    menu2::CWidgets::GetInstance().EndFrame();
  }
  // A decide or cancel as the toolkit reads it from the keys, to the front
  // menu.
  void key_input(menu2::Input_ID id) {
    menu2::CWidgets::GetInstance().Queue(menu2::input_event_t{static_cast<std::uint32_t>(id), 1u << 16, 0, 0});
  }
  static reading_t keys(std::initializer_list<int> codes) {
    reading_t r;
    for (int c : codes) r.keys[static_cast<std::size_t>(c)] = true;
    return r;
  }
  // The sounds playing now, by name.
  static std::vector<std::string> playing() {
    std::vector<std::string> out;
    for (const DSSound* s : g_DirectSound->m_buffers) out.push_back(s->m_bytes == 200 ? "se001" : "se002");
    return out;
  }
  // The texts and flags of the menu's rows.
  static std::vector<std::pair<std::string, std::int32_t>> rows(const widget::menu::menu_t& menu) {
    std::vector<std::pair<std::string, std::int32_t>> out;
    for (const menu2::CMenu2Item& item : menu.grid().columns.at(0).items) out.push_back({item.text, item.flags});
    return out;
  }

  D3DApplication* app_ = nullptr;
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  ostrel::input_info::frame_input_t input;
};

TEST_F(MessageBoxes, ANoticeShowsOneRowPerLineAndAPlusLineAsAValueRow) {
  auto box = notice_msgbox_t::create(*core, "First\r\nSecond\n+Third\n", {}).lock();
  ASSERT_TRUE(box);
  const auto shown = rows(*box->menu());
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (std::pair<std::string, std::int32_t>{"  First", 0x1A}));
  EXPECT_EQ(shown[1], (std::pair<std::string, std::int32_t>{"  Second", 0x1A}));
  EXPECT_EQ(shown[2], (std::pair<std::string, std::int32_t>{"  Third  ", 0x41A | 0x10000}));
  EXPECT_EQ(box->menu()->ostrel::draw::node_t::priority, msgbox_draw_priority);
  EXPECT_EQ(box->menu()->ostrel::inputter::node_t::priority, msgbox_input_priority);
  EXPECT_FALSE(box->menu()->grid().show_cursor);
  EXPECT_TRUE(box->menu()->grid().decide_anywhere_left);
}

TEST_F(MessageBoxes, ANoticeWithoutTextShowsNothingAndNeverReports) {
  int calls = 0;
  const std::size_t registered = core->registry().size();
  const auto box = notice_msgbox_t::create(*core, "", [&] { ++calls; });
  EXPECT_TRUE(box.expired());
  EXPECT_EQ(core->registry().size(), registered);
  EXPECT_EQ(ostrel::widget::menu::menu_t::live_count(), 0);
  EXPECT_EQ(calls, 0);
}

TEST_F(MessageBoxes, DecidingANoticePlaysSe001AndCancellingSe002EachCallingBackOnce) {
  const struct {
    const char* name;
    menu2::Input_ID input;
    const char* sound;
  } cases[] = {
      {"decide", menu2::kInputDecide, "se001"},
      {"cancel", menu2::kInputCancel, "se002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    const auto box = notice_msgbox_t::create(*core, "Nothing happens.", [&] { ++calls; });
    frame();
    key_input(c.input);
    frame();
    frame();
    EXPECT_TRUE(box.expired());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(playing(), std::vector<std::string>{c.sound});
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(calls, 1) << "reported once";
    ostrel::sound::clear_cache();
    DirectSound::ReleaseAll();
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
  }
}

TEST_F(MessageBoxes, AQuestionStartsOnTheDefaultRowAndDecidingThereAnswers) {
  const struct {
    const char* name;
    bool default_yes;
    bool answer;
    const char* sound;
  } cases[] = {
      {"default no", false, false, "se002"},
      {"default yes", true, true, "se001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> answers;
    const auto box =
        query_msgbox_t::create(*core, "Go on?", [&](bool yes) { answers.push_back(yes); }, c.default_yes);
    frame();
    EXPECT_EQ(box.lock()->menu()->grid().GetCursor().row, c.default_yes ? 0 : 1);
    const auto shown = rows(*box.lock()->menu());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "  Yes  ") << "the table's yes for an empty yes-row text";
    EXPECT_EQ(shown[1].first, "  No  ");
    key_input(menu2::kInputDecide);
    frame();
    frame();
    EXPECT_TRUE(box.expired());
    EXPECT_EQ(answers, std::vector<bool>{c.answer});
    EXPECT_EQ(playing(), std::vector<std::string>{c.sound});
    DirectSound::ReleaseAll();
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
  }
}

TEST_F(MessageBoxes, YAnswersYesFromTheNoRowAndNAnswersNo) {
  const struct {
    const char* name;
    reading_t press;
    bool answer;
  } cases[] = {
      {"Y", keys({key_y}), true},
      {"N", keys({key_n}), false},
      {"Y before N", keys({key_y, key_n}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> answers;
    const auto box = query_msgbox_t::create(*core, "Leave?", "Leave now", [&](bool yes) { answers.push_back(yes); },
                                            false);
    frame();
    EXPECT_EQ(rows(*box.lock()->menu())[0].first, "  Leave now  ");
    frame(c.press);
    for (int i = 0; i < 3 && !box.expired(); ++i) frame();
    EXPECT_TRUE(box.expired());
    EXPECT_EQ(answers, std::vector<bool>{c.answer});
  }
}

TEST_F(MessageBoxes, YIsIgnoredWhileAnotherMenuIsInFront) {
  std::vector<bool> answers;
  const auto box = query_msgbox_t::create(*core, "Leave?", [&](bool yes) { answers.push_back(yes); }, false);
  frame();
  const auto other = notice_msgbox_t::create(*core, "In front", {});
  frame();
  frame(keys({key_y}));
  frame();
  EXPECT_FALSE(box.expired());
  EXPECT_TRUE(answers.empty());
}

TEST_F(MessageBoxes, TheCoreEndingWithBoxesOpenPlaysNothingAndCallsNothing) {
  int calls = 0;
  const auto notice = notice_msgbox_t::create(*core, "Open", [&] { ++calls; });
  const auto query = query_msgbox_t::create(*core, "Open?", [&](bool) { ++calls; }, true);
  frame();
  core.reset();
  EXPECT_TRUE(notice.expired());
  EXPECT_TRUE(query.expired());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(playing().empty());
}

TEST_F(MessageBoxes, AShiftMovesANoticeRightByItsShareOfHalfTheScreen) {
  const struct {
    float shift;
    float x;
  } cases[] = {{0.0f, 640.0f}, {0.5f, 960.0f}, {-0.25f, 480.0f}, {0.0007f, 640.0f}, {0.00079f, 641.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    const auto box = notice_msgbox_t::create(*core, "Moved", {}, c.shift).lock();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->menu()->position().x, c.x);
    EXPECT_EQ(box->menu()->position().y, 360.0f);
  }
}

}  // namespace
}  // namespace ostrel::Interface
