// The DirectSound device over the software mixer.
#include "host/audio/dsound.h"

#include <atomic>

#include "host/audio/mixer.h"
#include "host/audio/mixer_buffer.h"

namespace host::audio {
namespace {

// The one output device has a fixed identity of its own.
constexpr DSGUID kOutputGuid{0x736f6c6d, 0x6172, 0x6368, {0x61, 0x75, 0x64, 0x69, 0x6f, 0x30, 0x30, 0x31}};

// The block size must agree with the channels and bits (2 * 16 / 8 = 4), because the mixer steps
// through frames by values derived from all three.
bool valid_pcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels != 1 && f.nChannels != 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return false;
  return f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

class sound_device final : public IDirectSound8 {
 public:
  // The result of opening the output is not looked at, so creating a device succeeds without one.
  sound_device() { open_output(); }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer8** out, void* outer) override {
    if (!desc || !out || outer) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // The primary buffer ignores the caller's format and size. It gets zero bytes, so it holds no
    // frames to mix.
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      WAVEFORMATEX primary{WAVE_FORMAT_PCM, 2, output_rate, output_rate * 4, 4, 16, 0};
      *out = new mixer_buffer(primary, 0, desc->dwFlags, true);
      return DS_OK;
    }
    if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!valid_pcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
    // The size need not be a whole number of frames; the buffer counts just the complete ones.
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    *out = new mixer_buffer(*desc->lpwfxFormat, desc->dwBufferBytes, desc->dwFlags, false);
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND, DWORD level) override {
    return level >= DSSCL_NORMAL && level <= 3 ? DS_OK : DSERR_INVALIDPARAM;
  }

 private:
  ~sound_device() = default;  // the output stays open until close_output
  std::atomic<ULONG> refs_{1};
};

}  // namespace
}  // namespace host::audio

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  // A callback that returns false ends the listing, which still counts as success.
  if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
  // The output is opened first so that the test below can find a device before any sound device
  // was created.
  host::audio::open_output();
  if (host::audio::output_open()) {
    // The callback takes a writable pointer, so it gets a copy of the constant.
    DSGUID guid = host::audio::kOutputGuid;
    callback(&guid, host::audio::output_name(), host::audio::output_driver(), context);
  }
  return DS_OK;
}

HRESULT DirectSoundCreate8(const DSGUID*, IDirectSound8** out, void* outer) {
  if (!out || outer) return DSERR_INVALIDPARAM;
  *out = new host::audio::sound_device();
  return DS_OK;
}
