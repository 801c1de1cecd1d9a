// The backlog record: which entries are kept, what recording from a script
// does to the entry being built, the clean-up of recorded text and the
// folding of long messages.
#include "scenario/backlog/Backlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/text/text.h"
#include "scenario/state/ScenarioState.h"
#include "tests/scenario/message/message_text.h"
#include "tests/support/log_capture.h"

namespace {

using message_test::Sjis;
using message_test::Utf8;
using message_test::Repeat;


// Converts each line back to UTF-8, so entries recorded from Sjis text can be compared with plain
// literals here.
std::vector<std::string> Lines(const Script::BacklogEntry& e) {
  std::vector<std::string> out;
  for (const std::string& l : e.lines) out.push_back(Utf8(l));
  return out;
}

TEST(Backlog, WhichEntriesAreKept) {
  Script::CBacklog& b = Script::CBacklog::GetInstance();
  b.Current().lines = {Sjis("　　 ")};
  b.CloseEntry();
  EXPECT_TRUE(b.Entries().empty()) << "only blanks and no voice";
  // The same blank line again: this time the voice alone is what makes the entry worth keeping.
  b.Current().lines = {Sjis("　　 ")};
  b.AddVoice("Vl001");
  b.CloseEntry();
  ASSERT_EQ(b.Entries().size(), 1u) << "the same with a voice";
  EXPECT_EQ(b.Entries()[0].voices, std::vector<std::string>{"Vl001"});
  b.AddVoice(nullptr);
  // The list holds just the empty name, so closing the entry also emptied the voices of the next
  // one, and a null voice is stored as "" rather than dropped.
  EXPECT_EQ(b.Current().voices, std::vector<std::string>{""});

  // With the backlog off nothing is kept.
  Script::GetScenarioState().backlogOff = 1;
  // Both ways in are tried, a direct Record and closing a filled current entry; the count has to
  // stay at 1 for each.
  b.Record("text", "name", nullptr, nullptr);
  b.Current().lines = {"text"};
  b.CloseEntry();
  EXPECT_EQ(b.Entries().size(), 1u);
  // Switched on again, or the checks below would pass because of this flag and not because the
  // window is open.
  Script::GetScenarioState().backlogOff = 0;

  // While the backlog window shows, a script records nothing.
  b.Open(false);
  ASSERT_TRUE(b.IsOpen());
  b.Record("text", "name", "v", nullptr);
  EXPECT_EQ(b.Entries().size(), 1u);
  b.AddVoice("v");
  EXPECT_TRUE(b.Current().voices.empty());
}

TEST(Backlog, RecordingKeepsTheEntryBeingBuilt) {
  Script::CBacklog& b = Script::CBacklog::GetInstance();
  b.Current().name = "page";
  b.Current().lines = {"line"};
  b.Record(Sjis("ab[FF0000]{FF0000}cd").c_str(), "Ann", "Vl002", "face1");
  ASSERT_EQ(b.Entries().size(), 1u);
  // This reference is read only before the next Record, which adds to the same container.
  const Script::BacklogEntry& e = b.Entries()[0];
  EXPECT_EQ(e.name, "Ann");
  EXPECT_EQ(e.face, "face1");
  EXPECT_EQ(e.voices, std::vector<std::string>{"Vl002"});
  // Colour tags in braces go; the rest of the markup stays.
  EXPECT_EQ(Lines(e), std::vector<std::string>{"ab[FF0000]cd"});
  // Record fills an entry of its own, so the half-built page keeps its name and lines.
  EXPECT_EQ(b.Current().name, "page");
  EXPECT_EQ(b.Current().lines, std::vector<std::string>{"line"});
  // Null arguments read as empty texts; an empty text is one empty line.
  b.Record(nullptr, nullptr, "v", nullptr);
  ASSERT_EQ(b.Entries().size(), 2u);
  EXPECT_EQ(Lines(b.Entries()[1]), std::vector<std::string>{""});
}

TEST(Backlog, RecordedTextIsCleanedAndFolded) {
  // More than three lines fold to at most three. The longest keeps a line to itself, and the lines
  // before and after it are joined with " []" into one each. With "aa bbbbb cc dd ee" the second
  // stands alone and the last three become "cc []dd []ee". On a tie the first line counts as the
  // longest, so five equal lines give "aa" and one joined line.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"markup codes go", "&1*word!", {"word"}},
      {"a leading code repeats", "&a&-bword@", {"word"}},
      {"lines split at line ends, empty ones vanish", "one\r\ntwo\r\rthree\n", {"one", "two", "three"}},
      {"five lines, the second longest", "aa\nbbbbb\ncc\ndd\nee", {"aa", "bbbbb", "cc []dd []ee"}},
      {"five equal lines", "aa\nbb\ncc\ndd\nee", {"aa", "bb []cc []dd []ee"}},
      {"the last line longest", "aa\nbb\ncc\ndd\neeeee", {"aa []bb []cc []dd", "eeeee"}},
      {"blank lines go from more than three", "aa\n　\nbbbb\n \ncc\ndd", {"aa", "bbbb", "cc []dd"}},
      {"joined lines lose their blanks and end groups", "aaaaa\n　b　\n[x]c[y]\nd\n[z]", {"aaaaa", "b [][x]c []d"}},
      {"a leading group stays in front", "aaaaa\n[p][q]text\nc\nd", {"aaaaa", "[q]text []c []d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::CBacklog& b = Script::CBacklog::GetInstance();
    // Emptied for each case, so that index 0 is the entry this case recorded.
    b.Entries().clear();
    b.Record(Sjis(c.text).c_str(), "", nullptr, nullptr);
    ASSERT_EQ(b.Entries().size(), 1u);
    EXPECT_EQ(Lines(b.Entries()[0]), c.lines);
  }
}

TEST(Backlog, TheDumpOfTheNewestEntry) {
  test_support::log_capture_t log;
  Script::CBacklog& b = Script::CBacklog::GetInstance();
  b.DumpLast();
  EXPECT_NE(log.text().find("<none>"), std::string::npos);
  b.Record("one\ntwo", "Ann", "Vl001", "face1");
  // Drops the earlier output, because the comparison below is of the whole log.
  log.clear();
  b.DumpLast();
  // Further message lines are indented by nine blanks, the width of " msg   : ", so they line up
  // under the first.
  EXPECT_EQ(log.text(), " name  : Ann\r\n face  : face1\r\n voice : Vl001\r\n msg   : one\r\n         two\r\n");
}

}  // namespace
