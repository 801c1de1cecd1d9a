// The page "ボイス": each voiced character and the male and female groups
// on or off, a volume per character through a slider pop-up that plays the
// character's sample while it is dragged, and the option that stops the
// voice when the message moves on. Every change is stored at once, the
// option when the page goes.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/registry_store.h"
#include "base/smart_ptr.h"
#include "core/sound/sound.h"
#include "host/audio/dsound.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/attenuation.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/voice/Voice.h"
#include "settings/pages/page_kit.h"
#include "settings/pages/pages.h"

namespace ostrel::settings {

namespace voice_page_parts {

using namespace page_kit;

// A row's volume button has the id kFirstVolumeButton + row, so row 3 has 1103. Other controls on
// this page must stay out of the range that the rows take up.
constexpr int kMaleBox = 1307, kFemaleBox = 1308, kVoiceSkipBox = 1309, kResetButton = 1310, kFirstVolumeButton = 1100;
constexpr int kPopupSlider = 1244, kPopupField = 1245;

// The rows the page shows: the table up to its end row.
int row_count() {
  int n = 0;
  while (n < Script::kVoiceRowCount && Script::VoiceCharacterTable[n].dialogControl != 0) ++n;
  return n;
}

// The check boxes' captions, by control.
const char* caption_of(int control) {
  switch (control) {
    case 1191: return "その他（男性）";
    case 1071: return "ヴェリンダ";
    case 1072: return "ヴィデヴ";
    case 1192: return "その他（女性）";
    default: return "";
  }
}

// Succeeds only for a value of exactly the size of a DWORD. On failure the output is no volume, so
// callers must look at the result; some of them want nothing else, to learn whether the row has
// ever been stored.
bool read_row(int row, DWORD& value) {
  value = 0;
  DWORD size = 0;
  return RegReadDword("voice", Script::VoiceCharacterTable[row].registryName, &value, sizeof value, &size) &&
         size == sizeof value;
}

// A missing value or one of the wrong size counts as on, so a group is silent only after an
// explicit 0.
bool group_on(const char* name) {
  DWORD value = 1;
  DWORD size = 0;
  if (!RegReadDword("voice", name, &value, sizeof value, &size) || size != sizeof value) return true;
  return value != 0;
}

// A stored volume is the low 16 bits as a signed number, kept in 0..100.
int volume_of(DWORD value) { return std::clamp(static_cast<int>(static_cast<std::int16_t>(value & 0xFFFF)), 0, 100); }

// Stores the setting held in memory, volume and flags together, so the state has to be changed
// before this is called.
void write_row(int row) {
  RegWriteDword("voice", Script::VoiceCharacterTable[row].registryName,
                Script::GetVoiceCharacterState()[static_cast<size_t>(row)].setting);
}

// The pop-up's record.
struct popup_t {
  // The record lives on the stack of VoicePageProc while the modal pop-up runs. The pop-up changes
  // only the volume; the on state passes through untouched, to be handed back with the new volume.
  HWND page = nullptr;
  int row = 0;
  bool on = true;
  int volume = 100;
};

// The pop-up's playing sample: one reference, released when the slider is let go.
std::shared_ptr<DSSound>& popup_sample() {
  static std::shared_ptr<DSSound> sample;
  return sample;
}

// A non-empty recorded name for the row wins. Otherwise a row marked "*" has no sample, and the
// remaining rows share a fixed one.
std::string VoiceSampleName(int row) {
  const auto& recorded = Script::GetVoiceSettingsTable();
  if (auto it = recorded.find(row); it != recorded.end() && !it->second.empty()) return it->second;
  const char* own = Script::VoiceCharacterTable[row].groupMark;
  if (own && std::string(own) == "*") return {};
  return "Ms00022";
}

void start_popup_sample(int row) {
  // Dragging sends a stream of messages, so a sample that is already there is left to play on
  // instead of starting again with each one.
  if (popup_sample() || !g_DirectSound) return;
  const std::string name = VoiceSampleName(row);
  if (name.empty()) return;
  const char* path = DataPathA(g_PathTableA, 11, name.c_str());
  const sound::volume_levels_t& levels = sound::volume_levels();
  const float gain = Script::MessageValues().VoicePower ? levels.voice_power_gain : 1.0f;
  DSSound* sound = nullptr;
  // DSBCAPS_CTRLVOLUME is needed for the SetVolume calls of level_popup_sample. If the buffer
  // cannot be made, nothing is kept and the next drag message tries again.
  if (path && SUCCEEDED(DirectSound::CreateWaveBuffer(path, &sound, DSBCAPS_CTRLVOLUME, 0, gain)) && sound) {
    // The pointer takes over the reference that came with the new buffer and gives it back through
    // the releaser, not through delete.
    popup_sample().reset(sound, smart_ptr::t_releaser_t<DSSound>());
    sound->Play(true);
  }
}

void level_popup_sample(int volume) {
  DSSound* sound = popup_sample().get();
  if (!sound) return;
  // DirectSound measures volume in hundredths of a decibel, from -10000 for silence to 0 for full.
  // A voice level of 7000 thus becomes -3000. At 100 the character plays at just that level; at 50
  // it is scaled by 0.5.
  LONG a = sound::volume_levels().voice - 10000;
  if (volume < 100) a = ostrel::sound::attenuation_to_scale(a, volume / 100.0);
  sound->SetVolume(a);
}

// Single place that changes the pop-up's volume: it limits the value to 0..100 and brings record,
// slider and field into line.
void popup_position(HWND popup, popup_t& p, int position, bool from_field) {
  p.volume = std::clamp(position, 0, 100);
  SendDlgItemMessageA(popup, kPopupSlider, TBM_SETPOS, TRUE, p.volume);
  BOOL ok = FALSE;
  const UINT shown = GetDlgItemInt(popup, kPopupField, &ok, FALSE);
  // Typed text that already reads as the volume stays alone, so the caret does not jump: "007"
  // remains, while "150" is replaced by 100. The test also ends the echo: SetDlgItemInt raises
  // EN_UPDATE, which comes back here with from_field set, finds the same number and writes
  // nothing.
  if (!from_field || !ok || shown != static_cast<UINT>(p.volume))
    SetDlgItemInt(popup, kPopupField, static_cast<UINT>(p.volume), FALSE);
}


// Brings a row's box and button up to date from the registry, not from the state in memory, so a
// change must be written first to be seen here. Of the two group flags, the one that matches the
// row's group decides whether its controls are enabled.
void LoadVoiceSetting(HWND page, int row, bool male, bool female) {
  const Script::VoiceCharacterRow& r = Script::VoiceCharacterTable[row];
  DWORD value = 100;
  const bool stored = read_row(row, value);
  // read_row has set the value to 0 on failure, so the default has to be put back.
  if (!stored) value = 100;
  char text[32];
  std::snprintf(text, sizeof text, "%d %%", volume_of(value));
  const int button = kFirstVolumeButton + row;
  SetDlgItemTextA(page, button, text);
  // A row marked hiddenUntilHeard shows its name once a value for it is stored. Until then it
  // reads "？？？", with both controls disabled.
  if (stored || !r.hiddenUntilHeard) {
    const bool group = r.female ? female : male;
    const bool on = (value & Script::kVoiceSpeakerOff) == 0;
    SetDlgItemTextA(page, r.dialogControl, cp(caption_of(r.dialogControl)).c_str());
    enable(page, r.dialogControl, group);
    // The volume can be changed only while both the group and the character are on; the box itself
    // needs just the group, so that the character can be switched back on.
    enable(page, button, group && on);
    check(page, r.dialogControl, on);
  } else {
    SetDlgItemTextA(page, r.dialogControl, cp("？？？").c_str());
    enable(page, r.dialogControl, false);
    enable(page, button, false);
    check(page, r.dialogControl, true);
  }
}

void RegisterVoicePage() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.caption = cp("ボイス");
  // Each character's box with its volume button beside it, under its group's box.
  auto add_row = [&](int row) {
    const int box = Script::VoiceCharacterTable[row].dialogControl;
    t.controls.push_back(control(box, control_kind_t::check, caption_of(box)));
    // The empty caption is filled by LoadVoiceSetting with the volume, for example "80 %".
    host::ui::control_template_t button = control(kFirstVolumeButton + row, control_kind_t::button, "");
    button.beside_previous = true;
    t.controls.push_back(button);
  };
  t.controls.push_back(control(kMaleBox, control_kind_t::check, "男性"));
  for (int row = 0; row < row_count(); ++row)
    if (!Script::VoiceCharacterTable[row].female) add_row(row);
  t.controls.push_back(control(kFemaleBox, control_kind_t::check, "女性"));
  for (int row = 0; row < row_count(); ++row)
    if (Script::VoiceCharacterTable[row].female) add_row(row);
  for (int id : {1000, 1001}) {
    host::ui::control_template_t c = hidden(control(id, control_kind_t::check, ""));
    c.enabled = false;
    t.controls.push_back(c);
  }
  t.controls.push_back(control(kVoiceSkipBox, control_kind_t::check, "メッセージを進めるとき、音声を止める"));
  t.controls.push_back(control(kResetButton, control_kind_t::button, "このページを初期設定に戻す"));
  host::ui::register_dialog_template(kVoicePage, std::move(t));

  // The volume pop-up is registered along with its page, so it is ready before a volume button can
  // ask for it. Its caption is a fallback for the character's name.
  host::ui::dialog_template_t popup;
  popup.caption = cp("音量");
  popup.width = 400;
  popup.height = 160;
  popup.controls.push_back(control(kPopupSlider, control_kind_t::trackbar, ""));
  popup.controls.push_back(control(kPopupField, control_kind_t::edit, ""));
  popup.controls.push_back(control(0, control_kind_t::text, "%"));
  host::ui::control_template_t ok = control(IDOK, control_kind_t::button, "OK");
  ok.default_button = true;
  popup.controls.push_back(ok);
  host::ui::register_dialog_template(kVolumePopup, std::move(popup));
}

INT_PTR VoicePageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  auto& states = Script::GetVoiceCharacterState();
  switch (message) {
    case WM_INITDIALOG: {
      EnableDialogTheme(page);
      check(page, kVoiceSkipBox, Script::MessageValues().VoiceSkip != 0);
      check(page, kMaleBox, group_on("male"));
      check(page, kFemaleBox, group_on("female"));
      for (int row = 0; row < row_count(); ++row) {
        const int box = Script::VoiceCharacterTable[row].dialogControl;
        const std::string name = caption_of(box);
        SubclassControl(GetDlgItem(page, box), cp((name + "の音声をON/OFFします。").c_str()).c_str());
        SubclassControl(GetDlgItem(page, kFirstVolumeButton + row), cp((name + "の音量を調整します。").c_str()).c_str());
        LoadVoiceSetting(page, row, true, true);
      }
      add_tips(page, {{kMaleBox, "男性陣全ての音声をON/OFFします。"},
                      {kFemaleBox, "女性陣全ての音声をON/OFFします。"},
                      {kVoiceSkipBox, "シナリオパートで次のメッセージへ進めるときに、\r\n再生中の音声を止め、次の音声を聞き取りやすくします。"},
                      {kResetButton, ""}});
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // A click on a group box stores both groups, then goes through the rows of the clicked group
      // only.
      if (id == kMaleBox || id == kFemaleBox) {
        const bool male = checked(page, kMaleBox);
        const bool female = checked(page, kFemaleBox);
        RegWriteDwordIfChanged("voice", "male", male ? 1 : 0, 1);
        RegWriteDwordIfChanged("voice", "female", female ? 1 : 0, 1);
        const bool clicked_female = id == kFemaleBox;
        for (int row = 0; row < row_count(); ++row) {
          if ((Script::VoiceCharacterTable[row].female != 0) != clicked_female) continue;
          std::uint32_t& setting = states[static_cast<size_t>(row)].setting;
          const bool on = clicked_female ? female : male;
          // Only the group flag changes. The character's own off flag survives, so switching the
          // group on again brings back the earlier choice for each character.
          if (on) {
            setting &= ~Script::kVoiceGroupOff;
          } else {
            setting |= Script::kVoiceGroupOff;
          }
          DWORD stored = 0;
          // Writes only rows that already have a stored value. Creating one here would make
          // LoadVoiceSetting reveal characters that are still hidden.
          if (read_row(row, stored)) write_row(row);
          LoadVoiceSetting(page, row, male, female);
        }
        return TRUE;
      }
      for (int row = 0; row < row_count(); ++row) {
        const Script::VoiceCharacterRow& r = Script::VoiceCharacterTable[row];
        std::uint32_t& setting = states[static_cast<size_t>(row)].setting;
        if (id == r.dialogControl) {
          if (checked(page, id)) {
            setting &= ~Script::kVoiceSpeakerOff;
          } else {
            setting |= Script::kVoiceSpeakerOff;
          }
          // Written before the reload, because LoadVoiceSetting reads the value back from the
          // registry.
          write_row(row);
          LoadVoiceSetting(page, row, true, true);
          return TRUE;
        }
        if (id == kFirstVolumeButton + row) {
          popup_t p;
          p.page = page;
          p.row = row;
          p.on = (setting & Script::kVoiceSpeakerOff) == 0;
          p.volume = volume_of(setting);
          // Only OK returns 1. Cancel, closing and a pop-up that could not be created leave the
          // setting as it was, since the dragging changed nothing but the local record.
          if (DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kVolumePopup), page, &VolumeSliderProc,
                              reinterpret_cast<LPARAM>(&p)) == 1) {
            Script::SetVoiceCharacterSetting(r.dialogControl, p.volume, p.on);
            write_row(row);
            LoadVoiceSetting(page, row, true, true);
          }
          return TRUE;
        }
      }
      if (id == kResetButton && HIWORD(wparam) == BN_CLICKED && ask_reset(page)) {
        // The option is held both in the message values and in the sound levels; the two must
        // change together, here and in WM_DESTROY.
        Script::MessageValues().VoiceSkip = 0;
        sound::volume_levels().voice_skip = false;
        check(page, kVoiceSkipBox, false);
        // With the value gone and the box cleared, WM_DESTROY finds nothing to write, so the reset
        // does not leave a stored 0 behind.
        forget({"VoiceSkip"});
        RegRemoveValue(HKEY_CURRENT_USER, "voice", "male");
        RegRemoveValue(HKEY_CURRENT_USER, "voice", "female");
        check(page, kMaleBox, true);
        check(page, kFemaleBox, true);
        for (int row = 0; row < row_count(); ++row) {
          Script::SetVoiceCharacterSetting(Script::VoiceCharacterTable[row].dialogControl, 100, true);
          DWORD stored = 0;
          // As at a group click, rows without a stored value get none, and hidden characters stay
          // hidden.
          if (read_row(row, stored)) write_row(row);
          LoadVoiceSetting(page, row, true, true);
        }
      }
      return TRUE;
    }
    case WM_DESTROY: {
      // The page's controls still exist during its WM_DESTROY, so the box can be read at this
      // point.
      const std::int32_t skip = checked(page, kVoiceSkipBox) ? 1 : 0;
      Script::MessageValues().VoiceSkip = skip;
      sound::volume_levels().voice_skip = skip != 0;
      // A 0 is written only over an existing value; with the box never ticked, the registry gets
      // no entry.
      if (skip == 1 || RegValueExists("main", "VoiceSkip")) RegWriteDword("main", "VoiceSkip", static_cast<DWORD>(skip));
      return TRUE;
    }
    default: return FALSE;
  }
}

INT_PTR VolumeSliderProc(HWND popup, UINT message, WPARAM wparam, LPARAM lparam) {
  // Shared by the messages of the one open pop-up. It is null before WM_INITDIALOG and after
  // WM_DESTROY, hence the checks in the handlers.
  static popup_t* record = nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      record = reinterpret_cast<popup_t*>(lparam);
      if (!record) return TRUE;
      SendDlgItemMessageA(popup, kPopupSlider, TBM_SETTICFREQ, 10, 0);
      // Set before the position, which a trackbar keeps within its range.
      SendDlgItemMessageA(popup, kPopupSlider, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
      SendDlgItemMessageA(popup, kPopupField, EM_LIMITTEXT, 3, 0);
      popup_position(popup, *record, record->volume, false);
      // The caption is the row's check box; the pop-up sits where it was opened.
      char caption[128] = {};
      const int box = Script::VoiceCharacterTable[record->row].dialogControl;
      std::string tip = cp("音声の音量を調整します。");
      // The box's text is CP932 already and is used as it is; only the added ending goes through
      // cp. With no box or an empty caption, the general tip and the registered title remain.
      if (GetDlgItem(record->page, box) && GetDlgItemTextA(record->page, box, caption, sizeof caption) > 0) {
        SetWindowTextA(popup, caption);
        tip = std::string(caption) + cp("の音量を調整します。");
      }
      SubclassControl(GetDlgItem(popup, kPopupSlider), tip.c_str());
      SubclassControl(GetDlgItem(popup, kPopupField), tip.c_str());
      return TRUE;
    }
    case WM_HSCROLL: {
      if (!record) return TRUE;
      const int code = LOWORD(wparam);
      // The position is asked of the slider because only the thumb codes carry it in the message;
      // keys and clicks on the track arrive here too.
      popup_position(popup, *record, static_cast<int>(SendDlgItemMessageA(popup, kPopupSlider, TBM_GETPOS, 0, 0)),
                     false);
      if (code == static_cast<int>(TB_THUMBPOSITION)) {
        popup_sample().reset();  // the last reference stops it
      } else {
        // Only dragging starts the sample. Other codes, including the one that ends the movement
        // after the thumb is let go, merely adjust a sample that is there, and without one
        // level_popup_sample does nothing.
        if (code == static_cast<int>(TB_THUMBTRACK)) start_popup_sample(record->row);
        level_popup_sample(record->volume);
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kPopupField:
          if (record && HIWORD(wparam) == EN_UPDATE) {
            BOOL ok = FALSE;
            const UINT typed = GetDlgItemInt(popup, kPopupField, &ok, FALSE);
            // An empty field does not read as a number, so the last volume stays and the field may
            // be cleared for typing. The limit is applied while the number is unsigned, before the
            // cast to int.
            if (ok) popup_position(popup, *record, static_cast<int>(std::min<UINT>(typed, 100)), true);
          }
          return TRUE;
        case IDOK: EndDialog(popup, 1); return TRUE;
        case IDCANCEL: EndDialog(popup, 0); return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE: EndDialog(popup, 0); return TRUE;
    case WM_DESTROY:
      // Releases a sample that is still held if the pop-up goes in the middle of a drag. The
      // record is dropped as well, since it belongs to the caller's stack.
      popup_sample().reset();
      record = nullptr;
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace voice_page_parts

void LoadVoiceSetting(HWND a, int b, bool c, bool d) { voice_page_parts::LoadVoiceSetting(a, b, c, d); }
void RegisterVoicePage() { voice_page_parts::RegisterVoicePage(); }
std::string VoiceSampleName(int a) { return voice_page_parts::VoiceSampleName(a); }
INT_PTR VoicePageProc(HWND a, UINT b, WPARAM c, LPARAM d) { return voice_page_parts::VoicePageProc(a, b, c, d); }
INT_PTR VolumeSliderProc(HWND a, UINT b, WPARAM c, LPARAM d) { return voice_page_parts::VolumeSliderProc(a, b, c, d); }

}  // namespace ostrel::settings
