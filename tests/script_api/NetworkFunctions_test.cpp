// The network script functions, driven from Lua: the encoders, and the
// requests that reach the shell's network services (doubles here: the
// services themselves are tested with the shell).
#include <string>
#include <vector>

#include "script_api/NetworkHooks.h"
#include "tests/script_api/api_fixture.h"

namespace script_test {
namespace {

class NetworkFunctions : public ApiHost {
 protected:
  // Services that answer no, recording every request.
  void SetUp() override {
    ApiHost::SetUp();
    network_hooks_t& hooks = NetworkHooks();
    hooks.CheckForUpdate = [this] {
      asked.push_back("CheckForUpdate");
      return update;
    };
    hooks.info_page_url = [this](const char* path, const char* extra, std::string& text) {
      asked.push_back(std::string("info_page_url(") + path + ", " + extra + ")");
      if (!answer) return false;
      text = answer;
      return true;
    };
    hooks.IsLogin = [this] { return logged_in; };
  }

  std::vector<std::string> asked;
  bool update = false;
  bool logged_in = false;
  const char* answer = nullptr;
};

TEST_F(NetworkFunctions, Encoders) {
  std::string a57;  // 57 letters 'a': 19 times "YWFh"
  for (int i = 0; i < 19; ++i) a57 += "YWFh";
  const struct {
    const char* code;
    std::string result;
  } cases[] = {
      {"return _EncodeBase64('foobar', false)", "Zm9vYmFy"},
      {"return _EncodeBase64('\\251\\239\\190?', true)", "%2b%2b%2b%2bPw=="},
      {"return _EncodeBase64('\\255\\255\\255', true)", "%2f%2f%2f%2f"},
      {"return _EncodeBase64(nil, false)", ""},
      // The URL form has no line breaks; the plain one breaks after 76.
      {"return _EncodeBase64(string.rep('a', 57), true)", a57},
      {"return _EncodeBase64(string.rep('a', 57), false):sub(77)", "\r\n"},
      {"return _UrlEncode('a b&c~')", "a%20b%26c~"},
      {"return _UrlEncode(12)", "12"},
      {"return #_UrlEncode(string.rep(' ', 2000))", "4095"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Eval(c.code), c.result);
  }
  EXPECT_NE(Eval("return _UrlEncode()").find("argument #1 is '[no object]'"), std::string::npos);
}

TEST_F(NetworkFunctions, ServicesThatAnswerNoGiveNoAndTheEmptyText) {
  EXPECT_EQ(Eval("return IsLogin()"), "false");
  EXPECT_EQ(Eval("return CheckUpdate()"), "false");
  EXPECT_EQ(Eval("return _RequestGameServer('news.php', 'x=1')"), "");
  EXPECT_EQ(asked, (std::vector<std::string>{"CheckForUpdate", "info_page_url(news.php, x=1)"}));
}

TEST_F(NetworkFunctions, RequestsGiveTheServicesAnswers) {
  update = true;
  logged_in = true;
  answer = "news for page 2";
  EXPECT_EQ(Eval("return IsLogin()"), "true");
  EXPECT_EQ(Eval("return CheckUpdate()"), "true");
  EXPECT_EQ(Eval("return _RequestGameServer('news.php', 'page=2')"), "news for page 2");
  EXPECT_EQ(asked, (std::vector<std::string>{"CheckForUpdate", "info_page_url(news.php, page=2)"}));
}

}  // namespace
}  // namespace script_test
