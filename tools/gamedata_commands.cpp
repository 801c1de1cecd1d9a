// gamedata-dump and gamedata-build: the saved game data document to JSON and
// back. The dump has one member per section key in stored order, each
// section decoded by the game's own decoders (a stream that does not parse is
// shown as {"error": "..."}); the build encodes the members it is given with
// the game's own encoders, in stored order, and refuses what the game would
// drop on load. Texts are UTF-8 in the JSON (a saved text that is not CP932
// is {"bytes": "<hex>"}); NaN and the infinities are the bare words of the
// tool's other dumps.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "data/dropped.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "tools/json_source.h"
#include "tools/tool_command.h"

namespace {

using json = nlohmann::ordered_json;
using bytes_t = std::vector<std::uint8_t>;
namespace data = ostrel::data;

// Carries a refusal from the conversion helpers up to gamedata_build, which prints the reason and
// returns before the output file is touched.
struct bad_json_t {
  std::string reason;
};

// ---- numbers that JSON cannot hold

// Stand-ins that the dump turns into the bare words (no text of a section
// holds a zero byte).
const std::pair<std::string, const char*> kSpecialReals[] = {
    {std::string("\0NaN", 4), "NaN"}, {std::string("\0Infinity", 9), "Infinity"}, {std::string("\0-Infinity", 10), "-Infinity"}};

// JSON has no literal for a value that is not finite, so such a value becomes a marker string
// which dump_text later swaps for the bare word. The indexes rely on the order of kSpecialReals:
// NaN, plus infinity, minus infinity.
json real_to_json(double value) {
  if (std::isnan(value)) return kSpecialReals[0].first;
  if (std::isinf(value)) return value > 0 ? kSpecialReals[1].first : kSpecialReals[2].first;
  return value;
}

std::string dump_text(const json& out) {
  std::string text = out.dump(1);
  for (const auto& [stand_in, word] : kSpecialReals) {
    const std::string quoted = "\"\\u0000" + stand_in.substr(1) + "\"";
    for (std::size_t at; (at = text.find(quoted)) != std::string::npos;) text.replace(at, quoted.size(), word);
  }
  return text;
}

// Integers are accepted as reals too, so 3 reads as 3.0. The bare words arrive here as the marker
// strings that parse_json_source put in, and json_special_real recognises them; any other string
// is refused.
double real_from_json(const json& j) {
  if (j.is_number()) return j.get<double>();
  double special = 0;
  if (tool::json_special_real(j, special)) return special;
  throw bad_json_t{"expected a number, found " + j.dump()};
}

// Refuses a value that T cannot hold instead of wrapping it, and refuses reals even when they are
// whole, such as 1.0. For int32, 2147483647 passes and 2147483648 throws; for uint32, -1 throws
// because it is below the minimum of 0.
template <class T>
T int_from_json(const json& j) {
  if (j.is_number_integer() || j.is_number_unsigned()) {
    // The library counts unsigned numbers as integers too, so this test comes first: values above
    // the int64 maximum must be read as uint64 to stay exact.
    if (j.is_number_unsigned()) {
      const auto v = j.get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(v);
    } else {
      const auto v = j.get<std::int64_t>();
      // The upper bound is compared as uint64 because the maximum of a 64-bit unsigned T does not
      // fit in int64. The v < 0 test guards that comparison, since a negative v cast to uint64
      // would look enormous.
      if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
          (v < 0 || static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return static_cast<T>(v);
    }
  }
  throw bad_json_t{"expected an integer in range, found " + j.dump()};
}

// For members that have no sensible default. The reference points into the object passed in, so
// that object has to outlive it.
const json& member(const json& object, const char* name) {
  if (!object.is_object() || !object.contains(name)) throw bad_json_t{std::string("missing member \"") + name + "\""};
  return object.at(name);
}

// The fallback covers only an absent member. One that is present but null, of another type or out
// of range still throws through int_from_json, so a typing slip is not quietly turned into the
// default.
template <class T>
T int_member(const json& object, const char* name, T fallback) {
  return object.is_object() && object.contains(name) ? int_from_json<T>(object.at(name)) : fallback;
}

// Takes only true and false; 0 and 1 are refused instead of being converted.
bool bool_member(const json& object, const char* name, bool fallback) {
  if (!object.is_object() || !object.contains(name)) return fallback;
  if (!object.at(name).is_boolean()) throw bad_json_t{std::string("\"") + name + "\" is not a boolean"};
  return object.at(name).get<bool>();
}

// A real stored in single precision: a finite value past f32 would be kept
// as an infinity.
float f32_from_json(const json& j) {
  const double d = real_from_json(j);
  // NaN and the infinities pass, since f32 holds them; only finite values are limited. 1e39 is
  // refused because FLT_MAX is about 3.4e38.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) throw bad_json_t{j.dump() + " does not fit in f32"};
  return static_cast<float>(d);
}

// The build refuses what the game would drop on load, so a build, a dump and
// a build again give the same document.
void refuse_dropped(bool dropped, const std::string& what) {
  if (dropped) throw bad_json_t{what + ", which the game drops on load"};
}

// Hands back the same reference, so callers can loop over the result directly. The name in what
// appears only in the error message.
const json& array_of(const json& j, const char* what) {
  if (!j.is_array()) throw bad_json_t{std::string(what) + " is not an array"};
  return j;
}

// ---- texts and bytes

// A saved text that is not CP932 (a damaged save) cannot be shown as a JSON
// text: it is shown as its bytes, {"bytes": "<hex>"}, which the build takes
// back as they are.
json text_to_json(std::string_view cp932);

// A key that is not CP932 is shown with its bytes above 0x7F as \xHH.
std::string key_to_utf8(std::string_view cp932) {
  std::string utf8;
  if (host::text::cp932_to_utf8(cp932, utf8)) return utf8;
  static const char digits[] = "0123456789abcdef";
  // Starts the escaped form from nothing, whatever the failed conversion did to the string.
  utf8.clear();
  for (const char c : cp932) {
    // Going through an unsigned byte keeps the shift and the table lookups below in range where
    // char is signed: byte 0x83 gives the digits 8 and 3, so the key shows \x83.
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      utf8 += c;
    } else {
      utf8 += "\\x";
      utf8 += digits[b >> 4];
      utf8 += digits[b & 15];
    }
  }
  return utf8;
}

// Characters outside CP932 are refused, not replaced, so a text is never saved in an altered form.
std::string to_cp932(const std::string& utf8) {
  std::string cp932;
  if (!host::text::utf8_to_cp932(utf8, cp932)) throw bad_json_t{"the text \"" + utf8 + "\" has no CP932 form"};
  return cp932;
}

// Two lowercase digits per byte, high half first: 0x0A becomes 0a. from_hex reverses it.
std::string to_hex(const bytes_t& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Reads both letter cases, and an empty string gives no bytes. 4f becomes 4 << 4 | 15, which is
// 0x4F.
bytes_t from_hex(const std::string& hex) {
  auto nibble = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw bad_json_t{"\"" + hex + "\" is not hexadecimal"};
  };
  // Checked before the loop, which reads digits in pairs and would otherwise look past the last
  // one.
  if (hex.size() % 2) throw bad_json_t{"\"" + hex + "\" has an odd number of digits"};
  bytes_t bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  return bytes;
}

json text_to_json(std::string_view cp932) {
  std::string utf8;
  if (host::text::cp932_to_utf8(cp932, utf8)) return utf8;
  // The nested braces make the library build an object with one member; from_json_into for svalue
  // looks for exactly this shape.
  return {{"bytes", to_hex(bytes_t(cp932.begin(), cp932.end()))}};
}

// ---- contents to JSON

json conditions_json(const data::condition_list_t& list) {
  // Starting from json::array() keeps an empty list as []; a default json would print as null,
  // which array_of refuses on the way back. The container's own key is not written, and
  // conditions_from files its entries under 0.
  json out = json::array();
  for (const auto& [kind, entry] : list)
    out.push_back({{"id", entry.id}, {"variant", entry.variant}, {"remaining", real_to_json(entry.remaining)}});
  return out;
}

// An item shows one of two groups of members, chosen by single(): holder, level and appends, or
// count and float. from_json_into makes the same choice, so a member added to one side has to be
// added to the other.
json item_json(const data::item_t& item) {
  json j = {{"id", item.id}, {"flags", item.flags}};
  if (item.single()) {
    j["holder"] = item.holder;
    j["level"] = item.level;
    j["appends"] = {item.appends[0], item.appends[1]};
  } else {
    j["count"] = item.count;
    j["float"] = real_to_json(item.float_value);
  }
  return j;
}

// dump_section picks among these overloads by the type of the section's content. Each has a
// from_json_into counterpart that must accept the shape written here, or a dump could no longer be
// built.
json to_json(const std::vector<std::int32_t>& v) { return v; }
json to_json(const std::vector<double>& v) {
  json out = json::array();
  for (const double d : v) out.push_back(real_to_json(d));
  return out;
}
// Each text is converted on its own, so one that is not CP932 appears as bytes without affecting
// its neighbours.
json to_json(const std::vector<ostrel::basic_string_t>& v) {
  json out = json::array();
  for (const auto& text : v) out.push_back(text_to_json(text.view()));
  return out;
}
json to_json(const data::level_record_t& r) {
  return {{"level", r.level}, {"best_level", r.best_level}, {"experience", r.experience}};
}
json to_json(const std::set<std::int32_t>& s) { return s; }
// Written as an array of [key, value] pairs, because the keys are integers and JSON object keys
// can only be strings.
json to_json(const std::map<std::int32_t, std::int32_t>& m) {
  json out = json::array();
  for (const auto& [key, value] : m) out.push_back({key, value});
  return out;
}
// The level members sit beside id instead of in an object of their own, which lets the build pass
// the whole entry to the level_record_t reader. Only youkon slots 1 to 3 are shown, so element 0
// of the JSON array is slot 1.
json to_json(const data::valet_map_t& m) {
  json out = json::array();
  for (const auto& [id, r] : m)
    out.push_back({{"id", id},
                   {"level", r.levels.level},
                   {"best_level", r.levels.best_level},
                   {"experience", r.levels.experience},
                   {"youkon", {r.youkon[1], r.youkon[2], r.youkon[3]}}});
  return out;
}
// The two generators have no names in the JSON; position tells them apart, a first and then b.
json to_json(const data::rdrp_t& r) {
  json out = json::array();
  for (const auto* g : {&r.a, &r.b}) out.push_back({{"last", g->last}, {"run", g->run}, {"state", g->generator.state()}});
  return out;
}
// The limit is written even when it equals kNoLimit, and then appears as that plain number. The
// build uses the same value when the member is missing.
json to_json(const data::item_list_t& list) {
  json items = json::array();
  for (const auto& item : list.items) items.push_back(item_json(item));
  return {{"limit", list.limit}, {"items", items}};
}
json to_json(const data::build_map_t& m) {
  json out = json::array();
  for (const auto& [key, entry] : m) out.push_back({{"key", key}, {"values", entry.values}});
  return out;
}
json to_json(const data::shortcut_slots_t& s) { return s; }
json to_json(const data::result_record_t& r) {
  return {{"result", r.result}, {"value", r.value}, {"flags", r.flags}, {"boss_alive", r.boss_alive}};
}
// Each valet is held in a nested section of its own, so its content is reached through get(), just
// as dump_section reaches the outer one.
json to_json(data::status_record_t& r) {
  json valets = json::array();
  for (auto& [id, status] : r.valets) {
    const auto& v = status.get();
    valets.push_back({{"id", id}, {"hit_points", real_to_json(v.hit_points)}, {"conditions", conditions_json(v.conditions)}});
  }
  return {{"hit_points", real_to_json(r.hit_points)},   {"magic_points", r.magic_points},
          {"second_value", r.second_value},             {"real_value", real_to_json(r.real_value)},
          {"conditions", conditions_json(r.conditions)}, {"valets", valets}};
}
json to_json(data::dungeon_record_t& r) {
  json streams = json::array();
  for (const auto& s : r.streams) streams.push_back(s.x);
  json identification = json::array();
  for (const auto& [id, state] : r.identification.get()) identification.push_back({id, state});
  json pairs = json::array();
  for (const auto& [key, pair] : r.keyed_pairs) pairs.push_back({key, pair.first, pair.second});
  // Stays null when the record has no extra part; the build treats null and a missing member
  // alike.
  json extra = nullptr;
  if (r.extra)
    extra = {{"x", r.extra->x},           {"y", r.extra->y},           {"id", r.extra->id},
             {"value1", r.extra->value1}, {"value2", r.extra->value2}, {"members", r.extra->members}};
  return {{"first_value", r.first_value},
          {"streams", streams},
          {"identification", identification},
          {"flag_a", r.flag_a},
          {"value_k", r.value_k},
          {"value_l", r.value_l},
          {"value_m", r.value_m},
          {"value_n", r.value_n},
          {"position", {r.position_x, r.position_y}},
          {"keyed_pairs", pairs},
          {"flag_c", r.flag_c},
          {"value_d", r.value_d},
          {"value_e", r.value_e},
          {"flag_f", r.flag_f},
          {"value_g", r.value_g},
          {"music_number", r.music_number},
          {"extra", extra},
          {"real_value", real_to_json(r.real_value)},
          {"value_i", r.value_i},
          {"floor_word", r.floor_word}};
}
// The two lists order their parts differently: a pair is [value, cell], while a keyed entry is
// [key, cell, value]. Swapping cell and value in either one would still parse in many cases but
// change the meaning.
json to_json(const data::dung2_record& r) {
  json pairs = json::array();
  for (const auto& p : r.pairs) pairs.push_back({p.value, p.cell});
  json entries = json::array();
  for (const auto& [key, e] : r.keyed_entries) entries.push_back({key, e.cell, e.value});
  return {{"first_value", r.first_value}, {"second_value", r.second_value}, {"third_value", r.third_value},
          {"flag", r.flag},               {"fourth_value", r.fourth_value}, {"fifth_value", r.fifth_value},
          {"keyed_entries", entries},     {"pairs", pairs},                 {"word_queue", r.word_queue}};
}

// ---- JSON to contents

data::condition_list_t conditions_from(const json& j) {
  // id and remaining are required in each entry; variant may be left out and is then 0.
  data::condition_list_t list;
  for (const json& e : array_of(j, "conditions")) {
    data::condition_entry_t entry;
    entry.id = int_from_json<std::int32_t>(member(e, "id"));
    entry.variant = int_member<std::int32_t>(e, "variant", 0);
    entry.remaining = real_from_json(member(e, "remaining"));
    list.emplace(0, entry);
  }
  return list;
}

// The list readers append, so they count on the target being empty when they start; encode_section
// calls reset_new beforehand.
void from_json_into(const json& j, std::vector<std::int32_t>& v) {
  for (const json& e : array_of(j, "ivalue")) v.push_back(int_from_json<std::int32_t>(e));
}
void from_json_into(const json& j, std::vector<double>& v) {
  for (const json& e : array_of(j, "fvalue")) v.push_back(real_from_json(e));
}
void from_json_into(const json& j, std::vector<ostrel::basic_string_t>& v) {
  for (const json& e : array_of(j, "svalue")) {
    // Only an object with the single member "bytes" counts as raw text. An object with further
    // members falls through to the string test below and is refused.
    if (e.is_object() && e.size() == 1 && e.contains("bytes") && e.at("bytes").is_string()) {
      const bytes_t bytes = from_hex(e.at("bytes").get<std::string>());
      // The bytes are stored without conversion, since they are in this form precisely because
      // they did not decode as CP932.
      v.emplace_back(std::string(bytes.begin(), bytes.end()));
      continue;
    }
    if (!e.is_string()) throw bad_json_t{"svalue holds " + e.dump()};
    v.emplace_back(to_cp932(e.get<std::string>()));
  }
}
// Missing members become level 1, best level 1 and no experience. The valet reader calls this with
// a whole valet entry, whose other members are ignored here.
void from_json_into(const json& j, data::level_record_t& r) {
  r.level = int_member(j, "level", 1);
  r.best_level = int_member(j, "best_level", 1);
  r.experience = int_member(j, "experience", 0);
}
// A repeated number is harmless, as the set keeps it once.
void from_json_into(const json& j, std::set<std::int32_t>& s) {
  for (const json& e : array_of(j, "a set")) {
    const auto id = int_from_json<std::int32_t>(e);
    refuse_dropped(id == 0, "a set holds 0");
    s.insert(id);
  }
}
void from_json_into(const json& j, std::map<std::int32_t, std::int32_t>& m) {
  for (const json& e : array_of(j, "a map")) {
    // Checked before e[0] and e[1] are used, because indexing a const json array does not check
    // its bounds.
    if (!e.is_array() || e.size() != 2) throw bad_json_t{"a map entry is not [key, value]: " + e.dump()};
    const auto key = int_from_json<std::int32_t>(e[0]);
    refuse_dropped(key == INT32_MIN, "a map has the key " + std::to_string(key));
    // When a key is listed twice, the later value wins: [[5, 1], [5, 2]] leaves 5 mapped to 2.
    m[key] = int_from_json<std::int32_t>(e[1]);
  }
}
void from_json_into(const json& j, data::valet_map_t& m) {
  for (const json& e : array_of(j, "dvalet")) {
    data::valet_record_t r;
    r.id = int_from_json<std::int32_t>(member(e, "id"));
    refuse_dropped(r.id == 0, "dvalet holds a valet of id 0");
    from_json_into(e, r.levels);
    if (e.contains("youkon")) {
      const json& y = array_of(e.at("youkon"), "youkon");
      // Shifts by one to undo the dump: y[0] goes to youkon[1] and y[2] to youkon[3]. A shorter
      // array leaves the remaining slots as constructed, and elements past the third are ignored.
      for (std::size_t i = 0; i < 3 && i < y.size(); ++i) r.youkon[i + 1] = int_from_json<std::int32_t>(y[i]);
    }
    m[r.id] = r;
  }
}
// Entries are matched by position, first a and then b. An entry that is absent leaves its
// generator as reset_new set it, but one that is given must include its state, since there is no
// fallback for it.
void from_json_into(const json& j, data::rdrp_t& r) {
  const json& a = array_of(j, "rdrp");
  data::streak_chance_t* gens[] = {&r.a, &r.b};
  for (std::size_t i = 0; i < 2 && i < a.size(); ++i) {
    gens[i]->last = bool_member(a[i], "last", false);
    gens[i]->run = int_member(a[i], "run", 0);
    gens[i]->generator.set_state(int_from_json<std::uint64_t>(member(a[i], "state")));
  }
}
void from_json_into(const json& j, data::item_list_t& list) {
  // Without a limit member the list is unlimited, which is also the one value
  // refuse_delivery_limit lets through for delivery.
  list.limit = int_member<std::uint32_t>(j, "limit", data::kNoLimit);
  for (const json& e : array_of(member(j, "items"), "items")) {
    data::item_t item;
    item.id = int_from_json<std::int32_t>(member(e, "id"));
    refuse_dropped(item.id == 0, "an item has the id 0");
    item.flags = int_member<std::uint32_t>(e, "flags", 0);
    // By now only id and flags have been read, so both must be set before this test. Members of
    // the group that is not chosen are ignored, even if the JSON holds them.
    if (item.single()) {
      item.holder = int_member(e, "holder", 0);
      item.level = int_member(e, "level", 0);
      if (e.contains("appends")) {
        const json& a = array_of(e.at("appends"), "appends");
        for (std::size_t i = 0; i < 2 && i < a.size(); ++i) item.appends[i] = int_from_json<std::int32_t>(a[i]);
      }
    } else {
      item.count = int_member(e, "count", 0);
      // The field has single precision, so the value goes through f32_from_json, where one too
      // large is refused instead of becoming an infinity.
      item.float_value = e.contains("float") ? f32_from_json(e.at("float")) : 0.0f;
    }
    list.items.push_back(item);
  }
}
// Up to seven values are read for each entry; missing ones keep the default of build_entry_t. If a
// key occurs twice, the later entry replaces the earlier one as a whole.
void from_json_into(const json& j, data::build_map_t& m) {
  for (const json& e : array_of(j, "build")) {
    data::build_entry_t entry;
    const json& values = array_of(member(e, "values"), "values");
    for (std::size_t i = 0; i < 7 && i < values.size(); ++i) entry.values[i] = int_from_json<std::int32_t>(values[i]);
    m[int_from_json<std::int32_t>(member(e, "key"))] = entry;
  }
}
// Slots beyond the end of a short array keep what reset_new gave them, and surplus elements are
// ignored.
void from_json_into(const json& j, data::shortcut_slots_t& s) {
  const json& a = array_of(j, "shortcut");
  for (std::size_t i = 0; i < s.size() && i < a.size(); ++i) s[i] = int_from_json<std::uint64_t>(a[i]);
}
void from_json_into(const json& j, data::result_record_t& r) {
  // A missing result becomes -1, not 0 as with the other numbers here.
  r.result = int_member(j, "result", -1);
  r.value = int_member(j, "value", 0);
  r.flags = int_member<std::uint32_t>(j, "flags", 0);
  r.boss_alive = bool_member(j, "boss_alive", false);
}
// Missing members keep the values already in the record, which come from reset_new, so a partial
// status is laid over a fresh one instead of being filled with zeros.
void from_json_into(const json& j, data::status_record_t& r) {
  if (j.contains("hit_points")) r.hit_points = real_from_json(j.at("hit_points"));
  r.magic_points = int_member(j, "magic_points", r.magic_points);
  r.second_value = int_member(j, "second_value", r.second_value);
  if (j.contains("real_value")) r.real_value = f32_from_json(j.at("real_value"));
  if (j.contains("conditions")) r.conditions = conditions_from(j.at("conditions"));
  if (j.contains("valets")) {
    for (const json& v : array_of(j.at("valets"), "valets")) {
      const auto id = int_from_json<std::int32_t>(member(v, "id"));
      refuse_dropped(id == 0, "status holds a valet of id 0");
      // Creates the valet on first mention. A second entry with the same id works on the same
      // content and changes only the members it names.
      auto& status = r.valets[id];
      auto& content = status.get_for_update();
      if (v.contains("hit_points")) content.hit_points = real_from_json(v.at("hit_points"));
      if (v.contains("conditions")) content.conditions = conditions_from(v.at("conditions"));
    }
  }
}
void from_json_into(const json& j, data::dungeon_record_t& r) {
  r.first_value = int_member(j, "first_value", 0);
  if (j.contains("streams")) {
    const json& s = array_of(j.at("streams"), "streams");
    for (std::size_t i = 0; i < s.size() && i < std::size(r.streams); ++i) r.streams[i].x = int_from_json<std::uint32_t>(s[i]);
  }
  auto& identification = r.identification.get_for_update();
  // at() checks the type and the bounds, so an entry that is too short raises a library exception,
  // which gamedata_build catches along with bad_json_t. The same holds for the other positional
  // reads in this function and in the dung2 reader.
  if (j.contains("identification"))
    for (const json& e : array_of(j.at("identification"), "identification"))
      identification[int_from_json<std::int32_t>(e.at(0))] = int_from_json<std::uint8_t>(e.at(1));
  // Defaults to true, unlike flag_c and flag_f below.
  r.flag_a = bool_member(j, "flag_a", true);
  r.value_k = int_member(j, "value_k", 0);
  r.value_l = int_member<std::uint32_t>(j, "value_l", 0);
  r.value_m = int_member(j, "value_m", 0);
  r.value_n = int_member<std::uint32_t>(j, "value_n", 0);
  if (j.contains("position")) {
    r.position_x = int_from_json<std::int32_t>(j.at("position").at(0));
    r.position_y = int_from_json<std::int32_t>(j.at("position").at(1));
  }
  if (j.contains("keyed_pairs"))
    for (const json& e : array_of(j.at("keyed_pairs"), "keyed_pairs"))
      r.keyed_pairs[int_from_json<std::int32_t>(e.at(0))] = {int_from_json<std::uint32_t>(e.at(1)),
                                                             int_from_json<std::int32_t>(e.at(2))};
  r.flag_c = bool_member(j, "flag_c", false);
  r.value_d = int_member(j, "value_d", 0);
  r.value_e = int_member(j, "value_e", 0);
  r.flag_f = bool_member(j, "flag_f", false);
  r.value_g = int_member(j, "value_g", 0);
  r.music_number = int_member(j, "music_number", 0);
  if (j.contains("extra") && !j.at("extra").is_null()) {
    const json& e = j.at("extra");
    // Created before its members are read, because x, y and id fall back to the defaults of the
    // new object itself.
    r.extra = std::make_unique<data::dungeon_extra_t>();
    r.extra->x = int_member(e, "x", r.extra->x);
    r.extra->y = int_member(e, "y", r.extra->y);
    r.extra->id = int_member(e, "id", r.extra->id);
    r.extra->value1 = int_member(e, "value1", 0);
    r.extra->value2 = int_member(e, "value2", 0);
    if (e.contains("members")) from_json_into(e.at("members"), r.extra->members);
  }
  if (j.contains("real_value")) r.real_value = real_from_json(j.at("real_value"));
  r.value_i = int_member(j, "value_i", 0);
  r.floor_word = int_member<std::uint32_t>(j, "floor_word", 0);
}
// The first three numbers fall back to the record's own initial values; the flag and the other two
// numbers fall back to false and 0.
void from_json_into(const json& j, data::dung2_record& r) {
  r.first_value = int_member(j, "first_value", r.first_value);
  r.second_value = int_member<std::uint32_t>(j, "second_value", r.second_value);
  r.third_value = int_member(j, "third_value", r.third_value);
  r.flag = bool_member(j, "flag", false);
  r.fourth_value = int_member(j, "fourth_value", 0);
  r.fifth_value = int_member(j, "fifth_value", 0);
  if (j.contains("keyed_entries"))
    for (const json& e : array_of(j.at("keyed_entries"), "keyed_entries")) {
      const auto key = int_from_json<std::int32_t>(e.at(0));
      refuse_dropped(key == 0, "dung2 has an entry of key 0");
      // Takes the parts in the order the dump writes them: key, cell, value.
      r.set_entry(key, int_from_json<std::uint32_t>(e.at(1)), int_from_json<std::int32_t>(e.at(2)));
    }
  if (j.contains("pairs"))
    for (const json& e : array_of(j.at("pairs"), "pairs")) {
      const auto value = int_from_json<std::int32_t>(e.at(0));
      const auto cell = int_from_json<std::uint32_t>(e.at(1));
      // Either condition is enough to refuse the pair: a value of 0, or a cell equal to kNoCell.
      refuse_dropped(value == 0 || cell == data::kNoCell, "dung2 has the pair " + e.dump());
      r.pairs.push_back({value, cell});
    }
  if (j.contains("word_queue"))
    for (const json& e : array_of(j.at("word_queue"), "word_queue")) {
      const auto word = int_from_json<std::uint32_t>(e);
      refuse_dropped(word == data::kNoCell, "dung2's word queue holds " + e.dump());
      r.word_queue.push_back(word);
    }
}

// ---- one section, both ways

// The sections of one kind, by key, as the game keeps them.
template <class Section>
json dump_section(Section section, std::span<const std::uint8_t> payload) {
  // An empty payload is not treated as damage; only bytes that are present but parse to nothing
  // are reported. The check runs first so that a bad stream shows as an error instead of as a
  // section full of default values.
  if (!payload.empty() && data::parse_section(payload).IsEmpty()) return {{"error", "the stream is damaged"}};
  section.set_bytes(payload);
  return to_json(section.get());
}

// reset_new has to come first: several readers append to the content or keep its values for absent
// members. The content is then changed directly, past the section's own accessors, so bytes_valid
// is cleared by hand; otherwise encode() could return bytes that do not match the JSON.
template <class Section>
bytes_t encode_section(Section section, const json& j) {
  section.reset_new();
  from_json_into(j, section.content);
  section.bytes_valid = 0;
  return section.encode();
}

// The delivery box never has a limit: the game replaces any stored one.
void refuse_delivery_limit(const std::string& key, const json& j) {
  // A missing limit and one equal to kNoLimit both pass, so a dump that shows kNoLimit can be
  // built as it stands.
  if (key == "delivery")
    refuse_dropped(int_member<std::uint32_t>(j, "limit", data::kNoLimit) != data::kNoLimit, "delivery has a limit");
}

// Every key other than items and strage gives the delivery kind, so the caller must already know
// that the key is one of the three.
data::item_list_section list_section(const std::string& key) {
  using kind = data::item_list_kind_t;
  return data::item_list_section(
      data::item_list_codec{key == "items" ? kind::items : key == "strage" ? kind::strage : kind::delivery});
}

// Calls f with a fresh section of the key's kind; false for "inf", "dung2",
// "battle" and unknown keys.
template <class F>
bool with_section(const std::string& key, F&& f) {
  using namespace data;
  // The comma operator runs f, drops its result and returns true. f is a generic callable compiled
  // for every section type listed here, so a new type needs both a to_json and a from_json_into
  // overload before either command compiles.
  if (key == "ivalue") return f(saved_section_t<std::vector<std::int32_t>, ivalue_codec>()), true;
  if (key == "fvalue") return f(saved_section_t<std::vector<double>, fvalue_codec>()), true;
  if (key == "svalue") return f(saved_section_t<std::vector<ostrel::basic_string_t>, svalue_codec>()), true;
  if (key == "pc") return f(saved_section_t<level_record_t, pc_codec>()), true;
  if (key == "exist" || key == "avalet" || key == "notimport" || key == "kill") return f(int_set_section()), true;
  if (key == "cvalet" || key == "vyriki" || key == "ryriki" || key == "bexp") return f(int_map_section()), true;
  if (key == "dvalet") return f(valet_section_t()), true;
  if (key == "rdrp") return f(saved_section_t<rdrp_t, rdrp_codec>()), true;
  if (key == "items" || key == "strage" || key == "delivery") return f(list_section(key)), true;
  if (key == "build") return f(build_section()), true;
  if (key == "shortcut") return f(saved_section_t<shortcut_slots_t, shortcut_codec>()), true;
  if (key == "status") return f(status_section_t()), true;
  if (key == "dungeon") return f(dungeon_section_t()), true;
  if (key == "result") return f(result_section_t()), true;
  return false;
}

// ---- the commands

// The dump shows the stored streams as they are: no clock moves the run's
// chance streams.
bool zero_clock(std::int64_t& ns) {
  ns = 0;
  return true;
}

// Fails only when the file cannot be read or its root is not a map. Trouble inside a section is
// reported in that section's place and the command still returns 0, so the rest of a damaged save
// stays visible.
int gamedata_dump(const tool::args_t& args) {
  std::string file;
  if (!host::fs::read_file(args[0], file)) return tool::fail("gamedata-dump", "cannot read \"" + args[0] + "\"");
  // Installed before any section is decoded, so that decoding already sees the fixed time.
  SetClockSource(&zero_clock);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::uint8_t* position = begin;
  const odlNode root = odlParse(position, begin + file.size());
  const odlNode::Map* map = root.GetMap();
  if (!map) return tool::fail("gamedata-dump", "\"" + args[0] + "\" is not a game data document");

  json out = json::object();
  for (const auto& [key_text, value] : *map) {
    const std::string key = key_to_utf8(key_text.view());
    // These two are stored as plain arrays in the document, while the other known sections are
    // binary payloads; hence the separate path.
    if (key == "inf" || key == "dung2") {
      if (!value.IsArray()) {
        out[key] = {{"error", "not an array"}};
      } else if (key == "inf") {
        // The array holds a flag for level >= 1, then value, level, kind and a last flag. If the
        // level cannot be read as an integer, the first flag stands in: true gives 1 and false
        // gives 0. The JSON is filled from the context read back afterwards, so it shows what the
        // game holds after setting it.
        ostrel::info::set_dungeon_context(data::read_int(value.At(3), 0),
                                          data::read_int(value.At(2), data::read_bool(value.At(0), false) ? 1 : 0),
                                          data::read_int(value.At(1), 0), data::read_bool(value.At(4), false));
        const auto& context = ostrel::info::dungeon_context();
        out[key] = {{"kind", context.dungeon_kind},
                    {"level", context.dungeon_level},
                    {"value", context.dungeon_value},
                    {"flag", context.dungeon_flag}};
      } else {
        data::dung2_record record;
        data::read_dung2(record, value);
        out[key] = to_json(record);
      }
      continue;
    }
    const auto payload = data::binary_payload(&value);
    // Shown as undecoded hex, which the build writes back byte for byte.
    if (key == "battle") {
      out[key] = {{"bytes", to_hex(bytes_t(payload.begin(), payload.end()))}};
      continue;
    }
    // inf, dung2 and battle have been dealt with above, so false here can only mean a key the game
    // has no section for.
    if (!with_section(key, [&](auto section) { out[key] = dump_section(std::move(section), payload); }))
      out[key] = {{"error", "unknown section"}};
  }
  std::puts(dump_text(out).c_str());
  return 0;
}

// Encodes the whole document in memory and writes it in one go at the end, so a refused section
// never leaves a half-made output file.
int gamedata_build(const tool::args_t& args) {
  std::string text;
  if (!host::fs::read_file(args[0], text)) return tool::fail("gamedata-build", "cannot read \"" + args[0] + "\"");
  bytes_t out;
  try {
    const json doc = tool::parse_json_source(text);
    if (!doc.is_object()) throw bad_json_t{"the top level is not an object"};
    // All names are checked up front because the loop below walks kSectionKeys and would pass over
    // a misspelled member without a word.
    for (const auto& [key, value] : doc.items()) {
      bool known = key == "inf" || key == "dung2" || key == "battle";
      for (const char* k : data::kSectionKeys) known = known || key == k;
      if (!known) throw bad_json_t{"unknown section \"" + key + "\""};
    }
    auto w = odlWriter::BeginRootMap();
    // The order comes from kSectionKeys, so the order of members in the JSON does not matter.
    // Sections that are not given are left out, not written empty.
    for (const char* key : data::kSectionKeys) {
      if (!doc.contains(key)) continue;
      const json& j = doc.at(key);
      const std::string k = key;
      w.PutString(key);
      if (k == "inf") {
        auto inf = odlWriter::BeginArray(w);
        const std::int32_t level = int_member(j, "level", 0);
        // Derived from the level instead of being read from the JSON, so the two cannot disagree:
        // level 3 writes true first and 3 in third place. The five values must keep this order, as
        // the dump reads them by index.
        inf.PutBool(level >= 1);
        inf.PutInt(int_member(j, "value", 0));
        inf.PutInt(level);
        inf.PutInt(int_member(j, "kind", 0));
        inf.PutBool(bool_member(j, "flag", false));
      } else if (k == "dung2") {
        data::dung2_record record;
        from_json_into(j, record);
        data::write_dung2(w, record);
      } else if (k == "battle") {
        const bytes_t bytes = from_hex(member(j, "bytes").get<std::string>());
        w.PutBinary(bytes.data(), bytes.data() + bytes.size());
      } else {
        // Declared outside the lambda because with_section returns only whether the key was known;
        // the encoded bytes come out through the capture.
        bytes_t bytes;
        refuse_delivery_limit(k, j);
        with_section(k, [&](auto section) { bytes = encode_section(std::move(section), j); });
        w.PutBinary(bytes.data(), bytes.data() + bytes.size());
      }
    }
    out = w.Finish();
  } catch (const bad_json_t& e) {
    // Three kinds of failure end here: refusals by the converters, refusals by the source reader,
    // and the library's own exceptions from at() and get().
    return tool::fail("gamedata-build", e.reason);
  } catch (const tool::bad_source_t& e) {
    return tool::fail("gamedata-build", e.reason);
  } catch (const json::exception& e) {
    return tool::fail("gamedata-build", e.what());
  }
  // Reached only when every section has been encoded, so a refused build leaves an existing file
  // at this path as it was.
  if (!host::fs::replace_file(args[1], std::string_view(reinterpret_cast<const char*>(out.data()), out.size())))
    return tool::fail("gamedata-build", "cannot write \"" + args[1] + "\"");
  return 0;
}

// The dump's usage names the sections a document may hold, in stored order.
std::string gamedata_dump_usage() {
  std::string usage = "FILE (sections:";
  for (const char* key : data::kSectionKeys) usage += std::string(" ") + key;
  return usage + ")";
}

// Both objects are built during static initialisation, and gamedata_dump_usage runs then too, so
// kSectionKeys must already be usable at that point.
const tool::registrar_t gamedata_dump_command({"gamedata-dump", gamedata_dump_usage(), 1, 1, gamedata_dump});
const tool::registrar_t gamedata_build_command({"gamedata-build", "JSON OUT", 2, 2, gamedata_build});

}  // namespace
