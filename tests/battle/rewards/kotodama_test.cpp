#include "battle/rewards/kotodama.h"

#include <gtest/gtest.h>

namespace {

TEST(KotodamaId, GradeAndBaseRoundedDownToTens) {
  struct case_t {
    const char* name;
    std::uint32_t base;
    std::int32_t grade;
    std::uint32_t id;
  } cases[] = {
      {"base rounded down", 1234, 3, 0x083004CEu},
      {"no grade", 5, 0, 0},
      {"no base", 0, 2, 0},
      {"base rounds to 0, grade kept", 9, 2, 0x08200000u},
      {"grade 16 has no low bits and the base rounds to 0", 9, 16, 0},
      {"grade 16 keeps the base", 120, 16, 0x08000078u},
      {"the base's top byte is dropped", 0x7F000014u, 1, 0x08100014u},
      {"grade 123 / 2 example", 123, 2, 0x08200078u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ostrel::battle::make_kotodama_id(c.base, c.grade), c.id);
  }
  EXPECT_EQ(ostrel::battle::kotodama_grade(0x083004CEu), 3);
}

}  // namespace
