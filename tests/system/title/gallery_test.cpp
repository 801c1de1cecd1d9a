// The gallery: seen marks by name, the scrambled flag file and its round
// trip, and the recollection menu.
#include "host/fs/fs.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "system/title/gallery.h"
#include "tests/system/title/title_fixture.h"
#include "ui/list_menu/list_menu.h"

namespace title_test {
namespace {

// Loads entry names, a code and flag file 99, marks names as seen, and checks the bits in memory,
// the file on disk and what a later load restores. An entry has one byte of flags, and its names,
// joined by "+", take the bits from the lowest up: in "ev01a+ev01b+ev01c" they are 1, 2 and 4. The
// names and the code must be loaded before the flag file. Without a code, marks still work in
// memory but the file is left alone.
class Gallery : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    ASSERT_TRUE(host::fs::create_folders(roots.root(host::fs::folder_t::write) + "save"));
  }
  // Names, code and flag file 99 loaded as the scripts would.
  void Load(const std::vector<std::string>& entries, std::uint32_t code) {
    ASSERT_TRUE(test_support::put_data_file("names.dat", TextRecords(entries)));
    ASSERT_TRUE(Title::LoadTitleNameData("names"));
    // Zero means that no code file is loaded at all.
    if (code) {
      ASSERT_TRUE(test_support::put_data_file("code.dat", std::string(reinterpret_cast<const char*>(&code), 4)));
      ASSERT_TRUE(Title::LoadTitleScranbleData("code"));
    }
    // The result is ignored because the load is expected to fail when there is no code.
    Title::LoadTitleFlagData(99);
  }
  static std::string FlagFile() {
    DWORD size = 0;
    void* block = LoadFileW(DataPathW(g_PathTableW, 1, 99), &size, 0);
    if (!block) return {};
    std::string bytes(static_cast<const char*>(block), size);
    // The block from LoadFileW belongs to the caller; its bytes are copied into the string before
    // it is freed.
    LocalFree(block);
    return bytes;
  }
};

TEST_F(Gallery, ANameSetsItsBitOnceAndOnlyInTheFirstEntry) {
  Load({"ev01a+ev01b+ev01c", "ev02", "ev01b"}, 0x1234);
  EXPECT_TRUE(Title::SetMeFlag("EV01B", true));
  // The name is matched without regard to case and is the second in its entry, so it sets bit
  // value 2. The third entry also lists ev01b but stays 0, since the search ends at the first
  // match.
  EXPECT_EQ(Title::Gallery().flags, (std::vector<std::uint8_t>{2, 0, 0}));
  const std::string written = FlagFile();
  EXPECT_FALSE(written.empty());
  EXPECT_TRUE(Title::SetMeFlag("ev01b", true));
  EXPECT_EQ(FlagFile(), written) << "a name seen before writes nothing";
  EXPECT_FALSE(Title::SetMeFlag("ev09", true));
  // A name with a leading "*" is a placeholder and cannot be marked, like the unknown and the
  // empty name around it.
  EXPECT_FALSE(Title::SetMeFlag("*ev01a", true));
  EXPECT_FALSE(Title::SetMeFlag("", true));
  EXPECT_TRUE(Title::FindFlag("Ev01b"));
  EXPECT_FALSE(Title::FindFlag("ev01a"));
}

TEST_F(Gallery, TheFileRoundTripRestoresTheBitsSeen) {
  Load({"ev01a+ev01b+ev01c", "ev02"}, 0xC0FFEE);
  Title::SetMeFlag("ev01a", true);
  Title::SetMeFlag("ev01c", true);
  const std::string bytes = FlagFile();
  // Two header words take 8 bytes; "ev01a" and "ev01c" with their terminators take 6 each, 12
  // together.
  ASSERT_EQ(bytes.size(), 8u + 12u);
  std::uint32_t header[2];
  std::memcpy(header, bytes.data(), 8);
  EXPECT_EQ(header[0], 2u);
  EXPECT_EQ(bytes.find("ev01a"), std::string::npos) << "the names are scrambled";
  // Clears the marks in memory, so the 5 below (1 for ev01a plus 4 for ev01c) can come from the
  // file alone.
  Title::Gallery().flags.assign(2, 0);
  ASSERT_TRUE(Title::LoadTitleFlagData(99));
  EXPECT_EQ(Title::Gallery().flags, (std::vector<std::uint8_t>{5, 0}));
  EXPECT_EQ(Title::Gallery().seenNames, std::string("ev01a\0ev01c\0", 12));
  std::uint32_t again[2];
  // No name was marked since the header was first read, so a changed word means that the load
  // wrote the file again.
  std::memcpy(again, FlagFile().data(), 8);
  EXPECT_NE(again[1], header[1]) << "every save draws a new random word";
}

TEST_F(Gallery, WithoutACodeNothingIsReadOrWritten) {
  Load({"ev01"}, 0);
  EXPECT_FALSE(Title::LoadTitleFlagData(99));
  EXPECT_NE(log.text().find("Title: LoadFlag error."), std::string::npos);
  // One cleared byte for the single entry, so the mark below has a place to go.
  Title::Gallery().flags.assign(1, 0);
  EXPECT_TRUE(Title::SetMeFlag("ev01", true));
  EXPECT_EQ(Title::Gallery().flags[0], 1);
  EXPECT_TRUE(FlagFile().empty());
}

TEST_F(Gallery, ATamperedOrForeignFileIsRefused) {
  Load({"ev01a+ev01b"}, 77);
  Title::SetMeFlag("ev01b", true);
  const std::string good = FlagFile();
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a flipped byte", good},
      {"another format", good},
      {"cut short", good.substr(0, good.size() - 2)},
  };
  // XOR with a nonzero value changes the last byte whatever it was.
  cases[0].bytes.back() ^= 0x5A;
  // The first header word is 2 in a good file; 3 makes it a format the loader refuses.
  cases[1].bytes[0] = 3;
  const std::wstring path = DataPathW(g_PathTableW, 1, 99);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileSafely(path.c_str(), c.bytes.data(), static_cast<DWORD>(c.bytes.size()), false));
    EXPECT_FALSE(Title::LoadTitleFlagData(99));
    // The mark had set this byte to 2, so 0 shows that a refused load also clears the marks in
    // memory.
    EXPECT_EQ(Title::Gallery().flags[0], 0);
  }
  // A file too short to hold a name is a first start.
  ASSERT_TRUE(WriteFileSafely(path.c_str(), "abc", 3, false));
  EXPECT_TRUE(Title::LoadTitleFlagData(99));
}

TEST_F(Gallery, FullCompletionSkipsPlaceholdersAndANinthNameIsAnError) {
  // The placeholder *ev01b does not count, so ev01a and ev02 are enough for completion.
  Load({"ev01a+*ev01b", "ev02"}, 5);
  EXPECT_FALSE(Title::CheckFullCompFlag());
  Title::SetMeFlag("ev01a", false);
  Title::SetMeFlag("ev02", false);
  EXPECT_TRUE(Title::CheckFullCompFlag());
  // Nine names do not fit the eight bits of one entry, so both calls below fail and the log names
  // the entry.
  Load({"a+b+c+d+e+f+g+h+i"}, 5);
  EXPECT_FALSE(Title::SetFullCompFlag(false));
  EXPECT_FALSE(Title::SetMeFlag("i", false));
  EXPECT_NE(log.text().find("Title: SetMeFlag error: item(\"a+b+c+d+e+f+g+h+i\") fname(\"i\")"), std::string::npos);
  Load({"a+b", "c"}, 5);
  EXPECT_TRUE(Title::SetFullCompFlag(true));
  // "a+b" needs the bits 1 and 2, which make 3; "c" needs just 1.
  EXPECT_EQ(Title::Gallery().flags, (std::vector<std::uint8_t>{3, 1}));
}

TEST_F(Gallery, ALockedRecollectionLineRefusesAndAnOpenOneIsChosen) {
  Load({"ev01a+ev01b"}, 5);
  Title::SetMeFlag("ev01a", false);
  Title::InitTitle();
  // The two lines stand for the two names of entry 0; ev01b is unseen, so the second line is grey.
  Title::MeMenu(0, {"one", "two"});
  ASSERT_TRUE(Title::MeMenuOpen());
  CMenu* menu = Title::Gallery().me.menu;
  ASSERT_EQ(menu->items.size(), 2u);
  EXPECT_EQ(menu->items[1]->colour, 0xFF808080u);
  Sounds();
  EXPECT_EQ(Title::MeMenuHandler(menu, 1, 1, nullptr), 0);
  EXPECT_TRUE(Title::MeMenuOpen());
  EXPECT_EQ(Title::MeMenuHandler(menu, 1, 0, nullptr), 1);
  EXPECT_FALSE(Title::MeMenuOpen());
  EXPECT_EQ(Title::Gallery().me.chosen, 0);
  EXPECT_TRUE(Title::State()->leftHeld) << "the releasing click does not reach the items";
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"se003", "se001"}));
}

TEST_F(Gallery, TheTypedCodeOpensEveryEntry) {
  Load({"ev01", "ev02"}, 5);
  MakeTitle({GridRecord(1, 1, 1, 1)});
  Title::ExecTitle();
  // The letters in front show that earlier typing does not spoil the match.
  Script::GetScenarioState().typedKeys = "xxZebraKin";
  Title::Globals().process->Update(0.1);
  // All eight bits are set although each entry has one name, which alone would give 1; no names
  // are added to seenNames.
  EXPECT_EQ(Title::Gallery().flags, (std::vector<std::uint8_t>{0xFF, 0xFF}));
  EXPECT_TRUE(Script::GetScenarioState().typedKeys.empty());
  EXPECT_TRUE(Title::Gallery().seenNames.empty());
}

}  // namespace
}  // namespace title_test
