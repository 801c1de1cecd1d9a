/*
 * Checks the random helpers against fixed seeds and known words: chance tests, the four-word seed
 * sequence, unique ids and the storing of shared generators. Engine state is compared as well as
 * results, because how many draws a call uses decides what later calls return. Stored generators
 * go through an array writer and come back through a cursor that advances as values are read.
 */
#include "data/random_draws.h"

#include <gtest/gtest.h>

#include "base/uid.h"
#include "olib/odlWriter.h"

namespace {

using ostrel::Xorshift::xorshift_t;

TEST(RandomDraws, ChanceOnTheThirtyTwoBitEngine) {
  // u = 0.58146... from the golden seed.
  xorshift_t<32> g{2463534242u};
  EXPECT_TRUE(ostrel::data::chance_below(g, 0.6));
  xorshift_t<32> h{2463534242u};
  // The same draw of 0.58146 passes against 0.6 and fails against 0.5. Equal states afterwards
  // show that both helpers use up the same number of draws.
  EXPECT_FALSE(ostrel::data::chance_below_31(0.5, h));
  EXPECT_EQ(g.x, h.x);
  xorshift_t<32> still{2463534242u};
  EXPECT_TRUE(ostrel::data::chance_below(still, 1.0));
  EXPECT_FALSE(ostrel::data::chance_below(still, 0.0));
  // Chances of 1 and 0 are settled without a draw, so the seed is untouched.
  EXPECT_EQ(still.x, 2463534242u);
}

TEST(RandomDraws, SeedSequenceGivesItsGoldenWordsAndNeverZero) {
  ostrel::data::seed4_t s{0x12345678u, 0x9abcdef0u, 0x0fedcba9u, 0x87654321u};
  const std::uint32_t golden[] = {0x2468aceeu, 0x48d159dau, 0x91a2b3b2u, 0x23456763u};
  for (std::uint32_t w : golden) EXPECT_EQ(s.next(), w);

  // With these words the first step falls back to fixed nonzero constants, as a state of zeros has
  // to be avoided.
  ostrel::data::seed4_t edge{1, 0xFFFFFFFFu, 1, 0xFFFFFFFFu};
  EXPECT_EQ(edge.next(), 123456789u);
  EXPECT_EQ(edge.w1, 123456789u);
  EXPECT_EQ(edge.w2, 521288629u);
  EXPECT_EQ(edge.w3, 0x1f123bb5u);
  for (int i = 0; i < 1000; ++i) {
    edge.next();
    ASSERT_TRUE(edge.w0 && edge.w1 && edge.w2 && edge.w3) << i;
  }
}

TEST(RandomDraws, FreshUidCopiesTheIdWords) {
  const auto previous = ostrel::set_uid_source([](std::uint32_t (&w)[4]) {
    for (int i = 0; i < 4; ++i) w[i] = 0xA0u + i;
  });
  std::uint32_t out[4] = {};
  EXPECT_EQ(ostrel::data::fresh_uid(out), out);
  EXPECT_EQ(out[0], 0xA0u);
  EXPECT_EQ(out[3], 0xA3u);
  // The id source is shared by the whole process, so the earlier one has to be put back for other
  // tests.
  ostrel::set_uid_source(previous);
}

TEST(RandomDraws, SharedGeneratorsReadNullNumbersAndTheEnd) {
  auto w = odlWriter::BeginRootArray();
  ostrel::data::shared_generator_t stored = std::make_shared<xorshift_t<64>>();
  stored->set_state(0x0139408DCBBF7A44ull);
  ostrel::data::write_shared_generator(w, stored);
  ostrel::data::write_shared_generator(w, nullptr);
  const std::uint8_t blob[2] = {1, 2};
  w.PutBinary(blob, blob + 2);
  w.PutInt64(42);
  const std::vector<std::uint8_t> bytes = w.Finish();
  const std::uint8_t* p = bytes.data();
  const odlNode root = odlParse(p, bytes.data() + bytes.size());
  ASSERT_TRUE(root.IsArray());
  ostrel::data::odl_array_cursor_t cursor{root.GetArray(), 0};

  ostrel::data::shared_generator_t g;
  EXPECT_TRUE(ostrel::data::read_shared_generator(cursor, g));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->state(), 0x0139408DCBBF7A44ull);
  EXPECT_TRUE(ostrel::data::read_shared_generator(cursor, g));  // null drops it
  EXPECT_FALSE(g);
  // The rejected block is still consumed: the cursor moves on, and the next read finds the number
  // 42.
  EXPECT_FALSE(ostrel::data::read_shared_generator(cursor, g));  // a binary block: none made
  EXPECT_FALSE(g);
  EXPECT_TRUE(ostrel::data::read_shared_generator(cursor, g));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->state(), 42u);
  EXPECT_EQ(cursor.index, 4u);
  EXPECT_FALSE(ostrel::data::read_shared_generator(cursor, g));  // the end
  // At the end of the array neither the generator nor the index changes.
  EXPECT_EQ(g->state(), 42u);
  EXPECT_EQ(cursor.index, 4u);
}

}  // namespace
