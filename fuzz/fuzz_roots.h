// Points every folder root at a fresh temp folder (removed at exit) and
// switches the log off, so fuzz targets write nothing into the user's folders
// and spend no time on log lines.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/log_print.h"
#include "host/fs/fs.h"

namespace fuzz {

inline const std::string& TempRoot() {
  // Never destroyed: the exit handler below still needs it after static
  // destructors have run.
  static const std::string* const root = new std::string([] {
    char pattern[] = "/tmp/solmarch-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) ::abort();
    const std::string base = std::string(pattern) + "/";
    using host::fs::folder_t;
    for (folder_t f : {folder_t::data, folder_t::write, folder_t::documents, folder_t::temp,
                       folder_t::settings, folder_t::downloads})
      host::fs::set_folder_override(f, base);
    log_enabled = 0;
    std::atexit([] { std::filesystem::remove_all(TempRoot()); });
    return base;
  }());
  return *root;
}

}  // namespace fuzz
