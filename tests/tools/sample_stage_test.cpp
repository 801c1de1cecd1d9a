// The sample game's 3D stage D01, as the data tool reads it: every model
// loads, every field text parses, every picture a model or an extension
// names is there, and the folder is what its generator script makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "host/fs/fs.h"
#include "tests/support/build_paths.h"
#include "tests/tools/tool_here.h"

namespace {

namespace stdfs = std::filesystem;

class SampleStage : public test_support::tool_test_t {
 protected:
  static std::string Folder() { return std::string(test_support::source_dir) + "/sample/mesh/map/D01/"; }
  static std::set<std::string> Files(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : stdfs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
  // The words after `key` on each line of the output ("texture NAME", ...).
  static void Named(const std::string& out, const std::string& key, std::set<std::string>& names) {
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
      const std::size_t start = at + key.size();
      const std::size_t end = out.find_first_of(",\n", start);
      const std::string name = out.substr(start, end - start);
      if (name != "(none)") names.insert(name);
    }
  }
  // The tool's runs for each model (x-info, then field-info) and each field
  // text (field-info), by file name, in the test's process.
  struct runs_t {
    test_support::tool_result_t info, field;
  };
  std::map<std::string, runs_t> RunTool(const std::string& folder, const std::set<std::string>& files) const {
    std::map<std::string, runs_t> done;
    for (const std::string& name : files) {
      const std::string ext = stdfs::path(name).extension().string();
      if (ext != ".x" && ext != ".txt") continue;
      runs_t& runs = done[name];
      if (ext == ".x") runs.info = test_support::run_tool_here("x-info " + folder + name, dir_);
      runs.field = test_support::run_tool_here("field-info " + folder + name, dir_);
    }
    return done;
  }
};

TEST_F(SampleStage, HoldsEveryPieceTheFloorsAskFor) {
  const std::set<std::string> files = Files(Folder());
  // Every corridor shape and end the stage loader picks among.
  for (const char* piece : {"05a", "05b", "14a", "bg01a", "bg01b", "bg01c", "bg02a", "bg02b", "bg02c", "bg03a",
                            "bg03b", "bg03c", "bg03d", "bg04a", "bg04b", "bg04c", "bg04d", "bg05a", "water01a"}) {
    SCOPED_TRACE(piece);
    EXPECT_TRUE(files.count(std::string("D01_") + piece + ".x"));
    EXPECT_TRUE(files.count(std::string("D01_") + piece + ".txt"));
  }
  EXPECT_TRUE(files.count("D01_env.txt"));
}

TEST_F(SampleStage, EveryFileLoadsAndEveryPictureItNamesIsThere) {
  const std::string folder = Folder();
  const std::set<std::string> files = Files(folder);
  std::map<std::string, runs_t> runs = RunTool(folder, files);
  std::set<std::string> pictures;
  int models = 0, texts = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::string ext = stdfs::path(name).extension().string();
    if (ext == ".x") {
      ++models;
      const auto& r = runs[name].info;
      ASSERT_EQ(r.status, 0) << r.err;
      // Small pieces: a floor is built from many of them.
      std::istringstream lines(r.out);
      for (std::string line; std::getline(lines, line);) {
        unsigned long vertices = 0;
        if (std::sscanf(line.c_str(), "mesh %*s %lu vertices", &vertices) == 1) {
          EXPECT_LE(vertices, 400u) << line;
        }
      }
      Named(r.out, "texture ", pictures);
      // The field loads it too, with its extension beside it.
      const auto& model = runs[name].field;
      EXPECT_EQ(model.status, 0) << model.err;
    } else if (ext == ".txt") {
      ++texts;
      const auto& r = runs[name].field;
      ASSERT_EQ(r.status, 0) << r.err;
      Named(r.out, "normalmap ", pictures);
    }
  }
  EXPECT_EQ(models, 19);
  EXPECT_EQ(texts, 20);
  EXPECT_GE(pictures.size(), 6u);
  for (const std::string& picture : pictures) EXPECT_TRUE(files.count(picture)) << picture << " is named but missing";
}

TEST_F(SampleStage, IsWhatTheGeneratorMakes) {
  const std::string python = test_support::python;
  if (std::system((python + " -c '' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no python3 here";
  const std::string out = dir_ + "mesh/map/D01/";
  const std::string command =
      python + " " + test_support::source_dir + "/scripts/make_sample_field.py " + dir_;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::set<std::string> made = Files(out);
  ASSERT_EQ(made, Files(Folder())) << "run scripts/make_sample_field.py to remake the stage";
  for (const std::string& name : made) {
    std::string fresh, kept;
    ASSERT_TRUE(host::fs::read_file(out + name, fresh));
    ASSERT_TRUE(host::fs::read_file(Folder() + name, kept));
    EXPECT_TRUE(fresh == kept) << name << " differs: run scripts/make_sample_field.py to remake the stage";
  }
}

}  // namespace
