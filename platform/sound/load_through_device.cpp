/*
 * Lets a sound file load only while the device exists; otherwise the caller gets E_FAIL and a
 * nulled *data.
 */
#include "platform/sound/load_through_device.h"

#include "platform/sound/DirectSound.h"

namespace ostrel::sound {

LONG load_through_device(const char* path, WAVEFORMATEX* format, void** data, float gain) {
  if (!g_DirectSound) {
    if (data) *data = nullptr;
    return E_FAIL;
  }
  return static_cast<LONG>(DirectSound::LoadSound(path, format, data, 0, gain));
}

}  // namespace ostrel::sound
