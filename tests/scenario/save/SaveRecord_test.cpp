// The save record's image, its script chunk and replay part, byte for byte,
// and the damaged images the reader refuses.
#include "scenario/save/SaveRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/compressed_block.h"
#include "platform/files/local_memory.h"

namespace {

using bytes_t = std::vector<std::uint8_t>;

// Appends the value low byte first: 0x01020003 becomes 03 00 02 01.
void u32(bytes_t& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Appends a fixed-width field padded with zeros. The string must not be longer than the field,
// because field - n is unsigned and would wrap.
void text(bytes_t& out, const char* s, std::size_t field) {
  const std::size_t n = std::strlen(s);
  out.insert(out.end(), s, s + n);
  out.insert(out.end(), field - n, 0);
}

// The image's first two words, its size and version, are not set here, yet the image test expects
// 239 and 5 there. The one choice makes the replay part five words, 20 bytes.
Script::SaveRecord sample_record() {
  Script::SaveRecord r;
  r.header.marker = Script::kSavePointMarker;
  r.header.programVersion = 0x01020003;
  Script::SetHeaderText(r.header.productTag, Script::kSaveProductTag);
  Script::SetHeaderText(r.header.saveName, "A");
  Script::SetHeaderText(r.header.scriptName, "s");
  Script::SetHeaderText(r.header.label, "l");
  r.body = {1, 2, 3};
  r.replay = Script::BuildReplayPart({2, {{1, -1}}});
  return r;
}

TEST(SaveRecord, TheImageIsTheHeaderTheBodyAndTheReplayPart) {
  bytes_t expected;
  // The 212 is four words (16), the texts (64 + 64 + 32 + 32 = 192) and the body length (4). Then
  // come 3 body bytes, the replay length (4) and the replay part (20).
  u32(expected, 239);  // 212 + 3 + 4 + 20
  u32(expected, 5);
  u32(expected, 0xFFFFFFFFu);
  u32(expected, 0x01020003u);
  text(expected, "solmarch_21", 64);
  text(expected, "A", 64);
  text(expected, "s", 32);
  text(expected, "l", 32);
  u32(expected, 3);
  expected.insert(expected.end(), {1, 2, 3});
  u32(expected, 20);
  // The second word is the page count, the third the number of choices, and then each choice takes
  // two words, with -1 stored as 0xFFFFFFFF.
  for (std::uint32_t v : {1u, 2u, 1u, 1u, 0xFFFFFFFFu}) u32(expected, v);

  const Script::SaveRecord record = sample_record();
  EXPECT_EQ(Script::BuildSaveImage(record), expected);

  Script::SaveRecord back;
  // Parsing the handwritten bytes, not the builder's output, keeps a matching mistake in writer
  // and reader from going unnoticed.
  ASSERT_TRUE(Script::ParseSaveImage(expected, back));
  EXPECT_EQ(back.header.size, 239u);
  EXPECT_EQ(Script::HeaderText(back.header.saveName), "A");
  EXPECT_EQ(Script::HeaderText(back.header.label), "l");
  EXPECT_EQ(back.body, record.body);
  EXPECT_EQ(back.replay, record.replay);
  EXPECT_TRUE(back.chunks.empty()) << "the chunk table is not stored";
}

TEST(SaveRecord, TheScriptChunkListsTheVariablesInNameOrder) {
  Script::VariableStore store;
  // "b" goes in first, so the expected order can only come from the names.
  store["b"] = 2;
  store["a"] = 0x0807060504030201ull;
  Script::SaveRecord record;
  Script::BuildScriptChunk(record, store);
  bytes_t expected = {'S', 'C', 'R', ' '};
  u32(expected, 1);
  // The length counts the chunk's own 12-byte head: 12 + 2 * 10 = 32. An entry is a one-letter
  // name, its NUL and an eight-byte value, low byte first.
  u32(expected, 32);
  expected.insert(expected.end(), {'a', 0, 1, 2, 3, 4, 5, 6, 7, 8});
  expected.insert(expected.end(), {'b', 0, 2, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(record.body, expected);
  ASSERT_EQ(record.chunks.size(), 1u);
  EXPECT_EQ(record.chunks[0].offset, 0u);
  EXPECT_EQ(record.chunks[0].length, 32u);

  // Whatever follows the script chunk in the body is the game data part, here two bytes.
  record.body.insert(record.body.end(), {9, 9});
  EXPECT_EQ(Script::ScriptChunkOf(record).size(), 32u);
  EXPECT_EQ(Script::GameDataPartOf(record).size(), 2u);
}

TEST(SaveRecord, TheReplayPartCountsPagesAndChoices) {
  bytes_t expected;
  for (std::uint32_t v : {1u, 12u, 2u, 0u, 5u, 0xFFFFFFFFu, 0xFFFFFFFFu}) u32(expected, v);
  const Script::ReplayPart part{12, {{0, 5}, {-1, -1}}};
  EXPECT_EQ(Script::BuildReplayPart(part), expected);
  Script::ReplayPart back;
  ASSERT_TRUE(Script::ParseReplayPart(expected, back));
  EXPECT_EQ(back.pageCount, 12);
  EXPECT_EQ(back.choices, part.choices);
  // An empty part is valid and means no replay. back still holds 12 pages and two choices, so this
  // also checks that they are cleared.
  ASSERT_TRUE(Script::ParseReplayPart({}, back));
  EXPECT_EQ(back.pageCount, 0);
  EXPECT_TRUE(back.choices.empty());
}

TEST(SaveRecord, TextsAreCutWithoutSplittingACharacter) {
  Script::SaveHeader h;
  // A 64-byte field keeps 63 bytes and its NUL.
  Script::SetHeaderText(h.saveName, std::string(70, 'x'));
  EXPECT_EQ(Script::HeaderText(h.saveName), std::string(63, 'x'));
  std::string wide;
  for (int i = 0; i < 35; ++i) wide += "\x82\xA0";  // 35 double-byte characters, 70 bytes
  Script::SetHeaderText(h.saveName, wide);
  // 31 characters take 62 bytes; the 63rd would be a lead byte without its trail byte, so it is
  // dropped.
  EXPECT_EQ(Script::HeaderText(h.saveName).size(), 62u);
  Script::SetHeaderText(h.label, "x" + wide);  // the 31st byte would split a character
  // One single byte and 15 pairs make 31, which exactly fills the 32-byte field before its NUL;
  // the last byte kept is a trail byte.
  EXPECT_EQ(Script::HeaderText(h.label).size(), 31u);
  EXPECT_EQ(static_cast<unsigned char>(h.label[30]), 0xA0);
  // A field without its NUL stops at its end.
  std::memset(h.scriptName, 'z', sizeof h.scriptName);
  EXPECT_EQ(Script::HeaderText(h.scriptName).size(), 32u);
}

TEST(SaveRecord, DamagedImagesAreRefusedNotReadPast) {
  const bytes_t good = Script::BuildSaveImage(sample_record());
  // Overwrites one word of a good image, so each case differs from a valid one in a single place.
  auto with = [&](std::size_t at, std::uint32_t v) {
    bytes_t b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  // Offset 215 holds the replay length, the part starts at 219, and its choice count is 8 bytes
  // further on, at 227.
  const std::size_t replay_at = 212 + 3;
  // The wrapping count is 0x20000000: at 8 bytes a choice that is 0x100000000, which is 0 in 32
  // bits, so a size check done in 32 bits would let it pass.
  const struct {
    const char* name;
    bytes_t image;
  } cases[] = {
      {"empty", {}},
      {"shorter than header and body length", bytes_t(good.begin(), good.begin() + 211)},
      {"body length past the end", with(208, 1000)},
      {"body length of the whole image", with(208, static_cast<std::uint32_t>(good.size()))},
      {"replay length cut off", bytes_t(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(replay_at + 2))},
      {"replay length past the end", with(replay_at, 21)},
      {"replay part shorter than its fields", [&] {
         // The length agrees with the bytes present, but 8 bytes hold only two words and the
         // choice count is missing.
         bytes_t b = with(replay_at, 8);
         b.resize(replay_at + 4 + 8);
         return b;
       }()},
      {"more choices than the part holds", with(replay_at + 4 + 8, 3)},
      {"a choice count that wraps", with(replay_at + 4 + 8, 0x20000000u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::SaveRecord record;
    std::string why;
    EXPECT_FALSE(Script::ParseSaveImage(c.image, record, &why));
    EXPECT_FALSE(why.empty());
    // A refused image must leave no partly read body in the record.
    EXPECT_TRUE(record.body.empty());
  }
  // Before version 2 the bytes after the body are not a replay part.
  bytes_t old = with(4, 1);
  // Two bytes after the body are the same cut that is refused above as "replay length cut off";
  // only the version word at offset 4 makes it acceptable here.
  old.resize(replay_at + 2);
  Script::SaveRecord record;
  EXPECT_TRUE(Script::ParseSaveImage(old, record));
  EXPECT_TRUE(record.replay.empty());
}

TEST(SaveRecord, TheSlotFileIsOnePackedBlock) {
  const bytes_t image = Script::BuildSaveImage(sample_record());
  DWORD size = 0;
  void* packed = CompressZF(-1, image.data(), static_cast<DWORD>(image.size()), &size);
  ASSERT_NE(packed, nullptr);
  // The packed buffer belongs to the caller and is released with LocalFree, so its bytes are
  // copied out first.
  const bytes_t file(static_cast<std::uint8_t*>(packed), static_cast<std::uint8_t*>(packed) + size);
  LocalFree(packed);
  Script::SaveRecord record;
  ASSERT_TRUE(Script::DecodeSaveFile(file, record));
  // Rebuilding the image compares all stored fields at once.
  EXPECT_EQ(Script::BuildSaveImage(record), image);

  bytes_t marker = file;
  marker[0] ^= 0xFF;
  // record still holds the good decode, so these cases check the result and the reason, not the
  // record's contents.
  for (const bytes_t& bad : {bytes_t(file.begin(), file.begin() + 11), marker}) {
    std::string why;
    EXPECT_FALSE(Script::DecodeSaveFile(bad, record, &why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
