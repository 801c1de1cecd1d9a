// A battle text table ("data/btText.dat") written for tests into the data
// folder of the current roots, with the table marked for loading again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/btText.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"

namespace test_support {

struct text_entry_t {
  std::int32_t group;
  std::int32_t id;
  std::vector<std::string> variants;  // [0] the main text; "" leaves a variant out
};

inline void put_texts(const std::vector<text_entry_t>& entries) {
  std::map<std::int32_t, std::vector<const text_entry_t*>> groups;
  for (const auto& e : entries) groups[e.group].push_back(&e);
  auto root = odlWriter::BeginRootMap();
  for (const auto& [group, list] : groups) {
    root.PutString(std::to_string(group).c_str());
    auto g = odlWriter::BeginMap(root);
    for (const text_entry_t* e : list) {
      g.PutString(std::to_string(e->id).c_str());
      auto a = odlWriter::BeginArray(g);
      for (const std::string& v : e->variants) {
        if (v.empty()) {
          a.PutNull();
        } else {
          a.PutString(v.c_str());
        }
      }
    }
  }
  const auto bytes = root.Finish();
  ASSERT_TRUE(test_support::put_data_file(
      "btText.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  ostrel::data::text_t::instance().reset();
}

}  // namespace test_support
