/*
 * Tests loading documents by name from the data folder, and the wording of the errors when that
 * fails. Put writes raw bytes under a temporary root, and the loader is then given a reference of
 * a name and two flags. With the last flag true a failure throws, and Message turns the exception
 * into text; with it false an empty document comes back, and the log tells whether the failure was
 * reported. The final test needs no files and calls the error helpers directly.
 */
#include "olib/odlDeserialize.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/fs/fs.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

class OdlDeserializeTest : public ::testing::Test {
 protected:
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string folder = roots_.root(host::fs::folder_t::data) + "data/";
    // A failed assertion here leaves only Put, not the test that called it.
    ASSERT_TRUE(host::fs::create_folders(folder));
    ASSERT_TRUE(host::fs::replace_file(folder + name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  static std::string Message(const odlDocumentRef& ref) {
    try {
      odlDeserialize(ref);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    // Returned when nothing was thrown, so a load that wrongly succeeds shows up as a readable
    // mismatch.
    return "(no exception)";
  }
  test_support::temp_roots_t roots_;
};

TEST_F(OdlDeserializeTest, LoadsDocumentsOfTheDataFolder) {
  auto w = odlWriter::BeginRootMap();
  w.PutString("Speed");
  w.PutDouble(1.5);
  Put("btConfig.dat", w.Finish());

  const odlDocument doc = odlDeserialize({"btConfig", true, true});
  ASSERT_TRUE(doc.root.IsMap());
  // The key was written as "Speed" but is found only in lower case.
  EXPECT_EQ(odlValue(*doc.root.Find("speed")).ToDouble(), 1.5);
  EXPECT_EQ(doc.root.Find("Speed"), nullptr);
}

TEST_F(OdlDeserializeTest, MissingEmptyAndDamagedDocuments) {
  // Files carry the .dat ending while references leave it out. "missing" is never written, and an
  // empty file is reported just like it.
  Put("empty.dat", {});
  Put("broken.dat", {0x09, 0x17, 0x01, 'a', 0x34, 0x01});
  Put("number.dat", {0x14, 0x01});
  struct Case {
    const char* name;
    const char* required_message;
    bool logged_when_optional;
  };
  const Case cases[] = {
      {"missing", "can't load. missing", false},
      {"empty", "can't load. empty", false},
      {"broken", "can't deserialize. broken", true},
      {"number", "can't deserialize. number", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Message({c.name, false, true}), c.required_message);
    // Capture starts after the throwing load, so the log holds only what the optional one wrote.
    test_support::log_capture_t log;
    const odlDocument doc = odlDeserialize({c.name, false, false});
    EXPECT_TRUE(doc.root.IsEmpty());
    // The source position is matched as plain text. Another number there would fail the two logged
    // cases, while the two silent ones would still pass.
    const std::string line = std::string("olib\\odlDeserialize.cpp(81): error: deserialize. can't deserialize. \"") +
                             c.name + "\"\r\n";
    EXPECT_EQ(log.text().find(line) != std::string::npos, c.logged_when_optional) << log.text();
  }
}

TEST(OdlDeserialize, ErrorsNameTheElementAndTheDocument) {
  std::string message;
  try {
    try {
      throw std::runtime_error("can't load. btParam");
    } catch (const std::exception& e) {
      // Throws a new error with the index and a colon in front, which the outer handler catches.
      odlRethrowIndexed(12, e);
    }
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "12:can't load. btParam");

  test_support::log_capture_t log;
  odlReportDeserializeError("btConfig", std::runtime_error(message));
  odlReportDeserializeError("btConfig", "unknown.");
  EXPECT_EQ(log.text(),
            "olib\\odlDeserialize.cpp(81): error: deserialize. 12:can't load. btParam \"btConfig\"\r\n"
            "olib\\odlDeserialize.cpp(81): error: deserialize. unknown. \"btConfig\"\r\n");
}

}  // namespace
