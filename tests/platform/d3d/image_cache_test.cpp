/*
 * Exercises the picture cache through its request, hit, entry and byte counters and through the
 * bytes it hands out. The fixture tests write small pictures, fetch them by name and compare the
 * counters after each stage. They all work on one shared instance, so its entries and its limit
 * must be put back between tests. The last two tests need no pictures: one checks the limit
 * computed from given memory sizes, the other the nesting of suspend guards.
 */
#include "platform/d3d/image_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/gpu/image/image.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"

namespace {

class ImageCacheTest : public ::testing::Test {
 protected:
  // The limit lives in the shared instance and outlasts a test. One test lowers it to half a
  // picture, which would make later tests evict early if it stayed.
  void SetUp() override { previousLimit_ = cache_.Limit(); }
  void TearDown() override { cache_.SetLimit(previousLimit_); }

  d3d_test::PictureFiles pictures_;  // empties the cache before and after
  ImageCache& cache_ = ImageCache::Instance();
  DWORD previousLimit_ = 0;
};

TEST_F(ImageCacheTest, SecondFetchInAnyCaseIsAHitOnOneEntry) {
  const std::string path = "Pic.png";
  pictures_.Png(path, 3, 2, 0x80FF0000);
  ImageBytes first = cache_.Fetch(path.c_str());
  std::string upper = path;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  ImageBytes second = cache_.Fetch(upper.c_str());
  EXPECT_EQ(2u, cache_.Requests());
  EXPECT_EQ(1u, cache_.Hits());
  EXPECT_EQ(1u, cache_.EntryCount());
  // Equal pointers show that the hit returns the stored block, not a second decoding.
  EXPECT_EQ(first.data, second.data);
  // Kept decoded, with its alpha.
  host::image::picture_t p;
  std::string why;
  ASSERT_TRUE(host::image::decode(second.data, second.size, p, &why)) << why;
  EXPECT_EQ(host::image::file_kind_t::bmp, host::image::sniff(second.data, second.size));
  EXPECT_EQ(0x80FF0000u, p.texel(2, 1));
  EXPECT_EQ(cache_.BytesInUse(), second.size);

  cache_.Clear();
  EXPECT_EQ(0u, cache_.Requests());
  EXPECT_EQ(0u, cache_.Hits());
  EXPECT_EQ(0u, cache_.BytesInUse());
  EXPECT_EQ(0u, cache_.EntryCount());
}

TEST_F(ImageCacheTest, UncachedMissingAndUndecodableFetches) {
  const std::string path = "raw.png";
  pictures_.Png(path, 2, 2, 0xFF00FF00);
  // Two rounds, because a fetch that wrongly stored its result would only show as a hit on the
  // second.
  for (int i = 0; i < 2; ++i) {
    ImageBytes raw = cache_.FetchImage(path.c_str(), false);
    ASSERT_NE(nullptr, raw.data);
    EXPECT_EQ(host::image::file_kind_t::png, host::image::sniff(raw.data, raw.size));
  }
  EXPECT_EQ(0u, cache_.Requests());

  test_support::log_capture_t log;
  ImageBytes missing = cache_.Fetch("none.png");
  EXPECT_EQ(nullptr, missing.data);
  EXPECT_EQ(0u, missing.size);
  EXPECT_EQ(0u, cache_.EntryCount());

  pictures_.Raw("text.png", "not a picture");
  ImageBytes text = cache_.Fetch("text.png");
  ASSERT_EQ(13u, text.size);
  EXPECT_EQ(0, std::memcmp(text.data, "not a picture", 13));
  EXPECT_EQ(0u, cache_.EntryCount());
  // The undecoded bytes go on to the loader, which says why; the cache does not say it again.
  EXPECT_EQ(std::string::npos, log.text().find("ImageCache::Decode"));
}

TEST_F(ImageCacheTest, LeastRecentlyUsedEntryMakesRoomAndHeldBytesSurvive) {
  const std::string a = "a.png";
  pictures_.Png(a, 4, 4, 0xFF0000FF);
  const std::string b = "b.png";
  pictures_.Png(b, 4, 4, 0xFF00FF00);
  const std::string c = "c.png";
  pictures_.Png(c, 4, 4, 0xFFFF0000);
  ImageBytes held = cache_.Fetch(a.c_str());
  // All three pictures are 4x4 and take the same space decoded, so a limit of twice this size
  // holds exactly two of them.
  const DWORD one = held.size;
  cache_.SetLimit(one * 2);
  cache_.Fetch(b.c_str());
  cache_.Fetch(a.c_str());  // a is now the more recent
  cache_.Fetch(c.c_str());  // b goes
  EXPECT_EQ(2u, cache_.EntryCount());
  EXPECT_EQ(one * 2, cache_.BytesInUse());
  cache_.Fetch(a.c_str());
  // The hits are the two later fetches of a. Had a been evicted in place of b, the last fetch
  // would miss and leave the count at 1.
  EXPECT_EQ(2u, cache_.Hits());

  // A picture larger than the limit empties the cache and is kept anyway;
  // the bytes a caller still holds stay readable.
  cache_.SetLimit(one / 2);
  cache_.Fetch(b.c_str());
  EXPECT_EQ(1u, cache_.EntryCount());
  host::image::picture_t p;
  ASSERT_TRUE(host::image::decode(held.data, held.size, p, nullptr));
  EXPECT_EQ(0xFF0000FFu, p.texel(3, 3));
}

// The sizes are passed in, so the result does not depend on the machine running the test. With the
// large address space, an eighth of 8 GB is 1 GB, which is cut to 512 MB; an eighth of 512 MB is
// 64 MB, which is raised to 128 MB.
TEST(ImageCache, LimitFollowsTheMachinesMemory) {
  const struct {
    std::uint64_t virt, phys;
    DWORD limit;
  } cases[] = {
      {0x7FFE0000ull, 8ull << 30, 0x10000000},   // 2 GB address space
      {0x7FFFFFFE0000ull, 8ull << 30, 0x20000000},
      {0x7FFFFFFE0000ull, 2ull << 30, 0x10000000},  // an eighth of 2 GB
      {0x7FFFFFFE0000ull, 512ull << 20, 0x8000000},  // never below 128 MB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phys);
    EXPECT_EQ(c.limit, ImageCache::LimitFor(c.virt, c.phys));
  }
}

TEST(ImageCache, SuspendGuardsNestAndRestore) {
  ImageCache& cache = ImageCache::Instance();
  ASSERT_FALSE(cache.Suspended());
  {
    ImageCache::SuspendGuard outer;
    {
      ImageCache::SuspendGuard inner;
      EXPECT_TRUE(cache.Suspended());
    }
    // The end of the inner guard must not lift the suspension while the outer one lives.
    EXPECT_TRUE(cache.Suspended());
  }
  EXPECT_FALSE(cache.Suspended());
}

}  // namespace
