// The support flashes of the elemental family: the star flashes, the
// gathering rings and the enchantment streaks with their aura particles.
#include <gtest/gtest.h>

#include <string>

#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/golden.h"

namespace support_flashes_test {

using effect_test::EffectDeviceTest;

TEST_F(EffectDeviceTest, SupportFlashSpawnTable) {
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const std::string table = effect_test::spawn_table_t::Table({177, 407, 408, 558, 559, 560, 561, 562, 673});
  test_support::expect_golden("tests/effect/magic/golden/support_flashes.txt", table);
}

}  // namespace support_flashes_test
