/*
 * Keeps the one link list, handed to restorable_table with an empty list maker.
 */
#include "scenario/state/LinkRecord.h"

#include "base/installed.h"

namespace Script {

std::vector<LinkRecord>& LinkList() {
  static std::vector<LinkRecord> links;
  return ostrel::restorable_table(links, +[] { return std::vector<LinkRecord>{}; });
}

}  // namespace Script
