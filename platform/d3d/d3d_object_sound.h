// The seam through which X-file objects reach the sound device for their
// sound-effect events, until the sound device and buffers exist in this
// layer. An empty entry makes no buffer and plays nothing, so the events stay
// silent; the sound layer fills both entries when it comes.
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
