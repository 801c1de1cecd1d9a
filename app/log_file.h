// The program's log file: one per run in the write folder, emptied at start-up.
#pragma once

#include <string>

// The log's full path (Windows-shaped, wide); built on the first call.
const std::wstring& GetLogFilePath();

// Appends the text to the log file (and the debugger output). No line end is added.
void WriteLog(const char* text);
void WriteLogIfEnabled(const char* text);
void WriteLogW(const wchar_t* text);
void WriteLogFormatW(const wchar_t* format, ...);
