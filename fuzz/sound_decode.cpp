// Sound files from outside (archives, loose files): every kind the loader
// tells apart (WAV, Ogg Vorbis, MP3 with or without ID3 tags) must refuse
// damaged or cut-off data without reading outside it, and a decoded sound must
// be exactly the size it reports, in a format the mixer plays. The first byte
// chooses a limit and a gain, so the padded and scaled paths run too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_roots.h"
#include "platform/files/local_memory.h"
#include "platform/sound/DirectSound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  const DWORD limit = (mode & 3) == 1 ? 4096u : (mode & 3) == 2 ? 7u : 0u;
  const float gain = mode & 4 ? 1.5f : 1.0f;

  WAVEFORMATEX format{};
  void* pcm = nullptr;
  const DWORD bytes = DirectSound::DecodeSound("fuzz", data, static_cast<DWORD>(size), &format, &pcm, limit, gain);
  if (bytes == 0) {
    if (pcm != nullptr) __builtin_trap();
    return 0;
  }
  if (pcm == nullptr || (limit && bytes != limit)) __builtin_trap();
  if (format.wFormatTag != WAVE_FORMAT_PCM || (format.nChannels != 1 && format.nChannels != 2) ||
      (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) ||
      format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8)
    __builtin_trap();
  // Every reported byte is there (the sanitizer sees a short block).
  volatile std::uint8_t sink = static_cast<const std::uint8_t*>(pcm)[bytes - 1];
  (void)sink;
  LocalFree(pcm);

  // The size alone, as the music stream asks for it.
  WAVEFORMATEX only{};
  DirectSound::DecodeSound("fuzz", data, static_cast<DWORD>(size), &only, nullptr, limit, 1.0f);
  return 0;
}
