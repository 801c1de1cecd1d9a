// The read-text and choice records: their files byte for byte, the marks of
// pages and the choices taken, names without folder, extension or case, the
// refused indices, and files that are damaged or cannot be read.
#include "scenario/message/ReadRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ReadRecords : public ::testing::Test {
 protected:
  // The disk path of a record file.
  static std::string Disk(const std::wstring& path) { return host::fs::to_disk_path(path); }
  static void Write(const std::wstring& path, const Bytes& bytes) {
    const std::string disk = Disk(path);
    ASSERT_TRUE(host::fs::create_folders(disk.substr(0, disk.rfind('/'))));
    ASSERT_TRUE(host::fs::replace_file(disk, std::string(bytes.begin(), bytes.end())));
  }
  static Bytes Read(const std::wstring& path) {
    std::string bytes;
    if (!host::fs::read_file(Disk(path), bytes)) return {};
    return Bytes(bytes.begin(), bytes.end());
  }
  // A new run of the program: the records are read from their files again.
  static void NewRun() {
    Script::GetReadTextRecord() = {};
    Script::GetChoiceRecord() = {};
  }

  test_support::temp_roots_t roots;
  test_support::log_capture_t log;
};

Bytes Le32(std::uint32_t v) { return {Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16), Bytes::value_type(v >> 24)}; }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const char* s) {
  Bytes b(s, s + std::char_traits<char>::length(s));
  b.push_back(0);
  return b;
}

TEST_F(ReadRecords, TheReadTextFileIsCountNamesAndBits) {
  const std::vector<Script::ReadTextEntry> entries = {{"ch01", {0x21, 0x80}}, {"ch02", {}}};
  const Bytes image = Script::ReadTextRecordBytes(entries);
  EXPECT_EQ(image.size(), 4u + (5 + 4 + 2) + (5 + 4));
  EXPECT_EQ(image, Join({Le32(2), Text("ch01"), Le32(2), {0x21, 0x80}, Text("ch02"), Le32(0)}));
  std::vector<Script::ReadTextEntry> back;
  ASSERT_TRUE(Script::ParseReadTextRecord(image.data(), image.size(), back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "ch01");
  EXPECT_EQ(back[0].bits, (Bytes{0x21, 0x80}));
  EXPECT_EQ(back[1].name, "ch02");
  EXPECT_TRUE(back[1].bits.empty());

  // Saved and read back through the file.
  Script::GetReadTextRecord().entries = entries;
  const std::wstring path = Script::ReadTextRecordPath();
  ASSERT_TRUE(Script::SaveReadTextRecord(path.c_str()));
  EXPECT_EQ(Read(path), image);
  ASSERT_TRUE(Script::LoadReadTextRecord(path.c_str()));
  EXPECT_EQ(Script::GetReadTextRecord().entries.size(), 2u);
}

TEST_F(ReadRecords, MarkingAPageSetsItsBitUnderTheScriptsFileName) {
  Script::ScenarioState& s = Script::GetScenarioState();
  // No file 900: the record starts empty, and the first page is unread.
  EXPECT_TRUE(Script::MarkTextRead("\\g\\script\\sub\\ch01.scb", 13));
  EXPECT_TRUE(Script::PageUnread());
  const Script::ReadTextRecord& record = Script::GetReadTextRecord();
  ASSERT_EQ(record.entries.size(), 1u);
  EXPECT_EQ(record.entries[0].name, "ch01");
  EXPECT_EQ(record.entries[0].bits, (Bytes{0x00, 0x20}));  // bit 5 of the second byte
  EXPECT_TRUE(record.changed);
  EXPECT_EQ(record.currentIndex, 13);
  // Again, and under the bare name in capitals: read.
  EXPECT_FALSE(Script::MarkTextRead("CH01", 13));
  EXPECT_FALSE(Script::PageUnread());
  EXPECT_EQ(record.entries.size(), 1u);
  EXPECT_TRUE(Script::MarkTextRead("ch01", 0));
  EXPECT_EQ(record.entries[0].bits, (Bytes{0x01, 0x20}));

  // Skip stops at an unread page unless "MsgSkipUnseen" lets it go on.
  for (const int unseen : {0, 1}) {
    SCOPED_TRACE(unseen);
    Script::MessageValues().MsgSkipUnseen = unseen;
    s.skipLatched = 1;
    EXPECT_TRUE(Script::MarkTextRead("ch02", unseen));
    EXPECT_EQ(s.skipLatched, unseen);
    s.skipLatched = 1;
    EXPECT_FALSE(Script::MarkTextRead("ch02", unseen));
    EXPECT_EQ(s.skipLatched, 1);  // a read page leaves skip on
  }

  // A negative page is no page; a page of 2^20 or more is refused and said.
  s.pageUnread = 1;
  EXPECT_FALSE(Script::MarkTextRead("ch01", -1));
  EXPECT_FALSE(Script::PageUnread());
  EXPECT_FALSE(Script::MarkTextRead("ch01", Script::kReadTextIndexLimit));
  EXPECT_EQ(record.entries[0].bits.size(), 2u);
  EXPECT_NE(log.text().find("MarkTextRead: page 1048576 of \"ch01\" is beyond the record's pages"), std::string::npos);
  EXPECT_TRUE(Script::MarkTextRead("ch01", Script::kReadTextIndexLimit - 1));
  EXPECT_EQ(record.entries[0].bits.size(), static_cast<std::size_t>(Script::kReadTextIndexLimit / 8));

  // The changed record is saved once, and then read in the next run.
  Script::SaveReadTextRecordIfChanged();
  EXPECT_FALSE(record.changed);
  NewRun();
  EXPECT_FALSE(Script::MarkTextRead("Ch01.lua", 13));
  EXPECT_FALSE(Script::MarkTextRead("ch02", 1));
}

TEST_F(ReadRecords, AFailedSaveKeepsTheChangedMark) {
  EXPECT_TRUE(Script::MarkTextRead("ch01", 3));
  // A folder where the file should be: the file cannot be replaced.
  const std::string disk = Disk(Script::ReadTextRecordPath());
  ASSERT_TRUE(host::fs::create_folders(disk));
  Script::SaveReadTextRecordIfChanged();
  EXPECT_TRUE(Script::GetReadTextRecord().changed);
  EXPECT_NE(log.text().find("SaveReadTextRecord: the file could not be written"), std::string::npos);
  ASSERT_TRUE(std::filesystem::remove_all(disk) > 0);
  Script::SaveReadTextRecordIfChanged();
  EXPECT_FALSE(Script::GetReadTextRecord().changed);
  EXPECT_EQ(Read(Script::ReadTextRecordPath()), Join({Le32(1), Text("ch01"), Le32(1), {0x08}}));
}

TEST_F(ReadRecords, AFileThatCannotBeReadRefusesTheMarkUntilItCan) {
  const std::wstring path = Script::ReadTextRecordPath();
  const std::string disk = Disk(path);
  ASSERT_TRUE(host::fs::create_folders(disk));
  EXPECT_FALSE(Script::MarkTextRead("ch01", 1));
  EXPECT_FALSE(Script::GetReadTextRecord().loaded);
  ASSERT_TRUE(std::filesystem::remove_all(disk) > 0);
  Write(path, Join({Le32(1), Text("ch01"), Le32(1), {0x02}}));
  EXPECT_FALSE(Script::MarkTextRead("ch01", 1));  // read in the file at this try
  EXPECT_TRUE(Script::GetReadTextRecord().loaded);
}

TEST_F(ReadRecords, ChoicesAreKeptOncePerValueInListsByChoiceNumber) {
  const std::wstring path = Script::ChoiceRecordPath();
  EXPECT_TRUE(Script::RecordChoice("\\g\\script\\ch01.scb", 0, 2));
  EXPECT_TRUE(Script::RecordChoice("CH01", 0, 2));
  const Script::ChoiceRecord& record = Script::GetChoiceRecord();
  ASSERT_EQ(record.entries.size(), 1u);
  EXPECT_EQ(record.entries[0].lists, (std::vector<std::vector<std::uint32_t>>{{2}}));
  // Written at once: count, name, list count, each list counted.
  EXPECT_EQ(Read(path), Join({Le32(1), Text("ch01"), Le32(1), Le32(1), Le32(2)}));

  // Choice 3 of a new script: four lists, three of them empty.
  EXPECT_TRUE(Script::RecordChoice("ch02", 3, 7));
  ASSERT_EQ(record.entries.size(), 2u);
  EXPECT_EQ(record.entries[1].lists, (std::vector<std::vector<std::uint32_t>>{{}, {}, {}, {7}}));
  EXPECT_TRUE(Script::RecordChoice("ch02", 3, 5));
  EXPECT_EQ(record.entries[1].lists[3], (std::vector<std::uint32_t>{7, 5}));
  EXPECT_EQ(Read(path), Join({Le32(2), Text("ch01"), Le32(1), Le32(1), Le32(2), Text("ch02"), Le32(4), Le32(0),
                              Le32(0), Le32(0), Le32(2), Le32(7), Le32(5)}));

  // Refused: a negative choice, and one of 2^16 or more (said).
  EXPECT_FALSE(Script::RecordChoice("ch02", -1, 1));
  EXPECT_FALSE(Script::RecordChoice("ch02", Script::kChoiceNumberLimit, 1));
  EXPECT_EQ(record.entries[1].lists.size(), 4u);
  EXPECT_NE(log.text().find("RecordChoice: choice 65536 of \"ch02\" is beyond the record's choices"),
            std::string::npos);

  // The next run reads the file.
  NewRun();
  EXPECT_TRUE(Script::RecordChoice("ch02", 3, 7));
  EXPECT_EQ(Script::GetChoiceRecord().entries.size(), 2u);
}

TEST_F(ReadRecords, DamagedFilesReadAsEmptyAndTheNextSaveReplacesThem) {
  const struct {
    const char* what;
    Bytes read_text;
    Bytes choices;
  } cases[] = {
      {"a count cut short", {0x01, 0x00}, {0x01}},
      {"more entries than bytes", Le32(0x7FFFFFFF), Le32(0x40000000)},
      {"a name without its end", Join({Le32(1), {'c', 'h', '0', '1', 'a', 'b'}}),
       Join({Le32(1), {'c', 'h', '0', '1', 'a', 'b'}})},
      {"no count after the name", Join({Le32(1), Text("ch01"), {0x01}}), Join({Le32(1), Text("ch01"), {0x01}})},
      {"more bits or lists than bytes", Join({Le32(1), Text("ch01"), Le32(3), {0x01}}),
       Join({Le32(1), Text("ch01"), Le32(0xFFFFFFFF)})},
      {"fewer entries or values than counted", Join({Le32(2), Text("ch01"), Le32(1), {0x01}}),
       Join({Le32(1), Text("ch01"), Le32(1), Le32(0x20000000), Le32(1)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Script::ReadTextEntry> read_text{{"old", {1}}};
    std::vector<Script::ChoiceEntry> choices{{"old", {{1}}}};
    EXPECT_FALSE(Script::ParseReadTextRecord(c.read_text.data(), c.read_text.size(), read_text));
    EXPECT_TRUE(read_text.empty());
    EXPECT_FALSE(Script::ParseChoiceRecord(c.choices.data(), c.choices.size(), choices));
    EXPECT_TRUE(choices.empty());
  }
  // An empty file is an empty record.
  std::vector<Script::ReadTextEntry> none{{"old", {1}}};
  EXPECT_TRUE(Script::ParseReadTextRecord(nullptr, 0, none));
  EXPECT_TRUE(none.empty());

  // Through the files: set aside whole (so the history can still be read by
  // hand), read as empty, said, and replaced by the next save.
  Write(Script::ReadTextRecordPath(), cases[2].read_text);
  Write(Script::ChoiceRecordPath(), cases[4].choices);
  const auto aside = [](const std::wstring& path) {
    const std::string disk = host::fs::to_disk_path(std::wstring_view(path));
    const std::string folder = host::fs::parent_path(disk);
    const std::string name = disk.substr(folder.size() + 1) + ".bad-";
    std::vector<host::fs::entry_t> entries;
    std::string found;
    if (host::fs::list_folder(folder, entries))
      for (const host::fs::entry_t& e : entries)
        if (e.name.rfind(name, 0) == 0) host::fs::read_file(folder + "/" + e.name, found);
    return std::vector<std::uint8_t>(found.begin(), found.end());
  };
  EXPECT_TRUE(Script::MarkTextRead("ch09", 0));
  EXPECT_NE(log.text().find("LoadReadTextRecord: the file is damaged, set aside as"), std::string::npos);
  EXPECT_EQ(aside(Script::ReadTextRecordPath()), cases[2].read_text);
  Script::SaveReadTextRecordIfChanged();
  EXPECT_EQ(Read(Script::ReadTextRecordPath()), Join({Le32(1), Text("ch09"), Le32(1), {0x01}}));
  EXPECT_TRUE(Script::RecordChoice("ch09", 0, 4));
  EXPECT_NE(log.text().find("LoadChoiceRecord: the file is damaged, set aside as"), std::string::npos);
  EXPECT_EQ(aside(Script::ChoiceRecordPath()), cases[4].choices);
  EXPECT_EQ(Read(Script::ChoiceRecordPath()), Join({Le32(1), Text("ch09"), Le32(1), Le32(1), Le32(4)}));
}

}  // namespace
