#include "app/startup.h"

#include <string>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "tests/support/temp_roots.h"

namespace {

TEST(Startup, LogFileLivesInTheWriteFolder) {
  test_support::temp_roots_t roots;
  EXPECT_EQ(host::fs::to_disk_path(std::wstring_view(StartupLogFilePath())),
            roots.root(host::fs::folder_t::write) + "solmarch_21.log");
}

}  // namespace
