// The software mixer and its buffers. One lock guards every buffer's playing
// state and the list of buffers that play; the sound bytes themselves are
// written through Lock without it, as DirectSound allows (a streaming writer
// fills only the part the cursor has left).
#include "host/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/audio/mixer_buffer.h"

namespace host::audio {
namespace {

struct mixer_state_t {
  std::mutex lock;
  // Each entry holds one reference, taken by Play and given back by the
  // first pull that finds the buffer stopped.
  std::vector<mixer_buffer*> active;
};

mixer_state_t& mixer_state() {
  static mixer_state_t* state = new mixer_state_t;  // outlives every static buffer holder
  return *state;
}

// Positions and steps are 32.32 fixed point: the frame number in the high half, the fraction in
// the low half. This value is a step of exactly one frame.
constexpr std::uint64_t kOne = std::uint64_t{1} << 32;

// Copying the bytes avoids an unaligned or wrongly typed read from the byte buffer.
inline float read_sample16(const std::uint8_t* p) {
  std::int16_t s;
  std::memcpy(&s, p, 2);
  return static_cast<float>(s);
}
// 8-bit PCM is unsigned with silence at 128. It is brought to the 16-bit scale: 0 gives -32768,
// 128 gives 0 and 255 gives 32512.
inline float read_sample8(const std::uint8_t* p) { return (static_cast<float>(*p) - 128.0f) * 256.0f; }

template <int Bits>
inline float read_sample(const std::uint8_t* p) {
  if constexpr (Bits == 16) {
    return read_sample16(p);
  } else {
    return read_sample8(p);
  }
}

}  // namespace

// Volume is in hundredths of a decibel, so -2000 (-20 dB) gives 10^-1 = 0.1. The lowest setting is
// true silence, not the 0.00001 the formula would give.
float volume_gain(long volume) {
  if (volume <= DSBVOLUME_MIN) return 0.0f;
  if (volume >= DSBVOLUME_MAX) return 1.0f;
  return static_cast<float>(std::pow(10.0, static_cast<double>(volume) / 2000.0));
}

// Panning only weakens the opposite side and never boosts: pan 2000 gives left 0.1 and right 1.0.
void pan_gains(long pan, float& left, float& right) {
  pan = std::clamp(pan, static_cast<long>(DSBPAN_LEFT), static_cast<long>(DSBPAN_RIGHT));
  left = pan > 0 ? volume_gain(-pan) : 1.0f;
  right = pan < 0 ? volume_gain(pan) : 1.0f;
}

void pull(std::int16_t* out, std::size_t frames) {
  // The sum is kept in floats so that several loud buffers can pass the 16-bit range before the
  // final clamp. Each thread reuses its own storage, which is cleared for every pull.
  thread_local std::vector<float> acc;
  acc.assign(frames * output_channels, 0.0f);
  std::vector<mixer_buffer*> finished;
  {
    mixer_state_t& m = mixer_state();
    std::lock_guard<std::mutex> hold(m.lock);
    for (mixer_buffer* b : m.active) {
      if (b->playing()) b->mix_into(acc.data(), frames);
      // Tested again after mixing, because mix_into stops a one-shot buffer that reaches its end.
      // This also catches buffers halted earlier by Stop.
      if (!b->playing()) finished.push_back(b);
    }
    if (!finished.empty()) {
      // The same test under the same lock picks exactly the buffers gathered in finished, so each
      // entry removed here gets one Release below.
      std::erase_if(m.active, [](mixer_buffer* b) { return !b->playing(); });
    }
  }
  for (std::size_t i = 0; i < acc.size(); ++i) {
    const float v = std::clamp(acc[i], -32768.0f, 32767.0f);
    out[i] = static_cast<std::int16_t>(std::lrintf(v));
  }
  // Released outside the lock: a last reference frees the buffer. By hand,
  // because host/ sits below the holders of base/.
  for (mixer_buffer* b : finished) b->Release();
}

double play_level(IDirectSoundBuffer8* buffer, double window) {
  // A null pointer or another kind of buffer fails the cast and reports level 0.
  auto* b = dynamic_cast<mixer_buffer*>(buffer);
  return b ? b->level_around_cursor(window) : 0.0;
}

// ---- mixer_buffer ---------------------------------------------------------------------

mixer_buffer::mixer_buffer(const WAVEFORMATEX& format, DWORD bytes, DWORD flags, bool primary)
    : data_(bytes, 0), format_(format), flags_(flags), primary_(primary) {
  format_.cbSize = 0;
  // Bytes after the last whole frame are never played: 10 bytes with 4-byte frames make 2 frames.
  frames_ = format_.nBlockAlign ? bytes / format_.nBlockAlign : 0;
  frequency_ = format_.nSamplesPerSec;
}

ULONG mixer_buffer::AddRef() { return ++refs_; }

ULONG mixer_buffer::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT mixer_buffer::GetCurrentPosition(DWORD* play_cursor, DWORD* write_cursor) {
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  // A cursor that has just reached the end stands at the start again.
  const std::uint64_t frame = frames_ ? (position_ >> 32) % frames_ : 0;
  // Both cursors report the same place, the next frame to be mixed. It moves on when a pull mixes,
  // not as time passes.
  const DWORD play = static_cast<DWORD>(frame) * format_.nBlockAlign;
  if (play_cursor) *play_cursor = play;
  if (write_cursor) *write_cursor = play;
  return DS_OK;
}

// Averages the absolute sample values, on the 16-bit scale, of all channels within the given
// seconds on either side of the cursor.
double mixer_buffer::level_around_cursor(double window) {
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  const int bits = format_.wBitsPerSample;
  const int channels = format_.nChannels;
  // Written as a negated comparison so that a NaN window is refused along with negative ones.
  if (frames_ == 0 || (bits != 8 && bits != 16) || channels < 1 || !(window >= 0)) return 0.0;
  const std::uint64_t at = (position_ >> 32) % frames_;
  // Capped to the buffer's length before the conversion to an integer, which a huge window would
  // overflow.
  const double span = std::min(window * format_.nSamplesPerSec, static_cast<double>(frames_));
  const auto reach = static_cast<std::uint64_t>(span);
  // The range is cut at the buffer's ends and does not wrap, even for a looping sound. With the
  // cursor at 100 and a reach of 441, it covers frames 0 to 541.
  const std::uint64_t first = at > reach ? at - reach : 0;
  const std::uint64_t last = std::min<std::uint64_t>(frames_, at + reach + 1);
  double sum = 0;
  std::uint64_t count = 0;
  for (std::uint64_t f = first; f < last; ++f) {
    const std::uint8_t* p = data_.data() + f * format_.nBlockAlign;
    for (int c = 0; c < channels; ++c, ++count)
      sum += std::fabs(bits == 16 ? read_sample16(p + c * 2) : read_sample8(p + c));
  }
  return count ? sum / static_cast<double>(count) : 0.0;
}

HRESULT mixer_buffer::GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) {
  // A null format asks just for the size needed, so the caller must then pass somewhere to put it.
  if (!format) {
    if (!written) return DSERR_INVALIDPARAM;
    *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  const DWORD n = std::min<DWORD>(size, sizeof(WAVEFORMATEX));
  std::memcpy(format, &format_, n);
  if (written) *written = n;
  return DS_OK;
}

HRESULT mixer_buffer::GetVolume(LONG* volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  *volume = volume_;
  return DS_OK;
}

HRESULT mixer_buffer::GetPan(LONG* pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  *pan = pan_;
  return DS_OK;
}

HRESULT mixer_buffer::GetFrequency(DWORD* frequency) {
  if (!frequency) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  *frequency = frequency_;
  return DS_OK;
}

HRESULT mixer_buffer::GetStatus(DWORD* status) {
  if (!status) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

// The caller gets bare pointers into the sound memory and no lock stays held, which is why Unlock
// has nothing to do.
HRESULT mixer_buffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                           DWORD flags) {
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  if (primary_) return DSERR_PRIOLEVELNEEDED;
  const DWORD size = static_cast<DWORD>(data_.size());
  // GetCurrentPosition takes the mixer's lock itself. That mutex is not recursive, so this method
  // must not hold it here.
  if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // The region wraps at the end of the ring: with 1000 bytes, offset 900 and length 300 give parts
  // of 100 and 200 bytes, the second from the start.
  const DWORD first = std::min(bytes, size - offset);
  *part1 = data_.data() + offset;
  *bytes1 = first;
  if (part2) *part2 = first < bytes ? data_.data() : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  // A wrapped region needs both second-part pointers. The first part is already filled in by now,
  // so the caller must go by the result.
  if (first < bytes && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT mixer_buffer::Play(DWORD, DWORD, DWORD flags) {
  if (primary_) return DS_OK;
  mixer_state_t& m = mixer_state();
  std::lock_guard<std::mutex> hold(m.lock);
  // Set even when the buffer already plays, so another Play can switch looping on or off without
  // moving the cursor.
  looping_ = (flags & DSBPLAY_LOOPING) != 0;
  if (frames_ == 0) return DS_OK;
  if (!playing_) {
    playing_ = true;
    // A buffer stopped and restarted between two pulls is still listed with its reference. Listing
    // it twice would mix it twice and take a second reference.
    if (std::find(m.active.begin(), m.active.end(), this) == m.active.end()) {
      AddRef();
      m.active.push_back(this);
    }
  }
  return DS_OK;
}

HRESULT mixer_buffer::SetCurrentPosition(DWORD position) {
  if (primary_) return DSERR_INVALIDCALL;
  if (position >= data_.size()) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  // Rounded down to a whole frame, with the fraction cleared: byte 10 with 4-byte frames becomes
  // frame 2.
  position_ = static_cast<std::uint64_t>(position / format_.nBlockAlign) << 32;
  return DS_OK;
}

HRESULT mixer_buffer::SetFormat(const WAVEFORMATEX* format) {
  // Only the primary buffer takes a format; the mixer's output stays fixed.
  if (!format) return DSERR_INVALIDPARAM;
  return primary_ ? DS_OK : DSERR_INVALIDCALL;
}

HRESULT mixer_buffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  volume_ = volume;
  update_gains();
  return DS_OK;
}

HRESULT mixer_buffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  pan_ = pan;
  update_gains();
  return DS_OK;
}

HRESULT mixer_buffer::SetFrequency(DWORD frequency) {
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // Replaced before the range check, which would refuse the value 0.
  if (frequency == DSBFREQUENCY_ORIGINAL) frequency = format_.nSamplesPerSec;
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  frequency_ = frequency;
  return DS_OK;
}

HRESULT mixer_buffer::Stop() {
  std::lock_guard<std::mutex> hold(mixer_state().lock);
  // The position is kept, so a later Play resumes here. The list entry and its reference stay
  // until the next pull.
  playing_ = false;
  return DS_OK;
}

HRESULT mixer_buffer::Unlock(void*, DWORD, void*, DWORD) { return DS_OK; }

// Callers hold the mixer's lock, so a pull never sees one side updated without the other. Volume
// -2000 with pan 2000 gives 0.01 left and 0.1 right.
void mixer_buffer::update_gains() {
  const float gain = volume_gain(volume_);
  float left = 1.0f;
  float right = 1.0f;
  if (flags_ & DSBCAPS_CTRLPAN) pan_gains(pan_, left, right);
  gain_left_ = gain * left;
  gain_right_ = gain * right;
}

// Adds the buffer into an interleaved stereo sum; a mono sample feeds both sides. Runs under the
// lock taken by pull.
template <int Bits, int Channels>
void mixer_buffer::mix_typed(float* acc, std::size_t frames) {
  constexpr int kBytes = Bits / 8;
  constexpr int kAlign = kBytes * Channels;
  const std::uint8_t* data = data_.data();
  const std::uint64_t end = static_cast<std::uint64_t>(frames_) << 32;
  // Source frames per output frame: a buffer at half the output rate steps by 0.5, so each of its
  // frames spans two output frames.
  const std::uint64_t step = (static_cast<std::uint64_t>(frequency_) << 32) / output_rate;
  const float gl = gain_left_;
  const float gr = gain_right_;
  std::uint64_t pos = position_;
  std::size_t i = 0;
  while (i < frames) {
    // Checked before any read, because a looping buffer may have ended the last pull exactly at or
    // past its end.
    if (pos >= end) {
      if (!looping_) {
        playing_ = false;
        pos = 0;
        break;
      }
      // The remainder keeps the overshoot, fraction included, so loops do not drift in time.
      pos %= end;
    }
    if (step == kOne) {
      // Same rate as the output: a straight run up to the end of the buffer.
      const std::uint32_t at = static_cast<std::uint32_t>(pos >> 32);
      // With 100 frames wanted and 30 left in the buffer, 30 are mixed here; the next turn of the
      // loop wraps or stops.
      const std::size_t run = std::min<std::size_t>(frames - i, frames_ - at);
      const std::uint8_t* p = data + static_cast<std::size_t>(at) * kAlign;
      float* a = acc + i * 2;
      for (std::size_t k = 0; k < run; ++k, p += kAlign, a += 2) {
        const float l = read_sample<Bits>(p);
        const float r = Channels == 2 ? read_sample<Bits>(p + kBytes) : l;
        a[0] += l * gl;
        a[1] += r * gr;
      }
      i += run;
      pos += static_cast<std::uint64_t>(run) << 32;
      continue;
    }
    // Another rate: linear interpolation between this frame and the next
    // (the first again when looping, the same one at the very end).
    const std::uint32_t at = static_cast<std::uint32_t>(pos >> 32);
    std::uint32_t next = at + 1;
    if (next >= frames_) next = looping_ ? 0 : at;
    // The low half divided by 2^32 is the way to the next frame: 0x80000000 gives 0.5.
    const float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    const std::uint8_t* p0 = data + static_cast<std::size_t>(at) * kAlign;
    const std::uint8_t* p1 = data + static_cast<std::size_t>(next) * kAlign;
    const float l0 = read_sample<Bits>(p0);
    const float l1 = read_sample<Bits>(p1);
    const float r0 = Channels == 2 ? read_sample<Bits>(p0 + kBytes) : l0;
    const float r1 = Channels == 2 ? read_sample<Bits>(p1 + kBytes) : l1;
    acc[i * 2] += (l0 + (l1 - l0) * t) * gl;
    acc[i * 2 + 1] += (r0 + (r1 - r0) * t) * gr;
    ++i;
    pos += step;
  }
  // A one-shot buffer stops as soon as its last frame has been mixed.
  if (!looping_ && pos >= end) {
    // Stopping here lets the same pull drop the buffer from the list, and the reset makes the next
    // Play start at the beginning.
    playing_ = false;
    pos = 0;
  }
  position_ = pos;
}

void mixer_buffer::mix_into(float* acc, std::size_t frames) {
  // Without frames, end would be 0 and the wrap in mix_typed would divide by zero.
  if (frames_ == 0) {
    playing_ = false;
    return;
  }
  const bool stereo = format_.nChannels == 2;
  if (format_.wBitsPerSample == 16) {
    stereo ? mix_typed<16, 2>(acc, frames) : mix_typed<16, 1>(acc, frames);
  } else {
    stereo ? mix_typed<8, 2>(acc, frames) : mix_typed<8, 1>(acc, frames);
  }
}

}  // namespace host::audio
