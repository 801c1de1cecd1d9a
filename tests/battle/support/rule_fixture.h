// The ground of the battle rule tests: a floor drawn as a picture in which
// letters stand for units, and named setters for the rows the rules read
// (units, skills, passives, conditions, captures), the constants, texts and
// parameters, and the dungeon record's engines.
//
//   floor("#######\n"
//         "#1a11b#\n"
//         "#######\n");
//   auto a = unit('a', rule_test::player);
//   restrict(*a, 0x08);                  // a passive-25 entry
//   auto& s = skill(0x10000001).mp(3);
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/btSystem.h"
#include "battle/logic/roster/defeat.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "data/btText.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/param_document.h"
#include "data/passives.h"
#include "olib/odlWriter.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/data/items_fixture.h"
#include "tests/support/bt_texts.h"
#include "tests/support/fld_tables.h"

namespace rule_test {

// A test unit whose maximum HP the test sets (the plain test units have 1).
class sized_unit_t : public battle_test::test_unit_t {
 public:
  using battle_test::test_unit_t::test_unit_t;
  double max_hp() const override { return max_hp_value; }
  double max_hp_value = 1.0;
};

// Type words: the party byte is the low byte, the hostile byte the next.
inline constexpr std::uint32_t player = 0x0001;
inline constexpr std::uint32_t valet = 0x0002;
inline constexpr std::uint32_t enemy = 0x0100;
inline constexpr std::uint32_t boss = 0x0200;
inline constexpr std::uint32_t neutral = 0x0000;

// Puts a one-cell unit on the cell.
inline void place_at(ostrel::battle::unit::unit_t& u, ostrel::stratum::point_t p) {
  u.area = {p.x, p.y, p.x + 1, p.y + 1};
}

// A passive entry read as its words a, b, c, d and its two floats.
inline ostrel::info::passiveinf_t passive_entry(std::int32_t a, std::int32_t b = 0, std::int32_t c = 0,
                                                std::int32_t d = 0, float value = 0.0f, float factor = 0.0f) {
  ostrel::info::passiveinf_t row{};
  row.args[0] = a;
  row.args[1] = b;
  row.args[2] = c;
  std::memcpy(row.pad28, &d, sizeof d);
  row.value = value;
  row.factor = factor;
  return row;
}

// A skill row built through named setters (byte offsets as the table has them).
struct skill_row_t {
  ostrel::info::skillinf_t row{};

  skill_row_t& id(std::int32_t v) { return put(0, v); }
  skill_row_t& mp(std::int8_t v) { return put(4, v); }
  skill_row_t& dp(std::int16_t v) { return put(6, v); }
  skill_row_t& target(std::int32_t v) { return put(12, v); }
  skill_row_t& range(std::int32_t v) { return put(16, v); }
  skill_row_t& code(std::int32_t v) { return put(28, v); }
  skill_row_t& param(int n, std::int32_t v) { return put(32 + 4 * n, v); }
  skill_row_t& real(int n, float v) { return put(52 + 4 * n, v); }
  skill_row_t& relation(std::int32_t v) { return put(72, v); }
  // Sets the bits of the flag byte at the offset (80 to 87).
  skill_row_t& flag(std::size_t offset, std::uint8_t bits) {
    const auto old = ostrel::battle::row_field<std::uint8_t>(&row, offset);
    return put(offset, static_cast<std::uint8_t>(old | bits));
  }
  template <class T>
  skill_row_t& put(std::size_t offset, T v) {
    std::memcpy(reinterpret_cast<unsigned char*>(&row) + offset, &v, sizeof v);
    return *this;
  }
};

class RuleTest : public battle_test::FloorTest {
 protected:
  void TearDown() override {
    FloorTest::TearDown();
    ostrel::data::text_t::instance().reset();
    ostrel::info::set_param_document(nullptr);
    ostrel::battle::logic::reset_defeat_constants();
  }

  // Builds the floor; a letter is a room tile of the room left of it (room 1
  // at a row's start) on which unit() places the unit of that letter.
  void floor(const std::string& picture) {
    std::string tiles = picture;
    std::int32_t x = 0, y = 0;
    char room = '1';
    for (char& c : tiles) {
      if (c == '\n') {
        ++y, x = 0, room = '1';
        continue;
      }
      if (c >= '1' && c <= '9') room = c;
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        letters_[c] = {x, y};
        c = room;
      }
      ++x;
    }
    build_picture(tiles);
  }
  ostrel::stratum::point_t cell_of(char letter) const { return letters_.at(letter); }

  // A unit of the type word at the letter's cell, in the world's unit list;
  // a unit row of its own (id 0x100 + the letter) unless one is given.
  std::shared_ptr<battle_test::test_unit_t> unit(char letter, std::uint32_t type = enemy,
                                                 const ostrel::info::unitinf_t* row = nullptr) {
    if (!row) row = &unit_row(0x100 + letter);
    auto u = std::make_shared<battle_test::test_unit_t>(world_unit_args(row, cell_of(letter), type));
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  // A unit as unit() makes it, with the maximum HP and full HP.
  std::shared_ptr<sized_unit_t> unit_with_max_hp(char letter, std::uint32_t type, double max_hp) {
    auto u = std::make_shared<sized_unit_t>(world_unit_args(&unit_row(0x100 + letter), cell_of(letter), type));
    u->max_hp_value = max_hp;
    u->hp_value = max_hp;
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  // A real enemy (its race data holds its level, carried items and reward)
  // at the letter's cell, in the world's unit list.
  std::shared_ptr<ostrel::battle::unit::enemy_unit_t> enemy_unit(char letter, std::uint32_t type = enemy) {
    ostrel::battle::unit::enemy_args_t args;
    static_cast<ostrel::battle::unit::unit_args_t&>(args) =
        world_unit_args(&unit_row(0x100 + letter), cell_of(letter), type);
    auto u = ostrel::battle::system_t::make_enemy_unit(args);
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  // The difficulty of the world with the amount rate given (the rate scales
  // devil points and other amounts).
  void amount_rate(float rate) {
    std::memcpy(reinterpret_cast<unsigned char*>(&difficulty_) + 24, &rate, sizeof rate);
    world->difficulty = &difficulty_;
  }
  // The world's player unit at the letter's cell (row id 1).
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player_unit(char letter) {
    auto p = world->make_player_unit(world_unit_args(&unit_row(1), cell_of(letter), player));
    world->units[static_cast<std::int32_t>(p->serial)] = p;
    return p;
  }
  // A passive entry of the player's table (the game data's player passives).
  const ostrel::info::passiveinf_t& player_passive(std::int32_t kind, std::int32_t arg = 0, float value = 0.0f) {
    ostrel::info::passiveinf_t& row = passives_.emplace_back();
    row.owner_id = 1;
    row.kind = kind;
    row.args[0] = arg;
    row.value = value;
    ostrel::data::passive_multimap()->emplace(kind, std::make_pair(ostrel::data::passive_t{1, 0, &row}, 1u));
    return row;
  }
  // A unit row kept for the test (size 1, kind 12); the same id gives the
  // same row.
  ostrel::info::unitinf_t& unit_row(std::int32_t id) {
    auto [it, made] = unit_rows_.try_emplace(id, battle_test::unit_row(id));
    return it->second;
  }
  // Sets bits of a byte of a unit row (0x46 bit 1 stationary, 0x49 bit 7
  // passes stationary units).
  static void row_bits(ostrel::info::unitinf_t& row, std::size_t offset, std::uint8_t bits) {
    reinterpret_cast<unsigned char*>(&row)[offset] |= bits;
  }
  static void row_size(ostrel::info::unitinf_t& row, std::int32_t size) { std::memcpy(row.pad16, &size, 4); }

  skill_row_t& skill(std::int32_t id) {
    skills_.emplace_back();
    return skills_.back().id(id);
  }
  // Writes the skill table from the rows given (the table sorts them).
  void skill_table(const std::vector<const skill_row_t*>& rows) {
    std::vector<test_support::fld_record_t> records;
    for (const auto* r : rows) {
      test_support::fld_record_t record(88);
      for (std::size_t at = 0; at < 88; at += 4)
        record.i32(at, ostrel::battle::row_field<std::int32_t>(&r->row, at));
      records.push_back(record);
    }
    ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, records));
  }

  // A passive entry of the kind on a test unit (count times), its first
  // argument word and its value; the other fields through the result.
  template <class Unit>
  ostrel::info::passiveinf_t& passive(Unit& u, std::int32_t kind, std::int32_t arg = 0, float value = 0.0f,
                                     std::uint32_t count = 1) {
    ostrel::info::passiveinf_t& row = passives_.emplace_back();
    row.owner_id = u.data_id();
    row.kind = kind;
    row.args[0] = arg;
    row.value = value;
    u.passive_table->emplace(kind, std::make_pair(ostrel::data::passive_t{row.owner_id, 0, &row}, count));
    u.free_caches();
    return row;
  }
  // A restriction entry (passive 25): bits A in the low byte, bits B next.
  void restrict(battle_test::test_unit_t& u, std::uint32_t word) {
    passive(u, 25, static_cast<std::int32_t>(word));
  }
  // A condition on a test unit, conferring a passive of the kind (0: none).
  template <class Unit>
  void afflict(Unit& u, std::int32_t condition_id, std::int32_t kind = 0) {
    ostrel::info::passiveinf_t& row = passives_.emplace_back();
    row.owner_id = condition_id;
    row.kind = kind;
    u.condition_table.emplace(kind, ostrel::data::condition_entry_t{condition_id, 0, &row, nullptr, 1.0});
    u.free_caches();
  }

  // btCapture rows: key, valet kind, attempt limit, the four floats of the
  // chance shape and the auto-capture chance.
  struct capture_t {
    std::int32_t key = 0, valet = 0, limit = 0;
    float shape[4] = {0, 0, 0, 0};
    float automatic = 0.0f;
  };
  void captures(const std::vector<capture_t>& rows) {
    std::vector<test_support::fld_record_t> records;
    for (const capture_t& c : rows) {
      test_support::fld_record_t r(32);
      r.i32(0, c.key).i32(4, c.valet).i32(8, c.limit);
      for (int i = 0; i < 4; ++i) r.f32(12 + 4 * i, c.shape[i]);
      r.f32(28, c.automatic);
      records.push_back(r);
    }
    ASSERT_TRUE(test_support::put_fld_table("btCapture", 32, records));
  }
  // btConfig entries by id (the rest null).
  void config(const std::map<int, double>& values) {
    items_test::put_config(values);
    ostrel::data::config_t::instance().reset();
    // The constants a fall reads once.
    ostrel::battle::logic::reset_defeat_constants();
  }

  // btText entries (group, id, variants).
  void texts(const std::vector<test_support::text_entry_t>& entries) {
    test_support::put_texts(entries);
    ostrel::data::text_t::instance().reset();
  }
  // btParam: the root map as the function writes it.
  void params(const std::function<void(odlWriter& root)>& fill) {
    auto root = odlWriter::BeginRootMap();
    fill(root);
    const auto bytes = root.Finish();
    ASSERT_TRUE(test_support::put_data_file(
        "btParam.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    ostrel::info::set_param_document(nullptr);
  }

  // Every stream word of the dungeon record starts from the seed plus its
  // word number, so a draw is known before the rule makes it.
  void seed_streams(std::uint32_t seed) {
    auto& record = ostrel::data::dungeon_section().get_for_update();
    for (int n = 1; n <= ostrel::data::dungeon_record_t::kStreamWords; ++n)
      record.stream(n).x = seed + static_cast<std::uint32_t>(n);
  }
  ostrel::data::dungeon_record_t& dungeon() { return ostrel::data::dungeon_section().get_for_update(); }

 private:
  std::map<char, ostrel::stratum::point_t> letters_;
  std::map<std::int32_t, ostrel::info::unitinf_t> unit_rows_;
  std::deque<skill_row_t> skills_;
  std::deque<ostrel::info::passiveinf_t> passives_;
  ostrel::info::difficultyinf_t difficulty_{};
};

}  // namespace rule_test
