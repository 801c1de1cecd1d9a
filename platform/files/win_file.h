// One open file, shaped like the Windows file calls the file layer is written
// against: program paths (wide, '\', any case) map to the disk through
// host/fs, and failures leave a Windows error code in LastError().
#pragma once

#include <string>

#include "host/base/win_types.h"
#include "host/fs/fs.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_INVALID_HANDLE = 6;

class WinFile {
 public:
  WinFile() = default;
  ~WinFile() { Close(); }
  WinFile(const WinFile&) = delete;
  WinFile& operator=(const WinFile&) = delete;

  // Closes a file still open, then opens the path. Opening for writing makes
  // missing folders of the path and tries once more.
  bool Open(const wchar_t* path, DWORD access, DWORD shareMode, DWORD creation, DWORD flags);
  // Collects every write in memory instead of a file (the crash-safe writer
  // hands the bytes to an atomic replace afterwards).
  void OpenMemory(std::string* sink);
  // Moves to offset from the beginning.
  bool Seek(LONGLONG offset);
  // Reads up to size bytes; *read receives the count (0 at the end).
  bool Read(void* buffer, DWORD size, DWORD* read);
  // Writes size bytes; *written receives the count, which equals size on success.
  bool Write(const void* data, DWORD size, DWORD* written);
  // The file's size in bytes (0 when closed).
  ULONGLONG Size();
  bool Flush();
  // Flushes and closes; the object may be opened again.
  void Close();

  bool IsOpen() const { return m_file.is_open() || m_sink != nullptr; }
  DWORD LastError() const { return m_lastError; }

 private:
  bool Fail(DWORD error);

  host::fs::file_t m_file;
  std::string* m_sink = nullptr;
  std::size_t m_sinkPos = 0;
  bool m_written = false;
  DWORD m_lastError = 0;
};
