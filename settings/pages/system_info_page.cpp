// The page "動作環境": the machine the game runs on (processor, clock,
// memory, system, the file systems of the program's folders, the renderer
// and the sound device) for support requests, a detailed view of the
// program's log and its copy to the clipboard. It changes no setting.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "base/log_file.h"
#include "base/sys_helpers.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/sound/DirectSound.h"
#include "settings/pages/page_kit.h"
#include "settings/pages/pages.h"

namespace ostrel::settings {

namespace system_info_page_parts {

using namespace page_kit;

// These ids tie the template, the filling in WM_INITDIALOG and the handlers together. Captions and
// frames that no code addresses use id 0.
constexpr int kDetailBox = 1228, kCopyButton = 1229, kProcessor = 1217, kClock = 1218, kMemory = 1219, kOs = 1220,
              kDriveCombo = 1356, kVolumeName = 1221, kFree = 1222, kTotal = 1223, kVideo = 1224,
              kVideoVersion = 1225, kSound = 1226, kSoundVersion = 1227, kLogView = 1230, kDriveGroup = 1361;
// The information controls the detailed view hides.
constexpr int kInformation[] = {kProcessor, kClock, kMemory, kOs, kDriveCombo, kVolumeName, kFree, kTotal, kVideo,
                                kVideoVersion, kSound, kSoundVersion, kDriveGroup};

// Filled in WM_INITDIALOG and read again at each choice of a drive. The combo's item data are
// indexes into its drives, so a new report must come with a refilled combo.
system_report_t g_report;  // the report the page shows

// The whole log (UTF-8 on disk), whatever its length; empty when it cannot be read.
std::string read_log() {
  const std::string path = host::fs::to_disk_path(std::wstring_view(GetLogFilePath()));
  // Binary mode keeps the bytes and line ends as they are on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string size_text(std::uint64_t bytes) {
  char text[64] = {};
  FormatByteSize(text, sizeof text, bytes);
  return text;
}

// Combines the facts about the host with what the running renderer and sound device say of
// themselves. Without a renderer or a sound driver the matching fields keep their initial values.
system_report_t machine_report() {
  // The order matters: BuildSystemReport marks the file system at index 2 as the temporary one, so
  // the temp folder must stay third.
  const std::vector<std::string> folders = {host::fs::folder(host::fs::folder_t::data),
                                            host::fs::folder(host::fs::folder_t::write),
                                            host::fs::folder(host::fs::folder_t::temp)};
  system_report_t report = BuildSystemReport(host::sys::read_facts(folders));
  if (g_D3DApplication) {
    report.video = g_D3DApplication->adapterIdentifier.Description;
    // The high half of this number holds the first two parts of the driver version and the low
    // half the last two; the page splits it again for FormatVersion.
    report.video_version = static_cast<std::uint64_t>(g_D3DApplication->adapterIdentifier.DriverVersion.QuadPart);
  }
  if (!g_soundDrivers.empty()) {
    report.sound = g_soundDrivers.front().name;
    report.sound_version[0] = g_soundDrivers.front().versionHigh;
    report.sound_version[1] = g_soundDrivers.front().versionLow;
  }
  return report;
}

// Goes from the selected position to its item data and from there to the drive, so the list's
// order need not match the order in the report.
void show_drive(HWND page) {
  const LRESULT at = SendDlgItemMessageA(page, kDriveCombo, CB_GETCURSEL, 0, 0);
  const LRESULT index = at >= 0 ? SendDlgItemMessageA(page, kDriveCombo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : -1;
  // No selection gives -1, and an index beyond the report is refused as well; both empty the three
  // fields instead of leaving the values of another drive.
  if (index < 0 || static_cast<size_t>(index) >= g_report.drives.size()) {
    for (int id : {kVolumeName, kFree, kTotal}) SetDlgItemTextA(page, id, "");
    return;
  }
  const system_report_t::drive_t& d = g_report.drives[static_cast<size_t>(index)];
  SetDlgItemTextA(page, kVolumeName, d.name.c_str());
  SetDlgItemTextA(page, kFree, size_text(d.free).c_str());
  SetDlgItemTextA(page, kTotal, size_text(d.total).c_str());
}

// The log view and the information controls swap places: one side is shown and enabled while the
// other is hidden and disabled.
void show_detail(HWND page, bool on) {
  show(page, kLogView, on);
  enable(page, kLogView, on);
  for (int id : kInformation) {
    show(page, id, !on);
    enable(page, id, !on);
  }
}


// The clock counts in units of 10 kHz, so 100 is 1 MHz. 99999 gives "999.99MHz"; 360000 gives
// "3.60GHz", from 360000 / 100000 = 3 and 360 % 100 = 60. Further digits are cut off, not rounded:
// 299999 gives "2.99GHz".
std::string FormatClock(std::uint32_t c) {
  char text[32];
  if (c > 99999) {
    std::snprintf(text, sizeof text, "%u.%02uGHz", c / 100000, (c / 1000) % 100);
  } else {
    std::snprintf(text, sizeof text, "%u.%02uMHz", c / 100, c % 100);
  }
  return text;
}

// Each argument packs two 16-bit parts, the upper one first. With high 0x0006000A and low
// 0x00010200 the result is "6.10.01.0512".
std::string FormatVersion(std::uint32_t high, std::uint32_t low) {
  char text[48];
  std::snprintf(text, sizeof text, "%u.%02u.%02u.%04u", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF);
  return text;
}

// Turns the raw facts into what the page displays and touches no window or global, so the result
// depends on the argument alone. Texts are converted to CP932 here, and the page passes them on as
// they are.
system_report_t BuildSystemReport(const host::sys::facts_t& facts) {
  system_report_t r;
  r.processor = host::text::utf8_to_cp932(facts.cpu.model_name);
  // The maximum frequency in kHz is preferred: 3600000 / 10 gives 360000 units of 10 kHz. The MHz
  // value is the fallback: 2400.5 gives 240050. Its limit of 4.0e7 keeps the product under 4.0e9,
  // which still fits in 32 bits.
  if (facts.cpu.max_frequency_khz) {
    r.clock = facts.cpu.max_frequency_khz / 10;
  } else if (facts.cpu.mhz > 0 && facts.cpu.mhz < 4.0e7) {
    r.clock = static_cast<std::uint32_t>(facts.cpu.mhz * 100.0);
  }
  // Both choices are strings inside facts, so the reference stays valid. If both are empty, the
  // next line builds the text from the system name and release.
  const std::string& os = facts.os.pretty_name.empty() ? facts.os.name : facts.os.pretty_name;
  r.os = host::text::utf8_to_cp932(os.empty() ? facts.os.sysname + " " + facts.os.release : os);
  r.memory = static_cast<std::int64_t>(facts.memory.total);
  // One entry per file system; the one that holds the temporary folder (the
  // third folder asked for) is marked.
  for (size_t i = 0; i < facts.file_systems.size(); ++i) {
    const host::sys::file_system_t& fs = facts.file_systems[i];
    const std::string name = host::text::utf8_to_cp932(fs.found ? fs.mount_point : std::string("?"));
    // Folders on the same mount point share one entry, found by its converted name. If all three
    // lie on "/", the list has a single "/", pushed at index 0 and marked at index 2. File systems
    // that were not found share the entry "?" in the same way.
    system_report_t::drive_t* found = nullptr;
    for (auto& d : r.drives)
      if (d.name == name) found = &d;
    if (!found) {
      r.drives.push_back({name, fs.free, fs.total, false});
      // Taken after the push, since growing the vector can move its elements. The pointer is not
      // kept beyond this pass of the loop.
      found = &r.drives.back();
    }
    if (i == 2) found->temporary = true;
  }
  return r;
}

void RegisterSystemInfoPage() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.caption = cp("動作環境");
  // The read-only flag defaults to false, which suits frames, captions, the combo and the buttons;
  // the edit fields pass true.
  auto add = [&](int id, control_kind_t kind, const char* text, bool read_only = false) {
    host::ui::control_template_t c = control(id, kind, text);
    c.read_only = read_only;
    t.controls.push_back(c);
  };
  add(0, control_kind_t::group, "CPU");
  add(kProcessor, control_kind_t::edit, "", true);
  add(0, control_kind_t::group, "周波数");
  add(kClock, control_kind_t::edit, "", true);
  add(0, control_kind_t::group, "メモリ");
  add(kMemory, control_kind_t::edit, "", true);
  add(0, control_kind_t::group, "OS");
  add(kOs, control_kind_t::edit, "", true);
  add(kDriveGroup, control_kind_t::group, "ドライブ");
  add(kDriveCombo, control_kind_t::combo, "");
  add(kVolumeName, control_kind_t::edit, "", true);
  add(0, control_kind_t::text, "空き容量");
  add(kFree, control_kind_t::edit, "", true);
  add(0, control_kind_t::text, "/ 総容量");
  add(kTotal, control_kind_t::edit, "", true);
  add(0, control_kind_t::group, "ビデオカード");
  add(kVideo, control_kind_t::edit, "", true);
  add(0, control_kind_t::text, "バージョン");
  add(kVideoVersion, control_kind_t::edit, "", true);
  add(0, control_kind_t::group, "サウンドカード");
  add(kSound, control_kind_t::edit, "", true);
  add(0, control_kind_t::text, "バージョン");
  add(kSoundVersion, control_kind_t::edit, "", true);
  // Built by hand because the helper above cannot set the multi-line flag. It starts hidden, in
  // line with the detail box, which WM_INITDIALOG clears.
  host::ui::control_template_t log = control(kLogView, control_kind_t::edit, "");
  log.read_only = true;
  log.multi_line = true;
  log.visible = false;
  t.controls.push_back(log);
  add(kDetailBox, control_kind_t::check, "詳細表示(&V)");
  add(kCopyButton, control_kind_t::button, "コピー(&C)");
  host::ui::register_dialog_template(kSystemInfoPage, std::move(t));
}

INT_PTR SystemInfoPageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      EnableDialogTheme(page);
      check(page, kDetailBox, false);
      show_detail(page, false);
      // Read once when the page is created, so lines logged later do not appear here until the
      // page is opened again.
      SetDlgItemTextA(page, kLogView, host::text::utf8_to_cp932(read_log()).c_str());
      // Goes through the hook, so an installed body can supply another report. It must run before
      // the combo is filled and show_drive is called.
      g_report = PreferencesHooks().SystemReport();
      SetDlgItemTextA(page, kProcessor, g_report.processor.c_str());
      SetDlgItemTextA(page, kClock, FormatClock(g_report.clock).c_str());
      SetDlgItemTextA(page, kOs, g_report.os.c_str());
      SetDlgItemTextA(page, kMemory, FormatByteSizeText(g_report.memory));
      HWND drives = GetDlgItem(page, kDriveCombo);
      SendMessageA(drives, CB_RESETCONTENT, 0, 0);
      for (size_t i = 0; i < g_report.drives.size(); ++i) {
        const std::string item = " " + g_report.drives[i].name + " ";
        // The returned position is where the item really landed, which in a sorted list need not
        // be i. The item data keep i itself.
        const LRESULT at = SendMessageA(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        SendMessageA(drives, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        if (g_report.drives[i].temporary) SendMessageA(drives, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      }
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent by hand. The handler runs
      // before this call returns and fills in the name and the sizes of the selected drive.
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(kDriveCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(drives));
      FitComboDropWidth(drives);
      SetDlgItemTextA(page, kVideo, g_report.video.c_str());
      SetDlgItemTextA(page, kVideoVersion,
                      FormatVersion(static_cast<std::uint32_t>(g_report.video_version >> 32),
                                    static_cast<std::uint32_t>(g_report.video_version))
                          .c_str());
      SetDlgItemTextA(page, kSound, g_report.sound.c_str());
      SetDlgItemTextA(page, kSoundVersion, FormatVersion(g_report.sound_version[0], g_report.sound_version[1]).c_str());
      add_tips(page, {{kDetailBox, "動作環境の表示方法を変更します。"},
                      {kCopyButton, "現在の動作環境などをクリップボードにコピーします。\r\nサポートメールを送る際にCtrl+Vで貼り付けます。"}});
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kDetailBox: show_detail(page, checked(page, kDetailBox)); return TRUE;
        case kCopyButton: {
          // Read anew, so the copy holds the log up to the click even if the view is older. An
          // empty or unreadable log leaves the clipboard as it was.
          const std::string log = read_log();
          if (!log.empty()) host::ui::set_clipboard_text(log);
          return TRUE;
        }
        case kDriveCombo:
          if (HIWORD(wparam) == CBN_SELCHANGE) show_drive(page);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace system_info_page_parts

// The bodies are in the inner namespace; these forwarders give the rest of the program the names
// without it.
std::string FormatClock(std::uint32_t a) { return system_info_page_parts::FormatClock(a); }
std::string FormatVersion(std::uint32_t a, std::uint32_t b) { return system_info_page_parts::FormatVersion(a, b); }
system_report_t BuildSystemReport(const host::sys::facts_t& a) { return system_info_page_parts::BuildSystemReport(a); }
system_report_t MachineReport() { return system_info_page_parts::machine_report(); }
void RegisterSystemInfoPage() { system_info_page_parts::RegisterSystemInfoPage(); }
INT_PTR SystemInfoPageProc(HWND a, UINT b, WPARAM c, LPARAM d) { return system_info_page_parts::SystemInfoPageProc(a, b, c, d); }

}  // namespace ostrel::settings
