/*
 * Checks ParseCommandLine through its three verdicts: run with the options read, refuse with a
 * reason, and help with the option list. Tables of argument lists drive the run and refuse tests,
 * and each row is named in the trace so that a failure points to it. The second parameter stands
 * for a headless setting from the environment, so a window or headless run can be tested without
 * touching the real one.
 */
#include "app/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using args_t = std::vector<std::string>;

TEST(CommandLine, ReadsTheOptionsOfAScriptedRun) {
  // The defaults let a row stop at the screenshot when input and seed are not given. A value of -1
  // in frames or seed means the option was absent, which keeps it apart from a real 0.
  struct case_t {
    const char* name;
    args_t args;
    bool headless_before;
    bool headless;
    long frames;
    std::string screenshot;
    std::string input = "";
    long seed = -1;
  };
  // The rows also pin down how options combine: headless holds when either the environment or the
  // option asks for it, a repeated option takes its later value, and "007" is read as decimal 7.
  const case_t cases[] = {
      {"none", {}, false, false, -1, ""},
      {"headless from the environment", {}, true, true, -1, ""},
      {"headless option", {"--headless"}, false, true, -1, ""},
      {"frames", {"--frames", "5"}, false, false, 5, ""},
      {"frames 0 alone checks start-up", {"--frames", "0"}, false, false, 0, ""},
      {"leading zeros", {"--frames", "007"}, false, false, 7, ""},
      {"all three", {"--headless", "--frames", "2", "--screenshot", "a b.png"}, false, true, 2, "a b.png"},
      {"screenshot without frames", {"--screenshot", "last.png"}, false, false, -1, "last.png"},
      {"the later frames win", {"--frames", "3", "--frames", "4"}, false, false, 4, ""},
      {"input headless", {"--headless", "--input", "turns.txt"}, false, true, -1, "", "turns.txt"},
      {"input, headless from the environment", {"--input", "turns.txt"}, true, true, -1, "", "turns.txt"},
      {"seed", {"--seed", "42"}, false, false, -1, "", "", 42},
      {"seed 0", {"--seed", "0"}, false, false, -1, "", "", 0},
      {"the largest seed", {"--seed", "4294967295"}, false, false, -1, "", "", 4294967295L},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const command_line_t got = ParseCommandLine(c.args, c.headless_before);
    // A refused row stops the test here and prints the reason, since its options would say nothing
    // useful.
    ASSERT_EQ(got.verdict, command_line_verdict_t::run) << got.text;
    EXPECT_EQ(got.options.headless, c.headless);
    EXPECT_EQ(got.options.frames, c.frames);
    EXPECT_EQ(got.options.screenshot, c.screenshot);
    EXPECT_EQ(got.options.input, c.input);
    EXPECT_EQ(got.options.seed, c.seed);
  }
}

// Every refusal is one line that says what was wrong, names what was given
// and points at --help.
// The gallery's list: its numbers in order, each once; the last list given
// holds.
TEST(CommandLine, ReadsTheEffectGallerysNumbers) {
  EXPECT_TRUE(ParseCommandLine({}, false).options.effect_gallery.empty());
  // The second list replaces the 9 altogether. In "3,1-2,3" the range opens into 1 and 2, and the
  // last 3 is dropped as already present, which leaves 3, 1, 2: the order given, not sorted.
  const command_line_t got = ParseCommandLine({"--effect-gallery", "9", "--effect-gallery", "3,1-2,3"}, false);
  ASSERT_EQ(got.verdict, command_line_verdict_t::run);
  EXPECT_EQ((std::vector<int>{3, 1, 2}), got.options.effect_gallery);
  // Both ends of a range count, so 1-715 yields 715 numbers.
  EXPECT_EQ(715u, ParseCommandLine({"--effect-gallery", "1-715"}, false).options.effect_gallery.size());
}

TEST(CommandLine, RefusesBadArgumentsWithTheReason) {
  // The reason is a part of the expected text, not the whole, so most rows quote just the telling
  // words.
  struct case_t {
    const char* name;
    args_t args;
    std::string reason;
  };
  // Several rows sit right beside an accepted value: 4294967296 is one past the largest seed, and
  // 700-716 runs one past the last effect. Frames 0 with a screenshot is tried in both orders,
  // because the clash can be known only after all arguments are read.
  const case_t cases[] = {
      {"empty frames", {"--frames", ""}, "--frames takes a whole number, 0 or more, not \"\""},
      {"word", {"--frames", "five"}, "not \"five\""},
      {"negative", {"--frames", "-1"}, "not \"-1\""},
      {"trailing garbage", {"--frames", "5x"}, "not \"5x\""},
      {"leading blank", {"--frames", " 5"}, "not \" 5\""},
      {"plus sign", {"--frames", "+5"}, "not \"+5\""},
      {"fraction", {"--frames", "1.5"}, "not \"1.5\""},
      {"too large", {"--frames", "99999999999999999999999"}, "not \"99999999999999999999999\""},
      {"frames without a value", {"--frames"}, "--frames needs a number of frames"},
      {"screenshot without a file", {"--screenshot"}, "--screenshot needs a file name"},
      {"screenshot of an empty name", {"--screenshot", ""}, "--screenshot needs a file name"},
      {"screenshot of no frame", {"--frames", "0", "--screenshot", "a.png"},
       "--screenshot needs at least one frame, not --frames 0"},
      {"screenshot before frames 0", {"--screenshot", "a.png", "--frames", "0"},
       "--screenshot needs at least one frame"},
      {"unknown option", {"--headless", "--fullscreen"}, "unknown option \"--fullscreen\""},
      {"stray word", {"game.pak"}, "unknown option \"game.pak\""},
      {"input without a file", {"--headless", "--input"}, "--input needs a file name"},
      {"input of an empty name", {"--headless", "--input", ""}, "--input needs a file name"},
      {"input with a window", {"--input", "turns.txt"}, "--input needs a headless run"},
      {"seed without a value", {"--seed"}, "--seed needs a number"},
      {"negative seed", {"--seed", "-3"}, "--seed takes a whole number from 0 to 4294967295, not \"-3\""},
      {"seed above 32 bits", {"--seed", "4294967296"}, "not \"4294967296\""},
      {"gallery without a list", {"--effect-gallery"}, "--effect-gallery needs a list of effect numbers"},
      {"gallery of number 0", {"--effect-gallery", "0-3"}, "--effect-gallery takes effect numbers 1 to 715"},
      {"gallery past 715", {"--effect-gallery", "700-716"}, "not \"700-716\""},
      {"gallery range backwards", {"--effect-gallery", "9-2"}, "not \"9-2\""},
      {"gallery of a word", {"--effect-gallery", "all"}, "not \"all\""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment setting is off here, so "input with a window" is refused while the other
    // input rows need their own --headless to get as far as the file name.
    const command_line_t got = ParseCommandLine(c.args, false);
    EXPECT_EQ(got.verdict, command_line_verdict_t::refuse);
    // A backward search from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(got.text.rfind("solmarch: ", 0), 0u) << got.text;
    EXPECT_NE(got.text.find(c.reason), std::string::npos) << got.text;
    EXPECT_NE(got.text.find("--help"), std::string::npos) << got.text;
    // Not even a closing line break is allowed in the text.
    EXPECT_EQ(got.text.find('\n'), std::string::npos) << got.text;
  }
}

// --help wins wherever it stands, even after a bad option, and lists every
// option on a line of its own.
TEST(CommandLine, HelpListsEveryOptionOnItsOwnLine) {
  // The last list has a valid option before --help and an unknown one after it; the unknown one
  // would be refused if --help did not win.
  for (const args_t& args : {args_t{"--help"}, args_t{"-h"}, args_t{"--frames", "2", "--help", "--bogus"}}) {
    SCOPED_TRACE(args.front());
    const command_line_t got = ParseCommandLine(args, false);
    ASSERT_EQ(got.verdict, command_line_verdict_t::help);
    // The line break and two blanks in front show that the option opens its own line. The blank
    // behind it keeps a longer name with the same beginning from matching.
    for (const char* option : {"\n  --headless ", "\n  --frames N ", "\n  --screenshot FILE ", "\n  --input FILE ",
                               "\n  --seed N ", "\n  --effect-gallery LIST ", "\n  --help "})
      EXPECT_NE(got.text.find(option), std::string::npos) << option;
  }
}

}  // namespace
