/*
 * Checks which model files the stage loader places on a floor, where it puts them and what it
 * returns, with a recording field in place of the real one. A test builds a floor from a text
 * picture, gives the piece files that exist, runs the load and then reads the recorded placements
 * and resets. The files have to be given before the load. The recorder and the fixture's file sets
 * share the short names made by stage_file, so a change to that form must suit both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "battle/stratum/implement.h"
#include "host/fs/fs.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/field_double.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::stratum;

// The stage file a full path names: what follows the map mesh folder, with
// backslashes, and without the default extension.
std::string stage_file(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  // The slashes are turned first because the marker is spelt with backslashes; it is nine
  // characters long, hence the + 9. "C:/data/mesh/map/D01/D01_05a.x" becomes "D01\D01_05a", while
  // "D01_env.txt" keeps its extension.
  const std::size_t at = path.find("mesh\\map\\");
  if (at != std::string::npos) path = path.substr(at + 9);
  if (path.size() > 2 && path.compare(path.size() - 2, 2, ".x") == 0) path.resize(path.size() - 2);
  return path;
}

// Also holds a recorded reset: file is then "reset", and x, y and z carry the three numbers passed
// to ResetFieldSetting, in their order.
struct placed_t {
  std::string file;
  float x, y, z;
};

// The recording field, keeping each placed piece with its position and each
// reset of the field setting.
class stage_field_t : public ostrel::test::field_double_t {
 public:
  std::shared_ptr<CModel> Load(FieldLoadContext* loader, const char* path, const D3DXMATRIX& m) override {
    // Recorded before the base class runs, so a load that fails is listed too; the fallback test
    // needs the failed piece just ahead of its replacement. _41 to _43 are the translation row of
    // a Direct3D matrix.
    placed.push_back({stage_file(path), m._41, m._42, m._43});
    return field_double_t::Load(loader, path, m);
  }
  void ResetFieldSetting(SFieldSetting* setting, float a, float d, float s) override {
    resets.push_back({"reset", a, d, s});
    field_double_t::ResetFieldSetting(setting, a, d, s);
  }
  std::vector<placed_t> placed;
  std::vector<placed_t> resets;
};

class StageEnvironment : public stratum_test::floor_state_test {
 protected:
  void SetUp() override {
    floor_state_test::SetUp();
    ostrel::core::field3d_slot().install(field_);
    // Both hooks shorten the full path they are asked about and look in the sets at the time of
    // the call, so a test may add or erase names right up to the load.
    field_->readable = [this](const std::string& path) { return files_.count(stage_file(path)) != 0; };
    field_->load_fails = [this](const std::string& path) { return failing_.count(stage_file(path)) != 0; };
    work_.objects = &objects_;
  }
  // Main pieces 0-14 with the given number of variants each, as files of
  // the map mesh folder (the environment file is read through the field).
  void give_pieces(int variants, bool corridors, bool water) {
    // Only the name is registered here; the pieces, which go through give, are also written to
    // disk.
    files_.insert("D01\\D01_env.txt");
    // Variant letters count up from 'a': with three variants piece 5 becomes D01_05a, D01_05b and
    // D01_05c, and the loops give 45 files.
    for (int p = 0; p < 15; ++p)
      for (int v = 0; v < variants; ++v) give(file("D01\\D01_%02d%c", p, 'a' + v));
    if (corridors)
      for (int s = 1; s <= 5; ++s)
        for (char l = 'a'; l <= 'd'; ++l) give(file("D01\\D01_bg%02d%c", s, l));
    if (water) give("D01\\D01_water01a");
  }
  // One model file of the map mesh folder.
  void give(const std::string& name) {
    // The name answers questions put to the field, and the file written below answers a look at
    // the data folder itself; a piece has to exist in both.
    files_.insert(name);
    std::string path = roots_.root(host::fs::folder_t::data) + "mesh/map/" + name + ".x";
    for (char& c : path)
      if (c == '\\') c = '/';
    host::fs::create_folders(host::fs::parent_path(path));
    std::ofstream(path) << "x";
  }
  static std::string file(const char* format, int n, int letter) {
    char text[64];
    std::snprintf(text, sizeof text, format, n, letter);
    return text;
  }
  // The piece placed on tile (x, y) of the floor.
  std::string piece_at(const implement_t& f, std::int32_t x, std::int32_t y) const {
    // Turns a world position back into a tile. Tiles are 5 units wide and the floor is centred on
    // the origin, with z falling as y grows: at width 8, x = -10 gives -2 + 4 = tile 2, and at
    // height 6, z = 0 gives 3 - 1 = row 2. Only pieces below height zero count, the first match
    // wins, and an empty string means none.
    for (const placed_t& p : placed_) {
      if (std::lround(p.x / 5.0f + f.width() * 0.5f) == x && std::lround(f.height() * 0.5f - 1.0f - p.z / 5.0f) == y &&
          p.y < 0.0f)
        return p.file;
    }
    return "";
  }
  bool load(implement_t& f, std::int32_t version, const char* stage = "D01") {
    // The seed is fixed, so differences between loads come from the floor, version, stage name or
    // files.
    const unsigned char seed[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    return f.load_environment(work_, seed, version, stage, false);
  }

  test_support::temp_roots_t roots_;
  std::shared_ptr<stage_field_t> field_ = std::make_shared<stage_field_t>();
  std::set<std::string> files_;
  std::set<std::string> failing_;
  // These references bind to the vectors inside field_, so field_ has to stay declared above them:
  // members are initialised in order of declaration.
  std::vector<placed_t>& placed_ = field_->placed;
  std::vector<placed_t>& resets_ = field_->resets;
  std::vector<std::shared_ptr<CModel>> objects_;
  ostrel::core::field_work_t work_;
};

TEST_F(StageEnvironment, WallPiecesFollowTheWalkableNeighbours) {
  holder_t holder;
  // The one floor tile is (2, 2). The numbers expected around it fit a 3 x 3 block counted row by
  // row from the north-west: 01 at (1, 1), 02 at (2, 1), 05 in the middle, 09 at (3, 3).
  ASSERT_TRUE(stratum_test::build_ascii(holder,
                                        "#######\n"
                                        "#######\n"
                                        "##1####\n"
                                        "#######\n"
                                        "#######\n"
                                        "#######\n"));
  give_pieces(1, false, false);
  EXPECT_TRUE(load(*holder.floor, 0));
  const implement_t& f = *holder.floor;
  EXPECT_EQ(piece_at(f, 2, 2), "D01\\D01_05a");   // the floor
  EXPECT_EQ(piece_at(f, 1, 1), "D01\\D01_01a");   // floor only to the south-east
  EXPECT_EQ(piece_at(f, 3, 3), "D01\\D01_09a");   // only to the north-west
  EXPECT_EQ(piece_at(f, 2, 1), "D01\\D01_02a");   // floor to the south
  EXPECT_EQ(piece_at(f, 4, 4), "D01\\D01_14a");   // walls all round
  // No load fails here, so each recorded placement must have left one object in the work's list.
  EXPECT_EQ(objects_.size(), placed_.size());
}

TEST_F(StageEnvironment, CorridorPiecesFollowTheirOpenSides) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder,
                                        "#########\n"
                                        "##111####\n"
                                        "##111####\n"
                                        "###.#####\n"
                                        "###....##\n"
                                        "######.##\n"
                                        "#########\n"));
  give_pieces(1, true, false);
  EXPECT_TRUE(load(*holder.floor, 0));
  const implement_t& f = *holder.floor;
  EXPECT_EQ(piece_at(f, 3, 3), "D01\\D01_bg02b");  // room to the north, corridor to the south
  EXPECT_EQ(piece_at(f, 3, 4), "D01\\D01_bg03c");  // north and east
  EXPECT_EQ(piece_at(f, 4, 4), "D01\\D01_bg01a");  // east and west, corridors both
  EXPECT_EQ(piece_at(f, 6, 4), "D01\\D01_bg03b");  // south and west
  // The corridor tiles (5, 4) and (6, 5) touch this wall, yet it gets the same piece as solid
  // wall: corridors do not count as floor when a wall piece is chosen.
  EXPECT_EQ(piece_at(f, 5, 5), "D01\\D01_14a");    // between corridor tiles, no room floor near
}

TEST_F(StageEnvironment, MissingEnvironmentStillPlacesButFails) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  give_pieces(2, false, true);
  // Erased after give_pieces, which registers it.
  files_.erase("D01\\D01_env.txt");
  EXPECT_FALSE(load(*holder.floor, 2));
  ASSERT_EQ(resets_.size(), 1u);
  // The defaults are 50 degrees, a distance of 70 and 25 degrees, with the angles in radians.
  EXPECT_FLOAT_EQ(resets_[0].x, 0.8726646f);
  EXPECT_FLOAT_EQ(resets_[0].y, 70.0f);
  EXPECT_FLOAT_EQ(resets_[0].z, 0.4363323f);
  EXPECT_FALSE(placed_.empty());
}

TEST_F(StageEnvironment, FailedLoadsFailTheResultAndCorridorsFallBack) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  give_pieces(1, true, false);
  failing_.insert("D01\\D01_bg01a");
  // The result stays false even though a replacement piece is loaded for each failure.
  EXPECT_FALSE(load(*holder.floor, 0));
  // Each failed straight corridor piece is followed by the crossing piece.
  std::size_t fallbacks = 0;
  for (std::size_t i = 1; i < placed_.size(); ++i)
    if (placed_[i - 1].file == "D01\\D01_bg01a" && placed_[i].file == "D01\\D01_bg05a") ++fallbacks;
  EXPECT_EQ(fallbacks, 3u);
}

TEST_F(StageEnvironment, StageNamesReachingOutsideTheMapFolderAreRefused) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  // The ordinary pieces are present, so a refusal cannot be put down to missing files.
  give_pieces(1, false, false);
  const char* names[] = {"..\\D01", "D01\\..\\..\\etc", "\\D01", "/etc/D01", "C:\\D01", "D01/../../x", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // A new capture for each name keeps an earlier refusal message from satisfying the check.
    test_support::log_capture_t log;
    EXPECT_FALSE(load(*holder.floor, 0, name));
    EXPECT_NE(log.text().find("refused stage name"), std::string::npos);
  }
  // Checked after the loop, so it covers every name: the refusal must come before the field is
  // used at all.
  EXPECT_TRUE(field_->journal.empty()) << "nothing read, looked for or loaded";
  EXPECT_TRUE(placed_.empty());
}

TEST_F(StageEnvironment, PlacementsStayAsReviewedForEachVersion) {
  // Only the exact value "1" rewrites the expected files; with anything else the test compares.
  const bool update =
      std::getenv("SOLMARCH_UPDATE_GOLDEN") && std::strcmp(std::getenv("SOLMARCH_UPDATE_GOLDEN"), "1") == 0;
  give_pieces(3, true, true);
  for (int version = 0; version <= 2; ++version) {
    SCOPED_TRACE(version);
    // The fixture's lists outlive one pass, so they are emptied or the next version's count would
    // include these pieces.
    placed_.clear();
    objects_.clear();
    holder_t holder;
    ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::junction));
    EXPECT_TRUE(load(*holder.floor, version));
    std::ostringstream text;
    text << "version " << version << ", " << placed_.size() << " pieces\n";
    char line[128];
    for (const placed_t& p : placed_) {
      std::snprintf(line, sizeof line, "%s %.2f %.2f %.2f\n", p.file.c_str(), p.x, p.y, p.z);
      text << line;
    }
    // The same seed places the same pieces again.
    const std::vector<placed_t> first = placed_;
    // The text and the copy are taken before this, so the second load can reuse the same list.
    placed_.clear();
    EXPECT_TRUE(load(*holder.floor, version));
    // Has to stop on a mismatch, because the loop below indexes both lists by the first one's
    // size.
    ASSERT_EQ(placed_.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(placed_[i].file, first[i].file);
    const std::string path = std::string(test_support::source_dir) + "/tests/battle/stratum/golden/stage_v" +
                             std::to_string(version) + ".txt";
    if (update) {
      std::ofstream(path, std::ios::binary) << text.str();
      continue;
    }
    // Binary on both the writing and the reading side, so line ends are compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path << " (write it with SOLMARCH_UPDATE_GOLDEN=1)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text.str(), expected.str());
  }
}

}  // namespace
