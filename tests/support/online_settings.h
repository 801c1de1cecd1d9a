// Settings of the online services for tests: the network consent and the
// stored account (the program's start-up values, restored when the object
// goes) and the services' addresses (written to the registry of the test's
// temp roots).
#pragma once

#include <string>

#include "app/online_services.h"
#include "app/settings.h"
#include "base/registry_store.h"

namespace test_support {

// The account block as stored: a 12-byte header, then the account's bytes.
inline std::string account_block(const std::string& account) { return std::string(12, '\x01') + account; }

class online_settings_t {
 public:
  online_settings_t() : consent_(g_MainSettings.ConnectNetwork), account_(g_UserAccount) {}
  ~online_settings_t() {
    g_MainSettings.ConnectNetwork = consent_;
    g_UserAccount = account_;
  }
  online_settings_t(const online_settings_t&) = delete;
  online_settings_t& operator=(const online_settings_t&) = delete;

  void set(bool allowed, const std::string& update_address, const std::string& info_address,
           const std::string& account) {
    g_MainSettings.ConnectNetwork = allowed ? 1 : 0;
    g_UserAccount = account.empty() ? std::string() : account_block(account);
    RegWriteValue(HKEY_CURRENT_USER, "main", "UpdateServiceAddress", REG_SZ, update_address.c_str(), 0);
    RegWriteValue(HKEY_CURRENT_USER, "main", "InfoServiceAddress", REG_SZ, info_address.c_str(), 0);
  }

 private:
  std::int32_t consent_;
  std::string account_;
};

}  // namespace test_support
