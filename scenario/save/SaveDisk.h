// The file operations of the save folder: delete, copy and write slot files
// and thumbnails (an automatic save and the memory save in one write), wait
// between retries, read the system time. Failures come
// back as Win32 error codes, as the retry rules of the slot operations name
// them. Tests install a disk that fails on purpose (SaveDiskSlot()) to see
// the retries and the restores; the program keeps this one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/installed.h"
#include "host/base/win_types.h"

namespace Script {

// FILETIME counts 100 ns steps from 1601-01-01; this is 1970-01-01.
inline constexpr ULONGLONG kFileTimeOf1970 = 116444736000000000ull;

class SaveDisk {
 public:
  // The crash-safe writes are this class's own; tests install failing disks.
  static constexpr bool kOwnBodiesAreReal = true;
  virtual ~SaveDisk() = default;

  // 0 when the file is gone; ERROR_FILE_NOT_FOUND when there was none;
  // another Win32 error code when it stays.
  virtual DWORD Delete(const std::wstring& path);
  // Copies the source over the destination through a temporary file beside
  // it, so the destination is either the old file or the whole copy. 0, or
  // ERROR_FILE_NOT_FOUND for a missing source, or another Win32 error code.
  virtual DWORD Copy(const std::wstring& destination, const std::wstring& source);
  // Replaces the file crash-safely (every byte checked, synced, renamed);
  // false leaves the old file as it was.
  bool Write(const std::wstring& path, const void* data, std::size_t size);
  // The same bytes over each file, crash-safely, the data synced once; how
  // many of them, from the first on, were replaced (the rest stay as they
  // were).
  virtual std::size_t WriteCopies(const std::vector<std::wstring>& paths, const void* data, std::size_t size);
  virtual void Wait(DWORD milliseconds);
  // The system time as a FILETIME count (100 ns steps since 1601), the unit
  // of the slots' last-write times.
  virtual ULONGLONG Now();
};

ostrel::installed_t<SaveDisk>& SaveDiskSlot();
inline SaveDisk& GetSaveDisk() { return SaveDiskSlot().get(); }

// Whether a file exists on disk, and its last-write time (FILETIME count).
bool SaveFileExists(const std::wstring& path, ULONGLONG* lastWrite = nullptr);
// Whether a folder (a path ending in its separator) exists on disk; the
// empty path, the current folder, always does.
bool SaveFolderExists(const std::wstring& folder);

}  // namespace Script
