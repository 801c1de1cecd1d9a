// The network services that the script functions reach in the program shell,
// a floor above them; start-up fills every entry.
#pragma once

#include <functional>
#include <string>

struct network_hooks_t {
  // Whether the update service reports a newer version.
  std::function<bool()> CheckForUpdate;
  // The information service's answer to a request for `path` with the extra
  // query; false when nothing was sent or the request failed.
  std::function<bool(const char* path, const char* extra, std::string& answer)> info_page_url;
  // Network use allowed and the account logged in.
  std::function<bool()> IsLogin;
};

network_hooks_t& NetworkHooks();
// Logs one line per empty entry; answers how many are empty.
int report_empty(const network_hooks_t& hooks);
