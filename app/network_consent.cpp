/*
 * Settles the network settings at start-up, in an order that matters: ConnectNetwork comes first,
 * because AutoUpdate falls back on it, and the account block is loaded last.
 */
#include "app/network_consent.h"

#include <cstdint>
#include <string>

#include "app/online_services.h"
#include "app/settings.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "host/text/text.h"
#include "host/ui/ui.h"

void ReadNetworkConsent(bool unattended) {
  if (!RegValueExists("main", "ConnectNetwork")) {
    const std::string text = host::text::utf8_to_cp932(
        "起動時にインターネットで最新の情報を受け取ることが出来ます。\r\nインターネットに接続するように設定しますか？");
    const std::string caption = host::text::utf8_to_cp932("確認");
    // MessageBoxA returns 0 when it fails, and an unattended run uses the same value. Yes and No
    // are both nonzero, so 0 is free to mean no answer.
    const int answer =
        unattended ? 0 : MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONINFORMATION);
    g_MainSettings.ConnectNetwork = answer == IDYES ? 1 : 0;
    if (answer == 0) {
      print_log("ReadNetworkConsent: %s", "the network question could not be shown; asked again at the next start");
    } else {
      RegWriteDword("main", "ConnectNetwork", static_cast<DWORD>(g_MainSettings.ConnectNetwork));
    }
  } else {
    g_MainSettings.ConnectNetwork = static_cast<std::int32_t>(RegReadMainDword("ConnectNetwork", 1));
  }
  if (!RegValueExists("main", "AutoUpdate")) {
    // The update check follows the answer; with no answer it is not stored either.
    g_MainSettings.AutoUpdate = g_MainSettings.ConnectNetwork;
    // Looks at the store again instead of the answer: the value exists here only if it was stored
    // before or has just been written.
    if (RegValueExists("main", "ConnectNetwork"))
      RegWriteDword("main", "AutoUpdate", static_cast<DWORD>(g_MainSettings.AutoUpdate));
  } else {
    g_MainSettings.AutoUpdate = static_cast<std::int32_t>(RegReadMainDword("AutoUpdate", 1));
  }
  g_UserAccount.clear();
  char account[260];
  DWORD size = 0;
  // Copied by length, so zero bytes inside the block are kept. If the read fails, the account
  // stays empty.
  if (RegReadDword("main", "UserAccount", account, sizeof account, &size)) g_UserAccount.assign(account, size);
}
