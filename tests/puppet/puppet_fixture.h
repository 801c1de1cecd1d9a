// Puppets on the fake part, from a "btPuppet" document the test writes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "olib/odlWriter.h"
#include "puppet/definitions.h"
#include "puppet/puppet.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace puppet_test {

inline ostrel::basic_string_t text(const char* t) { return ostrel::basic_string_t(t); }

// A document built by a writer callback on the root map.
inline std::vector<std::uint8_t> document(const std::function<void(odlWriter&)>& fill) {
  auto root = odlWriter::BeginRootMap();
  fill(root);
  return root.Finish();
}

// A document of one sprite definition (kind key "s") whose map `fill` writes.
inline std::vector<std::uint8_t> definition_document(const char* name, const std::function<void(odlWriter&)>& fill) {
  return document([&](odlWriter& root) {
    root.PutString("s");
    auto kind = odlWriter::BeginMap(root);
    kind.PutString(name);
    auto def = odlWriter::BeginMap(kind);
    fill(def);
  });
}

class PuppetTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::use_fake_part('S', part); }

  // Writes the document and makes a puppet of kind 'S' and the name.
  std::shared_ptr<ostrel::puppet::puppet_t> make(const char* name, const std::vector<std::uint8_t>& doc = {}) {
    if (!doc.empty()) {
      EXPECT_TRUE(test_support::write_btPuppet(doc));
    }
    return ostrel::puppet::puppet_t::make(nullptr, nullptr, 'S', 1.0f, text(name), false, true);
  }
  // One frame step of the puppet.
  static void step(ostrel::puppet::puppet_t& p, double dt) {
    ostrel::inputter::state_t state;
    state.dt = dt;
    state.process_enabled = true;
    p->advance(state);
  }
  std::vector<std::string>& journal() { return part->journal; }

  test_support::temp_roots_t roots_;
  std::shared_ptr<test_support::fake_part_t::shared_t> part = std::make_shared<test_support::fake_part_t::shared_t>();
};

}  // namespace puppet_test
