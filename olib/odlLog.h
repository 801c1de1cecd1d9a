// Compiler-style problem lines of the data readers on the log stream:
// <source>(<line>): error: <message pieces> <name>
// The record-table reader writes the table name as it is; the document loader
// frames the document name in double quotes.
#pragma once

#include <ostream>

enum odlSeverity { odlError, odlWarning };

// Starts a line; the caller streams the message and ends it with odlEndLogLine.
std::ostream& odlBeginLogLine(const char* source, int line, odlSeverity severity);
// Writes the table name as it is and ends the line.
void odlEndLogLine(std::ostream& os, const char* name);
// Frames the document name in double quotes and ends the line.
void odlEndLogLineQuoted(std::ostream& os, const char* name);
