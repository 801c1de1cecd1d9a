// What the online services share: the network consent, the services'
// addresses (settings, empty until configured: no request is made without
// one), the stored account and the login state.
#pragma once

#include <string>

// The product name of every service query.
inline constexpr const char* kServiceProduct = "solmarch_21";

// The network consent ("ConnectNetwork", read at start-up) is on.
bool IsNetworkAllowed();
// The settings "UpdateServiceAddress" and "InfoServiceAddress" under "main"
// (text); empty when not stored.
std::string UpdateServiceAddress();
std::string InfoServiceAddress();
// The stored account block ("UserAccount", read at start-up, at most 260
// bytes); empty when none is stored. It travels only in the body of HTTPS posts,
// never in an address, a log line or on the clipboard.
std::string ReadUserAccount();
// The stored account itself, as start-up read it (the upload needs one).
extern std::string g_UserAccount;

// The login state, set by the account's login test.
bool IsLoggedIn();
void SetLoggedIn(bool logged_in);
