// The sound device and its buffers: the list, volumes under the ceilings,
// one-shot buffers that free themselves by their timer, fades by timer,
// lengths and remaining times.
#include "platform/sound/DirectSound.h"

#include <cmath>
#include <limits>

#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/log_capture.h"

namespace sound_test {
namespace {

const WAVEFORMATEX kMono16{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};

DSSound* Make(DWORD frames, DWORD flags = DSBCAPS_CTRLVOLUME) {
  std::vector<std::int16_t> samples(frames, 1000);
  DSSound* s = nullptr;
  EXPECT_EQ(DirectSound::CreateBuffer(&s, flags, &kMono16, samples.data(), frames * 2), S_OK);
  return s;
}

LONG Applied(DSSound* s) {
  LONG v = 1;
  s->Buffer()->GetVolume(&v);
  return v;
}

using SoundBuffers = SoundDevice;

TEST_F(SoundBuffers, BuffersAreListedNumberedAndNamed) {
  DSSound* a = Make(8);
  DSSound* b = Make(8);
  EXPECT_EQ(a->m_number + 1, b->m_number);
  // A holder that kept the serial tells its buffer from a later one.
  EXPECT_TRUE(DirectSound::IsListed(b, false, b->m_serial));
  EXPECT_FALSE(DirectSound::IsListed(b, false, a->m_serial));
  EXPECT_EQ(b->TimerId(), b->m_number + 9000u);
  EXPECT_EQ(g_DirectSound->m_buffers.size(), 2u);
  EXPECT_EQ(b->SetName("voice01"), S_OK);
  EXPECT_EQ(DirectSound::FindSound("voice01"), b);
  EXPECT_EQ(DirectSound::FindSound("VOICE01"), nullptr);
  EXPECT_EQ(b->SetName(nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(DirectSound::FindSound("voice01"), nullptr);
  a->AddRef();
  EXPECT_EQ(a->Release(), 1);
  EXPECT_TRUE(DirectSound::IsListed(a, false));
  EXPECT_EQ(a->Release(), 0);
  EXPECT_FALSE(DirectSound::IsListed(a, false));
  b->Release();
  EXPECT_TRUE(g_DirectSound->m_buffers.empty());
}

TEST_F(SoundBuffers, VolumeIsTheLeastOfVolumeCeilingAndMaster) {
  DSSound* s = Make(8);
  EXPECT_EQ(Applied(s), 0);
  s->m_ceiling = -500;
  s->SetVolume(-100);
  EXPECT_EQ(Applied(s), -500);
  g_DirectSound->m_masterCeiling = -3000;
  // The same volume again touches nothing, even with a new master ceiling.
  s->SetVolume(-100);
  EXPECT_EQ(Applied(s), -500);
  s->SetVolume(-200);
  EXPECT_EQ(Applied(s), -3000);
  // A new buffer starts at the master ceiling.
  DSSound* t = Make(8);
  EXPECT_EQ(Applied(t), -3000);
  s->Release();
  t->Release();
}

TEST_F(SoundBuffers, OneShotBuffersFreeThemselvesAfterTheyStop) {
  DSSound* s = Make(100);
  ASSERT_EQ(s->PlayAndDelete(), S_OK);
  Advance(1000);
  EXPECT_TRUE(DirectSound::IsListed(s, false));  // still playing: nobody pulled the mixer
  Pull(100);
  Advance(999);
  EXPECT_TRUE(DirectSound::IsListed(s, false));
  Advance(1);
  EXPECT_FALSE(DirectSound::IsListed(s, false));
}

TEST_F(SoundBuffers, TheReleaseWatchDropsOnlyTheReferenceItWasGiven) {
  DSSound* s = Make(10);
  s->AddRef();  // a second holder
  ASSERT_EQ(s->PlayAndRelease(), S_OK);
  Pull(10);
  Advance(1000);
  EXPECT_EQ(s->m_refCount, 1);
  Advance(5000);  // the watch ended with its reference: no second drop
  EXPECT_EQ(s->m_refCount, 1);
  EXPECT_TRUE(DirectSound::IsListed(s, false));
  s->Release();
  EXPECT_FALSE(DirectSound::IsListed(s, false));
}

TEST_F(SoundBuffers, FadesTakeAHundredTicks) {
  DSSound* s = Make(8);
  s->FadeVolume(-2000, 1000);  // a tick every 10 ms, 20 hundredths each
  for (int i = 0; i < 50; ++i) Advance(10);
  EXPECT_EQ(s->m_volume, -1000);
  EXPECT_EQ(Applied(s), -1000);
  for (int i = 0; i < 50; ++i) Advance(10);
  EXPECT_EQ(Applied(s), -2000);
  Advance(100);
  EXPECT_EQ(s->m_volume, -2000);

  // An integer step of 0 jumps to the target on the last tick.
  s->SetVolume(-1000);
  s->FadeVolume(-1050, 1000);
  for (int i = 0; i < 99; ++i) Advance(10);
  EXPECT_EQ(Applied(s), -1000);
  Advance(10);
  EXPECT_EQ(Applied(s), -1050);
  s->Release();
}

TEST_F(SoundBuffers, AFadedOneShotStillFreesItself) {
  DSSound* s = Make(100);
  ASSERT_EQ(s->PlayAndDelete(), S_OK);
  s->FadeVolume(-3000, 1000);  // takes the buffer's one timer from the watch
  for (int i = 0; i < 100; ++i) Advance(10);
  EXPECT_EQ(s->m_volume, -3000);
  Pull(100);
  Advance(1000);
  EXPECT_FALSE(DirectSound::IsListed(s, false));
}

TEST_F(SoundBuffers, LengthAndRemainingTime) {
  DSSound* s = Make(44100);
  double seconds = -1;
  EXPECT_EQ(s->GetLength(&seconds), S_OK);
  EXPECT_DOUBLE_EQ(seconds, 1.0);
  EXPECT_EQ(s->GetRemainingTime(&seconds), S_OK);
  EXPECT_DOUBLE_EQ(seconds, 1.0);  // not playing: its length
  s->Play(false);
  Pull(11025);
  s->GetRemainingTime(&seconds);
  EXPECT_DOUBLE_EQ(seconds, 0.75);
  DWORD cursor = 0;
  s->GetCurrentPosition(&cursor);
  EXPECT_EQ(cursor, 22050u);
  s->Play(true);
  s->GetRemainingTime(&seconds);
  EXPECT_EQ(seconds, std::numeric_limits<double>::infinity());
  s->Release();
}

TEST_F(SoundBuffers, ReleaseAllDestroysEveryBufferWhateverItsCount) {
  DSSound* s = Make(8);
  s->AddRef();
  s->FadeVolume(-100, 1000);
  ASSERT_EQ(DirectSound::Initialize(), S_OK);  // a second start-up begins afresh
  EXPECT_TRUE(g_DirectSound->m_buffers.empty());
  Advance(100);  // the old fade timer is gone with its buffer
  EXPECT_EQ(Make(8)->m_number, 0u);
}

TEST_F(SoundBuffers, WithoutADeviceNothingIsMade) {
  DirectSound::Shutdown();
  DSSound* s = reinterpret_cast<DSSound*>(1);
  EXPECT_EQ(DirectSound::CreateBuffer(&s, 0, &kMono16, nullptr, 8), E_FAIL);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(DirectSound::PlayOnce("sound\\se001.wav", 0, 0x80, 1.0f), E_FAIL);
}

TEST_F(SoundBuffers, PlayOnceOfAFileAndOfAMissingOne) {
  WriteAll(Data() + "sound/se001.wav", WavBytes(std::vector<std::int16_t>(441, 500)));
  EXPECT_EQ(DirectSound::PlayOnce(Exe("sound\\se001.wav").c_str(), -600, 0xC0, 1.0f), S_OK);
  ASSERT_EQ(g_DirectSound->m_buffers.size(), 1u);
  EXPECT_EQ(g_DirectSound->m_buffers.front()->m_volume, -600);
  const auto out = Pull(1);
  EXPECT_NEAR(out[0], 251, 1);  // 500 at -6 dB
  Pull(440);
  Advance(1000);
  EXPECT_TRUE(g_DirectSound->m_buffers.empty());

  test_support::log_capture_t log;
  EXPECT_EQ(DirectSound::PlayOnce(Exe("sound\\none.wav").c_str(), 0, 0x80, 1.0f), E_FAIL);
  EXPECT_NE(log.text().find("DirectSound::CreateWaveBuffer"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace sound_test
