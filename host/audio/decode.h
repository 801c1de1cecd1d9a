// Decoders of compressed sound files held in memory: Ogg Vorbis through
// vorbisfile and MPEG audio through libmpg123 (the stand-in for the system's
// MP3 codec). Both give 16-bit signed little-endian PCM. Damaged or cut-off
// data is refused with a reason; nothing is read outside the given bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::audio {

// A longer decoded sound than this is refused (a damaged header can claim
// gigabytes): about 25 minutes of 44.1 kHz 16-bit stereo.
inline constexpr std::uint64_t max_decoded_bytes = 256u << 20;

struct pcm_info_t {
  int channels = 0;
  long rate = 0;
};

// vorbisfile result codes, as its callers report them.
inline constexpr int ov_false = -1;
inline constexpr int ov_eof = -2;
inline constexpr int ov_hole = -3;
inline constexpr int ov_eread = -128;
inline constexpr int ov_efault = -129;
inline constexpr int ov_eimpl = -130;
inline constexpr int ov_einval = -131;
inline constexpr int ov_enotvorbis = -132;
inline constexpr int ov_ebadheader = -133;
inline constexpr int ov_eversion = -134;
inline constexpr int ov_enotaudio = -135;
inline constexpr int ov_ebadpacket = -136;
inline constexpr int ov_ebadlink = -137;
inline constexpr int ov_enoseek = -138;

// An Ogg Vorbis stream opened over memory (the bytes must outlive it).
class vorbis_stream {
 public:
  vorbis_stream();
  ~vorbis_stream();
  vorbis_stream(const vorbis_stream&) = delete;
  vorbis_stream& operator=(const vorbis_stream&) = delete;

  // 0, or the vorbisfile error of the open.
  int open(const void* data, std::size_t size);
  pcm_info_t info() const;
  // PCM frames of the whole stream (negative: unknown).
  std::int64_t total_frames() const;
  // Fills up to `bytes` of 16-bit little-endian PCM: the bytes written, 0 at
  // the end, or a negative vorbisfile error.
  long read(void* out, int bytes);

 private:
  struct impl_t;
  impl_t* impl_;
};

// Decodes a whole MPEG audio stream (behind any ID3v2 tag; a trailing ID3v1
// tag is left out by the caller). Stops after `limit` bytes when it is not 0.
// False with a reason for data that holds no decodable frame. Bytes after
// the last whole frame (a frame cut off, or stray bytes) are dropped: the
// answer is true and `why` says what was dropped, for the log.
bool decode_mpeg(const void* data, std::size_t size, std::size_t limit, pcm_info_t& info,
                 std::vector<std::uint8_t>& pcm, std::string& why);

}  // namespace host::audio
