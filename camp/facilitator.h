// The camp places: what a camp scene is opened for (the camp itself, a shop,
// the refinery, the storage, the delivery counter, the barn, one shortcut
// slot). A place makes the scene's viewers, opens its first node, lists the
// commands of the command menu and, where a script opened it, reports the
// outcome of the visit in the script variable "Result" when it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/camp_io.h"

namespace ostrel::info {
struct unitinf_t;
}

namespace ostrel::camp {

class balloon_viewer_t;
class base_viewer_t;
class money_viewer_t;
class status_viewer_t;
class system_t;

class facilitator_t {
 public:
  facilitator_t(bool opened_by_script, bool advance_script)
      : opened_by_script(opened_by_script), advance_script(advance_script) {}
  facilitator_t(const facilitator_t&) = delete;
  facilitator_t& operator=(const facilitator_t&) = delete;
  virtual ~facilitator_t() = default;

  virtual std::shared_ptr<status_viewer_t> make_status_viewer(system_t& system);
  virtual std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system);
  virtual std::shared_ptr<balloon_viewer_t> make_balloon_viewer(system_t& system);
  // Opens the place's first node.
  virtual void launch(system_t& system) = 0;
  virtual bool shows_balloon() { return true; }

  // Made by the script function (outside a dungeon).
  bool opened_by_script;
  // The scenario keeps stepping under the camp (the camp of the scripts only).
  bool advance_script;
};

// One command row: the battle text id (group 0) of its label, whether it
// can be chosen now, and its colour (0xAARRGGBB).
using row_adder_t = std::function<void(std::int32_t id, bool enabled, std::uint32_t colour)>;

inline constexpr std::uint32_t kRowWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kRowGrey = 0xFF808080u;
inline constexpr std::uint32_t kRowYellow = 0xFFFFFF00u;

// The places whose first node is the command menu.
class command_facilitator_t : public facilitator_t {
 public:
  using facilitator_t::facilitator_t;

  // The status panel of the player.
  std::shared_ptr<status_viewer_t> make_status_viewer(system_t& system) override;
  // Opens the command menu; "se003" when none was made.
  void launch(system_t& system) override;
  // The rows of the command menu, in order; the flag is read by no place.
  virtual void add_commands(io_t& io, bool flag, const row_adder_t& add) = 0;
  // What lies under the player (when anything does), for the command menu.
  virtual const underfoot_t* floor_objects() { return nullptr; }
  virtual void clear_floor_objects() {}
};

// The four money and youkon places: the storage and the delivery counter
// show the money, the shops and the refinery preview changes of what they
// count, the camp adds the youkon pool and the barn previews it.
class static_money_facilitator_t : public command_facilitator_t {
 public:
  using command_facilitator_t::command_facilitator_t;
  std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system) override;
};

class dynamic_money_facilitator_t : public command_facilitator_t {
 public:
  dynamic_money_facilitator_t(bool opened_by_script, bool advance_script, std::int32_t money_kind)
      : command_facilitator_t(opened_by_script, advance_script), money_kind(money_kind) {}
  std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system) override;
  // What the money viewer counts: 0 money, 1 kotodama items, 2 the variable
  // "TMP_KOTODAMA".
  std::int32_t money_kind;
};

class static_youkon_facilitator_t : public command_facilitator_t {
 public:
  using command_facilitator_t::command_facilitator_t;
  std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system) override;
};

class dynamic_youkon_facilitator_t : public command_facilitator_t {
 public:
  using command_facilitator_t::command_facilitator_t;
  std::shared_ptr<money_viewer_t> make_money_viewer(system_t& system) override;
};

// The camp itself: opened by the script (both flags set) or by the battle's
// camp command inside a dungeon (neither).
class camp_t : public static_youkon_facilitator_t {
 public:
  camp_t(bool opened_by_script, bool advance_script);
  // Writes "Result" when the script opened the camp.
  ~camp_t() override;

  bool shows_balloon() override { return false; }
  void add_commands(io_t& io, bool flag, const row_adder_t& add) override;
  const underfoot_t* floor_objects() override;
  void clear_floor_objects() override;

  // 0 left, 1 save chosen, 2 load chosen, 3 operation manual chosen.
  std::int32_t result = 0;
  // The floor items and the other floor objects under the player.
  underfoot_t floor;
};

// The goods a shop offers.
struct catalogue_t {
  std::vector<const info::unitinf_t*> rows;
  // The sell list offers the storage expansion while the expansion step is
  // below this (0: no offer).
  std::uint32_t expansion_limit = 0;
  // A private copy of the master row 0x080200FF, the expansion offer.
  std::shared_ptr<info::unitinf_t> expansion_row;
};

// The catalogue of a shop of the mode (0 the shop, 1 and 2 the exchange)
// from the goods of the script: lineup ids (top byte 0) bring every item of
// their lineup records, negative numbers -n (mode 0 only) the expansion offer
// up to step n, other ids their master row; each row once, by sort number.
catalogue_t make_catalogue(std::int32_t shop_mode, const std::vector<std::int32_t>& goods);

class shop_t : public dynamic_money_facilitator_t {
 public:
  // Mode 0 counts money, mode 2 the variable "TMP_KOTODAMA".
  shop_t(std::int32_t shop_mode, const std::vector<std::int32_t>& goods);
  // Writes "Result": sold + 2 x bought.
  ~shop_t() override;
  void add_commands(io_t& io, bool flag, const row_adder_t& add) override;

  std::int32_t shop_mode;
  // The player bought from the shop (the shop sold).
  bool sold = false;
  // The player sold at least one unit to the shop (the shop bought).
  bool bought = false;
  catalogue_t catalogue;
};

class refinery_t : public dynamic_money_facilitator_t {
 public:
  refinery_t() : dynamic_money_facilitator_t(true, false, 0) {}
  // Writes "Result": 1 when something was refined, else 0.
  ~refinery_t() override;
  void add_commands(io_t& io, bool flag, const row_adder_t& add) override;

  bool refined = false;
};

class storage_t : public static_money_facilitator_t {
 public:
  storage_t() : static_money_facilitator_t(true, false) {}
  void add_commands(io_t& io, bool flag, const row_adder_t& add) override;
};

class delivery_t : public static_money_facilitator_t {
 public:
  delivery_t() : static_money_facilitator_t(true, false) {}
  void add_commands(io_t& io, bool flag, const row_adder_t& add) override;
};

class barn_t : public dynamic_youkon_facilitator_t {
 public:
  barn_t() : dynamic_youkon_facilitator_t(true, false) {}
  void add_commands(io_t& io, bool flag, const row_adder_t& add) override;
};

// One shortcut slot used inside a dungeon: its first node is the shortcuts
// menu on that slot.
class shortcut_t : public facilitator_t {
 public:
  explicit shortcut_t(std::int32_t slot) : facilitator_t(false, false), slot(slot) {}
  // Opens the shortcuts menu; "se003" when none was made.
  void launch(system_t& system) override;

  std::int32_t slot;
};

}  // namespace ostrel::camp
