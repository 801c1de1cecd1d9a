// Compiler-style problem lines of the data readers on the log stream:
// <source>(<line>): error: <message pieces> "<name>"
#pragma once

#include <ostream>

enum odlSeverity { odlError, odlWarning };

// Starts a line; the caller streams the message and ends it with odlEndLogLine.
std::ostream& odlBeginLogLine(const char* source, int line, odlSeverity severity);
// Frames the document or table name in double quotes and ends the line.
void odlEndLogLine(std::ostream& os, const char* name);
