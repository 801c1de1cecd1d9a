/*
 * Rebuilds the flat list; its pointers aim into map nodes, which stay put until their entry is
 * erased.
 */
#include "battle/board/unit_map.h"

#include "battle/unit/unit.h"

namespace ostrel::battle {

void unit_map_t::relist() const {
  list_.clear();
  list_.reserve(map_.size());
  for (const auto& [serial, object] : map_)
    list_.push_back({serial, &object, dynamic_cast<unit::unit_t*>(object.get())});
  listed_ = changes_;
  listed_once_ = true;
}

}  // namespace ostrel::battle
