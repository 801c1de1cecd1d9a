/*
 * Round-trips a facade's marker serials through an odl document and checks that an absent or
 * unreadable block gives an empty set. Loading hands the serials to the caller and does not put
 * them back in the store.
 */
#include "interface/marker_store.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "tests/support/facade_double.h"
#include "tests/support/log_capture.h"

namespace {

using serials_t = std::set<std::uint32_t>;

// The pair written after save_markers checks that the marker block is a whole key and value, since
// the document must still parse with another entry behind it.
std::vector<std::uint8_t> saved_document(ostrel::Interface::implement_t& facade) {
  odlWriter map = odlWriter::BeginRootMap();
  facade.save_markers(map);
  map.PutString("other");
  map.PutInt(1);
  return map.Finish();
}

odlNode parse(const std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* position = bytes.data();
  return odlParse(position, bytes.data() + bytes.size());
}

TEST(MarkerStore, SavedSetLoadsBackAndLeavesTheStoreEmpty) {
  ostrel::test::facade_double_t facade;
  facade.markers().insert(0x20000009u);
  facade.markers().insert(0x20000002u);
  const std::vector<std::uint8_t> first = facade.markers().encoded();
  facade.markers().insert(0x20000005u);  // a change encodes again
  EXPECT_NE(facade.markers().encoded(), first);

  const std::vector<std::uint8_t> bytes = saved_document(facade);
  ostrel::test::facade_double_t restored;
  EXPECT_EQ(restored.load_markers(parse(bytes)), (serials_t{0x20000002u, 0x20000005u, 0x20000009u}));
  EXPECT_TRUE(restored.markers().serials().empty());
}

TEST(MarkerStore, MissingOrBrokenBlocksLoadAsEmpty) {
  ostrel::test::facade_double_t facade;
  odlWriter map = odlWriter::BeginRootMap();
  map.PutString("other");
  map.PutInt(1);
  EXPECT_TRUE(facade.load_markers(parse(map.Finish())).empty());

  // These bytes do not decode as a marker block: the result is an empty set and a log line
  // containing "marker", not a thrown error.
  test_support::log_capture_t log;
  const std::uint8_t junk[] = {0xFF, 0x01, 0x02};
  ostrel::Interface::marker_store_t store;
  EXPECT_TRUE(store.take_decoded(junk).empty());
  EXPECT_NE(log.text().find("marker"), std::string::npos);
}

}  // namespace
