// Helpers of the game data tests: a clean new game around every test, and
// streams built by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/game_document.h"
#include "data/section_io.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "tests/support/data_tables.h"

namespace game_data_test {

using bytes_t = std::vector<std::uint8_t>;

class GameDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::fill_data_tables();
    ostrel::data::clear_game_data();
    ostrel::data::acknowledge_failed_load();
  }
  void TearDown() override {
    ostrel::data::clear_game_data();
    ostrel::data::acknowledge_failed_load();
  }
};

// A stream whose root array the function fills.
inline bytes_t array_stream(const std::function<void(odlWriter&)>& fill) {
  auto w = odlWriter::BeginRootArray();
  fill(w);
  return w.Finish();
}

// A document of (key, section stream) pairs, each stored as binary.
inline bytes_t document(const std::vector<std::pair<std::string, bytes_t>>& sections) {
  auto w = odlWriter::BeginRootMap();
  for (const auto& [key, bytes] : sections) {
    w.PutString(key);
    w.PutBinary(bytes.data(), bytes.data() + bytes.size());
  }
  return w.Finish();
}

inline bool load(const bytes_t& bytes) { return ostrel::data::load_sections(bytes.data(), bytes.size()); }

inline bytes_t save() {
  bytes_t out;
  ostrel::data::save_sections(out);
  return out;
}

// The payload of a key's binary value in a saved document (empty when absent).
inline bytes_t payload(const bytes_t& doc, const char* key) {
  const std::uint8_t* p = doc.data();
  const odlNode root = odlParse(p, doc.data() + doc.size());
  const auto span = ostrel::data::binary_payload(root.Find(key));
  return bytes_t(span.begin(), span.end());
}

inline bool has_key(const bytes_t& doc, const char* key) {
  const std::uint8_t* p = doc.data();
  const odlNode root = odlParse(p, doc.data() + doc.size());
  return root.Find(key) != nullptr;
}

}  // namespace game_data_test
