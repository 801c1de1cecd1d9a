#include "base/log_file.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "base/log_print.h"
#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "host/sys/sys.h"
#include "host/text/text.h"

namespace {

// Never destroyed: texts logged from other objects' destructors at exit must
// still find the path and the lock.
struct log_state_t {
  std::mutex mutex;
  std::wstring path;      // program path, empty until set
  std::string disk_path;  // the same on disk
  // Held open between lines (start-up writes dozens); each line is one
  // unbuffered write, so a crash loses none. Closed when the path changes or
  // the file is replaced, and after a failed write, so the next line opens
  // the file afresh.
  host::fs::file_t file;
  // Start-up's lines from before the log exists (a settings file renamed
  // aside, no instance lock): kept until the log is emptied, then written.
  bool keeping = false;
  std::string kept;
};

// Enough for start-up's few lines; a flood past it is not kept.
constexpr std::size_t kKeptLogBytes = 64 * 1024;

log_state_t& state() {
  static log_state_t* s = new log_state_t;
  return *s;
}

void stderr_if_terminal(const char* text) {
  static const bool terminal = host::sys::stderr_is_terminal();
  if (terminal) std::fputs(text, stderr);
}

std::atomic<debug_output_t> g_debug_output{&stderr_if_terminal};

}  // namespace

const std::wstring& GetLogFilePath() {
  log_state_t& s = state();
  std::lock_guard lock(s.mutex);
  return s.path;
}

void SetLogFilePath(const std::wstring& path) {
  log_state_t& s = state();
  std::lock_guard lock(s.mutex);
  s.path = path;
  s.disk_path = path.empty() ? std::string() : host::fs::to_disk_path(std::wstring_view(path));
  s.file.close();
}

debug_output_t SetDebugOutput(debug_output_t output) {
  return g_debug_output.exchange(output ? output : &stderr_if_terminal);
}

void WriteLog(const char* text) {
  if (!text || !*text) return;
  g_debug_output.load()(text);
  log_state_t& s = state();
  std::lock_guard lock(s.mutex);
  if (s.disk_path.empty()) {
    if (s.keeping && s.kept.size() + std::strlen(text) <= kKeptLogBytes) s.kept += text;
    return;
  }
  if (!s.file.is_open() && !s.file.open(s.disk_path, host::fs::open_mode::append | host::fs::open_mode::create)) return;
  if (!s.file.write_all(host::text::cp932_to_utf8(text))) s.file.close();
}

void WriteLogIfEnabled(const char* text) {
  if (log_enabled) WriteLog(text);
}

void WriteLogW(const wchar_t* text) {
  if (!text || !*text) return;
  std::string narrow;
  if (!host::text::wide_to_cp932(text, narrow)) narrow = host::text::wide_to_cp932(std::wstring_view(text));
  if (narrow.size() > 65535) return;  // does not fit the log's text buffer
  WriteLog(narrow.c_str());
}

void WriteLogFormatW(const wchar_t* format, ...) {
  if (!log_enabled || !format) return;
  constexpr std::size_t max_chars = 65531;
  std::va_list args;
  va_start(args, format);
  std::wstring text = host::text::format_wide(format, args);
  va_end(args);
  if (text.size() > max_chars) text.resize(max_chars);
  text += L"\r\n";
  WriteLogW(text.c_str());
}

bool EmptyLogFile() {
  const bool folder = host::fs::ensure_folder(host::fs::folder_t::write);
  std::string disk_path, kept;
  {
    log_state_t& s = state();
    std::lock_guard lock(s.mutex);
    disk_path = s.disk_path;
    if (disk_path.empty()) return folder;
    kept.swap(s.kept);
    s.keeping = false;
    s.file.close();
  }
  // Emptied in place, without the lock: the last run's log is given up
  // anyway, so a crash-safe replacement (two syncs and a rename) would keep
  // nothing more.
  host::fs::file_t file;
  const bool replaced =
      file.open(disk_path, host::fs::open_mode::write | host::fs::open_mode::create | host::fs::open_mode::truncate) &&
      file.write_all(host::text::cp932_to_utf8(kept)) && file.close();
  {
    // A line logged meanwhile may have opened the file replaced: the next opens the new one.
    log_state_t& s = state();
    std::lock_guard lock(s.mutex);
    s.file.close();
  }
  return replaced && folder;
}

void KeepLogLinesUntilEmptied() {
  log_state_t& s = state();
  std::lock_guard lock(s.mutex);
  s.keeping = true;
  s.kept.clear();
}

namespace {
void host_log_sink(const char* line) {
  print_log_s(host::text::utf8_to_cp932(line ? line : "").c_str());
}
}  // namespace

void InstallHostLogSink() { host::set_log_sink(&host_log_sink); }
