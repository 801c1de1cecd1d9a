/*
 * Checks how an animation's keys become the drawable state of its parts at one frame:
 * interpolation, matrices, hiding, flips, colour blends, vertex offsets, draw order and cells. The
 * interpolation and colour blend tests call the functions in detail with keys built by hand. The
 * others write a project, load it into a player and evaluate it at a chosen frame through the
 * fixture's at() and seek(). What was evaluated last stays in the part states, so the order of
 * seeks on one player can matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "puppet/articulated/articulated.h"
#include "tests/puppet/articulated/articulated_fixture.h"

namespace {

using namespace articulated_test;
using articulated::CArticulated;
using articulated::SsKeyframe;
namespace detail = articulated::detail;

class PartEvaluation : public d3d_test::DeviceTest {
 protected:
  // A player of one animation whose first part animation gets the extra
  // attributes, evaluated at the frame.
  std::shared_ptr<CArticulated> at(int frame, const std::vector<attr_t>& attrs, project_t p = one_part(20, 10)) {
    for (const attr_t& a : attrs) p.packs[0].animes[0].parts[0].attrs.push_back(a);
    // A test may make several players; the counter gives each its own project name.
    write_project(files_, "fig" + std::to_string(++made_), p);
    auto player = CArticulated::Create(("fig" + std::to_string(made_)).c_str());
    EXPECT_TRUE(player);
    if (!player) return nullptr;
    // Starts the animation, so that the part states exist before seek evaluates them.
    player->SetTime(player->Anime(), false, 0.0);
    seek(*player, frame);
    return player;
  }
  // The frame shown and evaluated; the part states (cells, colour blends)
  // carry over as they do from frame to frame.
  static void seek(CArticulated& player, int frame) {
    // Sets the frame directly and leaves the player's time as it was, so no rounding of times to
    // frames comes into the tests.
    player.frame = frame;
    player.EvaluateParts(player.Anime());
  }
  d3d_test::PictureFiles files_;
  int made_ = 0;
};

// The curve stays at its default; a test that needs one sets it afterwards.
SsKeyframe key(int time, int ip, any::CAny value) {
  SsKeyframe k;
  k.time = time;
  k.ipType = ip;
  k.value = std::move(value);
  return k;
}

TEST(ArticulatedInterpolation, EveryTypeFromZeroToAHundredAtThreeTenths) {
  articulated::SsCurve none{};
  // Bezier handles a third of the way along the straight line.
  articulated::SsCurve straight{10.0f / 3, 100.0f / 3, -10.0f / 3, -100.0f / 3, 0, 10};
  // The tangents lie 50 above the start value 0 and 50 above the end value 100, and the expected
  // sum uses a slope of 50 at both ends: 21.6 + 7.35 - 3.15 = 25.8.
  articulated::SsCurve tangents{0, 50, 0, 150, 0, 0};
  const float t = 0.3f;
  const struct {
    const char* name;
    int type;
    articulated::SsCurve curve;
    float expected, within;
  } cases[] = {
      {"none holds the start", articulated::kIpNone, none, 0.0f, 0.0f},
      {"unknown types hold the start", articulated::kIpInvalid, none, 0.0f, 0.0f},
      {"linear", articulated::kIpLinear, none, 30.0f, 1e-4f},
      {"hermite", articulated::kIpHermite, tangents,
       100 * (3 * t * t - 2 * t * t * t) + 50 * (t * t * t - 2 * t * t + t) + 50 * (t * t * t - t * t), 1e-3f},
      {"bezier along the line", articulated::kIpBezier, straight, 30.0f, 0.3f},
      {"acceleration", articulated::kIpAcceleration, none, 9.0f, 1e-4f},
      {"deceleration", articulated::kIpDeceleration, none, 51.0f, 1e-4f},
  };
  // Acceleration follows t * t, so 0.09 gives 9; deceleration follows 1 - (1 - t) * (1 - t), so
  // 0.51 gives 51. The bezier case gets a wider tolerance than the linear one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.expected, detail::Interpolate(c.type, c.curve, t, 0.0f, 100.0f), c.within);
  }
  // The bezier's key times come from the keys; a value that is no number is 0.
  SsKeyframe a = key(0, articulated::kIpBezier, any::CAny(0.0f)), b = key(10, articulated::kIpLinear, 100);
  // The last two numbers are the key times. They are set to 99 so that the result near 30 shows
  // them being replaced by the keys' own 0 and 10.
  a.curve = {10.0f / 3, 100.0f / 3, -10.0f / 3, -100.0f / 3, 99, 99};
  EXPECT_NEAR(30.0f, detail::InterpolateFloat(a, b, t), 0.3f);
  // A map is no number and counts as 0, so halfway from 50 gives 25.
  SsKeyframe text = key(10, articulated::kIpLinear, any::CAny(any::CAny::map_t{}));
  SsKeyframe lin = key(0, articulated::kIpLinear, 50);
  EXPECT_FLOAT_EQ(25.0f, detail::InterpolateFloat(lin, text, 0.5f));
}

TEST_F(PartEvaluation, KeysAreReadAtTheFrameAndCombinedIntoThePartsMatrix) {
  // At frame 3 POSX is 30, while POSY holds 10 because its first key does not interpolate.
  const std::vector<attr_t> moves = {
      {"POSX", {{0, "linear", "0", ""}, {10, "linear", "100", ""}}},
      {"POSY", {{0, "none", "10", ""}, {10, "linear", "50", ""}}},
      {"ROTZ", {{0, "linear", "90", ""}}},
  };
  auto p = at(3, moves);
  const D3DXMATRIX& m = p->parts[0].drawMatrix;
  // ROTZ 90 is a quarter turn the other way on the y-down screen.
  EXPECT_NEAR(-1.0f, m._12, 1e-6f);
  EXPECT_NEAR(1.0f, m._21, 1e-6f);
  // The corner-to-centre shift turned, then the position: x 30, y 10 up.
  EXPECT_NEAR(30.0f - 8.0f, m._41, 1e-4f);
  // The shift of (-8, -8) turns into (-8, 8). The position adds 30 to x and, as y grows downwards
  // on the screen, -10 to y, which makes (22, -2).
  EXPECT_NEAR(-10.0f + 8.0f, m._42, 1e-4f);
  // Before the first key the first key's value applies.
  auto late = at(2, {{"POSX", {{5, "linear", "40", ""}, {9, "linear", "80", ""}}}});
  EXPECT_NEAR(40.0f - 8.0f, late->parts[0].drawMatrix._41, 1e-4f);
}

TEST_F(PartEvaluation, HidingFollowsItsKeysAndTheParentWhenTheRateSaysSo) {
  // Looks in the draw list, so a part counts as shown when it would be drawn.
  const auto shown = [](const CArticulated& p, const char* name) {
    for (const auto* s : p.drawList)
      if (s->part->name == name) return true;
    return false;
  };
  project_t p = one_part(20, 10);
  p.packs[0].animes[0].parts[0].attrs.pop_back();  // no HIDE key: hidden
  auto none = at(0, {}, p);
  EXPECT_FALSE(shown(*none, "body"));
  auto later = at(3, {{"HIDE", {{5, "none", "0", ""}}}}, p);
  EXPECT_FALSE(shown(*later, "body")) << "hidden until the first key";
  // The same player goes on to the key's own frame, which is where the value 0 first takes hold.
  seek(*later, 5);
  EXPECT_TRUE(shown(*later, "body"));

  // A child of the parent's rates follows the parent's hide flag.
  project_t tree = one_part(20, 10);
  pack_t& pack = tree.packs[0];
  // The body passes its hide flag on through its rates. "follower" keeps the default "parent" and
  // so uses those rates; "own" inherits by itself, with no rate given, and keeps its own flag.
  pack.parts = {{"body", 0, -1, "normal", "mix", "self", 1, "<HIDE>1</HIDE>"},
                {"follower", 1, 0},
                {"own", 2, 0, "normal", "mix", "self"}};
  const part_anime_t shown_child{"follower", {at0("CELL", cell_value(0, "c")), at0("HIDE", "0")}};
  part_anime_t own_child = shown_child;
  own_child.part = "own";
  // Only the body is hidden by its own key; both children have a HIDE key of 0, so a hidden child
  // can only have got it from the parent.
  pack.animes[0].parts = {{"body", {at0("CELL", cell_value(0, "c")), at0("HIDE", "1")}}, shown_child, own_child};
  auto family = at(0, {}, tree);
  EXPECT_FALSE(shown(*family, "body"));
  EXPECT_FALSE(shown(*family, "follower"));
  EXPECT_TRUE(shown(*family, "own"));
}

TEST_F(PartEvaluation, ABooleanKeySwitchesWhenTheInterpolatedValuePassesOneHalf) {
  // The value is frame / 10: frame 5 gives exactly 0.5 and does not flip yet, frame 6 gives 0.6
  // and does.
  const attr_t flip{"FLPH", {{0, "linear", "0", ""}, {10, "linear", "1", ""}}};
  for (const auto& [frame, flipped] : std::vector<std::pair<int, bool>>{{4, false}, {5, false}, {6, true}}) {
    SCOPED_TRACE(frame);
    auto p = at(frame, {flip});
    // A flipped quad runs from right to left: its first corner has the larger x.
    EXPECT_EQ(flipped, p->parts[0].positions[0].x > p->parts[0].positions[1].x);
  }
}

TEST(ArticulatedColorBlend, VertexAndWholeKeysBlendTowardEachOther) {
  const auto entry = [](const char* rgba, const char* rate) {
    return any::CAny(any::CAny::map_t{{"rgba", any::CAny(rgba)}, {"rate", any::CAny(rate)}});
  };
  const any::CAny whole(any::CAny::map_t{
      {"target", any::CAny("whole")}, {"blendType", any::CAny("add")}, {"color", entry("FF0000FF", "1")}});
  // The corners are read into entries 0 to 3 as LT, RT, LB, RB. Colours are alpha first, so RT's
  // 80 is an alpha of 128 / 255.
  const any::CAny vertex(any::CAny::map_t{{"target", any::CAny("vertex")},
                                          {"blendType", any::CAny("mul")},
                                          {"LT", entry("FFFF0000", "1")},
                                          {"RT", entry("8000FF00", "0.5")},
                                          {"LB", entry("FF000000", "1")},
                                          {"RB", entry("FF000000", "1")}});
  const detail::SColorBlend w = detail::ReadColorBlend(whole);
  // Target 0 is one colour for the whole part and 1 is a colour for each corner.
  EXPECT_EQ(0, w.target);
  EXPECT_EQ(2, w.blendType);
  EXPECT_FLOAT_EQ(1.0f, w.entries[0].b);
  EXPECT_FLOAT_EQ(0.0f, w.entries[0].r);
  const detail::SColorBlend v = detail::ReadColorBlend(vertex);
  EXPECT_EQ(4, v.blendType);
  EXPECT_NEAR(128.0f / 255.0f, v.entries[1].a, 1e-6f);
  EXPECT_FLOAT_EQ(0.5f, v.entries[1].rate);

  // Vertex toward whole: every corner toward the one colour.
  const detail::SColorBlend to_whole = detail::InterpolateColorBlend(key(0, 1, vertex), key(10, 1, whole), 0.5f);
  EXPECT_EQ(1, to_whole.target);
  EXPECT_EQ(4, to_whole.blendType);
  EXPECT_FLOAT_EQ(0.5f, to_whole.entries[0].r);
  EXPECT_FLOAT_EQ(0.5f, to_whole.entries[0].b);
  EXPECT_FLOAT_EQ(0.5f, to_whole.entries[2].b);
  EXPECT_FLOAT_EQ(0.75f, to_whole.entries[1].rate);
  // Whole toward vertex: the one colour toward the corners' maximum.
  const detail::SColorBlend to_vertex = detail::InterpolateColorBlend(key(0, 1, whole), key(10, 1, vertex), 0.5f);
  EXPECT_EQ(0, to_vertex.target);
  EXPECT_FLOAT_EQ(0.5f, to_vertex.entries[0].r);
  EXPECT_FLOAT_EQ(0.5f, to_vertex.entries[0].g);
  EXPECT_FLOAT_EQ(0.5f, to_vertex.entries[0].b);
  EXPECT_FLOAT_EQ(1.0f, to_vertex.entries[1].r) << "entries past the target's stay at 1";
}

TEST_F(PartEvaluation, VertexOffsetsMakeAFiveVertexPartAndAllZeroOffsetsAPlainQuad) {
  // The key is there but moves nothing, so no centre vertex is added.
  auto zero = at(0, {at0("VERT", "<LT>0 0</LT><RT>0 0</RT><LB>0 0</LB><RB>0 0</RB>")});
  ASSERT_EQ(1u, zero->drawList.size());
  EXPECT_FALSE(zero->drawList[0]->hasCenter);
  EXPECT_EQ(4, zero->drawList[0]->VertexCount());

  // Red, green, blue and white corners give each channel 255 at exactly two of the four.
  const std::string vcol =
      "<target>vertex</target><blendType>mix</blendType><LT><rgba>FFFF0000</rgba><rate>1</rate></LT>"
      "<RT><rgba>FF00FF00</rgba><rate>1</rate></RT><LB><rgba>FF0000FF</rgba><rate>1</rate></LB>"
      "<RB><rgba>FFFFFFFF</rgba><rate>1</rate></RB>";
  auto bent = at(0, {at0("VERT", "<LT>2 4</LT><RT>0 0</RT><LB>0 0</LB><RB>0 0</RB>"), at0("VCOL", vcol)});
  ASSERT_EQ(1u, bent->drawList.size());
  const detail::SPartState& s = *bent->drawList[0];
  EXPECT_TRUE(s.hasCenter);
  // LT moved 2 right and 4 up (y down on the screen), from (-8, -8).
  EXPECT_NEAR(-6.0f, s.positions[0].x, 1e-5f);
  EXPECT_NEAR(-12.0f, s.positions[0].y, 1e-5f);
  // The centre is the mean of the corners' colours: (255+0+0+255)/4 ...
  EXPECT_EQ(0xFF808080u, s.vertices[4].diffuse) << std::hex << s.vertices[4].diffuse;
  EXPECT_EQ(0xFFFF0000u, s.vertices[0].diffuse);
}

TEST_F(PartEvaluation, PrioritiesWithinAThousandthTieAndKeepTheParentsFirstOrder) {
  project_t p = one_part(20, 10);
  pack_t& pack = p.packs[0];
  pack.parts = {{"first", 0, -1}, {"second", 1, -1}, {"third", 2, -1}};
  const auto part = [](const char* name, const char* prio) {
    return part_anime_t{name, {at0("CELL", cell_value(0, "c")), at0("HIDE", "0"), at0("PRIO", prio)}};
  };
  pack.animes[0].parts = {part("first", "2"), part("second", "1.9995"), part("third", "1")};
  // Lower priorities come first, so "third" leads. 2 and 1.9995 are only 0.0005 apart and count as
  // equal; a strict sort would put "second" before "first".
  auto player = at(0, {}, p);
  ASSERT_EQ(3u, player->drawList.size());
  EXPECT_EQ("third", player->drawList[0]->part->name);
  EXPECT_EQ("first", player->drawList[1]->part->name);
  EXPECT_EQ("second", player->drawList[2]->part->name);
}

TEST_F(PartEvaluation, CellKeysPickTheirCellByMapNumberOrNameAndAnUnknownNameKeepsThePrevious) {
  project_t p = one_part(20, 10);
  // Both maps have a cell "c", 16 wide in "m" and 32 in "n", so the width tells which map was
  // used; "d" exists in "n" alone.
  p.maps.push_back({"n", "n.png", {{"d", 0, 0, 8, 4}, {"c", 0, 0, 32, 32}}});
  p.packs[0].cellmaps = {"m.ssce", "n.ssce"};
  auto player = at(0,
                   {},
                   [&p] {
                     project_t q = p;
                     // Replaces the CELL attribute that one_part put first. Frame 4 asks map 0 for
                     // "d", which that map lacks, and finds it in map 1 by name. Frame 6 names a
                     // cell that no map has, and frame 8 gives no map number at all.
                     q.packs[0].animes[0].parts[0].attrs[0] = {
                         "CELL",
                         {{0, "linear", cell_value(0, "c"), ""},
                          {2, "linear", cell_value(1, "c"), ""},
                          {4, "linear", cell_value(0, "d"), ""},
                          {6, "linear", cell_value(0, "gone"), ""},
                          {8, "linear", "<name>c</name>", ""}}};
                     return q;
                   }());
  const auto& loaded = player->project->cellmapList;
  // A reference into the player, so each seek below shows through it.
  const detail::SPartState& s = player->parts[0];
  const struct {
    int frame;
    const articulated::SsCellMap* map;
    float width;
    int mapId;
  } steps[] = {{0, loaded[0].get(), 16, 0}, {2, loaded[1].get(), 32, 1}, {4, loaded[1].get(), 8, 1},
               {6, loaded[1].get(), 8, 1},  {8, loaded[0].get(), 16, 0}};
  // The steps must run in this order: frame 6 expects the cell that frame 4 left behind. At frame
  // 8 the bare name "c" picks the one in map 0, although the state was on map 1, which has a "c"
  // too.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.frame);
    seek(*player, step.frame);
    EXPECT_EQ(step.map, s.cellMap);
    ASSERT_NE(nullptr, s.cell);
    EXPECT_EQ(step.width, s.cell->size[0]);
    EXPECT_EQ(step.mapId, s.mapId);
  }
}

}  // namespace
