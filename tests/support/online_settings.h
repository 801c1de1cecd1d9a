// Settings of the online services for tests: network consent, the services'
// addresses and a stored account, written to the registry of the test's temp
// roots.
#pragma once

#include <string>

#include "base/registry_store.h"

namespace test_support {

// The account block as stored: a 12-byte header, then the account's bytes.
inline std::string account_block(const std::string& account) { return std::string(12, '\x01') + account; }

inline void set_online_settings(bool allowed, const std::string& update_address, const std::string& info_address,
                                const std::string& account) {
  RegWriteDword("main", "ConnectNetwork", allowed ? 1 : 0);
  RegWriteValue(HKEY_CURRENT_USER, "main", "UpdateServiceAddress", REG_SZ, update_address.c_str(), 0);
  RegWriteValue(HKEY_CURRENT_USER, "main", "InfoServiceAddress", REG_SZ, info_address.c_str(), 0);
  if (account.empty()) {
    RegRemoveValue(HKEY_CURRENT_USER, "main", "UserAccount");
  } else {
    const std::string block = account_block(account);
    RegWriteValue(HKEY_CURRENT_USER, "main", "UserAccount", REG_BINARY, block.data(),
                  static_cast<DWORD>(block.size()));
  }
}

}  // namespace test_support
