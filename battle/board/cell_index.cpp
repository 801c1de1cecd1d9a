/*
 * Finds the floor objects on a cell, a list of cells or a rectangle by binary search in one vector
 * sorted by cell number. The queries first call refresh, which sorts again only if the change
 * counter has moved; equal_range itself is const and relies on that. Some queries report entries
 * as they are stored, others first build a list in which each object stands once. Code that moves
 * an object has to call bump, or later queries keep finding it at its former cell.
 */
#include "battle/board/cell_index.h"

#include <algorithm>

#include "battle/stratum/grid.h"
#include "battle/unit/object.h"

namespace ostrel::battle {

namespace {

bool cell_less(const cell_index_t::entry_t& a, const cell_index_t::entry_t& b) {
  // Compares as unsigned, so the -1 of an object outside the grid sorts behind the valid cells
  // instead of before cell 0.
  return static_cast<std::uint32_t>(a.cell) < static_cast<std::uint32_t>(b.cell);
}

stratum::grid_no cell_number(std::int32_t x, std::int32_t y) { return stratum::to_grid_no({x, y}); }

std::vector<cell_index_t::object_ptr> unique_by_identity(std::vector<cell_index_t::object_ptr> list) {
  // std::unique drops only adjacent duplicates, so equal pointers are brought together first. The
  // order follows addresses and can differ between runs.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return std::less<>()(a.get(), b.get()); });
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

}  // namespace

stratum::grid_no cell_of(const unit::lower_t& object) { return cell_number(object.x, object.y); }

bool cell_index_t::add(const object_ptr& object) {
  if (!object) return false;
  entries_.push_back({cell_of(*object), object});
  bump();
  return true;
}

void cell_index_t::bump() {
  ++counter_;
  if (counter_ == 0) counter_ = 1;
}

std::size_t cell_index_t::erase_serial(std::uint32_t serial) {
  const auto before = entries_.size();
  // Removing entries from a sorted vector leaves it sorted, so no new sort is due. The object is
  // never null here because add refuses empty pointers.
  std::erase_if(entries_, [serial](const entry_t& e) { return e.object->serial == serial; });
  return before - entries_.size();
}

void cell_index_t::refresh() {
  if (counter_ == sorted_) return;
  sorted_ = counter_;
  // bump does not say which object moved, so the cells of all entries are read again.
  for (auto& e : entries_) e.cell = cell_of(*e.object);
  std::sort(entries_.begin(), entries_.end(), cell_less);
}

cell_index_t::range_t cell_index_t::equal_range(stratum::grid_no cell) const {
  const entry_t key{cell, nullptr};
  const auto [first, last] = std::equal_range(entries_.begin(), entries_.end(), key, cell_less);
  // Built from data() and an offset, so an empty range at the end of the vector never dereferences
  // its end iterator.
  return range_t(entries_.data() + (first - entries_.begin()), static_cast<std::size_t>(last - first));
}

bool cell_index_t::any_at(stratum::grid_no cell, const visitor_t& visitor) {
  refresh();
  // The range points into entries_, so the visitor must not add or erase entries during the walk.
  for (const auto& e : equal_range(cell))
    if (visitor(e.object)) return true;
  return false;
}

bool cell_index_t::any_in(const stratum::rect_t& rect, const visitor_t& visitor) {
  refresh();
  for (std::int32_t y = rect.y0; y < rect.y1; ++y)
    for (std::int32_t x = rect.x0; x < rect.x1; ++x)
      for (const auto& e : equal_range(cell_number(x, y)))
        if (visitor(e.object)) return true;
  return false;
}

bool cell_index_t::occupied(const stratum::rect_t& rect) {
  refresh();
  for (std::int32_t y = rect.y0; y < rect.y1; ++y)
    for (std::int32_t x = rect.x0; x < rect.x1; ++x)
      if (!equal_range(cell_number(x, y)).empty()) return true;
  return false;
}

void cell_index_t::collect_in_rect(const stratum::rect_t& rect, std::vector<object_ptr>& out) {
  refresh();
  for (std::int32_t y = rect.y0; y < rect.y1; ++y)
    for (std::int32_t x = rect.x0; x < rect.x1; ++x)
      for (const auto& e : equal_range(cell_number(x, y))) out.push_back(e.object);
}

void cell_index_t::collect_cells(const std::vector<stratum::grid_no>& cells, std::vector<object_ptr>& out) {
  refresh();
  for (const auto cell : cells)
    for (const auto& e : equal_range(cell)) out.push_back(e.object);
}

std::vector<cell_index_t::object_ptr> cell_index_t::distinct_in_rect(const stratum::rect_t& rect) {
  std::vector<object_ptr> list;
  // Keeps an empty or reversed rectangle from reaching reserve with a bogus size. For x 2 to 5 and
  // y 1 to 3 it reserves 3 * 2 = 6 places.
  if (rect.x1 > rect.x0 && rect.y1 > rect.y0)
    list.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(rect.x1 - rect.x0) * (rect.y1 - rect.y0)));
  collect_in_rect(rect, list);
  // Cells outside the grid share the number -1, so one object can be collected several times
  // before this step.
  return unique_by_identity(std::move(list));
}

std::vector<cell_index_t::object_ptr> cell_index_t::distinct_of_cells(const std::vector<stratum::grid_no>& cells) {
  std::vector<object_ptr> list;
  list.reserve(cells.size());
  collect_cells(cells, list);
  return unique_by_identity(std::move(list));
}

namespace {
bool single_cell(const stratum::rect_t& r) {
  // The subtraction is done in 64 bits, so extreme coordinates cannot overflow.
  return static_cast<std::int64_t>(r.x1) - r.x0 == 1 && static_cast<std::int64_t>(r.y1) - r.y0 == 1;
}
}  // namespace

void cell_index_t::any_in_rect(const stratum::rect_t& rect, const visitor_t& visitor) {
  if (single_cell(rect)) {
    any_at(cell_number(rect.x0, rect.y0), visitor);
    return;
  }
  // This list is a copy that shares ownership of its objects, so here the visitor may change the
  // index, unlike on the single-cell path.
  for (const auto& object : distinct_in_rect(rect))
    if (visitor(object)) return;
}

void cell_index_t::any_of_cells(const std::vector<stratum::grid_no>& cells, const visitor_t& visitor) {
  if (cells.size() == 1) {
    any_at(cells.front(), visitor);
    return;
  }
  for (const auto& object : distinct_of_cells(cells))
    if (visitor(object)) return;
}

std::vector<cell_index_t::object_ptr> cell_index_t::select_in_rect(const stratum::rect_t& rect,
                                                                     const visitor_t& filter) {
  std::vector<object_ptr> list;
  if (single_cell(rect)) {
    collect_in_rect(rect, list);
    list = unique_by_identity(std::move(list));
  } else {
    list = distinct_in_rect(rect);
  }
  // Here true keeps an object, whereas in the any_ queries it ends the walk.
  std::erase_if(list, [&](const object_ptr& o) { return !filter(o); });
  return list;
}

}  // namespace ostrel::battle
