// The sample game's own tables in a test's data folder: each one built from
// its JSON source in sample/tables/ by the data tool, as the build packs the
// sample (a table with a schema becomes an FLD record table, any other a
// document), so a test plays what the sample ships.
#pragma once

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>

#include "host/fs/fs.h"
#include "tests/support/build_paths.h"
#include "tests/support/tool_run.h"

namespace battle_test {

// Builds "data/<name>.dat" under the current data root for every name;
// false (with the tool's message as a test failure) when one fails. The tool
// builds each table once a process (a sanitized run of it costs about half a
// second); later calls write the bytes it built.
inline bool put_sample_tables(std::initializer_list<const char*> names) {
  static std::map<std::string, std::string> built;
  const std::string folder = host::fs::folder(host::fs::folder_t::data) + "data/";
  if (!host::fs::create_folders(folder)) return false;
  const std::string tables = std::string(test_support::source_dir) + "/sample/tables/";
  for (const char* name : names) {
    const std::string path = folder + name + ".dat";
    if (const auto kept = built.find(name); kept != built.end()) {
      std::ofstream out(path, std::ios::binary);
      out << kept->second;
      if (!out.flush()) {
        ADD_FAILURE() << "could not write " << path;
        return false;
      }
      continue;
    }
    const std::string schema = tables + "schema/" + name + ".json";
    const std::string source = "'" + tables + name + ".json'";
    const std::string out = "'" + path + "'";
    const std::string args = host::fs::exists(schema) ? "fld-build '" + schema + "' " + source + " " + out
                                                       : "odl-build " + source + " " + out;
    const test_support::tool_result_t r = test_support::run_tool(args, folder);
    if (r.status != 0) {
      ADD_FAILURE() << "the data tool could not build the sample's " << name << ": " << r.err;
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    built.emplace(name, bytes.str());
  }
  return true;
}

}  // namespace battle_test
