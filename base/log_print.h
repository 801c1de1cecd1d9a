// The program-wide log print and the data readers' log stream; both end in
// WriteLog.
#pragma once

#include <ostream>

#include "host/base/win_types.h"

// The logging switch: while 0, print_log and the stream's flush write nothing.
extern int log_enabled;

// printf-style line to the log; CR LF is added, the text cut at 65,531 bytes.
void print_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text verbatim as one line.
void print_log_s(const char* text);
// Formats into a 4,096-byte buffer first, then logs that text verbatim.
void FormatAndLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Log and return: one line "op: error", then for a named line the name (or
// "no name") in quotes, for a path line the path (or "(NULL)") in quotes.
// Each returns hr, so an early exit reads
//   if (FAILED(hr)) return log_fail(hr, "D3DTexture::Load", name);
HRESULT log_fail(HRESULT hr, const char* op);
HRESULT log_fail(HRESULT hr, const char* op, const char* name);
HRESULT log_fail_path(HRESULT hr, const char* op, const char* path);

namespace ostrel::logstream {
std::ostream& instance();
// Ends a line with CR LF and flushes it to the log as one text.
std::ostream& endl_crlf(std::ostream& os);
}  // namespace ostrel::logstream
