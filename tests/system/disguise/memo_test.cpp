// The fake editor's memo: its encodings read and written back in their own
// form, line ends, and the text kept pending when the file cannot be written.
#include "system/disguise/memo.h"

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::system::memo_form_t;

// Checks that decoding and encoding a memo undo each other, then follows a text through LoadMemo
// and SaveMemo against a real file in a temporary folder. MemoLoaded and MemoCache are shared by
// the whole program, so a test sets MemoLoaded itself. A save writes only after a load has filled
// the editor, and a text that could not be written is what the next load gives back.
std::string memo_file(const test_support::temp_roots_t& roots) {
  return roots.root(host::fs::folder_t::write) + "memo.txt";
}

TEST(Memo, EncodingsAreReadAndWrittenBackInTheirOwnForm) {
  const std::string text = host::text::utf8_to_cp932("あa\r\nb");
  struct case_t {
    const char* name;
    std::string bytes;
    memo_form_t form;
  };
  // The UTF-16 rows hold zero bytes, so their length is given: a mark of 2 bytes and five units of
  // 2 make 12.
  const case_t cases[] = {
      {"UTF-16 LE", std::string("\xFF\xFE\x42\x30\x61\x00\x0D\x00\x0A\x00\x62\x00", 12), memo_form_t::utf16le},
      {"UTF-16 BE", std::string("\xFE\xFF\x30\x42\x00\x61\x00\x0D\x00\x0A\x00\x62", 12), memo_form_t::utf16be},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + host::text::cp932_to_utf8(text), memo_form_t::utf8},
      {"CP932 without a mark", text, memo_form_t::cp932},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const ostrel::system::memo_text_t memo = ostrel::system::DecodeMemo(c.bytes);
    EXPECT_EQ(memo.form, c.form);
    EXPECT_EQ(memo.text, text);
    // The form found by decoding is passed back, so the mark and byte order must return exactly.
    EXPECT_EQ(ostrel::system::EncodeMemo(memo.text, memo.form), c.bytes);
  }
  EXPECT_EQ(ostrel::system::DecodeMemo(std::string("\xFF\xFE\x61\x00\x62", 5)).text, "a") << "an odd byte is dropped";
  // A lone LF and a lone CR each become CR LF, while the pair already there is not doubled.
  EXPECT_EQ(ostrel::system::DecodeMemo("a\nb\rc\r\nd").text, "a\r\nb\r\nc\r\nd");
}

TEST(Memo, AFailedWriteKeepsTheTextPendingAndAnUnfilledEditorWritesNothing) {
  test_support::temp_roots_t roots;
  test_support::log_capture_t log;
  ASSERT_TRUE(host::fs::replace_file(memo_file(roots), "kept"));
  ostrel::system::MemoLoaded() = false;
  // Having nothing to write counts as success, so the file has to be read to see that it was left
  // alone.
  EXPECT_TRUE(ostrel::system::SaveMemo("never shown"));
  std::string bytes;
  ASSERT_TRUE(host::fs::read_file(memo_file(roots), bytes));
  EXPECT_EQ(bytes, "kept") << "the editor was never filled";

  ASSERT_NE(ostrel::system::LoadMemo(), nullptr);
  EXPECT_EQ(ostrel::system::LoadMemo(), nullptr) << "filled once";
  // The file's place taken by a folder: the write fails.
  ASSERT_TRUE(host::fs::remove_file(memo_file(roots)));
  // Creating "x" below it turns memo.txt itself into a folder.
  ASSERT_TRUE(host::fs::create_folders(memo_file(roots) + "/x"));
  EXPECT_FALSE(ostrel::system::SaveMemo("typed"));
  EXPECT_NE(log.text().find("Error: TDISGUISE_NOTEPAD: The memo cannot be written."), std::string::npos);
  EXPECT_TRUE(ostrel::system::MemoCache().pending);

  // Marks the editor as unfilled again; otherwise LoadMemo would return null, as it did on its
  // second call above.
  ostrel::system::MemoLoaded() = false;
  const std::string* shown = ostrel::system::LoadMemo();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(*shown, "typed") << "the pending text, not the file's";
}

}  // namespace
