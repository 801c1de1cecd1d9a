// Script functions of the network family: the login state, requests to the
// information service and the update check (through the shell's network
// entries), the two text encoders, web pages opened in the user's browser,
// and the online queries that answer no here (the league, the ranking
// entry).
#include <cstring>
#include <string>
#include <string_view>

#include "base/log_print.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "platform/net/url_encoding.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"
#include "script_api/NetworkHooks.h"
#include "script_api/ScriptAPI.h"

namespace {

// The maker's pages by kind (1 home, 2 and 3 game pages, 4 a further page, 5
// and 6 a mail-order store, 7 and 8 download stores, 9 the online shop). This
// build knows none of them, so those kinds open nothing.
constexpr const char* kWebPages[10] = {};

bool IsWebAddress(std::string_view url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (url.size() > scheme.size() && host::text::equal_no_case(url.substr(0, scheme.size()), scheme)) {
      return true;
    }
  }
  return false;
}

// Only http and https pages open, and only through the browser opener: the
// address of kind 0 comes from a script and must not start anything else.
void ShowWebSite(std::int32_t kind, const char* address) {
  if (kind < 0 || kind > 9) return;
  const char* url = kind == 0 ? address : kWebPages[kind];
  if (!url || !*url) return;
  if (!IsWebAddress(url)) {
    LuaScript::LogAsked("not a web address \"%s\"", url);
    return;
  }
  host::win::open_url(url);
}

// The encoders' results are bounded as the scripts always had them.
constexpr std::size_t kMaxScriptText = 4096;

bool IsLogin() { return NetworkHooks().IsLogin(); }

std::string RequestGameServer(const char* path, const char* query) {
  std::string answer;
  if (!NetworkHooks().info_page_url(path, query, answer)) return {};
  return answer;
}

std::string EncodeBase64Text(const char* text, bool url) {
  if (!text) return {};
  return EncodeBase64(text, std::strlen(text), url);
}

std::string UrlEncodeText(const char* text) { return text ? UrlEncode(text, kMaxScriptText) : std::string(); }

bool CheckUpdate() { return NetworkHooks().CheckForUpdate(); }

bool Never() { return false; }

}  // namespace

void script_api::RegisterNetworkFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "IsLeague", Never);
  SCRIPT_FUNCTION(L, "IsLogin", IsLogin);
  SCRIPT_FUNCTION(L, "_RequestGameServer", RequestGameServer);
  SCRIPT_FUNCTION(L, "_EncodeBase64", EncodeBase64Text);
  SCRIPT_FUNCTION(L, "_UrlEncode", UrlEncodeText);
  SCRIPT_FUNCTION(L, "_ShowWebSite", ShowWebSite);
  SCRIPT_FUNCTION(L, "CheckUpdate", CheckUpdate);
  SCRIPT_FUNCTION(L, "IsEntryRanking", Never);
}
