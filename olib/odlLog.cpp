/*
 * Writes problem lines piece by piece to one shared stream, so a line must be ended before another
 * begins; a null name counts as empty.
 */
#include "olib/odlLog.h"

#include "base/log_print.h"

std::ostream& odlBeginLogLine(const char* source, int line, odlSeverity severity) {
  std::ostream& os = ostrel::logstream::instance();
  os << source << '(' << line << (severity == odlError ? "): error: " : "): warning: ");
  return os;
}

void odlEndLogLine(std::ostream& os, const char* name) {
  os << (name ? name : "") << ostrel::logstream::endl_crlf;
}

void odlEndLogLineQuoted(std::ostream& os, const char* name) {
  os << '"' << (name ? name : "") << '"' << ostrel::logstream::endl_crlf;
}
