// Sound files to PCM: MP3 (behind any ID3v2 tag), Ogg Vorbis, and canonical
// 44-byte-header WAV for everything else. Every size is checked against the
// bytes that were read; a damaged or cut-off file gives 0 and a log line.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "host/audio/decode.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "platform/sound/DirectSound.h"

namespace {

// DecodeWav reads its fields at fixed offsets inside this header and takes the samples to start
// right behind it, so no chunk is searched for.
constexpr DWORD kWavHeader = 44;

// The top byte is widened before its shift: as a promoted int, a value of 0x80 or more would run
// into the sign bit.
DWORD ReadLE32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD ReadLE16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

const char* VorbisErrorText(int code) {
  switch (code) {
    case host::audio::ov_eversion: return "Vorbis version mismatch.";
    case host::audio::ov_ebadheader: return "Invalid Vorbis bitstream header.";
    case host::audio::ov_enotvorbis: return "Bitstream does not contain any Vorbis data.";
    case host::audio::ov_efault: return "Internal logic fault; indicates a bug or heap/stack corruption.";
    case host::audio::ov_eread: return "A read from media returned an error.";
    case host::audio::ov_hole: return "Interruption in the data.";
    case host::audio::ov_ebadlink: return "Invalid stream section.";
    default: return "unknown error.";
  }
}

// The 0 is the decoders' own failure result, so they can log and leave in one return statement.
DWORD VorbisFailure(const char* path, int code) {
  print_log("%s:Ogg/Vorbis Error(%s): %s", "dslib", path, VorbisErrorText(code));
  return 0;
}

DWORD LoadFailure(const char* path, const char* kind, const char* why) {
  print_log("%s:%s Error(%s): %s", "dslib", kind, path, why);
  return 0;
}

// Hands the decoded bytes to the caller's block or a new zeroed one.
bool StorePcm(void** data, DWORD bytes, const BYTE* pcm, DWORD have) {
  // A null *data asks for a LocalAlloc block, which then belongs to the caller; any other block
  // must have room for `bytes` bytes.
  if (!*data) {
    *data = LocalAlloc(LPTR, std::max<DWORD>(bytes, 1));
    if (!*data) return false;
  } else {
    std::memset(*data, 0, bytes);
  }
  // Both paths above left the block zeroed, so whatever the source cannot fill stays zero: with
  // bytes 1000 and have 600, the last 400 are zeros.
  std::memcpy(*data, pcm, std::min(bytes, have));
  return true;
}

// The block align must agree with the other fields: 16-bit stereo has to state 2 * 16 / 8 = 4.
bool ValidFormat(const WAVEFORMATEX& f) {
  return (f.nChannels == 1 || f.nChannels == 2) && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
         f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

WAVEFORMATEX Pcm16(int channels, long rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  return f;
}

DWORD DecodeMp3(const char* path, const BYTE* bytes, DWORD size, WAVEFORMATEX* format, void** data, DWORD limit) {
  // A trailing ID3v1 tag is not audio.
  if (size >= 128 && std::memcmp(bytes + size - 128, "TAG", 3) == 0) size -= 128;
  host::audio::pcm_info_t info;
  std::vector<std::uint8_t> pcm;
  std::string why;
  // `why` carries the reason on failure, but may also be filled on success, where it is only
  // logged as a warning.
  if (!host::audio::decode_mpeg(bytes, size, limit, info, pcm, why)) return LoadFailure(path, "ACM", why.c_str());
  if (!why.empty()) print_log("%s:%s Warning(%s): %s", "dslib", "ACM", path, why.c_str());
  const WAVEFORMATEX f = Pcm16(info.channels, info.rate);
  if (!ValidFormat(f)) return LoadFailure(path, "ACM", "unsupported channels or rate.");
  // With a limit the result is the limit itself, even when fewer bytes were decoded; StorePcm
  // leaves zeros in the gap.
  const DWORD result = limit ? limit : static_cast<DWORD>(pcm.size());
  if (format) *format = f;
  if (data && !StorePcm(data, result, pcm.data(), static_cast<DWORD>(pcm.size()))) return 0;
  return result;
}

DWORD DecodeOgg(const char* path, const BYTE* bytes, DWORD size, WAVEFORMATEX* format, void** data, DWORD limit) {
  host::audio::vorbis_stream stream;
  const int opened = stream.open(bytes, size);
  if (opened != 0) return VorbisFailure(path, opened);
  const host::audio::pcm_info_t info = stream.info();
  const WAVEFORMATEX f = Pcm16(info.channels, info.rate);
  if (!ValidFormat(f)) return LoadFailure(path, "Ogg/Vorbis", "unsupported channels or rate.");
  const std::int64_t frames = stream.total_frames();
  // The product is formed in 64 bits so that it cannot wrap before the comparison with
  // max_decoded_bytes; a missing length counts as 0.
  const std::uint64_t total = frames > 0 ? static_cast<std::uint64_t>(frames) * f.nBlockAlign : 0;
  if (!limit && (frames <= 0 || total > host::audio::max_decoded_bytes))
    return LoadFailure(path, "Ogg/Vorbis", frames <= 0 ? "the stream has no length." : "the stream is too long.");
  const DWORD result = limit ? limit : static_cast<DWORD>(total);
  if (format) *format = f;
  if (!data) return result;
  // Noted before *data is filled in, because the error path may free only a block that was
  // allocated here.
  const bool own_block = !*data;
  // Without a limit the whole stream is decoded before its block is made: a
  // damaged header may promise far more than the data holds.
  std::vector<char> decoded;
  char chunk[1 << 16];
  char* out = nullptr;
  // With a limit the output size is fixed in advance, so the samples are decoded straight into the
  // zeroed destination and `chunk` serves only as the cap on one read.
  if (limit) {
    if (!*data) {
      *data = LocalAlloc(LPTR, std::max<DWORD>(result, 1));
      if (!*data) return 0;
    } else {
      std::memset(*data, 0, result);
    }
    out = static_cast<char*>(*data);
  }
  DWORD filled = 0;
  while (filled < result) {
    const int want = static_cast<int>(std::min<DWORD>(result - filled, sizeof chunk));
    const long got = stream.read(out ? out + filled : chunk, want);
    // The end of the stream is no error in itself. A limited load keeps the zeros behind the last
    // sample, while a full load is judged by the length check after the loop.
    if (got == 0) break;
    if (got < 0) {
      // A block the caller brought stays allocated, with whatever was decoded so far.
      if (limit && own_block) {
        LocalFree(*data);
        *data = nullptr;
      }
      return VorbisFailure(path, static_cast<int>(got));
    }
    if (!out) decoded.insert(decoded.end(), chunk, chunk + got);
    filled += static_cast<DWORD>(got);
  }
  if (limit) return result;
  // Every frame the last page promised must be there.
  if (filled < result) return LoadFailure(path, "Ogg/Vorbis", "the stream breaks off early.");
  if (!StorePcm(data, result, reinterpret_cast<const BYTE*>(decoded.data()), result)) return 0;
  return result;
}

DWORD DecodeWav(const char* path, const BYTE* bytes, DWORD size, WAVEFORMATEX* format, void** data, DWORD limit) {
  if (size < kWavHeader) return LoadFailure(path, "WAV", "the header is cut off.");
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  // These fields are stored little-endian at fixed places; the average byte rate is worked out
  // from them instead of being read.
  f.nChannels = ReadLE16(bytes + 22);
  f.nSamplesPerSec = ReadLE32(bytes + 24);
  f.nBlockAlign = ReadLE16(bytes + 32);
  f.wBitsPerSample = ReadLE16(bytes + 34);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  // Only plain PCM plays; a compressed or impossible format would play noise.
  if (ReadLE16(bytes + 20) != WAVE_FORMAT_PCM) return LoadFailure(path, "WAV", "not PCM.");
  if (!ValidFormat(f)) return LoadFailure(path, "WAV", "unsupported channels, rate or sample size.");
  const DWORD data_size = ReadLE32(bytes + 40);
  const DWORD result = limit ? limit : data_size;
  if (result == 0) return LoadFailure(path, "WAV", "the sound holds no samples.");
  if (format) *format = f;
  // A query for the size or format ends here, before the check that the samples are present, since
  // LoadSound reads little more than the header for it.
  if (!data) return result;
  // With a limit of 1000 and 600 data bytes, only 600 must be in the file; the result is still
  // 1000 and the last 400 bytes are zeros.
  const DWORD wanted = limit ? std::min(data_size, limit) : data_size;
  // The subtraction cannot wrap, because a size below the header was refused at the top.
  if (wanted > size - kWavHeader) return LoadFailure(path, "WAV", "the samples are cut off.");
  if (static_cast<std::uint64_t>(result) > host::audio::max_decoded_bytes)
    return LoadFailure(path, "WAV", "the sound is too long.");
  if (!StorePcm(data, result, bytes + kWavHeader, wanted)) return 0;
  return result;
}

void ApplyGain(const WAVEFORMATEX& f, void* data, DWORD bytes, float gain) {
  if (f.wBitsPerSample == 16) {
    auto* p = static_cast<BYTE*>(data);
    // The bound leaves an odd last byte untouched instead of reading past the end.
    for (DWORD i = 0; i + 1 < bytes; i += 2) {
      const std::int16_t s = static_cast<std::int16_t>(ReadLE16(p + i));
      // Scaled samples are cut toward zero and saturate instead of wrapping: 20000 at gain 2 would
      // be 40000 and becomes 32767.
      const double v = std::clamp(std::trunc(s * static_cast<double>(gain)), -32768.0, 32767.0);
      const auto w = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
      p[i] = static_cast<BYTE>(w & 0xFF);
      p[i + 1] = static_cast<BYTE>(w >> 8);
    }
  } else if (f.wBitsPerSample == 8) {
    auto* p = static_cast<BYTE*>(data);
    for (DWORD i = 0; i < bytes; ++i) {
      // 8-bit samples are unsigned around 128, so only the distance from the middle is scaled: 100
      // at gain 0.5 gives 128 - 14 = 114.
      const double v = std::clamp(128.0 + std::trunc((p[i] - 128) * static_cast<double>(gain)), 0.0, 255.0);
      p[i] = static_cast<BYTE>(v);
    }
  }
}

}  // namespace

DWORD DirectSound::DecodeSound(const char* path, const BYTE* bytes, DWORD size, WAVEFORMATEX* format, void** data,
                               DWORD limit, float gain) {
  if (!path) path = "";
  if (!bytes) return 0;
  const BYTE* body = bytes;
  DWORD body_size = size;
  bool as_wav = false;
  if (size >= 10 && std::memcmp(bytes, "ID3", 3) == 0) {
    // The tag length has seven useful bits per byte and leaves out its own 10-byte header: bytes
    // 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so 267 bytes are skipped.
    const DWORD tag = 10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 |
                            (bytes[9] & 0x7F));
    if (tag > size) {
      as_wav = true;
    } else {
      body += tag;
      body_size -= tag;
    }
  }
  WAVEFORMATEX decoded{};
  DWORD result = 0;
  // An MPEG frame starts with eleven set bits: all of the first byte and the top three of the
  // second.
  if (!as_wav && body_size >= 2 && body[0] == 0xFF && (body[1] & 0xE0) == 0xE0) {
    result = DecodeMp3(path, body, body_size, &decoded, data, limit);
  } else if (!as_wav && body_size >= 3 && std::memcmp(body, "Ogg", 3) == 0) {
    result = DecodeOgg(path, body, body_size, &decoded, data, limit);
  } else {
    // The WAV path gets the original bytes, not the body behind a tag.
    result = DecodeWav(path, bytes, size, &decoded, data, limit);
  }
  // The decoders wrote to a local format, so a failed load leaves the caller's *format as it was.
  if (!result) return 0;
  if (format) *format = decoded;
  // Gain is applied only when the caller took both format and samples; a gain of exactly 1 skips
  // the pass.
  if (gain != 1.0f && format && data && *data) ApplyGain(decoded, *data, result, gain);
  return result;
}

DWORD DirectSound::LoadSound(const char* path, WAVEFORMATEX* format, void** data, DWORD limit, float gain) {
  if (!path) return 0;
  const std::wstring wide = host::text::cp932_to_wide(path);
  // Only the header (and the wanted part) is read when the whole sound is not asked for.
  const DWORD read_limit = (!data || limit) ? limit + kWavHeader : 0;
  DWORD size = 0;
  void* file = LoadFileW(wide.c_str(), &size, read_limit);
  if (!file) return 0;
  const DWORD result = DecodeSound(path, static_cast<const BYTE*>(file), size, format, data, limit, gain);
  // The samples were copied or decoded into their own block, so the raw file is no longer needed.
  LocalFree(file);
  return result;
}
