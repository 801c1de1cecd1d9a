// The keyword-text reader: tokens, quotes, comment lines, push-back and the
// line numbers of its error lines.
#include "field/text_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/text/text.h"
#include "tests/support/log_capture.h"

namespace {

// Collects every token; with fail_at set, logs an error at that token (or at
// the end of the text when the count runs past it) and fails.
class TokenList : public CTextLoader {
 public:
  TokenList() : CTextLoader("TokenList") {}
  bool Parse(char* first) override {
    int index = 0;
    for (char* t = first;; t = NextToken(), ++index) {
      if (index == fail_at) {
        Error("bad %s", t ? t : "null");
        return false;
      }
      if (!t) return true;
      tokens.push_back(t);
      if (push_back_at == index) {
        push_back_at = -1;
        PushBack();
      }
    }
  }
  int PrintError(const char* line) override {
    lines.push_back(line);
    return 0;
  }
  bool Read(const std::string& text) { return LoadMemory(text.data(), text.size()); }

  std::vector<std::string> tokens;
  std::vector<std::string> lines;
  int fail_at = -1;
  int push_back_at = -1;
};

TEST(TextLoader, CutsTokensQuotesAndComments) {
  const struct {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"one,two  three", {"one", "two", "three"}},
      {",, one\t\t,two\r\n\r\n", {"one", "two"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"\" x", {"", "x"}},
      {"\"open quote runs", {"open quote runs"}},
      {"a // rest of the line\nb", {"a", "b"}},
      {"a\n// one\n// two\r\n//three\rb", {"a", "b"}},
      {"a\n// last line without a break", {"a"}},
      {"a\n//", {"a"}},
      {"a//b c", {"a//b", "c"}},                      // glued behind a word: no comment
      {"x \"// quoted comment\" y\nz", {"x", "z"}},  // a quoted token starting with // is one
      {"", {}},
      {" \r\n\t", {}},
      {"\x82\xa0\x82\xa2 \x95\x5c", {"\x82\xa0\x82\xa2", "\x95\x5c"}},  // double-byte text stays whole
  };
  for (const auto& c : cases) {
    TokenList loader;
    EXPECT_TRUE(loader.Read(c.text)) << c.text;
    EXPECT_EQ(loader.tokens, c.tokens) << c.text;
  }
}

TEST(TextLoader, PushBackReturnsTheTokenOnceMore) {
  TokenList loader;
  loader.push_back_at = 1;
  loader.Read("a b c");
  EXPECT_EQ(loader.tokens, (std::vector<std::string>{"a", "b", "b", "c"}));
}

TEST(TextLoader, ErrorLinesCountLinesAlikeForEveryLineEnd) {
  // The failing token (or the end of the text) and its line.
  const struct {
    int fail_at;
    const char* token;
    int line;
  } cases[] = {{0, "a", 1}, {1, "b", 3}, {2, "c", 5}, {3, "null", 6}};
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    const std::string e = eol;
    const std::string text = "a" + e + "// note" + e + "b" + e + e + "  c" + e;
    for (const auto& c : cases) {
      TokenList loader;
      loader.fail_at = c.fail_at;
      EXPECT_FALSE(loader.Read(text));
      ASSERT_EQ(loader.lines.size(), 1u);
      EXPECT_EQ(loader.lines[0], "TokenList: error: file(*): line(" + std::to_string(c.line) + "): bad " + c.token)
          << c.fail_at << " with line end " << (e == "\r\n" ? "CR LF" : e == "\n" ? "LF" : "CR");
    }
  }
}

TEST(TextLoader, ErrorLinesGoToTheLogAsTextNotAsFormat) {
  class Failing : public CTextLoader {
   public:
    Failing() : CTextLoader("Failing") { SetFilePath("dir\\%s%n.txt"); }
    bool Parse(char* first) override { return Error("token %s", first) && false; }
  } loader;
  test_support::log_capture_t log;
  const std::string text = "%s%n";
  EXPECT_FALSE(loader.LoadMemory(text.data(), text.size()));
  EXPECT_NE(log.text().find("Failing: error: file(dir\\%s%n.txt): line(1): token %s%n"), std::string::npos)
      << log.text();
}

TEST(TextLoader, CommentSkipIsLinearInTheNumberOfLines) {
  // Comments far from the start are skipped from where they are: tens of
  // thousands of comment lines read at once.
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "w // c\n";
  TokenList loader;
  EXPECT_TRUE(loader.Read(text));
  EXPECT_EQ(loader.tokens.size(), 40000u);
}

TEST(TextLoader, MissingFileIsFalse) {
  TokenList loader;
  EXPECT_FALSE(loader.LoadFile("mesh\\no such folder\\nothing.txt"));
  EXPECT_EQ(loader.FilePath(), "*");
  EXPECT_FALSE(loader.LoadFile(nullptr));
}

}  // namespace
