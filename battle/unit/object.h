// Everything that stands or lies on a dungeon floor during a battle: the
// object base with its serial and master rows, and the floor objects (traps,
// stops and items lying on a cell). The rules, the AI, the presentation and
// the battle save call the virtual operations below through object pointers,
// so their order and meaning are part of the contract.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "core/noncopyable.h"
#include "data/data_fwd.h"
#include "data/item.h"

class odlWriter;

namespace ostrel::driver {
class node_t;
}

namespace ostrel::battle::unit {

// Top byte 0x20 marks battle objects; the low 24 bits count and wrap.
inline constexpr std::uint32_t serial_mark = 0x20000000u;

// Reads the world's serial counter, then advances it.
std::uint32_t make_serial(std::int32_t& counter);

// {speaker's current data id, 0, voice situation}.
struct voice_request_t {
  std::int32_t id = 0;
  std::int32_t reserved = 0;
  std::int32_t kind = 0;
  friend bool operator==(const voice_request_t&, const voice_request_t&) = default;
};
using voice_requests_t = std::vector<voice_request_t>;

using serial_map_t = std::map<std::uint32_t, std::uint32_t>;

// The construction arguments every object class starts with.
struct object_args_t {
  system_t* system = nullptr;
  std::uint32_t serial = 0;
  const info::unitinf_t* data = nullptr;
  // A presentation node waiting for the object's actor.
  std::shared_ptr<driver::node_t> pending;
};

class object_t : public std::enable_shared_from_this<object_t>, ostrel::noncopyable {
 public:
  explicit object_t(const object_args_t& args);
  virtual ~object_t();

  // The save record: "unit" (serial) and "race" (race id); classes add theirs.
  virtual void write(odlWriter& map) const;
  // After a restore, with the old-to-new and new-to-old serial maps.
  virtual bool relink(const serial_map_t& old_to_new, const serial_map_t& new_to_old);
  // Hands the pending presentation item to the object's actor.
  virtual void flush_to_actor();
  // Hands a presentation node to the object's actor, found by its serial
  // through the world's facade; an empty node or a missing actor does nothing.
  virtual void pass_to_actor(const std::shared_ptr<driver::node_t>& node);
  // btText group 1 of the current data id; empty when absent.
  virtual basic_string_t name() const;
  virtual basic_string_t display_name() const;
  // The name, or "R(%d)" with the race id when it is empty.
  virtual basic_string_t log_name() const;
  virtual voice_requests_t voice_requests(std::int32_t kind, std::int32_t extra) const;
  virtual void add_voice_request(voice_requests_t& list, std::int32_t kind, std::int32_t extra) const;
  virtual bool may_voice(std::int32_t kind) const;
  virtual stratum::point_t* left_top() = 0;
  virtual bool is_visible() const;

  const stratum::point_t& cell() const { return *const_cast<object_t*>(this)->left_top(); }
  std::int32_t race_id() const;
  std::int32_t data_id() const;
  // The current data row's kind (0 without a row).
  std::int32_t data_kind() const;

  system_t* system;
  const std::uint32_t serial;
  std::shared_ptr<driver::node_t> pending;
  const info::unitinf_t* const race;
  const info::unitinf_t* data;
  // Held while the object's actor waits to be shown (a spawn's token, shared
  // by everything one use made; the use's order lets go of its own copy).
  std::shared_ptr<std::int32_t> hide_token;
};

// The cell of a floor object; x and y stay reachable through references.
struct has_lt_t {
  explicit has_lt_t(stratum::point_t p) : lt(p) {}
  stratum::point_t lt;
  std::int32_t& x = lt.x;
  std::int32_t& y = lt.y;
};

class lower_t : public object_t, public has_lt_t {
 public:
  lower_t(const object_args_t& args, stratum::point_t cell);
  void write(odlWriter& map) const override;
  stratum::point_t* left_top() override { return &lt; }
};

class ltrap_t : public lower_t {
 public:
  static constexpr std::int32_t no_count = 0x7FFFFFFF;
  ltrap_t(const object_args_t& args, stratum::point_t cell, std::int32_t no, bool ext, std::int32_t rem);
  void write(odlWriter& map) const override;
  // The name followed by "(rem)" when a count is shown.
  basic_string_t display_name() const override;

  bool ext = false;
  std::int32_t rem = no_count;
  std::int32_t no = 0;
};

class litem_t : public lower_t {
 public:
  litem_t(const object_args_t& args, stratum::point_t cell, const data::item_t& item);
  void write(odlWriter& map) const override;
  basic_string_t name() const override;
  basic_string_t display_name() const override;
  basic_string_t log_name() const override;

  mutable data::item_t item;
};

class unit_t;

// The unit's name into <unit>, coloured by its side.
void colored_name(text_args_t& args, const unit_t& unit);
// An object's name into the tag of its kind: items, traps, anything else.
void object_name(text_args_t& args, const object_t& object);

}  // namespace ostrel::battle::unit
