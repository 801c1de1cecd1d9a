// The battle world's floor objects by cell: one flat vector of (cell, object)
// entries sorted by cell number. Changes only bump a counter; the next query
// re-reads every object's cell and sorts again when the counter has moved, so
// the rules may move objects freely between questions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"

namespace ostrel::battle {

class cell_index_t {
 public:
  using object_ptr = std::shared_ptr<unit::lower_t>;
  using visitor_t = std::function<bool(const object_ptr&)>;
  struct entry_t {
    stratum::grid_no cell;
    object_ptr object;
  };
  using range_t = std::span<const entry_t>;

  // False for an empty pointer; otherwise appends the object at its cell.
  bool add(const object_ptr& object);
  // After floor objects were moved.
  void bump();
  // Removes every entry of the serial, keeping the order of the rest; the
  // counter is not bumped. The number removed.
  std::size_t erase_serial(std::uint32_t serial);
  void refresh();
  // The entries of one cell (call refresh first).
  range_t equal_range(stratum::grid_no cell) const;

  bool any_at(stratum::grid_no cell, const visitor_t& visitor);
  bool any_in(const stratum::rect_t& rect, const visitor_t& visitor);
  // The distinct objects of the rectangle (or of the cells), in the order of
  // object identity, until the visitor answers true.
  void any_in_rect(const stratum::rect_t& rect, const visitor_t& visitor);
  void any_of_cells(const std::vector<stratum::grid_no>& cells, const visitor_t& visitor);
  bool occupied(const stratum::rect_t& rect);
  void collect_in_rect(const stratum::rect_t& rect, std::vector<object_ptr>& out);
  void collect_cells(const std::vector<stratum::grid_no>& cells, std::vector<object_ptr>& out);
  std::vector<object_ptr> select_in_rect(const stratum::rect_t& rect, const visitor_t& filter);

  const std::vector<entry_t>& entries() const { return entries_; }
  std::int32_t change_counter() const { return counter_; }
  std::int32_t sorted_mark() const { return sorted_; }
  void clear() {
    entries_.clear();
    bump();
  }

 private:
  std::vector<object_ptr> distinct_in_rect(const stratum::rect_t& rect);
  std::vector<object_ptr> distinct_of_cells(const std::vector<stratum::grid_no>& cells);

  std::vector<entry_t> entries_;
  std::int32_t sorted_ = 0;
  std::int32_t counter_ = 0;
};

// The cell number of a floor object's top-left cell; -1 outside the grid.
stratum::grid_no cell_of(const unit::lower_t& object);

}  // namespace ostrel::battle
