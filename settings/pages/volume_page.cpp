// The page "サウンド": one row per sound category, through the volume
// controllers; the voice amplification and the reset. Changes sound at
// once; the settings are stored when the page goes.
#include <memory>

#include "base/registry_store.h"
#include "core/sound/sound.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/sound/DirectSound.h"
#include "scenario/state/MessageSettings.h"
#include "settings/pages/page_kit.h"
#include "settings/pages/pages.h"
#include "settings/volume.h"

namespace ostrel::settings {

namespace volume_page_parts {

using namespace page_kit;

constexpr int kVoicePowerBox = 1247, kResetButton = 1248, kSeparator = 1386;

// A caption id of 0 marks the master row; RegisterVolumePage puts the separator after it.
struct row_t {
  int caption, mute, slider, edit, label;
  const char* name;
};
// VolumePageProc hides the background voices by index 4, so that row has to stay there. The
// controllers_t constructor repeats these ids in the order slider, edit, mute, label; a changed
// number must be changed in both places.
constexpr row_t kRows[] = {{0, 1231, 1232, 1233, 1234, "マスター"},
                           {1385, 1235, 1236, 1237, 1238, "音楽"},
                           {1384, 1239, 1240, 1241, 1242, "効果音"},
                           {1383, 1243, 1244, 1245, 1246, "音声"},
                           {1382, 1250, 1252, 1254, 1256, "バックボイス"}};

// The five controllers, made on the first message and kept; made again
// when the volume record they point into was bound anew.
struct controllers_t {
  // The master's callback captures this, so the object must stay at one address: controllers()
  // keeps it on the heap and replaces it instead of moving it.
  explicit controllers_t(volume_values_t& v)
      : bound(&v),
        master(1232, 1233, 1231, 1234, &v.MasterVolume, &v.MasterMute,
               [this](volume_t::notify_t code) { return MasterVolumeNotify(code, music, sound, voice, back); }),
        music(1236, 1237, 1235, 1238, &v.MusicVolume, &v.MusicMute, &MusicVolumeNotify),
        sound(1240, 1241, 1239, 1242, &v.SoundVolume, &v.SoundMute, &SoundVolumeNotify, 1, "se076"),
        voice(1244, 1245, 1243, 1246, &v.VoiceVolume, &v.VoiceMute, &VoiceVolumeNotify, 2, "Ms00022"),
        back(1252, 1254, 1250, 1256, &v.BackVolume, &v.BackMute,
             [](volume_t::notify_t code) {
               // The result is held back so that the mute flag is copied after BackVolumeNotify
               // has run.
               const long r = BackVolumeNotify(code);
               // No background voice starts while they are muted.
               sound::volume_levels().back_mute = VolumeValues().BackMute != 0;
               return r;
             },
             2, "") {}
  volume_values_t* bound;
  plain_volume_t master;
  plain_volume_t music;
  se_volume_t sound;
  se_volume_t voice;
  se_volume_t back;
  // These point to the object's own members; a copy would still point into the old object.
  volume_t* in_order[5] = {&master, &music, &sound, &voice, &back};
};

// The reference lasts until a later call rebuilds the set, so VolumePageProc fetches it afresh at
// each message.
controllers_t& controllers() {
  static std::unique_ptr<controllers_t> c;
  if (!c || c->bound != &VolumeValues()) c = std::make_unique<controllers_t>(VolumeValues());
  return *c;
}

// Looked up once per run: a file added or removed later goes unnoticed until the next start. A
// null path counts as absent.
bool back_voices_present() {
  static const bool present = [] {
    const char* path = DataPathA(g_PathTableA, 0, "backvoice.pak");
    return path && FileExists(path, nullptr, nullptr);
  }();
  return present;
}

// DirectSound volumes run from -10000, silence, up to 0, full volume, in hundredths of a decibel,
// hence the shift: a level of 10000 gives 0, and 8000 gives -2000, or 20 dB down. Switching the
// amplification off plays the sample too, at gain 1.0, so both states can be compared.
void play_power_sample(bool on) {
  const char* path = DataPathA(g_PathTableA, 11, "Ms00022");
  if (g_DirectSound && path)
    DirectSound::PlayOnce(path, sound::volume_levels().voice - 10000, 0,
                          on ? sound::volume_levels().voice_power_gain : 1.0f);
}

// The flag lives twice: store_all writes the number in MessageValues and the page shows it when it
// opens, while volume_levels holds the sound side's copy. Both must change together.
void set_voice_power(bool on) {
  Script::MessageValues().VoicePower = on ? 1 : 0;
  sound::volume_levels().voice_power = on;
}

// The values in memory are reset as well as the stored ones: closing the page runs store_all,
// which writes from memory, so forgetting the names alone would bring the old volumes back.
void reset(HWND page) {
  PageValues().MusicDevice = 1;
  for (volume_t* c : controllers().in_order) c->ResetToDefault();
  set_voice_power(false);
  sound::volume_levels().voice_power_gain = 2.0f;
  if (IsWindowEnabled(GetDlgItem(page, kVoicePowerBox))) check(page, kVoicePowerBox, false);
  forget({"MusicDevice", "MasterVolume", "SoundVolume", "MusicVolume", "VoiceVolume", "BackVolume", "MasterMute",
          "SoundMute", "MusicMute", "VoiceMute", "BackMute", "VoicePower"});
}

// The controllers point into this same record, so what they set is what gets written. A name added
// here belongs in the list in reset as well.
void store_all() {
  const volume_values_t& v = VolumeValues();
  store("MasterVolume", v.MasterVolume, 100);
  store("SoundVolume", v.SoundVolume, 95);
  store("MusicVolume", v.MusicVolume, 35);
  store("VoiceVolume", v.VoiceVolume, 100);
  store("BackVolume", v.BackVolume, 100);
  store("MasterMute", v.MasterMute, 0);
  store("SoundMute", v.SoundMute, 0);
  store("MusicMute", v.MusicMute, 0);
  store("VoiceMute", v.VoiceMute, 0);
  store("BackMute", v.BackMute, 0);
  store("VoicePower", Script::MessageValues().VoicePower, 0);
}


void RegisterVolumePage() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.caption = cp("サウンド");
  t.controls.push_back(control(0, control_kind_t::group, "ボリューム"));
  for (const row_t& r : kRows) {
    t.controls.push_back(control(r.caption, control_kind_t::text, r.name));
    // One row: the slider, its number, the unit and the mute box.
    t.controls.push_back(page_kit::row_start(control(r.slider, control_kind_t::trackbar, ""), 240));
    t.controls.push_back(page_kit::beside(control(r.edit, control_kind_t::edit, ""), 64));
    t.controls.push_back(page_kit::beside(control(r.label, control_kind_t::text, "％")));
    t.controls.push_back(page_kit::beside(control(r.mute, control_kind_t::check, "ミュート")));
    if (r.caption == 0) t.controls.push_back(control(kSeparator, control_kind_t::group, ""));
  }
  t.controls.push_back(control(kVoicePowerBox, control_kind_t::check, "音声を大きくする"));
  t.controls.push_back(control(kResetButton, control_kind_t::button, "このページを初期設定に戻す"));
  host::ui::register_dialog_template(kVolumePage, std::move(t));
}

INT_PTR VolumePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  controllers_t& c = controllers();
  switch (message) {
    case WM_INITDIALOG:
      EnableDialogTheme(page);
      // The master comes last because its callback works through the other four, which then have
      // their page already. The casts give the list one element type, since the members are of two
      // classes.
      for (volume_t* v : {static_cast<volume_t*>(&c.back), static_cast<volume_t*>(&c.voice),
                          static_cast<volume_t*>(&c.sound), static_cast<volume_t*>(&c.music),
                          static_cast<volume_t*>(&c.master)})
        v->Attach(page);
      check(page, kVoicePowerBox, Script::MessageValues().VoicePower != 0);
      // The hidden row's controller stays attached, and store_all still writes its values.
      if (!back_voices_present()) {
        // The layout is the drawing's: the row only goes out of sight.
        for (int id : {kRows[4].caption, kRows[4].mute, kRows[4].slider, kRows[4].edit, kRows[4].label})
          show(page, id, false);
      }
      add_tips(page, {{1232, "全体の音量を調整します。"},
                      {1236, "音楽の音量を調整します。"},
                      {1240, "効果音の音量を調整します。"},
                      {1244, "音声の音量を調整します。"},
                      {1252, "バックボイスの音量を調整します。"},
                      {1233, "全体の音量を調整します。"},
                      {1237, "音楽の音量を調整します。"},
                      {1241, "効果音の音量を調整します。"},
                      {1245, "音声の音量を調整します。"},
                      {1254, "バックボイスの音量を調整します。"},
                      {1231, "音を鳴らさないようにします。"},
                      {1235, "音楽を鳴らさないようにします。"},
                      {1239, "効果音を鳴らさないようにします。"},
                      {1243, "音声を鳴らさないようにします。"},
                      {1250, "バックボイスを鳴らさないようにします。"},
                      {1247, "音声の音量を増幅します。"},
                      {1248, ""}});
      return TRUE;
    case WM_HSCROLL:
      if (lparam)
        for (volume_t* v : c.in_order)
          if (v->OnHScroll(reinterpret_cast<HWND>(lparam), LOWORD(wparam))) break;
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      // A control's notification carries its window handle in lparam; a menu or accelerator
      // command has zero there. The first controller that claims the id ends the handling.
      if (lparam)
        for (volume_t* v : c.in_order)
          if (v->OnCommand(id, code)) return TRUE;
      if (id == kVoicePowerBox) {
        set_voice_power(checked(page, kVoicePowerBox));
        play_power_sample(checked(page, kVoicePowerBox));
      } else if (id == kResetButton && code == static_cast<int>(BN_CLICKED) && ask_reset(page)) {
        reset(page);
      }
      return TRUE;
    }
    case WM_DESTROY:
      // The three se_volume_t controllers are the ones with a sample, which must not play on after
      // the page has gone.
      c.back.StopSample();
      c.voice.StopSample();
      c.sound.StopSample();
      store_all();
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace volume_page_parts

// The qualified name is needed: a plain call would find this function again and recurse.
void RegisterVolumePage() { volume_page_parts::RegisterVolumePage(); }
INT_PTR VolumePageProc(HWND a, UINT b, WPARAM c, LPARAM d) { return volume_page_parts::VolumePageProc(a, b, c, d); }

}  // namespace ostrel::settings
