/*
 * Turns the motion document into a table of timed parts and plays a motion's parts onto the
 * timelines. The document is loaded at the first lookup; each item with a builder becomes a part,
 * filed by condition, section and time. To play a motion, prepare comes first, since parts may
 * shift the timing points there and the motion's end is fitted afterwards; run then resolves the
 * times against those points. The table is a single shared instance, dropped on a restore or on
 * request and built again at the next use.
 */
#include "battle/act/motion_table.h"

#include <optional>
#include <string>

#include "base/c_number.h"
#include "base/installed.h"
#include "battle/act/action.h"
#include "battle/act/run_context.h"
#include "battle/act/timeline.h"
#include "host/base/win_types.h"
#include "host/text/text.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace ostrel::battle::act {

// ---- the item cursor --------------------------------------------------------------------------

const odlNode* field_cursor_t::take() {
  // A field is used up even when its value does not convert, so later reads keep their places.
  // Past the end, or on an empty cursor, the readers get null and give their fallback.
  if (next_ == nullptr || next_ >= end_) return nullptr;
  return next_++;
}

float field_cursor_t::read_float(float fallback) {
  const odlNode* node = take();
  if (!node) return fallback;
  return odlValue(*node).ToFloat().value_or(fallback);
}

double field_cursor_t::read_double(double fallback) {
  const odlNode* node = take();
  if (!node) return fallback;
  return odlValue(*node).ToDouble().value_or(fallback);
}

std::int32_t field_cursor_t::read_int(std::int32_t fallback) {
  const odlNode* node = take();
  if (!node) return fallback;
  return odlValue(*node).ToInt().value_or(fallback);
}

// Text that does not convert to a boolean counts as true unless it is empty; other values that do
// not convert give the fallback.
bool field_cursor_t::read_bool(bool fallback) {
  const odlNode* node = take();
  if (!node) return fallback;
  const odlValue value(*node);
  if (std::optional<bool> b = value.ToBool()) return *b;
  if (odlValue::IsString(*node)) {
    const std::optional<odlText> text = value.ToString();
    return text && !odlTextView(*text).empty();
  }
  return fallback;
}

basic_string_t field_cursor_t::read_text() {
  const odlNode* node = take();
  if (!node) return {};
  const std::optional<odlText> text = odlValue(*node).ToString();
  return text ? basic_string_t(odlTextView(*text)) : basic_string_t();
}

void part_t::prepare(run_context_t&, const action_t&, double, timing_t&) {}

// ---- part times ---------------------------------------------------------------------------------

namespace {

// The order matters: the first bit found here is the one resolve treats as the first, and so as
// the scale when two are set.
constexpr std::int32_t section_bits[] = {0x100, 0x200, 0x400, 0x800, 0x1000};

// The timing point a section bit measures from; no bit: the motion's end.
double section_point(const timing_t& timing, std::int32_t bit) {
  switch (bit) {
    case 0x100:
      return 0.0;
    case 0x200:
      return timing.point1;
    case 0x400:
      return timing.point3;
    case 0x800:
      return timing.point4;
    case 0x1000:
      return timing.point5;
    default:
      return timing.point6;
  }
}

// The first bit of the section set in the word other than `skip`, or 0.
std::int32_t section_bit(std::int32_t section, std::int32_t skip) {
  // A skip of 0 excludes nothing, as none of the bits is 0.
  for (std::int32_t bit : section_bits) {
    if ((section & bit) != 0 && bit != skip) return bit;
  }
  return 0;
}

}  // namespace

// With one bit the time counts from its point: 0x200 with point1 at 0.5 and t 0.3 gives 0.8. With
// no bit it counts from point6.
double timing_t::resolve(std::int32_t section, double t) const {
  const std::int32_t first = section_bit(section, 0);
  const double k = section_point(*this, first);
  const std::int32_t other = first == 0 ? 0 : section_bit(section, first);
  if (other == 0) return k + t;
  // Two bits: the time is a point between the second bit's point and t,
  // scaled by the first bit's point.
  const double b = section_point(*this, other);
  // For 0x200 and 0x800 with point1 0.5, point4 2.0 and t 3.0 this gives 2.0 + 1.0 * 0.5 = 2.5.
  // Equal values return early, so 0 times an infinite k cannot turn into NaN.
  return b == t ? b : b + (t - b) * k;
}

// ---- the passes ------------------------------------------------------------------------------

std::vector<const motion_t::list_t*> motion_t::lists_for(const action_t& action) const {
  // Exactly three lists apply: the unconditional one, one by hit level and one by movement. A user
  // that is itself a subject counts as moved even when its corner stays the same. The pointers
  // lead into this motion and last only as long as it does.
  const bool strong = action.hit_level >= 2;
  const area_t& before = action.user.area_before;
  const area_t& after = action.user.area_after;
  const bool moved = action.user.is_subject() || before.x0 != after.x0 || before.y0 != after.y0;
  return {&parts_always, strong ? &parts_if_level2 : &parts_if_below2, moved ? &parts_if_moved : &parts_if_unmoved};
}

// Lets the parts adjust the timing record, then stretches it to the motion's own end. The walk
// over the parts is skipped when none of them asked for it, but the end is still fitted.
void motion_t::prepare(run_context_t& context, const action_t& action, timing_t& timing, bool) const {
  if (has_prepare) {
    for (const list_t* list : lists_for(action)) {
      for (const auto& [section, times] : *list) {
        for (const auto& [t, parts] : times) {
          // Resolved per part: an earlier prepare may have moved the points.
          for (const std::shared_ptr<part_t>& part : parts) part->prepare(context, action, timing.resolve(section, t), timing);
        }
      }
    }
  }
  // Resolved after the parts, so it counts from the points as they have left them. The end can
  // only lengthen point6; an earlier end, or a NaN, changes nothing.
  const double end = timing.resolve(end_section, end_time);
  if (end > timing.point6) {
    timing.point6 = end;
    // A motion whose end is tied to a hit level pulls point5 and point7 along only from level 2
    // up. With points 1.0, 1.5 and 2.0 and an end of 1.8, point5 and point6 become 1.8 and point7
    // stays 2.0.
    if ((flags & 0x30000u) == 0 || action.hit_level >= 2) {
      if (timing.point6 > timing.point5) timing.point5 = timing.point6;
      if (timing.point6 > timing.point7) timing.point7 = timing.point6;
    }
  }
}

void motion_t::run(stage_t& stage, run_context_t& context, action_t& action, timing_t& timing,
                   bool has_followup) const {
  for (const list_t* list : lists_for(action)) {
    // Reset for each list, because the starting nodes are the origins and stand for time 0.
    double previous = 0.0;
    stage_nodes_t nodes{stage.first.origin, stage.second.origin};
    for (const auto& [section, times] : *list) {
      for (const auto& [t, parts] : times) {
        if (parts.empty()) continue;
        const double r = timing.resolve(section, t);
        // Neighbouring groups that resolve to the same time share their nodes instead of asking
        // the timelines again. Zero, negative and NaN times use the origins, yet the parts are
        // still given the resolved time itself.
        if (r != previous) {  // a NaN always differs
          previous = r;
          if (r > 0.0) {
            nodes = {stage.first.at(r), stage.second.at(r)};
          } else {
            nodes = {stage.first.origin, stage.second.origin};
          }
        }
        for (const std::shared_ptr<part_t>& part : parts) {
          part->run(nodes, context, action, previous, timing, has_followup);
        }
      }
    }
  }
}

// ---- the part table ----------------------------------------------------------------------------

namespace {

using builder_t = std::shared_ptr<part_t> (*)(field_cursor_t&);

// Gives every part class the same function type, so that the table below can be indexed by type
// code. A class listed there needs a constructor that takes the cursor.
template <class P>
std::shared_ptr<part_t> build(field_cursor_t& in) {
  return std::make_shared<P>(in);
}

// One row per type code 0 to 24; the empty rows make nothing.
constexpr builder_t part_builders[] = {
    nullptr,                // 0
    &build<step_t>,         // 1
    &build<damage_t>,       // 2
    &build<se_t>,           // 3
    &build<hitmark_t>,      // 4
    &build<effect_t>,       // 5
    nullptr,                // 6
    nullptr,                // 7
    nullptr,                // 8
    &build<shake_t>,        // 9
    nullptr,                // 10
    nullptr,                // 11
    &build<warp_t>,         // 12
    nullptr,                // 13
    &build<user_move_t>,    // 14
    &build<voice_t>,        // 15
    &build<blow_t>,         // 16
    &build<singly_t>,       // 17
    &build<alpha_t>,        // 18
    &build<valets_flash_t>, // 19
    &build<recipro_t>,      // 20
    &build<scale_t>,        // 21
    &build<end_regard_t>,   // 22
    &build<resume_music_t>, // 23
    &build<dark_t>,         // 24
};

}  // namespace

// The range is checked before the table is read, and empty rows give null just as unknown codes
// do. The flags must be in the cursor before the builder runs, since several constructors read
// them from there.
std::shared_ptr<part_t> make_part(std::uint32_t type, field_cursor_t& cursor, std::uint32_t flags) {
  if (type >= std::size(part_builders) || part_builders[type] == nullptr) return nullptr;
  cursor.flags = flags;
  return part_builders[type](cursor);
}

// ---- reading the document ------------------------------------------------------------------

namespace {

// A key's leading decimal digits, as the C library reads them with a 32-bit
// unsigned long.
std::uint32_t key_number(const odlText& key) {
  // The copy ends in a zero byte, which the C-style reader needs. A key without leading digits
  // gives 0, and "12ab" gives 12.
  const std::string text(odlTextView(key));
  return strtoul32(text.c_str(), nullptr, 10);
}

// An item's code: integers, booleans and numeric text.
std::optional<std::uint32_t> item_code(const odlNode& node) {
  const odlValue value(node);
  if (std::optional<std::int32_t> i = value.ToInt()) return static_cast<std::uint32_t>(*i);
  if (std::optional<bool> b = value.ToBool()) return *b ? 1u : 0u;
  return std::nullopt;
}

// The first matching bit decides alone: an item with both 0x10000 and 0x80000 is filed by hit
// level, and its movement bit has no say in the list.
motion_t::list_t& list_of(motion_t& motion, std::uint32_t flags) {
  if ((flags & 0x10000u) != 0) return motion.parts_if_level2;
  if ((flags & 0x20000u) != 0) return motion.parts_if_below2;
  if ((flags & 0x80000u) != 0) return motion.parts_if_moved;
  if ((flags & 0x100000u) != 0) return motion.parts_if_unmoved;
  return motion.parts_always;
}

// The first element is the name and the rest are items, so the record must not be empty;
// read_motions checks that.
void read_record(motion_t& motion, const odlNode::Array& record) {
  const odlNode& name = record.front();
  if (!name.IsRaw()) {
    motion.name = basic_string_t();
  } else if (odlValue(name).Type() != 1) {  // a null keeps the name
    const std::optional<odlText> text = odlValue(name).ToString();
    motion.name = text ? basic_string_t(odlTextView(*text)) : basic_string_t();
  }
  // Section and time carry over from item to item: a section item sets them for all that follow,
  // until the next one.
  std::int32_t section = section_start;
  double time = 0.0;
  for (std::size_t i = 1; i < record.size(); ++i) {
    const odlNode::Array* item = record[i].GetArray();
    if (!item || item->empty()) continue;
    const std::optional<std::uint32_t> code = item_code(item->front());
    if (!code) continue;
    const odlNode* arguments = item->data() + 1;
    const odlNode* end = item->data() + item->size();
    if ((*code & section_mask) != 0) {
      section = static_cast<std::int32_t>(*code & section_mask);
      field_cursor_t cursor(arguments, end, 0);
      time = cursor.read_double(0.0);
      continue;
    }
    const std::uint32_t flags = *code & item_flag_mask;
    // The end item makes no part. It takes the current section and time as the motion's end, and a
    // later end item would replace it.
    if ((*code & 0xFFu) == end_item) {
      motion.flags = flags;
      motion.end_time = time;
      motion.end_section = section;
      continue;
    }
    field_cursor_t cursor(arguments, end, flags);
    std::shared_ptr<part_t> part = make_part(*code & 0xFFu, cursor, flags);
    // A type without a builder is skipped and the rest of the record is still read.
    if (!part) continue;
    // These have to be asked before the part is moved into its list, which leaves the pointer
    // empty.
    motion.has_prepare = motion.has_prepare || part->needs_prepare();
    motion.has_damage = motion.has_damage || part->shows_damage();
    motion.has_valets_flash = motion.has_valets_flash || part->flashes_valets();
    // Missing sections and times are created here. Parts of the same list, section and time keep
    // their order in the record.
    list_of(motion, flags)[section][time].push_back(std::move(part));
  }
}

std::unique_ptr<motion_table_t>& table_slot() {
  static std::unique_ptr<motion_table_t> slot;
  return slot;
}

}  // namespace

// The outer key is the motion's number and the inner key the unit's. Elements of the wrong kind
// and empty records are skipped one by one. Keys that give the same pair of numbers add to one
// motion.
void read_motions(motion_table_t& table, const std::uint8_t* data, std::size_t size) {
  if (!data) return;
  const std::uint8_t* position = data;
  const odlNode root = odlParse(position, data + size);
  const odlNode::Map* motions = root.GetMap();
  if (!motions) return;
  for (const auto& [motion_key, units_node] : *motions) {
    const odlNode::Map* units = units_node.GetMap();
    if (!units) continue;
    const std::uint32_t number = key_number(motion_key);
    for (const auto& [unit_key, record_node] : *units) {
      const odlNode::Array* record = record_node.GetArray();
      if (!record || record->empty()) continue;
      read_record(table[motion_id(number, key_number(unit_key))], *record);
    }
  }
}

motion_table_t& motion_table() {
  std::unique_ptr<motion_table_t>& slot = table_slot();
  if (slot) return *slot;
  // The static makes the restore hook register only once, however often the table is dropped and
  // rebuilt.
  static const bool registered = [] {
    on_restore([] { table_slot().reset(); });
    return true;
  }();
  (void)registered;
  // The slot is filled before loading, so a file that cannot be read leaves an empty table in
  // place, and it is not tried again until the table is dropped.
  slot = std::make_unique<motion_table_t>();
  const std::wstring wide = host::text::cp932_to_wide(DataPathA(g_PathTableA, kDataPathDataRow, "btMotion"));
  DWORD size = 0;
  void* block = LoadFileW(wide.c_str(), &size, 0);
  if (!block) return *slot;
  read_motions(*slot, static_cast<const std::uint8_t*>(block), size);
  // The block is released as soon as it is read, so nothing in the table may point into it.
  LocalFree(block);
  return *slot;
}

// Ends the life of every motion in the table, so pointers from find_motion must not be kept across
// this call or a restore.
void forget_motion_table() { table_slot().reset(); }

// An id with a non-zero upper half is looked up whole first, then by its lower half alone:
// 0x700000012 falls back to 0x12. Null means that neither entry exists.
const motion_t* find_motion(std::uint64_t id) {
  const motion_table_t& table = motion_table();
  if ((id >> 32) != 0) {
    auto own = table.find(id);
    if (own != table.end()) return &own->second;
  }
  auto shared = table.find(id & 0xFFFFFFFFu);
  return shared == table.end() ? nullptr : &shared->second;
}

}  // namespace ostrel::battle::act
