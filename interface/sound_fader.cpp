#include "interface/sound_fader.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <utility>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/main_window.h"
#include "host/win/win.h"
#include "platform/sound/DirectSound.h"
#include "scenario/voice/ListedSound.h"

namespace ostrel::Interface {

namespace {

constexpr UINT fader_period_ms = 100;
constexpr double fader_step = 0.1;

// The buffers are held as listed sounds: a device restart (or the device's
// end before the release at exit) destroys them whatever holds them, and a
// buffer that is gone is then forgotten, never released.
struct fader_t {
  std::list<std::vector<Script::ListedSound>> batches;
  UINT_PTR timer = 0;
  bool alive = true;

  void kill_timer() {
    if (timer != 0) KillTimer(nullptr, timer);
    timer = 0;
  }
};

fader_t& fader() {
  static fader_t f;
  static const bool registered = (on_restore([] {
                                    f.kill_timer();
                                    f.batches.clear();
                                    f.alive = true;
                                  }),
                                  true);
  (void)registered;
  return f;
}

}  // namespace

double fader_gain(std::int32_t volume) {
  if (volume <= -10000) return 0.0;
  if (volume >= 0) return 1.0;
  return std::clamp(std::pow(10.0, volume / 100.0 / 33.2), 0.0, 1.0);
}

std::int32_t fader_volume(double gain) {
  if (gain >= 1.0) return 0;
  // log10 of 0 is minus infinity and of a NaN a NaN: the saturating
  // conversion and the clamp make both silence's -10,000 or 0.
  return std::clamp(saturate_to_int32(3320.0000000000005 * std::log10(gain)), -10000, 0);
}

std::vector<Script::ListedSound> listed_sounds(std::vector<std::shared_ptr<DSSound>>&& played) {
  std::vector<Script::ListedSound> listed;
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  for (const std::shared_ptr<DSSound>& sound : played) {
    if (!sound || !DirectSound::IsListed(sound.get(), false, sound->m_serial)) continue;
    sound->AddRef();
    listed.push_back(Script::ListedSound::Attach(sound.get()));
  }
  played.clear();  // each drops the reference it held; the listed sounds keep their own
  return listed;
}

bool fade_out_sounds(std::vector<Script::ListedSound>& batch) {
  fader_t& f = fader();
  if (!f.alive || QuittingFlag) return false;
  if (batch.empty()) return true;
  f.batches.push_back(std::move(batch));
  batch.clear();
  if (f.timer == 0) f.timer = SetTimer(nullptr, 0, fader_period_ms, &sound_fader_tick);
  return true;
}

void sound_fader_tick(HWND, UINT, UINT_PTR, DWORD) {
  fader_t& f = fader();
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  for (auto batch = f.batches.begin(); batch != f.batches.end();) {
    for (auto it = batch->begin(); it != batch->end();) {
      DSSound* sound = it->Playing();
      bool keep = sound != nullptr;
      if (keep) {
        const LONG volume = sound->m_volume;
        const double gain = fader_gain(volume) - fader_step;
        // No gain left, or none that reads as a number: the sound stops.
        if (!(gain > 0.0)) {
          sound->Stop();
          keep = false;
        } else if (const std::int32_t lowered = fader_volume(gain); lowered != volume) {
          sound->SetVolume(lowered);
        }
      }
      if (keep) {
        ++it;
      } else {
        it->Reset();
        it = batch->erase(it);
      }
    }
    batch = batch->empty() ? f.batches.erase(batch) : std::next(batch);
  }
  if (f.batches.empty()) f.kill_timer();
}

void release_sound_fader() {
  fader_t& f = fader();
  f.alive = false;
  f.kill_timer();
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  f.batches.clear();
}

bool sound_fader_alive() { return fader().alive; }
UINT_PTR sound_fader_timer() { return fader().timer; }

std::size_t sound_fader_buffers() {
  std::size_t n = 0;
  for (const auto& batch : fader().batches) n += batch.size();
  return n;
}

}  // namespace ostrel::Interface
