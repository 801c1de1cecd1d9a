// The sample game's own tables in a test's data folder: each one built from
// its JSON source in sample/tables/ by the data tool, as the build packs the
// sample (a table with a schema becomes an FLD record table, any other a
// document), so a test plays what the sample ships.
#pragma once

#include <initializer_list>
#include <string>

#include "host/fs/fs.h"
#include "tests/support/build_paths.h"
#include "tests/support/tool_run.h"

namespace battle_test {

// Builds "data/<name>.dat" under the current data root for every name;
// false (with the tool's message as a test failure) when one fails.
inline bool put_sample_tables(std::initializer_list<const char*> names) {
  const std::string folder = host::fs::folder(host::fs::folder_t::data) + "data/";
  if (!host::fs::create_folders(folder)) return false;
  const std::string tables = std::string(test_support::source_dir) + "/sample/tables/";
  for (const char* name : names) {
    const std::string schema = tables + "schema/" + name + ".json";
    const std::string source = "'" + tables + name + ".json'";
    const std::string out = "'" + folder + name + ".dat'";
    const std::string args = host::fs::exists(schema) ? "fld-build '" + schema + "' " + source + " " + out
                                                       : "odl-build " + source + " " + out;
    const test_support::tool_result_t r = test_support::run_tool(args, folder);
    if (r.status != 0) {
      ADD_FAILURE() << "the data tool could not build the sample's " << name << ": " << r.err;
      return false;
    }
  }
  return true;
}

}  // namespace battle_test
