/*
 * Holds the login flag and account block in memory, while the service addresses are read from the
 * registry store at each call.
 */
#include "app/online_services.h"

#include <atomic>

#include "app/settings.h"
#include "base/registry_store.h"

namespace {

constexpr DWORD kMaxAddressBytes = 2084;

std::atomic<bool> g_logged_in{false};

// Reads into a full-size buffer, then cuts the text at the first zero byte. A failed read gives an
// empty string.
std::string ReadMainText(const char* name) {
  std::string text(kMaxAddressBytes, '\0');
  DWORD size = 0;
  if (!RegReadDword("main", name, text.data(), kMaxAddressBytes, &size)) return {};
  text.resize(size);
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::string g_UserAccount;

bool IsNetworkAllowed() { return g_MainSettings.ConnectNetwork != 0; }

std::string UpdateServiceAddress() { return ReadMainText("UpdateServiceAddress"); }
std::string InfoServiceAddress() { return ReadMainText("InfoServiceAddress"); }

std::string ReadUserAccount() { return g_UserAccount; }

bool IsLoggedIn() { return g_logged_in; }
void SetLoggedIn(bool logged_in) { g_logged_in = logged_in; }
