/*
 * Runs the save folder's file operations on the host file system and reports their outcomes as
 * Win32 error codes. Wide paths pass through DiskPath before they reach a host call. Copy and
 * Write both end in WriteCopies, so a disk that overrides WriteCopies changes them too. Times are
 * counted in 100 ns steps from 1601, so Now and SaveFileExists give values that compare directly.
 */
#include "scenario/save/SaveDisk.h"

#include <chrono>
#include <string_view>
#include <thread>

#include "host/fs/fs.h"
#include "platform/files/win_file.h"

namespace Script {

namespace {

std::string DiskPath(const std::wstring& path) { return host::fs::to_disk_path(std::wstring_view(path)); }

}  // namespace

DWORD SaveDisk::Delete(const std::wstring& path) {
  const std::string disk = DiskPath(path);
  // Something that exists but is not a file, such as a folder, answers access denied, so it is not
  // mistaken for a slot that is already gone.
  if (!host::fs::is_file(disk)) return host::fs::exists(disk) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  return host::fs::remove_file(disk) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD SaveDisk::Copy(const std::wstring& destination, const std::wstring& source) {
  const std::string from = DiskPath(source);
  if (!host::fs::is_file(from)) return ERROR_FILE_NOT_FOUND;
  // The source is read whole before the destination is touched, so a failed read leaves the
  // destination as it was.
  std::string bytes;
  if (!host::fs::read_file(from, bytes)) return ERROR_READ_FAULT;
  return Write(destination, bytes.data(), bytes.size()) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

bool SaveDisk::Write(const std::wstring& path, const void* data, std::size_t size) {
  return WriteCopies({path}, data, size) == 1;
}

std::size_t SaveDisk::WriteCopies(const std::vector<std::wstring>& paths, const void* data, std::size_t size) {
  std::vector<std::string> disk;
  for (const std::wstring& path : paths) {
    // An empty path or a folder that cannot be made ends the list; the paths after it are dropped,
    // so the count returned refers to the first paths without gaps.
    if (path.empty()) break;
    disk.push_back(DiskPath(path));
    const std::string folder = host::fs::parent_path(disk.back());
    if (!folder.empty() && !host::fs::create_folders(folder)) {
      disk.pop_back();
      break;
    }
  }
  return host::fs::replace_files(disk, std::string_view(static_cast<const char*>(data), size));
}

void SaveDisk::Wait(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

ULONGLONG SaveDisk::Now() {
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  // Nanoseconds to 100 ns steps: one second is 1,000,000,000 / 100 = 10,000,000 steps. A clock set
  // before 1970 counts as 1970.
  const auto steps = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
  return kFileTimeOf1970 + static_cast<ULONGLONG>(steps > 0 ? steps : 0);
}

ostrel::installed_t<SaveDisk>& SaveDiskSlot() {
  static ostrel::installed_t<SaveDisk> slot;
  return slot;
}

bool SaveFileExists(const std::wstring& path, ULONGLONG* lastWrite) {
  host::fs::file_info_t info;
  // On false, lastWrite keeps the caller's value.
  if (!host::fs::stat_file(DiskPath(path), info) || info.is_folder) return false;
  if (lastWrite) {
    const std::int64_t steps = info.write_time_ns / 100;
    *lastWrite = kFileTimeOf1970 + static_cast<ULONGLONG>(steps > 0 ? steps : 0);
  }
  return true;
}

bool SaveFolderExists(const std::wstring& folder) { return folder.empty() || host::fs::is_folder(DiskPath(folder)); }

}  // namespace Script
