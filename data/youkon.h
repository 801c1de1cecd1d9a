// Youkon and youriki: the player's youkon, the three youkon parts of every
// valet, each valet's youriki value and rank, their limits and their costs
// in money. Every limit and cost is a balance constant.
#pragma once

#include <cstdint>

#include "data/valet_record.h"

namespace ostrel::data {

// A requested value against a limit: the limit when above it, else at least 0
// (so a negative limit is answered as it is).
std::int32_t limit_value(std::int32_t value, std::int32_t limit);

// The limit of a youkon word of a record: index 4 is the three parts
// together; a part may take the room the other two leave.
std::int32_t youkon_word_limit(const valet_record_t& record, int index);

std::int32_t set_youkon(std::int32_t value);
std::int32_t valet_youkon(std::int32_t id, int index);
struct youkon_words_t {
  std::int32_t words[4] = {0, 0, 0, 0};
};
youkon_words_t valet_youkon_words(std::int32_t id);
std::int32_t valet_youkon_limit(std::int32_t id, int index);
std::int32_t add_valet_youkon(std::int32_t id, int index, std::int32_t amount);
std::int32_t youkon_set_cost(const valet_record_t& record, int index, std::int32_t value);
std::int32_t add_youkon_cost(std::int32_t id, int index, std::int32_t amount);

std::int32_t youriki_limit();
std::int32_t valet_youriki(std::int32_t id);
std::int32_t set_valet_youriki(std::int32_t id, std::int32_t current, std::int32_t value);
std::int32_t youriki_rank_threshold(std::int32_t rank);
std::int32_t valet_youriki_rank_limit(std::int32_t id);
std::int32_t valet_youriki_rank(std::int32_t id);
std::int32_t set_valet_youriki_rank_from(std::int32_t id, std::int32_t current, std::int32_t rank);
std::int32_t set_valet_youriki_rank(std::int32_t id, std::int32_t rank);

struct youriki_step_t {
  // 1 the asked rank, -1 a limited one, 0 none or not affordable.
  std::int32_t status = 0;
  std::int32_t cost = 0;
  std::int32_t needed = 0;
  std::int32_t target = 0;
};
youriki_step_t youriki_rank_step(std::int32_t id, std::int32_t from, std::int32_t to);
youriki_step_t youriki_rank_step_to(std::int32_t id, std::int32_t to);
youriki_step_t youriki_rank_step_by(std::int32_t id, std::int32_t amount);

struct youriki_raise_t {
  std::int32_t code = 0;
  bool raised = false;
};
youriki_raise_t try_raise_youriki_rank(std::int32_t id, std::int32_t amount);

}  // namespace ostrel::data
