// A range table document ("data/btRange.dat") written for tests into the
// data folder of the current roots, with the table forgotten so the next
// look-up reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "battle/logic/range/range_table.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"

namespace battle_test {

class range_doc_t {
 public:
  // An array entry: flags, then one list (no facings) or two (north and
  // north-east), each as x, y pairs.
  range_doc_t& pattern(std::int32_t id, std::int32_t volume, std::uint32_t flags,
                       std::vector<std::vector<std::int32_t>> lists) {
    entries_[id][volume] = array_t{flags, std::move(lists)};
    return *this;
  }
  // A reference entry to (target id, target volume) with its option.
  range_doc_t& reference(std::int32_t id, std::int32_t volume, std::int32_t target, std::int32_t target_volume,
                         std::int32_t option = 0) {
    entries_[id][volume] = reference_t{target, target_volume, option};
    return *this;
  }

  std::vector<std::uint8_t> bytes() const {
    auto root = odlWriter::BeginRootMap();
    for (const auto& [id, volumes] : entries_) {
      root.PutString(std::to_string(id));
      auto by_volume = odlWriter::BeginMap(root);
      for (const auto& [volume, entry] : volumes) {
        by_volume.PutString(std::to_string(volume));
        if (const auto* a = std::get_if<array_t>(&entry)) {
          auto array = odlWriter::BeginArray(by_volume);
          array.PutUInt(a->flags);
          for (const auto& list : a->lists) {
            auto l = odlWriter::BeginArray(array);
            for (std::int32_t v : list) l.PutInt(v);
          }
        } else {
          const auto& r = std::get<reference_t>(entry);
          auto map = odlWriter::BeginMap(by_volume);
          map.PutString("id");
          map.PutInt(r.target);
          map.PutString("volume");
          map.PutInt(r.volume);
          map.PutString("option");
          map.PutInt(r.option);
        }
      }
    }
    return root.Finish();
  }

  void put() const {
    const auto b = bytes();
    ASSERT_TRUE(test_support::put_data_file(
        "btRange.dat", std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
    ostrel::battle::logic::forget_range_table();
  }

 private:
  struct array_t {
    std::uint32_t flags;
    std::vector<std::vector<std::int32_t>> lists;
  };
  struct reference_t {
    std::int32_t target, volume, option;
  };
  std::map<std::int32_t, std::map<std::int32_t, std::variant<array_t, reference_t>>> entries_;
};

}  // namespace battle_test
