// One DirectSound buffer of the software mixer (private to host/audio).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/audio/dsound.h"

namespace host::audio {

class mixer_buffer final : public IDirectSoundBuffer8 {
 public:
  mixer_buffer(const WAVEFORMATEX& format, DWORD bytes, DWORD flags, bool primary);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCurrentPosition(DWORD* play_cursor, DWORD* write_cursor) override;
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) override;
  HRESULT GetVolume(LONG* volume) override;
  HRESULT GetPan(LONG* pan) override;
  HRESULT GetFrequency(DWORD* frequency) override;
  HRESULT GetStatus(DWORD* status) override;
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetFormat(const WAVEFORMATEX* format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;

  // Adds the next `frames` output frames of this buffer into `acc`
  // (interleaved stereo floats) and advances the cursor. Called by the mixer
  // under its lock, only while the buffer plays.
  void mix_into(float* acc, std::size_t frames);
  bool playing() const { return playing_; }
  // The mean absolute sample around the play cursor (see play_level).
  double level_around_cursor(double window);

 private:
  ~mixer_buffer() = default;
  void update_gains();
  template <int Bits, int Channels>
  void mix_typed(float* acc, std::size_t frames);

  std::atomic<ULONG> refs_{1};
  std::vector<std::uint8_t> data_;
  WAVEFORMATEX format_{};
  DWORD flags_ = 0;
  bool primary_ = false;
  std::uint32_t frames_ = 0;  // whole frames in the buffer

  // Guarded by the mixer's lock.
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  std::uint64_t position_ = 0;  // frames, 32.32 fixed point
  float gain_left_ = 1.0f;
  float gain_right_ = 1.0f;
};

}  // namespace host::audio
