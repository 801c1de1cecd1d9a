/*
 * Pins down how CAny, a value tagged with a kind, copies, moves and converts its payload. Nested
 * values are built first, then copied or moved, and the source is read again to see what it still
 * owns. The conversions are run from one table, and the kind of each result is checked as well as
 * its payload, because the kind is how a caller learns what came back.
 */
#include "core/any.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using any::CAny;

TEST(Any, CopiesAreDeepAndIndependent) {
  CAny::map_t inner_map;
  inner_map["name"] = CAny("\x95\x5C");
  inner_map["count"] = CAny(3);
  CAny::array_t inner_array{CAny(true), CAny(1.5f), CAny(std::uint64_t{7})};
  // Slot 0 is the nested array, 1 the map, 2 a double, which is held as a boxed object, and 3 an
  // empty value; the checks below rely on these positions.
  CAny source(CAny::array_t{CAny(inner_array), CAny(inner_map), CAny(2.25), CAny()});

  // The copy lives on the heap so that it can be destroyed while the source is still in scope and
  // can be read again.
  auto copy = std::make_unique<CAny>(source);
  ASSERT_EQ(copy->kind(), CAny::kind_array);
  ASSERT_EQ(copy->array()->size(), 4u);
  EXPECT_NE(copy->array(), source.array());
  // Changing and destroying the copy leaves the source as it was.
  (*copy->array())[1].map()->at("name") = CAny("changed");
  const CAny* boxed_copy = &(*copy->array())[2];
  EXPECT_NE(boxed_copy->body(), (*source.array())[2].body());
  EXPECT_EQ(*boxed_copy->boxed<double>(), 2.25);
  copy.reset();

  const CAny::array_t& s = *source.array();
  EXPECT_EQ(*s[1].map()->at("name").text(), "\x95\x5C");
  EXPECT_EQ(s[1].map()->at("count").get_int64(), 3);
  EXPECT_TRUE((*s[0].array())[0].get_bool());
  EXPECT_EQ((*s[0].array())[1].get_float(), 1.5f);
  EXPECT_EQ((*s[0].array())[2].get_uint64(), 7u);
  EXPECT_TRUE(s[3].empty());
  EXPECT_EQ(s[2].boxed<float>(), nullptr);  // a boxed double is not a float
}

TEST(Any, NullPointersOfOwningKindsCopyAsNothing) {
  // Building from a kind alone gives that kind with a null pointer behind it, so copying must keep
  // the kind without reading through the pointer.
  for (auto kind : {CAny::kind_text, CAny::kind_array, CAny::kind_map, CAny::kind_boxed}) {
    SCOPED_TRACE(kind);
    CAny value(kind);
    CAny copy(value);
    EXPECT_EQ(copy.kind(), kind);
    EXPECT_EQ(copy.text(), nullptr);
    EXPECT_EQ(copy.array(), nullptr);
    EXPECT_EQ(copy.map(), nullptr);
    EXPECT_EQ(copy.body(), nullptr);
  }
}

TEST(Any, MoveLeavesTheSourceEmpty) {
  CAny a("text");
  CAny b(std::move(a));
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(*b.text(), "text");
  CAny& same = b;  // a self-move through another name, as a container's shuffle would make it
  // An assignment that released its own payload before taking the other side's would lose the text
  // here, as both sides are one object.
  b = std::move(same);
  EXPECT_EQ(*b.text(), "text");
  CAny c(5);
  c = std::move(b);
  EXPECT_EQ(*c.text(), "text");
}

TEST(Any, Conversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Floating input is cut toward zero for integers, so -2.7 gives -2, and 1e300 stops at the
  // largest int64 but becomes infinity as a float. Truth differs by kind: the integer -3 is true
  // while the double -2.7 and the float 0.4 are false.
  struct case_t {
    const char* name;
    CAny value;
    CAny::kind_t bool_kind;
    bool as_bool;
    std::int64_t as_int;
    float as_float;
    double as_double;
  } cases[] = {
      {"true", CAny(true), CAny::kind_bool, true, 1, 1.0f, 1.0},
      {"int", CAny(-3), CAny::kind_bool, true, -3, -3.0f, -3.0},
      {"zero uint", CAny(0u), CAny::kind_bool, false, 0, 0.0f, 0.0},
      {"float 0.4", CAny(0.4f), CAny::kind_bool, false, 0, 0.4f, static_cast<double>(0.4f)},
      {"double -2.7", CAny(-2.7), CAny::kind_bool, false, -2, -2.7f, -2.7},
      {"text 0.5", CAny("0.5"), CAny::kind_bool, true, 0, 0.5f, 0.5},
      {"text 42", CAny("42"), CAny::kind_bool, true, 42, 42.0f, 42.0},
      {"long double", CAny::box<long double>(1.25L), CAny::kind_bool, true, 1, 1.25f, 1.25},
      {"huge double", CAny(1e300), CAny::kind_bool, true, std::numeric_limits<std::int64_t>::max(),
       std::numeric_limits<float>::infinity(), 1e300},
      {"nan", CAny(nan), CAny::kind_bool, false, 0, std::nanf(""), nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAny b = c.value.to_bool();
    EXPECT_EQ(b.kind(), c.bool_kind);
    EXPECT_EQ(b.get_bool(), c.as_bool);
    CAny i = c.value.to_int64();
    EXPECT_EQ(i.kind(), CAny::kind_int64);
    EXPECT_EQ(i.get_int64(), c.as_int);
    CAny f = c.value.to_float();
    EXPECT_EQ(f.kind(), CAny::kind_float);
    // NaN never equals itself, so a plain equality check would fail on a correct result.
    if (std::isnan(c.as_float)) EXPECT_TRUE(std::isnan(f.get_float()));
    else EXPECT_EQ(f.get_float(), c.as_float);
    CAny d = c.value.to_double();
    ASSERT_NE(d.boxed<double>(), nullptr);
    if (std::isnan(c.as_double)) EXPECT_TRUE(std::isnan(*d.boxed<double>()));
    else EXPECT_EQ(*d.boxed<double>(), c.as_double);
  }
  // Kinds that do not convert come back unchanged.
  CAny array(CAny::array_t{CAny(1)});
  EXPECT_EQ(array.to_int64().kind(), CAny::kind_array);
  EXPECT_EQ(CAny().to_float().kind(), CAny::kind_empty);
  // A boxed std::string is not the text kind: CAny("42") converts, but this stays boxed.
  EXPECT_EQ(CAny::box(std::string("x")).to_bool().kind(), CAny::kind_boxed);
}

}  // namespace
