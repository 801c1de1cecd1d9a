/*
 * Checks how puppet definitions are read from a btPuppet document and turned into motions. The
 * tests write a document with odlWriter, make a puppet on the fixture's part, and look a motion up
 * by its upper-cased name, which yields its timing points, timeline and length. Where a step names
 * an animation, its duration comes from the lengths set on the part. The parsed set is shared by
 * live puppets and read again once none holds it, so a document has to be written before the first
 * puppet of a test is made.
 */
#include "puppet/definitions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "puppet/events.h"
#include "puppet/holder.h"
#include "tests/puppet/puppet_fixture.h"

namespace {

using namespace puppet_test;
using ostrel::puppet::anime_part_t;
using ostrel::puppet::implement_t;

// A motion map with one "A" record of the given steps.
void steps(odlWriter& motion, const std::function<void(odlWriter&)>& fill) {
  // The array closes when the helper returns, so the caller can go on writing keys such as ".L"
  // into the same map.
  motion.PutString(".A");
  auto list = odlWriter::BeginArray(motion);
  fill(list);
}

// Flags come first and say which values follow, in this order: 1 a duration, 2 a play count, 4 an
// offset, 8 an animation name. So 10 is count and name, and 14 is count, offset and name.
void add_step(odlWriter& list, std::int32_t flags, const std::function<void(odlWriter&)>& items = {}) {
  auto s = odlWriter::BeginArray(list);
  s.PutInt(flags);
  if (items) items(s);
}

class Definitions : public PuppetTest {
 protected:
  // Makes a new puppet for the lookup and keeps it, because the returned reference belongs to data
  // the puppet holds. The new puppet is made before keep_ lets go of the previous one, so the
  // shared set has a holder throughout and references from earlier calls stay good.
  implement_t::anime_inf_t& motion(const char* definition, const char* name, int mode = 0) {
    auto p = make(definition);
    keep_ = p;
    return (*p)->lookup(text(name), mode);
  }
  std::shared_ptr<ostrel::puppet::puppet_t> keep_;
};

// With L = 0.2 and H = 0.3 the H point is counted from L and lands at 0.5. With L = -0.2 the L
// point is still 0.2, but H is counted from the start and stays at 0.3.
TEST_F(Definitions, TimingPointsAreAnchoredByL) {
  EXPECT_TRUE(test_support::write_btPuppet(definition_document("hero", [](odlWriter& def) {
    const struct {
      const char* name;
      double l, h;
      bool d;
      double dv;
    } motions[] = {{"plus", 0.2, 0.3, false, 0}, {"minus", -0.2, 0.3, false, 0}, {"dequal", 0, 0.3, true, 0.3}};
    for (const auto& m : motions) {
      def.PutString(m.name);
      auto map = odlWriter::BeginMap(def);
      steps(map, [](odlWriter& l) { add_step(l, 1, [](odlWriter& s) { s.PutDouble(1.0); }); });
      map.PutString(".L");
      map.PutDouble(m.l);
      map.PutString(".H");
      map.PutDouble(m.h);
      // D is written only where the case asks for it, since a missing D and a D of some value lead
      // to different results.
      if (m.d) {
        map.PutString(".D");
        map.PutDouble(m.dv);
      }
    }
  })));
  const auto& plus = motion("HERO", "PLUS");
  EXPECT_DOUBLE_EQ(0.2, plus.l_time);
  EXPECT_DOUBLE_EQ(0.5, plus.h_time);
  EXPECT_DOUBLE_EQ(0.5, plus.d_time) << "no D: d_time is h_time";
  EXPECT_TRUE(plus.has_points);
  const auto& minus = motion("HERO", "MINUS");
  EXPECT_DOUBLE_EQ(0.2, minus.l_time);
  EXPECT_DOUBLE_EQ(0.3, minus.h_time);
  const auto& dequal = motion("HERO", "DEQUAL");
  // Compared with EXPECT_EQ because EXPECT_DOUBLE_EQ accepts neighbouring doubles and could not
  // tell this value from 0.3.
  EXPECT_EQ(std::nextafter(0.3, 1.0), dequal.d_time) << "D equal to H lies just above it";
}

TEST_F(Definitions, StepsBuildATimelineWithStrictlyIncreasingKeys) {
  part->lengths = {{"SWING", 0.4}, {"IDLE", 2.0}};
  EXPECT_TRUE(test_support::write_btPuppet(definition_document("hero", [](odlWriter& def) {
    def.PutString("attack");
    auto map = odlWriter::BeginMap(def);
    steps(map, [](odlWriter& l) {
      add_step(l, 1, [](odlWriter& s) { s.PutDouble(0.0); });
      add_step(l, 1, [](odlWriter& s) { s.PutDouble(0.0); });
      add_step(l, 10, [](odlWriter& s) {
        s.PutInt(2);
        s.PutString("swing");
      });
      add_step(l, 8, [](odlWriter& s) { s.PutString("idle"); });
    });
    // The map object lives on in this scope, so it has to be closed by hand before the next
    // motion's name goes into def.
    map.EndScope();
    def.PutString("once");
    auto once = odlWriter::BeginMap(def);
    steps(once, [](odlWriter& l) {
      add_step(l, 14, [](odlWriter& s) {
        s.PutInt(2);
        s.PutDouble(0.5);
        s.PutString("swing");
      });
    });
  })));
  const auto& attack = motion("HERO", "ATTACK");
  std::vector<double> keys;
  // Four steps give five keys: the start of each step and the end of the last. Two steps starting
  // at the same time would collide in the map, so a start that equals the one before is moved up
  // to the next double.
  for (const auto& [t, s] : attack.timeline) keys.push_back(t);
  ASSERT_EQ(5u, keys.size());
  EXPECT_EQ(0.0, keys[0]);
  EXPECT_EQ(std::nextafter(0.0, 1.0), keys[1]) << "two zero-length steps one double apart";
  EXPECT_EQ(std::nextafter(keys[1], 1.0), keys[2]);
  EXPECT_NEAR(0.8, keys[3], 1e-12) << "two plays of SWING";
  EXPECT_EQ(HUGE_VAL, keys[4]) << "a last step without duration or count never ends";
  EXPECT_EQ(HUGE_VAL, attack.length);
  // The third step starts at keys[2], after the two zero-length ones.
  EXPECT_EQ(text("SWING"), attack.timeline.at(keys[2]).name) << "names are upper-cased";
  // Two plays from 0.5 s into an animation of 0.4 s: one play dropped, 0.1 s
  // into the last: 0.3 s.
  EXPECT_NEAR(0.3, motion("HERO", "ONCE").length, 1e-12);
}

TEST_F(Definitions, PlayLengthWithAnOffset) {
  // The expected value is length times count minus the offset, and not below zero: three plays of
  // 1.0 from 2.5 leave 0.5. Taking one play at a time off DBL_MAX would not change it, so that
  // case also needs a direct answer. The tiny case is 1e-9 * 2e9 = 2.0, less 0.5.
  const struct {
    const char* name;
    double a;
    int count;
    double offset, expected;
  } cases[] = {
      {"no offset", 0.5, 3, 0, 1.5},
      {"offset inside", 1.0, 2, 0.25, 1.75},
      {"offset drops plays", 1.0, 3, 2.5, 0.5},
      {"offset past all plays", 1.0, 2, 5.0, 0.0},
      {"offset at the largest double", 1.0, 4, DBL_MAX, 0.0},
      {"length zero takes no offset", 0.0, 2, 7.0, 0.0},
      {"fewer than one play", 1.0, 0, 0.0, 0.0},
      // A tiny length with a huge count finishes in one step, not by looping.
      {"tiny length, huge count", 1e-9, 2000000000, 0.5, 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The third argument says whether an offset was given. It is false for the cases with offset 0
    // and a real length, so both ways through the function are used.
    EXPECT_NEAR(c.expected, ostrel::puppet::play_length(c.a, c.count, c.offset != 0.0 || c.a == 0.0, c.offset),
                1e-9);
  }
}

TEST_F(Definitions, UnknownMotionsAreSynthesisedFromThePartsAnimation) {
  part->lengths = {{"DANCE", 1.25}};
  // No document is written here, so neither the definition nor the motion exists; the length comes
  // from the part alone.
  auto& once = motion("NOBODY", "DANCE", 0);
  EXPECT_DOUBLE_EQ(1.25, once.length) << "mode 0 plays the animation once";
  auto& loop = motion("NOBODY", "DANCE", 1);
  EXPECT_EQ(HUGE_VAL, loop.length) << "mode 1 loops it";
  EXPECT_NE(&once, &loop);
  // This lookup goes through a third puppet and still finds the first motion, so synthesised
  // motions are kept in the shared set and not in the puppet.
  EXPECT_EQ(&once, &motion("NOBODY", "DANCE", 0)) << "synthesised once per mode";
}

TEST_F(Definitions, AMotionWithoutPartsInheritsTheDefaultDefinitionsParts) {
  EXPECT_TRUE(test_support::write_btPuppet(document([](odlWriter& root) {
    root.PutString("s");
    auto kind = odlWriter::BeginMap(root);
    kind.PutString("");
    auto fallback = odlWriter::BeginMap(kind);
    fallback.PutString("hit");
    auto base = odlWriter::BeginMap(fallback);
    steps(base, [](odlWriter& l) { add_step(l, 1, [](odlWriter& s) { s.PutDouble(0.7); }); });
    base.PutString(".H");
    base.PutDouble(0.1);
    // base and fallback are still in scope, so they are closed by hand, inner one first, before
    // the next definition's name is written into kind.
    base.EndScope();
    fallback.EndScope();
    kind.PutString("hero");
    auto def = odlWriter::BeginMap(kind);
    def.PutString("hit");
    auto own = odlWriter::BeginMap(def);
    // Only the timing point is given. Having no ".A" of its own is what makes this motion take the
    // steps of the default's "hit".
    own.PutString(".H");
    own.PutDouble(0.4);
  })));
  const auto& hit = motion("HERO", "HIT");
  EXPECT_NEAR(0.7, hit.length, 1e-12) << "the default's steps";
  // Inheritance covers the steps only: the default's H of 0.1 does not replace the motion's own
  // 0.4.
  EXPECT_DOUBLE_EQ(0.4, hit.h_time) << "its own timing point";
  auto p = make("HERO");
  // Reads the set that the puppet in keep_ also holds, so it shows the state left behind by the
  // lookup above.
  auto& fallback = (*p)->definitions->definition('S', ostrel::basic_string_t());
  EXPECT_FALSE(fallback.motions.at(text("HIT"))->compiled()) << "the default's motion is not compiled by this";
}

TEST_F(Definitions, PartNamesShadowPartsAndKindFlags) {
  EXPECT_TRUE(test_support::write_btPuppet(document([](odlWriter& root) {
    root.PutString("s");
    auto kind = odlWriter::BeginMap(root);
    kind.PutString("hero");
    auto def = odlWriter::BeginMap(kind);
    def.PutString(".l");
    auto names = odlWriter::BeginArray(def);
    names.PutString("Head");
    names.PutInt(7);
    // An empty array has no string form, so it yields no part name and leaves no gap in the list.
    odlWriter::BeginArray(names).EndScope();
    names.EndScope();
    def.PutString(".s");
    auto shadows = odlWriter::BeginArray(def);
    shadows.PutInt(0);
    // A negative part number is dropped on reading, which leaves 0 and 3.
    shadows.PutInt(-1);
    shadows.PutInt(3);
    shadows.EndScope();
    def.PutString("stand");
    def.PutInt(8);  // not a map: read as an "A" record (an invalid one)
    def.EndScope();
    kind.EndScope();
    root.PutString("x");
    auto other = odlWriter::BeginMap(root);
    other.PutString("item");
    auto item = odlWriter::BeginMap(other);
    item.PutString(".s");
    // A single number in place of an array is read as a list of one.
    item.PutInt(2);
  })));
  auto p = make("HERO");
  const auto& d = *(*p)->definition;
  ASSERT_EQ(2u, d.part_names.size()) << "values without a string are skipped";
  EXPECT_EQ(text("Head"), d.part_names[0]) << ".l keeps its case";
  EXPECT_EQ(text("7"), d.part_names[1]) << "the string of a number";
  EXPECT_EQ((std::vector<std::int32_t>{0, 3}), d.shadow_parts);
  // "stand" still counts as a motion although its record is invalid, which is why this flag is set
  // here and not for the item below.
  EXPECT_EQ(1, d.kind_flag_a);
  EXPECT_EQ(0, d.kind_flag_b);
  const auto& item = (*p)->definitions->definition('x', text("ITEM"));
  EXPECT_EQ((std::vector<std::int32_t>{2}), item.shadow_parts) << "any one letter is a kind of its own";
  EXPECT_EQ(0, item.kind_flag_a) << "a definition without motions keeps its flags at 0";
}

TEST_F(Definitions, NamesAreUpperCasedByTheRuleOfArchiveNames) {
  // Full-width small a and Greek small alpha in CP932, and their capitals.
  EXPECT_TRUE(test_support::write_btPuppet(definition_document("\x82\x81x", [](odlWriter& def) {
    def.PutString("\x83\xbf");
    auto map = odlWriter::BeginMap(def);
    map.PutString(".V");
    map.PutString("run");
  })));
  auto p = make("\x82\x60X");
  // Read straight from the parsed definition, without a lookup, so the capitals come from parsing.
  // A byte-wise ASCII conversion would leave both double-byte letters as they were.
  const auto& motions = (*p)->definition->motions;
  ASSERT_EQ(1u, motions.size());
  EXPECT_EQ(text("\x83\x9f"), motions.begin()->first);
  // The name given under ".V" goes through the same conversion, so it can be matched against the
  // stored motion names.
  EXPECT_EQ(text("RUN"), motions.begin()->second->follow_motion);
}

TEST_F(Definitions, AMissingOrDamagedDocumentGivesAnEmptySet) {
  auto missing = implement_t::shared_t::get();
  // The result is an empty set and not a null pointer, so callers can use it without a check.
  EXPECT_TRUE(missing->kinds.empty());
  const std::uint8_t junk[] = {0x09, 0x47, 0x01};
  EXPECT_TRUE(implement_t::shared_t::parse(junk, sizeof junk)->kinds.empty());
  auto again = implement_t::shared_t::get();
  EXPECT_EQ(missing, again) << "the live set is shared";
  // Both pointers hold the same set, so both must be released before get() reads the new document.
  missing.reset();
  again.reset();
  EXPECT_TRUE(test_support::write_btPuppet(definition_document("a", [](odlWriter& def) {
  })));
  // A definition without any motions still creates its kind.
  EXPECT_EQ(1u, implement_t::shared_t::get()->kinds.size()) << "read again once no puppet holds the set";
}

}  // namespace
