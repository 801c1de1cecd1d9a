#include "base/log_print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <streambuf>
#include <vector>

#include "base/log_file.h"

int log_enabled = 1;

namespace {

constexpr std::size_t max_line = 65531;

void vprint_log(const char* format, std::va_list args) {
  // Per thread rather than on the stack (worker threads may have small
  // stacks), made on a thread's first line so idle threads carry none. Lines
  // logged while the thread ends, after its buffer is gone, get their own.
  static thread_local bool gone = false;
  struct holder_t {
    std::unique_ptr<char[]> buffer;
    ~holder_t() { gone = true; }
  };
  static thread_local holder_t holder;
  std::unique_ptr<char[]> own;
  char* buffer = nullptr;
  if (gone) {
    own.reset(new char[65536]);
    buffer = own.get();
  } else {
    if (!holder.buffer) holder.buffer.reset(new char[65536]);
    buffer = holder.buffer.get();
  }
  int n = std::vsnprintf(buffer, max_line + 1, format, args);
  std::size_t length = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (length > max_line) length = max_line;
  std::memcpy(buffer + length, "\r\n", 3);
  WriteLog(buffer);
}

}  // namespace

void print_log(const char* format, ...) {
  if (!log_enabled) return;
  std::va_list args;
  va_start(args, format);
  vprint_log(format, args);
  va_end(args);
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
