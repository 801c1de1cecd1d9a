/*
 * Runs the file layer against real files and a real environment: program paths turned into disk
 * paths, the folder roots, whole-file replacement, open handles and path splitting. Tests that
 * create files do so below a temp_roots_t made at their start, mostly through write and read,
 * which themselves rely on replace_file and read_file. Roots are steered by environment variables
 * set for a scope, or by overrides that the test puts back by hand. Writes that must fail run in a
 * forked child, so its file size limit never touches the test process.
 */
#include "host/fs/fs.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/temp_roots.h"

namespace {

using host::fs::folder_t;

// Sets an environment variable for the scope and puts the old value back.
class scoped_env_t {
 public:
  scoped_env_t(const char* name, const char* value) : name_(name) {
    // The old value is copied before the variable changes, because the pointer from getenv may not
    // survive setenv.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value removes the variable for the scope.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~scoped_env_t() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  // Stays empty when the variable was not set at all, so that the destructor removes it again
  // instead of leaving it set to an empty string.
  std::optional<std::string> old_;
};

void write(const std::string& path, const std::string& data) {
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(host::fs::replace_file(path, data)) << path;
}

std::string read(const std::string& path) {
  std::string data;
  EXPECT_TRUE(host::fs::read_file(path, data)) << path;
  return data;
}

// Runs `body` in a child process that may write at most 100 bytes to a file
// and expects it to return true there.
void expect_in_small_file_child(const std::function<bool()>& body, const char* failure) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
  // stdio buffers copied from the parent. Its exit status is all it reports: 0 when body returned
  // true.
  if (child == 0) {
    // By default, going over the limit kills the process with SIGXFSZ. Ignored, the signal gives
    // way to a write that fails with an error, which is what body wants to see.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Fails when a signal ended the child, in which case there is no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << failure;
}

TEST(Fs, ProgramPathsFindFilesWhateverTheCase) {
  test_support::temp_roots_t roots;
  const std::string base = roots.root(folder_t::data);
  // "表示" (0x95 0x5C 0x8E 0xA6) holds a trail byte 0x5C.
  const std::string kanji_cp932 = "\x95\x5C\x8E\xA6";
  // The trail byte 0x5C is also the code of the backslash, so splitting the program path byte by
  // byte would cut this name in two. On disk the same name is UTF-8.
  const std::string kanji_utf8 = "\xE8\xA1\xA8\xE7\xA4\xBA";
  ASSERT_TRUE(host::fs::create_folders(base + "Sys/" + kanji_utf8));
  write(base + "Sys/" + kanji_utf8 + "/Title.PNG", "png");
  // Full-width "ａ", Greek "β" and Cyrillic "ц": small on disk, asked for as capitals.
  const std::string letters_utf8 = "\xEF\xBD\x81\xCE\xB2\xD1\x86";
  const std::string capitals_cp932 = "\x82\x60\x83\xA0\x84\x57";
  write(base + "Sys/" + letters_utf8 + ".txt", "letters");

  const std::string program_base = host::fs::to_program_path(base);
  // Each case pairs a path as the program spells it with the disk path it must give. Parts that
  // exist take the spelling on disk; from the first missing part on, the rest stays as asked:
  // sys\New.dat becomes Sys/New.dat, and Save\A\b.dat only has its separators turned.
  struct case_t {
    const char* name;
    std::string program_path;
    std::string disk_path;
  } cases[] = {
      {"exact case", program_base + "Sys\\" + kanji_cp932 + "\\Title.PNG",
       base + "Sys/" + kanji_utf8 + "/Title.PNG"},
      {"other case", program_base + "SYS\\" + kanji_cp932 + "\\title.png",
       base + "Sys/" + kanji_utf8 + "/Title.PNG"},
      {"other case in a folder written as on disk", program_base + "Sys\\" + kanji_cp932 + "\\title.png",
       base + "Sys/" + kanji_utf8 + "/Title.PNG"},
      {"doubled separator", program_base + "Sys\\\\" + kanji_cp932 + "\\Title.PNG",
       base + "Sys/" + kanji_utf8 + "/Title.PNG"},
      {"forward slashes", program_base + "sys/" + kanji_cp932 + "/TITLE.png",
       base + "Sys/" + kanji_utf8 + "/Title.PNG"},
      {"letters beyond ASCII", program_base + "sys\\" + capitals_cp932 + ".TXT",
       base + "Sys/" + letters_utf8 + ".txt"},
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
  // This path is relative, so the Sys folder below base plays no part and sys keeps its small
  // letters. The wide name comes out as UTF-8.
  EXPECT_EQ(host::fs::to_disk_path(std::wstring(L"sys\\") + L"\u8868\u793A"), "sys/" + kanji_utf8);
}

TEST(Fs, FolderRootsFollowTheEnvironment) {
  scoped_env_t data_home("XDG_DATA_HOME", "/xd");
  // A relative value does not count, so the temp root falls back to .cache below HOME.
  scoped_env_t cache_home("XDG_CACHE_HOME", "relative/is/ignored");
  scoped_env_t config_home("XDG_CONFIG_HOME", "/xc");
  scoped_env_t home("HOME", "/h");
  scoped_env_t data_dir("SOLMARCH_DATA_DIR", "/game");
  const std::string word = host::fs::product_key_word();
  EXPECT_EQ(host::fs::folder(folder_t::write), "/xd/VorleskWorks/" + word + "/");
  EXPECT_EQ(host::fs::folder(folder_t::temp), "/h/.cache/VorleskWorks/" + word + "/");
  // The settings root ends at the shared folder, without the product's word that the write and
  // temp roots add.
  EXPECT_EQ(host::fs::folder(folder_t::settings), "/xc/VorleskWorks/");
  EXPECT_EQ(host::fs::folder(folder_t::data), "/game/");
  EXPECT_EQ(host::fs::folder(folder_t::documents), "/h/Documents/");
  EXPECT_EQ(host::fs::folder(folder_t::downloads), "/h/Downloads/");
  EXPECT_EQ(host::fs::folder_program_path(folder_t::data), "\\game\\");
  // Asked again once the environment changed, the folders follow it.
  {
    scoped_env_t other_config("XDG_CONFIG_HOME", "/xc2");
    scoped_env_t other_home("HOME", "/h2");
    EXPECT_EQ(host::fs::folder(folder_t::settings), "/xc2/VorleskWorks/");
    EXPECT_EQ(host::fs::folder(folder_t::temp), "/h2/.cache/VorleskWorks/" + word + "/");
  }
  // The inner scope has put the outer values back, and the roots must follow that change too, not
  // keep the answer from inside.
  EXPECT_EQ(host::fs::folder(folder_t::settings), "/xc/VorleskWorks/");
  EXPECT_EQ(host::fs::folder(folder_t::temp), "/h/.cache/VorleskWorks/" + word + "/");
}

// Without HOME the user's home comes from the password database, never a
// shared folder such as /tmp.
TEST(Fs, WithoutHomeTheRootsGoBelowTheUsersHomeFromThePasswordDatabase) {
  const struct passwd* entry = ::getpwuid(::getuid());
  if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/') GTEST_SKIP() << "this user has no home in the database";
  // The home is copied out of the entry, whose storage a later password lookup may overwrite. A
  // home of "/" gets no second slash.
  const std::string home = std::string(entry->pw_dir) + (std::string(entry->pw_dir) == "/" ? "" : "/");
  // All four variables are removed, since one left set would decide its root before the database
  // is asked.
  scoped_env_t unset_home("HOME", nullptr);
  scoped_env_t data_home("XDG_DATA_HOME", nullptr);
  scoped_env_t cache_home("XDG_CACHE_HOME", nullptr);
  scoped_env_t config_home("XDG_CONFIG_HOME", nullptr);
  const std::string word = host::fs::product_key_word();
  EXPECT_EQ(host::fs::folder(folder_t::write), home + ".local/share/VorleskWorks/" + word + "/");
  EXPECT_EQ(host::fs::folder(folder_t::temp), home + ".cache/VorleskWorks/" + word + "/");
  EXPECT_EQ(host::fs::folder(folder_t::settings), home + ".config/VorleskWorks/");
}

TEST(Fs, RelativeRootsAreTakenFromTheWorkingFolder) {
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
  const struct {
    const char* value;
    // Single dots and doubled slashes drop out, so ".//./data" gives the same folder as "data". A
    // ".." is kept as written and not resolved: "../up" becomes the working folder followed by
    // "../up/".
    std::string folder;
  } cases[] = {
      {"data", here + "data/"},     {"./data", here + "data/"},   {"data/", here + "data/"},
      {".//./data", here + "data/"}, {".", here},                  {"../up", here + "../up/"},
      {"/game", "/game/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    {
      scoped_env_t data_dir("SOLMARCH_DATA_DIR", c.value);
      EXPECT_EQ(host::fs::folder(folder_t::data), c.folder);
    }
    // The same values go in a second time as an override, which must follow the same rules as the
    // environment variable. The call returns the override it replaces, so that it can be put back.
    const std::string previous = host::fs::set_folder_override(folder_t::write, c.value);
    EXPECT_EQ(host::fs::folder(folder_t::write), c.folder);
    host::fs::set_folder_override(folder_t::write, previous);
  }
}

TEST(Fs, PrivateRootsAreCreatedOwnerOnly) {
  test_support::temp_roots_t roots;
  // Neither fresh nor temp exists yet, so ensure_folder has to create the missing parent as well.
  std::string temp = roots.base() + "fresh/temp/";
  std::string previous = host::fs::set_folder_override(folder_t::temp, temp);
  ASSERT_TRUE(host::fs::ensure_folder(folder_t::temp));
  struct stat st;
  ASSERT_EQ(::stat(temp.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode; what is left must give group and others
  // nothing.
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
  ASSERT_NO_FATAL_FAILURE(expect_in_small_file_child(
      [&] { return !host::fs::replace_file(path, std::string(100000, 'x')); },
      "the failed write reported success"));
  // The child worked on the same disk, so the parent sees what its failed write left: the old
  // contents, and below, no second file in the folder.
  EXPECT_EQ(read(path), "new contents");
  std::vector<host::fs::entry_t> entries;
  ASSERT_TRUE(host::fs::list_folder(roots.root(folder_t::write), entries));
  ASSERT_EQ(entries.size(), 1u) << "temp file left behind";
  EXPECT_EQ(entries[0].name, "save.dat");
  // "new contents" is 12 bytes long.
  EXPECT_EQ(entries[0].size, 12u);

  // A missing folder is a failure; replace_file does not create it.
  EXPECT_FALSE(host::fs::replace_file(roots.base() + "no/such/folder/x", "x"));
}

TEST(Fs, ReplaceFilesWritesTheSameBytesOverEachAndStopsAtAFailure) {
  test_support::temp_roots_t roots;
  const std::string a = roots.root(folder_t::write) + "a.dat", b = roots.root(folder_t::write) + "b.dat";
  write(b, "old b");
  // The result counts the files replaced, and a file that did not exist before, such as a, counts
  // too.
  EXPECT_EQ(host::fs::replace_files({a, b}, "same"), 2u);
  EXPECT_EQ(read(a), "same");
  EXPECT_EQ(read(b), "same");
  // Each stays a file of its own: replacing one leaves the other.
  write(a, "a again");
  EXPECT_EQ(read(b), "same");

  const std::string lost = roots.base() + "no/such/folder/c.dat";
  // The files are taken in order: a is replaced, lost fails, and b is never reached, so the count
  // is 1. A count below the number of paths is the index of the one that failed.
  EXPECT_EQ(host::fs::replace_files({a, lost, b}, "third"), 1u);
  EXPECT_EQ(read(a), "third");
  EXPECT_EQ(read(b), "same") << "the files after the failure stay";
  std::vector<host::fs::entry_t> entries;
  ASSERT_TRUE(host::fs::list_folder(roots.root(folder_t::write), entries));
  EXPECT_EQ(entries.size(), 2u) << "temp files left behind";
  // The same name twice: the second cannot take the first temp's name and
  // gets a written copy of its own.
  EXPECT_EQ(host::fs::replace_files({a, a}, "twice"), 2u);
  EXPECT_EQ(read(a), "twice");
  ASSERT_TRUE(host::fs::list_folder(roots.root(folder_t::write), entries));
  EXPECT_EQ(entries.size(), 2u) << "temp files left behind";
  EXPECT_EQ(host::fs::replace_files({}, "x"), 0u);
}

TEST(Fs, FileHandlesWriteReadSeekAndAppend) {
  namespace mode = host::fs::open_mode;
  test_support::temp_roots_t roots;
  const std::string path = roots.root(folder_t::write) + "log.txt";
  {
    host::fs::file_t file;
    ASSERT_TRUE(file.open(path, mode::write | mode::create | mode::truncate));
    EXPECT_TRUE(file.write_all("first "));
    EXPECT_TRUE(file.sync());
    EXPECT_EQ(file.size(), 6u);
  }  // closed when it goes
  host::fs::file_t file;
  // Opened without truncate, so the six bytes already written stay.
  ASSERT_TRUE(file.open(path, mode::append | mode::create));
  EXPECT_TRUE(file.seek(0));  // appending ignores the position
  EXPECT_TRUE(file.write_all("second"));
  host::fs::file_t moved = std::move(file);
  // The move hands the open file over, and the source reports itself closed.
  EXPECT_FALSE(file.is_open());
  EXPECT_TRUE(moved.close());
  EXPECT_EQ(read(path), "first second");

  ASSERT_TRUE(moved.open(path, mode::read | mode::sequential));
  // Skips the six bytes of "first ", so the read starts at the appended text.
  ASSERT_TRUE(moved.seek(6));
  char buffer[16] = {};
  std::size_t got = 0;
  // Asking for 16 bytes where 6 are left is still a success, and so is the next read, which gets
  // none. The end of the file therefore shows in got, not in the result.
  ASSERT_TRUE(moved.read(buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), "second");
  ASSERT_TRUE(moved.read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u) << "at the end";
  EXPECT_FALSE(moved.write_all("x")) << "opened for reading only";

  host::fs::file_info_t info;
  ASSERT_TRUE(host::fs::stat_file(path, info));
  EXPECT_FALSE(info.is_folder);
  // Six bytes from the first handle and six appended by the second.
  EXPECT_EQ(info.size, 12u);
  std::int64_t write_time = 0;
  ASSERT_TRUE(host::fs::last_write_time(path, write_time));
  EXPECT_EQ(info.write_time_ns, write_time);
  ASSERT_TRUE(host::fs::stat_file(roots.base(), info));
  EXPECT_TRUE(info.is_folder);
  EXPECT_FALSE(host::fs::stat_file(roots.base() + "missing", info));
  EXPECT_TRUE(host::fs::is_file(host::fs::executable_path()));
}

TEST(Fs, FileHandlesRefuseWhatTheyCannotOpen) {
  namespace mode = host::fs::open_mode;
  using host::fs::file_error_t;
  test_support::temp_roots_t roots;
  const std::string taken = roots.root(folder_t::write) + "taken.png";
  write(taken, "old");
  struct case_t {
    const char* name;
    std::string path;
    unsigned how;
    file_error_t error;
  } cases[] = {
      {"create-new of an existing file", taken, mode::write | mode::create | mode::exclusive, file_error_t::exists},
      {"a missing file", roots.base() + "missing", mode::read, file_error_t::not_found},
      {"a missing folder", roots.base() + "no/such/file", mode::write | mode::create, file_error_t::not_found},
      {"a folder", roots.base(), mode::read, file_error_t::access_denied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::fs::file_t file;
    // A plain POSIX open for reading accepts a folder, so the last case shows that file_t turns it
    // away itself and reports access_denied.
    EXPECT_FALSE(file.open(c.path, c.how));
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.last_error(), c.error);
  }
  // The refused create-new must not have emptied or changed the file that was in its way.
  EXPECT_EQ(read(taken), "old");

  host::fs::file_t file;
  ASSERT_TRUE(file.open(roots.base() + "new.png", mode::write | mode::create | mode::exclusive));
  EXPECT_TRUE(file.write_all("new"));
  EXPECT_TRUE(file.sync());
  file.close();
  EXPECT_FALSE(file.sync()) << "closed";
  EXPECT_EQ(read(roots.base() + "new.png"), "new");
}

TEST(Fs, WriteAllReportsAShortWrite) {
  namespace mode = host::fs::open_mode;
  test_support::temp_roots_t roots;
  const std::string path = roots.base() + "big.dat";
  // A child limited to small files gets only part of the block written.
  ASSERT_NO_FATAL_FAILURE(expect_in_small_file_child(
      [&] {
        host::fs::file_t file;
        if (!file.open(path, mode::write | mode::create)) return false;
        const std::string block(100000, 'x');
        // Receives the bytes that did reach the file, even when the call fails.
        std::size_t written = 0;
        const bool ok = file.write_all(block.data(), block.size(), written);
        // The limit lets 100 of the 100000 bytes through. The call must then fail, give that count
        // and name the error as io, all three at once.
        return !ok && written == 100 && file.last_error() == host::fs::file_error_t::io;
      },
      "the short write was not reported with its count"));
  // Unlike replace_file, a handle writes straight into the file, so the partial block stays there
  // after the failure.
  EXPECT_EQ(read(path).size(), 100u);
}

TEST(Fs, PathPieces) {
  struct case_t {
    const char* path;
    const char* parent;
    // A slash at the end is ignored, so "a/b/" splits like "a/b". The parent of "/a" is the root,
    // while a bare name has an empty parent.
    const char* name;
  } cases[] = {{"/a/b/c.txt", "/a/b", "c.txt"}, {"/a", "/", "a"}, {"c", "", "c"}, {"a/b/", "a", "b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(host::fs::parent_path(c.path), c.parent);
    EXPECT_EQ(host::fs::file_name(c.path), c.name);
  }
}

}  // namespace
