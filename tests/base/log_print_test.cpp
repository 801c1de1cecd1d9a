/*
 * Checks the line-writing helpers and the log stream by capturing what reaches the log. print_log
 * formats a line and ends it with CR LF, log_fail adds the name of an HRESULT and passes the
 * result through, and the stream gathers pieces until a flush. The global log_enabled gates them,
 * so a test that clears it must set it again for those that follow.
 */
#include "base/log_print.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/log_file.h"
#include "tests/support/log_capture.h"

namespace {

TEST(LogPrint, LinesEndInCrLfAndLongTextsAreCut) {
  test_support::log_capture_t log;
  print_log("%s: %s \"%s\"", "D3DTexture::Load", "E_FAIL", "sys\\title.png");
  print_log("%s", "");
  FormatAndLog("%s", "100%");
  // print_log_s takes its text as it stands, so the percent signs survive unformatted.
  print_log_s("50% %d");
  EXPECT_EQ(log.text(),
            "D3DTexture::Load: E_FAIL \"sys\\title.png\"\r\n"
            "\r\n"
            "100%\r\n"
            "50% %d\r\n");

  log.clear();
  print_log("%s", std::string(70000, 'x').c_str());
  // The text is cut to 65531 characters before the line end is added, so even a cut line still
  // ends in CR LF.
  EXPECT_EQ(log.text(), std::string(65531, 'x') + "\r\n");
}

TEST(LogPrint, LogFailWritesTheLineFormsAndReturnsTheResult) {
  struct Case {
    const char* name;
    // Captureless lambdas convert to this pointer type, letting one table cover overloads with
    // different arguments.
    HRESULT (*fail)(HRESULT);
    const char* line;
  } const cases[] = {
      {"plain", [](HRESULT hr) { return log_fail(hr, "D3DApplication::Present"); },
       "D3DApplication::Present: E_FAIL\r\n"},
      {"named", [](HRESULT hr) { return log_fail(hr, "D3DTexture::Load", "title"); },
       "D3DTexture::Load: E_FAIL \"title\"\r\n"},
      {"no name", [](HRESULT hr) { return log_fail(hr, "D3DTexture::Load", nullptr); },
       "D3DTexture::Load: E_FAIL \"no name\"\r\n"},
      {"path", [](HRESULT hr) { return log_fail_path(hr, "D3DEffect::Load", "fx\\glow.fx"); },
       "D3DEffect::Load: E_FAIL \"fx\\glow.fx\"\r\n"},
      {"no path", [](HRESULT hr) { return log_fail_path(hr, "D3DEffect::Load", nullptr); },
       "D3DEffect::Load: E_FAIL \"(NULL)\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    EXPECT_EQ(c.fail(E_FAIL), E_FAIL);
    EXPECT_EQ(log.text(), c.line);
  }
}

TEST(LogPrint, SwitchedOffWritesNothingButWriteLogStillWrites) {
  test_support::log_capture_t log;
  log_enabled = 0;
  print_log("hidden");
  WriteLogIfEnabled("hidden\r\n");
  WriteLogFormatW(L"hidden");
  // WriteLog does not look at log_enabled, unlike the three calls above it.
  WriteLog("shown\r\n");
  log_enabled = 1;
  print_log("back");
  EXPECT_EQ(log.text(), "shown\r\nback\r\n");
}

TEST(LogStream, DataReaderErrorLinesReachTheLogWhole) {
  test_support::log_capture_t log;
  std::ostream& os = ostrel::logstream::instance();
  os << "olib\\odlFLD.cpp" << "(" << 123 << "): error: " << "floor not found. " << " \""
     << "b01.fld" << "\"" << ostrel::logstream::endl_crlf;
  // The null character is dropped from the line, so it cannot end the text early.
  os << "a" << '\0' << "b" << ostrel::logstream::endl_crlf;
  EXPECT_EQ(log.text(),
            "olib\\odlFLD.cpp(123): error: floor not found.  \"b01.fld\"\r\n"
            "ab\r\n");

  // A flush with logging off drops the text for good.
  log.clear();
  os << "dropped";
  log_enabled = 0;
  // The flush empties the buffer even though nothing is written, so "dropped" does not turn up in
  // front of "kept".
  os.flush();
  log_enabled = 1;
  os << "kept" << ostrel::logstream::endl_crlf;
  EXPECT_EQ(log.text(), "kept\r\n");
}

TEST(LogStream, UnflushedTextReachesTheLogAtExit) {
  test_support::log_capture_t log;
  ostrel::logstream::instance();  // built before the child, as start-up does
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ostrel::logstream::instance() << "last words";
    // std::exit runs the exit-time cleanup that flushes the stream; _exit would skip it and lose
    // the text.
    std::exit(0);
  }
  int status = 0;
  // The child writes its text only while exiting, so the log is read after it has ended.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(log.text(), "last words");
}

}  // namespace
