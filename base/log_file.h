// The program's log file: one per run in the write folder, emptied at start-up.
// Text arrives as CP932 and is stored as UTF-8, each line ending in CR LF.
#pragma once

#include <string>

// The log's full path (Windows-shaped, wide); empty until start-up sets it.
const std::wstring& GetLogFilePath();

// Appends the text to the log file (and the debugger output). No line end is
// added. Until the path is set the text reaches only the debugger.
// Writes from several threads are serialised; a failed write is silent.
void WriteLog(const char* text);
void WriteLogIfEnabled(const char* text);
void WriteLogW(const wchar_t* text);
// Windows-style wide format: %s and %c take wide arguments, %hs and %hc
// narrow ones (%ls/%lc and %S/%C work as on Windows too).
void WriteLogFormatW(const wchar_t* format, ...);

// Start-up: replaces the previous run's log with an empty file (crash-safely)
// and creates the write folder when it is missing. False, logged, when the
// folder cannot be made or the file cannot be written. The lines kept since
// KeepLogLinesUntilEmptied open the new log.
bool EmptyLogFile();
// Start-up's first step: the lines logged before the log's path is set are
// kept (up to 64 KB) for EmptyLogFile instead of reaching only the debugger.
void KeepLogLinesUntilEmptied();

// Sends the host layer's log lines (UTF-8, no line end) into the log as
// lines of their own. Start-up installs it once the log path exists.
void InstallHostLogSink();

// Where "debugger output" goes; by default stderr while it is a terminal.
// Returns the previous target; null restores the default. For tests.
using debug_output_t = void (*)(const char* text);
debug_output_t SetDebugOutput(debug_output_t output);

// Points the log at a file: start-up gives it the path table's log path, tests
// their own. An empty path sends texts only to the debugger.
void SetLogFilePath(const std::wstring& path);
