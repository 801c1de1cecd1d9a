#include "data/passives.h"

#include "data/game_sections.h"

namespace ostrel::data {

std::uint32_t passive_change_count = 0;

void invalidate_passives() {
  if (++passive_change_count == 0) passive_change_count = 1;
  // TODO: drop the player's cached passive collection when it is built.
  auto& status = game_sections().status;
  if (!status) return;
  std::int32_t* cached = status->content.cached;
  if (cached[0] == 0 && cached[1] == -1 && cached[2] == 0) return;
  cached[0] = 0;
  cached[1] = -1;
  cached[2] = 0;
  status->bytes_valid = 0;
}

}  // namespace ostrel::data
