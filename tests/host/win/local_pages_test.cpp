// Folders and the program's own pages opened as file addresses: only an
// existing folder, and only a page of the data folder.
#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "tests/host/win/win_fixture.h"
#include "tests/support/temp_roots.h"

namespace win_test {
namespace {

TEST_F(WinTest, OnlyFoldersAndTheProgramsOwnPagesOpenAsFiles) {
  test_support::temp_roots_t roots;
  const std::string data = roots.root(host::fs::folder_t::data);
  const std::string downloads = roots.root(host::fs::folder_t::downloads);
  // Paths are joined by plain concatenation, which counts on both roots ending in a slash.
  ASSERT_TRUE(host::fs::create_folders(data + "doc"));
  ASSERT_TRUE(host::fs::replace_file(data + "doc/index.html", "<html></html>"));
  ASSERT_TRUE(host::fs::replace_file(data + "doc/setup.sh", "#!/bin/sh"));
  ASSERT_TRUE(host::fs::replace_file(downloads + "setup.bin", "x"));

  // The record of opened addresses outlasts a single call, so it is emptied before the exact
  // comparison at the end.
  host::win::headless::clear_opened_urls();
  EXPECT_TRUE(host::win::show_folder(downloads));
  // This path exists but is a file, so existence alone is not enough.
  EXPECT_FALSE(host::win::show_folder(downloads + "setup.bin"));
  EXPECT_FALSE(host::win::show_folder(downloads + "missing/"));
  EXPECT_FALSE(host::win::show_folder("relative/"));
  EXPECT_TRUE(host::win::open_local_page(data + "doc/index.html", "product=x&title=a%20b"));
  // The script exists inside the data folder, so it is refused for what it is and not for where it
  // lies.
  EXPECT_FALSE(host::win::open_local_page(data + "doc/setup.sh", ""));
  EXPECT_FALSE(host::win::open_local_page(downloads + "setup.bin", ""));
  // Names the same page that opened above; the ".." step alone gets it refused.
  EXPECT_FALSE(host::win::open_local_page(data + "doc/../doc/index.html", ""));
  // A raw space in the query is refused, while the escaped %20 passes.
  EXPECT_FALSE(host::win::open_local_page(data + "doc/index.html", "a b"));
  // The exact list also proves that the refused calls opened nothing.
  EXPECT_EQ(host::win::headless::opened_urls(),
            (std::vector<std::string>{"file://" + downloads,
                                      "file://" + data + "doc/index.html?product=x&title=a%20b"}));
}

}  // namespace
}  // namespace win_test
