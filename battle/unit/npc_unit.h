// The base of every unit the battle rules drive through an AI memory: the
// enemies and the valets. It adds the complete-resistance table shared by a
// group of ids and the visibility watch of AI-controlled hiding.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::unit {

// Who asks for a visibility refresh: kind 1 shows a revealed unit with a
// short flash of its actor; the user is the unit whose move prompted the
// refresh, or none.
struct visibility_context_t {
  std::int32_t kind = 0;
  unit_t* user = nullptr;
};

class npc_unit_t : public unit_t {
 public:
  // The ids a unit of one group resists completely, by passive kind 3 and 5
  // and by the three values of a row.
  struct resist_set_t {
    std::array<std::set<std::int32_t>, 3> kind3;
    std::array<std::set<std::int32_t>, 3> kind5;
  };
  // One per id group (the tens digit of the data id): entries 0 to 9 for the
  // ids 310 to 399, 10 to 19 for 110 to 199, each computed once.
  struct complete_resist_passives_t {
    struct entry_t {
      std::unique_ptr<resist_set_t> result;
      bool computed = false;
    };
    explicit complete_resist_passives_t(std::int32_t key) : key(key) {}
    // Null for an id of another group or outside both blocks, or one whose
    // rows resist nothing.
    const resist_set_t* get(std::int32_t data_id);

    std::int32_t key;
    std::array<entry_t, 20> entries;
  };

  explicit npc_unit_t(const unit_args_t& args);
  ~npc_unit_t() override;

  bool is_visible() const override { return !is_hidden(); }
  // Hidden while its visibility is governed by its AI memory and that
  // memory says so.
  bool is_hidden() const override;
  // The AI memory's use queue, front to back.
  std::vector<std::int32_t> ai_list() const override;
  logic::log_t& get_log() override;
  // The unit's AI memory, made on first use from the unit. Never null.
  logic::ai_t& get_ai();
  // Stirs the seed engine, then the AI memory's four engines in order and
  // its attack engine when it has one (each with its own clock reading).
  void stir_all_engines();

  // The table of the unit's id group; null for ids outside both blocks.
  complete_resist_passives_t* complete_resists();
  // Enters the unit in the program-wide watch list once it was asked to.
  void watch();

  std::shared_ptr<complete_resist_passives_t> resist;
  std::int32_t resist_key = 0;
  complete_resist_passives_t* resist_cache = nullptr;
  std::uint8_t reserved = 0;
  // 0 not watched, -1 watching requested, 1 in the watch list.
  std::int32_t watch_state = 0;
  // The AI-record flag: the unit's visibility follows its AI memory.
  bool hidable = false;
  std::shared_ptr<void> extra;
  // Held while the unit is concealed; the presentation keeps its actor
  // hidden while the token lives (hide orders hold weak handles).
  std::shared_ptr<std::int32_t> conceal_token;
  // The next visibility decision reveals the unit when the player is near.
  bool reveal_pending = false;
};

// The units whose visibility the AI governs, in the order they asked.
std::list<std::weak_ptr<npc_unit_t>>& watch_list();

}  // namespace ostrel::battle::unit
