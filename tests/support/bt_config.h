// A balance constant table ("data/btConfig.dat") written for tests into the
// data folder of the current roots, with the table marked for loading again.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

#include "data/btConfig.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"

namespace test_support {

// btConfig with the given entries (integral values as integers), the
// checkers and null elsewhere.
inline void put_config(const std::map<int, double>& values) {
  int count = 230;
  for (const auto& [id, v] : values) count = std::max(count, id + 1);
  auto w = odlWriter::BeginRootArray();
  for (int i = 0; i < count; ++i) {
    bool checker = false;
    for (std::uint32_t c : ostrel::data::config_t::checker_ids) checker |= static_cast<int>(c) == i;
    const auto it = values.find(i);
    if (checker) {
      w.PutUInt(ostrel::data::config_t::checker_marker);
    } else if (it == values.end()) {
      w.PutNull();
    } else if (it->second == static_cast<double>(static_cast<std::int64_t>(it->second))) {
      w.PutInt(static_cast<std::int32_t>(it->second));
    } else {
      w.PutDouble(it->second);
    }
  }
  const auto bytes = w.Finish();
  ASSERT_TRUE(test_support::put_data_file(
      "btConfig.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  ostrel::data::config_t::instance().reset();
}

}  // namespace test_support
