// How X-file objects reach the sound device for their sound-effect events.
// The entries start on the sound device; a test replaces them with recording
// doubles. An empty entry makes no buffer and plays nothing.
#pragma once

#include <functional>
#include <memory>

struct D3DObjectSoundHooks {
  // DirectSound::CreateWaveBuffer: a one-shot buffer of the sound file
  // (flags 0x80, volume 1.0), or null.
  std::function<std::shared_ptr<void>(const char* path)> CreateWaveBuffer;
  // IDirectSoundBuffer::Play(0, 0, 0): plays the buffer once from its start.
  std::function<void(void* buffer)> Play;
};
D3DObjectSoundHooks& D3DObjectSound();
