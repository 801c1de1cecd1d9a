#include "platform/files/win_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/fs/fs.h"

namespace {

DWORD ToWinError(int error, const std::string& diskPath) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: {
      const std::string parent = host::fs::parent_path(diskPath);
      return parent.empty() || host::fs::is_folder(parent) ? ERROR_FILE_NOT_FOUND
                                                           : ERROR_PATH_NOT_FOUND;
    }
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_OUTOFMEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

int OpenFlags(DWORD access, DWORD creation) {
  int flags = O_CLOEXEC;
  const bool read = (access & GENERIC_READ) != 0;
  const bool write = (access & GENERIC_WRITE) != 0;
  flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: break;
  }
  return flags;
}

}  // namespace

bool WinFile::Fail(int error) {
  m_lastError = static_cast<DWORD>(error);
  return false;
}

bool WinFile::Open(const wchar_t* path, DWORD access, DWORD shareMode, DWORD creation,
                   DWORD flags) {
  Close();
  if (path == nullptr || *path == 0) return Fail(ERROR_PATH_NOT_FOUND);
  const std::string disk = host::fs::to_disk_path(std::wstring_view(path));
  const int openFlags = OpenFlags(access, creation);
  m_fd = ::open(disk.c_str(), openFlags, 0644);
  if (m_fd < 0) {
    DWORD error = ToWinError(errno, disk);
    if (error == ERROR_PATH_NOT_FOUND && (access & GENERIC_WRITE) &&
        host::fs::create_folders(host::fs::parent_path(disk))) {
      m_fd = ::open(disk.c_str(), openFlags, 0644);
      if (m_fd < 0) error = ToWinError(errno, disk);
    }
    if (m_fd < 0) return Fail(error);
  }
  struct stat st;
  if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(m_fd);
    m_fd = -1;
    return Fail(ERROR_ACCESS_DENIED);
  }
#ifdef POSIX_FADV_SEQUENTIAL
  if (flags & FILE_FLAG_SEQUENTIAL_SCAN) ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (flags & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
#endif
  m_written = false;
  m_lastError = 0;
  return true;
}

void WinFile::OpenMemory(std::string* sink) {
  Close();
  m_sink = sink;
  m_sinkPos = 0;
  m_lastError = 0;
}

bool WinFile::Seek(LONGLONG offset) {
  if (offset < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (m_sink) {
    m_sinkPos = static_cast<std::size_t>(offset);
    return true;
  }
  if (m_fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) return Fail(ERROR_NEGATIVE_SEEK);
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
  if (m_fd < 0) return Fail(ERROR_INVALID_HANDLE);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read) *read = done;
      return Fail(ERROR_READ_FAULT);
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return true;
}

bool WinFile::Write(const void* data, DWORD size, DWORD* written) {
  if (written) *written = 0;
  if (m_sink) {
    if (m_sinkPos + size > m_sink->size()) m_sink->resize(m_sinkPos + size);
    std::memcpy(m_sink->data() + m_sinkPos, data, size);
    m_sinkPos += size;
    if (written) *written = size;
    return true;
  }
  if (m_fd < 0) return Fail(ERROR_INVALID_HANDLE);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::write(m_fd, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      return Fail(ERROR_WRITE_FAULT);
    }
    done += static_cast<DWORD>(n);
  }
  m_written = true;
  if (written) *written = done;
  return true;
}

ULONGLONG WinFile::Size() {
  if (m_sink) return m_sink->size();
  struct stat st;
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
  return static_cast<ULONGLONG>(st.st_size);
}

bool WinFile::Flush() {
  if (m_sink) return true;
  if (m_fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (::fsync(m_fd) != 0) return Fail(ERROR_WRITE_FAULT);
  return true;
}

void WinFile::Close() {
  m_sink = nullptr;
  if (m_fd < 0) return;
  // Only what was written needs to reach the disk before the handle goes.
  if (m_written) ::fsync(m_fd);
  ::close(m_fd);
  m_fd = -1;
}
