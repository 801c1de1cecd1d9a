/*
 * Turns the stored percentages and mutes into playback levels from 0 to 10,000 and lets a settings
 * page change them while sound plays. A slider, field or mute message enters a controller, which
 * writes the setting through its pointers and tells its notify callback. The callback recomputes
 * the category's level in sound::volume_levels(), and Apply then reads that level back for the
 * playing buffers, so the callback has to come before Apply. The callbacks work on the record
 * VolumeValues() returns, so a controller's pointers must lead into that same record.
 */
#include "settings/volume.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/smart_ptr.h"
#include "core/sound/sound.h"
#include "core/sound/sound_services.h"
#include "host/audio/dsound.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/files/data_path.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Music.h"

namespace ostrel::settings {

namespace {

volume_values_t*& bound_volume_values() {
  static volume_values_t own;
  static volume_values_t* bound = &own;
  return bound;
}

// Stored values are not trusted: a percentage outside 0..100 counts as its
// nearest end, a mute as set when not 0.
double percent_of(std::int32_t v) { return std::clamp(v, 0, 100); }
bool muted(std::int32_t v) { return v != 0; }

// The gain of a category at `percent`, 0..1; 0 when muted or not a number.
double category_gain(double percent, std::int32_t volume, std::int32_t mute) {
  const volume_values_t& v = VolumeValues();
  if (muted(v.MasterMute) || muted(mute) || !std::isfinite(percent)) return 0.0;
  // The three percentages multiply to at most 1,000,000 when `percent` is at most 100: 100 percent
  // of a volume of 95 under a master of 100 gives 950,000 / 1,000,000 = 0.95. The clamp below is
  // for `percent`, which, unlike the two settings, comes in unbounded.
  const double gain = percent * percent_of(volume) * percent_of(v.MasterVolume) / 1000000.0;
  return std::clamp(gain, 0.0, 1.0);
}

// The controllers bound to a page set their controls only while it lives.
bool number_in(HWND page, int id, UINT* out) {
  BOOL ok = FALSE;
  *out = GetDlgItemInt(page, id, &ok, FALSE);
  return ok != FALSE;
}

}  // namespace

volume_values_t& VolumeValues() { return *bound_volume_values(); }

// Binds the caller's record without copying it, so it must outlive its use here. Null binds a
// fallback of this function's own, not the record bound at first, so values written to that one
// are not carried over.
void UseVolumeValues(volume_values_t* values) {
  static volume_values_t own;
  bound_volume_values() = values ? values : &own;
}

// Halving the gain takes about 1,000 off the level, as 3320 * log10(0.5) is about -999.4. A gain
// of 0.5 truncates to -999 and gives 9001, and 0.25 gives 8002. The clamp keeps very small gains
// from falling below level 0.
int GainToVolumeLevel(double gain) {
  if (!(gain > 0)) return 0;  // also a gain that is no number
  if (gain >= 1) return 10000;
  const double t = std::trunc(std::log10(gain) * 3320.0);
  return static_cast<int>(std::clamp(t, -10000.0, 0.0)) + 10000;
}

// Music is linear where the other categories go through GainToVolumeLevel: a gain of 0.5 gives
// 5000 here and 9001 there.
int GetMusicVolumeLevel(double percent) {
  const volume_values_t& v = VolumeValues();
  const double gain = category_gain(percent, v.MusicVolume, v.MusicMute);
  return std::clamp(static_cast<int>(std::trunc(gain * 10000.0)), 0, 10000);
}

int GetSoundVolumeLevel(double percent) {
  const volume_values_t& v = VolumeValues();
  return GainToVolumeLevel(category_gain(percent, v.SoundVolume, v.SoundMute));
}

int GetVoiceVolumeLevel(double percent) {
  const volume_values_t& v = VolumeValues();
  return GainToVolumeLevel(category_gain(percent, v.VoiceVolume, v.VoiceMute));
}

int GetBackVolumeLevel(double percent) {
  const volume_values_t& v = VolumeValues();
  return GainToVolumeLevel(category_gain(percent, v.BackVolume, v.BackMute));
}

void UpdateVolumeLevels() {
  sound::volume_levels_t& levels = sound::volume_levels();
  levels.music = GetMusicVolumeLevel(100);
  levels.se = GetSoundVolumeLevel(100);
  levels.voice = GetVoiceVolumeLevel(100);
  levels.back = GetBackVolumeLevel(100);
}

void InstallVolumeLevelHooks() {
  struct levels_t final : sound::volume_settings_t {
    // The settings:: prefix is needed: without it the name would find this member first and the
    // call would recurse without end.
    int GetSoundVolumeLevel(double percent) override { return settings::GetSoundVolumeLevel(percent); }
    int GetVoiceVolumeLevel(double percent) override { return settings::GetVoiceVolumeLevel(percent); }
  };
  sound::volume_settings_slot().install(std::make_shared<levels_t>());
}

// ---- volume_t ------------------------------------------------------------------------------

volume_t::volume_t(int slider_id, int edit_id, int mute_id, int label_id, std::int32_t* value, std::int32_t* mute,
                   notify_fn_t notify)
    : slider_id_(slider_id),
      edit_id_(edit_id),
      mute_id_(mute_id),
      label_id_(label_id),
      value_(value),
      mute_(mute),
      notify_(std::move(notify)) {}

void volume_t::Attach(HWND page) {
  page_ = page;
  slider_ = GetDlgItem(page, slider_id_);
  edit_ = GetDlgItem(page, edit_id_);
  mute_box_ = GetDlgItem(page, mute_id_);
  label_ = GetDlgItem(page, label_id_);
  // Only the end marks show.
  SendMessageA(slider_, TBM_SETTICFREQ, 1000, 0);
  SendMessageA(slider_, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
  SendMessageA(edit_, EM_LIMITTEXT, 5, 0);
  UpdateValueControls();
  UpdateMuteControls();
  notify_(notify_t::attached);
}

bool volume_t::OnHScroll(HWND control, int code) {
  // slider_ is null until Attach, so without the first test a null control would match a
  // controller that has no page.
  if (!control || control != slider_) return false;
  const int pos = std::clamp(static_cast<int>(SendMessageA(slider_, TBM_GETPOS, 0, 0)), 0, 100);
  if (pos != *value_) {
    *value_ = pos;
    notify_(notify_t::value_changed);
    UpdateValueControls();
  }
  if (code == static_cast<int>(TB_THUMBTRACK)) {
    StartSample();
  } else if (code == static_cast<int>(TB_THUMBPOSITION)) {
    StopSample();
  }
  return true;
}

bool volume_t::OnCommand(int id, int code) {
  // EN_UPDATE also arrives when UpdateValueControls writes the field. With a stored value in
  // 0..100 that nested call finds the same number and changes nothing, which ends the loop.
  if (id == edit_id_ && code == static_cast<int>(EN_UPDATE)) {
    UINT number = 0;
    if (number_in(page_, edit_id_, &number)) {
      const auto capped = static_cast<std::int32_t>(std::min<UINT>(number, 100));
      const bool changed = capped != *value_;
      if (changed) {
        *value_ = capped;
        notify_(notify_t::value_changed);
      }
      // A number above 100 shows as the 100 it was stored as.
      if (changed || number > 100) UpdateValueControls();
    } else {
      UpdateValueControls();
    }
    return true;
  }
  if (id == mute_id_ && code == static_cast<int>(BN_CLICKED)) {
    const std::int32_t state = IsDlgButtonChecked(page_, mute_id_) == BST_CHECKED ? 1 : 0;
    if (state != *mute_) {
      *mute_ = state;
      // value_changed goes first so that the levels are fresh when sound is adjusted to them. For
      // the master, mute_changed is what makes the four other controllers refresh their controls
      // and apply their levels.
      notify_(notify_t::value_changed);
      notify_(notify_t::mute_changed);
      UpdateMuteControls();
    }
    return true;
  }
  return false;
}

// A control is written only when it differs, so a field reading 05 for a stored 5 stays as typed
// and the caret is not disturbed. Apply runs even when no page is attached.
void volume_t::UpdateValueControls() {
  if (page_) {
    if (SendMessageA(slider_, TBM_GETPOS, 0, 0) != *value_) SendMessageA(slider_, TBM_SETPOS, TRUE, *value_);
    UINT shown = 0;
    if (!number_in(page_, edit_id_, &shown) || shown != static_cast<UINT>(*value_))
      SetDlgItemInt(page_, edit_id_, static_cast<UINT>(*value_), FALSE);
  }
  Apply();
}

void volume_t::UpdateMuteControls() {
  if (page_) {
    const bool checked = IsDlgButtonChecked(page_, mute_id_) == BST_CHECKED;
    if (checked != (*mute_ != 0)) CheckDlgButton(page_, mute_id_, *mute_ != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  // The callback is asked instead of *mute_ because the master's mute also counts for a category.
  // The mute box is left out of the disabling below, so a mute can be taken off again.
  const BOOL enable = notify_(notify_t::query_muted) == 0 ? TRUE : FALSE;
  if (page_) {
    EnableWindow(slider_, enable);
    EnableWindow(edit_, enable);
    EnableWindow(label_, enable);
  }
  Apply();
}

// The callback writes the defaults into the VolumeValues() record, and the two updates read them
// back through value_ and mute_. reset_default leaves the level as it was, so value_changed has to
// follow it.
void volume_t::ResetToDefault() {
  StopSample();
  notify_(notify_t::reset_default);
  notify_(notify_t::value_changed);
  notify_(notify_t::mute_changed);
  UpdateValueControls();
  UpdateMuteControls();
}

// ---- se_volume_t ---------------------------------------------------------------------------

se_volume_t::se_volume_t(int slider_id, int edit_id, int mute_id, int label_id, std::int32_t* value,
                         std::int32_t* mute, notify_fn_t notify, int category, std::string sample)
    : volume_t(slider_id, edit_id, mute_id, label_id, value, mute, std::move(notify)),
      category_(category),
      sample_name_(std::move(sample)) {}

se_volume_t::~se_volume_t() = default;

// A sample already held is kept, so the repeated messages of one drag do not start a second loop.
// Without a sound device, a sample name or a buffer that can be made, this comes down to Apply.
void se_volume_t::StartSample() {
  if (!sample_ && g_DirectSound && !sample_name_.empty()) {
    const char* path = DataPathA(g_PathTableA, category_ == 2 ? 11 : 9, sample_name_.c_str());
    DSSound* sound = nullptr;
    if (path && SUCCEEDED(DirectSound::CreateWaveBuffer(path, &sound, DSBCAPS_CTRLVOLUME, 0, 1.0f)) && sound) {
      sample_.reset(sound, smart_ptr::t_releaser_t<DSSound>());
      sound->m_category = static_cast<DWORD>(category_);
      sound->m_relativeLevel = 100;
      sound->Play(true);
    }
  }
  Apply();
}

void se_volume_t::StopSample() {
  sample_.reset();  // the last reference stops it
  Apply();
}

void se_volume_t::Apply() {
  const long level = Notify(notify_t::query_level);
  if (!g_DirectSound) return;
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  for (DSSound* buffer : g_DirectSound->m_buffers) {
    if (!buffer || buffer->m_category != static_cast<DWORD>(category_)) continue;
    // 64 bits: a relative level is a stored DWORD and may be anything.
    const std::int64_t volume = static_cast<std::int64_t>(level) * buffer->m_relativeLevel / 100 - 10000;
    // Level 9001 with a relative level of 50 gives 9001 * 50 / 100 = 4500, less 10000 = -5500;
    // with 100 it gives -999. The clamp keeps the result in the range DirectSound accepts.
    const LONG v = static_cast<LONG>(std::clamp<std::int64_t>(volume, -10000, 0));
    if (v != buffer->m_volume) buffer->SetVolume(v);
  }
}

// ---- The notify callbacks --------------------------------------------------------------------

namespace {

// `level` refers into the shared playback levels, so value_changed updates what playback sees. A
// mute needs no case of its own there, as `compute` already returns 0 for a muted category.
long category_notify(volume_t::notify_t code, std::int32_t& volume, std::int32_t& mute, std::int32_t default_volume,
                     int& level, int (*compute)(double)) {
  const volume_values_t& v = VolumeValues();
  switch (code) {
    case volume_t::notify_t::value_changed: level = compute(100); return 0;
    case volume_t::notify_t::reset_default:
      volume = default_volume;
      mute = 0;
      return 0;
    case volume_t::notify_t::query_muted: return muted(v.MasterMute) || muted(mute) ? 1 : 0;
    case volume_t::notify_t::query_level: return level;
    default: return 0;
  }
}

}  // namespace

// The master has no level: its percentage takes effect through the value_changed of the four
// categories. Its mute goes through their UpdateMuteControls, because their sliders and fields are
// enabled by the master's mute too.
long MasterVolumeNotify(volume_t::notify_t code, volume_t& music, volume_t& sound, volume_t& voice, volume_t& back) {
  volume_values_t& v = VolumeValues();
  switch (code) {
    case volume_t::notify_t::value_changed:
      for (volume_t* c : {&music, &sound, &voice, &back}) c->Notify(volume_t::notify_t::value_changed);
      return 0;
    case volume_t::notify_t::mute_changed:
      for (volume_t* c : {&music, &sound, &voice, &back}) c->UpdateMuteControls();
      return 0;
    case volume_t::notify_t::reset_default:
      v.MasterVolume = 100;
      v.MasterMute = 0;
      return 0;
    case volume_t::notify_t::query_muted: return muted(v.MasterMute) ? 1 : 0;
    default: return 0;
  }
}

long MusicVolumeNotify(volume_t::notify_t code) {
  volume_values_t& v = VolumeValues();
  int& level = sound::volume_levels().music;
  const long r = category_notify(code, v.MusicVolume, v.MusicMute, 35, level, &GetMusicVolumeLevel);
  // `level` is a reference and already holds the new value here. Music is sent its level from this
  // callback because its plain controller has an empty Apply.
  if (code == volume_t::notify_t::value_changed && g_musicWindow)
    SendMessageA(g_musicWindow, WM_MUSIC_LEVEL, static_cast<WPARAM>(level), 0);
  return r;
}

long SoundVolumeNotify(volume_t::notify_t code) {
  volume_values_t& v = VolumeValues();
  return category_notify(code, v.SoundVolume, v.SoundMute, 95, sound::volume_levels().se, &GetSoundVolumeLevel);
}

long VoiceVolumeNotify(volume_t::notify_t code) {
  volume_values_t& v = VolumeValues();
  return category_notify(code, v.VoiceVolume, v.VoiceMute, 100, sound::volume_levels().voice, &GetVoiceVolumeLevel);
}

long BackVolumeNotify(volume_t::notify_t code) {
  volume_values_t& v = VolumeValues();
  return category_notify(code, v.BackVolume, v.BackMute, 100, sound::volume_levels().back, &GetBackVolumeLevel);
}

}  // namespace ostrel::settings
