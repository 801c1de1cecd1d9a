/*
 * Makes one temp folder with a subfolder for each root and swaps these in as overrides, keeping
 * what each swap returned for the destructor to put back.
 */
#include "tests/support/temp_roots.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace test_support {
namespace {

using host::fs::folder_t;

// This array, the names below and previous_ share one index, so their order and length must change
// together.
constexpr folder_t all_folders[] = {folder_t::data, folder_t::write, folder_t::documents,
                                    folder_t::temp, folder_t::settings, folder_t::downloads};
constexpr const char* folder_names[] = {"data", "write", "documents", "temp", "settings", "downloads"};
constexpr int kFolderCount = 6;

}  // namespace

temp_roots_t::temp_roots_t() {
  std::string pattern = (std::filesystem::temp_directory_path() / "solmarch-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("temp_roots_t: mkdtemp failed");
  base_ = pattern + "/";
  for (int i = 0; i < kFolderCount; ++i) {
    std::string root = base_ + folder_names[i] + "/";
    std::filesystem::create_directories(root);
    previous_[i] = host::fs::set_folder_override(all_folders[i], root);
  }
  host::fs::clear_path_cache();
}

temp_roots_t::~temp_roots_t() {
  for (int i = 0; i < kFolderCount; ++i) host::fs::set_folder_override(all_folders[i], previous_[i]);
  host::fs::clear_path_cache();
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(base_, ec);
}

}  // namespace test_support
