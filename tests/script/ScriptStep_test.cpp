// The script frames and the script step: call, execute, jump and return across
// files and labels, the three script functions, and failures that stop the step.
#include "tests/script/script_fixture.h"
#include "tests/support/script_tables.h"

namespace script_test {
namespace {

class ScriptStep : public ScriptHost {
 protected:
  // An unset trace reads as an empty table, so a run that never entered a script gives an empty
  // string and not a Lua error. Entering a label shows as two words, "a>top" and then "a@top".
  std::string Trace() { return Eval("return table.concat(trace or {}, ' ')"); }
};

TEST_F(ScriptStep, CallJumpReturnAndExecAcrossFiles) {
  // The global n makes the two entries at top differ. The first calls b at "in", which jumps to
  // "next" and returns; the return enters a at top again, where n is 2 and the answer is to
  // execute c. Label start of c has no answer, and that ends the step.
  File("a", FlowScript("a",
                       "{top = function() n = (n or 0) + 1\n"
                       "  if n == 1 then return {'c', 'b', 'in'} end\n"
                       "  return {'e', 'c', 'start'} end}"));
  File("b", FlowScript("b", "{['in'] = {'j', '', 'next'}, next = {'r'}}"));
  File("c", FlowScript("c", "{}"));

  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  EXPECT_EQ(Frames(), "a:top");
  ASSERT_TRUE(RunScript());
  EXPECT_EQ(Trace(),
            "a>top a@top b>in b@in b>next b@next a>top a@top c>start c@start");
  // Execute replaces the whole stack: a was still on it when it named c, and only c is left.
  EXPECT_EQ(Frames(), "c:start");
  // exec 4 0 | call 4 1 | jump 5 4 2 | return 5 3, caller re-entered 5 4 | exec 5 4 0
  EXPECT_EQ(NotifyCodes(), "40" "41" "542" "5354" "540");
  EXPECT_EQ(ScriptErrorCount, 0u);
}

TEST_F(ScriptStep, LoopResultsAndTheirEffects) {
  struct Case {
    const char* name;
    // A Lua table from label to answer, where an answer is {code, script, label} or a function
    // giving one. A label with no entry answers nil, which ends the step.
    const char* answers;  // of script "a", entered at "top"
    const char* frames;   // after one step
    // True in each row, even where the step empties the stack: running out of frames is no
    // failure.
    bool result;
    const char* trace;
  };
  // In the last row k counts the entries: 1, 2 and 3 answer execute with an empty label, the
  // fourth answers nil. Hence four pairs in the trace and still a single frame.
  const Case cases[] = {
      {"nil keeps the stack", "{}", "a:top", true, "a>top a@top"},
      {"jump with the empty script re-enters at the label in the same step",
       "{top = {'j', '', 'L'}}", "a:L", true, "a>top a@top a>L a@L"},
      {"call with the empty script pushes the current script again",
       "{top = {'c', '', 'x'}}", "a:top a:x", true, "a>top a@top a>x a@x"},
      {"return on the only frame empties the stack", "{top = {'r'}}", "", true,
       "a>top a@top"},
      {"only the first character of the code counts", "{top = {'return'}}", "", true,
       "a>top a@top"},
      {"the empty label means the frame's own label",
       "{top = function() k = (k or 0) + 1; if k < 4 then return {'e', 'a', ''} end end}", "a:top",
       true, "a>top a@top a>top a@top a>top a@top a>top a@top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File("a", FlowScript("a", c.answers));
    ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
    EXPECT_EQ(RunScript(), c.result);
    EXPECT_EQ(Frames(), c.frames);
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_EQ(ScriptErrorCount, 0u);
    // The rows share the path of "a" and the globals trace and k. A new Lua state drops them, so
    // the next row loads its own text and its trace starts empty.
    test_support::fill_script_tables();
    LuaScript::CreateState();
    g_ScriptManager->notify = &ScriptHost::Record;
  }
}

TEST_F(ScriptStep, ReturnReentersTheCallerAtItsOwnLabel) {
  // A return does not resume after the call; it enters the caller's label from the start. Without
  // the count in m, top would call b again on each return and the step would never end.
  File("a", FlowScript("a", "{top = function() m = (m or 0) + 1; if m == 1 then return {'c', 'b', 'x'} end end}"));
  File("b", FlowScript("b", "{x = {'r'}}"));
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  ASSERT_TRUE(RunScript());
  EXPECT_EQ(Trace(), "a>top a@top b>x b@x a>top a@top");
  EXPECT_EQ(Frames(), "a:top");
}

TEST_F(ScriptStep, ReturnAnsweredZeroEndsTheStep) {
  File("a", FlowScript("a", "{top = {'c', 'b', 'x'}}"));
  File("b", FlowScript("b", "{x = {'r'}}"));
  // With this answer the return still pops b but does not enter a again. That is also why top can
  // answer with a call each time here: a second entry would call b once more.
  return_answer = 0;
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  ASSERT_TRUE(RunScript());
  EXPECT_EQ(Trace(), "a>top a@top b>x b@x");
  EXPECT_EQ(Frames(), "a:top");
}

TEST_F(ScriptStep, UnknownCodeLogsAndBlocksLaterSteps) {
  // The first character x picks no action. The log gives that character and then the whole code on
  // a line of its own.
  File("a", FlowScript("a", "{top = {'xyz', '', ''}}"));
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  EXPECT_FALSE(RunScript());
  const std::string text = log.text();
  EXPECT_NE(text.find("error: RunScript: result code error. x\r\nxyz\r\n-- Script call stack\r\n"
                      "\\g\\script\\a.scb, entered at the label \"top\"\r\n--\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ScriptErrorCount, 1u);
  // Eval runs Lua without clearing the error count, so the next step still finds it at 1. Emptying
  // the trace first means that anything in it afterwards could only come from that second step.
  Eval("trace = {}");
  EXPECT_FALSE(RunScript());
  EXPECT_EQ(Trace(), "");  // blocked: Lua was not entered
  // The next call into Lua through the host clears the count.
  Eval("function noop() end");
  EXPECT_TRUE(LuaScript::CallFunction("noop", nullptr, 0, nullptr));
  EXPECT_EQ(ScriptErrorCount, 0u);
}

TEST_F(ScriptStep, RuntimeErrorIsLoggedWithTheCallStackAndStopsTheStep) {
  File("a",
       "function _a_jump_(l) end\n"
       "function _a_loop_(l)\n"
       "  local depth = 7\n"
       "  error('boom')\n"
       "end\n");
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  EXPECT_FALSE(RunScript());
  EXPECT_GE(ScriptErrorCount, 1u);
  const std::string text = log.text();
  const std::string head =
      "script\\LuaScript : calling function<_a_loop_> : SCRIPT RUNTIME ERROR : "
      "\\g\\script\\a.scb:4: boom\r\n-- Lua call stack\r\n";
  const auto at = text.find(head);
  ASSERT_NE(at, std::string::npos) << text;
  // rfind with position 0 can match only at the start, so the check below is a "starts with": the
  // script's own function must be the first frame listed, with no entry for error before it.
  const std::string stack = text.substr(at + head.size());
  // Frames are separated by line ends; "--" closes the text on a line of its own.
  EXPECT_EQ(stack.rfind("\\g\\script\\a.scb(4): l=\"top\" depth=7\r\n--\r\n", 0), 0u) << stack;
  EXPECT_EQ(Frames(), "a:top");  // the stack stays as the failure left it
}

TEST_F(ScriptStep, LoadFailures) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    const char* logged;
  };
  // An empty file is reported just like a missing one. The other two rows fail at different
  // stages: "syntax" while the text is compiled, "run" while the compiled text is executed.
  const Case cases[] = {
      {"missing", nullptr, "error: LoadScript: script is not found. \\g\\script\\s.scb"},
      {"empty", "", "error: LoadScript: script is not found. \\g\\script\\s.scb"},
      {"syntax", "function (",
       "script\\LuaScript : loading buffer : SCRIPT SYNTAX ERROR : \\g\\script\\s.scb:1:"},
      {"run", "local x = nil + 1",
       "script\\LuaScript : executing buffer : SCRIPT RUNTIME ERROR : \\g\\script\\s.scb:1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.clear();
    log.clear();
    if (c.text) File("s", c.text);
    EXPECT_FALSE(LoadScript(Path("s").c_str()));
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    // A failed load must not be recorded. All rows use the path of "s", and a recorded path would
    // count as loaded and not be read again.
    EXPECT_EQ(g_ScriptManager->loaded.count(Path("s")), 0u);
  }
  // An execution of a script that is not there says so; of one that is there
  // but failed, that it could not be loaded.
  for (const Case& c : {Case{"missing", nullptr, "script is not found."},
                        Case{"syntax", "function (", "script could not be loaded (its error is above)."}}) {
    SCOPED_TRACE(c.name);
    files.clear();
    log.clear();
    if (c.text) File("s", c.text);
    EXPECT_FALSE(LuaScript::Exec(Path("s").c_str(), "top"));
    // The label follows the path in brackets. Nothing stands between the two marks of the call
    // stack, because a failed Exec leaves no frame behind.
    EXPECT_NE(log.text().find(std::string("error: ExecScript: ") + c.logged + " \\g\\script\\s.scb[top]\r\n"
                              "-- Script call stack\r\n--\r\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(Frames(), "");
  }
}

// A call at a label the script's label test denies is said, and the script is
// entered there all the same; a script without a label test is entered quietly.
TEST_F(ScriptStep, ACallAtALabelTheScriptLacksIsSaidAndEnteredAllTheSame) {
  File("a", FlowScript("a", "{top = {'c', 'b', 'nowhere'}}"));
  // The last argument lists the labels for which _b_exist_ answers true. Only "here" is listed, so
  // the call from a to "nowhere" draws the warning.
  File("b", FlowScript("b", "{}", "here"));
  File("c", "function _c_jump_(l) end\nfunction _c_loop_(l) end\n");
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  EXPECT_TRUE(RunScript());
  EXPECT_EQ(Frames(), "a:top b:nowhere");
  EXPECT_NE(log.text().find("warning: CallScript: \\g\\script\\b.scb has no label \"nowhere\" (_b_exist_ answers "
                            "false); it is entered there all the same\r\n"),
            std::string::npos)
      << log.text();
  // The warning does not raise the count, so it cannot block later steps as an error does.
  EXPECT_EQ(ScriptErrorCount, 0u);
  log.clear();
  // c defines no _c_exist_, so there is nothing to deny the label. The call to b that follows uses
  // its listed label and is quiet as well.
  ASSERT_TRUE(LuaScript::Call(Path("c").c_str(), "any", ": CallScript:"));
  ASSERT_TRUE(LuaScript::Call(Path("b").c_str(), "here", ": CallScript:"));
  EXPECT_EQ(log.text(), "");
}

// The shell takes the errors the host reported: their lines, whether Lua
// itself failed, whether a step stopped the scripts; each once.
TEST_F(ScriptStep, ErrorsAreKeptForTheShellUntilTaken) {
  // Drops anything reported earlier, so that the sizes below count this test's errors alone.
  LuaScript::TakeScriptErrors();
  File("a", "function _a_jump_(l) end\nfunction _a_loop_(l) error('boom') end\n");
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  EXPECT_FALSE(RunScript());
  LuaScript::script_errors_t errors = LuaScript::TakeScriptErrors();
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].rfind("script\\LuaScript : calling function<_a_loop_> : SCRIPT RUNTIME ERROR : "
                                    "\\g\\script\\a.scb:2: boom\r\n",
                                    0),
            0u)
      << errors.reports[0];
  EXPECT_TRUE(errors.lua_error);
  EXPECT_TRUE(errors.stopped);
  errors = LuaScript::TakeScriptErrors();
  EXPECT_TRUE(errors.reports.empty());
  EXPECT_FALSE(errors.stopped);
  // A missing function is an error of the host, not of Lua, and stops nothing
  // outside the step.
  EXPECT_FALSE(LuaScript::CallFunction("nowhere", nullptr, 0, nullptr));
  errors = LuaScript::TakeScriptErrors();
  EXPECT_EQ(errors.reports.size(), 1u);
  EXPECT_FALSE(errors.lua_error);
  EXPECT_FALSE(errors.stopped);
}

TEST_F(ScriptStep, MissingFunctionsFailWithTheirName) {
  File("a", "function _a_jump_(l) end\n");  // no loop, no exist
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  EXPECT_FALSE(RunScript());
  EXPECT_NE(log.text().find("script\\LuaScript : calling function<_a_loop_> : the function not found."),
            std::string::npos);
  // A null path asks about the script on top of the stack. The failed step left a there, and
  // without _a_exist_ the answer is false.
  EXPECT_FALSE(LuaScript::HasLabel(nullptr, "top"));
  // With no frame there is no current script to jump in, so the error can name only the label.
  g_ScriptManager->frames.clear();
  log.clear();
  EXPECT_FALSE(JumpScript("lbl"));
  EXPECT_NE(log.text().find("error: JumpScript: script is not found. [lbl]"), std::string::npos);
}

TEST_F(ScriptStep, ScriptsLoadOncePerExactPath) {
  File("a", "runs = (runs or 0) + 1");
  // The same text under a path that differs only in case. Loading compares paths exactly, so it
  // runs a second time and runs becomes 2, while the repeated load of a.scb neither reads nor runs
  // anything.
  files["\\g\\script\\A.scb"] = files[Path("a")];
  EXPECT_TRUE(LoadScript(Path("a").c_str()));
  EXPECT_TRUE(LoadScript(Path("a").c_str()));
  EXPECT_EQ(Eval("return runs"), "1");
  EXPECT_TRUE(LoadScript("\\g\\script\\A.scb"));
  EXPECT_EQ(Eval("return runs"), "2");
  EXPECT_EQ(reads[Path("a")], 1);
}

TEST_F(ScriptStep, LabelsPrefixesAndFrameNames) {
  File("a", FlowScript("a", "{top = {'c', 'my-script', 'in'}}", "top x"));
  // The prefix forms the Lua function names, where a hyphen is not allowed. The file and frame
  // keep "my-script" while its functions use "my_script".
  File("my-script", FlowScript("my_script", "{}", "in"));
  File("other", FlowScript("other", "{}", "o"));
  ASSERT_TRUE(LuaScript::Exec(Path("a").c_str(), "top"));
  ASSERT_TRUE(RunScript());
  EXPECT_EQ(Frames(), "a:top my-script:in");
  EXPECT_EQ(g_ScriptManager->frames.back().prefix, "my_script");
  // Index 0 is the top of the stack and higher ones go towards the bottom; past the last frame the
  // answer is null.
  EXPECT_STREQ(LuaScript::GetFrameName(0), "my-script");
  EXPECT_STREQ(LuaScript::GetFrameName(1), "a");
  EXPECT_EQ(LuaScript::GetFrameName(2), nullptr);

  EXPECT_TRUE(LuaScript::HasLabel(nullptr, "in"));
  EXPECT_FALSE(LuaScript::HasLabel(nullptr, "top"));
  EXPECT_TRUE(LuaScript::HasLabel("\\G\\SCRIPT\\A.SCB", "x"));  // the frame, found ignoring case
  EXPECT_TRUE(LuaScript::HasLabel(Path("other").c_str(), "o"));  // loaded for the question
  EXPECT_FALSE(LuaScript::HasLabel(Path("none").c_str(), "o"));

  // Replacement goes byte by byte: the two high bytes and the hyphen give three underscores.
  EXPECT_EQ(ScriptPrefix("a\x82\xA0-b"), "a___b");
  EXPECT_EQ(ScriptBaseName("x\\\x95\x5C.dir\\name.scb"), "name");
  // The byte 5C has the value of a backslash but here is the second half of a two-byte character.
  // Taken as a separator it would leave an empty name.
  EXPECT_EQ(ScriptBaseName("folder\\\x95\x5C"), "\x95\x5C");
}

}  // namespace
}  // namespace script_test
