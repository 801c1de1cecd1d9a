// The five volumes and five mutes the player sets, the playback levels
// derived from them (0 silent to 10,000 full; a device buffer's volume is
// always the level minus 10,000), and the controllers through which the
// volume page edits one category: a slider, a number field, a mute box and
// the unit label beside the field, kept in step with the setting and with
// the live sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/base/win_types.h"

class DSSound;

namespace ostrel::settings {

// The volume settings of subkey "main", named after their registry values;
// percentages 0..100 and mutes 0/1.
struct volume_values_t {
  std::int32_t MasterVolume = 100;
  std::int32_t SoundVolume = 95;
  std::int32_t MusicVolume = 35;
  std::int32_t VoiceVolume = 100;
  std::int32_t BackVolume = 100;
  std::int32_t MasterMute = 0;
  std::int32_t SoundMute = 0;
  std::int32_t MusicMute = 0;
  std::int32_t VoiceMute = 0;
  std::int32_t BackMute = 0;
};

// The program-wide volume settings: the record start-up hands over (the
// program's settings), else one of this file's own.
volume_values_t& VolumeValues();
void UseVolumeValues(volume_values_t* values);

// The level of a linear gain: 0 at or below about 0.00099 (and for a gain
// that is no number), 10,000 from 1 up, logarithmic between.
int GainToVolumeLevel(double gain);
// The level of one sound of a category played at `percent` of its volume
// (100 for the category level itself).
int GetMusicVolumeLevel(double percent);
int GetSoundVolumeLevel(double percent);
int GetVoiceVolumeLevel(double percent);
int GetBackVolumeLevel(double percent);
// Start-up: the four category levels at 100 percent, before any sound plays.
void UpdateVolumeLevels();
// Start-up: the sound playback asks these levels for its volume scopes.
void InstallVolumeLevelHooks();

// One category's controls on a page.
class volume_t {
 public:
  enum class notify_t { attached = 0, value_changed, mute_changed, reset_default, query_muted, query_level };
  using notify_fn_t = std::function<long(notify_t)>;

  volume_t(int slider_id, int edit_id, int mute_id, int label_id, std::int32_t* value, std::int32_t* mute,
           notify_fn_t notify);

  // Binds the controller to a new page window (its WM_INITDIALOG).
  void Attach(HWND page);
  // True when the message was this controller's (the page offers every
  // WM_HSCROLL and WM_COMMAND to its controllers in turn).
  bool OnHScroll(HWND control, int code);
  bool OnCommand(int id, int code);
  void ResetToDefault();
  void UpdateValueControls();
  void UpdateMuteControls();
  long Notify(notify_t code) { return notify_(code); }

  virtual void StartSample() {}
  virtual void StopSample() {}
  virtual void Apply() {}

  // Not deleted through the base: the controllers are the page's statics.
 protected:
  ~volume_t() = default;

 private:
  HWND page_ = nullptr;
  int slider_id_;
  HWND slider_ = nullptr;
  int edit_id_;
  HWND edit_ = nullptr;
  int mute_id_;
  HWND mute_box_ = nullptr;
  int label_id_;
  HWND label_ = nullptr;
  std::int32_t* value_;
  std::int32_t* mute_;
  notify_fn_t notify_;
};

// A plain controller (master and music: no sample to play).
class plain_volume_t final : public volume_t {
 public:
  using volume_t::volume_t;
};

// A controller of sound effects (category 1) or voices (category 2) that
// plays a looping sample while its thumb is dragged and re-levels the
// playing buffers of its category.
class se_volume_t final : public volume_t {
 public:
  se_volume_t(int slider_id, int edit_id, int mute_id, int label_id, std::int32_t* value, std::int32_t* mute,
              notify_fn_t notify, int category, std::string sample);
  ~se_volume_t();
  void StartSample() override;
  void StopSample() override;
  void Apply() override;
  bool Playing() const { return static_cast<bool>(sample_); }

 private:
  int category_;
  std::string sample_name_;
  std::shared_ptr<DSSound> sample_;
};

// The notify callbacks of the five categories. The master's reaches the four
// others through their controllers.
long MasterVolumeNotify(volume_t::notify_t code, volume_t& music, volume_t& sound, volume_t& voice, volume_t& back);
long MusicVolumeNotify(volume_t::notify_t code);
long SoundVolumeNotify(volume_t::notify_t code);
long VoiceVolumeNotify(volume_t::notify_t code);
long BackVolumeNotify(volume_t::notify_t code);

}  // namespace ostrel::settings
