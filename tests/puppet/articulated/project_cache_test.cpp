/*
 * Checks how articulated projects are found, loaded, shared and dropped. Apart from the plain path
 * checks, the tests write small project and picture files, create players from them through
 * CArticulated::Create, then look inside the loaded project and at the captured log. Live players
 * share one project through a cache keyed by the canonical path, so several tests depend on when a
 * player is released. The fixture purges that cache after a test, which keeps one test's projects
 * out of the next.
 */
#include "puppet/articulated/project_cache.h"

#include <gtest/gtest.h>

#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/image_cache.h"
#include "puppet/articulated/cp932_path.h"
#include "tests/puppet/articulated/articulated_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace articulated_test;
namespace shared = articulated::shared;
using articulated::CArticulated;

class ProjectCache : public d3d_test::DeviceTest {
 protected:
  // The cache is global, so it is emptied here while the device fixture is still up; the base
  // teardown comes last.
  void TearDown() override {
    shared::PurgeCache();
    DeviceTest::TearDown();
  }
  // Callers append "Articulated/..." directly, so the folder has to end in a separator.
  std::string data_root() const { return host::fs::folder(host::fs::folder_t::data); }
  d3d_test::PictureFiles files_;
};

TEST(ArticulatedPaths, CanonicalFormsKeepDoubleByteCharactersWhole) {
  namespace path = articulated::path;
  const struct {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"separators become backslashes", "a/b\\c", "a\\b\\c"},
      {"dots go and dot-dots climb", "\\x\\.\\y\\..\\z", "\\x\\z"},
      {"dot-dot never climbs past the root", "C:\\..\\a", "C:\\a"},
      {"a trailing separator stays", "a/b/", "a\\b\\"},
      {"doubled separators fold", "a//b", "a\\b"},
      // 0x95 0x5C is one character whose trail byte looks like '\'.
      {"a trail byte 0x5C is no separator", "\x95\x5C/x", "\x95\x5C\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.out, path::Canonicalize(c.in));
  }
  // A search for the last backslash byte would cut this two-byte character in half and return
  // nothing of the name.
  EXPECT_EQ("\x95\x5C", std::string(path::FileNameOf("\x95\x5C")));
  // The folder keeps its trailing separator, which lets Combine below join "f\" and a name without
  // adding one.
  EXPECT_EQ("a\\", std::string(path::FolderOf("a\\b.png")));
  EXPECT_EQ("a\\b", std::string(path::RemoveExtension("a\\b.ssce")));
  // The dot belongs to the folder "a.b", not to the file name, so nothing is removed.
  EXPECT_EQ("a.b\\c", std::string(path::RemoveExtension("a.b\\c")));
  EXPECT_EQ("f\\img.png", path::Combine("f\\", "img.png"));
  // A name that begins with a separator is absolute and replaces the folder instead of being
  // appended to it.
  EXPECT_EQ("\\abs.png", path::Combine("f\\", "\\abs.png"));
}

TEST_F(ProjectCache, AnySpellingOfThePathSharesOneProjectAndALongPathNamesNothing) {
  write_project(files_, "unit/fig", one_part());
  // This player stays alive through the loop, so the project it holds is there to be shared with
  // the later ones.
  auto a = CArticulated::Create("unit\\fig");
  ASSERT_TRUE(a);
  // Mixes full path, letter case, "." and ".." and an explicit extension. "UNIT/./x/../Fig.sspj"
  // folds to "UNIT\Fig.sspj", the same file as "unit\fig".
  const std::string absolute = data_root() + "Articulated/UNIT/./x/../Fig.sspj";
  for (const std::string& spelling : {std::string("UNIT/FIG.SSPJ"), std::string("Unit\\fig"), absolute}) {
    SCOPED_TRACE(spelling);
    auto b = CArticulated::Create(spelling.c_str());
    ASSERT_TRUE(b);
    EXPECT_EQ(a->project.get(), b->project.get());
  }
  // The key is the canonical path in capitals with the project extension added, so "unit/fig" and
  // "UNIT/FIG.SSPJ" meet in one entry.
  EXPECT_EQ("UNIT\\FIG.SSPJ", shared::MakeCacheKey(shared::CanonicalPath("unit/fig")));

  // Captured only from here on, so the messages searched for below come from the refused paths and
  // not from the loads above.
  test_support::log_capture_t log;
  EXPECT_EQ("", shared::CanonicalPath(std::string(40000, 'a')));
  EXPECT_FALSE(CArticulated::Create(std::string(2000, 'a').c_str()));
  EXPECT_NE(std::string::npos, log.text().find("too long"));
  EXPECT_FALSE(CArticulated::Create(""));
  EXPECT_FALSE(CArticulated::Create(nullptr));
  EXPECT_NE(std::string::npos, log.text().find("articulated::CArticulated::Create: error: path is null."));
}

TEST_F(ProjectCache, TheLastPlayerGoneTheNextCreationLoadsTheFileAgain) {
  project_t p = one_part();
  write_project(files_, "fig", p);
  auto first = CArticulated::Create("fig");
  ASSERT_TRUE(first);
  p.packs[0].animes[0].name = "renamed";
  // The file changes on disk while the first player still holds the project read from it.
  write_project(files_, "fig", p);
  // Still shared while a player holds it.
  auto second = CArticulated::Create("fig");
  // Finding the old name "a" shows that the second player took the live project and did not read
  // the rewritten file.
  EXPECT_TRUE(second->FindAnime("a").valid());
  // Both players have to go: either one alone would keep the old project alive. PurgeCache is
  // deliberately not called, since releasing the last player must be enough to make the next
  // creation read the file.
  first.reset();
  second.reset();
  auto third = CArticulated::Create("fig");
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->FindAnime("a").valid());
  EXPECT_TRUE(third->FindAnime("renamed").valid());
}

TEST_F(ProjectCache, APictureAnotherLiveProjectHoldsIsNotLoadedAgain) {
  // Both projects are built from one_part(), so their cell maps name this same picture.
  files_.Png("articulated/m.png", 32, 16);
  write_project(files_, "one", one_part());
  write_project(files_, "two", one_part());
  auto one = CArticulated::Create("one");
  ASSERT_TRUE(one);
  // Counted once the first project has its texture; an equal count after the second load means no
  // texture was added.
  const std::size_t textures = D3DTexture::List().size();
  const auto& map_one = *one->project->cellmapList[0];
  ASSERT_TRUE(map_one.texture);
  // The scale is one over the picture's size in pixels: 32 by 16 gives 1/32 and 1/16.
  EXPECT_FLOAT_EQ(1.0f / 32.0f, map_one.uvScale[0]);
  EXPECT_FLOAT_EQ(1.0f / 16.0f, map_one.uvScale[1]);
  auto two = CArticulated::Create("two");
  ASSERT_TRUE(two);
  // The projects must differ here, otherwise the shared texture would only show that the project
  // itself was shared.
  EXPECT_NE(one->project.get(), two->project.get());
  EXPECT_EQ(map_one.texture.get(), two->project->cellmapList[0]->texture.get());
  EXPECT_EQ(textures, D3DTexture::List().size());
}

// With base "pics" and image "sub/m.png" the loader first tries pics\m.png, the bare file name,
// and then pics\sub\m.png. The two pictures differ in size, 8 and 64 pixels wide, so the width
// tells which one was taken.
TEST_F(ProjectCache, AFolderInTheImagePathIsTriedBareFirstAndQuietly) {
  project_t p = one_part();
  p.image_base = "pics";
  p.maps[0].image = "sub/m.png";
  write_project(files_, "fig", p);
  files_.Png("articulated/pics/m.png", 8, 8);
  files_.Png("articulated/pics/sub/m.png", 64, 64);
  auto bare = CArticulated::Create("fig");
  ASSERT_TRUE(bare && bare->project->cellmapList[0]->texture);
  EXPECT_EQ(8u, bare->project->cellmapList[0]->texture->imageWidth);
  // The player and the cached project are let go before the bare picture is deleted, so neither
  // still holds its texture.
  bare.reset();
  shared::PurgeCache();

  write_project(files_, "fig2", p);
  host::fs::remove_file(data_root() + "articulated/pics/m.png");
  // Without this the deleted picture could still be served from memory and the fallback to the
  // whole path would not be reached.
  ImageCache::Instance().Clear();
  test_support::log_capture_t log;
  auto whole = CArticulated::Create("fig2");
  ASSERT_TRUE(whole && whole->project->cellmapList[0]->texture);
  EXPECT_EQ(64u, whole->project->cellmapList[0]->texture->imageWidth);
  EXPECT_EQ(std::string::npos, log.text().find("not found")) << log.text();

  // No picture at all: the map stands without one and both attempts fail,
  // only the second aloud.
  p.maps[0].image = "none/gone.png";
  write_project(files_, "fig3", p);
  // Drops the messages of the fig2 load, so that both searches below see only what fig3 logged.
  log.clear();
  auto none = CArticulated::Create("fig3");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->project->cellmapList[0]->texture);
  // Without a texture there is no size to divide by, and the scale stays 0.
  EXPECT_EQ(0.0f, none->project->cellmapList[0]->uvScale[0]);
  EXPECT_EQ(std::string::npos, log.text().find("PICS\\gone.png")) << "the bare attempt is quiet";
  EXPECT_NE(std::string::npos, log.text().find("PICS\\none\\gone.png")) << log.text();
}

TEST_F(ProjectCache, CellMapNamesMatchByCaseAndExtensionAndPartsTakeTheNearestAnimatedAncestor) {
  project_t p = one_part();
  p.maps.push_back({"Other", "o.png", {{"c", 0, 0, 4, 4}}});
  pack_t& pack = p.packs[0];
  // One name for each outcome: a match that ignores case and extension, a name no map has, a name
  // over the length limit, and a match without extension.
  pack.cellmaps = {"OTHER.SSCE", "missing.ssce", std::string(300, 'x') + ".ssce", "m"};
  // Each part is given as name, number and parent number: leaf (2) hangs under mid (1), which
  // hangs under root (0).
  pack.parts = {{"root", 0, -1}, {"mid", 1, 0}, {"leaf", 2, 1}, {"stray", 3, 9}};
  // Leaf is listed before root, so its parent has to be found although it comes later in the list.
  // Mid is left out on purpose, and "nobody" names no part of the pack.
  pack.animes[0].parts = {{"leaf", {}}, {"root", {}}, {"nobody", {}}, {"stray", {}}};
  write_project(files_, "fig", p);
  test_support::log_capture_t log;
  auto player = CArticulated::Create("fig");
  ASSERT_TRUE(player);
  const articulated::SsAnimePack& loaded = *player->project->animeList[0];
  // A name without a match keeps its slot as null, so an index into the pack's list still means
  // the same cell map.
  ASSERT_EQ(4u, loaded.cellMaps.size());
  EXPECT_EQ(player->project->cellmapList[1].get(), loaded.cellMaps[0]);
  EXPECT_EQ(nullptr, loaded.cellMaps[1]);
  EXPECT_EQ(nullptr, loaded.cellMaps[2]);
  EXPECT_NE(std::string::npos, log.text().find("cell map name too long."));
  EXPECT_EQ(player->project->cellmapList[0].get(), loaded.cellMaps[3]);

  const auto& partAnimes = loaded.animeList[0].partAnimes;
  EXPECT_EQ(&partAnimes[1], partAnimes[0].parentPartAnime) << "leaf under root, mid has no part animation";
  EXPECT_EQ(nullptr, partAnimes[1].parentPartAnime);
  EXPECT_EQ(nullptr, partAnimes[2].part);
  EXPECT_EQ(nullptr, partAnimes[3].parentPartAnime) << "a parent number no part has";
  EXPECT_EQ(&loaded, shared::FindPack(*player->project, "PaCk"));
  // An unknown animation in a known pack still returns the pack, with only the animation null;
  // callers have to check the two separately.
  EXPECT_EQ(nullptr, shared::FindPackAnime(*player->project, "pack", "zz").anime);
  EXPECT_EQ(&loaded, shared::FindPackAnime(*player->project, "pack", "zz").pack);
}

TEST_F(ProjectCache, BrokenFilesAreRefusedOrLeftOutWithALogLine) {
  test_support::log_capture_t log;
  EXPECT_FALSE(CArticulated::Create("absent"));
  EXPECT_NE(std::string::npos, log.text().find("Articulated project load error."));

  // The XML breaks off inside an element; the next file is well formed but has the wrong root
  // element. Both are refused.
  files_.Raw("articulated/bad.sspj", "<SpriteStudioProject><settings>");
  EXPECT_FALSE(CArticulated::Create("bad"));
  files_.Raw("articulated/other.sspj", "<Another/>");
  EXPECT_FALSE(CArticulated::Create("other"));

  // A project whose pack is broken stands without it: a player with no
  // animation, which never starts.
  project_t p = one_part();
  write_project(files_, "fig", p);
  // Has to follow write_project, which writes a good pack file that this one replaces.
  files_.Raw("articulated/pack.ssae", "<SpriteStudioAnimePack><name>");
  log.clear();
  auto player = CArticulated::Create("fig");
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->project->animeList.empty());
  EXPECT_FALSE(player->Anime().valid());
  // Updating a player without an animation must be harmless and must not set it playing.
  player->Update(0.5);
  EXPECT_FALSE(player->playing);
  EXPECT_NE(std::string::npos, log.text().find("pack.ssae"));
}

TEST_F(ProjectCache, KeyframeValuesBecomeTypedValuesAndOddNumbersAreLoggedOnce) {
  project_t p = one_part();
  // Refers into p, so the attributes have to be added before the project is written. They follow
  // those one_part() already has, and are found below at positions 2, 3 and 4.
  auto& attrs = p.packs[0].animes[0].parts[0].attrs;
  // The keys are given at times 0, 4 and 2 to show that loading sorts them.
  attrs.push_back({"POSX", {{0, "linear", "12", ""}, {4, "bezier", "2.5", "1 2 3 4"}, {2, "none", "left", ""}}});
  attrs.push_back({"POSY", {{0, "linear", "<x>1</x>", ""}}});
  attrs.push_back({"FLPH", {{0, "linear", "true", ""}}});
  write_project(files_, "fig", p);
  test_support::log_capture_t log;
  auto player = CArticulated::Create("fig");
  ASSERT_TRUE(player);
  const auto& loaded = player->project->animeList[0]->animeList[0].partAnimes[0].attributes;
  EXPECT_EQ(articulated::kAttrCell, loaded[0].tag) << "cell attributes come first";
  const articulated::SsAttribute& posx = loaded[2];
  ASSERT_EQ(articulated::kAttrPosX, posx.tag);
  ASSERT_EQ(3u, posx.key.size());
  EXPECT_EQ(0, posx.key[0].time);
  // The type follows the text: "12" becomes an integer, "2.5" a float, "left" stays text, nested
  // markup becomes a map and "true" a bool.
  EXPECT_EQ(any::CAny::kind_int64, posx.key[0].value.kind());
  EXPECT_EQ(2, posx.key[1].time) << "keys ordered by time";
  EXPECT_EQ(any::CAny::kind_text, posx.key[1].value.kind());
  EXPECT_EQ(articulated::kIpNone, posx.key[1].ipType);
  EXPECT_EQ(any::CAny::kind_float, posx.key[2].value.kind());
  EXPECT_EQ(articulated::kIpBezier, posx.key[2].ipType);
  // The curve text "1 2 3 4" fills the curve in order, and endTime is its third number.
  EXPECT_FLOAT_EQ(3.0f, posx.key[2].curve.endTime);
  EXPECT_EQ(any::CAny::kind_map, loaded[3].key[0].value.kind());
  EXPECT_EQ(any::CAny::kind_bool, loaded[4].key[0].value.kind());
  const std::string text = log.text();
  // The two are "left" in POSX and the map in POSY; the bool in FLPH is not counted.
  EXPECT_NE(std::string::npos, text.find("2 keyframe values are no number")) << text;
  // The first and the last occurrence coincide only if the phrase appears once, so both values
  // share a single line.
  EXPECT_EQ(text.find("keyframe values"), text.rfind("keyframe values")) << "one line";
}

}  // namespace
