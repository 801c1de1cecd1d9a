// Script files from the scripts folder of the path table.
#include "script/ScriptSource.h"

#include <utility>

#include "host/text/text.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace script_source {
namespace {

// Each function is tested on its own where it is used, so a source may replace just one of the
// two.
source_t g_source;

}  // namespace

std::string ScriptPath(const char* name) {
  // A replacement gets `name` as passed, null included; the path table gets "" for null.
  if (g_source.path) return g_source.path(name);
  const char* path = DataPathA(g_PathTableA, 7, name ? name : "");
  return path ? std::string(path) : std::string();
}

std::string ScriptPathOr(const char* name) {
  std::string path = ScriptPath(name);
  return path.empty() ? std::string(name ? name : "") : path;
}

bool ReadScript(const char* path, std::string& bytes) {
  bytes.clear();
  // A reader that returns true but leaves no bytes still counts as a failure.
  if (g_source.read) return g_source.read(path, bytes) && !bytes.empty();
  DWORD size = 0;
  void* block = LoadFileW(host::text::cp932_to_wide(path ? path : "").c_str(), &size, 0);
  if (!block) return false;
  // Copied by size, so zero bytes inside a script survive.
  bytes.assign(static_cast<const char*>(block), size);
  LocalFree(block);
  return !bytes.empty();
}

std::string ScriptName(const char* path) {
  if (g_source.read) return path ? path : "";
  return DataFileName(path);
}

// Paths already in the manager's loaded set are not read again after a change.
void SetSource(source_t source) { g_source = std::move(source); }

}  // namespace script_source
