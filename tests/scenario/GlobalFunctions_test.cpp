// The scenario's global Lua functions, the text-input dialog through the
// headless answerer, and the variable watch window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "scenario/GlobalFunctions.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/ScriptProcess.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/TextInput.h"
#include "scenario/VariableWatch.h"
#include "tests/scenario/script_start_fixture.h"
#include "platform/files/data_path.h"

namespace {

class GlobalFunctions : public scenario_test::ScriptHostStart {
 protected:
  void SetUp() override {
    ScriptHostStart::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a scenario
    // that did not start.
    ASSERT_TRUE(Script::Startup());
  }
  // Runs `code` and answers the global `r` as text (tables as "a,b,").
  std::string Run(const std::string& code) {
    lua_State* L = g_ScriptManager->state;
    if (luaL_dostring(L, code.c_str()) != 0) {
      // The message is copied before the pop, since Lua may free the string once it has left the
      // stack. Popping keeps the stack level for the next call.
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return "error: " + error;
    }
    // `r` is a global and outlives the call, so code that does not assign it gets the answer of an
    // earlier run.
    return Global("r");
  }
};

TEST_F(GlobalFunctions, ArgumentHelpersFollowTheirEdgeCases) {
  // _argc counts nils too. _argv takes negative indices from the end and answers nil for 0 or past
  // the end. _reduce drops that many arguments from the front, or from the back when negative;
  // dropping too many leaves none, which select('#') tells apart from a single nil. For
  // _nil_coalescing false is a value like any other.
  const struct {
    const char* code;
    const char* result;
  } cases[] = {
      {"r = _argc(1, nil, 'x')", "3"},
      {"r = _argv(1, 'a', 'b')", "a"},
      {"r = _argv(-1, 'a', 'b')", "b"},
      {"r = tostring(_argv(3, 'a', 'b'))", "nil"},
      {"r = tostring(_argv(0, 'a', 'b'))", "nil"},
      {"r = _reduce(1, 'a', 'b')", "b"},
      {"r = _reduce(-1, 'a', 'b')", "a"},
      {"r = select('#', _reduce(5, 'a'))", "0"},
      {"r = select('#', _reduce(-5, 'a'))", "0"},
      {"r = tostring(_nil_coalescing(nil, false, 3))", "false"},
      {"r = _nil_coalescing(nil, 4)", "4"},
      {"r = _remove_no_print_char('[abc]x{1}y', false)", "xy"},
      {"r = _remove_no_print_char('@*text', false)", "@*text"},
      {"r = _remove_no_print_char('@*te[b]xt', true)", "text"},
      {"r = _remove_no_print_char('&+@x', true)", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Run(c.code), c.result);
  }
  // Run hands a Lua error back as text, and Lua may put the position in front of the message, so
  // the checks search for it rather than compare.
  EXPECT_NE(Run("r = _reduce()").find("There is nothing in the arguments."), std::string::npos);
  EXPECT_NE(Run("r = _nil_coalescing(nil, nil)").find("There is no non-nil arguments."), std::string::npos);
}

// The marks at the start and the control codes, case by case, and long texts
// from a script stripped in one pass (a recursive matcher ran out of stack at
// twenty thousand characters).
TEST_F(GlobalFunctions, ControlCodesAndMarksAreStrippedFromAnyLengthOfText) {
  // Stripping is a single pass: "[[ab]]" loses its inner code and the "[]" left over stays, though
  // "[]" in the input is removed. Marks go only from the start: "&-x&y!z" loses "&-x", "&y" and
  // "!", leaving "z". A newline cannot be the character after "&", so "&\nx" stays whole while
  // "&+\nx" loses just "&+".
  const struct {
    const char* text;
    bool marks;
    const char* result;
  } cases[] = {
      {"a[]b{}c", false, "abc"},
      {"[a-b]{x y}", false, "[a-b]{x y}"},
      {"[ab}{cd]", false, "[ab}{cd]"},
      {"[[ab]]", false, "[]"},
      {"[{ab}", false, "["},
      {"[ab", false, "[ab"},
      {"&-x&y!z", true, "z"},
      {"&+", true, ""},
      {"&\nx", true, "&\nx"},
      {"&+\nx", true, "\nx"},
      {"x@*", true, "x@*"},
      {"!{0}[1]", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Script::RemoveNoPrintChars(c.text, c.marks), c.result);
  }
  // The length is taken inside Lua, so a failure prints a number and not the whole text.
  EXPECT_EQ(Run("r = #_remove_no_print_char('[' .. string.rep('a', 20000) .. ']', false)"), "0");
  EXPECT_EQ(Run("r = #_remove_no_print_char('*' .. string.rep('&a', 500000), true)"), "0");
  const std::string million(1000000, 'a');
  EXPECT_EQ(Script::RemoveNoPrintChars("{" + million + "}", false), "");
  // A bracket that is never closed is ordinary text, so these long inputs must come back at full
  // length.
  EXPECT_EQ(Script::RemoveNoPrintChars("[" + million, false).size(), million.size() + 1);
  EXPECT_EQ(Script::RemoveNoPrintChars(std::string(1000000, '['), false).size(), 1000000u);
}

TEST_F(GlobalFunctions, FileSearchesStayInTheProgramsFolder) {
  // The program's folder of the path table, as the searches see it.
  const std::string base = host::fs::to_disk_path(std::string_view(DataPathA(g_PathTableA, 0, "")));
  ASSERT_TRUE(host::fs::create_folders(base + "saves/old"));
  ASSERT_TRUE(host::fs::create_folders(base + "saves/.hidden"));
  for (const char* f : {"saves/a.DAT", "saves/b.dat", "saves/c.txt", "saves/.d.dat"})
    ASSERT_TRUE(host::fs::replace_file(base + f, "x"));
  // The match ignores case, skips names that start with a dot, and answers bare names without
  // their folder, in this order.
  EXPECT_EQ(Script::FindEntries("saves\\*.dat", false), (std::vector<std::string>{"a.DAT", "b.dat"}));
  EXPECT_EQ(Script::FindEntries("saves/?.txt", false), (std::vector<std::string>{"c.txt"}));
  EXPECT_EQ(Script::FindEntries("saves\\*", true), (std::vector<std::string>{"old"}));
  // The backslash is escaped once for C++ and once for Lua, so the pattern that arrives is
  // saves\*.dat. The answer joins the count 2 with the first name.
  EXPECT_EQ(Run("local t = _find_file('saves\\\\*.dat') r = #t .. t[1]"), "2a.DAT");
  EXPECT_EQ(Run("r = #_find_dir('nowhere\\\\*')"), "0");
  // The patterns cover a step up at the start, steps that enter a folder and then climb past the
  // base, both kinds of rooted path, and a drive letter. Each must give an empty list.
  for (const char* bad : {"..\\*", "saves\\..\\..\\*", "\\etc\\*", "/etc/*", "C:\\*"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(Script::FindEntries(bad, false).empty());
  }
  EXPECT_NE(log.text().find("_find_file: error. the pattern leaves the program's folder"), std::string::npos);
  for (const char* f : {"saves/a.DAT", "saves/b.dat", "saves/c.txt", "saves/.d.dat"}) host::fs::remove_file(base + f);
}

TEST_F(GlobalFunctions, TheTextInputAnswersOnceThroughItsDialog) {
  // The first value is -2 with no request to answer, 1 after OK and 0 after Cancel.
  EXPECT_EQ(Run("r = _inputed_text()"), "-2");
  EXPECT_EQ(Run("_input_text('name?', 'Ann') r = 'asked'"), "asked");
  std::shared_ptr<INPUTTEXTINFO> request = Script::TextInputRequest();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->first, "name?");
  // The step is queued before the dialog is shown, because the answerer has to have it ready when
  // the dialog asks. It types into the edit control and then presses OK as a user would.
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    host::ui::type_text(GetDlgItem(dialog, 1298), "Bea");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  Script::ShowTextInputDialog(request);
  ASSERT_FALSE(host::ui::answerer().asked().empty());
  EXPECT_EQ(host::ui::answerer().asked().back().dialog_id, 118);
  EXPECT_EQ(Run("local entered, text = _inputed_text() r = entered .. text"), "1Bea");
  EXPECT_EQ(Run("r = _inputed_text()"), "-2");  // taken once

  // Cancel leaves the request not entered.
  Run("_input_text('again', 'x')");
  // After Cancel the text is still the default "x" that the request was made with, not an empty
  // string.
  host::ui::answerer().push_dialog_press(IDCANCEL);
  Script::ShowTextInputDialog(Script::TextInputRequest());
  EXPECT_EQ(Run("local entered, text = _inputed_text() r = entered .. text"), "0x");
}

TEST(VariableWatch, TheIndexListsNamesWithTheirComments) {
  // The index is searched for in code page 932, so the marker is converted from this source's
  // UTF-8 first.
  const std::string marker = host::text::utf8_to_cp932("グローバル変数インデックス");
  // The list runs from the line after the marker to a line "end". Lines that do not start with a
  // name are skipped without ending it. A comment may follow one slash or two, and other text
  // after the name is ignored, so "  x1 ignored" gives x1 with no comment.
  const struct {
    const char* what;
    std::string text;
    std::vector<Script::WatchedVariable> expected;
  } cases[] = {
      {"no marker", "Gold // money\n", {}},
      {"names and comments", "before\r\n" + marker + "\r\n// a comment line\r\nGold  = 0 // money\r\n_flag\t/\tdone\r\n"
                             "  x1 ignored\r\nend\r\nAfter // not listed\r\n",
       {{"Gold", "money"}, {"_flag", "done"}, {"x1", ""}}},
      {"a last line without a comment", marker + "\nLast", {{"Last", ""}}},
      {"no line after the marker", marker, {}},
      {"lines that start otherwise", marker + "\n1abc // no\n- // no\nok//yes", {{"ok", "yes"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = Script::ParseVariableIndex(c.text);
    // This must be an ASSERT, since the loop below indexes both lists by the same count.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.expected[i].name);
      EXPECT_EQ(got[i].comment, c.expected[i].comment);
    }
  }
}

TEST_F(GlobalFunctions, TheWatchWindowOpensOnceAndShowsValuesOfTheNextFrame) {
  // The index file has to be in place before the window opens, as the rows are built from it.
  files["\\g\\script\\_variable.esc.scb"] =
      host::text::utf8_to_cp932("グローバル変数インデックス") + "\nGold // money\nend\n";
  Script::SetVar("Gold", 10);
  Script::OpenVariableWatch();
  ASSERT_TRUE(Script::VariableWatchOpen());
  const HWND window = Script::GetScenarioState().variableWatchDialog;
  Script::OpenVariableWatch();  // a second request keeps the one window
  EXPECT_EQ(Script::GetScenarioState().variableWatchDialog, window);
  ASSERT_EQ(Script::VariableWatchRows().size(), 1u);
  // A row holds the index, the name, the value in decimal, the value as eight hex digits, and the
  // comment; 10 shows as 0000000a.
  EXPECT_EQ(Script::VariableWatchRows()[0], (std::vector<std::string>{"0", "Gold", "10", "0000000a", "money"}));
  Script::SetVar("Gold", -1);
  Script::RefreshVariableWindow();  // what each frame's driver step sends
  EXPECT_EQ(Script::VariableWatchRows()[0][2], "-1");
  // A negative value shows its 32-bit two's complement pattern, so -1 becomes ffffffff.
  EXPECT_EQ(Script::VariableWatchRows()[0][3], "ffffffff");
  // SendMessage returns only after the window has handled the message, so the closed state can be
  // checked at once.
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(Script::VariableWatchOpen());
  EXPECT_TRUE(Script::VariableWatchRows().empty());
}

}  // namespace
