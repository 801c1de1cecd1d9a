#include "base/log_file.h"

#include <string>

#include <gtest/gtest.h>

#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

TEST(LogFile, StoresUtf8AndFormatsWideArgumentsTheWindowsWay) {
  test_support::log_capture_t log;
  WriteLog("\x95\x5C\x8E\xA6\r\n");  // CP932 "表示"
  WriteLogW(L"\u8868 wide\r\n");
  WriteLogFormatW(L"%s=%d %hs %c", L"path", 7, "narrow", L'z');
  WriteLog("");
  WriteLog(nullptr);
  EXPECT_EQ(log.text(),
            "\xE8\xA1\xA8\xE7\xA4\xBA\r\n"
            "\xE8\xA1\xA8 wide\r\n"
            "path=7 narrow z\r\n");
}

TEST(LogFile, NarrowArgumentsOfWideLinesAreCp932) {
  test_support::log_capture_t log;
  // CP932 "表示" and "表": glibc alone would stop the line at the first one.
  WriteLogFormatW(L"%hs=%d|%S|%-3hs|%ls", "\x95\x5C\x8E\xA6", 7, "\x95\x5C", "a", L"end");
  EXPECT_EQ(log.text(), "\xE8\xA1\xA8\xE7\xA4\xBA=7|\xE8\xA1\xA8|a  |end\r\n");
}

TEST(LogFile, HostLinesBecomeLogLines) {
  test_support::log_capture_t log;
  InstallHostLogSink();
  host::log("host::fs: %s \"%s\"", "failed", "\xE8\xA1\xA8");  // a UTF-8 path
  host::set_log_sink(nullptr);
  EXPECT_EQ(log.text(), "host::fs: failed \"\xE8\xA1\xA8\"\r\n");
}

std::string g_debug_text;
void record_debug(const char* text) { g_debug_text += text; }

TEST(LogFile, IsEmptiedAtStartUp) {
  test_support::temp_roots_t roots;
  auto previous_output = SetDebugOutput(&record_debug);
  SetLogFilePath(L"");
  g_debug_text.clear();
  WriteLog("before the path\r\n");
  EXPECT_EQ(g_debug_text, "before the path\r\n");

  const std::string disk = roots.root(host::fs::folder_t::write) + "solmarch_21.log";
  ASSERT_TRUE(host::fs::replace_file(disk, "previous run\r\n"));
  SetLogFilePath(host::text::utf8_to_wide(disk));
  EXPECT_TRUE(EmptyLogFile());
  WriteLog("this run\r\n");
  std::string text;
  ASSERT_TRUE(host::fs::read_file(disk, text));
  EXPECT_EQ(text, "this run\r\n");

  // A write folder that cannot be made, or a log that is a folder: reported.
  const std::string file = roots.base() + "a file";
  ASSERT_TRUE(host::fs::replace_file(file, "x"));
  const std::string write = host::fs::set_folder_override(host::fs::folder_t::write, file + "/below");
  SetLogFilePath(host::text::utf8_to_wide(file + "/below/solmarch_21.log"));
  EXPECT_FALSE(EmptyLogFile());
  host::fs::set_folder_override(host::fs::folder_t::write, write);
  ASSERT_TRUE(host::fs::create_folders(roots.base() + "log folder"));
  SetLogFilePath(host::text::utf8_to_wide(roots.base() + "log folder"));
  EXPECT_FALSE(EmptyLogFile());

  SetLogFilePath(L"");
  SetDebugOutput(previous_output);
}

// Start-up logs a few lines before the log exists (a settings file renamed
// aside, no instance lock): they open the new log instead of being lost.
TEST(LogFile, LinesBeforeTheLogExistsOpenIt) {
  test_support::temp_roots_t roots;
  auto previous_output = SetDebugOutput(&record_debug);
  SetLogFilePath(L"");
  KeepLogLinesUntilEmptied();
  WriteLog("settings renamed\r\n");
  WriteLog("no lock\r\n");
  const std::string disk = roots.root(host::fs::folder_t::write) + "solmarch_21.log";
  ASSERT_TRUE(host::fs::replace_file(disk, "previous run\r\n"));
  SetLogFilePath(host::text::utf8_to_wide(disk));
  ASSERT_TRUE(EmptyLogFile());
  WriteLog("this run\r\n");
  std::string text;
  ASSERT_TRUE(host::fs::read_file(disk, text));
  EXPECT_EQ(text, "settings renamed\r\nno lock\r\nthis run\r\n");
  // Kept once: a later emptying starts empty, and lines after it reach the new file.
  ASSERT_TRUE(EmptyLogFile());
  ASSERT_TRUE(host::fs::read_file(disk, text));
  EXPECT_EQ(text, "");
  WriteLog("after\r\n");
  ASSERT_TRUE(host::fs::read_file(disk, text));
  EXPECT_EQ(text, "after\r\n");
  SetLogFilePath(L"");
  SetDebugOutput(previous_output);
}

}  // namespace
