/*
 * Compresses or expands raw deflate data step by step around a single z_stream. A Begin call
 * resets everything and fixes the direction, AddInput queues bytes, and Feed lets zlib append to
 * the output buffer. The caller takes that output and calls ClearOutput, or hands over another
 * buffer, before the space runs out. Unread input and the output count carry over from one Feed to
 * the next until Reset.
 */
#include "platform/files/zlib_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// zlib counts in uInt; larger spans are handed over in slices.
constexpr std::size_t kMaxSpan = std::numeric_limits<uInt>::max();
}  // namespace

ZlibStream::ZlibStream(int capacity) {
  const std::size_t size = capacity < 0 ? 32768 : static_cast<std::size_t>(capacity);
  m_ownOut.resize(size);
  m_out = m_ownOut.data();
  m_outCapacity = size;
}

ZlibStream::~ZlibStream() { Reset(); }

bool ZlibStream::BeginInflate() {
  Reset();
  // The negative window size selects raw data with a 32 KB window. The mode is set only after
  // success, so Reset never ends a stream that was not set up.
  if (inflateInit2(&m_stream, -15) != Z_OK) return false;
  m_mode = kInflating;
  return true;
}

bool ZlibStream::BeginDeflate(int level) {
  Reset();
  if (deflateInit2(&m_stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  m_mode = kDeflating;
  return true;
}

void ZlibStream::AddInput(const void* data, std::size_t size) {
  if (m_stream.avail_in == 0) {
    // Nothing pending: zlib reads the caller's bytes in place.
    m_pending.clear();
    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    m_stream.avail_in = static_cast<uInt>(std::min(size, kMaxSpan));
    if (size <= kMaxSpan) return;
    m_pending.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  } else {
    // Joined in a separate vector because next_in may point into m_pending, which must stay intact
    // until copied.
    std::vector<BYTE> joined(m_stream.next_in, m_stream.next_in + m_stream.avail_in);
    joined.insert(joined.end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    m_pending.swap(joined);
  }
  m_stream.next_in = m_pending.data();
  m_stream.avail_in = static_cast<uInt>(std::min(m_pending.size(), kMaxSpan));
}

void ZlibStream::SetOutput(void* out, std::size_t capacity) {
  m_out = static_cast<BYTE*>(out);
  m_outCapacity = capacity;
  m_outCount = 0;
}

int ZlibStream::Feed(int flush) {
  if (m_mode == kNone) return Z_STREAM_ERROR;
  m_flush = flush;
  int result = Z_OK;
  // Loops only for spans above zlib's 32-bit counters.
  for (;;) {
    const std::size_t space = std::min(OutputSpace(), kMaxSpan);
    m_stream.next_out = m_out + m_outCount;
    m_stream.avail_out = static_cast<uInt>(space);
    result = m_mode == kInflating ? inflate(&m_stream, flush) : deflate(&m_stream, flush);
    m_outCount += space - m_stream.avail_out;
    if (result != Z_OK || m_stream.avail_out != 0 || OutputSpace() == 0) break;
  }
  // Leftover bytes already inside m_pending are owned here and stay where they are.
  if (m_stream.avail_in != 0 && (m_pending.empty() || m_stream.next_in < m_pending.data() ||
                                 m_stream.next_in >= m_pending.data() + m_pending.size())) {
    // Keep the leftover: the caller may refill the buffer it came from.
    std::vector<BYTE> rest(m_stream.next_in, m_stream.next_in + m_stream.avail_in);
    m_pending.swap(rest);
    m_stream.next_in = m_pending.data();
  }
  return result;
}

void ZlibStream::Reset() {
  // zlib's own memory hangs off m_stream, so it must be ended before the struct is zeroed.
  if (m_mode == kInflating) inflateEnd(&m_stream);
  if (m_mode == kDeflating) deflateEnd(&m_stream);
  m_mode = kNone;
  m_stream = z_stream{};
  m_flush = Z_NO_FLUSH;
  m_pending.clear();
  m_outCount = 0;
}
