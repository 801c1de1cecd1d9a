/*
 * Runs the lists in which an item or skill acts on a chosen belonging: appraising it,
 * strengthening or appending to it, or sending it to the storage. A row holds its target's index
 * and a description of the source, and execute finds both again before it acts. Appraise and extra
 * change the target first, then use the source, and put the target back if that use is refused.
 * Transfer moves a unit first and then corrects the source's index, because the move can shift the
 * entries.
 */
#include "camp/items/target_menu.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "camp/dungeon_record.h"
#include "camp/items/belongings_menu.h"
#include "camp/items/effect_part.h"
#include "camp/system.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/passives.h"
#include "host/text/text.h"

namespace ostrel::camp {

namespace {

// Values of a skill's effect_type that the extra list handles; its rows are disabled for other
// values.
constexpr std::int32_t kStrengthen = 14;
constexpr std::int32_t kAppend = 15;
constexpr std::uint8_t kNoTransfer = 0x02;
constexpr std::int32_t kNoRoomText = 244;
constexpr std::int32_t kLockedText = 245;

std::int32_t played(std::int32_t result) {
  sound::play_se(result != -1 ? "se001" : "se003");
  return result;
}

// The caller must pass a hex digit. Lower-case letters follow upper-case ones in ASCII, so one
// comparison separates them: 'c' and 'C' both give 12.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c >= 'a' ? c - 'a' : c - 'A') + 10;
}

// The target's entry, or null (with a log line) when the list changed.
data::item_t* target_entry(const target_row_t& row, const char* what) {
  // The pointer leads into the live vector and lasts until entries are inserted or removed, so
  // callers copy the entry before a step that may do so.
  const std::int32_t index = checked_index(row, what);
  return index < 0 ? nullptr : &row.list->get().items[static_cast<std::size_t>(index)];
}

// The source's current index, or -1 (with a log line) when it has gone.
bool source_present(const target_row_t& row, std::int32_t& current) {
  if (row.source.find(current)) return true;
  print_log("camp: the item 0x%08x that acts is no longer in the belongings", row.source.id);
  return false;
}

// A refused use leaves the target as it was.
void restore_target(const target_row_t& row, const data::item_t& before) {
  std::vector<data::item_t>& items = row.list->get_for_update().items;
  // The attempt may have changed the list, so the old state is written back only if the same item
  // id is still at this index.
  if (row.index >= items.size() || items[row.index].id != before.id) return;
  items[row.index] = before;
  // Passives worked out from the changed entry must not outlive it.
  data::invalidate_passives();
}

}  // namespace

// Halves each hex digit in a bracketed tag, rounding up: f becomes 8, 8 becomes 4, 1 stays 1. So
// "[ff8]" turns into "[884]". The result is at most 8, so adding it to '0' gives a valid digit.
basic_string_t darken_colour_tags(const basic_string_t& text) {
  const std::string_view in = text.view();
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] == '[') {
      std::size_t end = i + 1;
      while (end < in.size() && std::isxdigit(static_cast<unsigned char>(in[end]))) ++end;
      // A tag needs at least one digit and a closing bracket; "[]", "[12" and "[xy]" are copied as
      // ordinary text.
      if (end > i + 1 && end < in.size() && in[end] == ']') {
        out += '[';
        for (std::size_t d = i + 1; d < end; ++d) out += static_cast<char>('0' + (hex_value(in[d]) + 1) / 2);
        out += ']';
        i = end + 1;
        continue;
      }
    }
    // Copies a whole character, so that a later byte of a multi-byte one is not taken for '['. The
    // minimum of 1 keeps the loop moving if the length comes back as 0.
    const std::size_t length = std::max<std::size_t>(host::text::char_length(in, i), 1);
    out.append(in.substr(i, length));
    i += length;
  }
  return basic_string_t(std::string_view(out));
}

// ---- the source ----

bool item_source_t::find(std::int32_t& current) const {
  current = -1;
  // A source with its own object does not come from the belongings: it counts as present, and
  // `current` stays -1.
  if (object) return true;
  const std::pair<bool, std::int32_t> found = find_in_belongings(belongings_reference_t{id, index, 0});
  current = found.second;
  return found.first;
}

std::int32_t target_row_t::use_source(inputter::state_t& state, std::int32_t source_index,
                                      const data::item_t* before, const data::item_t* after) const {
  io_t& io = *system->io;
  // The object takes precedence over the id, and the index is used for an item source alone. With
  // neither, the use is refused.
  if (source.object) return io.use_skill(source.object.get(), state, before, after);
  if (source.id != 0) return io.use_item(source_index, state, before, after);
  return -1;
}

float target_plugin_t::offset_x(float left, float width, float gap) {
  // With left 100, width 300 and gap 10 the list starts at 410 beside its parent, or at 168 over
  // it.
  return beside_parent ? left + width + gap : left + 68.0f;
}

basic_string_t target_plugin_t::header_text() { return data::text_t::instance().find(1, source.source_id()); }

// ---- appraise ----

bool appraise_menu_t::data_t::enabled() const { return !item.identified(); }

std::int32_t appraise_menu_t::data_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t& state,
                                              bool) const {
  std::int32_t source_index = -1;
  data::item_t* entry = target_entry(*this, "appraise");
  if (!entry || !source_present(*this, source_index)) return played(-1);
  // Marks the section as changing before the entry is written through the pointer.
  list->get_for_update();
  const data::item_t before = *entry;
  // Set before the source is used, so that the use receives the identified item. Other flag bits
  // are kept, and an entry with id 0 is left alone.
  if (entry->id != 0) entry->flags = (entry->flags & ~data::item_t::kUnidentified) | data::item_t::kIdentified;
  // A separate copy, because using the source can change the list that `entry` points into.
  const data::item_t copy = *entry;
  const std::int32_t result = use_source(state, source_index, nullptr, &copy);
  if (result == -1) restore_target(*this, before);
  return played(result);
}

void appraise_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                         std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, index, source);
}

// ---- extra ----

extra_menu_t::data_t::data_t(system_t* system, const data::item_t& item, std::uint32_t index,
                             const item_source_t& source)
    : target_row_t(system, item, index, source),
      skill(fld_t<info::skillinf_t>::instance().find(source.source_id())) {}

bool extra_menu_t::data_t::enabled() const {
  if (!skill || !entry(item) || !item.identified()) return false;
  const effect_part_t part = effect_part_of(*skill);
  // The effect part's parameter names the item kind it works on, and its first word is the number
  // of steps.
  if (skill->effect_type == kStrengthen)
    return item.master && item.master->kind == part.parameter &&
           system->io->can_refine(*list, static_cast<std::int32_t>(index), part.first_word);
  // Here the first word is the append itself, and the target must be of kind 7 and able to take
  // it.
  if (skill->effect_type == kAppend) return item.master && item.master->kind == 7 && item.would_add_append(part.first_word);
  return false;
}

void extra_menu_t::data_t::adjust_describe_mode(std::int32_t& mode) const {
  if (!skill || skill->effect_type != kStrengthen || !item.single() || !item.identified()) return;
  // Mode 1 is the plain description; a negative mode carries the level gain to show.
  mode = 1;
  if (!enabled()) return;
  const std::int64_t cap = data::config_t::instance().item_level_cap();
  const std::int64_t level = item.level;
  // The new level is held between -cap and cap. With cap 99, level 98 and 3 steps the gain is 1,
  // so the mode becomes -1; level 5 gives -3. The sum is 64-bit so that it cannot overflow.
  const std::int64_t change =
      std::min(std::max(level + effect_part_of(*skill).first_word, -cap), cap) - level;
  if (change >= 1) mode = -static_cast<std::int32_t>(change);
}

std::int32_t extra_menu_t::data_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t& state,
                                           bool) const {
  std::int32_t source_index = -1;
  data::item_t* entry = target_entry(*this, "extra");
  if (!entry || !source_present(*this, source_index) || !skill) return played(-1);
  list->get_for_update();
  // Taken before the change: it is both the "before" state for the use and what a refusal
  // restores.
  const data::item_t before = *entry;
  const std::int32_t amount = effect_part_of(*skill).first_word;
  const auto at = static_cast<std::int32_t>(index);
  if (skill->effect_type == kStrengthen) {
    if (system->io->refine(*list, at, amount).code == -1) return played(-1);
  } else if (skill->effect_type == kAppend) {
    if (!entry->add_append(amount)) return played(-1);
  } else {
    return played(-1);
  }
  // Dropped before the source is used, so that the use does not work with passives from the old
  // entry.
  data::invalidate_passives();
  // Read again by index because refine works on the list, not through `entry`.
  const data::item_t after = list->get().items[index];
  const std::int32_t result = use_source(state, source_index, &before, &after);
  if (result == -1) restore_target(*this, before);
  return played(result);
}

void extra_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                      std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, index, source);
}

// ---- transfer ----

bool transfer_menu_t::data_t::enabled() const {
  // 0 means not yet decided, 1 movable, -1 not movable. The first call settles it for the life of
  // the row, which spares label() a new check each time.
  if (movable != 0) return movable > 0;
  // Stored up front, so that the early returns below also leave a settled answer.
  movable = -1;
  if (!system->io->in_dungeon()) return false;
  data::item_t* target = entry(item);
  if (!target || !target->master || (target->master->flags68 & kNoTransfer) != 0 || !target->identified())
    return false;
  // The last unit of the transfer item cannot send itself.
  if (!source.object && static_cast<std::int32_t>(index) == source.index &&
      (target->single() || target->count < 2))
    return false;
  const int code = data::game_sections().strage.get().can_move(list->get(), *target);
  // A lack of room still leaves the row enabled, so that choosing it can explain the refusal with
  // a notice.
  if (code == data::kItemAllowed || code == data::kItemNoRoom) movable = 1;
  return movable > 0;
}

basic_string_t transfer_menu_t::data_t::label() const {
  const basic_string_t text = item_data_t::label();
  // Colour tags inside the label set their own colours, so they are darkened separately for a
  // disabled row.
  return enabled() ? text : darken_colour_tags(text);
}

std::int32_t transfer_menu_t::data_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t& state,
                                              bool) const {
  std::int32_t source_index = -1;
  data::item_t* target = target_entry(*this, "transfer");
  if (!target || !source_present(*this, source_index)) return played(-1);
  io_t& io = *system->io;
  data::item_list_t& belongings = list->get();
  data::item_list_t& storage = data::game_sections().strage.get();
  // Asked again because enabled() keeps its first answer while the storage may have changed.
  const int code = storage.can_move(belongings, *target);
  if (code == data::kItemNoRoom) {
    io.notice(data::text_t::instance().find(0, kNoRoomText), nullptr);
    // Not -1, so the accepting sound is played although nothing has moved.
    return played(6);
  }
  // A locked item gets its notice here, then leaves through the next line as a refusal.
  if (code == data::kItemLocked) io.notice(data::text_t::instance().find(0, kLockedText), nullptr);
  if (code != data::kItemAllowed) return played(-1);

  list->get_for_update();
  // Taken before the move, after which `target` may no longer refer to this item; the record and
  // the source's use both receive this copy.
  const data::item_t copy = *target;
  dungeon_record().note_sent_item(source.source_id(), io.player_id(), copy);
  data::game_sections().strage.get_for_update();
  // Shows whether the move removed an entry. With the target at 2 and the source at 5, the source
  // is then at 4; if the target's stack merely lost a unit, it stays at 5.
  const std::size_t entries = belongings.items.size();
  storage.move(belongings, *target, false);
  if (source.object) return played(io.use_skill(source.object.get(), state, nullptr, &copy));
  // The target's entry went: a source after it moved up by one.
  if (belongings.items.size() < entries && static_cast<std::int32_t>(index) < source_index) --source_index;
  // The corrected index must still name an item with the source's id, or a different item would be
  // used.
  if (source_index < 0 || static_cast<std::size_t>(source_index) >= belongings.items.size() ||
      belongings.items[static_cast<std::size_t>(source_index)].id != source.id) {
    print_log("camp: transfer: the item 0x%08x that acts is no longer at entry %d", source.id, source_index);
    return played(-1);
  }
  return played(io.use_item(source_index, state, nullptr, &copy));
}

void transfer_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                         std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, index, source);
}

}  // namespace ostrel::camp
