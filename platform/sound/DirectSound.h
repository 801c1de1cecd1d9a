// The program's one sound device and its reference-counted buffers: sound
// effects, voices and the streamed music all play through DSSound buffers.
// One-shot buffers free themselves by a timer on the device window once they
// have stopped; volume fades run on the same timer.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "host/audio/dsound.h"
#include "host/base/win_types.h"

class DirectSound;

class DSSound {
 public:
  HRESULT SetVolume(LONG volume);
  // A null text (or a failed copy) gives E_OUTOFMEMORY and no name.
  HRESULT SetName(const char* text);
  const char* GetName() const { return m_name ? m_name->c_str() : nullptr; }
  // The buffer's length; 0 is stored first in every case.
  HRESULT GetLength(double* seconds);
  // Its length when not playing, infinity when looping, else what is left.
  HRESULT GetRemainingTime(double* seconds);
  HRESULT GetCurrentPosition(DWORD* cursor);
  // Plays from the current position, looping or not.
  HRESULT Play(bool loop);
  // Plays once; the buffer is destroyed by its timer after it has stopped
  // (at once, logged, when it cannot play).
  HRESULT PlayAndDelete();
  // Plays once; the caller's reference passes to the timer, which drops it
  // after the buffer has stopped.
  HRESULT PlayAndRelease();
  // 100 steps to `target` over `milliseconds` on the buffer's timer.
  void FadeVolume(LONG target, DWORD milliseconds);
  LONG AddRef();
  LONG Release();
  void Stop();
  // Stops and frees the buffer whatever its reference count.
  void Destroy();

  UINT_PTR TimerId() const { return static_cast<UINT_PTR>(m_number) + 9000; }
  IDirectSoundBuffer8* Buffer() const { return m_buffer.get(); }

  LONG m_refCount = 1;
  std::optional<std::string> m_name;
  LONG m_volume = 0;
  LONG m_ceiling = 0;
  DWORD m_category = 0;
  DWORD m_relativeLevel = 0;
  DWORD m_number = 0;
  DWORD m_flags = 0;
  DirectSound* m_device = nullptr;
  com_ptr<IDirectSoundBuffer8> m_buffer;
  LONG m_fadeSteps = 0;
  LONG m_fadeStep = 0;
  LONG m_fadeTarget = 0;
  DWORD m_bytes = 0;  // size of the sound memory
  // The watch that frees a one-shot buffer (0 none, 1 delete, 2 release): a
  // fade shares the buffer's one timer, and hands it back to the watch.
  int m_watch = 0;
  std::uint64_t m_serial = 0;  // unique for the program's run
  WAVEFORMATEX m_format{};

 private:
  friend class DirectSound;
  DSSound() = default;
  ~DSSound() = default;
  HRESULT StartWatch(bool release, const char* operation);
  void ApplyVolume();
};

// One record of the sound driver report.
struct SoundDriverInfo {
  std::string name;
  std::string file;  // driver file name, or the hardware id when none is known
  DWORD versionHigh = 0;  // major << 16 | minor
  DWORD versionLow = 0;   // build << 16 | revision
};

class DirectSound {
 public:
  // (Re)makes the device on the main window; failure leaves no device.
  static HRESULT Initialize();
  // Destroys every listed buffer whatever its count, then the device's
  // interfaces (the object itself stays until its owner frees it).
  static void ReleaseAll();
  // Shut-down: ReleaseAll, then the device is freed and g_DirectSound is null.
  static void Shutdown();

  // A buffer of `bytes` bytes, filled from `data` when given. E_FAIL without a device.
  static HRESULT CreateBuffer(DSSound** out, DWORD flags, const WAVEFORMATEX* format, const void* data,
                              DWORD bytes);
  // A buffer from a sound file (its first `bytes` when not 0).
  static HRESULT CreateWaveBuffer(const char* path, DSSound** out, DWORD flags, DWORD bytes, float gain);
  static HRESULT PlayOnce(const char* path, LONG volume, DWORD flags, float gain);
  // The listed buffer of exactly that name, or null.
  static DSSound* FindSound(const char* name);
  // Whether the buffer is still listed; with `to_front` it moves to the front.
  // A holder that may outlive the buffer passes the serial it saw, so that a
  // new buffer at the same address is not taken for the old one.
  static bool IsListed(const DSSound* sound, bool to_front, std::uint64_t serial = 0);

  // Decodes a sound file (Ogg Vorbis, WAV, MP3) to PCM: the PCM bytes, 0 on
  // any failure (logged). `data` null asks for the format and size only;
  // *data null gets a new LocalAlloc block; `limit` not 0 gives exactly that
  // many bytes.
  static DWORD LoadSound(const char* path, WAVEFORMATEX* format, void** data, DWORD limit, float gain);
  // The same over bytes already in memory (the file layer's part done).
  static DWORD DecodeSound(const char* path, const BYTE* bytes, DWORD size, WAVEFORMATEX* format, void** data,
                           DWORD limit, float gain);

  com_ptr<IDirectSound8> m_ds;
  HWND m_window = nullptr;
  std::optional<DSGUID> m_device;
  com_ptr<IDirectSoundBuffer8> m_primary;
  std::list<DSSound*> m_buffers;
  DWORD m_nextNumber = 0;
  LONG m_masterCeiling = 0;
};

extern DirectSound* g_DirectSound;
extern std::vector<SoundDriverInfo> g_soundDrivers;

// The sound lock: the buffer list, buffer creation and destruction, the
// buffer timers and ReleaseAll.
std::recursive_mutex& SoundLock();
