// MPEG audio through libmpg123, fed from memory in one piece.
#include <mpg123.h>

#include "host/audio/decode.h"

namespace host::audio {
namespace {

bool mpeg_library_ready() {
  static const bool ready = mpg123_init() == MPG123_OK;
  return ready;
}

struct mpeg_handle_t {
  mpg123_handle* h = nullptr;
  ~mpeg_handle_t() {
    if (h) mpg123_delete(h);
  }
};

}  // namespace

bool decode_mpeg(const void* data, std::size_t size, std::size_t limit, pcm_info_t& info,
                 std::vector<std::uint8_t>& pcm, std::string& why) {
  pcm.clear();
  info = {};
  why.clear();
  if (!mpeg_library_ready()) {
    why = "the MPEG decoder could not start";
    return false;
  }
  int error = 0;
  mpeg_handle_t handle;
  handle.h = mpg123_new(nullptr, &error);
  if (!handle.h) {
    why = mpg123_plain_strerror(error);
    return false;
  }
  mpg123_param(handle.h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Only 16-bit signed output, at whatever rate and channels the stream has.
  mpg123_format_none(handle.h);
  const long* rates = nullptr;
  std::size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (std::size_t i = 0; i < rate_count; ++i) {
    mpg123_format(handle.h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  if (mpg123_open_feed(handle.h) != MPG123_OK || size > 0x7FFFFFFF) {
    why = mpg123_strerror(handle.h);
    return false;
  }
  if (mpg123_feed(handle.h, static_cast<const unsigned char*>(data), size) != MPG123_OK) {
    why = mpg123_strerror(handle.h);
    return false;
  }
  unsigned char chunk[16384];
  bool format_known = false;
  for (;;) {
    std::size_t done = 0;
    const int result = mpg123_read(handle.h, chunk, sizeof chunk, &done);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(handle.h, &rate, &channels, &encoding);
      if (format_known && (rate != info.rate || channels != info.channels)) {
        why = "the stream changes its format";
        return false;
      }
      info = {channels, rate};
      format_known = true;
    } else if (result != MPG123_OK && result != MPG123_NEED_MORE && result != MPG123_DONE) {
      why = mpg123_strerror(handle.h);
      return false;
    }
    if (done) {
      if (pcm.size() + done > max_decoded_bytes) {
        why = "the decoded sound is too long";
        return false;
      }
      pcm.insert(pcm.end(), chunk, chunk + done);
      if (limit && pcm.size() >= limit) {
        pcm.resize(limit);
        return true;
      }
    }
    if (result == MPG123_NEED_MORE || result == MPG123_DONE) break;
  }
  if (!format_known || pcm.empty()) {
    why = "no MPEG audio frame could be decoded";
    return false;
  }
  // Bytes the decoder still holds are the start of a frame it never got whole
  // (expected only when the caller read no more than the part it wants):
  // every whole frame plays, the rest is dropped with a note.
  long left = 0;
  double ignored = 0;
  if (!limit && mpg123_getstate(handle.h, MPG123_BUFFERFILL, &left, &ignored) == MPG123_OK && left > 0)
    why = "the last " + std::to_string(left) + " bytes are no whole frame and were dropped";
  return true;
}

}  // namespace host::audio
