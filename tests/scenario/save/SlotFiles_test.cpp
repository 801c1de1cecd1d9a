// Thumbnails with their self-checking block, the page text they show, and the
// slot operations with their work files, retries and restores.
#include "scenario/save/SlotFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/sys_helpers.h"
#include "host/gpu/image/image.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/scenario/save/save_fixture.h"

namespace {

using bytes_t = std::vector<std::uint8_t>;
using save_test::SaveTest;

// A small BMP of one colour.
bytes_t bmp(UINT width = 4, UINT height = 2, D3DCOLOR color = 0xFF336699) {
  host::image::picture_t p;
  p.width = width;
  p.height = height;
  p.bgra.resize(std::size_t{width} * height * 4);
  // The colour is copied as a little-endian word, which gives the B, G, R, A order: 0xFF336699
  // becomes 99 66 33 FF.
  for (std::size_t i = 0; i < p.bgra.size(); i += 4) std::memcpy(&p.bgra[i], &color, 4);
  bytes_t out;
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(host::image::write_bmp(p, out, false));
  return out;
}

// memcpy allows unaligned offsets such as 10 in a BMP header. The caller must make sure that four
// bytes exist at the offset.
std::uint32_t u32_at(const bytes_t& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(Thumbnail, TheBlockCarriesSlotFlagTextAndCrc) {
  // This is the well-known check value of CRC-32. It pins the function down before the test uses
  // it to build the expected block.
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  const bytes_t image = bmp();
  // A BMP keeps its pixel offset at 10 and the size of its info header at 14. The assertion below
  // makes sure that nothing lies between headers and pixels, so the block's place is known.
  const std::uint32_t pixels = u32_at(image, 10);
  ASSERT_EQ(pixels, 14 + u32_at(image, 14));
  bytes_t file;
  ASSERT_TRUE(Script::InsertThumbnailBlock(image, 7, "page", true, file));
  ASSERT_EQ(file.size(), image.size() + 132);
  EXPECT_EQ(u32_at(file, 10), pixels + 132);
  // The header's file size is the file's, with the block and without it.
  ASSERT_EQ(u32_at(image, 2), image.size());
  EXPECT_EQ(u32_at(file, 2), file.size());
  bytes_t block(file.begin() + pixels, file.begin() + pixels + 132);
  // Magic, size, version, slot and flag take 20 bytes and the zero-padded text 108. The CRC covers
  // those 128 bytes, and the stored size of 132 counts the CRC too.
  bytes_t expected = {'V', 'W', 'S', 'S', 132, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 'p', 'a', 'g', 'e'};
  expected.resize(128, 0);
  const std::uint32_t crc = Crc32(expected.data(), 128);
  for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  EXPECT_EQ(block, expected);
  EXPECT_TRUE(std::equal(image.begin() + pixels, image.end(), file.begin() + pixels + 132)) << "the pixels follow";

  Script::ThumbnailBlock found;
  std::size_t at = 0;
  ASSERT_TRUE(Script::FindThumbnailBlock(file, 7, found, &at));
  EXPECT_EQ(at, pixels);
  // Removal has to undo the file size and the pixel offset too, or the bytes would differ from the
  // original image.
  EXPECT_EQ(Script::RemoveThumbnailBlock(file, at), image);
  // The text keeps at most 106 bytes, never half a character.
  std::string long_text = "x";
  for (int i = 0; i < 60; ++i) long_text += "\x82\xA0";
  ASSERT_TRUE(Script::InsertThumbnailBlock(image, 7, long_text, false, file));
  ASSERT_TRUE(Script::FindThumbnailBlock(file, 7, found));
  // One single byte and 52 pairs make 105; the 106th byte would be a lead byte on its own.
  EXPECT_EQ(std::strlen(found.text), 105u);
}

TEST(Thumbnail, DamagedFilesHaveNoThumbnail) {
  bytes_t good;
  ASSERT_TRUE(Script::InsertThumbnailBlock(bmp(), 3, "t", false, good));
  // In a file with a block this offset points behind the block, which therefore starts 132 bytes
  // earlier.
  const std::uint32_t pixels = u32_at(good, 10);
  auto with = [&](std::size_t at, std::uint32_t v) {
    bytes_t b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  // Changes a single bit, the smallest damage a check can meet.
  auto flipped = [&](std::size_t at) {
    bytes_t b = good;
    b[at] ^= 0x01;
    return b;
  };
  const std::size_t block = pixels - 132;
  // Some cases depend on details of the format. Offset 28 is the bit depth, and 8 bits imply a
  // colour table between the headers and the block. Offset 40 of the block lies in the zero
  // padding after the text "t", so nothing but the CRC can notice the change there.
  const struct {
    const char* name;
    bytes_t file;
    int slot;
  } cases[] = {
      {"no bytes beyond the headers", bytes_t(good.begin(), good.begin() + 54), 3},
      {"a block cut off", bytes_t(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(block + 100)), 3},
      {"an info header past the end", with(14, 0x7FFFFFF0u), 3},
      {"a pixel offset that misses the block", with(10, pixels + 4), 3},
      {"a pixel offset past the end", with(10, static_cast<std::uint32_t>(good.size() + 1)), 3},
      {"no pixels after the block", bytes_t(good.begin(), good.begin() + pixels), 3},
      {"a palette that pushes the block out", with(28, 8), 3},
      {"wrong magic", flipped(block), 3},
      {"wrong size", with(block + 4, 133), 3},
      {"wrong version", with(block + 8, 1), 3},
      {"another slot", good, 4},
      {"wrong CRC", flipped(block + 40), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::ThumbnailBlock found;
    EXPECT_FALSE(Script::FindThumbnailBlock(c.file, c.slot, found));
  }
  bytes_t file;
  // Inserting needs the pixels directly behind the headers; an image with a gap there is refused.
  EXPECT_FALSE(Script::InsertThumbnailBlock(with(10, pixels + 8), 3, "t", false, file)) << "pixels off the headers";
}

TEST(Thumbnail, ThePageTextLosesRubyBracketsAndLineBreaks) {
  // The bytes 0x5B and 0x5D are the square brackets, but also valid second bytes of double-byte
  // characters, so the text has to be walked by character. In the last case the literal is split
  // because the letter a is a hex digit and would otherwise become part of the escape.
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"all together", "[voice]{base/reading}\r\nplain", "baseplain"},
      {"a brace group without a reading goes", "a{gone}b", "ab"},
      {"a reading that never closes drops the rest", "a{b/c", "a"},
      {"a lone brace goes alone", "a{b", "ab"},
      {"an open bracket drops the rest", "a[b", "a"},
      {"double-byte characters are whole", "\x82\x5B{\x8A\xBF/\x82\xA9}\x83\x5D", "\x82\x5B\x8A\xBF\x83\x5D"},
      {"a trail byte is no bracket", "\x81\x5B" "a", "\x81\x5B" "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Script::CleanThumbnailText(c.text), c.shown);
  }
}

// Two numberings meet in these tests: the Script functions take a slot, while exists, bytes and
// put take the number in the file name, which is one higher. Slot 7 is therefore file 8.
class SlotFiles : public SaveTest {
 protected:
  // A save in the slot with a thumbnail of its own number.
  void slot_with_thumbnail(int slot, const char* name, const char* text) {
    // The save is written first and the picture added after it, straight to the slot's path, so
    // these tests need no texture or device.
    ASSERT_EQ(save_to(slot, name), Script::kSaveDone);
    ASSERT_TRUE(Script::WriteThumbnailFile(Script::SaveSlotPath(slot, L".bmp"), slot, text, bmp(), false));
  }
  // Work files carry the number 112, one past the 111 of slot 110, so they cannot collide with a
  // slot's own files.
  bool no_work_files() const {
    for (const char* e : {".body.bak", ".snap.bak", ".snap.wrk", ".a.body.bak", ".b.body.bak", ".a.snap.bak",
                          ".b.snap.bak", ".a.snap.wrk", ".b.snap.wrk"})
      if (exists(112, e)) return false;
    return true;
  }
  // Takes a file number and returns the slot stored in its thumbnail. The finder accepts only a
  // block of the slot it is asked for, so each slot is tried in turn; -1 means that none matched.
  int thumbnail_slot(int number) {
    const std::string b = bytes(number, ".bmp");
    Script::ThumbnailBlock block;
    for (int slot = 0; slot < 111; ++slot)
      if (Script::FindThumbnailBlock(bytes_t(b.begin(), b.end()), slot, block)) return slot;
    return -1;
  }
};

TEST_F(SlotFiles, CopyingASlotRetagsItsThumbnail) {
  slot_with_thumbnail(3, "three", "page three");
  const std::string source = bytes(4), picture = bytes(4, ".bmp");
  // The destination comes first: this copies slot 3 to slot 7, that is file 4 to file 8.
  ASSERT_TRUE(Script::CopySlot(7, 3));
  EXPECT_EQ(bytes(8), source);
  EXPECT_EQ(thumbnail_slot(8), 7);
  const std::string copied = bytes(8, ".bmp");
  ASSERT_EQ(copied.size(), picture.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < copied.size(); ++i) differing += copied[i] != picture[i];
  // Going from 3 to 7 changes one byte of the slot number, and the CRC has four. It is an upper
  // bound because a CRC byte may happen to stay the same.
  EXPECT_LE(differing, 5u) << "only the slot number and the CRC change";
  EXPECT_EQ(bytes(4), source);
  EXPECT_EQ(bytes(4, ".bmp"), picture) << "the source stays";
  EXPECT_EQ(slot_name(7), "three");
  EXPECT_TRUE(no_work_files());

  // A source without a thumbnail leaves the destination without one.
  ASSERT_EQ(save_to(1, "one"), Script::kSaveDone);
  // Slot 7 still has the picture from the first copy. If it stayed, the slot would show page three
  // beside the save "one".
  ASSERT_TRUE(Script::CopySlot(7, 1));
  EXPECT_FALSE(exists(8, ".bmp"));
  EXPECT_TRUE(no_work_files());

  EXPECT_FALSE(Script::CopySlot(7, 50)) << "an empty source";
  EXPECT_FALSE(Script::CopySlot(100, 3)) << "an automatic destination";
  // Copying a slot onto itself counts as success.
  EXPECT_TRUE(Script::CopySlot(3, 3));
}

TEST_F(SlotFiles, SwappingWithAnEmptySlotMovesTheSave) {
  slot_with_thumbnail(2, "two", "page two");
  const std::string save = bytes(3);
  // Only slot 2 is filled, so the swap has to leave nothing under file 3 and move both files to
  // file 10, with the picture's tag changed from 2 to 9.
  ASSERT_TRUE(Script::SwapSlots(2, 9));
  EXPECT_FALSE(exists(3));
  EXPECT_FALSE(exists(3, ".bmp"));
  EXPECT_EQ(bytes(10), save);
  EXPECT_EQ(thumbnail_slot(10), 9);
  EXPECT_FALSE(Script::GetSaveSlotInfo(2).valid);
  EXPECT_EQ(slot_name(9), "two");
  EXPECT_TRUE(no_work_files());
  // The swap above emptied slot 2, and slot 3 was never filled.
  EXPECT_FALSE(Script::SwapSlots(2, 3)) << "two empty slots";
}

TEST_F(SlotFiles, AFailedCopyPutsTheDestinationBack) {
  slot_with_thumbnail(3, "three", "3");
  slot_with_thumbnail(7, "seven", "7");
  const std::string save = bytes(8), picture = bytes(8, ".bmp");
  const auto disk = faulty_disk();
  // The copy over the destination's slot file fails for good.
  disk->copy_error = [](const std::wstring& to, const std::wstring& from) -> DWORD {
    // Both names are tested so that only the copy from slot 3's file to slot 7's fails. Putting
    // the backup back also writes save008.dat, but from another file, and must still succeed.
    return to.find(L"save008.dat") != std::wstring::npos && from.find(L"save004.dat") != std::wstring::npos
               ? ERROR_ACCESS_DENIED
               : 0;
  };
  EXPECT_FALSE(Script::CopySlot(7, 3));
  // The save, its picture and the directory entry must all be back as before; a slot with the save
  // of one and the picture of another would be wrong.
  EXPECT_EQ(bytes(8), save);
  EXPECT_EQ(bytes(8, ".bmp"), picture);
  EXPECT_EQ(slot_name(7), "seven");
  EXPECT_TRUE(no_work_files());
}

TEST_F(SlotFiles, AFailureWhileBackingUpLeavesTheDestinationAlone) {
  slot_with_thumbnail(3, "three", "3");
  slot_with_thumbnail(7, "seven", "7");
  // The bytes are kept to show that the stale text put into the backup files below never reaches
  // the slot.
  const std::string save = bytes(8);
  // Backups a crash left behind must not come back over the slot.
  put(112, "stale backup", ".body.bak");
  put(112, "stale picture", ".snap.bak");
  const auto disk = faulty_disk();
  disk->copy_error = [](const std::wstring& to, const std::wstring&) -> DWORD {
    // The picture's backup cannot be made, so the stale one must not be taken for a backup of this
    // copy.
    return to.find(L".snap.bak") != std::wstring::npos ? ERROR_ACCESS_DENIED : 0;
  };
  EXPECT_FALSE(Script::CopySlot(7, 3));
  EXPECT_EQ(bytes(8), save);
  EXPECT_TRUE(exists(8, ".bmp"));
  EXPECT_EQ(thumbnail_slot(8), 7);
}

TEST_F(SlotFiles, ADeleteWaitsOutAFileHeldForAMoment) {
  ASSERT_EQ(save_to(4, "four"), Script::kSaveDone);
  const auto disk = faulty_disk();
  // Another program holds the file for 200 ms.
  disk->delete_error = [&](const std::wstring& path) -> DWORD {
    // The file counts as held until the disk's recorded waits add up to 200 ms, so the retries
    // themselves release it.
    return path.find(L"save005.dat") != std::wstring::npos && disk->waited_ms < 200 ? ERROR_SHARING_VIOLATION : 0;
  };
  EXPECT_TRUE(Script::DeleteSlot(4));
  EXPECT_EQ(disk->waited_ms, 200u);
  EXPECT_FALSE(exists(5));
  EXPECT_FALSE(Script::GetSaveSlotInfo(4).valid);

  // Held for longer than the retries last, the slot stays.
  ASSERT_EQ(save_to(4, "four"), Script::kSaveDone);
  // The counter adds up over calls, so it is reset before each measurement.
  disk->waited_ms = 0;
  disk->delete_error = [](const std::wstring&) -> DWORD { return ERROR_LOCK_VIOLATION; };
  // When the retries run out after 500 ms in total, the last error comes back to the caller. Lock
  // violations are retried like the sharing violations above.
  EXPECT_EQ(Script::RobustDeleteFile(Script::SaveSlotPath(4)), ERROR_LOCK_VIOLATION);
  EXPECT_EQ(disk->waited_ms, 500u);
  EXPECT_FALSE(Script::DeleteSlot(4));
  EXPECT_TRUE(exists(5));
  // The file could not be deleted, so the slot must still be listed as valid.
  EXPECT_TRUE(Script::GetSaveSlotInfo(4).valid);
  // Other errors are not retried.
  disk->waited_ms = 0;
  disk->delete_error = [](const std::wstring&) -> DWORD { return ERROR_ACCESS_DENIED; };
  EXPECT_EQ(Script::RobustDeleteFile(Script::SaveSlotPath(4)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(disk->waited_ms, 0u);
  // The disk still answers every delete with access denied, so this different error shows that an
  // empty path is turned away before it gets there.
  EXPECT_EQ(Script::RobustDeleteFile(L""), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(Script::DeleteSlot(100));
}

TEST_F(SlotFiles, ARetagOfAnotherSlotsThumbnailDeletesIt) {
  slot_with_thumbnail(3, "three", "3");
  const std::wstring path = Script::SaveSlotPath(3, L".bmp");
  // The file is tagged 3 while the last argument expects 4. The picture does not belong to the
  // slot being moved, so it is deleted, and that counts as success.
  EXPECT_TRUE(Script::RetagThumbnail(path, 5, 4));
  EXPECT_FALSE(exists(4, ".bmp"));
  // The call above removed the file, and a missing thumbnail is no failure.
  EXPECT_TRUE(Script::RetagThumbnail(path, 5, 3)) << "nothing to do";
  EXPECT_FALSE(Script::RetagThumbnail(L"", 5, 3));
}

// Thumbnails made from and into textures, on the null device.
class ThumbnailTextures : public SlotFiles {
 protected:
  void SetUp() override {
    SlotFiles::SetUp();
    app_ = d3d_test::StartNullDevice();
    // A fatal failure in SetUp skips the test body, but TearDown still runs, which is why it
    // checks the global pointer before using it.
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    if (g_D3DApplication) g_D3DApplication->Destroy();
    // Cleared so that no later test finds a pointer to the destroyed application.
    g_D3DApplication = nullptr;
    SlotFiles::TearDown();
  }
  D3DApplication* app_ = nullptr;
};

TEST_F(ThumbnailTextures, ASnapshotWrittenAndReadBack) {
  D3DTexture* made = nullptr;
  ASSERT_EQ(D3DTexture::CreateNew(&made, 32, 32, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), S_OK);
  const auto snapshot = com_ptr<D3DTexture>::attach(made);
  ASSERT_EQ(Script::SaveSlotThumbnail(6, snapshot, "[v]{base/read}text", true), 0);
  EXPECT_EQ(thumbnail_slot(7), 6);

  com_ptr<D3DTexture> texture;
  bool flag = false;
  std::string text;
  ASSERT_EQ(Script::LoadSlotThumbnail(6, texture, flag, text), 0);
  ASSERT_TRUE(texture);
  EXPECT_TRUE(flag);
  // The markup is gone by the time the text is read back: the bracket part and the reading are
  // dropped, and the base stays.
  EXPECT_EQ(text, "basetext");
  EXPECT_EQ(texture->imageWidth, 32u);
  // The snapshot is 32 by 32, and 32 * 9 / 16 = 18 rows are kept.
  EXPECT_EQ(texture->imageHeight, 18u) << "the 16:9 part";

  // Another slot's picture under this slot's name is no thumbnail.
  put(8, bytes(7, ".bmp"), ".bmp");
  // File 8 belongs to slot 7 but carries tag 6. texture and text still hold the results of the
  // load above, so the checks also show that a failed load clears them.
  EXPECT_EQ(Script::LoadSlotThumbnail(7, texture, flag, text), 1);
  EXPECT_FALSE(texture);
  EXPECT_TRUE(text.empty());
  // Without a texture the old thumbnail goes.
  EXPECT_EQ(Script::SaveSlotThumbnail(6, nullptr, "x", false), 2);
  // The call reports 2, not 0, and still removes the old picture, which would no longer match the
  // slot.
  EXPECT_FALSE(exists(7, ".bmp"));
  EXPECT_TRUE(Script::DeleteSlotThumbnail(6)) << "already gone";
}

}  // namespace
