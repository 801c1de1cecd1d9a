// Sound files to PCM: WAV with limits and gains, Ogg Vorbis and MP3 of the
// test tone, the ID3 and kind rules, and damaged files that must give no
// sound and a log line.
#include <cstring>

#include "platform/files/local_memory.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/log_capture.h"

namespace sound_test {
namespace {

class LoadSoundTest : public ::testing::Test {
 protected:
  // Decodes bytes as a file of that name would be; the PCM in `pcm`.
  DWORD Decode(const std::string& bytes, WAVEFORMATEX& format, std::string& pcm, DWORD limit = 0,
               float gain = 1.0f) {
    void* data = nullptr;
    const DWORD n = DirectSound::DecodeSound("test", reinterpret_cast<const BYTE*>(bytes.data()),
                                             static_cast<DWORD>(bytes.size()), &format, &data, limit, gain);
    pcm.assign(static_cast<const char*>(data ? data : ""), data ? n : 0);
    if (data) LocalFree(data);
    return n;
  }
  test_support::temp_roots_t roots_;
};

std::vector<std::int16_t> Samples(const std::string& pcm) {
  std::vector<std::int16_t> out(pcm.size() / 2);
  std::memcpy(out.data(), pcm.data(), out.size() * 2);
  return out;
}

TEST_F(LoadSoundTest, WavGivesItsSamplesPaddedOrCutToTheLimit) {
  const std::string wav = WavBytes({1, 2, 3, 4}, 2, 22050);
  WAVEFORMATEX f{};
  std::string pcm;
  EXPECT_EQ(Decode(wav, f, pcm), 8u);
  EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
  EXPECT_EQ(Samples(pcm), (std::vector<std::int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(Decode(wav, f, pcm, 12), 12u);
  EXPECT_EQ(Samples(pcm), (std::vector<std::int16_t>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(Decode(wav, f, pcm, 4), 4u);
  EXPECT_EQ(Samples(pcm), (std::vector<std::int16_t>{1, 2}));
}

TEST_F(LoadSoundTest, GainScalesAndClampsSamples) {
  WAVEFORMATEX f{};
  std::string pcm;
  Decode(WavBytes({1000, -1001, 30000, -30000}), f, pcm, 0, 2.0f);
  EXPECT_EQ(Samples(pcm), (std::vector<std::int16_t>{2000, -2002, 32767, -32768}));
  Decode(WavBytes({128, 200, 10, 255}, 1, 8000, 8), f, pcm, 0, 2.0f);
  EXPECT_EQ(pcm, std::string("\x80\xFF\x00\xFF", 4));
  Decode(WavBytes({101}), f, pcm, 0, 0.5f);
  EXPECT_EQ(Samples(pcm), (std::vector<std::int16_t>{50}));  // truncated toward zero
}

TEST_F(LoadSoundTest, TheSizeAloneReadsOnlyTheHeader) {
  // The samples are not there at all: only the header is read for the size.
  std::string wav = WavBytes(std::vector<std::int16_t>(1000, 7));
  wav.resize(44);
  WriteAll(roots_.root(host::fs::folder_t::data) + "music/bgm01a.wav", wav);
  const std::string path = host::fs::folder_program_path(host::fs::folder_t::data) + "music\\bgm01a.wav";
  WAVEFORMATEX f{};
  EXPECT_EQ(DirectSound::LoadSound(path.c_str(), nullptr, nullptr, 0, 1.0f), 2000u);
  EXPECT_EQ(DirectSound::LoadSound(path.c_str(), &f, nullptr, 0, 1.0f), 2000u);
  EXPECT_EQ(f.nSamplesPerSec, 44100u);
  void* data = nullptr;
  test_support::log_capture_t log;
  EXPECT_EQ(DirectSound::LoadSound(path.c_str(), &f, &data, 0, 1.0f), 0u);  // the whole sound is not there
  EXPECT_EQ(data, nullptr);
  EXPECT_NE(log.text().find("dslib:WAV Error("), std::string::npos) << log.text();
}

TEST_F(LoadSoundTest, OggAndMp3DecodeTheTone) {
  const struct {
    const char* kind;
    long slack;  // frames the codec may add or drop
  } cases[] = {{"ogg", 0}, {"mp3", 2304}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string bytes = EncodedTone(c.kind, roots_.base());
    ASSERT_FALSE(bytes.empty());
    WAVEFORMATEX f{};
    std::string pcm;
    const DWORD n = Decode(bytes, f, pcm);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_NEAR(static_cast<long>(n / 2), 22050, c.slack);
    EXPECT_NEAR(Rms(pcm.data(), pcm.size()), 8000 / std::sqrt(2.0), 600);
    // A limit gives exactly that many bytes.
    EXPECT_EQ(Decode(bytes, f, pcm, 1000), 1000u);
    EXPECT_EQ(pcm.size(), 1000u);
  }
}

TEST_F(LoadSoundTest, AnId3TagIsSkippedUnlessItRunsPastTheFile) {
  const std::string mp3 = EncodedTone("mp3", roots_.base());
  std::string tag = std::string("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
  WAVEFORMATEX f{};
  std::string pcm;
  EXPECT_GT(Decode(tag + mp3, f, pcm), 40000u);
  // A trailing ID3v1 tag is no audio either.
  EXPECT_GT(Decode(mp3 + "TAG" + std::string(125, 'x'), f, pcm), 40000u);
  // A tag longer than the file: the whole file is taken as WAV, which it is not.
  tag[9] = 0x7F;
  test_support::log_capture_t log;
  EXPECT_EQ(Decode(tag + mp3.substr(0, 40), f, pcm), 0u);
  EXPECT_NE(log.text().find("dslib:WAV Error(test): not PCM."), std::string::npos) << log.text();
}

// Bytes after an MP3's last whole frame (stray bytes, or a frame cut off)
// are dropped with a line; every whole frame plays.
TEST_F(LoadSoundTest, AnMp3PlaysEveryWholeFrameBeforeATrailingPart) {
  const std::string mp3 = EncodedTone("mp3", roots_.base());
  WAVEFORMATEX f{};
  std::string whole;
  const DWORD all = Decode(mp3, f, whole);
  ASSERT_GT(all, 40000u);
  const std::string half = mp3.substr(0, mp3.size() / 2 + 37);
  const struct {
    const char* name;
    std::string bytes;
    bool every_frame;
  } cases[] = {{"three bytes after the last frame", mp3 + std::string("\xFF\xFB\x90", 3), true},
               {"cut in a frame", half, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    std::string pcm;
    const DWORD n = Decode(c.bytes, f, pcm);
    if (c.every_frame) {
      EXPECT_EQ(n, all);
      EXPECT_EQ(pcm, whole);
    } else {
      EXPECT_GT(n, all / 3);
      EXPECT_LT(n, all);
      EXPECT_EQ(pcm, whole.substr(0, n)) << "the same frames as in the whole file";
    }
    EXPECT_NE(log.text().find("dslib:ACM Warning(test): the last "), std::string::npos) << log.text();
  }
}

TEST_F(LoadSoundTest, DamagedFilesGiveNoSoundAndALogLine) {
  const std::string ogg = EncodedTone("ogg", roots_.base());
  const std::string mp3 = EncodedTone("mp3", roots_.base());
  std::string wav = WavBytes({1, 2, 3, 4});
  std::string adpcm = wav;
  adpcm[20] = 2;
  std::string wide = wav;
  wide[34] = 24;
  std::string garbled_ogg = ogg;
  for (std::size_t i = 40; i < garbled_ogg.size(); i += 7) garbled_ogg[i] = static_cast<char>(garbled_ogg[i] ^ 0x5A);
  const struct {
    const char* name;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"short header", wav.substr(0, 30), "dslib:WAV Error(test)"},
      {"no samples", WavBytes({}), "dslib:WAV Error(test): the sound holds no samples."},
      {"cut samples", wav.substr(0, 48), "dslib:WAV Error(test)"},
      {"not PCM", adpcm, "dslib:WAV Error(test): not PCM."},
      {"24-bit", wide, "dslib:WAV Error(test)"},
      {"ogg header only", ogg.substr(0, 60), "dslib:Ogg/Vorbis Error(test)"},
      {"ogg cut in half", ogg.substr(0, ogg.size() / 2), "dslib:Ogg/Vorbis Error(test)"},
      {"ogg garbled", garbled_ogg, "dslib:Ogg/Vorbis Error(test)"},
      {"mp3 sync only", std::string("\xFF\xFB\x90\x00", 4) + std::string(20, '\0'), "dslib:ACM Error(test)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    WAVEFORMATEX f{};
    std::string pcm;
    EXPECT_EQ(Decode(c.bytes, f, pcm), 0u);
    EXPECT_TRUE(pcm.empty());
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
  }
}

}  // namespace
}  // namespace sound_test
