// The battle screen's pop-ups over a cell: the exclamation mark, item,
// kotodama and youkon pictures and the captured unit's sprite.
#include <memory>

#include "core/core.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "interface/actor_table.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"
#include "interface/pop_any.h"
#include "interface/popups.h"

namespace ostrel::Interface {

namespace {

// The youkon picture sits just below the sixteen kotodama pictures, 1015 to 1030, so a new number
// here must stay out of that range.
constexpr std::int32_t youkon_image = 1014;
constexpr std::int32_t kotodama_first_image = 1015;
// Only actors of this kind (sprites) have a figure to pop.
constexpr std::int32_t capture_kind = 83;

}  // namespace

std::int32_t kotodama_image(std::int32_t kotodama_id) {
  // The four-bit mask keeps the offset within 0 to 15 whatever the id. An id of 0x00300000 gives
  // 3, so image 1018.
  return kotodama_first_image + static_cast<std::int32_t>((static_cast<std::uint32_t>(kotodama_id) >> 20) & 15u);
}

std::int32_t item_image(std::int32_t alias_id) {
  // The bit is set with an OR, not added, so an alias that already carries it comes out unchanged.
  // Alias 5 gives 0x200005, while 0 stays 0.
  return alias_id == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(alias_id) | 0x200000u);
}

handle_t battle_screen_t::pop_exclamation(cell_t cell) {
  // The cell is captured by value and turned into a ground position inside the command, so the
  // position is the one that holds when the command runs.
  return make_command(describe("pop_exclamation", cell), [this, cell] { cockpit().pop_exclamation(cell_on_ground(cell)); });
}

handle_t battle_screen_t::pop_item(std::int32_t item, cell_t cell, bool quick) {
  return make_command(describe("pop_item", item, cell, quick), [this, item, cell, quick] {
    // The row is looked up when the command runs. An unknown item pops nothing, though the caller
    // still gets a handle.
    const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(item);
    if (!row) return;
    // The quick flag only picks the parameter set; the picture is the same either way.
    POP_ANY::pop_image_with(*core_, cell_on_ground(cell), quick ? POP_ANY::short_item_param : POP_ANY::item_param,
                            std::make_unique<POP_ANY::image_shape_t>(*core_, item_image(row->alias_id)));
  });
}

handle_t battle_screen_t::pop_kotodama(std::int32_t kotodama_id, cell_t cell) {
  return make_command(describe("pop_kotodama", kotodama_id, cell), [this, kotodama_id, cell] {
    POP_ANY::pop_image(*core_, cell_on_ground(cell),
                       std::make_unique<POP_ANY::image_shape_t>(*core_, kotodama_image(kotodama_id)));
  });
}

handle_t battle_screen_t::pop_youkon(cell_t cell) {
  return make_command(describe("pop_youkon", cell), [this, cell] {
    POP_ANY::pop_image(*core_, cell_on_ground(cell), std::make_unique<POP_ANY::image_shape_t>(*core_, youkon_image));
  });
}

handle_t battle_screen_t::make_kotodama_popup_callback(std::int32_t kotodama_id, cell_t cell) {
  return pop_kotodama(kotodama_id, cell);
}

// One youkon picture whatever the amount: the log line says how many.
handle_t battle_screen_t::make_youkon_popup_callback(std::int32_t, cell_t cell) { return pop_youkon(cell); }

handle_t battle_screen_t::pop_capture(std::int32_t actor_id, cell_t cell) {
  return make_command(describe("pop_capture", actor_id, cell), [this, actor_id, cell] {
    const actorinf_t* record = actorinf_t::find(actor_id);
    // A missing record must be ruled out before its kind is read. In both refused cases the
    // command ends without popping anything.
    if (!record || record->kind != capture_kind) return;
    POP_ANY::pop_sprite(*core_, cell_on_ground(cell), POP_ANY::make_sprite_shape(*core_, *record));
  });
}

}  // namespace ostrel::Interface
