#include "app/online_services.h"

#include <atomic>

#include "app/information_page.h"
#include "app/online_ui.h"
#include "app/settings.h"
#include "app/update_check.h"
#include "app/window_proc.h"
#include "base/registry_store.h"
#include "script/api/NetworkHooks.h"

namespace {

constexpr DWORD kMaxAddressBytes = 2084;

std::atomic<bool> g_logged_in{false};

std::string ReadMainText(const char* name) {
  std::string text(kMaxAddressBytes, '\0');
  DWORD size = 0;
  if (!RegReadDword("main", name, text.data(), kMaxAddressBytes, &size)) return {};
  text.resize(size);
  return text.substr(0, text.find('\0'));
}

}  // namespace

bool IsNetworkAllowed() { return g_MainSettings.ConnectNetwork != 0; }

std::string UpdateServiceAddress() { return ReadMainText("UpdateServiceAddress"); }
std::string InfoServiceAddress() { return ReadMainText("InfoServiceAddress"); }

std::string ReadUserAccount() { return g_UserAccount; }

bool IsLoggedIn() { return g_logged_in; }
void SetLoggedIn(bool logged_in) { g_logged_in = logged_in; }

void InstallOnlineServices() {
  RegisterOnlineDialogs();
  network_hooks_t& hooks = NetworkHooks();
  hooks.CheckForUpdate = [] {
    HttpClient client;
    update_answer_t answer;
    return CheckForUpdate(client, answer);
  };
  hooks.info_page_url = [](const char* path, const char* extra, std::string& answer) {
    return InfoServiceRequest(path, extra, answer);
  };
  hooks.IsLogin = [] { return IsNetworkAllowed() && IsLoggedIn(); };
}

