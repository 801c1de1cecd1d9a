// The software mixer driven by hand, frame by frame: volume in hundredths of
// a decibel, the pan law, looping, the play cursor, rates and lifetimes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/audio/dsound.h"
#include "host/audio/mixer.h"

namespace {

// The mixer is pulled through a free function that takes no device, so a buffer left playing would
// sound in the next test as well. Make therefore records each buffer in made_, and TearDown stops
// and releases what is still listed there.
class Mixer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK); }
  void TearDown() override {
    // Each listed buffer is released once here, so a test that gives up a reference itself must
    // first take the buffer out of made_.
    for (IDirectSoundBuffer8* b : made_) {
      b->Stop();
      b->Release();
    }
    pull(1);  // lets the mixer drop what it held
    ds_->Release();
  }

  // A 16-bit buffer holding `samples` (interleaved when stereo).
  IDirectSoundBuffer8* Make(const std::vector<std::int16_t>& samples, int channels = 1, DWORD rate = 44100,
                            DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY) {
    // The byte rate and block size are derived from the 16-bit sample: stereo at 44100 gives
    // 176400 bytes a second and blocks of 4. A block size that disagrees with the channels is
    // refused, as the bad formats below show.
    WAVEFORMATEX f{WAVE_FORMAT_PCM, static_cast<WORD>(channels), rate, rate * 2 * channels,
                   static_cast<WORD>(2 * channels), 16, 0};
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = static_cast<DWORD>(samples.size() * 2);
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer8* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    void* p1 = nullptr;
    DWORD n1 = 0;
    // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored and n1 returns the whole size. A
    // lock from offset 0 cannot wrap, so no second part is asked for.
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memcpy(p1, samples.data(), n1);
    b->Unlock(p1, n1, nullptr, 0);
    made_.push_back(b);
    return b;
  }

  // Returns interleaved stereo whatever the buffers hold: frame i has its left sample at i * 2 and
  // its right one at i * 2 + 1.
  static std::vector<std::int16_t> pull(std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2);
    host::audio::pull(out.data(), frames);
    return out;
  }

  IDirectSound8* ds_ = nullptr;
  std::vector<IDirectSoundBuffer8*> made_;
};

TEST_F(Mixer, VolumeIsHundredthsOfADecibel) {
  const struct {
    LONG volume;
    // The gain is 10^(volume / 2000): -600 gives 10^-0.3 = 0.5012, so 10000 becomes 5012.
    int expected;
  } cases[] = {{0, 10000}, {-600, 5012}, {-2000, 1000}, {-4000, 100}, {-10000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    IDirectSoundBuffer8* b = Make(std::vector<std::int16_t>(64, 10000));
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const auto out = pull(4);
    EXPECT_NEAR(out[0], c.expected, 1);
    EXPECT_NEAR(out[1], c.expected, 1);
    // Without the stop, the next case would hear this buffer added to its own.
    b->Stop();
  }
}

TEST_F(Mixer, PanLowersTheFarChannelOnly) {
  const struct {
    LONG pan;
    int left;
    // A negative pan lowers the right channel and a positive one the left, by the same law as the
    // volume: -2000 is a tenth, so right falls to 1000. Either end silences the far channel.
    int right;
  } cases[] = {{0, 10000, 10000}, {-2000, 10000, 1000}, {2000, 1000, 10000}, {10000, 0, 10000}, {-10000, 10000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pan);
    IDirectSoundBuffer8* b = Make(std::vector<std::int16_t>(64, 10000));
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    b->Play(0, 0, 0);
    const auto out = pull(1);
    EXPECT_NEAR(out[0], c.left, 1);
    EXPECT_NEAR(out[1], c.right, 1);
    b->Stop();
  }
}

TEST_F(Mixer, LoopingWrapsAndOneShotStopsAtItsEnd) {
  IDirectSoundBuffer8* loop = Make({100, 200, 300, 400});
  loop->Play(0, 0, DSBPLAY_LOOPING);
  auto out = pull(10);
  const int looped[] = {100, 200, 300, 400, 100, 200, 300, 400, 100, 200};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i * 2], looped[i]) << i;
  DWORD status = 0;
  loop->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  loop->Stop();

  IDirectSoundBuffer8* once = Make({100, 200, 300, 400});
  once->Play(0, 0, 0);
  out = pull(6);
  const int played[] = {100, 200, 300, 400, 0, 0};
  // The looping part reads the left channel and this one the right, so together they show that a
  // mono buffer reaches both.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i * 2 + 1], played[i]) << i;
  once->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  // Starts at a value the buffer cannot report, so the 0 below proves that the cursor was written
  // and went back to the start.
  DWORD cursor = 99;
  once->GetCurrentPosition(&cursor, nullptr);
  EXPECT_EQ(cursor, 0u);
}

TEST_F(Mixer, PlayCursorFollowsThePulledFrames) {
  IDirectSoundBuffer8* b = Make(std::vector<std::int16_t>(200, 0), 2);  // 100 stereo frames
  b->Play(0, 0, DSBPLAY_LOOPING);
  DWORD cursor = 0;
  // The pulls add up to 100 frames of 4 bytes, 400 in all, which is exactly the buffer's size, so
  // the cursor is back at 0. Their uneven sizes show that the position carries over from one call
  // to the next.
  for (int frames : {1, 9, 30, 60}) {
    pull(frames);
    b->GetCurrentPosition(&cursor, nullptr);
  }
  EXPECT_EQ(cursor, 0u);  // 100 frames: once round
  pull(7);
  b->GetCurrentPosition(&cursor, nullptr);
  // The cursor counts bytes, not frames: 7 frames of 4 bytes are 28, and one frame on from 40 is
  // 44.
  EXPECT_EQ(cursor, 28u);
  EXPECT_EQ(b->SetCurrentPosition(40), DS_OK);
  pull(1);
  b->GetCurrentPosition(&cursor, nullptr);
  EXPECT_EQ(cursor, 44u);
}

TEST_F(Mixer, StereoAndRatesAreResampled) {
  IDirectSoundBuffer8* stereo = Make({1000, -1000, 2000, -2000}, 2);
  stereo->Play(0, 0, 0);
  auto out = pull(2);
  EXPECT_EQ(out, (std::vector<std::int16_t>{1000, -1000, 2000, -2000}));

  // Half the output rate: each source frame lasts two output frames, and the
  // frames between are interpolated.
  IDirectSoundBuffer8* slow = Make({0, 1000, 2000, 3000}, 1, 22050);
  slow->Play(0, 0, 0);
  out = pull(6);
  // Each output frame moves half a source frame, so output 1 lies midway between 0 and 1000 and
  // gives 500.
  const int expected[] = {0, 500, 1000, 1500, 2000, 2500};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i * 2], expected[i]) << i;
  slow->Stop();

  IDirectSoundBuffer8* fast = Make({0, 1000, 2000, 3000, 4000, 5000}, 1);
  // Twice the output rate steps two source frames at a time, so frames 0, 2 and 4 are heard.
  ASSERT_EQ(fast->SetFrequency(88200), DS_OK);
  fast->Play(0, 0, 0);
  out = pull(3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 2000);
  EXPECT_EQ(out[4], 4000);
}

TEST_F(Mixer, SumsClipAtTheSampleRange) {
  // The three add up to 60000. Cut down to 16 bits that would wrap to -5536; it has to stop at
  // 32767 instead.
  for (int i = 0; i < 3; ++i) Make(std::vector<std::int16_t>(8, 20000))->Play(0, 0, 0);
  const auto out = pull(1);
  EXPECT_EQ(out[0], 32767);
}

TEST_F(Mixer, RefusedCallsLeaveTheBufferAsItWas) {
  // Two mono samples make 4 bytes, so offset 4 is the first one past the end, for the cursor and
  // for a lock alike. Only volume control is asked for, which is why pan and frequency are
  // refused.
  IDirectSoundBuffer8* plain = Make({1, 2}, 1, 44100, DSBCAPS_CTRLVOLUME);
  EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(plain->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(plain->SetCurrentPosition(4), DSERR_INVALIDPARAM);
  void* p1 = nullptr;
  DWORD n1 = 0;
  EXPECT_EQ(plain->Lock(4, 1, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);

  const struct {
    const char* name;
    WAVEFORMATEX format;
  } bad[] = {
      {"24-bit", {WAVE_FORMAT_PCM, 1, 44100, 132300, 3, 24, 0}},
      {"six channels", {WAVE_FORMAT_PCM, 6, 44100, 529200, 12, 16, 0}},
      {"wrong block", {WAVE_FORMAT_PCM, 2, 44100, 176400, 2, 16, 0}},
      {"not PCM", {WAVE_FORMAT_MPEGLAYER3, 2, 44100, 16000, 1, 0, 0}},
      {"rate 0", {WAVE_FORMAT_PCM, 1, 0, 0, 2, 16, 0}},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    WAVEFORMATEX f = c.format;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, 64, 0, &f, {}};
    // A pointer that is not null shows that a refused creation clears the caller's variable
    // instead of leaving it alone.
    IDirectSoundBuffer8* b = reinterpret_cast<IDirectSoundBuffer8*>(1);
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
    EXPECT_EQ(b, nullptr);
  }
}

TEST_F(Mixer, LockedRegionsWrapInTwoParts) {
  IDirectSoundBuffer8* b = Make(std::vector<std::int16_t>(8, 0));  // 16 bytes
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  // From offset 12 only 4 of the 8 bytes fit before the end at 16; the other 4 start at offset 0,
  // hence the distance of 12 between the two parts.
  ASSERT_EQ(b->Lock(12, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(p2), 12);
  b->Unlock(p1, n1, p2, n2);
}

TEST_F(Mixer, APlayingBufferOutlivesItsOwnersReference) {
  IDirectSoundBuffer8* b = Make({7, 7, 7, 7});
  // The test releases the buffer itself, so TearDown must not do it again.
  made_.pop_back();
  b->Play(0, 0, 0);
  b->Release();  // the mixer still holds it until it stops
  auto out = pull(2);
  EXPECT_EQ(out[0], 7);
  out = pull(4);  // ends, and the mixer lets go (the sanitizer sees any leak or reuse)
  // Two of the four frames are already gone, so this pull plays two more and its third frame, at
  // index 4, is silent.
  EXPECT_EQ(out[4], 0);
}

TEST(MixerLaw, GainsAndPanAgreeWithTheBufferRule) {
  EXPECT_FLOAT_EQ(host::audio::volume_gain(0), 1.0f);
  // The bottom of the range is true silence, not the 0.00001 that the formula would give.
  EXPECT_FLOAT_EQ(host::audio::volume_gain(-10000), 0.0f);
  EXPECT_NEAR(host::audio::volume_gain(-1000), std::pow(10.0, -0.5), 1e-6);
  float l = 0;
  float r = 0;
  host::audio::pan_gains(-1000, l, r);
  EXPECT_FLOAT_EQ(l, 1.0f);
  EXPECT_NEAR(r, std::pow(10.0, -0.5), 1e-6);
}

TEST_F(Mixer, TheLevelIsTheMeanLoudnessAroundThePlayCursor) {
  // 1 s at 1000 Hz sampling: 0.05 s is 50 frames each way. The first half
  // swings ±400, the second ±2000.
  std::vector<std::int16_t> samples(1000);
  // The signs alternate, so a plain mean would be near 0; only the mean of the absolute values
  // gives 400 or 2000.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>((i % 2 ? -1 : 1) * (i < 500 ? 400 : 2000));
  IDirectSoundBuffer8* b = Make(samples, 1, 1000);
  EXPECT_DOUBLE_EQ(host::audio::play_level(b), 400.0);  // cut at the start
  // Positions are in bytes, two to a mono frame. The buffer is never played, so the level depends
  // on the cursor alone.
  EXPECT_EQ(b->SetCurrentPosition(2 * 500), DS_OK);
  // Frames 450 to 550: 50 of 400 and 51 of 2000.
  EXPECT_NEAR(host::audio::play_level(b), (50 * 400.0 + 51 * 2000.0) / 101, 1e-9);
  EXPECT_EQ(b->SetCurrentPosition(2 * 990), DS_OK);
  EXPECT_DOUBLE_EQ(host::audio::play_level(b), 2000.0);  // cut at the end
  EXPECT_EQ(host::audio::play_level(nullptr), 0.0);
}

}  // namespace
