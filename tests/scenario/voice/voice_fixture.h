// A sound device with voice files written into the data folder, the mixer
// pulled by hand, and the listed buffers at hand.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "platform/sound/DirectSound.h"
#include "tests/platform/sound/sound_fixture.h"

namespace voice_test {

class VoiceDevice : public sound_test::SoundDevice {
 protected:
  void SetUp() override {
    SoundDevice::SetUp();
    ostrel::sound::volume_levels() = {};
  }
  void TearDown() override {
    ostrel::sound::volume_levels() = {};
    SoundDevice::TearDown();
  }

  // A voice (or sound) file of `frames` samples at 44.1 kHz.
  void Write(const std::string& relative, int frames = 4410) {
    sound_test::WriteAll(Data() + relative,
                         sound_test::WavBytes(std::vector<std::int16_t>(static_cast<std::size_t>(frames), 1000)));
  }
  static std::vector<DSSound*> Listed() {
    std::lock_guard<std::recursive_mutex> hold(SoundLock());
    return {g_DirectSound->m_buffers.begin(), g_DirectSound->m_buffers.end()};
  }
  static DSSound* Named(const std::string& name) {
    for (DSSound* s : Listed())
      if (s->GetName() && name == s->GetName()) return s;
    return nullptr;
  }
  static bool Playing(DSSound* s) {
    DWORD status = 0;
    return s && SUCCEEDED(s->Buffer()->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
  }
};

}  // namespace voice_test
