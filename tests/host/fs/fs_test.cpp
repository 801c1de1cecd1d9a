#include "host/fs/fs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/temp_roots.h"

namespace {

using host::fs::folder_t;

// Sets an environment variable for the scope and puts the old value back.
class scoped_env_t {
 public:
  scoped_env_t(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~scoped_env_t() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void write(const std::string& path, const std::string& data) {
  ASSERT_TRUE(host::fs::replace_file(path, data)) << path;
}

std::string read(const std::string& path) {
  std::string data;
  EXPECT_TRUE(host::fs::read_file(path, data)) << path;
  return data;
}

TEST(Fs, ProgramPathsFindFilesWhateverTheCase) {
  test_support::temp_roots_t roots;
  const std::string base = roots.root(folder_t::data);
  // "表示" (0x95 0x5C 0x8E 0xA6) holds a trail byte 0x5C.
  const std::string kanji_cp932 = "\x95\x5C\x8E\xA6";
  const std::string kanji_utf8 = "\xE8\xA1\xA8\xE7\xA4\xBA";
  ASSERT_TRUE(host::fs::create_folders(base + "Sys/" + kanji_utf8));
  write(base + "Sys/" + kanji_utf8 + "/Title.PNG", "png");

  const std::string program_base = host::fs::to_program_path(base);
  struct case_t {
    const char* name;
    std::string program_path;
    std::string disk_path;
  } cases[] = {
      {"exact case", program_base + "Sys\\" + kanji_cp932 + "\\Title.PNG",
       base + "Sys/" + kanji_utf8 + "/Title.PNG"},
      {"other case", program_base + "SYS\\" + kanji_cp932 + "\\title.png",
       base + "Sys/" + kanji_utf8 + "/Title.PNG"},
      {"forward slashes", program_base + "sys/" + kanji_cp932 + "/TITLE.png",
       base + "Sys/" + kanji_utf8 + "/Title.PNG"},
      {"missing file keeps its spelling", program_base + "sys\\New.dat", base + "Sys/New.dat"},
      {"missing folder keeps the rest", program_base + "Save\\A\\b.dat", base + "Save/A/b.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::fs::to_disk_path(c.program_path), c.disk_path);
  }
  // The index notices a file added after the folder was first looked at.
  write(base + "Sys/Later.txt", "x");
  EXPECT_EQ(host::fs::to_disk_path(program_base + "SYS\\later.TXT"), base + "Sys/Later.txt");
  EXPECT_EQ(host::fs::to_disk_path(std::wstring(L"sys\\") + L"\u8868\u793A"), "sys/" + kanji_utf8);
}

TEST(Fs, FolderRootsFollowTheEnvironment) {
  scoped_env_t data_home("XDG_DATA_HOME", "/xd");
  scoped_env_t cache_home("XDG_CACHE_HOME", "relative/is/ignored");
  scoped_env_t config_home("XDG_CONFIG_HOME", "/xc");
  scoped_env_t home("HOME", "/h");
  scoped_env_t data_dir("SOLMARCH_DATA_DIR", "/game");
  const std::string word = host::fs::product_key_word();
  EXPECT_EQ(host::fs::folder(folder_t::write), "/xd/VorleskWorks/" + word + "/");
  EXPECT_EQ(host::fs::folder(folder_t::temp), "/h/.cache/VorleskWorks/" + word + "/");
  EXPECT_EQ(host::fs::folder(folder_t::settings), "/xc/VorleskWorks/");
  EXPECT_EQ(host::fs::folder(folder_t::data), "/game/");
  EXPECT_EQ(host::fs::folder(folder_t::documents), "/h/Documents/");
  EXPECT_EQ(host::fs::folder_program_path(folder_t::data), "\\game\\");
}

TEST(Fs, PrivateRootsAreCreatedOwnerOnly) {
  test_support::temp_roots_t roots;
  std::string temp = roots.base() + "fresh/temp/";
  std::string previous = host::fs::set_folder_override(folder_t::temp, temp);
  ASSERT_TRUE(host::fs::ensure_folder(folder_t::temp));
  struct stat st;
  ASSERT_EQ(::stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  host::fs::set_folder_override(folder_t::temp, previous);
}

TEST(Fs, ReplaceFileKeepsTheOldFileWhenTheWriteFails) {
  test_support::temp_roots_t roots;
  const std::string path = roots.root(folder_t::write) + "save.dat";
  write(path, "old contents");
  write(path, "new contents");
  EXPECT_EQ(read(path), "new contents");

  // A child limited to small files cannot write the whole block.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = host::fs::replace_file(path, std::string(100000, 'x'));
    ::_exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write reported success";
  EXPECT_EQ(read(path), "new contents");
  std::vector<host::fs::entry_t> entries;
  ASSERT_TRUE(host::fs::list_folder(roots.root(folder_t::write), entries));
  ASSERT_EQ(entries.size(), 1u) << "temp file left behind";
  EXPECT_EQ(entries[0].name, "save.dat");
  EXPECT_EQ(entries[0].size, 12u);

  EXPECT_FALSE(host::fs::replace_file(roots.base() + "no/such/folder/x", "x"));
}

TEST(Fs, PathPieces) {
  struct case_t {
    const char* path;
    const char* parent;
    const char* name;
  } cases[] = {{"/a/b/c.txt", "/a/b", "c.txt"}, {"/a", "/", "a"}, {"c", "", "c"}, {"a/b/", "a", "b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(host::fs::parent_path(c.path), c.parent);
    EXPECT_EQ(host::fs::file_name(c.path), c.name);
  }
}

}  // namespace
