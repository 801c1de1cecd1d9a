// The program-wide log print and the data readers' log stream; both end in
// WriteLog.
#pragma once

#include <ostream>

#include "host/base/win_types.h"

extern int log_enabled;

void print_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_log_s(const char* text);
void FormatAndLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace ostrel::logstream {
std::ostream& instance();
// Ends a line with CR LF and flushes it to the log as one text.
std::ostream& endl_crlf(std::ostream& os);
}  // namespace ostrel::logstream
