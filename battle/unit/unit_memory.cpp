#include "battle/unit/unit_memory.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <optional>
#include <type_traits>

#include "base/clock.h"
#include "base/log_print.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"

namespace ostrel::battle::logic {

namespace {

constexpr int odl_null_type = 1;

// An engine state is a number element (a signed, unsigned or real value);
// text is not taken for one.
std::optional<std::uint64_t> engine_state(const odlNode& n) {
  const odlValue v(n);
  const int type = v.Type();
  if (type < 4 || type > 6) return std::nullopt;
  return v.ToUInt64();
}

// ---- The saved records' fields ----------------------------------------------------
// One list per record gives the order of its values after the version; the
// reader and the writer both walk it. A value whose stored form is not its
// type's plain one is wrapped; the wrappers hold const references for the
// writer and plain ones for the reader.

// The stored forms that wrapped values take.
enum class form_t {
  cell,      // a cell number stored as its unsigned 32 bits
  trail,     // at most trail_limit cells
  use_list,  // an empty list stored as null; -1 values left out when read
  unread,    // written, and stepped over when read
};
template <form_t F, class T>
struct stored_as_t {
  T& value;
};
template <form_t F, class T>
stored_as_t<F, T> as(T& value) {
  return {value};
}

// The watched ids: stored only while watching (null otherwise).
template <class B, class S>
struct watched_field_t {
  B& watching;
  S& ids;
};
template <class B, class S>
watched_field_t<B, S> watched_of(B& watching, S& ids) {
  return {watching, ids};
}

template <class Pc, class Visitor>
  requires std::same_as<std::remove_const_t<Pc>, pc_t>
void visit_fields(Pc& m, Visitor&& v) {
  v(m.moved);
  v(m.rest_phase);
  v(m.slow_phase);
  v(as<form_t::trail>(m.trail));
  v(m.stepped);
  v(as<form_t::cell>(m.last_exit_cell));
  v(m.rng);
  v(m.trail_turn);
  v(m.trail_reset_turn);
  // The contact is evaluated afresh after a restore: its value is not read.
  v(as<form_t::unread>(m.contact_state));
}

template <class Ai, class Visitor>
  requires std::same_as<std::remove_const_t<Ai>, ai_t>
void visit_fields(Ai& m, Visitor&& v) {
  v(m.moved);  // 2
  v(m.rest_phase);
  v(m.acted);
  v(m.turn_used);
  v(as<form_t::cell>(m.goal_cell));  // 6
  v(m.move_rng);
  v(m.think_rng);
  v(m.exit_memory);
  v(as<form_t::trail>(m.trail));  // 10
  v(m.action_rng);
  v(m.attack_rng);
  v(m.joined);
  v(m.held);
  v(m.stepped);  // 15
  v(m.last_skill);
  v(m.step_count);
  v(m.alert_level);
  v(m.chase_turns);
  v(m.wander_timer);  // 20
  v(m.alerted);
  v(m.hits_taken);
  v(m.flee_turns);
  v(m.robbed);
  v(m.use_pending);  // 25
  v(m.contact_state);
  v(m.pick);
  v(m.countdown);
  v(m.newcomer);
  v(m.turn_tally);  // 30
  v(m.tally_turn);
  v(m.rng);
  v(m.spare_rng);
  v(m.ack_first);
  v(m.hidden);  // 35
  v(m.visibility_turn);
  v(as<form_t::use_list>(m.use_queue));
  v(m.ack_second);
  v(m.trail_turn);
  v(m.trail_reset_turn);  // 40
  v(as<form_t::cell>(m.seen_cell));
  v(m.trap_cursor);
  v(m.summon_cursor);
  v(m.watching);
  v(watched_of(m.watching, m.watched));  // 45
  v(m.hit_flags);
}

// Reads a saved record element by element. A missing element (the record
// ended) or one of the wrong kind leaves its field alone; both are counted so
// that a damaged record is reported once.
class memory_reader_t {
 public:
  memory_reader_t(const char* name, const odlNode& record) : name_(name), array_(record.GetArray()) {}

  // The first element as an integer (0 when unreadable) must be the version.
  bool version_matches() {
    const odlNode* n = next();
    const std::int32_t version = n ? odlValue(*n).ToInt().value_or(0) : 0;
    if (version == memory_record_version) return true;
    print_log("battle memory: the \"%s\" record has version %d, not %d; ignored", name_, version,
              memory_record_version);
    return false;
  }

  void read(bool& field) {
    const odlNode* n = next();
    if (!n) return;
    const odlValue v(*n);
    if (const auto b = v.ToBool()) {
      field = *b;
    } else if (const auto text = v.ToString()) {
      field = !text->empty();
    } else {
      ++unreadable_;
    }
  }
  void read(std::int32_t& field) { read_number(field, [](const odlValue& v) { return v.ToInt(); }); }
  void read(std::uint32_t& field) { read_number(field, [](const odlValue& v) { return v.ToUInt(); }); }

  // A missing or unreadable engine is seeded afresh.
  void read(engine_t& engine) {
    const odlNode* n = next();
    const auto state = n ? engine_state(*n) : std::nullopt;
    if (state) {
      engine.set_state(*state);
      return;
    }
    if (n) ++unreadable_;
    engine.seed_random();
  }
  // Null: no engine; a number: that engine; anything else: no engine.
  template <class P>
  void read_optional(P& engine) {
    engine.reset();
    const odlNode* n = next();
    if (!n) return;
    const odlValue v(*n);
    if (v.Type() == odl_null_type) return;
    if (const auto state = engine_state(*n)) {
      engine.reset(new engine_t());
      engine->set_state(*state);
    } else {
      ++unreadable_;
    }
  }
  // Each element as a 32-bit unsigned (-1 when unreadable), kept in order;
  // with skip_none, the -1 values are left out.
  void read(recent_t& queue, bool skip_none) {
    queue.clear();
    const odlNode* n = next();
    if (!n) return;
    const odlNode::Array* values = n->GetArray();
    if (!values) {
      if (odlValue(*n).Type() != odl_null_type) ++unreadable_;
      return;
    }
    for (const odlNode& e : *values) {
      const auto cell = static_cast<std::int32_t>(odlValue(e).ToUInt().value_or(0xFFFFFFFFu));
      if (skip_none && cell == -1) continue;
      queue.push_back(cell);
    }
  }
  // The trail never holds more cells than a move or an inversion leaves
  // (eight): a longer one is damage, cut to its most recent cells.
  void read_trail(recent_t& trail) {
    read(trail, false);
    if (trail.size() <= trail_limit) return;
    trail.resize(trail_limit);
    ++unreadable_;
  }
  void read(std::set<std::int32_t>& ids) {
    ids.clear();
    const odlNode* n = next();
    if (!n) return;
    const odlNode::Array* values = n->GetArray();
    if (!values) {
      if (odlValue(*n).Type() != odl_null_type) ++unreadable_;
      return;
    }
    for (const odlNode& e : *values) {
      const auto id = odlValue(e).ToInt();
      if (id && *id != 0) ids.insert(*id);
    }
  }
  void read(std::unique_ptr<seeded_pick_t>& pick) {
    pick.reset();
    const odlNode* n = next();
    if (!n) return;
    const odlNode::Array* values = n->GetArray();
    if (!values) {
      if (odlValue(*n).Type() != odl_null_type) ++unreadable_;
      return;
    }
    pick = std::make_unique<seeded_pick_t>();
    const auto state = values->empty() ? std::nullopt : engine_state((*values)[0]);
    if (state) {
      pick->engine.set_state(*state);
    } else {
      pick->engine.seed_random();
    }
    if (values->size() > 1) pick->id = odlValue((*values)[1]).ToInt().value_or(0);
  }
  // Steps over an element that this reader does not take back.
  void skip() { next(); }

  // The fields as the lists give them.
  template <class T>
  void operator()(T& field) {
    read(field);
  }
  void operator()(std::shared_ptr<engine_t>& engine) { read_optional(engine); }
  void operator()(std::unique_ptr<engine_t>& engine) { read_optional(engine); }
  void operator()(recent_t& queue) { read(queue, false); }
  void operator()(stored_as_t<form_t::cell, std::int32_t> f) { read(f.value); }
  void operator()(stored_as_t<form_t::trail, recent_t> f) { read_trail(f.value); }
  void operator()(stored_as_t<form_t::use_list, recent_t> f) { read(f.value, true); }
  void operator()(stored_as_t<form_t::unread, std::int32_t>) { skip(); }
  void operator()(watched_field_t<bool, std::set<std::int32_t>> f) { read(f.ids); }

  // One line for a record that ended early or held values of the wrong kind.
  void report(std::size_t expected) const {
    const std::size_t present = array_ ? array_->size() : 0;
    if (unreadable_ == 0 && present >= expected) return;
    print_log("battle memory: the \"%s\" record is damaged (%zu of %zu values, %d unreadable); defaults kept for those",
              name_, std::min(present, expected), expected, unreadable_);
  }

 private:
  const odlNode* next() {
    const odlNode* n = array_ && index_ < array_->size() ? &(*array_)[index_] : nullptr;
    ++index_;
    return n;
  }
  template <class T, class F>
  void read_number(T& field, F convert) {
    const odlNode* n = next();
    if (!n) return;
    if (const auto value = convert(odlValue(*n))) {
      field = *value;
    } else {
      ++unreadable_;
    }
  }

  const char* name_;
  const odlNode::Array* array_;
  std::size_t index_ = 0;
  int unreadable_ = 0;
};

void put_engine(odlWriter& w, const engine_t& e) { w.PutUInt64(e.state()); }

template <class P>
void put_optional_engine(odlWriter& w, const P& e) {
  if (e) {
    put_engine(w, *e);
  } else {
    w.PutNull();
  }
}

void put_queue(odlWriter& w, const recent_t& queue) {
  auto a = odlWriter::BeginArray(w);
  for (const std::int32_t v : queue) a.PutInt(v);
}

// Writes the fields as the lists give them.
class memory_writer_t {
 public:
  explicit memory_writer_t(odlWriter& w) : w_(w) {}

  void operator()(bool value) { w_.PutBool(value); }
  void operator()(std::int32_t value) { w_.PutInt(value); }
  void operator()(std::uint32_t value) { w_.PutUInt(value); }
  void operator()(const engine_t& engine) { put_engine(w_, engine); }
  void operator()(const std::shared_ptr<engine_t>& engine) { put_optional_engine(w_, engine); }
  void operator()(const std::unique_ptr<engine_t>& engine) { put_optional_engine(w_, engine); }
  void operator()(const recent_t& queue) { put_queue(w_, queue); }
  void operator()(const std::unique_ptr<seeded_pick_t>& pick) {
    if (!pick) {
      w_.PutNull();
      return;
    }
    auto a = odlWriter::BeginArray(w_);
    put_engine(a, pick->engine);
    a.PutInt(pick->id);
  }
  void operator()(stored_as_t<form_t::cell, const std::int32_t> f) { w_.PutUInt(static_cast<std::uint32_t>(f.value)); }
  void operator()(stored_as_t<form_t::trail, const recent_t> f) { put_queue(w_, f.value); }
  void operator()(stored_as_t<form_t::use_list, const recent_t> f) {
    if (f.value.empty()) {
      w_.PutNull();
    } else {
      put_queue(w_, f.value);
    }
  }
  void operator()(stored_as_t<form_t::unread, const std::int32_t> f) { w_.PutInt(f.value); }
  void operator()(watched_field_t<const bool, const std::set<std::int32_t>> f) {
    if (!f.watching || f.ids.empty()) {
      w_.PutNull();
      return;
    }
    auto a = odlWriter::BeginArray(w_);
    for (const std::int32_t id : f.ids) a.PutInt(id);
  }

 private:
  odlWriter& w_;
};

// Whole tenths of seconds of the program clock.
std::uint64_t memory_clock_tenths() {
  const double t = GetTime() * 10.0;
  if (!(t >= 0.0)) return 0;
  if (t >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(t);
}

}  // namespace

void push_recent(recent_t& queue, std::int32_t value, std::size_t limit) {
  if (queue.empty()) {
    queue.push_front(value);
    return;
  }
  if (value == queue.front() || value == -1) return;
  if (queue.front() == -1) queue.pop_front();
  std::erase(queue, value);
  queue.push_front(value);
  if (queue.size() > limit) queue.resize(limit);
}

void log_t::reset() { moved = false; }

// ---------------------------------------------------------------------------
// pc_t

pc_t::pc_t(const odlNode& record) {
  memory_reader_t r("pc", record);
  if (!r.version_matches()) return;
  visit_fields(*this, r);
  r.report(pc_record_size);
}

void pc_t::save(odlWriter& w) const {
  w.PutInt(memory_record_version);
  visit_fields(*this, memory_writer_t(w));
}

// ---------------------------------------------------------------------------
// seeded_pick_t

seeded_pick_t::seeded_pick_t(const engine_t& seed, std::span<const std::pair<std::int32_t, std::int32_t>> ranges)
    : engine(seed) {
  // The candidates are the new parts of each range, as intervals: ranges may
  // span millions of ids, so they are counted and indexed, never listed.
  struct interval_t {
    std::int64_t low;
    std::int64_t high;  // inclusive
  };
  std::vector<interval_t> seen;      // sorted, disjoint
  std::vector<interval_t> fresh;     // candidates in order
  for (const auto& [low32, high32] : ranges) {
    const std::int64_t low = low32;
    const std::int64_t high = high32;
    if (low > high) continue;
    std::int64_t at = low;
    for (const interval_t& s : seen) {
      if (s.high < at) continue;
      if (s.low > high) break;
      if (s.low > at) fresh.push_back({at, s.low - 1});
      at = s.high + 1;
      if (at > high) break;
    }
    if (at <= high) fresh.push_back({at, high});
    seen.push_back({low, high});
    std::sort(seen.begin(), seen.end(), [](const interval_t& a, const interval_t& b) { return a.low < b.low; });
    std::vector<interval_t> merged;
    for (const interval_t& s : seen) {
      if (!merged.empty() && s.low <= merged.back().high + 1) {
        merged.back().high = std::max(merged.back().high, s.high);
      } else {
        merged.push_back(s);
      }
    }
    seen = std::move(merged);
  }
  std::uint64_t count = 0;
  for (const interval_t& f : fresh) count += static_cast<std::uint64_t>(f.high - f.low + 1);
  if (count == 0) return;
  engine.step();
  std::uint64_t index = engine.lo % count;
  for (const interval_t& f : fresh) {
    const auto size = static_cast<std::uint64_t>(f.high - f.low + 1);
    if (index < size) {
      id = static_cast<std::int32_t>(f.low + static_cast<std::int64_t>(index));
      return;
    }
    index -= size;
  }
}

namespace {
std::vector<std::pair<std::int32_t, std::int32_t>> pick_ranges(const unit::unit_t& unit) {
  constexpr std::int32_t pick_passive = 84;
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  unit.for_each_passive(pick_passive, [&ranges](const info::passiveinf_t& row) {
    ranges.emplace_back(row.args[0], row.args[1]);
    return false;
  });
  return ranges;
}
}  // namespace

seeded_pick_t::seeded_pick_t(const unit::unit_t& unit) : seeded_pick_t(unit.seeds, pick_ranges(unit)) {}

// ---------------------------------------------------------------------------
// ai_t

ai_t::ai_t(const engine_t& seed, std::int32_t first, std::int32_t second)
    : move_rng(seed), think_rng(seed), action_rng(seed), spare_rng(seed), ack_first(first), ack_second(second) {
  think_rng.discard(1);
  action_rng.discard(2);
  spare_rng.discard(3);
}

ai_t::ai_t(const odlNode& record) {
  memory_reader_t r("ai", record);
  if (!r.version_matches()) {
    // Not rebuilt from the record: fresh engines rather than dead ones.
    move_rng.seed_random();
    think_rng.seed_random();
    action_rng.seed_random();
    spare_rng.seed_random();
    return;
  }
  visit_fields(*this, r);
  r.report(ai_record_size);

  // A restored contact counts as changed at its next evaluation.
  contact_state = contact_state > 0 ? 2 : contact_state < 0 ? -2 : 0;
  const std::uint64_t t = memory_clock_tenths();
  move_rng.discard(t % 13);
  think_rng.discard(t % 19);
  action_rng.discard(t % 23);
  spare_rng.discard(t % 29);
  if (attack_rng) attack_rng->discard(t % 11);
}

void ai_t::reset() {
  moved = false;
  acted = false;
  turn_used = false;
  held = false;
  joined = false;
  use_pending = false;
}

void ai_t::save(odlWriter& w) const {
  w.PutInt(memory_record_version);
  visit_fields(*this, memory_writer_t(w));
}

void ai_t::invert_memory(const stratum::implement_t& floor, stratum::grid_no cell) {
  const stratum::point_t at = stratum::from_grid_no(cell);
  recent_t around;
  for (std::int32_t d = 0; d < 8; ++d) {
    std::int32_t n = -1;
    if (at.x != stratum::none) {
      const stratum::point_t o = stratum::dir_offset(d);
      n = stratum::to_grid_no({at.x + o.x, at.y + o.y});
    }
    if (std::find(trail.begin(), trail.end(), n) == trail.end()) around.push_back(n);
  }
  recent_t exits;
  for (std::uint32_t room = 0; room < floor.room_count(); ++room) {
    for (const stratum::grid_no e : floor.group_at(static_cast<std::int32_t>(room))) {
      if (std::find(exit_memory.begin(), exit_memory.end(), e) == exit_memory.end()) exits.push_back(e);
    }
  }
  trail = std::move(around);
  exit_memory = std::move(exits);
  goal_cell = -1;
}

// ---------------------------------------------------------------------------

unit_memory_t load_unit_memory(const odlNode& unit_map) {
  unit_memory_t memory;
  // Only records that open with the current version are installed: a unit
  // without one builds its memory afresh from its own seed.
  const auto current = [](const odlNode* record) {
    const odlNode* first = record ? record->At(0) : nullptr;
    return first && odlValue(*first).ToInt().value_or(0) == memory_record_version;
  };
  const auto refused = [](const char* key, const odlNode* record) {
    if (!record) return;
    if (!record->IsArray()) {
      print_log("battle memory: the \"%s\" value of a saved unit is not a record; ignored", key);
    } else {
      const odlNode* first = record->At(0);
      print_log("battle memory: the \"%s\" record has version %d, not %d; ignored", key,
                first ? odlValue(*first).ToInt().value_or(0) : 0, memory_record_version);
    }
  };
  const odlNode* pc = unit_map.Find("pc");
  const odlNode* ai = unit_map.Find("ai");
  if (current(pc)) {
    memory.pc = std::make_shared<pc_t>(*pc);
  } else {
    refused("pc", pc);
  }
  if (current(ai)) {
    memory.ai = std::make_shared<ai_t>(*ai);
  } else {
    refused("ai", ai);
  }
  return memory;
}

}  // namespace ostrel::battle::logic
