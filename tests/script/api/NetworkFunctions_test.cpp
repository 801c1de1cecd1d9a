// The network script functions, driven from Lua: the encoders, and the
// requests that reach the loopback server through the shell's services.
#include "app/online_services.h"
#include "app/shell_services.h"
#include "platform/net/url_encoding.h"
#include "script/api/NetworkHooks.h"
#include "tests/script/api/api_fixture.h"
#include "tests/support/https_server.h"
#include "tests/support/online_settings.h"
#include "tests/support/temp_roots.h"

namespace script_test {
namespace {

using test_support::http_answer_t;
using test_support::http_request_t;
using test_support::https_server_t;

// Hooks, shell callbacks and the login state are reached through free functions and would outlive
// a test. TearDown empties them, so that a test which does not install the services really runs
// without them, whatever ran before it.
class NetworkFunctions : public ApiHost {
 protected:
  void TearDown() override {
    NetworkHooks() = {};
    ShellServices().RunUpdateCheck = nullptr;
    ShellServices().UploadDialog = nullptr;
    ShellServices().InformationPageAddress = nullptr;
    SetLoggedIn(false);
    ApiHost::TearDown();
  }

  test_support::online_settings_t settings;
};

TEST_F(NetworkFunctions, Encoders) {
  std::string a57;  // 57 letters 'a': 19 times "YWFh"
  for (int i = 0; i < 19; ++i) a57 += "YWFh";
  // Lua's decimal escapes give raw bytes: 251, 239 and 190 split into four groups of value 62,
  // hence four '+', each written as %2b, while the '=' padding stays as it is. 57 bytes make
  // exactly 76 characters, so position 77 shows the line break alone. 2000 spaces would need 6000
  // characters; the answer ends at 4095, which is 1365 whole %20 groups.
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
  // A missing argument is an error, which Eval hands back as text, while the explicit nil given to
  // _EncodeBase64 above counts as empty text.
  EXPECT_NE(Eval("return _UrlEncode()").find("argument #1 is '[no object]'"), std::string::npos);
}

TEST_F(NetworkFunctions, WithoutTheShellsServicesNothingAnswers) {
  EXPECT_EQ(Eval("return IsLogin()"), "false");
  EXPECT_EQ(Eval("return CheckUpdate()"), "false");
  EXPECT_EQ(Eval("return _RequestGameServer('news.php', 'x=1')"), "");
}

TEST_F(NetworkFunctions, RequestsReachTheServiceWithTheAccountInTheirBody) {
  test_support::temp_roots_t roots;
  // The news answer echoes the target of its request, so the script's result itself shows which
  // address was built.
  https_server_t server([](const http_request_t& r) {
    http_answer_t a;
    if (r.target.rfind("/update", 0) == 0) a.body = "101\nname=X\n";
    else a.body = "news for " + r.target;
    return a;
  });
  ASSERT_TRUE(server.ok());
  InstallOnlineServices();
  settings.set(true, server.url("/update"), server.url("/info/"), "player:secret");

  const std::string answer = Eval("return _RequestGameServer('news.php', 'page=2')");
  EXPECT_EQ(answer.rfind("news for /info/solmarch_21/news.php?product=solmarch_21&type=", 0), 0u) << answer;
  EXPECT_NE(answer.find("&page=2"), std::string::npos);
  EXPECT_EQ(Eval("return CheckUpdate()"), "true");
  // Asserted because the next line reads the first entry. The requests stand in the order of the
  // calls, news before update.
  ASSERT_EQ(server.requests().size(), 2u);
  const http_request_t info = server.requests()[0];
  EXPECT_EQ(info.method, "POST");
  // 13 is the length of player:secret. The Base64 text is made in its plain form and
  // percent-encoded afterwards, as the value of a form field.
  EXPECT_EQ(info.body, "account=" + UrlEncode(EncodeBase64("player:secret", 13, false)));
  for (const http_request_t& r : server.requests()) EXPECT_EQ(r.target.find("account"), std::string::npos);

  // Login comes from the account's login test; consent is needed as well.
  EXPECT_EQ(Eval("return IsLogin()"), "false");
  SetLoggedIn(true);
  EXPECT_EQ(Eval("return IsLogin()"), "true");
  settings.set(false, server.url("/update"), server.url("/info/"), "player:secret");
  EXPECT_EQ(Eval("return IsLogin()"), "false");
  // Without consent, without an account or without an address nothing is sent.
  EXPECT_EQ(Eval("return _RequestGameServer('news.php', '')"), "");
  settings.set(true, server.url("/update"), server.url("/info/"), "");
  EXPECT_EQ(Eval("return _RequestGameServer('news.php', '')"), "");
  settings.set(true, "", "", "player:secret");
  EXPECT_EQ(Eval("return _RequestGameServer('news.php', '')"), "");
  EXPECT_EQ(Eval("return CheckUpdate()"), "false");
  // Still the two requests from above. The empty answers alone would not prove this, since a
  // request that fails gives the empty text too.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(NetworkFunctions, AServiceThatFailsGivesTheEmptyText) {
  test_support::temp_roots_t roots;
  https_server_t server([](const http_request_t& r) {
    http_answer_t a;
    a.status = r.target.find("gone") != std::string::npos ? 404 : 200;
    // The 5000 characters come with status 200, so it is their number that makes the answer empty:
    // a body that is too long is dropped whole, not cut.
    a.body = std::string(r.target.find("big") != std::string::npos ? 5000 : 10, 'x');
    return a;
  });
  ASSERT_TRUE(server.ok());
  InstallOnlineServices();
  // The update address answers 404 as well, which CheckUpdate must report as false.
  settings.set(true, server.url("/gone"), server.url("/info/"), "player");
  EXPECT_EQ(Eval("return _RequestGameServer('gone.php', '')"), "");
  EXPECT_EQ(Eval("return _RequestGameServer('big.php', '')"), "");
  EXPECT_EQ(Eval("return _RequestGameServer('ok.php', '')"), "xxxxxxxxxx");
  EXPECT_EQ(Eval("return CheckUpdate()"), "false");
}

}  // namespace
}  // namespace script_test
