// The valet rules: making a valet's record (with what an earlier valet of
// its race left in the build map), the active set, the level limit, levels
// and experience, the best experience a valet ever reached, and buying
// levels with money on that best state.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "data/data_fwd.h"
#include "data/master_tables.h"
#include "data/valet_record.h"

namespace ostrel::data {

// The record of an id, or null (id 0 or absent).
valet_record_t* valet_record(std::int32_t id);
// The same, and "dvalet" is written by the next save.
valet_record_t* valet_record_for_update(std::int32_t id);

struct valet_made_t {
  valet_record_t* record = nullptr;
  bool made_now = false;
};
// Makes the record of a valet (or answers the existing one). The starting
// level cap lowers a valet that would start above it; the experience it would
// have had becomes its best experience.
valet_made_t create_valet_record(std::int32_t id, std::int32_t start_cap);
// The same, and the id's capture attempts are forgotten.
valet_made_t create_valet(std::int32_t id, std::int32_t start_cap);
void set_valet_active(std::int32_t id, bool active);

// The valet level limit, read once per run.
std::int32_t valet_max_level();
// Forgets the cached limit (the clearing of the whole game data).
void reset_valet_max_level();
std::int32_t valet_level(std::int32_t id);
std::int32_t remaining_exp(std::int32_t id);
// The level an experience reaches: the level rows whose threshold it meets,
// minus 1, at least 1.
std::int32_t level_reached(std::int32_t experience);

std::int32_t valet_min_level(const valet_record_t& record);
void raise_best_exp(const valet_record_t& record);
void raise_best_exp_of(std::int32_t id);
info::level_result_t set_valet_level(valet_record_t& record, std::int32_t level, bool reset);
info::level_result_t add_valet_exp(valet_record_t& record, std::int32_t amount);
void normalise_valet_exp(valet_record_t& record, bool reset);

// A valet put on its best state for a while (the build-up).
struct best_state_token_t {
  std::int32_t id = 0;
  bool keep = false;
  std::int32_t experience = 0;
};
best_state_token_t enter_best_state(std::int32_t id, bool keep);
void leave_best_state(const best_state_token_t& token);

// The level the build-up starts from (the valet's best state); 0 without a
// record.
std::int32_t valet_buildup_level(std::int32_t id);

// The valet on its best state while this lives (what the build-up shows);
// its own experience comes back at the end.
class buildup_scope_t {
 public:
  explicit buildup_scope_t(std::int32_t id);
  // The level record exactly as it was, whatever its experience reaches.
  ~buildup_scope_t();
  buildup_scope_t(const buildup_scope_t&) = delete;
  buildup_scope_t& operator=(const buildup_scope_t&) = delete;

 private:
  std::int32_t id;
  level_record_t saved;
  bool entered = false;
};

// Entry k: the total cost of k level steps from `from`. The totals are
// summed in 64 bits: the list ends before a total the money could never
// hold (above the 32-bit range), and at the last level the cost table has.
std::vector<std::int32_t> build_up_costs(std::int32_t from, std::int32_t to, bool limited);
std::vector<std::int32_t> valet_build_up_costs(std::int32_t id, bool limited);

struct build_up_result_t {
  std::int32_t kind = 0;
  std::int32_t best_before = 0;
  std::int32_t best_after = 0;
  bool done = false;
};
// Buys `steps` levels of the valet's best state with money.
build_up_result_t build_up_valet(std::int32_t id, std::int32_t steps);
// The valet's own level rises to the best state it has reached (as the
// status reset brings it), for a caller whose build-up is to show at once.
// False without a record.
bool raise_to_best_level(std::int32_t id);

// The first parameter of the unit grown to the level, at least 1.0.
double unit_hp_at_level(const info::unitinf_t& row, std::int32_t level);
double valet_hp_max(std::int32_t id);
double valet_status_value(std::int32_t id);
void set_valet_status_value(std::int32_t id, double value);
// A value of the valet (its hit points, say) with the bonuses of its own
// passives at its level (0 without a record) and youriki rank.
double valet_value_at_rank(std::int32_t id, double value);

}  // namespace ostrel::data
