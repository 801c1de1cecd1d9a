// Font look-ups answered from the file an earlier run kept, while what
// fontconfig read to answer them is as it was.
#include "host/text/font_answers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "host/text/font_raster.h"
#include "host/text/text.h"
#include "tests/support/temp_roots.h"

namespace {

std::string g_font_log;
void KeepFontLogLine(const char* line) { g_font_log += std::string(line) + "\n"; }

LOGFONTA GothicRequest() {
  LOGFONTA f{};
  f.lfHeight = -20;
  f.lfWeight = FW_NORMAL;
  f.lfCharSet = SHIFTJIS_CHARSET;
  std::strncpy(f.lfFaceName, host::text::utf8_to_cp932("ＭＳ ゴシック").c_str(), LF_FACESIZE - 1);
  return f;
}

std::string FontFileText(const std::string& path) {
  std::string text;
  host::fs::read_file(path, text);
  return text;
}

void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(std::string::npos, at) << from;
  text.replace(at, from.size(), to);
}

class FontAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = roots_.root(host::fs::folder_t::temp) + "font_answers.txt";
    previous_ = host::set_log_sink(&KeepFontLogLine);
    g_font_log.clear();
  }
  void TearDown() override {
    host::text::keep_font_answers_in("");
    host::set_log_sink(previous_);
  }
  // The file a run's Gothic face opens.
  std::string OpenedFile() {
    const auto face = host::text::font_face_t::open(GothicRequest());
    return face ? face->file() : std::string();
  }

  test_support::temp_roots_t roots_;
  std::string file_;
  host::log_sink_t previous_ = nullptr;
};

// A first run asks fontconfig and keeps its answers; the next one takes
// them from the file, even an answer edited there (which fontconfig would
// not give); once the time of a file fontconfig read differs, the kept
// answers are set aside and fontconfig answers again.
TEST_F(FontAnswers, KeptAnswersStandUntilWhatTheyCameFromChanges) {
  host::text::keep_font_answers_in(file_);
  const std::string fontconfig_file = OpenedFile();
  ASSERT_FALSE(fontconfig_file.empty());
  EXPECT_FALSE(host::text::face_installed("No Such Family"));
  ASSERT_TRUE(host::text::store_font_answers());
  std::string text = FontFileText(file_);
  ASSERT_NE(std::string::npos, text.find("\tNo Such Family\t0\n"));

  // A copy of the face, which fontconfig does not know, stands in for it.
  const std::string other = roots_.root(host::fs::folder_t::temp) + "copy.ttf";
  ASSERT_TRUE(host::fs::replace_file(other, FontFileText(fontconfig_file)));
  ReplaceOnce(text, "\t" + fontconfig_file + "\t", "\t" + other + "\t");
  ReplaceOnce(text, "\tNo Such Family\t0\n", "\tNo Such Family\t1\n");
  ASSERT_TRUE(host::fs::replace_file(file_, text));
  host::text::keep_font_answers_in(file_);
  EXPECT_EQ(other, OpenedFile());
  EXPECT_TRUE(host::text::face_installed("No Such Family"));
  // Nothing new was learnt: the file stays as it is.
  ASSERT_TRUE(host::text::store_font_answers());
  EXPECT_EQ(text, FontFileText(file_));

  const std::size_t path = text.find("\npath\t");
  ASSERT_NE(std::string::npos, path);
  text.replace(path + 6, text.find('\t', path + 6) - (path + 6), "1");
  ASSERT_TRUE(host::fs::replace_file(file_, text));
  host::text::keep_font_answers_in(file_);
  EXPECT_EQ(fontconfig_file, OpenedFile());
  EXPECT_FALSE(host::text::face_installed("No Such Family"));
  ASSERT_TRUE(host::text::store_font_answers());
  const std::string rebuilt = FontFileText(file_);
  EXPECT_NE(std::string::npos, rebuilt.find("\t" + fontconfig_file + "\t"));
  EXPECT_NE(std::string::npos, rebuilt.find("\tNo Such Family\t0\n"));
  EXPECT_EQ(std::string::npos, rebuilt.find("\npath\t1\t"));
  EXPECT_EQ("", g_font_log);  // a change is no fault
}

// A file that is not whole answers nothing: it is logged, fontconfig is
// asked and a whole file takes its place.
TEST_F(FontAnswers, ABrokenFileIsToldAndBuiltAgain) {
  host::text::keep_font_answers_in(file_);
  const std::string fontconfig_file = OpenedFile();
  ASSERT_TRUE(host::text::store_font_answers());
  const std::string whole = FontFileText(file_);
  for (const std::string& broken : {std::string("not ours\n"), whole.substr(0, whole.size() / 2),
                                    whole + "match\tx\tja\t400\n"}) {
    SCOPED_TRACE(broken.substr(0, 40));
    g_font_log.clear();
    ASSERT_TRUE(host::fs::replace_file(file_, broken));
    host::text::keep_font_answers_in(file_);
    EXPECT_EQ(fontconfig_file, OpenedFile());
    EXPECT_NE(std::string::npos, g_font_log.find("font answers: \"" + file_ + "\"")) << g_font_log;
    ASSERT_TRUE(host::text::store_font_answers());
    EXPECT_EQ(whole, FontFileText(file_));
  }
}

}  // namespace
