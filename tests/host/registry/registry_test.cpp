#include "host/registry/registry.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "tests/support/temp_roots.h"

namespace {

using host::registry::value_t;

HKEY create(const char* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

std::string query(HKEY key, const char* name, DWORD* type = nullptr) {
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return "<missing>";
  std::string data(size, '\0');
  EXPECT_EQ(RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size),
            ERROR_SUCCESS);
  return data;
}

std::vector<value_t> every_type() {
  return {
      {"dword", REG_DWORD, std::string("\x08\x00\x00\x00", 4)},
      {"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"sz", REG_SZ, std::string("\x95\x5C\x8E\xA6", 4) + std::string(1, '\0')},
      {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
      {"binary", REG_BINARY, std::string("\x00\xFF\n\"\\ end 1", 11)},
      {"empty", REG_BINARY, ""},
      {std::string("\x83\x5C\"q\\", 5), REG_DWORD, std::string(4, '\x7F')},
  };
}

// A settings file of `count` DWORD values named "v0", "v1" ...
std::string many_values(std::size_t count) {
  std::vector<value_t> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) values.push_back({"v" + std::to_string(i), REG_DWORD, std::string(4, '\1')});
  return host::registry::serialize(values);
}

TEST(Registry, EveryValueTypeKeepsItsTypeAndExactBytes) {
  test_support::temp_roots_t roots;
  HKEY key = create("Software\\VorleskWorks\\product\\main");
  for (const value_t& v : every_type())
    ASSERT_EQ(RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                             static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VorleskWorks\\product\\main", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  for (const value_t& v : every_type()) {
    SCOPED_TRACE(v.name);
    DWORD type = 0;
    EXPECT_EQ(query(key, v.name.c_str(), &type), v.data);
    EXPECT_EQ(type, v.type);
  }
  DWORD small = 2;
  BYTE buffer[2];
  EXPECT_EQ(RegQueryValueExA(key, "qword", nullptr, nullptr, buffer, &small), ERROR_MORE_DATA);
  EXPECT_EQ(small, 8u);
  EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, buffer, 2), ERROR_ACCESS_DENIED);  // read-only handle
  RegCloseKey(key);

  // The file on disk is private and parses back to the same values.
  const std::string file = roots.root(host::fs::folder_t::settings) + "product/main";
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((roots.root(host::fs::folder_t::settings) + "product").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string text;
  ASSERT_TRUE(host::fs::read_file(file, text));
  std::vector<value_t> parsed;
  std::string reason;
  ASSERT_TRUE(host::registry::parse(text, parsed, reason)) << reason;
  EXPECT_EQ(parsed.size(), every_type().size());
}

TEST(Registry, KeyAndValueNamesIgnoreAsciiCase) {
  test_support::temp_roots_t roots;
  HKEY key = create("software\\vorleskworks\\Product\\main");
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExA(key, "SafetyQuit", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);

  key = create("Software\\VorleskWorks\\PRODUCT\\Main");  // as scripts write it
  EXPECT_EQ(query(key, "safetyquit"), std::string("\x01\0\0\0", 4));
  DWORD two = 2;
  ASSERT_EQ(RegSetValueExA(key, "SAFETYQUIT", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
  EXPECT_EQ(query(key, "SafetyQuit"), std::string("\x02\0\0\0", 4));
  // Double-byte names: the trail byte is not a letter to fold.
  ASSERT_EQ(RegSetValueExA(key, "\x83\x41", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
  EXPECT_EQ(query(key, "\x83\x61"), "<missing>");
  EXPECT_EQ(RegDeleteValueA(key, "safetyQUIT"), ERROR_SUCCESS);
  EXPECT_EQ(query(key, "SafetyQuit"), "<missing>");
  EXPECT_EQ(RegDeleteValueA(key, "SafetyQuit"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  std::vector<host::fs::entry_t> entries;
  ASSERT_TRUE(host::fs::list_folder(roots.root(host::fs::folder_t::settings), entries));
  ASSERT_EQ(entries.size(), 1u) << "one folder for both spellings";
  EXPECT_EQ(entries[0].name, "Product");
}

TEST(Registry, MissingKeysAndForeignPaths) {
  test_support::temp_roots_t roots;
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VorleskWorks\\none\\main", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Other\\x", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VorleskWorks\\..\\x", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST(Registry, UnparsableFileIsRenamedAsideAndReadsEmpty) {
  test_support::temp_roots_t roots;
  const std::string folder = roots.root(host::fs::folder_t::settings) + "product/";
  ASSERT_TRUE(host::fs::create_folders(folder));
  struct case_t {
    const char* name;
    std::string text;
  } cases[] = {
      {"garbage", "not a settings file\n"},
      {"empty", ""},
      {"cut short", "solmarch-settings 1\nvalue 4 \"a\" 01000000\n"},
      {"count mismatch", "solmarch-settings 1\nvalue 4 \"a\" 01000000\nend 2\n"},
      {"odd hex", "solmarch-settings 1\nvalue 4 \"a\" 0100000\nend 1\n"},
      {"bad escape", "solmarch-settings 1\nvalue 4 \"\\q\" 01\nend 1\n"},
      {"twice", "solmarch-settings 1\nvalue 4 \"a\" 01\nvalue 4 \"A\" 02\nend 2\n"},
      {"after end", "solmarch-settings 1\nend 0\nmore\n"},
      {"past the limit", many_values(host::registry::settings_file_limit / 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<value_t> values;
    std::string reason;
    EXPECT_FALSE(host::registry::parse(c.text, values, reason));
    EXPECT_TRUE(values.empty());

    ASSERT_TRUE(host::fs::replace_file(folder + "main", c.text, 0600));
    HKEY key = create("Software\\VorleskWorks\\product\\main");
    EXPECT_EQ(query(key, "a"), "<missing>");
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(key, "b", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    EXPECT_EQ(query(key, "b"), std::string("\x01\0\0\0", 4));
    RegCloseKey(key);

    // The bad file is kept beside the new one, not truncated.
    std::vector<host::fs::entry_t> entries;
    ASSERT_TRUE(host::fs::list_folder(folder, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "main");
    EXPECT_EQ(entries[1].name.substr(0, 9), "main.bad-");
    std::string kept;
    ASSERT_TRUE(host::fs::read_file(folder + entries[1].name, kept));
    EXPECT_EQ(kept, c.text);
    host::fs::remove_file(folder + entries[1].name);
  }
}

// Each name is checked against those before it at once, not one by one: a
// file as large as the limit allows parses in a moment, and a name twice
// at its far end is still found.
TEST(Registry, AFileAtTheLimitParsesAtOnce) {
  std::string text = many_values(1);
  const std::size_t line = text.size() - std::string("solmarch-settings 1\nend 1\n").size();
  const std::size_t count = (host::registry::settings_file_limit - 64) / (line + 4);
  text = many_values(count);
  ASSERT_LE(text.size(), host::registry::settings_file_limit);
  std::vector<value_t> values;
  std::string reason;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(host::registry::parse(text, values, reason)) << reason;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << count << " values";
  EXPECT_EQ(values.size(), count);

  const std::string end = "end " + std::to_string(count) + "\n";
  text.replace(text.size() - end.size(), end.size(),
               "value 4 \"V" + std::to_string(count / 2) + "\" 01000000\nend " + std::to_string(count + 1) + "\n");
  EXPECT_FALSE(host::registry::parse(text, values, reason));
  EXPECT_EQ(reason, "value named twice on line " + std::to_string(count + 2));
}

// A value whose file would grow past the limit is not written: the next
// read would have to set the whole file aside.
TEST(Registry, AWriteThatWouldPassTheLimitIsRefused) {
  test_support::temp_roots_t roots;
  HKEY key = create("Software\\VorleskWorks\\product\\main");
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  const std::string big(host::registry::settings_file_limit / 2, 'x');
  EXPECT_NE(RegSetValueExA(key, "big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                           static_cast<DWORD>(big.size())),
            ERROR_SUCCESS);
  EXPECT_EQ(query(key, "big"), "<missing>");
  EXPECT_EQ(query(key, "a"), std::string("\x01\0\0\0", 4));
  RegCloseKey(key);
}

// A write that fails is remembered (the first file only), for the program to
// tell the player at exit.
TEST(Registry, TheFirstFileThatCannotBeWrittenIsRemembered) {
  test_support::temp_roots_t roots;
  host::registry::forget_unsaved_settings();
  HKEY key = create("Software\\VorleskWorks\\blocked\\main");
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(key, "a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  EXPECT_EQ(host::registry::unsaved_settings_file(), "");
  // The key's folder becomes a file: nothing can be written inside it.
  const std::string folder = roots.root(host::fs::folder_t::settings) + "blocked";
  ASSERT_TRUE(host::fs::remove_file(folder + "/main"));
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  ASSERT_TRUE(host::fs::replace_file(folder, "x"));
  EXPECT_EQ(RegSetValueExA(key, "b", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  const std::string unsaved = host::registry::unsaved_settings_file();
  EXPECT_NE(unsaved.find("blocked"), std::string::npos) << unsaved;
  EXPECT_EQ(RegSetValueExA(key, "c", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(host::registry::unsaved_settings_file(), unsaved);
  RegCloseKey(key);
  host::registry::forget_unsaved_settings();
  EXPECT_EQ(host::registry::unsaved_settings_file(), "");
}

TEST(Registry, KilledWriterNeverLeavesATornFile) {
  test_support::temp_roots_t roots;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VorleskWorks\\product\\main", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    std::string big(20000, 'x');
    for (DWORD i = 0;; ++i) {
      big[0] = static_cast<char>('a' + i % 26);
      RegSetValueExA(key, "count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4);
      RegSetValueExA(key, "big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                     static_cast<DWORD>(big.size()));
    }
  }
  const std::string file = roots.root(host::fs::folder_t::settings) + "product/main";
  // Let the child write a while, then kill it in the middle of some write. The
  // first write may take long on a busy machine or under the sanitizers.
  for (int i = 0; i < 10000 && !host::fs::exists(file); ++i) ::usleep(1000);
  ::usleep(30000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);

  std::string text;
  ASSERT_TRUE(host::fs::read_file(file, text));
  std::vector<value_t> values;
  std::string reason;
  EXPECT_TRUE(host::registry::parse(text, values, reason)) << reason;
  ASSERT_GE(values.size(), 1u);
  EXPECT_EQ(values[0].name, "count");
}

// Reads are served from memory while the key's file stays the one they came
// from; a file replaced or removed behind the store's back is read afresh,
// and writing a value the key already holds leaves the file alone.
TEST(Registry, ReadsFollowTheFileOnDiskAndRepeatedValuesAreNotRewritten) {
  test_support::temp_roots_t roots;
  const std::string file = roots.root(host::fs::folder_t::settings) + "product/main";
  auto inode = [&] {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  HKEY key = create("Software\\VorleskWorks\\product\\main");
  DWORD value = 1;
  ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
  EXPECT_EQ(query(key, "a"), std::string("\x01\0\0\0", 4));

  // Same size, written at once: only the file's identity tells it apart.
  ASSERT_TRUE(host::fs::replace_file(file, "solmarch-settings 1\nvalue 4 \"a\" 02000000\nend 1\n", 0600));
  EXPECT_EQ(query(key, "a"), std::string("\x02\0\0\0", 4));

  const ino_t before = inode();
  value = 2;
  ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
  EXPECT_EQ(inode(), before) << "the same value again replaced the file";
  value = 3;
  ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
  EXPECT_NE(inode(), before);
  std::string text;
  ASSERT_TRUE(host::fs::read_file(file, text));
  EXPECT_EQ(text, "solmarch-settings 1\nvalue 4 \"a\" 03000000\nend 1\n");

  ASSERT_TRUE(host::fs::remove_file(file));
  EXPECT_EQ(query(key, "a"), "<missing>");
  ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
  EXPECT_TRUE(host::fs::exists(file)) << "a value written again after the file went is stored";
  RegCloseKey(key);
}

}  // namespace
