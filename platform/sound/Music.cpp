#include "platform/sound/Music.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/clock.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "platform/files/win_file.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/attenuation.h"
#include "platform/sound/load_through_device.h"

HWND g_musicWindow = nullptr;

namespace {

constexpr DWORD kStreamBytes = 0x40000;  // 256 KB, about 1.5 s of 44.1 kHz 16-bit stereo
constexpr DWORD kRefillBytes = 0x8000;   // refill once 32 KB have played
constexpr DWORD kWavHeaderBytes = 44;
constexpr const char* kMusicClass = "MUSIC";

// What the streaming thread owns while it runs; the main thread touches the
// buffer only under `lock`, and releases it only after the thread has ended.
struct MusicStream {
  DSSound* buffer = nullptr;
  std::uint64_t serial = 0;  // the buffer's, to tell it from a later one
  bool looping = false;
  std::unique_ptr<WinFile> file = std::make_unique<WinFile>();
  std::unique_ptr<WinFile> companion = std::make_unique<WinFile>();
  bool companionOpen = false;
  DWORD size = 0;
  DWORD companionSize = 0;
  DWORD readPosition = 0;
  DWORD lastRefill = 0;
  bool silent = false;  // repeat 0 after the end: silence from here on
};

struct MusicState {
  DWORD kind = 0;
  bool ready = false;
  std::atomic<bool> playing{false};
  std::atomic<bool> paused{false};
  DWORD repeat = 1;  // set before the thread starts
  std::atomic<int> level{10000};
  int fadeTarget = -1;
  int limit = 10000;
  float fadeStep = 0;
  float fadeLevel = 0;
  std::atomic<DWORD> startTime{0};
  std::string track;  // the streamed file being played
  unsigned cdTrack = 0;

  std::thread thread;
  bool threadDone = true;
  // The streaming thread's looks at its buffer: begun, and finished (a look
  // that ends the thread counts as finished).
  std::uint64_t passesBegun = 0;
  std::uint64_t passesDone = 0;
  std::mutex lock;  // the stream's buffer, the track, threadDone, the passes
  std::condition_variable wake;
  MusicStream stream;
};

MusicState& Music() {
  static MusicState* state = new MusicState;
  return *state;
}

DWORD NowMs() { return static_cast<DWORD>(GetTime() * 1000.0); }

bool SameTrack(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The stream's buffer while the device still lists it: a device restart
// destroys every buffer, and the thread forgets its own only at its next pass.
// Callers hold m.lock (and, off the main thread, the sound lock too).
DSSound* LiveBuffer(MusicState& m) {
  DSSound* b = m.stream.buffer;
  return b && DirectSound::IsListed(b, false, m.stream.serial) ? b : nullptr;
}

void ApplyStreamLevel(MusicState& m, int level) {
  std::lock_guard<std::mutex> hold(m.lock);
  if (DSSound* b = LiveBuffer(m))
    b->SetVolume(ostrel::sound::scale_to_attenuation(std::min(level, m.limit) / 10000.0));
}

// ---- The streaming thread -----------------------------------------------------------------

bool OpenAt(WinFile& file, const std::string& path, DWORD offset) {
  const std::wstring wide = host::text::cp932_to_wide(path);
  return file.Open(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0) && file.Seek(offset);
}

// Fills one locked part with the next bytes of the track, wrapping or
// switching to the companion at the end as the repeat mode says.
void FillPart(MusicState& m, BYTE* out, DWORD bytes) {
  MusicStream& s = m.stream;
  while (bytes > 0) {
    if (s.silent || !s.file->IsOpen()) {
      std::memset(out, 0, bytes);
      return;
    }
    const DWORD left = s.size > s.readPosition ? s.size - s.readPosition : 0;
    const DWORD want = std::min(left, bytes);
    DWORD got = 0;
    if (want && !s.file->Read(out, want, &got)) got = 0;
    std::memset(out + got, 0, want - got);  // a short read plays as silence
    out += want;
    bytes -= want;
    s.readPosition += want;
    if (bytes == 0 && s.readPosition < s.size) return;
    // The end of the current file.
    s.readPosition = 0;
    if (m.repeat == 0) {
      s.silent = true;
    } else if (m.repeat == 2 && s.companionOpen) {
      std::swap(s.file, s.companion);
      s.companion->Close();
      s.companionOpen = false;
      s.size = s.companionSize;
      if (!s.file->Seek(kWavHeaderBytes)) s.file->Close();
    } else if (!s.file->Seek(kWavHeaderBytes) || s.size == 0) {
      s.file->Close();
    }
  }
}

void StreamThread(std::string path) {
  MusicState& m = Music();
  MusicStream& s = m.stream;
  // The device buffer is held by a reference of the thread's own, so a device
  // restart on the main thread never frees it under a refill.
  com_ptr<IDirectSoundBuffer8> device;
  auto finish = [&] {
    s.file->Close();
    s.companion->Close();
    s.companionOpen = false;
    device = nullptr;
    std::lock_guard<std::mutex> hold(m.lock);
    {
      std::lock_guard<std::recursive_mutex> sound(SoundLock());
      if (DSSound* b = LiveBuffer(m)) b->Stop();
    }
    m.playing = false;
    m.threadDone = true;
    m.passesDone = m.passesBegun;
    m.wake.notify_all();
  };

  s.size = DirectSound::LoadSound(path.c_str(), nullptr, nullptr, 0, 1.0f);
  if (s.size == 0) return finish();
  const DWORD bufferBytes = (s.size < kStreamBytes && m.repeat != 2) ? s.size : kStreamBytes;
  DSSound* buffer = nullptr;
  if (FAILED(DirectSound::CreateWaveBuffer(path.c_str(), &buffer, DSBCAPS_CTRLVOLUME, bufferBytes, 1.0f)))
    return finish();
  {
    std::lock_guard<std::mutex> hold(m.lock);
    std::lock_guard<std::recursive_mutex> sound(SoundLock());
    if (!DirectSound::IsListed(buffer, false)) return finish();
    s.buffer = buffer;
    s.serial = buffer->m_serial;
    device = com_ptr<IDirectSoundBuffer8>::share(buffer->Buffer());
  }
  s.looping = !(m.repeat == 0 && s.size <= bufferBytes);
  s.readPosition = std::min(bufferBytes, s.size);
  s.lastRefill = s.readPosition < kStreamBytes ? s.readPosition : 0;
  s.silent = false;
  {
    std::lock_guard<std::mutex> hold(m.lock);
    std::lock_guard<std::recursive_mutex> sound(SoundLock());
    if (DSSound* b = LiveBuffer(m)) b->SetVolume(ostrel::sound::scale_to_attenuation(m.level / 10000.0));
  }
  if (!OpenAt(*s.file, path, kWavHeaderBytes + s.readPosition)) s.file->Close();
  if (m.repeat == 2) {
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > 0) {
      std::string next = path;
      ++next[dot - 1];
      const LONG size = ostrel::sound::load_through_device(next.c_str(), nullptr, nullptr, 1.0f);
      if (size > 0 && OpenAt(*s.companion, next, kWavHeaderBytes)) {
        s.companionOpen = true;
        s.companionSize = static_cast<DWORD>(size);
      }
      std::lock_guard<std::mutex> hold(m.lock);
      m.track = next;
    }
  }
  if (!m.paused) {
    device->Play(0, 0, s.looping ? DSBPLAY_LOOPING : 0);
    m.startTime = NowMs();
  }

  const bool streams = s.size >= kStreamBytes || m.repeat == 2;
  bool looked = false;
  while (m.playing) {
    {
      std::unique_lock<std::mutex> hold(m.lock);
      if (looked) {
        ++m.passesDone;
        m.wake.notify_all();
      }
      looked = true;
      m.wake.wait_for(hold, std::chrono::milliseconds(100), [&] { return !m.playing; });
      ++m.passesBegun;
    }
    if (!m.playing) break;
    if (!DirectSound::IsListed(buffer, true, s.serial)) {
      // Every buffer was released under us: forget this one.
      std::lock_guard<std::mutex> hold(m.lock);
      s.buffer = nullptr;
      break;
    }
    DWORD status = 0;
    DWORD cursor = 0;
    IDirectSoundBuffer8* ds = device;
    if (FAILED(ds->GetStatus(&status))) break;
    const bool isPlaying = (status & DSBSTATUS_PLAYING) != 0;
    if (isPlaying) ds->GetCurrentPosition(&cursor, nullptr);
    if (!streams || !isPlaying) continue;
    const DWORD played = (cursor + kStreamBytes - s.lastRefill) % kStreamBytes;
    if (played < kRefillBytes) continue;
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    if (FAILED(ds->Lock(s.lastRefill, played, &part1, &bytes1, &part2, &bytes2, 0))) break;
    FillPart(m, static_cast<BYTE*>(part1), bytes1);
    if (part2 && bytes2) FillPart(m, static_cast<BYTE*>(part2), bytes2);
    ds->Unlock(part1, bytes1, part2, bytes2);
    s.lastRefill = cursor;
  }
  finish();
}

// Waits up to `ms` for the streaming thread; true (and joined) when it ended.
bool WaitStream(MusicState& m, int ms) {
  if (!m.thread.joinable()) return true;
  m.playing = false;
  {
    std::unique_lock<std::mutex> hold(m.lock);
    m.wake.notify_all();
    if (!m.wake.wait_for(hold, std::chrono::milliseconds(ms), [&] { return m.threadDone; })) return false;
  }
  m.thread.join();
  return true;
}

// After the thread has ended: the buffer it left goes back (main thread only,
// because destroying a buffer kills its window timer).
void ReleaseStreamBuffer(MusicState& m) {
  com_ptr<DSSound> buffer;  // given back outside the lock
  {
    std::lock_guard<std::mutex> hold(m.lock);
    buffer = com_ptr<DSSound>::attach(LiveBuffer(m));
    m.stream.buffer = nullptr;
  }
}

void EndStream(MusicState& m, int ms) {
  if (!WaitStream(m, ms)) {
    // The thread is stuck in a read: silence it now; it notices the cleared
    // flag at its next pass and is joined then, never killed.
    {
      std::lock_guard<std::mutex> hold(m.lock);
      if (DSSound* b = LiveBuffer(m)) b->Stop();
    }
    print_log("%s: %s", "MusicWndProc", "the streaming thread is late to end");
    m.thread.join();
  }
  ReleaseStreamBuffer(m);
}

void StreamPlay(MusicState& m, DWORD repeat, const char* path) {
  if (!m.ready || !path) return;
  {
    std::lock_guard<std::mutex> hold(m.lock);
    if (m.playing && SameTrack(m.track, path)) return;
  }
  if (m.thread.joinable()) {
    if (!WaitStream(m, 1000)) return;  // still ending: the request is dropped
    ReleaseStreamBuffer(m);
  }
  m.repeat = repeat;
  {
    std::lock_guard<std::mutex> hold(m.lock);
    m.track = path;
    m.threadDone = false;
  }
  m.playing = true;
  m.thread = std::thread(&StreamThread, std::string(path));
}

void FadeTickCommon(MusicState& m, HWND hwnd, bool cd) {
  m.fadeLevel += m.fadeStep;
  int level = 0;
  bool done = false;
  if (cd) {
    level = m.fadeLevel <= 0 ? 0 : std::min(static_cast<int>(static_cast<unsigned>(m.fadeLevel)), 10000);
    done = level == 0 || level == 10000 || level == m.fadeTarget;
  } else {
    level = static_cast<int>(m.fadeLevel);
    level = m.fadeStep >= 0 ? std::min(level, m.fadeTarget) : std::max(level, m.fadeTarget);
    done = level == m.fadeTarget;
  }
  SendMessageA(hwnd, WM_MUSIC_LEVEL, static_cast<WPARAM>(level), 0);
  if (done) {
    m.fadeStep = 0;
    KillTimer(hwnd, kMusicFadeTimer);
  }
}

LRESULT MusicWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MusicState& m = Music();
  switch (message) {
    case WM_CREATE:
      if (!g_DirectSound) return -1;
      m.ready = true;
      m.playing = false;
      m.fadeTarget = 10000;
      m.level = 10000;
      ApplyStreamLevel(m, 10000);
      return 0;
    case WM_MUSIC_PLAY:
      StreamPlay(m, static_cast<DWORD>(wparam), reinterpret_cast<const char*>(lparam));
      return 0;
    case WM_MUSIC_STOP:
      if (m.thread.joinable()) EndStream(m, 4000);
      m.playing = false;
      m.paused = false;
      m.startTime = 0;
      return 0;
    case WM_MUSIC_PAUSE: {
      const bool pause = wparam != 0;
      {
        std::lock_guard<std::mutex> hold(m.lock);
        DSSound* b = LiveBuffer(m);
        if (m.playing && b && pause != m.paused) {
          if (pause) {
            b->Stop();
          } else {
            b->Play(m.stream.looping);
          }
        }
      }
      m.paused = pause;
      if (m.startTime == 0) m.startTime = NowMs();
      return 0;
    }
    case WM_MUSIC_LEVEL:
      m.level = static_cast<int>(wparam);
      ApplyStreamLevel(m, m.level);
      return 0;
    case WM_MUSIC_ELAPSED:
      return m.playing && !m.paused && m.startTime ? static_cast<LRESULT>(NowMs() - m.startTime) : 0;
    case WM_TIMER:
      if (wparam == kMusicFadeTimer) FadeTickCommon(m, hwnd, false);
      return 0;
    case WM_DESTROY:
      if (m.thread.joinable()) EndStream(m, 1000);
      m.playing = false;
      m.ready = false;
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

// The audio CD kind: no drive holds an audio CD here, so every play request
// finds none and is ignored; levels and fades keep their bookkeeping.
LRESULT MusicCdWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MusicState& m = Music();
  switch (message) {
    case WM_CREATE:
      m.ready = true;
      m.playing = false;
      m.fadeTarget = 10000;
      m.level = 10000;
      return 0;
    case WM_MUSIC_PLAY:
      return 0;  // no drive: ignored
    case WM_MUSIC_STOP:
      if (m.ready) {
        m.startTime = 0;
        m.playing = false;
        m.paused = false;
      }
      return 0;
    case WM_MUSIC_PAUSE:
      // Pausing closes the drive (and the flag ends 0); resuming asks to play
      // the remembered track, which finds no drive.
      m.paused = false;
      return 0;
    case WM_MUSIC_LEVEL:
      m.level = std::min(static_cast<int>(wparam), m.limit);
      return 0;
    case WM_MUSIC_ELAPSED:
      return 0;
    case WM_TIMER:
      if (wparam == kMusicFadeTimer) FadeTickCommon(m, hwnd, true);
      return 0;
    case WM_DESTROY:
      m.ready = false;
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace

bool WaitMusicStreamPass(DWORD timeout_ms) {
  MusicState& m = Music();
  std::unique_lock<std::mutex> hold(m.lock);
  const std::uint64_t next = m.passesBegun + 1;
  return m.wake.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                         [&] { return m.threadDone || m.passesDone >= next; });
}

void CreateMusicWindow(DWORD kind) {
  MusicState& m = Music();
  if (g_musicWindow) {
    StopMusic();
    FadeMusic(0, 1);
    DestroyMusicWindow();
  }
  m.kind = kind;
  if (kind != 1 && kind != 2) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = kind == 1 ? &MusicWndProc : &MusicCdWndProc;
  wc.lpszClassName = kMusicClass;
  RegisterClassA(&wc);
  g_musicWindow = CreateWindowExA(WS_EX_APPWINDOW, kMusicClass, kMusicClass, 0, 0, 0, 0, 0, g_MainWindow, nullptr,
                                  nullptr, nullptr);
  if (!g_musicWindow) UnregisterClassA(kMusicClass, nullptr);
}

void DestroyMusicWindow() {
  if (!g_musicWindow) return;
  DestroyWindow(std::exchange(g_musicWindow, nullptr));
  UnregisterClassA(kMusicClass, nullptr);
  MusicState& m = Music();
  m.fadeStep = 0;
  m.fadeTarget = -1;
  m.level = 10000;
  m.limit = 10000;
  m.repeat = 1;
  m.track.clear();
}

void StopMusic() {
  if (!g_musicWindow) return;
  MusicState& m = Music();
  m.fadeStep = 0;
  KillTimer(g_musicWindow, kMusicFadeTimer);
  SendMessageA(g_musicWindow, WM_MUSIC_STOP, 0, 0);
  SendMessageA(g_musicWindow, WM_MUSIC_LEVEL, static_cast<WPARAM>(m.fadeTarget), 0);
}

void PauseMusic(bool pause) {
  if (g_musicWindow) SendMessageA(g_musicWindow, WM_MUSIC_PAUSE, pause ? 1 : 0, 0);
}

void FadeMusic(DWORD milliseconds, int target) {
  MusicState& m = Music();
  if (!g_musicWindow || !m.ready) return;
  m.fadeTarget = target;
  const DWORD ticks = std::max<DWORD>(milliseconds / 50, 1);
  m.fadeStep = static_cast<float>(target - m.level) / static_cast<float>(ticks);
  m.fadeLevel = static_cast<float>(m.level);
  SetTimer(g_musicWindow, kMusicFadeTimer, 50, nullptr);
}

void SetMusicLevelLimit(int limit) { Music().limit = std::clamp(limit, 0, 10000); }

int GetMusicLevel() { return Music().level; }

DWORD GetMusicKind() { return g_musicWindow ? Music().kind : 0; }
