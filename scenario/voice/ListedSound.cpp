/*
 * Guards a counted buffer reference against the buffer being destroyed elsewhere: pointer and
 * serial are checked against the device's list, under the sound lock, before the reference is
 * handed out or given back. A pointer that fails the check is detached, since releasing it would
 * touch freed memory. Get is the gate that Playing, StopAndReset and Destroy go through.
 */
#include "scenario/voice/ListedSound.h"

#include <mutex>

#include "platform/sound/DirectSound.h"

namespace Script {

ListedSound::ListedSound(ListedSound&& other) noexcept
    : sound_(std::move(other.sound_)), serial_(std::exchange(other.serial_, 0)) {}

ListedSound& ListedSound::operator=(ListedSound&& other) noexcept {
  if (this != &other) {
    // Reset checks the list before it releases the old buffer; a plain pointer assignment would
    // skip that check.
    Reset();
    sound_ = std::move(other.sound_);
    serial_ = std::exchange(other.serial_, 0);
  }
  return *this;
}

ListedSound::~ListedSound() { Reset(); }

ListedSound ListedSound::Attach(DSSound* sound) {
  ListedSound held;
  held.sound_ = com_ptr<DSSound>::attach(sound);
  held.serial_ = sound ? sound->m_serial : 0;
  return held;
}

DSSound* ListedSound::Get() {
  if (!sound_) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  if (DirectSound::IsListed(sound_.get(), false, serial_)) return sound_.get();
  sound_.detach();  // destroyed elsewhere: nothing left to give back
  serial_ = 0;
  return nullptr;
}

DSSound* ListedSound::Playing() {
  DSSound* sound = Get();
  DWORD status = 0;
  if (!sound || !sound->Buffer() || FAILED(sound->Buffer()->GetStatus(&status))) return nullptr;
  return (status & DSBSTATUS_PLAYING) ? sound : nullptr;
}

void ListedSound::Reset() {
  if (!sound_) return;
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  if (!DirectSound::IsListed(sound_.get(), false, serial_)) sound_.detach();
  sound_.reset();
  serial_ = 0;
}

void ListedSound::StopAndReset() {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  if (DSSound* sound = Get()) sound->Stop();
  Reset();
}

void ListedSound::Destroy() {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  if (DSSound* sound = Get()) sound->Destroy();
  // Destroy has freed the buffer whatever its count, so the reference is dropped without a
  // release.
  sound_.detach();
  serial_ = 0;
}

}  // namespace Script
