/*
 * Loads the btText document into nested maps and answers text look-ups by group and id from them.
 * A look-up first goes through load_btText, which parses the document while the pending flag is
 * set and otherwise returns after one atomic read. reset raises that flag again and empties the
 * maps, so references handed out earlier must not be kept across it. The debug names at the end
 * read group 1 of the same store and fall back to a hex number.
 */
#include "data/btText.h"

#include <cstdio>
#include <unordered_set>

#include "base/c_number.h"
#include "data/gameid.h"
#include "olib/odlDeserialize.h"
#include "olib/odlLog.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"

namespace ostrel::data {

namespace {

// The reader's name in its problem lines.
constexpr const char* kTextSource = "battle\\btText";

void text_warning(int line, const char* message) {
  odlEndLogLine(odlBeginLogLine(kTextSource, line, odlWarning) << message, "");
}

// Copied into a string first, because the C-style parse needs a terminating null that a view does
// not promise.
std::int32_t key_number(const odlText& key) {
  const std::string text(key.view());
  return strtol32(text.c_str(), nullptr, 10);
}

// One static object, so a look-up that misses can still return a reference.
const basic_string_t& empty_text() {
  static const basic_string_t empty;
  return empty;
}

// Equal texts are stored once while loading.
class interner_t {
 public:
  // insert hands back the element already present when an equal text is in the set, so the caller
  // gets a copy of the one kept there.
  basic_string_t intern(basic_string_t text) { return *texts_.insert(std::move(text)).first; }

 private:
  std::unordered_set<basic_string_t> texts_;
};

// A variant element as text: strings as they are, null empty, other values
// by the document's text conversion.
basic_string_t element_text(const odlNode& node) {
  const odlValue value(node);
  if (value.Type() == 1) return {};
  return value.ToString().value_or(basic_string_t());
}

}  // namespace

text_t& text_t::instance() {
  static text_t store;
  return store;
}

void text_t::load_btText() {
  // Pairs with the release store at the end of the load: a thread that sees the flag clear also
  // sees the filled groups.
  if (!load_pending_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(load_mutex_);
  // Asked again under the lock, since another thread may have finished the load while this one
  // waited.
  if (!load_pending_.load(std::memory_order_relaxed)) return;
  const odlDocument doc = odlDeserialize({"btText", false, false});
  // Cleared before the groups are filled: a failed load stays empty until
  // the next reset instead of reading the file on every look-up. Look-ups
  // that see the flag clear wait for nothing, so the groups are built aside
  // and installed at the end.
  std::map<std::int32_t, group_t> groups;
  if (!doc.block || doc.size == 0) {
    text_warning(114, "btText load error.");
  } else if (const odlNode::Map* root = doc.root.GetMap()) {
    interner_t interner;
    for (const auto& [group_key, group_node] : *root) {
      const odlNode::Map* entries = group_node.GetMap();
      if (!entries) {
        text_warning(131, "btText unknown group type.");
        continue;
      }
      // Keys that parse to the same number fill one group, and a later text for the same id
      // replaces the earlier one.
      group_t& group = groups[key_number(group_key)];
      for (const auto& [id_key, value] : *entries) {
        const std::int32_t id = key_number(id_key);
        if (odlValue::IsString(value)) {
          group.texts[id] = interner.intern(element_text(value));
        } else if (const odlNode::Array* array = value.GetArray()) {
          // An empty array stores nothing, so its id reads like a missing one.
          if (array->empty()) continue;
          group.texts[id] = interner.intern(element_text(array->front()));
          // Only arrays of two or more get a variant list. ["a", "b"] stores "a" as main text and
          // both as variants, so variant 1 is "b"; ["a"] is stored just like the plain string "a".
          if (array->size() > 1) {
            std::vector<basic_string_t> variants;
            variants.reserve(array->size());
            for (const odlNode& element : *array) variants.push_back(interner.intern(element_text(element)));
            group.variants[id] = std::move(variants);
          }
        } else {
          text_warning(158, "btText unknown value type. ");
        }
      }
    }
  } else {
    text_warning(124, "btText unknown root type.");
  }
  // Must come before the flag is cleared, as look-ups read the groups without the lock.
  groups_ = std::move(groups);
  load_pending_.store(false, std::memory_order_release);
}

const basic_string_t& text_t::find(std::int32_t group, std::int32_t id) {
  load_btText();
  const auto g = groups_.find(group);
  if (g == groups_.end()) return empty_text();
  const auto t = g->second.texts.find(id);
  return t == g->second.texts.end() ? empty_text() : t->second;
}

std::int32_t text_t::variant_count(std::int32_t group, std::int32_t id) {
  load_btText();
  const auto g = groups_.find(group);
  if (g == groups_.end()) return 0;
  const auto v = g->second.variants.find(id);
  if (v != g->second.variants.end()) return static_cast<std::int32_t>(v->second.size());
  // Without a variant list, a stored text counts as one even when it is empty.
  return g->second.texts.contains(id) ? 1 : 0;
}

const basic_string_t& text_t::find_variant(std::int32_t group, std::int32_t id, std::int32_t variant) {
  if (variant == 0) return find(group, id);
  load_btText();
  const auto g = groups_.find(group);
  if (g == groups_.end()) return empty_text();
  const auto v = g->second.variants.find(id);
  // A negative variant counts as too large.
  if (v == g->second.variants.end() || variant < 0 || static_cast<std::size_t>(variant) >= v->second.size())
    return empty_text();
  return v->second[static_cast<std::size_t>(variant)];
}

void text_t::reset() {
  // Shares the load's mutex, so a reset cannot cut into a running load.
  std::lock_guard<std::mutex> lock(load_mutex_);
  groups_.clear();
  load_pending_.store(true, std::memory_order_release);
}

}  // namespace ostrel::data

namespace ostrel::info {

const char* game_id_debug_name(std::int32_t id) {
  const std::int32_t key = gameid::is_drop_reference(id) ? (id & 0x00FFFFFF) : id;
  const basic_string_t& name = data::text_t::instance().find(1, key);
  if (!name.empty()) return name.c_str();
  // The fallback prints the whole id, not the masked key.
  return hex_debug_name(id);
}

const char* hex_debug_name(std::int32_t id) {
  static std::mutex buffers_mutex;
  static char buffers[8][64];
  static unsigned next = 0;
  std::lock_guard<std::mutex> lock(buffers_mutex);
  // The counter's wrap-around keeps the rotation intact, because 8 divides the range of unsigned.
  char* buffer = buffers[next++ % 8];
  std::snprintf(buffer, 64, "0x%08x", static_cast<unsigned>(id));
  return buffer;
}

}  // namespace ostrel::info
