/*
 * Connects the online services to the script functions and the settings page by filling hooks with
 * small lambdas.
 */
#include "app/online_install.h"

#include <string>

#include "app/information_page.h"
#include "app/online_services.h"
#include "app/online_ui.h"
#include "app/update_check.h"
#include "script_api/NetworkHooks.h"
#include "settings/start_page.h"

void InstallOnlineServices() {
  RegisterOnlineDialogs();
  network_hooks_t& hooks = NetworkHooks();
  // Each check uses its own client and answer; only the return value reaches the caller.
  hooks.CheckForUpdate = [] {
    HttpClient client;
    update_answer_t answer;
    return CheckForUpdate(client, answer);
  };
  hooks.info_page_url = [](const char* path, const char* extra, std::string& answer) {
    return InfoServiceRequest(path, extra, answer);
  };
  // Evaluated at each call, so a later change of consent or login takes effect.
  hooks.IsLogin = [] { return IsNetworkAllowed() && IsLoggedIn(); };
  // The start-up settings page runs the update check when it is turned on.
  ostrel::settings::SettingsHooks().RunUpdateCheck = [](HWND owner) { return RunUpdateCheck(owner); };
}
