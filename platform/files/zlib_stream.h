// A thin stream object over zlib's raw deflate (no zlib header or trailer),
// shared by the compressed block and the archive reader.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <vector>

#include "host/base/win_types.h"

class ZlibStream {
 public:
  enum Mode { kNone = 0, kDeflating = 1, kInflating = 2 };

  // capacity -1 gives an own output buffer of 32768 bytes; 0 gives none (the
  // caller then supplies one with SetOutput).
  explicit ZlibStream(int capacity = -1);
  ~ZlibStream();
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;

  bool BeginInflate();
  bool BeginDeflate(int level);

  // Hands in more input. Bytes still unconsumed from earlier calls stay in
  // front of the new ones.
  void AddInput(const void* data, std::size_t size);
  // Writes the output into the caller's buffer from now on instead of the own
  // one; the count of waiting output starts again at 0.
  void SetOutput(void* out, std::size_t capacity);

  // Runs deflate or inflate once on the current input and output space and
  // returns zlib's result. Input that is left over is kept so that the
  // caller's buffer may be reused.
  int Feed(int flush);

  BYTE* Output() const { return m_out; }
  std::size_t OutputCount() const { return m_outCount; }
  std::size_t OutputSpace() const { return m_outCapacity - m_outCount; }
  // Makes the output buffer empty again (the bytes have been taken).
  void ClearOutput() { m_outCount = 0; }
  std::size_t PendingInput() const { return m_stream.avail_in; }
  uLong TotalOut() const { return m_stream.total_out; }
  Mode GetMode() const { return m_mode; }

  // Ends the current zlib stream, drops pending input and empties the output.
  void Reset();

 private:
  Mode m_mode = kNone;
  z_stream m_stream{};
  int m_flush = Z_NO_FLUSH;
  std::vector<BYTE> m_pending;
  std::vector<BYTE> m_ownOut;
  BYTE* m_out = nullptr;
  std::size_t m_outCapacity = 0;
  std::size_t m_outCount = 0;
};
