// The services of other parts of the program that the shell calls (start-up,
// shut-down, the window procedure), one entry each, named as the service is
// named where it is built. An empty entry does nothing and answers the
// neutral value, so the program runs with whatever exists; the part that
// builds a service fills its entry at start-up and removes it from this list
// once the call can go to the service directly. This header is the list of
// what is still open.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/base/win_types.h"
#include "host/win/win_types.h"

struct INPUTTEXTINFO;

struct shell_services_t {
  // ---- Scenario engine ----
  std::function<void()> ResetScenario;
  std::function<void(bool, bool)> StartScenario;
  std::function<void()> LoadVoiceSettings;
  std::function<void()> ToggleSkip;
  std::function<void()> ToggleAuto;
  std::function<bool()> BacklogButton;
  std::function<void()> RestartScenario;
  std::function<void()> DumpScriptState;
  std::function<void()> StopVoice;
  // Plays (looping) or stops every looping sound-effect buffer.
  std::function<void(bool play)> LoopingSounds;
  std::function<void()> StopBackVoices;
  std::function<bool()> SkipMode;
  std::function<bool()> AutoMode;
  // The scenario's permissions and busy states the menus read (neutral: allowed, idle).
  std::function<bool()> LoadAllowed;
  std::function<bool()> SaveAllowed;
  std::function<bool()> TitleAllowed;
  std::function<bool()> UploadAllowed;
  std::function<bool(int which)> ScenarioBusy;  // 1, 2 or 3
  std::function<bool()> BacklogOpen;
  std::function<bool()> BacklogHasEntries;
  // Dialog 118 for a text-input request.
  std::function<void(const std::shared_ptr<INPUTTEXTINFO>&)> InputTextDialog;
  // The recorded speaker of each voice group (null when the table was never
  // used this run) and the voice group names in table order.
  std::function<const std::map<int, std::string>*()> VoiceSettingsTable;
  std::function<std::vector<std::string>()> VoiceGroupNames;
  std::function<void()> Live2DStartUp;
  std::function<void()> Live2DShutdown;

  // ---- System screens, title and save data ----
  std::function<void(int command, int mode, int slot)> OnSaveLoadCommand;
  std::function<void()> ConfirmReturnToTitle;
  std::function<void()> ConfirmQuit;
  std::function<bool()> OpenSystemMenu;
  std::function<bool()> IsSaveLoadMenuOpen;
  std::function<bool()> IsSystemMenuActive;
  std::function<bool()> IsMessageBoxOpen;
  std::function<bool()> IsQuitBoxOpen;
  std::function<bool()> QuickSaveExists;
  std::function<void(HMENU popup)> UpdateSaveMenuTexts;
  std::function<int()> TopLevelCount;
  std::function<void()> InitSaveData;
  // The screen disguise (active while g_Disguise is set).
  std::function<bool()> CanDisguise;
  std::function<void()> ToggleDisguise;
  std::function<int()> AskQuit;  // 1 keep running, 2 close normally, other: quit at once
  // 0 when the disguise consumed the message.
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> DisguiseWindowMessage;
  std::function<int(int show)> DisguiseShowCommand;
  std::function<void()> DisguiseNotify;

  // ---- Preferences and information dialogs ----
  std::function<void(int command)> ShowPreferencesDialog;
  std::function<void()> ShowAboutDialog;
  // Dialog 112; the answer 7 quits.
  std::function<int(int type)> ShowDisplayErrorDialog;
  std::function<void()> LoadDisplaySettings;
  std::function<void()> LoadMessageFontSetting;
  std::function<void(HWND loading_dialog)> DisplayPageProc;
  std::function<bool()> FullScreenModesEmpty;
  // The main settings page inside the loading dialog's tab area (null: none).
  std::function<HWND(HWND tab, LPARAM init)> CreateMainSettingsPage;
  std::function<void()> UpdateVolumeLevels;
  std::function<bool()> HWCursor;

  // ---- Battle ----
  std::function<void()> LoadBattleOptions;

  // ---- Widget and menu toolkits ----
  // 0 always (the list menus never consume a message).
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> CMenu_WindowMessage;
  std::function<void(const char* path)> CMenu_LoadFramePicture;
  std::function<void(int text_size)> CMenu_InitDefaultStyle;
  std::function<bool()> CMenu_NoneBlocking;

  // ---- Sound ----
  std::function<void()> DirectSound_Initialize;
  std::function<void()> DirectSound_Release;
  std::function<void(DWORD device)> CreateMusicWindow;
  std::function<void(bool pause)> PauseMusic;
  std::function<void(const char* name)> PlayOnce;

  // ---- Input ----
  std::function<bool()> InputExists;
  std::function<void()> DIApplication_Initialize;
  std::function<void(HWND)> DIApplication_SetMouseDevice;
  std::function<void(HWND)> DIApplication_SetKeyboardDevice;
  // identity: 16 bytes of a device instance or null; index: a controller
  // number or 0xFFFFFFFF. True when a pad was opened.
  std::function<bool(HWND, const BYTE* identity, DWORD index)> DIApplication_SetPadDevice;
  std::function<void(DWORD devices, bool acquire)> DIApplication_SetAcquire;
  std::function<void()> DIApplication_PollMouseButtons;
  std::function<void()> DIApplication_Uninitialize;
  // Non-zero when the raw input was taken.
  std::function<LRESULT(HWND, WPARAM, LPARAM)> DIApplication_RawInput;

  // ---- Mouse cursor ----
  std::function<void()> LoadCursorTable;
  std::function<void()> ReleaseCursor;
  std::function<void(int state, bool forced)> SetCursorVisibleState;
  // True when the current cursor record draws its own image (the system
  // cursor is hidden over the window).
  std::function<bool()> CursorHasImage;
  std::function<void(int x, int y)> SetCursorPosition;

  // ---- Online services ----
  std::function<int(HWND owner)> RunUpdateCheck;
  std::function<void(HWND owner, const char* path)> UploadDialog;
  // The address of the information page opened in the user's browser.
  std::function<std::string()> InformationPageAddress;
};

// The program's one set of shell services.
shell_services_t& ShellServices();

// Calls an entry when it is filled (an answer is not used).
template <class R, class... P, class... A>
void Call(const std::function<R(P...)>& f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}
// Calls an entry, or answers the neutral value when it is empty.
template <class R, class... P, class... A>
R CallOr(const std::function<R(P...)>& f, R neutral, A&&... args) {
  return f ? f(std::forward<A>(args)...) : neutral;
}
