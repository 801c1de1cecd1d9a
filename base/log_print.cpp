#include "base/log_print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <streambuf>
#include <vector>

#include "base/log_file.h"
#include "base/sys_helpers.h"
#include "base/thread_buffer.h"

int log_enabled = 1;

namespace {

constexpr std::size_t max_line = 65531;

void vprint_log(const char* format, std::va_list args) {
  thread_buffer_t<char, 65536> buffer;
  int n = std::vsnprintf(buffer.get(), max_line + 1, format, args);
  std::size_t length = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (length > max_line) length = max_line;
  std::memcpy(buffer.get() + length, "\r\n", 3);
  WriteLog(buffer.get());
}

}  // namespace

void print_log(const char* format, ...) {
  if (!log_enabled) return;
  std::va_list args;
  va_start(args, format);
  vprint_log(format, args);
  va_end(args);
}

HRESULT log_fail(HRESULT hr, const char* op) {
  print_log("%s: %s", op, HResultToText(hr));
  return hr;
}

HRESULT log_fail(HRESULT hr, const char* op, const char* name) {
  print_log("%s: %s \"%s\"", op, HResultToText(hr), name ? name : "no name");
  return hr;
}

HRESULT log_fail_path(HRESULT hr, const char* op, const char* path) {
  print_log("%s: %s \"%s\"", op, HResultToText(hr), path ? path : "(NULL)");
  return hr;
}

void print_log_s(const char* text) { print_log("%s", text ? text : ""); }

void FormatAndLog(const char* format, ...) {
  char buffer[4096];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);  // a longer text is cut
  va_end(args);
  print_log("%s", buffer);
}

namespace ostrel::logstream {
namespace {

std::mutex& lock() {
  static std::mutex* m = new std::mutex;  // outlives the stream at exit
  return *m;
}

// No put area: every character reaches overflow, and a flush hands the
// collected text to the log writer as one text.
class logstreambuf : public std::streambuf {
 public:
  logstreambuf() { buffer_.reserve(4096); }
  ~logstreambuf() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    std::lock_guard guard(lock());
    if (!traits_type::eq_int_type(c, traits_type::eof()) && c != 0)
      buffer_.push_back(static_cast<char>(c));
    return 0;
  }

  int sync() override {
    std::lock_guard guard(lock());
    if (!buffer_.empty()) {
      buffer_.push_back('\0');
      if (log_enabled) WriteLog(buffer_.data());
      buffer_.clear();
    }
    return 0;
  }

 private:
  std::vector<char> buffer_;
};

}  // namespace

std::ostream& instance() {
  // The buffer is built first so that it is destroyed last, flushing what
  // was written without a final flush.
  static logstreambuf buffer;
  static std::ostream stream(&buffer);
  return stream;
}

std::ostream& endl_crlf(std::ostream& os) {
  os.put('\r');
  os.put('\n');
  return os.flush();
}

}  // namespace ostrel::logstream
