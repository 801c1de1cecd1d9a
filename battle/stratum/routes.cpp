// Routes over the floor's exit graph: each query works on its own copy of the
// graph, with corridors through blocked cells taken out and the start and
// goal cells joined in, and relaxes distances back from the goal.
#include <algorithm>
#include <cstdlib>

#include "battle/stratum/implement.h"

namespace ostrel::stratum {

namespace {

constexpr std::int32_t route_far = 0xFFFFFF;

struct route_node_t {
  grid_no cell = no_cell;
  grid_no next = no_cell;
  std::int32_t distance = route_far;
};

using route_table_t = std::map<grid_no, route_node_t>;

void connect_cells(exit_graph_t& graph, grid_no a, grid_no b) {
  const point_t pa = from_grid_no(a);
  const point_t pb = from_grid_no(b);
  const std::int32_t length = std::max(1, std::abs(pa.x - pb.x) + std::abs(pa.y - pb.y));
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    auto [it, added] = graph[from].try_emplace(to, edge_t{length, nullptr});
    if (!added && (length < it->second.length || it->second.corridor)) it->second = {length, nullptr};
  }
}

void add_route_node(const implement_t& floor, exit_graph_t& graph, grid_no n) {
  if (auto it = graph.find(n); it != graph.end() && !it->second.empty()) return;
  const std::int32_t room = floor.room_of(n);
  for (const corridor_t& c : floor.corridors()) {
    if (room == -1) {
      if (std::binary_search(c.sorted.begin(), c.sorted.end(), n)) {
        connect_cells(graph, n, c.cell_a);
        connect_cells(graph, n, c.cell_b);
      }
      continue;
    }
    if (c.room_a == c.room_b) continue;
    if (c.room_a == room) connect_cells(graph, n, c.cell_a);
    else if (c.room_b == room) connect_cells(graph, n, c.cell_b);
  }
}

route_node_t& node_of(route_table_t& table, grid_no cell) {
  return table.try_emplace(cell, route_node_t{no_cell, no_cell, route_far}).first->second;
}

// Depth first: an improved node passes its distance on at once.
void relax_from(const exit_graph_t& graph, route_table_t& table, grid_no a) {
  const auto it = graph.find(a);
  if (it == graph.end()) return;
  for (const auto& [b, edge] : it->second) {
    const std::int32_t through = node_of(table, a).distance + edge.length;
    route_node_t& nb = node_of(table, b);
    if (through < nb.distance) {
      nb.distance = through;
      nb.next = a;
      relax_from(graph, table, b);
    }
  }
}

}  // namespace

std::vector<grid_no> implement_t::find_route(grid_no start, grid_no goal, const std::vector<grid_no>& blocked) const {
  const std::int32_t start_room = room_of(start);
  if (start_room != -1 && start_room == room_of(goal)) return {start, goal};
  exit_graph_t graph = exit_graph_;
  for (grid_no x : blocked) {
    for (auto it = graph.begin(); it != graph.end();) {
      auto& edges = it->second;
      for (auto e = edges.begin(); e != edges.end();) {
        const std::vector<grid_no>* cells = e->second.corridor;
        if (cells && std::binary_search(cells->begin(), cells->end(), x)) e = edges.erase(e);
        else ++e;
      }
      it = edges.empty() ? graph.erase(it) : std::next(it);
    }
  }
  add_route_node(*this, graph, start);
  add_route_node(*this, graph, goal);
  route_table_t table;
  for (const auto& entry : graph) table.emplace(entry.first, route_node_t{entry.first, no_cell, route_far});
  table.try_emplace(start, route_node_t{start, no_cell, route_far});
  route_node_t& g = table.try_emplace(goal, route_node_t{goal, no_cell, route_far}).first->second;
  g.distance = 0;
  relax_from(graph, table, goal);
  std::vector<grid_no> route;
  grid_no at = start;
  // A route never repeats a cell; the bound keeps a damaged table from looping.
  for (std::size_t guard = 0; guard <= table.size(); ++guard) {
    const route_node_t& node = node_of(table, at);
    if (node.cell == no_cell) break;
    route.push_back(node.cell);
    if (node.next == no_cell) break;
    at = node.next;
  }
  if (route.empty() || route.back() != goal) return {};
  return route;
}

corridor_span_t implement_t::corridor_between(grid_no a, grid_no b, const std::vector<grid_no>& blocked) const {
  corridor_span_t span;
  if (a == b || room_of(a) != -1 || room_of(b) != -1) return span;
  for (const corridor_t& c : corridors_) {
    if (!std::binary_search(c.sorted.begin(), c.sorted.end(), a) ||
        !std::binary_search(c.sorted.begin(), c.sorted.end(), b))
      continue;
    const auto pa = std::find(c.cells.begin(), c.cells.end(), a);
    const auto pb = std::find(c.cells.begin(), c.cells.end(), b);
    const auto first = std::min(pa, pb);
    const auto last = std::max(pa, pb);
    const auto lower = first + 1;
    if (lower >= last - 1) {
      span.found = true;
      return span;
    }
    const auto upper = last - 1;
    bool clear = true;
    for (auto it = lower; it != upper && clear; ++it) clear = !std::binary_search(blocked.begin(), blocked.end(), *it);
    if (!clear) continue;
    span.found = true;
    span.reversed = pb < pa;
    span.upper = upper;
    span.lower = lower;
    return span;
  }
  return span;
}

}  // namespace ostrel::stratum
