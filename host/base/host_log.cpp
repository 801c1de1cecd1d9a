/*
 * Formats each line into a stack buffer and passes it to the current sink, an atomic pointer that
 * can be swapped while other threads log. The sink must copy a line it wants to keep.
 */
#include "host/base/host_log.h"

#include <atomic>
#include <cstdio>

namespace host {
namespace {

void stderr_sink(const char* line) { std::fprintf(stderr, "%s\n", line); }

std::atomic<log_sink_t> g_sink{&stderr_sink};

}  // namespace

log_sink_t set_log_sink(log_sink_t sink) {
  // The stored pointer is never null, so vlog calls it unchecked.
  return g_sink.exchange(sink ? sink : &stderr_sink);
}

void vlog(const char* format, std::va_list args) {
  char buffer[4096];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  g_sink.load()(buffer);
}

void log(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  vlog(format, args);
  va_end(args);
}

HRESULT log_fail(HRESULT hr, const char* op, const char* why) {
  log("%s: %s", op, why ? why : "");
  return hr;
}

HRESULT log_fail(HRESULT hr, const char* op, const std::string& why) { return log_fail(hr, op, why.c_str()); }

}  // namespace host
