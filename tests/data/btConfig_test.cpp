/*
 * Writes small btConfig documents, lets the config_t singleton load them on first use, and checks
 * the values, the defaults and the exact log lines. An element's position in the root array is its
 * id, and certain ids must hold a fixed marker. Since the singleton loads only once, a new
 * document is seen only after reset(). The last test covers how any::CAny values are printed and
 * searched by key.
 */
#include "data/btConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace print_probe {
// Sits in a named namespace because the printed form of a boxed value contains the full type name,
// which the test compares.
struct box_probe_t {
  int v;
};
}  // namespace print_probe

namespace {

using ostrel::data::config_t;

class BtConfig : public ::testing::Test {
 protected:
  // The singleton outlives each test, so it is reset on both sides: nothing loaded earlier leaks
  // in, and nothing loaded here leaks out.
  void SetUp() override { config_t::instance().reset(); }
  void TearDown() override { config_t::instance().reset(); }

  // Writes btConfig as a root array of `count` elements; fill writes element i.
  void Put(int count, const std::function<void(odlWriter&, int)>& fill) {
    auto w = odlWriter::BeginRootArray();
    for (int i = 0; i < count; ++i) fill(w, i);
    const auto bytes = w.Finish();
    // A failed assertion leaves only this helper; the calling test still runs on.
    ASSERT_TRUE(test_support::put_data_file(
        "btConfig.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  static bool is_checker(int id) {
    for (std::uint32_t c : config_t::checker_ids) {
      if (static_cast<int>(c) == id) return true;
    }
    return false;
  }
  test_support::temp_roots_t roots_;
};

TEST_F(BtConfig, ElementsConvertByTypeAndKeepTheirPositions) {
  // 222 elements give ids 0 to 221, enough to reach the last checker at 221.
  Put(222, [](odlWriter& w, int i) {
    switch (i) {
      case 0: w.PutInt(-7); break;
      case 1: w.PutFloat(0.5f); break;
      case 2: w.PutDouble(0.1); break;
      case 3: w.PutUInt64(0x1FFFFFFFFull); break;
      case 4: w.PutString("text"); break;
      case 5: w.PutUInt(4294967295u); break;
      case 6: w.PutDouble(-2.7); break;
      case 7: w.PutBool(true); break;
      case 8: w.PutInt(99); break;
      default:
        // Checker ids need the marker, or their error lines would spoil the exact comparison of
        // the log at the end.
        if (is_checker(i)) w.PutUInt(config_t::checker_marker);
        else w.PutInt(i);
    }
  });
  test_support::log_capture_t log;
  config_t& c = config_t::instance();
  EXPECT_EQ(c.get_int(0, 5), -7);
  EXPECT_EQ(c.find(1)->kind(), any::CAny::kind_float);
  // A double is boxed while a float has a kind of its own, so code that switches on the kind must
  // handle both.
  EXPECT_EQ(c.find(2)->kind(), any::CAny::kind_boxed);
  EXPECT_EQ(c.get_double(2, 0.0), 0.1);
  EXPECT_EQ(c.get_float(1, 0.0f), 0.5f);
  EXPECT_EQ(c.get_int(3, 0), -1);  // low 32 bits of an 8-byte unsigned
  // The upper half is already lost at loading: 0x1FFFFFFFF is stored as 0xFFFFFFFF, which reads as
  // -1 when signed.
  EXPECT_EQ(c.find(3)->get_uint64(), 0xFFFFFFFFull);
  EXPECT_EQ(c.find(4)->kind(), any::CAny::kind_empty);  // a text is no constant
  EXPECT_EQ(c.get_int(4, 12), 12);
  EXPECT_EQ(c.get_int(5, 0), -1);
  // Conversion cuts toward zero, so -2.7 becomes -2 and not -3.
  EXPECT_EQ(c.get_int(6, 0), -2);
  EXPECT_EQ(c.get_int(7, 0), 1);
  EXPECT_EQ(c.get_int(8, 0), 99);  // after the empty entry, ids keep their places
  EXPECT_EQ(c.get_int(222, 41), 41);
  EXPECT_EQ(c.get_double(1000, 2.5), 2.5);
  // Past the end there is no entry at all, unlike id 4, whose entry exists but is empty. Both make
  // the getters return the caller's default.
  EXPECT_EQ(c.find(222), nullptr);
  EXPECT_EQ(log.text(), "battle\\btConfig(72): error: unknown config type. 4:\"text\"\r\n");
}

TEST_F(BtConfig, CheckerLinesNameMissingAndWrongMarkers) {
  // With 220 elements the last id is 219, so the checker at 221 is missing rather than wrong and
  // gets the shorter message without a value.
  Put(220, [](odlWriter& w, int i) {
    if (i == 91) w.PutString("wrong");
    else if (i == 96) w.PutFloat(1.5f);
    else if (i == 106) w.PutUInt(config_t::checker_marker + 1);
    else if (is_checker(i)) w.PutInt(static_cast<std::int32_t>(config_t::checker_marker));
    else w.PutInt(0);
  });
  test_support::log_capture_t log;
  config_t::instance().ensure_loaded();
  const std::string text = log.text();
  // The text at 91 was dropped on loading, so the line can only call it unknown; 96 and 106 print
  // the number they hold.
  EXPECT_NE(text.find("battle\\btConfig(89): error: mismatch config id. #91 checker1 is unknown\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("battle\\btConfig(89): error: mismatch config id. #96 checker2 is 1.5\r\n"), std::string::npos);
  EXPECT_NE(text.find("battle\\btConfig(89): error: mismatch config id. #106 checker3 is 1296846676\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("battle\\btConfig(91): error: mismatch config id. #221 checker15\r\n"), std::string::npos);
  // Ids 77 and 216 hold the right marker and must not be reported.
  EXPECT_EQ(text.find("#77 "), std::string::npos);
  EXPECT_EQ(text.find("#216 "), std::string::npos);
}

TEST_F(BtConfig, MissingOrNonArrayDocumentsGiveDefaults) {
  {
    test_support::log_capture_t log;
    EXPECT_EQ(config_t::instance().get_int(6, 100), 100);
    EXPECT_NE(log.text().find("deserialize. not array \"btConfig\""), std::string::npos) << log.text();
    // Without a document the checkers are still examined, so even the first one is reported.
    EXPECT_NE(log.text().find("mismatch config id. #77 checker0\r\n"), std::string::npos);
    EXPECT_TRUE(config_t::instance().entries().empty());
  }
  // Needed because the failed load counts as done; without it the map document below would never
  // be read.
  config_t::instance().reset();
  auto w = odlWriter::BeginRootMap();
  w.PutString("a");
  w.PutInt(1);
  const auto bytes = w.Finish();
  ASSERT_TRUE(test_support::put_data_file(
      "btConfig.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  test_support::log_capture_t log;
  EXPECT_EQ(config_t::instance().get_float(0, 3.0f), 3.0f);
  EXPECT_NE(log.text().find("deserialize. not array \"btConfig\""), std::string::npos);
}

TEST(AnyPrint, TextFormsByKind) {
  struct Case {
    const char* name;
    any::CAny value;
    const char* text;
  };
  const Case cases[] = {
      {"empty", any::CAny(), "unknown"},
      {"bool", any::CAny(true), "true"},
      {"int", any::CAny(std::int64_t{-3}), "-3"},
      {"text", any::CAny("abc"), "abc"},
      {"array", any::CAny(any::CAny::array_t{any::CAny(1), any::CAny(false)}), "[1,false]"},
      {"map", any::CAny(any::CAny::map_t{{"b", any::CAny(2)}, {"a", any::CAny(1)}}), "{a:1,b:2}"},
      {"double", any::CAny(0.25), "0.25"},
      {"boxed", any::CAny::box(print_probe::box_probe_t{1}), "(print_probe::box_probe_t)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream os;
    // A map prints in key order: "b" is given first, yet "a" comes out first.
    any::CAny::print(os, c.value);
    EXPECT_EQ(os.str(), c.text);
  }
  const any::CAny map(any::CAny::map_t{{"k", any::CAny(5)}});
  EXPECT_EQ(map.find_key("k").get_int64(), 5);
  // A key that is absent and a value that is no map both give an empty value, so lookups need no
  // check of the kind beforehand.
  EXPECT_TRUE(map.find_key("z").empty());
  EXPECT_TRUE(any::CAny(3).find_key("k").empty());
}

}  // namespace
