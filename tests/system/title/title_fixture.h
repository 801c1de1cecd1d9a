// The title screen's tests: the system screens' fixture (a temp write and data
// folder, a headless main window, the interface sounds told apart, a script
// host over scripts held in memory) with the title's data files written by
// the test and the messages the title posts read back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "system/title/gallery.h"
#include "system/title/title_items.h"
#include "system/title/title_process.h"
#include "tests/support/fld_tables.h"
#include "tests/system/system_fixture.h"
#include "ui/ui_hooks.h"

namespace title_test {

struct posted_t {
  UINT message;
  WPARAM wparam;
  int x, y;
  bool operator==(const posted_t&) const = default;
};

// Bytes of plain records.
template <class T>
std::string Bytes(const std::vector<T>& records) {
  std::string out(records.size() * sizeof(T), '\0');
  if (!records.empty()) std::memcpy(out.data(), records.data(), out.size());
  return out;
}

// 64-byte NUL-ended text records.
inline std::string TextRecords(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    std::string record = t;
    record.resize(Title::kNameRecordSize, '\0');
    out += record;
  }
  return out;
}

// A record of a grid of items with no pictures (every name "*").
inline Title::TitleItemRecord GridRecord(std::int32_t columns, std::int32_t rows, std::int32_t largest,
                                         std::int32_t layout) {
  Title::TitleItemRecord r{};
  r.id = 1;
  for (auto& p : r.pictures) std::strcpy(p, "*");
  std::strcpy(r.script, "*");
  std::strcpy(r.label, "*");
  r.columns = columns;
  r.rows = rows;
  r.largest = largest;
  r.layout = layout;
  r.width = 100;
  r.height = 50;
  r.stepX = 120;
  r.stepY = 60;
  r.firstX = 10;
  r.firstY = 20;
  r.leftResult = 1;
  r.rightResult = -1;
  r.galleryFilter = -1;
  r.pageFilter = 0;
  return r;
}

// A script that has every label and waits at each.
inline std::string FlowScriptText(const std::string& prefix) {
  return "function _" + prefix + "_exist_(l) return true end\n"
         "function _" + prefix + "_jump_(l) end\n"
         "function _" + prefix + "_loop_(l) return nil end\n";
}

class TitleTest : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    ui::fill_standalone_hooks();
    // The hover sound, the fourth: told apart by its length like the others.
    sound_test::WriteAll(roots.root(host::fs::folder_t::data) + "sound/se004.wav",
                         sound_test::WavBytes(std::vector<std::int16_t>(400, 1000)));
    Drain();
  }
  void TearDown() override {
    Title::CloseMeMenu();
    Title::CloseTitleBalloon();
    if (Title::Globals().process) ReleaseProcess(Title::Globals().process);
    ostrel::restore_installed();
    SystemTest::TearDown();
  }
  // The messages posted to the main window since the last call.
  static std::vector<posted_t> Drain() {
    std::vector<posted_t> out;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      out.push_back({msg.message, msg.wParam, static_cast<short>(LOWORD(msg.lParam)),
                     static_cast<short>(HIWORD(msg.lParam))});
    return out;
  }
  // The interface sounds started since the last call, the hover sound too.
  std::vector<std::string> Sounds() {
    std::vector<std::string> out = sounds();
    for (std::string& s : out)
      if (s == "unknown sound") s = "se004";
    return out;
  }
  // A title of items laid out by the records (no pictures).
  static void MakeTitle(const std::vector<Title::TitleItemRecord>& records) {
    ASSERT_TRUE(test_support::put_data_file("items.dat", Bytes(records)));
    Title::InitTitle();
    Title::BeginAddTitleItem();
    ASSERT_TRUE(Title::AddTitleItem("items", ""));
    Title::EndAddTitleItem();
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
};

}  // namespace title_test
