/*
 * Creates the sound device, keeps a list of its playing buffers and frees them. A buffer enters
 * the list at the end of CreateBuffer and leaves it in Destroy, which the last Release, a timer or
 * ReleaseAll can reach. Timer callbacks get only an id, so they look the buffer up in the list
 * again under the sound lock. Initialize must have succeeded before buffers can be made, and it
 * discards any earlier device along with its buffers.
 */
#include "platform/sound/DirectSound.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/log_print.h"
#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "host/audio/mixer.h"
#include "host/win/win.h"
#include "platform/files/local_memory.h"

DirectSound* g_DirectSound = nullptr;
std::vector<SoundDriverInfo> g_soundDrivers;

// The mutex has to be recursive: Shutdown holds it while calling ReleaseAll, which holds it while
// Destroy takes it again.
std::recursive_mutex& SoundLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;  // timers may fire during exit
  return *lock;
}

namespace {

HRESULT LogSoundFailure(HRESULT hr, const char* operation) {
  print_log("%s: %s", operation, HResultToText(hr));
  return hr;
}

// The listed buffer whose timer id this is (under the sound lock).
DSSound* FindByTimer(UINT_PTR id) {
  if (!g_DirectSound) return nullptr;
  for (DSSound* s : g_DirectSound->m_buffers) {
    if (s->TimerId() == id) return s;
  }
  return nullptr;
}

// A failed status query counts as not playing, so a watch frees such a buffer instead of waiting
// for it forever.
bool IsPlaying(DSSound* sound) {
  DWORD status = 0;
  return sound->Buffer() && SUCCEEDED(sound->Buffer()->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

// Runs every 1000 ms until the buffer has stopped. Destroy also kills the timer, so nothing is
// left to do here.
void DeleteWatch(HWND, UINT, UINT_PTR id, DWORD) {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  DSSound* sound = FindByTimer(id);
  if (sound && !IsPlaying(sound)) sound->Destroy();
}

// If other references remain, the buffer lives on without a watch. The reference is dropped only
// when `held` leaves the block, after the last use of `sound`; were it dropped earlier, Destroy
// could already have freed the object.
void ReleaseWatch(HWND, UINT, UINT_PTR id, DWORD) {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  DSSound* sound = FindByTimer(id);
  if (sound && !IsPlaying(sound)) {
    // The watch ends with the reference it held.
    const auto held = com_ptr<DSSound>::attach(sound);
    sound->m_watch = 0;
    if (g_DirectSound) KillTimer(g_DirectSound->m_window, id);
  }
}

void FadeTick(HWND, UINT, UINT_PTR id, DWORD) {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  DSSound* sound = FindByTimer(id);
  if (!sound) return;
  --sound->m_fadeSteps;
  // The last tick sets the target itself, because the whole-number step loses the remainder. From
  // 0 to -250 the step is -2: 99 ticks reach -198 and the hundredth sets -250. A distance under
  // 100 has step 0 and changes only here.
  if (sound->m_fadeSteps <= 0) {
    if (sound->m_volume != sound->m_fadeTarget) sound->SetVolume(sound->m_fadeTarget);
    if (sound->m_watch) {
      // A faded one-shot still frees itself once it has stopped.
      SetTimer(g_DirectSound->m_window, id, 1000, sound->m_watch == 2 ? &ReleaseWatch : &DeleteWatch);
    } else {
      KillTimer(g_DirectSound->m_window, id);
    }
  } else if (sound->m_fadeStep != 0) {
    sound->SetVolume(sound->m_volume + sound->m_fadeStep);
  }
}

// Device choice: the first device with a GUID that can be made.
struct DeviceChoice {
  std::optional<DSGUID> guid;
};

// Enumeration callback: TRUE asks for the next device, FALSE ends the search. The entry without a
// GUID is the system default and is skipped; if no other device can be made, the choice stays
// empty and Initialize falls back to that default.
BOOL ChooseDevice(DSGUID* guid, LPCSTR description, LPCSTR module, LPVOID context) {
  if (!guid) return TRUE;
  com_ptr<IDirectSound8> trial;
  if (FAILED(DirectSoundCreate8(guid, &trial, nullptr)) || !trial) return TRUE;
  // The trial device is released at once; Initialize makes the real one from the stored GUID.
  trial = nullptr;
  static_cast<DeviceChoice*>(context)->guid = *guid;
  // No driver properties or version resources to read here: the description
  // and the module name stand for them.
  SoundDriverInfo info;
  info.name = description ? description : "";
  info.file = module ? module : "";
  print_log("Sound Driver Name: %s", info.name.c_str());
  if (!info.file.empty()) print_log("Driver File Name: %s", info.file.c_str());
  print_log("Driver Version: %d.%02d.%02d.%04d", static_cast<int>(info.versionHigh >> 16),
            static_cast<int>(info.versionHigh & 0xFFFF), static_cast<int>(info.versionLow >> 16),
            static_cast<int>(info.versionLow & 0xFFFF));
  g_soundDrivers.push_back(std::move(info));
  return FALSE;
}

}  // namespace

// ---- DSSound ---------------------------------------------------------------------------

void DSSound::ApplyVolume() {
  // Volumes are attenuations, 0 being the loudest, so the lowest of the three wins: volume -500,
  // ceiling -1000 and master 0 apply -1000.
  const LONG master = m_device ? m_device->m_masterCeiling : 0;
  const LONG applied = std::max(std::min({m_volume, m_ceiling, master}), DSBVOLUME_MIN);
  if (m_buffer) m_buffer->SetVolume(applied);
}

HRESULT DSSound::SetVolume(LONG volume) {
  // Compares with the requested volume, not the applied one, so repeating the same value does not
  // pick up a changed ceiling.
  if (volume == m_volume) return S_OK;
  m_volume = volume;
  ApplyVolume();
  return S_OK;
}

HRESULT DSSound::SetName(const char* text) {
  m_name.reset();
  if (!text) return E_OUTOFMEMORY;
  m_name = text;
  return S_OK;
}

HRESULT DSSound::GetLength(double* seconds) {
  if (!seconds) return E_POINTER;
  *seconds = 0;
  if (!m_buffer) return DSERR_INVALIDCALL;
  // The division needs a PCM byte rate: 88200 bytes at 176400 bytes per second last 0.5 seconds.
  if (m_format.wFormatTag != WAVE_FORMAT_PCM || m_format.nAvgBytesPerSec == 0) return DSERR_BADFORMAT;
  *seconds = static_cast<double>(m_bytes) / m_format.nAvgBytesPerSec;
  return S_OK;
}

HRESULT DSSound::GetRemainingTime(double* seconds) {
  if (!seconds) return E_POINTER;
  DWORD status = 0;
  if (!m_buffer || FAILED(m_buffer->GetStatus(&status)) || !(status & DSBSTATUS_PLAYING))
    return GetLength(seconds);
  if (status & DSBSTATUS_LOOPING) {
    *seconds = std::numeric_limits<double>::infinity();
    return S_OK;
  }
  DWORD cursor = 0;
  const HRESULT hr = m_buffer->GetCurrentPosition(&cursor, nullptr);
  // An unreadable position counts as the start, so the full length is reported. With 176400 bytes
  // at 176400 per second and the cursor at 44100, 0.75 seconds are left.
  if (FAILED(hr)) {
    LogSoundFailure(hr, "DSSound::GetCurrentPosition");
    cursor = 0;
  }
  const double length = m_format.nAvgBytesPerSec ? double(m_format.nAvgBytesPerSec) : 1.0;
  *seconds = std::max(0.0, (static_cast<double>(m_bytes) - cursor) / length);
  return S_OK;
}

HRESULT DSSound::GetCurrentPosition(DWORD* cursor) {
  DWORD play = 0;
  const HRESULT hr = m_buffer ? m_buffer->GetCurrentPosition(&play, nullptr) : DSERR_INVALIDCALL;
  // Failure is only logged: the result is 0 either way and *cursor keeps its old value, so callers
  // should set it beforehand.
  if (FAILED(hr)) {
    LogSoundFailure(hr, "DSSound::GetCurrentPosition");
    return 0;
  }
  if (cursor) *cursor = play;
  return 0;
}

HRESULT DSSound::Play(bool loop) {
  return m_buffer ? m_buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0) : DSERR_INVALIDCALL;
}

// Shared start of both one-shot forms. On failure the object may already be gone when this
// returns, so nothing after the clean-up touches a member, and callers must not use the buffer
// afterwards unless they hold another reference.
HRESULT DSSound::StartWatch(bool release, const char* operation) {
  const HRESULT hr = Play(false);
  if (FAILED(hr)) {
    LogSoundFailure(hr, operation);
    if (release) {
      com_ptr<DSSound>::attach(this);  // the reference meant for the watch goes back now
    } else {
      Destroy();
    }
    return hr;
  }
  m_watch = release ? 2 : 1;
  SetTimer(m_device->m_window, TimerId(), 1000, release ? &ReleaseWatch : &DeleteWatch);
  return hr;
}

HRESULT DSSound::PlayAndDelete() { return StartWatch(false, "DSSound::PlayAndDelete"); }

HRESULT DSSound::PlayAndRelease() { return StartWatch(true, "DSSound::PlayAndRelease"); }

// Setting the timer under the same id replaces a running watch, which FadeTick restores at the
// end; until then a stopped one-shot is not freed. A fade of 2000 ms ticks every 20 ms.
void DSSound::FadeVolume(LONG target, DWORD milliseconds) {
  m_fadeSteps = 100;
  m_fadeTarget = target;
  m_fadeStep = (target - m_volume) / 100;
  SetTimer(m_device->m_window, TimerId(), milliseconds / 100, &FadeTick);
}

LONG DSSound::AddRef() {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  return ++m_refCount;
}

LONG DSSound::Release() {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  const LONG left = --m_refCount;
  // After Destroy the object no longer exists, which is why the count is returned from a local
  // copy.
  if (left == 0) Destroy();
  return left;
}

void DSSound::Stop() {
  if (m_buffer) m_buffer->Stop();
}

void DSSound::Destroy() {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  if (m_buffer) {
    m_buffer->Stop();
    m_buffer = nullptr;
  }
  m_name.reset();
  // The device is null for a buffer that failed during creation: it has no timer and is not in the
  // list. Otherwise both must go before the delete, or a later lookup would meet a freed object.
  if (m_device) {
    KillTimer(m_device->m_window, TimerId());
    m_device->m_buffers.remove(this);
  }
  delete this;
}

// ---- DirectSound -----------------------------------------------------------------------

HRESULT DirectSound::Initialize() {
  Shutdown();
  g_DirectSound = new DirectSound();
  g_soundDrivers.clear();
  DirectSound* ds = g_DirectSound;
  ds->m_window = g_MainWindow;

  DeviceChoice choice;
  DirectSoundEnumerateA(&ChooseDevice, &choice);
  ds->m_device = choice.guid;

  HRESULT hr = DirectSoundCreate8(ds->m_device ? &*ds->m_device : nullptr, &ds->m_ds, nullptr);
  // Priority level is needed to set the primary buffer's format below. After the first failure the
  // remaining steps are skipped and hr keeps its code.
  if (SUCCEEDED(hr)) hr = ds->m_ds->SetCooperativeLevel(ds->m_window, DSSCL_PRIORITY);
  if (SUCCEEDED(hr)) {
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    hr = ds->m_ds->CreateSoundBuffer(&desc, &ds->m_primary, nullptr);
  }
  if (SUCCEEDED(hr)) {
    // The fields must agree: 2 channels of 16 bits make 4 bytes per frame, and 4 x 44100 = 176400
    // bytes per second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    hr = ds->m_primary->SetFormat(&format);
  }
  if (FAILED(hr)) {
    LogSoundFailure(hr, "DirectSound::Initialize");
    // This frees `ds` as well; only hr may be used afterwards.
    Shutdown();
  }
  return hr;
}

// Destroy takes the buffer out of the list, so the loop takes the front until none is left instead
// of iterating. Pointers held elsewhere become stale, and IsListed is how their holders find out.
void DirectSound::ReleaseAll() {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  DirectSound* ds = g_DirectSound;
  if (!ds) return;
  while (!ds->m_buffers.empty()) ds->m_buffers.front()->Destroy();
  ds->m_primary = nullptr;
  ds->m_ds = nullptr;
}

void DirectSound::Shutdown() {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  ReleaseAll();
  delete g_DirectSound;
  g_DirectSound = nullptr;
  host::audio::close_output();
}

HRESULT DirectSound::CreateBuffer(DSSound** out, DWORD flags, const WAVEFORMATEX* format, const void* data,
                                  DWORD bytes) {
  if (out) *out = nullptr;
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  DirectSound* ds = g_DirectSound;
  if (!ds || !ds->m_ds || !out || !format) return E_FAIL;
  auto* sound = new DSSound();
  sound->m_device = ds;
  sound->m_format = *format;
  sound->m_bytes = bytes;
  WAVEFORMATEX wanted = *format;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = flags | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &wanted;
  HRESULT hr = ds->m_ds->CreateSoundBuffer(&desc, &sound->m_buffer, nullptr);
  // Second attempt without global focus, the flag that keeps a buffer audible while another window
  // is in front.
  if (FAILED(hr)) {
    desc.dwFlags = flags | DSBCAPS_CTRLVOLUME;
    hr = ds->m_ds->CreateSoundBuffer(&desc, &sound->m_buffer, nullptr);
  }
  if (SUCCEEDED(hr) && data) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    // Lock can return the memory in two parts; the second continues in `data` where the first
    // ended. `data` must hold as many bytes as the buffer.
    hr = sound->m_buffer->Lock(0, bytes, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER);
    if (SUCCEEDED(hr)) {
      std::memcpy(part1, data, bytes1);
      if (part2 && bytes2) std::memcpy(part2, static_cast<const BYTE*>(data) + bytes1, bytes2);
      sound->m_buffer->Unlock(part1, bytes1, part2, bytes2);
    }
  }
  if (FAILED(hr)) {
    LogSoundFailure(hr, "DirectSound::CreateBuffer");
    sound->m_device = nullptr;  // never listed
    sound->Destroy();
    return hr;
  }
  ds->m_buffers.push_back(sound);
  // The number fixes the timer id: the first buffer of a device has number 0 and timer 9000.
  // Numbers restart with a new device, serials do not.
  sound->m_number = ds->m_nextNumber++;
  static std::uint64_t serials = 0;
  sound->m_serial = ++serials;
  sound->m_flags = flags;
  sound->m_buffer->SetVolume(std::max(ds->m_masterCeiling, DSBVOLUME_MIN));
  *out = sound;
  return S_OK;
}

HRESULT DirectSound::CreateWaveBuffer(const char* path, DSSound** out, DWORD flags, DWORD bytes, float gain) {
  if (out) *out = nullptr;
  WAVEFORMATEX format{};
  void* data = nullptr;
  const DWORD decoded = LoadSound(path, &format, &data, bytes, gain);
  HRESULT hr = E_FAIL;
  // CreateBuffer copies the samples, so the decoded block is freed below whether or not it
  // succeeded.
  if (decoded) hr = CreateBuffer(out, flags, &format, data, std::max(bytes, decoded));
  if (data) LocalFree(data);
  if (FAILED(hr)) print_log("%s: %s \"%s\"", "DirectSound::CreateWaveBuffer", HResultToText(hr), path ? path : "");
  return hr;
}

HRESULT DirectSound::PlayOnce(const char* path, LONG volume, DWORD flags, float gain) {
  if (!g_DirectSound) return E_FAIL;
  DSSound* sound = nullptr;
  const HRESULT hr = CreateWaveBuffer(path, &sound, flags, 0, gain);
  if (FAILED(hr)) return hr;
  if (volume != sound->m_volume) sound->SetVolume(volume);
  // The buffer now belongs to its timer and may already be destroyed if it could not play. The
  // result reports only whether it was created.
  sound->PlayAndDelete();
  return hr;
}

// Adds no reference. Among buffers of the same name the one nearest the front is found, an order
// IsListed can change.
DSSound* DirectSound::FindSound(const char* name) {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  if (!g_DirectSound || !name) return nullptr;
  for (DSSound* s : g_DirectSound->m_buffers) {
    if (s->m_name && *s->m_name == name) return s;
  }
  return nullptr;
}

bool DirectSound::IsListed(const DSSound* sound, bool to_front, std::uint64_t serial) {
  std::lock_guard<std::recursive_mutex> hold(SoundLock());
  if (!g_DirectSound) return false;
  auto& list = g_DirectSound->m_buffers;
  // Only the address is compared, so a stale pointer can be asked about; members are read through
  // the list entry once it is found. Serials start at 1, leaving 0 to mean no check.
  const auto it = std::find(list.begin(), list.end(), sound);
  if (it == list.end() || (serial && (*it)->m_serial != serial)) return false;
  if (to_front) list.splice(list.begin(), list, it);
  return true;
}
