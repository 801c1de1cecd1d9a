// The software mixer under load: 64 looping buffers (stereo and mono, at the
// output rate and at half of it) whose volume and pan change every block,
// mixed for 60 s of audio in the audio device's block size as fast as
// possible. Prints the CPU time as a fraction of the audio's duration.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "base/smart_ptr.h"
#include "host/audio/dsound.h"
#include "host/audio/mixer.h"
#include "host/base/headless.h"

#include "bench/short_run.h"

int main(int argc, char** argv) {
  host::set_headless(true);  // no device pulls the mixer: this program does
  com_ptr<IDirectSound8> ds;
  if (DirectSoundCreate8(nullptr, &ds, nullptr) != DS_OK) return 1;

  constexpr int kVoices = 64;
  std::vector<com_ptr<IDirectSoundBuffer8>> voices;
  for (int v = 0; v < kVoices; ++v) {
    const WORD channels = v % 2 ? 1 : 2;
    const DWORD rate = v % 4 == 3 ? 22050 : 44100;
    WAVEFORMATEX f{WAVE_FORMAT_PCM, channels, rate, rate * 2u * channels, static_cast<WORD>(2 * channels), 16, 0};
    const DWORD frames = rate + static_cast<DWORD>(v) * 97;  // about a second, each a little different
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY,
                      frames * f.nBlockAlign, 0, &f, {}};
    com_ptr<IDirectSoundBuffer8> b;
    if (ds->CreateSoundBuffer(&desc, &b, nullptr) != DS_OK) return 1;
    void* p = nullptr;
    DWORD n = 0;
    b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    auto* s = static_cast<std::int16_t*>(p);
    for (DWORD i = 0; i < n / 2; ++i)
      s[i] = static_cast<std::int16_t>(3000 * std::sin(0.01 * (v + 1) * static_cast<double>(i)));
    b->Unlock(p, n, nullptr, 0);
    b->Play(0, 0, DSBPLAY_LOOPING);
    voices.push_back(std::move(b));
  }

  constexpr std::size_t kBlock = 1024;
  const double seconds = bench::ShortRun(argc, argv) ? 0.1 : 60.0;
  const std::size_t blocks = static_cast<std::size_t>(seconds * host::audio::output_rate / kBlock);
  std::vector<std::int16_t> out(kBlock * 2);
  long long checksum = 0;
  const std::clock_t start = std::clock();
  for (std::size_t k = 0; k < blocks; ++k) {
    for (int v = 0; v < kVoices; ++v) {
      const long phase = static_cast<long>((k * 7 + static_cast<std::size_t>(v) * 13) % 2000);
      voices[static_cast<std::size_t>(v)]->SetVolume(-static_cast<LONG>(phase));
      voices[static_cast<std::size_t>(v)]->SetPan(static_cast<LONG>(phase * 10 - 10000));
    }
    host::audio::pull(out.data(), kBlock);
    checksum += out[k % out.size()];
  }
  const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  for (auto& b : voices) b->Stop();
  voices.clear();
  host::audio::pull(out.data(), 1);
  ds = nullptr;

  const double audio = static_cast<double>(blocks * kBlock) / host::audio::output_rate;
  std::printf("voices=%d audio_seconds=%.2f cpu_seconds=%.4f checksum=%lld\n", kVoices, audio, cpu, checksum);
  std::printf("realtime_fraction=%.5f\n", cpu / seconds);
  return 0;
}
