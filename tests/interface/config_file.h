// The battle constants ("btConfig") as a test wants them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "data/btConfig.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"

namespace interface_test {

// Writes btConfig with the given entries (every other id 0, the checkers
// marked) and makes the next reader load it.
inline void write_config(const std::map<int, float>& floats, const std::map<int, int>& ints = {}) {
  auto w = odlWriter::BeginRootArray();
  for (int i = 0; i < 222; ++i) {
    bool checker = false;
    for (std::uint32_t c : ostrel::data::config_t::checker_ids) checker |= static_cast<int>(c) == i;
    if (checker)
      w.PutUInt(ostrel::data::config_t::checker_marker);
    else if (floats.count(i))
      w.PutFloat(floats.at(i));
    else
      w.PutInt(ints.count(i) ? ints.at(i) : 0);
  }
  const auto bytes = w.Finish();
  ASSERT_TRUE(test_support::put_data_file(
      "btConfig.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  ostrel::data::config_t::instance().reset();
}

}  // namespace interface_test
