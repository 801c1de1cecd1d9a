// The start-up settings page: the pad group, the network boxes with the
// update check, and the reset of the page.
#include "settings/start_page.h"

#include <gtest/gtest.h>

#include <string>

#include "base/registry_store.h"
#include "host/text/text.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "host/ui/ui_backend.h"
#include "settings/display_settings.h"
#include "tests/host/win/win_fixture.h"
#include "tests/support/temp_roots.h"

namespace {

// Expected Japanese texts are written as UTF-8 literals and converted, since the page's items,
// tooltips and message boxes are compared as CP932 bytes.
std::string u(const char* s) { return host::text::utf8_to_cp932(s); }

class StartPage : public win_test::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    host::ui::answerer().clear();
    // The replaced hook counts its calls and hands back update_answer, so a test can tell whether
    // a press started a check without running a real one.
    ostrel::settings::SettingsHooks().RunUpdateCheck = [this](HWND) {
      ++update_checks;
      return update_answer;
    };
  }
  void TearDown() override {
    if (page) DestroyWindow(page);
    host::ui::answerer().clear();
    WinTest::TearDown();
  }
  // Opening is left to the test instead of SetUp, so that registry values written beforehand are
  // in place when the page first reads them.
  void Open() {
    page = ostrel::settings::CreateMainSettingsPage(main);
    ASSERT_NE(page, nullptr);
  }
  // The id must name a control of the open page, because the result of find_control is
  // dereferenced.
  void Press(int id) { host::ui::press_control(*host::ui::find_control(GetDlgItem(page, id))); }
  // The texts keep the order of the list, so a position here is the index that choose_item takes
  // and CB_GETCURSEL returns.
  std::vector<std::string> Items(int id) {
    std::vector<std::string> out;
    for (const auto& item : host::ui::find_control(GetDlgItem(page, id))->items) out.push_back(item.text);
    return out;
  }
  test_support::temp_roots_t roots;
  HWND page = nullptr;
  int update_checks = 0, update_answer = 0;
};

TEST_F(StartPage, OpensWithTheAccountControlsHiddenAndTheTooltipsSet) {
  Open();
  for (int id : {1289, 1290, 1291, 1292, 1293, 1294}) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, id))) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
  }
  EXPECT_EQ(host::ui::tooltip_of(GetDlgItem(page, 1278)), u("表示速度をディスプレイ機器の垂直同期に合わせます。"));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1282)));
  EXPECT_TRUE(IsDlgButtonChecked(page, 1287));
  EXPECT_TRUE(IsDlgButtonChecked(page, 1288));
  // The resolution list holds the stored 1280x720.
  EXPECT_GT(SendDlgItemMessageA(page, 1274, CB_GETCOUNT, 0, 0), 0);
  // CB_GETCURSEL returns -1 when nothing is selected, so zero or more proves that an entry is
  // chosen.
  EXPECT_GE(SendDlgItemMessageA(page, 1274, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(StartPage, PadsAreListedOnlyWhenChosen) {
  Open();
  // "PadState" 0: the device list stays disabled and empty.
  EXPECT_TRUE(IsDlgButtonChecked(page, 1283));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1343)));
  EXPECT_TRUE(Items(1343).empty());
  // The positions match the stored "PadState": item 0 is automatic, and choosing item 1 below
  // stores 1.
  EXPECT_EQ(Items(1349), (std::vector<std::string>{u("自動"), u("選ぶ")}));
  // Chosen, with a stored controller that is not attached: the four ports
  // (none connected) and the "choose" item, selected.
  const unsigned char guid[16] = {1, 2, 3};
  // The identity is written after Open and still takes effect, because the device list is filled
  // when item 1 of 1349 is chosen, not when the page opens.
  RegWriteValue(HKEY_CURRENT_USER, "main", "PadIdentity", REG_BINARY, guid, 16);
  host::ui::choose_item(GetDlgItem(page, 1349), 1);
  EXPECT_EQ(RegReadMainDword("PadState", 0), 1u);
  const auto items = Items(1343);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], u("XInput: Port 1　"));
  EXPECT_EQ(items[3], u("XInput: Port 4　"));
  EXPECT_EQ(items[4], u("選択してください"));
  // The ports take indexes 0 to 3, so the extra item that stands for "no match yet" is index 4.
  EXPECT_EQ(SendDlgItemMessageA(page, 1343, CB_GETCURSEL, 0, 0), 4);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1343)));
  EXPECT_GT(SendDlgItemMessageA(page, 1343, CB_GETDROPPEDWIDTH, 0, 0), 0);
  // Choosing port 2 stores it as a DWORD, and the list selects it next time.
  host::ui::choose_item(GetDlgItem(page, 1343), 1);
  // The fallback 99 is no port index, so a missing value cannot pass for port 2, which is stored
  // as index 1.
  EXPECT_EQ(RegReadMainDword("PadIdentity", 99), 1u);
  // Choosing the same item again refills the list. The stored identity now matches a port, so the
  // extra item is gone and four entries remain.
  host::ui::choose_item(GetDlgItem(page, 1349), 1);
  EXPECT_EQ(SendDlgItemMessageA(page, 1343, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Items(1343).size(), 4u);
  // Pads off: stored, and the choice is disabled.
  Press(1283);
  EXPECT_EQ(RegReadMainDword("PadEnable", 1), 0u);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1349)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1343)));
}

TEST_F(StartPage, TheUpdateCheckRunsWhenTurnedOnWithTheNetworkAllowed) {
  // Stored as off first, so that the press below turns the box on; a press that turns it off
  // starts no check.
  RegWriteDword("main", "AutoUpdate", 0);
  Open();
  Press(1288);
  EXPECT_EQ(RegReadMainDword("AutoUpdate", 0), 1u);
  EXPECT_EQ(update_checks, 1);
  // The network off: the box is disabled and keeps its state.
  Press(1287);
  EXPECT_EQ(RegReadMainDword("ConnectNetwork", 1), 0u);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1288)));
  EXPECT_TRUE(IsDlgButtonChecked(page, 1288));
  // Allowing the network again while 1288 is still checked must not start a check either. The
  // count below covers this press and the next one.
  Press(1287);
  Press(1288);  // off: no check
  EXPECT_EQ(update_checks, 1);
}

TEST_F(StartPage, TheResetPutsTheDefaultsBack) {
  for (const char* name : {"Fullscreen", "Vsync", "FieldReduce", "PadState", "MovieSkip"})
    RegWriteDword("main", name, 1);
  RegWriteDword("main", "ScreenWidth", 1024);
  RegWriteDword("main", "ScreenHeight", 768);
  RegWriteDword("main", "RefreshRate", 75);
  RegWriteDword("main", "ConnectNetwork", 0);
  RegWriteDword("main", "DrawMode", 2);
  Open();
  // The answer is queued before the press because the question is asked while the press is
  // handled. After No the stored width must still be 1024.
  host::ui::answerer().push_message_box(IDNO);
  Press(1295);
  EXPECT_EQ(RegReadMainDword("ScreenWidth", 0), 1024u);
  host::ui::answerer().push_message_box(IDYES);
  Press(1295);
  const auto& asked = host::ui::answerer().asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].text, u("このページの設定を全て初期設定に戻しますか？"));
  EXPECT_EQ(asked[1].caption, u("確認"));
  EXPECT_EQ(asked[1].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  // These values are deleted by the reset, not rewritten with a default.
  for (const char* name : {"Fullscreen", "Vsync", "PadState", "MovieSkip", "PadEnable"})
    EXPECT_FALSE(RegValueExists("main", name)) << name;
  // From here on the defaults are really written: each fallback differs from the expected number,
  // so a deleted value would fail the check.
  EXPECT_EQ(RegReadMainDword("ScreenWidth", 0), 1280u);
  EXPECT_EQ(RegReadMainDword("ScreenHeight", 0), 720u);
  EXPECT_EQ(RegReadMainDword("RefreshRate", 9), 0u);
  EXPECT_EQ(RegReadMainDword("DisplayAdapter", 9), 0u);
  for (const char* name : {"DrawMode", "DepthFormat", "FieldReduce", "CharReduce"})
    EXPECT_EQ(RegReadMainDword(name, 9), 0u) << name;
  EXPECT_EQ(RegReadMainDword("ConnectNetwork", 0), 1u);
  EXPECT_EQ(RegReadMainDword("AutoUpdate", 0), 1u);
  // ConnectNetwork was 0 when the page opened, so a checked box shows that the reset also
  // refreshes the controls.
  EXPECT_TRUE(IsDlgButtonChecked(page, 1287));
}

}  // namespace
