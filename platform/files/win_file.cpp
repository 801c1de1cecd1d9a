/*
 * Gives one object two back ends behind Windows-style calls: a disk file, or a string in memory
 * that the caller owns. A non-null m_sink selects the string in Seek, Read, Write, Size and Flush.
 * Open and OpenMemory both close what was open before, so the two are not active together.
 * Failures pass through Fail, which records the code for LastError().
 */
#include "platform/files/win_file.h"

#include <algorithm>
#include <cstring>

namespace {

DWORD ToWinError(host::fs::file_error_t error, const std::string& diskPath) {
  using host::fs::file_error_t;
  switch (error) {
    // Windows tells a missing file from a missing folder, so the parent is looked up. Open depends
    // on the difference: only the missing-folder code makes it create folders.
    case file_error_t::not_found: {
      const std::string parent = host::fs::parent_path(diskPath);
      return parent.empty() || host::fs::is_folder(parent) ? ERROR_FILE_NOT_FOUND
                                                           : ERROR_PATH_NOT_FOUND;
    }
    case file_error_t::access_denied: return ERROR_ACCESS_DENIED;
    case file_error_t::exists: return ERROR_FILE_EXISTS;
    case file_error_t::no_memory: return ERROR_OUTOFMEMORY;
    case file_error_t::invalid: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

unsigned OpenMode(DWORD access, DWORD creation, DWORD flags) {
  namespace mode = host::fs::open_mode;
  unsigned how = 0;
  if (access & GENERIC_READ) how |= mode::read;
  if (access & GENERIC_WRITE) how |= mode::write;
  switch (creation) {
    case CREATE_NEW: how |= mode::create | mode::exclusive; break;
    case CREATE_ALWAYS: how |= mode::create | mode::truncate; break;
    case OPEN_ALWAYS: how |= mode::create; break;
    case TRUNCATE_EXISTING: how |= mode::truncate; break;
    // OPEN_EXISTING adds nothing: without the create bit a missing file is an error.
    default: break;
  }
  if (flags & FILE_FLAG_SEQUENTIAL_SCAN) how |= mode::sequential;
  if (flags & FILE_FLAG_RANDOM_ACCESS) how |= mode::random;
  return how;
}

}  // namespace

// Returns false so that a caller can record the code and leave in one statement.
bool WinFile::Fail(DWORD error) {
  m_lastError = error;
  return false;
}

bool WinFile::Open(const wchar_t* path, DWORD access, DWORD shareMode, DWORD creation,
                   DWORD flags) {
  Close();
  if (path == nullptr || *path == 0) return Fail(ERROR_PATH_NOT_FOUND);
  const std::string disk = host::fs::to_disk_path(std::wstring_view(path));
  const unsigned how = OpenMode(access, creation, flags);
  if (!m_file.open(disk, how)) {
    DWORD error = ToWinError(m_file.last_error(), disk);
    // Folders are made only after a first attempt has failed, which spares the usual case the
    // extra work. If the second attempt fails too, its own error replaces the first.
    if (error == ERROR_PATH_NOT_FOUND && (access & GENERIC_WRITE) &&
        host::fs::create_folders(host::fs::parent_path(disk))) {
      if (!m_file.open(disk, how)) error = ToWinError(m_file.last_error(), disk);
    }
    if (!m_file.is_open()) return Fail(error);
  }
  m_written = false;
  m_lastError = 0;
  return true;
}

// The string is borrowed and must live until Close or the next open. Its present content stays,
// and writing starts over it at position 0.
void WinFile::OpenMemory(std::string* sink) {
  Close();
  m_sink = sink;
  m_sinkPos = 0;
  m_lastError = 0;
}

bool WinFile::Seek(LONGLONG offset) {
  if (offset < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (m_sink) {
    // A position past the end is accepted; the string grows only when something is written there.
    m_sinkPos = static_cast<std::size_t>(offset);
    return true;
  }
  if (!m_file.is_open()) return Fail(ERROR_INVALID_HANDLE);
  if (!m_file.seek(static_cast<std::uint64_t>(offset))) return Fail(ERROR_NEGATIVE_SEEK);
  return true;
}

bool WinFile::Read(void* buffer, DWORD size, DWORD* read) {
  if (read) *read = 0;
  if (m_sink) {
    const std::size_t n = m_sinkPos < m_sink->size() ? std::min<std::size_t>(size, m_sink->size() - m_sinkPos) : 0;
    std::memcpy(buffer, m_sink->data() + m_sinkPos, n);
    m_sinkPos += n;
    if (read) *read = static_cast<DWORD>(n);
    return true;
  }
  if (!m_file.is_open()) return Fail(ERROR_INVALID_HANDLE);
  std::size_t done = 0;
  const bool ok = m_file.read(buffer, size, done);
  // The count is handed over before the result is judged, so a failed read still reports the bytes
  // that arrived.
  if (read) *read = static_cast<DWORD>(done);
  return ok || Fail(ERROR_READ_FAULT);
}

bool WinFile::Write(const void* data, DWORD size, DWORD* written) {
  if (written) *written = 0;
  if (m_sink) {
    // Grows the string to the end of this write and fills any gap with zeros: 4 bytes written at
    // position 10 of an empty string make it 14 long. Writes inside the string overwrite and leave
    // its length alone.
    if (m_sinkPos + size > m_sink->size()) m_sink->resize(m_sinkPos + size);
    std::memcpy(m_sink->data() + m_sinkPos, data, size);
    m_sinkPos += size;
    if (written) *written = size;
    return true;
  }
  if (!m_file.is_open()) return Fail(ERROR_INVALID_HANDLE);
  std::size_t done = 0;
  const bool ok = m_file.write_all(data, size, done);
  if (written) *written = static_cast<DWORD>(done);
  if (!ok) return Fail(ERROR_WRITE_FAULT);
  // Makes Close sync the file; one that was only read is closed without that cost.
  m_written = true;
  return true;
}

ULONGLONG WinFile::Size() {
  if (m_sink) return m_sink->size();
  return m_file.size();
}

bool WinFile::Flush() {
  if (m_sink) return true;
  if (!m_file.is_open()) return Fail(ERROR_INVALID_HANDLE);
  if (!m_file.sync()) return Fail(ERROR_WRITE_FAULT);
  return true;
}

// Lets go of the string without touching its content, so the caller can use the collected bytes
// afterwards. Calling it again does nothing, and m_lastError is kept.
void WinFile::Close() {
  m_sink = nullptr;
  if (!m_file.is_open()) return;
  // Only what was written needs to reach the disk before the handle goes.
  if (m_written) m_file.sync();
  m_file.close();
}
