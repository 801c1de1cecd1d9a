// The ground of the AI tests: the rule fixture with units the AI drives (npc
// units with an AI memory, a maximum HP and a sight the test sets), their
// skill slots, and draws the tests want from the AI's engines.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/unit/npc_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "data/info_records.h"
#include "data/xorshift.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/fld_tables.h"

namespace ai_test {

// An AI-driven unit whose maximum HP and sight the test sets.
class ai_unit_t : public battle_test::test_npc_t {
 public:
  using battle_test::test_npc_t::test_npc_t;
  double max_hp() const override { return max_hp_value; }
  std::pair<std::int32_t, bool> pass_limit() const override { return sight; }

  double max_hp_value = 10.0;
  std::pair<std::int32_t, bool> sight{2, false};
};

// An engine whose copy gives a first canonical draw that the test wants
// (the AI's draws come from copies of its engines).
inline ostrel::Xorshift::xorshift_t<64> engine_where(const std::function<bool(double)>& wanted) {
  for (std::uint64_t seed = 1; seed < 100000; ++seed) {
    ostrel::Xorshift::xorshift_t<64> e;
    e.set_state(seed * 0x9E3779B97F4A7C15ull);
    ostrel::Xorshift::xorshift_t<64> copy = e;
    if (wanted(copy.canonical())) return e;
  }
  ADD_FAILURE() << "no engine gives the draw wanted";
  return {};
}

// A skill slot: the skill and its usage rate in percent.
struct slot_t {
  std::int32_t skill = 0;
  float rate = 100.0f;
};

class AiTest : public rule_test::RuleTest {
 protected:
  // An AI-driven unit at the letter's cell (unit row 0x100 + the letter
  // unless an id is given), in the world's unit list, at full HP.
  std::shared_ptr<ai_unit_t> npc(char letter, std::uint32_t type, std::int32_t row_id = 0) {
    auto u = std::make_shared<ai_unit_t>(
        world_unit_args(&unit_row(row_id ? row_id : 0x100 + letter), cell_of(letter), type));
    u->hp_value = u->max_hp_value;
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  // The unit's skill slots (every level), replacing what it had.
  void give(ostrel::battle::unit::unit_t& u, const std::vector<slot_t>& slots) {
    test_support::fld_record_t record(128);
    record.i32(0, u.data_id());
    for (std::size_t i = 0; i < slots.size() && i < 10; ++i) {
      const std::size_t at = 8 + 12 * i;
      record.i32(at, slots[i].skill).i16(at + 4, 0).i16(at + 6, 0x7FFF).f32(at + 8, slots[i].rate);
    }
    masters_.insert_or_assign(u.data_id(), record);
    std::vector<test_support::fld_record_t> rows;
    for (const auto& [id, r] : masters_) rows.push_back(r);
    ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, rows));
    u.free_caches();
  }

 private:
  std::map<std::int32_t, test_support::fld_record_t> masters_;
};

}  // namespace ai_test
