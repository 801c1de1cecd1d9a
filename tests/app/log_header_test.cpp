/*
 * Checks the opening lines of the log in two steps. The time line is first formatted from a fixed
 * time with several zone offsets, then the whole header is written into a captured log and read
 * back line by line. The second test needs its temporary folders and the log capture in place
 * before the header is written, because the path lines are compared with those folders.
 */
#include "app/log_header.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log_file.h"
#include "host/fs/fs.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

TEST(LogHeader, TimeLineCarriesTheOffsetFromUtc) {
  std::tm t{};
  t.tm_year = 2022 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 13;
  t.tm_min = 4;
  t.tm_sec = 5;
  // The offset is in minutes: 540 is 9 * 60 and gives +09:00, -210 gives -03:30. With -30 the hour
  // part is zero, so the sign has to come from the whole offset.
  struct case_t {
    bool have_zone;
    long offset;
    const char* ending;
  } cases[] = {
      {true, 540, "2022-05-01T13:04:05+09:00"},
      {true, -210, "2022-05-01T13:04:05-03:30"},
      {true, -30, "2022-05-01T13:04:05-00:30"},
      {true, 0, "2022-05-01T13:04:05+00:00"},
      {false, 0, "2022-05-01T13:04:05Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    EXPECT_EQ(FormatLogTimeLine(t, c.have_zone, c.offset), std::string("Time:            ") + c.ending);
  }
}

TEST(LogHeader, WritesSixLinesInOrder) {
  test_support::temp_roots_t roots;
  test_support::log_capture_t log;
  WriteLogHeader();
  std::vector<std::string> lines;
  std::istringstream in(log.text());
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    // getline drops only the line feed, so a carriage return must remain at the end of each line;
    // it is cut off before the line is kept.
    ASSERT_EQ(line.back(), '\r') << line;
    lines.push_back(line.substr(0, line.size() - 1));
  }
  ASSERT_EQ(lines.size(), 6u);
  const char* labels[] = {"Product:         solmarch Ver.", "Locale:          ja-JP",
                          "Time:            ",            "ExecutePath:     ",
                          "WritePath:       ",             "LogPath:         "};
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].rfind(labels[i], 0), 0u) << lines[i];
  // The paths as the host writes them, with its own separator.
  std::string write_folder = host::fs::to_program_path(roots.root(host::fs::folder_t::write));
  std::replace(write_folder.begin(), write_folder.end(), '\\', '/');
  EXPECT_EQ(lines[4], "WritePath:       " + write_folder);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(lines[i].find('\\'), std::string::npos) << lines[i];
}

}  // namespace
