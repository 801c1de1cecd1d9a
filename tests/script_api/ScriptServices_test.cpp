// Script functions that reach services of other parts of the program: random
// draws, the scripts' registry numbers, quitting, web pages, and script files
// read through the scripts folder.
#include <vector>

#include <algorithm>

#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "tests/script_api/api_fixture.h"
#include "tests/support/temp_roots.h"

namespace script_test {
namespace {

using ScriptServices = ApiHost;

TEST_F(ScriptServices, RandomDrawsStayInTheirRanges) {
  EXPECT_EQ(Eval("for i = 1, 200 do local v = _random(5, 5); if v < 0 or v > 4 or v % 1 ~= 0 then return v end end\n"
                 "for i = 1, 200 do local v = _random(3, 1); if v < 1 or v > 3 then return v end end\n"
                 "for i = 1, 200 do local v = _random(-5, -5); if v < 0 or v > 4 then return v end end\n"
                 "for i = 1, 200 do local v = _frandom(2, 2); if v < 0 or v >= 2 then return v end end\n"
                 "for i = 1, 200 do local v = _frandom(3, -1); if v < -1 or v >= 3 then return v end end\n"
                 "return _random(0, 0)"),
            "0");
}

TEST_F(ScriptServices, WeightedDraws) {
  const struct {
    const char* code;
    const char* result;
  } cases[] = {
      {"_clearlot(); return _getlot()", "-1"},
      {"_clearlot(); _setlot(7, 0); return _getlot()", "-1"},
      {"_clearlot(); _setlot(7, 0); _setlot(9, 3); return _getlot() .. _getlot() .. _totallot()", "993"},
      {"_clearlot(); _setlot(1, -5); _setlot(2, 3); return _totallot() .. ',' .. _getlot()", "-2,-1"},
      {"_clearlot(); _setlot(1, 2147483647); _setlot(2, 1); return _totallot()", "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Eval(c.code), c.result);
  }
  Eval("_clearlot()");
}

TEST_F(ScriptServices, RegistryNumbers) {
  test_support::temp_roots_t roots;
  EXPECT_EQ(Eval("return _getregistry('ScriptTestValue')"), "0");
  // A stored DWORD comes back unsigned.
  const struct {
    const char* stored;
    const char* read;
  } cases[] = {{"-2", "4294967294"}, {"-1", "4294967295"}, {"2147483647", "2147483647"}, {"7", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(Eval(std::string("_setregistry('ScriptTestValue', ") + c.stored +
                   "); return _getregistry('ScriptTestValue')"),
              c.read);
  }
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
std::vector<UINT> g_received;
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE || message == WM_USER + 10) {
    g_received.push_back(message);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class WindowServices : public ApiHost {
 protected:
  void SetUp() override {
    ApiHost::SetUp();
    host::win::shutdown();
    ASSERT_TRUE(host::win::install_backend(host::win::create_headless_backend()));
    WNDCLASSA wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "script_test";
    ASSERT_NE(RegisterClassA(&wc), 0);
    saved_main_ = g_MainWindow;
    g_MainWindow = CreateWindowExA(0, "script_test", "main", 0, 0, 0, 64, 64, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(g_MainWindow, nullptr);
    g_received.clear();
  }
  void TearDown() override {
    g_MainWindow = saved_main_;
    host::win::shutdown();
    ApiHost::TearDown();
  }
  HWND saved_main_ = nullptr;
};

TEST_F(WindowServices, QuitGameSendsCloseOrTheQuitRequest) {
  Eval("_QuitGame(nil)");
  Eval("_QuitGame(true)");
  EXPECT_EQ(g_received, (std::vector<UINT>{WM_CLOSE, WM_USER + 10}));
  EXPECT_EQ(Eval("_QuitGame()"),
            "ERROR: test:1: error in function '_QuitGame'.\n     argument #1 is '[no object]'; "
            "'boolean' expected.\n");
}

TEST_F(WindowServices, WebPagesOpenOnlyWebAddresses) {
  host::win::headless::clear_opened_urls();
  Eval("_ShowWebSite(0, 'https://example.org/a')");
  Eval("_ShowWebSite(0, 'HTTP://example.org/b')");
  Eval("_ShowWebSite(0, 'file:///etc/passwd')");
  Eval("_ShowWebSite(0, 'mailto:x@example.org')");
  Eval("_ShowWebSite(0, 'calc.exe')");
  Eval("_ShowWebSite(0, nil)");
  Eval("_ShowWebSite(10, 'https://example.org/c')");
  Eval("_ShowWebSite(-1, 'https://example.org/d')");
  EXPECT_EQ(host::win::headless::opened_urls(),
            (std::vector<std::string>{"https://example.org/a", "HTTP://example.org/b"}));
}

TEST_F(ScriptServices, ProgramVersionAndNames) {
  const VS_FIXEDFILEINFO* v = GetProgramVersion();
  ASSERT_NE(v, nullptr);
  const int packed = std::min<int>(HIWORD(v->dwProductVersionMS), 255) * 256 +
                     std::min<int>(LOWORD(v->dwProductVersionMS) * 10 + HIWORD(v->dwProductVersionLS), 255);
  EXPECT_EQ(Eval("return _GetVersion()"), std::to_string(packed));
  EXPECT_EQ(Eval("return _QueryName(3)"), GetCompanyName());
  EXPECT_EQ(Eval("return _QueryName(2)"), GetProductName());
  EXPECT_EQ(Eval("return '[' .. _QueryName(4) .. _QueryName(0) .. ']'"), "[]");
}

TEST_F(ScriptServices, ScreenMode) {
  const bool saved = g_Windowed;
  for (bool windowed : {true, false}) {
    g_Windowed = windowed;
    EXPECT_EQ(Eval("return _IsFullScreen()"), windowed ? "false" : "true");
  }
  g_Windowed = saved;
}

TEST_F(ScriptServices, FilesComeFromTheScriptsFolder) {
  File("lib", "loaded_lib = (loaded_lib or 0) + 1; return 'r' .. loaded_lib");
  EXPECT_EQ(Eval("return dofile('lib')"), "r1");
  EXPECT_EQ(Eval("return loadfile('lib')()"), "r2");
  EXPECT_EQ(Eval("local f, e = loadfile('missing'); return tostring(f) .. ' ' .. e"),
            "nil cannot open \\g\\script\\missing.scb");
  EXPECT_NE(Eval("dofile('missing')").find("cannot open \\g\\script\\missing.scb"), std::string::npos);
  EXPECT_NE(Eval("return dofile()").find("string expected"), std::string::npos);
  EXPECT_EQ(Eval("return package.path .. '|' .. package.cpath"), "|");
}

}  // namespace
}  // namespace script_test
