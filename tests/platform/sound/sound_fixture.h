// Sound fixtures made by the tests: WAV files written here, Ogg Vorbis and MP3
// encodings of the test tone (encoded now when the encoders are installed,
// else the committed copies of fixtures/, made by fixtures/make.sh), a sound
// device on a headless message layer with a manual clock, and a hand-pulled
// mixer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/main_window.h"
#include "host/audio/mixer.h"
#include "host/fs/fs.h"
#include "platform/sound/DirectSound.h"
#include "tests/host/win/win_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_roots.h"

namespace sound_test {

inline void PutLE(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A canonical 44-byte-header WAV file of 16-bit samples (or 8-bit bytes).
inline std::string WavBytes(const std::vector<std::int16_t>& samples, int channels = 1, std::uint32_t rate = 44100,
                            int bits = 16) {
  std::string data;
  for (std::int16_t s : samples) {
    if (bits == 8) {
      data.push_back(static_cast<char>(static_cast<std::uint8_t>(s)));
    } else {
      PutLE(data, static_cast<std::uint16_t>(s), 2);
    }
  }
  const std::uint32_t align = static_cast<std::uint32_t>(channels * bits / 8);
  std::string out = "RIFF";
  PutLE(out, 36 + static_cast<std::uint32_t>(data.size()), 4);
  out += "WAVEfmt ";
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);
  PutLE(out, static_cast<std::uint32_t>(channels), 2);
  PutLE(out, rate, 4);
  PutLE(out, rate * align, 4);
  PutLE(out, align, 2);
  PutLE(out, static_cast<std::uint32_t>(bits), 2);
  out += "data";
  PutLE(out, static_cast<std::uint32_t>(data.size()), 4);
  return out + data;
}

// The test tone: 0.5 s of a 441 Hz sine, amplitude 8000, 44.1 kHz mono.
inline std::vector<std::int16_t> Tone() {
  std::vector<std::int16_t> out(22050);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::int16_t>(8000 * std::sin(2 * 3.141592653589793 * 441 * double(i) / 44100));
  return out;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  host::fs::create_folders(host::fs::parent_path(path));
  std::ofstream(path, std::ios::binary) << bytes;
  host::fs::clear_path_cache();  // written behind the program's back
}

// The tone encoded as "ogg" or "mp3".
inline std::string EncodedTone(const std::string& kind, const std::string& work_folder) {
  const std::string wav = work_folder + "tone.wav";
  const std::string out = work_folder + "tone." + kind;
  WriteAll(wav, WavBytes(Tone()));
  const std::string command =
      kind == "ogg" ? "command -v oggenc >/dev/null 2>&1 && oggenc -Q -q 2 -o '" + out + "' '" + wav + "'"
                    : "command -v lame >/dev/null 2>&1 && lame --quiet -b 64 '" + wav + "' '" + out + "'";
  if (std::system(command.c_str()) == 0) {
    std::string bytes = ReadAll(out);
    if (!bytes.empty()) return bytes;
  }
  return ReadAll(std::string(test_support::source_dir) + "/tests/platform/sound/fixtures/tone." + kind);
}

// Root-mean-square of 16-bit little-endian samples.
inline double Rms(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  double sum = 0;
  const std::size_t n = bytes / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const auto s = static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    sum += double(s) * s;
  }
  return n ? std::sqrt(sum / double(n)) : 0;
}

inline std::vector<std::int16_t> Pull(std::size_t frames) {
  std::vector<std::int16_t> out(frames * 2);
  host::audio::pull(out.data(), frames);
  return out;
}

// Temp roots, a headless message layer with a manual clock, a main window and
// the sound device on it.
class SoundDevice : public win_test::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    g_MainWindow = main;
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
    ASSERT_TRUE(g_DirectSound);
  }
  void TearDown() override {
    DirectSound::Shutdown();
    Pull(1);
    g_MainWindow = nullptr;
    WinTest::TearDown();
  }

  // Moves the manual clock on and runs the timers that came due.
  void Advance(std::uint64_t ms) {
    host::win::headless::advance_ms(ms);
    drain();
  }

  std::string Data() const { return roots_.root(host::fs::folder_t::data); }
  // The program path of a file of the data folder.
  static std::string Exe(const std::string& relative) {
    return host::fs::folder_program_path(host::fs::folder_t::data) + relative;
  }

  test_support::temp_roots_t roots_;
};

}  // namespace sound_test
