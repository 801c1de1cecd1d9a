// The preferences dialog (dialog 113) and its five pages: the volumes (126),
// the message window (119, with the font chooser and the vertical-position
// dialog 133), the voices (131, with the volume pop-up 132), the options
// (115) and the machine's report (117). Pages are modeless dialogs inside
// the preferences dialog; only the page of the chosen tab exists, and its
// WM_DESTROY stores what it took over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/base/win_types.h"
#include "host/sys/sys.h"
#include "host/text/font_raster.h"
#include "host/win/win_types.h"

namespace ostrel::settings {

// ---- Ids ----
constexpr int kPreferencesDialog = 113;
constexpr int kOptionsPage = 115;
constexpr int kSystemInfoPage = 117;
constexpr int kMessagePage = 119;
constexpr int kVolumePage = 126;
constexpr int kVoicePage = 131;
constexpr int kVolumePopup = 132;
constexpr int kFontPositionDialog = 133;
constexpr int kPreferencesTab = 1270;
// The window commands that open the dialog on a page.
constexpr int kCommandSystemInfo = 41011, kCommandVolume = 41012, kCommandMessage = 41013, kCommandOptions = 41014,
              kCommandVoice = 41015;
// Posted to the main window after every closing: the scene rebuilds what
// depends on the settings.
constexpr UINT kSettingsChangedMessage = WM_USER + 22;

// ---- Settings the pages edit that the shell keeps ----
// The shell's settings record derives this one and binds itself at start-up
// (UsePageValues); until then a record of defaults of this file's own.
struct page_values_t {
  std::int32_t MusicDevice = 1;
  std::int32_t EnableImageCache = 1;
  std::int32_t LimitDifferenceCG = 0;
  std::int32_t PauseInactive = 0;
  std::int32_t HSceneSkip = 1;
  std::int32_t ShadowEnable = 1;
  std::int32_t GlareEnable = 1;
  std::int32_t BumpEnable = 1;
  std::int32_t ReflectLevel = 1;
  std::int32_t WndColorHSV[4] = {0, 0, 255, 153};
  std::int32_t BalloonEnable = 1;
  std::int32_t BalloonTime = 500;
  std::int32_t CursorAutoMove = 1;
  std::int32_t CursorSpeed = 4;
  std::int32_t CursorImage = 2;
  std::int32_t WindowDisguiseType = 2;
  std::int32_t FullScreenDisguiseType = 2;
  std::int32_t TextureFilterMin = 1;
  std::int32_t TextureFilterMag = 1;
};
page_values_t& PageValues();
void UsePageValues(page_values_t* values);

// ---- What the pages ask of the floors above ----
// A table start-up fills (app/preference_hooks.cpp). Every entry starts on a
// neutral body, what the pages do without the floors above: the dialog mode
// and the battle options left alone, no frame behind the dialog, no cursor
// names (the default record 2) and the machine's own report. The pages call
// every entry as it stands.
struct system_report_t;
struct preferences_hooks_t {
  // The counted dialog mode around the modal dialog (the game clock halts).
  std::function<void(bool enable)> EnableDialogBox;
  // One frame at once with the time step 0, so a change shows behind the dialog.
  std::function<void()> RunFrame;
  // The names of the cursor table's records (CP932) and the default record.
  std::function<std::vector<std::string>()> CursorNames;
  std::function<int()> DefaultCursor;
  // The battle options: the page's boxes 1336, 1337, 1358 and combo 1359
  // filled from them, taken back and stored, reset to their defaults, and
  // the tidy mode chosen in the combo.
  std::function<void(HWND page)> FillBattleOptionControls;
  std::function<void(HWND page)> SaveBattleOptions;
  std::function<void()> ResetBattleOptions;
  std::function<void(int mode)> SetBattleSortMode;
  // The machine's report; its neutral body, MachineReport, is the one the
  // game shows, so start-up leaves it and tests replace it.
  std::function<system_report_t()> SystemReport;
};
// The program's one table; it goes back to its neutral bodies after every test.
preferences_hooks_t& PreferencesHooks();
// Logs one line per entry start-up left on its neutral body (the machine's
// report aside); answers how many.
int report_empty(const preferences_hooks_t& hooks);

// ---- The dialog ----
void RegisterPreferenceDialogs();
// Opens the dialog on the page of the command (another value keeps the
// last tab) and returns once it closed; the settings-changed message is
// posted then.
void ShowPreferencesDialog(int command);
// The page of a command as a child of the dialog that holds the tab
// control; null for another command.
HWND CreatePreferencesPage(HWND tab, int command);
INT_PTR PreferencesDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The tab index the dialog opens on when no page is asked for.
int& PreferencesLastTab();

// ---- Pages ----
INT_PTR VolumePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR MessagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR VoicePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR VolumeSliderProc(HWND popup, UINT message, WPARAM wparam, LPARAM lparam);
// A row of the voice page from its stored value and the groups' states.
void LoadVoiceSetting(HWND page, int row, bool male, bool female);
// The sample the pop-up plays for a row: the voice last recorded for it,
// else its own (none for a group marked "*"), else "Ms00022".
std::string VoiceSampleName(int row);
INT_PTR OptionsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SystemInfoPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR MessageFontPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The message page's sample: the characters shown at the clock `now_ms`.
void MessageSampleStep(HWND page, std::uint64_t now_ms);
// The message window colour of a hue-saturation-value-opacity record.
std::uint32_t HsvToArgb(std::int32_t hue, std::int32_t saturation, std::int32_t value, std::int32_t opacity);
// The font choice of the message page's button "変更"; false when cancelled.
bool ChooseMessageFont(HWND page);
// Stores a chosen font (no slant, underline or strike-out): the default face
// at the default weight deletes "MessageFont"; then the font is loaded.
void StoreMessageFontChoice(LOGFONTA font);
// Whether a style of the font chooser stays offered (slanted styles do not).
bool FontChooserHookProc(const std::string& style);
// The preview of dialog 133: the sample of a font centred on x with its top
// at y, h pixels high, moved down by h x v, drawn into a canvas.
void FontPreviewDraw(HWND canvas, int x, int y, const LOGFONTA& font, int h, float v);

// ---- The machine's report ----
struct system_report_t {
  std::string processor;       // CP932
  std::uint32_t clock = 0;     // units of 10 kHz
  std::string os;              // CP932
  std::int64_t memory = 0;     // bytes
  struct drive_t {
    std::string name;          // the mount point (CP932)
    std::uint64_t free = 0;
    std::uint64_t total = 0;
    bool temporary = false;    // holds the temporary folder
  };
  std::vector<drive_t> drives;
  std::string video;           // renderer
  std::uint64_t video_version = 0;  // four 16-bit parts, most significant first
  std::string sound;           // the first sound device, empty when none
  std::uint32_t sound_version[2] = {0, 0};  // most significant word first
};
// The report from the machine's facts; the file systems are those of the
// data, write and temporary folders, in that order.
system_report_t BuildSystemReport(const host::sys::facts_t& facts);
// The report of this machine: its facts, the device's renderer and the
// first sound device.
system_report_t MachineReport();
// "2.40GHz" or "999.99MHz".
std::string FormatClock(std::uint32_t clock_10khz);
// "%d.%02d.%02d.%04d" of four 16-bit parts.
std::string FormatVersion(std::uint32_t high, std::uint32_t low);

}  // namespace ostrel::settings
