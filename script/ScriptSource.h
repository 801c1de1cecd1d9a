// Where script files come from: the scripts folder of the path table, loose
// files before archive entries. Tests replace the source with scripts held in
// memory.
#pragma once

#include <functional>
#include <string>

namespace script_source {

// The path of `name` in the scripts folder (default extension added); empty
// when the path table gives none.
std::string ScriptPath(const char* name);

// ScriptPath, or the name itself when the table gives no path, so that a
// failure that follows still names the script.
std::string ScriptPathOr(const char* name);

// The whole file at `path`; false when it is missing or empty.
bool ReadScript(const char* path, std::string& bytes);

// The name the script's author knows the file at `path` by: the loose file
// beside the executable when one is read in place of the packed one, else
// the archive member's path ("script\\start.scb"). Messages and the Lua
// chunk of the file are named by it.
std::string ScriptName(const char* path);

// A replacement source: the path maker and the reader; its files are named
// by their paths. Empty functions put the path table and the archives back.
struct source_t {
  std::function<std::string(const char* name)> path;
  std::function<bool(const char* path, std::string& bytes)> read;
};
void SetSource(source_t source);

}  // namespace script_source
