// Reading sprite-animation files: the eight magics and their layouts, group
// lists and part records, the compiled programs of animation texts, and the
// files that must be refused.
#include "scenario/sprites/SpriteData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/sprite_files.h"

namespace {

using test_support::sprite_file_t;

// Feeds the made-up file's bytes straight to Parse, so no file is opened here, and a refusal comes
// back as null. The byte string ends with the call, so callers can look only at what the
// SpriteData holds itself.
std::unique_ptr<SpriteData> Parsed(const sprite_file_t& file) {
  auto data = std::make_unique<SpriteData>();
  data->path = "sprite\\test.spr";
  const std::string bytes = file.bytes();
  if (!data->Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) return nullptr;
  return data;
}

// The program words of the first animation, after its length word and name.
std::vector<std::uint16_t> Program(const SpriteData& d, int index = 0) {
  const SpriteAnimation& a = d.animations[static_cast<std::size_t>(index)];
  // The record's first word is its length in bytes, hence the halving. A record at word 0 with
  // length 14 and its program at word 3 gives words 3 to 6; without this end the next animation's
  // record would be taken in too.
  const std::size_t end = a.block + d.block[a.block] / 2;
  return {d.block.begin() + a.program, d.block.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Splits each float into two words, low half first, as a spatial move lies in the program: 1.5f is
// 0x3FC00000 and gives 0x0000, 0x3FC0.
std::vector<std::uint16_t> FloatWords(std::initializer_list<float> values) {
  std::vector<std::uint16_t> out;
  for (float f : values) {
    std::uint32_t bits;
    // Copies the bit pattern; a cast of the value would turn 1.5 into 1.
    std::memcpy(&bits, &f, 4);
    out.push_back(static_cast<std::uint16_t>(bits & 0xFFFF));
    out.push_back(static_cast<std::uint16_t>(bits >> 16));
  }
  return out;
}

// The file has eight frames, but a text may list higher ones: Parse is expected to accept them, as
// the case of frame 65279 shows.
sprite_file_t OneAnimation(const std::string& magic, const std::string& text) {
  return test_support::simple_sprite(magic, 8, 16, 16, {{"walk", text}});
}

// The digit alone does not decide what loads: 0 is good as SPX0 but not as SPA0, and 2 as SPA2 but
// not as SPX2.
TEST(SpriteFile, EveryMagicLoadsWithItsFamilyAndOthersAreRefused) {
  struct Case {
    const char* magic;
    bool loads;
    bool spatial;
  };
  const Case cases[] = {
      {"SPA2", true, false}, {"SPA3", true, false}, {"SPA4", true, false}, {"SPA5", true, false},
      {"SPX0", true, true},  {"SPX3", true, true},  {"SPX4", true, true},  {"SPX5", true, true},
      {"SPA1", false, false}, {"SPA0", false, false}, {"SPX1", false, true}, {"SPX2", false, true},
      {"SPA6", false, false}, {"SPB4", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magic);
    sprite_file_t f = OneAnimation(c.magic, "p1-2");
    f.groups = {{7, 8}};
    auto d = Parsed(f);
    // Compared before the null check, so a magic that loads when it must not fails here just like
    // one that is wrongly refused.
    ASSERT_EQ(c.loads, d != nullptr);
    // A refused file leaves nothing to compare, so the spatial value in its row is not read.
    if (!d) continue;
    EXPECT_EQ(c.spatial, d->spatial);
    EXPECT_EQ(8, d->cellCount);
    EXPECT_EQ(1, d->animationCount);
    // The entry must exist even when the file has no group section, or the index 0 below would be
    // out of range.
    ASSERT_EQ(1u, d->groups.size());
    // Versions 2 and "SPX0" carry no group section: the list is empty.
    const bool listed = c.magic[3] != '2' && c.magic[3] != '0';
    EXPECT_EQ(listed ? std::vector<std::int32_t>({7, 8}) : std::vector<std::int32_t>{}, d->groups[0]);
    // Both families give the same words here because the text has no move; moves are where their
    // programs differ.
    EXPECT_EQ(std::vector<std::uint16_t>({kSpriteList, 1, 2, kSpriteListEnd, kSpriteEnd}), Program(*d));
  }
}

// Reading a group stops at the first 0x7FFF7FFF: a value after the mark is dropped, as the 5 of
// the first group, and a value before it is kept. A group without the mark keeps both values.
TEST(SpriteFile, VersionThreeGroupsEndAtTheEmptyMark) {
  sprite_file_t f = OneAnimation("SPA3", "p1");
  f.groups = {{0x7FFF7FFF, 5}, {5, 0x7FFF7FFF}, {1, 2}};
  auto d = Parsed(f);
  ASSERT_TRUE(d);
  EXPECT_EQ(std::vector<std::int32_t>{}, d->groups[0]);
  EXPECT_EQ(std::vector<std::int32_t>{5}, d->groups[1]);
  EXPECT_EQ(std::vector<std::int32_t>({1, 2}), d->groups[2]);
}

TEST(SpriteFile, CellsAndPartRecordsOfVersionFive) {
  sprite_file_t f = OneAnimation("SPA5", "p1");
  // The file starts with one cell per frame, so index 2 lies just after frame 2's own cell and
  // makes this one the second of that frame. The later cells move up by one.
  f.cells.insert(f.cells.begin() + 2, {0, 2, 16, 0, 8, 4, -4, -2});
  // A record names a frame and a cell counted from 0 within it, then pitch, yaw, roll, the two
  // scales and the extra value. The nines in the other two would show up in any cell they wrongly
  // reached.
  f.parts = {{2, 1, 0.5f, 0.25f, 0.125f, 2.0f, 3.0f, 7.0f},  // the second cell of frame 2
             {3, 1, 9, 9, 9, 9, 9, 9},                      // the cell after frame 3's first is frame 4's
             {9, 0, 9, 9, 9, 9, 9, 9}};                     // no frame 9
  auto d = Parsed(f);
  ASSERT_TRUE(d);
  ASSERT_EQ(9u, d->cells.size());
  // Catches a record applied to a neighbour: frame 3 has one cell, so taking its "second" without
  // checking the frame would put 9 into the cell of frame 4.
  for (const SpriteCell& other : d->cells)
    if (&other != &d->cells[2]) {
      EXPECT_FLOAT_EQ(0.0f, other.pitch);
    }
  const SpriteCell& c = d->cells[2];
  EXPECT_EQ(2, c.frame);
  EXPECT_EQ(16, c.left);
  // The file gives a left edge and a width, the cell holds edges: 16 + 8 = 24, and below 0 + 4 =
  // 4.
  EXPECT_EQ(24, c.right);
  EXPECT_EQ(4, c.bottom);
  EXPECT_EQ(-4, c.offsetX);
  EXPECT_EQ(-2, c.offsetY);
  EXPECT_FLOAT_EQ(0.5f, c.pitch);
  EXPECT_FLOAT_EQ(0.25f, c.yaw);
  EXPECT_FLOAT_EQ(0.125f, c.roll);
  EXPECT_FLOAT_EQ(2.0f, c.scaleX);
  EXPECT_FLOAT_EQ(3.0f, c.scaleY);
  EXPECT_FLOAT_EQ(7.0f, c.extra);
  // Without a part record the angles stay 0 and the scales and the extra value 1.
  const SpriteCell& untouched = d->cells[1];  // the first cell of frame 2
  EXPECT_FLOAT_EQ(0.0f, untouched.pitch);
  EXPECT_FLOAT_EQ(1.0f, untouched.scaleX);
  EXPECT_FLOAT_EQ(1.0f, untouched.extra);
  // The range runs over indexes into the cell list, in file order, with last one past the end.
  const auto [first, last] = d->FrameCells(2);
  ASSERT_EQ(2, last - first);
  EXPECT_EQ(1u, first[0]);
  EXPECT_EQ(2u, first[1]);
}

TEST(SpriteFile, AnimationTextsCompileToProgramWords) {
  constexpr std::uint16_t L = kSpriteList, E = kSpriteListEnd, T = kSpriteTime, M = kSpriteMove,
                          X = kSpriteLetter, Z = kSpriteEnd;
  struct Case {
    const char* magic;
    const char* text;
    // The program alone; Program() has already cut off the length word and the name.
    std::vector<std::uint16_t> words;
    // Counts listed frames even when their words are gone: "p1-3n" leaves only the end word but
    // still 3 frames and 60 ms.
    std::int32_t frames;
    // Each frame adds the length in force where it is listed, 20 ms until an "s" changes it: "P1-2
    // S30 p3" gives 2 * 20 + 30 = 70.
    std::int32_t totalMs;
  };
  // Values are cut to 16 bits: a time of 70000 becomes 4464, and a move of -3 becomes 0xFFFD. A
  // range without a start begins at 1, and one that runs downwards keeps just its first frame, so
  // "p3-1" lists 3. Of 2.7 the whole part counts.
  const Case cases[] = {
      {"SPA4", "p1-4", {L, 1, 2, 3, 4, E, Z}, 4, 80},
      {"SPA4", "p-3", {L, 1, 2, 3, E, Z}, 3, 60},
      // Without a sound device the cue leaves no word.
      {"SPA4", "p1,3a(se01)5", {L, 1, 3, X, 0, 5, E, Z}, 3, 60},
      {"SPA4", "s50p1-4m8,0", {T, 50, L, 1, 2, 3, 4, E, M, 8, 0, Z}, 4, 200},
      {"SPA4", "p1-4m8,0p5-8", {L, 1, 2, 3, 4, E, M, 8, 0, L, 5, 6, 7, 8, E, Z}, 8, 160},
      {"SPA4", "p1-4m8,0p5-8m0,0", {L, 1, 2, 3, 4, E, M, 8, 0, L, 5, 6, 7, 8, E, M, 0, 0, Z}, 8, 160},
      {"SPA4", "p1-3m10,0", {L, 1, 2, 3, E, M, 10, 0, Z}, 3, 60},
      {"SPA4", "p1-3n", {Z}, 3, 60},
      {"SPA4", "P1-2\r\nS30 p3", {L, 1, 2, E, T, 30, L, 3, E, Z}, 3, 70},
      {"SPA4", "p3-1p2--1", {L, 3, E, L, 2, E, Z}, 2, 40},
      {"SPA4", "p1 , 2.7 b", {L, 1, 2, X, 1, E, Z}, 2, 40},
      {"SPA4", "m5,5p1", {L, 1, E, Z}, 1, 20},                   // no list before the move
      {"SPA4", "pm5,5p1", {L, E, L, 1, E, Z}, 1, 20},            // a list without frames
      {"SPA4", "p1s20m5,5", {L, 1, E, T, 20, Z}, 1, 20},         // the move does not follow the list
      {"SPA4", "s 50p1", {Z}, 0, 0},                             // the digits after the blank end the text
      {"SPA4", "p1m-3,-70000", {L, 1, E, M, 0xFFFD, static_cast<std::uint16_t>(-70000), Z}, 1, 20},
      {"SPA4", "s70000p1", {T, static_cast<std::uint16_t>(70000), L, 1, E, Z}, 1, 70000 & 0xFFFF},
      {"SPA4", "p65279,65280", {L, 65279, E, Z}, 1, 20},          // higher numbers are program words
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = Parsed(OneAnimation(c.magic, c.text));
    ASSERT_TRUE(d);
    EXPECT_EQ(c.words, Program(*d));
    EXPECT_EQ(c.frames, d->animations[0].frameCount);
    EXPECT_EQ(c.totalMs, d->animations[0].totalMs);
  }

  // Spatial moves take three reals.
  for (const char* magic : {"SPX0", "SPX4"}) {
    SCOPED_TRACE(magic);
    // A blank separates the reals as well as a comma does. The move takes six words after its
    // mark, two for each real.
    auto d = Parsed(OneAnimation(magic, "p1-2m1.5,2 -3"));
    ASSERT_TRUE(d);
    std::vector<std::uint16_t> expected = {L, 1, 2, E, M};
    for (std::uint16_t w : FloatWords({1.5f, 2.0f, -3.0f})) expected.push_back(w);
    expected.push_back(Z);
    EXPECT_EQ(expected, Program(*d));
  }
}

TEST(SpriteFile, TheBlockHoldsLengthsAndPaddedNames) {
  auto d = Parsed(test_support::simple_sprite("SPA4", 2, 8, 8, {{"ab", "p1"}, {"abc", "p2"}}));
  ASSERT_TRUE(d);
  // "ab" + NUL pads to four bytes, "abc" + NUL is four bytes: both two words.
  const std::vector<std::uint16_t> expected = {
      14, 'a' | ('b' << 8), 0, kSpriteList, 1, kSpriteListEnd, kSpriteEnd,
      14, 'a' | ('b' << 8), 'c', kSpriteList, 2, kSpriteListEnd, kSpriteEnd};
  // Each length is 14 because it counts itself: 1 length word, 2 name words and 4 program words
  // make 7 words of 2 bytes. Names are packed two characters to a word, the first in the low byte.
  EXPECT_EQ(expected, d->block);
  EXPECT_EQ(0u, d->animations[0].block);
  EXPECT_EQ(3u, d->animations[0].program);
  // The second record starts where the first one's length ends, at 0 + 14 / 2.
  EXPECT_EQ(7u, d->animations[1].block);
}

TEST(SpriteFile, LookUpIgnoresCaseAndTheFirstOfEqualNamesWins) {
  // "RUN" and "run" are equal to the look-up, so index 2 cannot be reached by name.
  auto d = Parsed(test_support::simple_sprite("SPA4", 2, 8, 8, {{"RUN", "p1"}, {"Walk", "p2"}, {"run", "p2"}}));
  ASSERT_TRUE(d);
  EXPECT_EQ(0, d->FindAnimation("run"));
  EXPECT_EQ(0, d->FindAnimation("Run"));
  EXPECT_EQ(1, d->FindAnimation("WALK"));
  EXPECT_EQ(-1, d->FindAnimation("jump"));
}

TEST(SpriteFile, MalformedFilesAreRefusedWithALoggedLine) {
  const std::string good = OneAnimation("SPA4", "p1").bytes();
  // Overwrites bytes in place and keeps the file's size, so a refusal comes from the changed value
  // and not from a cut.
  auto patched = [&good](std::size_t at, std::string bytes) {
    std::string out = good;
    out.replace(at, bytes.size(), bytes);
    return out;
  };
  std::string many_textures = OneAnimation("SPA2", "p1").bytes();
  many_textures[4] = 1;  // 257 textures claimed
  many_textures[5] = 1;
  sprite_file_t v5 = OneAnimation("SPA5", "p1");
  v5.parts = {{1, 0, 0, 0, 0, 1, 1, 1}};
  const std::string v5_bytes = v5.bytes();
  std::string v5_bad_parts = v5_bytes;
  // The length 4 is needed: built from the literal alone, the string would stop at the first zero
  // byte and shrink the file by two. The offset reads 0xFFF0, low byte first.
  v5_bad_parts.replace(28, 4, std::string("\xF0\xFF\x00\x00", 4));  // the part records beyond the file
  std::string v5_bad_count = v5_bytes;
  // Two bytes of the offset are enough for a file this small. The casts keep a byte of 0x80 or
  // more from turning negative where char is signed.
  const std::uint32_t parts_at = static_cast<std::uint8_t>(v5_bytes[28]) | (static_cast<std::uint8_t>(v5_bytes[29]) << 8);
  v5_bad_count[parts_at + 3] = 0x10;  // 0x10000000 records
  sprite_file_t counted = OneAnimation("SPA4", "p1");
  counted.groups = {{1}};
  std::string bad_group = counted.bytes();
  // The top byte of the list's count. In 32 bits, 0x40000001 values of four bytes wrap round to a
  // size of 4, which would seem to fit the file.
  bad_group[12 + 256 + 3] = 0x40;  // the list claims 0x40000001 values
  // Forty ranges over frames the program never lists would each walk two
  // billion numbers: refused from their ends.
  std::string long_ranges = "p";
  // Frames from 70000 up leave no word in the program, so a limit on the words written so far
  // would not stop these loops.
  for (int k = 0; k < 40; ++k) long_ranges += "70000-2147483647,";
  auto named_texture = [](const std::string& name) {
    sprite_file_t file = OneAnimation("SPA4", "p1");
    file.textures[0].name = name;
    return file.bytes();
  };

  struct Case {
    const char* name;
    std::string bytes;
    // A part of the expected message, so that a file refused for some other reason does not pass.
    const char* logged;
  };
  // The 64 KB limit goes with the 16-bit length word, which counts bytes: "p1-40000" would need
  // over 80000. Texture names are judged with either slash, and by depth along the way:
  // "sub\..\..\x.png" goes down one folder, then up two.
  const std::vector<Case> cases = {
      {"empty", "", "shorter than a sprite header"},
      {"header cut", good.substr(0, 11), "shorter than a sprite header"},
      {"negative count", patched(6, "\xFF\xFF"), "negative count"},
      {"257 textures", many_textures, "more than 256 textures"},
      {"textures cut", good.substr(0, 200), "textures outside the file"},
      {"cells cut", good.substr(0, 12 + 256 + 4 + 40), "cells outside the file"},
      {"group count too large", bad_group, "group list outside the file"},
      {"animations cut", good.substr(0, good.size() - 10), "outside the file"},
      {"text beyond the file", patched(good.size() - 2 - 4, "\xFF\xFF"), "animation text outside the file"},
      {"part records beyond the file", v5_bad_parts, "part records outside the file"},
      {"part count beyond the file", v5_bad_count, "part records outside the file"},
      {"section table cut", v5_bytes.substr(0, 20), "section table outside the file"},
      {"sound cue not closed", OneAnimation("SPA4", "p1(se01").bytes(), "closing parenthesis"},
      {"sound cue of 64 bytes", OneAnimation("SPA4", "p1(" + std::string(64, 'a') + ")").bytes(),
       "closing parenthesis"},
      {"programs above 64 KB", OneAnimation("SPA4", "p1-40000").bytes(), "above 64 KB"},
      {"a huge range", OneAnimation("SPA4", "p-2000000000").bytes(), "above 64 KB"},
      {"forty ranges of reserved frames", OneAnimation("SPA4", long_ranges).bytes(), "above 64 KB"},
      {"a texture that climbs out", named_texture("../../../outside.png"),
       "texture name \"../../../outside.png\" leaves the data folder"},
      {"a texture that climbs out later", named_texture("sub\\..\\..\\x.png"), "leaves the data folder"},
      {"a texture at the root", named_texture("/tmp/x.png"), "leaves the data folder"},
      {"a texture on a drive", named_texture("C:\\x.png"), "leaves the data folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so a line logged by an earlier one cannot satisfy the checks.
    test_support::log_capture_t log;
    SpriteData d;
    // Set before Parse, because the logged line must name the file.
    d.path = "sprite\\bad.spr";
    EXPECT_FALSE(d.Parse(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()));
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("sprite\\bad.spr")) << log.text();
  }

  // A texture in a folder below the sprite file's is read.
  sprite_file_t below = OneAnimation("SPA4", "p1");
  below.textures[0].name = "sub\\pic.png";
  // No such picture is made here: Parse judges the name and leaves loading the texture to others.
  EXPECT_TRUE(Parsed(below));

  // A cue of 63 bytes is still read (and, with no sound device, left out).
  auto d = Parsed(OneAnimation("SPA4", "p1(" + std::string(63, 'a') + ")2"));
  // The 2 after the cue must still join the same list, which shows that the cue was read to its
  // closing parenthesis.
  ASSERT_TRUE(d);
  EXPECT_EQ(std::vector<std::uint16_t>({kSpriteList, 1, 2, kSpriteListEnd, kSpriteEnd}), Program(*d));
}

}  // namespace
