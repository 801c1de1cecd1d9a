// Routes over the floor's exit graph. Each query sees its own working graph:
// the exit graph without the corridors through blocked cells, with the start
// and goal cells joined in, relaxed depth first back from the goal. The
// working graph is the floor's flat copy of the exit graph plus an overlay of
// the query's own nodes and edges, which gives the same graph, visited in the
// same order, as a full copy would, at a fraction of the cost. The
// relaxation itself is replaced by shortest distances and one walk over the
// edges on shortest paths, which sets the same next steps (see settle_from);
// for a query that leaves the exit graph as it is, the distances come from
// the floor's table of distances between its exits.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "battle/stratum/implement.h"

namespace ostrel::stratum {

namespace {

constexpr std::int32_t route_far = 0xFFFFFF;

struct extra_edge_t {
  std::int32_t from;
  std::int32_t to;
  std::int32_t length;
};

// The exit table of distances is kept only up to this many exits: its size
// grows with their square.
constexpr std::size_t route_table_max_nodes = 512;

// Shortest distances from goal over a graph of per-node edge ranges: distance
// holds route_far for every node but the goal (0) on entry. Like the
// relaxation, it never sets a distance of route_far or more.
void route_goal_distances(const std::uint32_t* first, const implement_t::flat_hop_t* hops, std::int32_t goal,
                          std::vector<std::int32_t>& distance, std::vector<std::uint64_t>& heap) {
  // Heap entries: the distance in the high half, the node in the low one.
  auto entry = [](std::int32_t d, std::int32_t node) {
    return static_cast<std::uint64_t>(d) << 32 | static_cast<std::uint32_t>(node);
  };
  heap.clear();
  heap.push_back(entry(0, goal));
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    const auto d = static_cast<std::int32_t>(heap.back() >> 32);
    const auto a = static_cast<std::int32_t>(heap.back() & 0xFFFFFFFFu);
    heap.pop_back();
    if (d != distance[static_cast<std::size_t>(a)]) continue;  // an older, longer entry
    for (std::uint32_t k = first[a], end = first[a + 1]; k < end; ++k) {
      const implement_t::flat_hop_t h = hops[k];
      if (d + h.length < distance[static_cast<std::size_t>(h.to)]) {
        distance[static_cast<std::size_t>(h.to)] = d + h.length;
        heap.push_back(entry(d + h.length, h.to));
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
      }
    }
  }
}

}  // namespace

void implement_t::derive_flat_graph() {
  corridor_list_.clear();
  std::vector<std::pair<const std::vector<grid_no>*, std::int32_t>> by_list;
  for (const corridor_t& c : corridors_) {
    by_list.emplace_back(&c.sorted, static_cast<std::int32_t>(corridor_list_.size()));
    corridor_list_.push_back(&c);
  }
  std::sort(by_list.begin(), by_list.end());
  flat_cells_.clear();
  flat_first_.clear();
  flat_edges_.clear();
  flat_hops_.clear();
  for (const auto& entry : exit_graph_) flat_cells_.push_back(entry.first);
  for (const auto& [from, edges] : exit_graph_) {
    flat_first_.push_back(static_cast<std::uint32_t>(flat_edges_.size()));
    for (const auto& [to, edge] : edges) {
      std::int32_t corridor = -1;
      if (edge.corridor) {
        corridor = std::lower_bound(by_list.begin(), by_list.end(), std::make_pair(edge.corridor, INT32_MIN))->second;
      }
      const auto to_index = std::lower_bound(flat_cells_.begin(), flat_cells_.end(), to) - flat_cells_.begin();
      flat_edges_.push_back({static_cast<std::int32_t>(to_index), edge.length, corridor});
      flat_hops_.push_back({static_cast<std::int32_t>(to_index), edge.length});
    }
  }
  flat_first_.push_back(static_cast<std::uint32_t>(flat_edges_.size()));

  // Distances between the exits while nothing is blocked, goal by goal.
  flat_distances_.clear();
  const std::size_t count = flat_cells_.size();
  if (count > route_table_max_nodes) return;
  std::vector<std::int32_t> distance;
  std::vector<std::uint64_t> heap;
  flat_distances_.reserve(count * count);
  for (std::size_t goal = 0; goal < count; ++goal) {
    distance.assign(count, route_far);
    distance[goal] = 0;
    route_goal_distances(flat_first_.data(), flat_hops_.data(), static_cast<std::int32_t>(goal), distance, heap);
    flat_distances_.insert(flat_distances_.end(), distance.begin(), distance.end());
  }
}

namespace {

// One query's working graph and node table.
struct route_query_t {
  const implement_t& floor;
  const std::vector<grid_no>& flat_cells;
  const std::vector<std::uint32_t>& flat_first;
  const std::vector<implement_t::flat_edge_t>& flat_edges;
  const std::vector<const corridor_t*>& corridors;
  // Scratch lists, kept per thread between queries so a query allocates
  // nothing once they have grown; every query clears what it uses.
  std::vector<char>& blocked;       // per corridor
  std::vector<grid_no>& added;      // cells of nodes beyond the flat ones
  std::vector<extra_edge_t>& extra;
  std::vector<std::uint32_t>& extra_first;  // per node, after sorting
  std::vector<std::int32_t>& distance;
  std::vector<std::int32_t>& next;
  std::vector<char>& settled;
  std::vector<std::uint64_t>& heap;

  std::int32_t flat_count() const { return static_cast<std::int32_t>(flat_cells.size()); }
  grid_no cell_of(std::int32_t node) const {
    return node < flat_count() ? flat_cells[static_cast<std::size_t>(node)] : added[static_cast<std::size_t>(node - flat_count())];
  }
  std::int32_t find_node(grid_no cell) const {
    const auto it = std::lower_bound(flat_cells.begin(), flat_cells.end(), cell);
    if (it != flat_cells.end() && *it == cell) return static_cast<std::int32_t>(it - flat_cells.begin());
    const auto at = std::find(added.begin(), added.end(), cell);
    return at == added.end() ? -1 : flat_count() + static_cast<std::int32_t>(at - added.begin());
  }
  std::int32_t node(grid_no cell) {
    const std::int32_t found = find_node(cell);
    if (found != -1) return found;
    added.push_back(cell);
    return flat_count() + static_cast<std::int32_t>(added.size()) - 1;
  }
  bool base_edge_open(const implement_t::flat_edge_t& e) const {
    return e.corridor == -1 || !blocked[static_cast<std::size_t>(e.corridor)];
  }
  bool has_edges(std::int32_t n) const {
    if (n == -1) return false;
    if (n < flat_count()) {
      for (std::uint32_t i = flat_first[n]; i < flat_first[n + 1]; ++i)
        if (base_edge_open(flat_edges[i])) return true;
    }
    for (const extra_edge_t& e : extra)
      if (e.from == n) return true;
    return false;
  }
  // Joining edges: with no edge of its own, the new node has none to replace,
  // and the same pair always gets the same length, so the first one stays.
  void connect(grid_no a, grid_no b) {
    const std::int32_t na = node(a);
    const std::int32_t nb = node(b);
    const point_t pa = from_grid_no(a);
    const point_t pb = from_grid_no(b);
    const std::int32_t length = std::max(1, std::abs(pa.x - pb.x) + std::abs(pa.y - pb.y));
    for (const std::pair<std::int32_t, std::int32_t>& hop : {std::pair{na, nb}, std::pair{nb, na}}) {
      const bool known = std::any_of(extra.begin(), extra.end(), [&hop](const extra_edge_t& e) {
        return e.from == hop.first && e.to == hop.second;
      });
      if (!known) extra.push_back({hop.first, hop.second, length});
    }
  }
  void add_node(grid_no n) {
    if (has_edges(find_node(n))) return;
    const std::int32_t room = floor.room_of(n);
    for (const corridor_t* c : corridors) {
      if (room == -1) {
        if (std::binary_search(c->sorted.begin(), c->sorted.end(), n)) {
          connect(n, c->cell_a);
          connect(n, c->cell_b);
        }
        continue;
      }
      if (c->room_a == c->room_b) continue;
      if (c->room_a == room) connect(n, c->cell_a);
      else if (c->room_b == room) connect(n, c->cell_b);
    }
  }
  void index_extras() {
    const std::size_t count = flat_cells.size() + added.size();
    std::stable_sort(extra.begin(), extra.end(), [this](const extra_edge_t& x, const extra_edge_t& y) {
      return x.from != y.from ? x.from < y.from : cell_of(x.to) < cell_of(y.to);
    });
    extra_first.assign(count + 1, 0);
    for (const extra_edge_t& e : extra) ++extra_first[static_cast<std::size_t>(e.from) + 1];
    for (std::size_t i = 1; i <= count; ++i) extra_first[i] += extra_first[i - 1];
  }
  // The working graph's edges per node, ascending by target cell: the
  // floor's own flat edges when the query changes nothing, else a merge of
  // the open base edges and the overlay. Base and overlay never hold the same
  // pair (a node gets overlay edges only while it has none).
  using hop_t = implement_t::flat_hop_t;
  std::vector<std::uint32_t>& own_first;
  std::vector<implement_t::flat_hop_t>& own_hops;
  const std::uint32_t* first = nullptr;
  const hop_t* hops = nullptr;

  void prepare_edges(const std::vector<hop_t>& flat_hops, bool changed) {
    if (!changed) {
      first = flat_first.data();
      hops = flat_hops.data();
      return;
    }
    index_extras();
    const std::size_t count = flat_cells.size() + added.size();
    own_first.assign(count + 1, 0);
    own_hops.clear();
    for (std::size_t a = 0; a < count; ++a) {
      own_first[a] = static_cast<std::uint32_t>(own_hops.size());
      std::uint32_t i = a < flat_cells.size() ? flat_first[a] : 0;
      const std::uint32_t i_end = a < flat_cells.size() ? flat_first[a + 1] : 0;
      std::uint32_t j = extra_first[a];
      const std::uint32_t j_end = extra_first[a + 1];
      for (;;) {
        while (i < i_end && !base_edge_open(flat_edges[i])) ++i;
        const bool base_left = i < i_end;
        const bool extra_left = j < j_end;
        if (!base_left && !extra_left) break;
        if (base_left && (!extra_left || flat_cells[static_cast<std::size_t>(flat_edges[i].to)] < cell_of(extra[j].to))) {
          own_hops.push_back({flat_edges[i].to, flat_edges[i].length});
          ++i;
        } else {
          own_hops.push_back({extra[j].to, extra[j].length});
          ++j;
        }
      }
    }
    own_first[count] = static_cast<std::uint32_t>(own_hops.size());
    first = own_first.data();
    hops = own_hops.data();
  }

  // The rule relaxes depth first from the goal, in ascending order of target
  // cell, and an improved node passes its distance on at once, before the
  // next edge of the node that improved it. A node's next step is then the
  // one of the first relaxation that gives it its shortest distance: a
  // relaxation from a node whose distance is still too long only gives
  // distances that are too long again, and those are all overwritten later.
  // So the shortest distances come first, and one walk of the same order over
  // the edges that lie on shortest paths sets the same next steps without
  // following the detours.
  // The walk stops once the start is settled: its next steps lead back up
  // the walk's own path, whose nodes were all settled before it. True then.
  bool settle_from(std::int32_t a, std::int32_t start) {
    const std::int32_t d = distance[static_cast<std::size_t>(a)];
    for (std::uint32_t k = first[a], end = first[a + 1]; k < end; ++k) {
      const hop_t h = hops[k];
      const auto b = static_cast<std::size_t>(h.to);
      if (settled[b] || d + h.length != distance[b]) continue;
      settled[b] = 1;
      next[b] = a;
      if (h.to == start || settle_from(h.to, start)) return true;
    }
    return false;
  }
};

}  // namespace

std::vector<grid_no> implement_t::find_route(grid_no start, grid_no goal, const std::vector<grid_no>& blocked) const {
  const std::int32_t start_room = room_of(start);
  if (start_room != -1 && start_room == room_of(goal)) return {start, goal};
  struct scratch_t {
    std::vector<char> blocked;
    std::vector<grid_no> added;
    std::vector<extra_edge_t> extra;
    std::vector<std::uint32_t> extra_first;
    std::vector<std::int32_t> distance;
    std::vector<std::int32_t> next;
    std::vector<char> settled;
    std::vector<std::uint64_t> heap;
    std::vector<std::uint32_t> own_first;
    std::vector<flat_hop_t> own_hops;
  };
  static thread_local scratch_t scratch;
  scratch.added.clear();
  scratch.extra.clear();
  route_query_t q{*this,           flat_cells_,         flat_first_,      flat_edges_,    corridor_list_,
                  scratch.blocked, scratch.added,       scratch.extra,    scratch.extra_first,
                  scratch.distance, scratch.next,       scratch.settled, scratch.heap,
                  scratch.own_first, scratch.own_hops, nullptr, nullptr};
  q.blocked.assign(corridor_list_.size(), 0);
  for (grid_no x : blocked) {
    for (std::size_t c = 0; c < corridor_list_.size(); ++c) {
      const std::vector<grid_no>& cells = corridor_list_[c]->sorted;
      if (!q.blocked[c] && std::binary_search(cells.begin(), cells.end(), x)) q.blocked[c] = 1;
    }
  }
  q.add_node(start);
  q.add_node(goal);
  const std::int32_t s = q.node(start);
  const std::int32_t g = q.node(goal);
  // A start or goal that nothing joins is a node of its own too: the flat
  // edge ranges do not cover it.
  const bool changed = !q.extra.empty() || !q.added.empty() ||
                       std::find(q.blocked.begin(), q.blocked.end(), 1) != q.blocked.end();
  q.prepare_edges(flat_hops_, changed);
  const std::size_t count = flat_cells_.size() + q.added.size();
  q.next.assign(count, -1);
  q.settled.assign(count, 0);
  q.settled[static_cast<std::size_t>(g)] = 1;
  if (!changed && !flat_distances_.empty()) {
    // Unchanged, the working graph is the exit graph: its nodes are the flat ones.
    const auto row = flat_distances_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(g) * count);
    q.distance.assign(row, row + static_cast<std::ptrdiff_t>(count));
  } else {
    q.distance.assign(count, route_far);
    q.distance[static_cast<std::size_t>(g)] = 0;
    route_goal_distances(q.first, q.hops, g, q.distance, q.heap);
  }
  if (s != g) q.settle_from(g, s);
  // Next steps always lead closer to the goal; the bound only guards. The
  // first walk only counts and checks, so the route is allocated once.
  std::size_t length = 0;
  std::int32_t last = -1;
  for (std::int32_t at = s; at != -1 && length <= count; at = q.next[static_cast<std::size_t>(at)]) {
    ++length;
    last = at;
  }
  if (length == 0 || q.cell_of(last) != goal) return {};
  std::vector<grid_no> route;
  route.reserve(length);
  for (std::int32_t at = s; route.size() < length; at = q.next[static_cast<std::size_t>(at)])
    route.push_back(q.cell_of(at));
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
