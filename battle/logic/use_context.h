// The record of one use of a skill or an item: which skill row is used,
// which object it is used on or with, which element of a list is meant, and
// the links that must live as long as the use. It lives on the caller's
// stack for exactly one call into a turn entry or the use runner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "core/noncopyable.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

struct use_context_t : noncopyable {
  static constexpr std::int32_t no_slot = static_cast<std::int32_t>(0x80000000u);

  // A skill row used with an object the caller names (kept only when set).
  use_context_t(const info::skillinf_t* row, std::int32_t value, const std::shared_ptr<unit::object_t>& named,
                std::uint8_t mode);
  // The element of a list at the index; the skill row's own id is the id used.
  use_context_t(std::int32_t slot, const info::skillinf_t* row, std::int32_t value);
  // A floor object or an item object used with the skill row.
  use_context_t(const std::shared_ptr<unit::object_t>& object, const info::skillinf_t* row, std::int32_t value);
  // An item used: a private copy of its record, the replacement row that is
  // run in place of the row, and an object that must outlive the use (moved
  // in; the caller's pointer is left empty).
  use_context_t(const std::shared_ptr<unit::object_t>& object, const info::skillinf_t* row,
                const info::skillinf_t* replacement, std::shared_ptr<void>&& keep_alive);
  ~use_context_t();

  // The row that runs: the replacement when there is one.
  const info::skillinf_t* running_row() const { return replacement ? replacement : skill; }

  const info::skillinf_t* skill = nullptr;
  const info::skillinf_t* replacement = nullptr;
  const info::skillinf_t* origin = nullptr;
  std::vector<std::shared_ptr<void>> owned;
  // The item id of the used object, or the skill id in the slot form; 0:
  // nothing item-specific.
  std::int32_t used_id = 0;
  std::weak_ptr<unit::object_t> used_object;
  std::int32_t slot = no_slot;
  std::shared_ptr<data::item_t> item;
  std::uint32_t aux1 = 0;
  std::uint32_t aux2 = 0;
  std::uint8_t mode = 0;
  std::uint8_t enabled = 1;
  std::uint32_t aux3 = 0;
  std::weak_ptr<unit::object_t> target;
  std::shared_ptr<void> link;
  std::shared_ptr<void> keep_alive;
  std::int32_t value = 0;
  std::uint32_t aux4 = 0;
  std::uint32_t aux5 = 0;
  std::function<void(const std::shared_ptr<void>& completion)> on_done;
  void* extra = nullptr;
};

}  // namespace ostrel::battle::logic
