// The JSON reader: a document that does not parse is none, and every read
// checks its type, so a wrong type reads as absent.
#include "host/live2d/cubism_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Live2D::Cubism::Framework::Utils::CubismJson;
using Live2D::Cubism::Framework::Utils::Value;

// The length goes along with the pointer, so the empty string arrives as a size of 0. Null means
// refused; otherwise the caller frees the document with CubismJson::Delete.
CubismJson* ParseJson(const std::string& text) {
  return CubismJson::Create(reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::uint32_t>(text.size()));
}

TEST(CubismJson, TextThatDoesNotParseIsNoDocument) {
  // The fourth text holds a whole object and one brace too many: the reader must reach the end of
  // the text, not just the end of the first value.
  for (const char* text : {"", "{", "[1,]", "{\"a\":1}}", "nul"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseJson(text), nullptr);
  }
  EXPECT_EQ(CubismJson::Create(nullptr, 4), nullptr);
}

TEST(CubismJson, WrongTypesReadAsAbsent) {
  CubismJson* json = ParseJson(R"({"s": "text", "n": 2.75, "big": 1e300, "huge": 9e18, "b": true, "z": null,
                              "a": [1, "x"], "o": {"k2": 1, "k1": 2}})");
  ASSERT_NE(json, nullptr);
  const Value root = json->GetRoot();
  EXPECT_EQ(root["s"].GetString(), "text");
  EXPECT_EQ(root["n"].GetString("d"), "d");
  EXPECT_STREQ(root["n"].GetRawString(), "");
  EXPECT_EQ(root["s"].ToFloat(-1.0f), -1.0f);
  EXPECT_EQ(root["n"].ToFloat(), 2.75f);
  // Cut off towards zero; rounding would give 3.
  EXPECT_EQ(root["n"].ToInt(), 2);
  EXPECT_EQ(root["big"].ToFloat(-1.0f), -1.0f);  // beyond a float
  EXPECT_EQ(root["huge"].ToInt(), 0x7FFFFFFF);   // clamped to 32 bits
  EXPECT_EQ(root["b"].ToInt(5), 5);
  EXPECT_TRUE(root["b"].ToBoolean());
  EXPECT_TRUE(root["z"].IsNull());
  EXPECT_TRUE(root["missing"].IsNull());
  // An absent value can be indexed again and stays null, so a deep read needs no check at each
  // level.
  EXPECT_TRUE(root["missing"]["deeper"][3].IsNull());
  EXPECT_EQ(root["a"].GetSize(), 2);
  EXPECT_EQ(root["a"][1].ToFloat(1.0f), 1.0f);
  EXPECT_TRUE(root["a"][2].IsNull());
  // A negative index is out of range just as 2 is, and a string key finds nothing in a list.
  EXPECT_TRUE(root["a"][-1].IsNull());
  EXPECT_TRUE(root["a"]["k"].IsNull());
  EXPECT_EQ(root["s"].GetSize(), 0);
  // Keys stay in document order.
  EXPECT_STREQ(root["o"].GetKey(0), "k2");
  EXPECT_STREQ(root["o"].GetKey(1), "k1");
  EXPECT_EQ(root["o"].GetKey(2), nullptr);
  EXPECT_EQ(root["o"].GetKeys().size(), 2u);
  CubismJson::Delete(json);
}

}  // namespace
