/*
 * Keeps the one table of network callbacks that the program shares, built with empty entries on
 * first use, and reports which of its three entries are still unfilled.
 */
#include "script_api/NetworkHooks.h"

#include "base/installed.h"

network_hooks_t& NetworkHooks() {
  static network_hooks_t hooks;
  return ostrel::restorable_table(hooks, +[] { return network_hooks_t{}; });
}

int report_empty(const network_hooks_t& h) {
  return ostrel::report_empty_entries("network_hooks", {{"CheckForUpdate", static_cast<bool>(h.CheckForUpdate)},
                                                        {"info_page_url", static_cast<bool>(h.info_page_url)},
                                                        {"IsLogin", static_cast<bool>(h.IsLogin)}});
}
