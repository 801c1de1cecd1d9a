// A sound-file load that happens only while the sound device exists.
#pragma once

#include "host/audio/dsound.h"
#include "host/base/win_types.h"

namespace ostrel::sound {

// DirectSound::LoadSound of the whole file when the device exists (its byte
// count); otherwise *data becomes null (when given) and the result is E_FAIL.
LONG load_through_device(const char* path, WAVEFORMATEX* format, void** data, float gain);

}  // namespace ostrel::sound
