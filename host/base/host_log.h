// The host layer's one door to the program's log. The host layer sits below
// the game code and cannot call its log writer, so the program installs a sink
// at start-up; until then (and in tests that install none) lines go to stderr.
#pragma once

#include <cstdarg>
#include <string>

#include "host/base/win_types.h"

namespace host {

using log_sink_t = void (*)(const char* line);

// Installs the sink that receives every host log line (without line end).
// Passing null restores the stderr default. Returns the previous sink.
log_sink_t set_log_sink(log_sink_t sink);

// printf-style line to the sink; the text is cut at 4,095 bytes.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vlog(const char* format, std::va_list args);

// Log and return: one line "op: why", then hr, so an early exit reads
//   if (!ok) return host::log_fail(E_FAIL, "D3DXSaveSurfaceToFile", why);
HRESULT log_fail(HRESULT hr, const char* op, const char* why);
HRESULT log_fail(HRESULT hr, const char* op, const std::string& why);

}  // namespace host
