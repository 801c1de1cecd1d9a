/*
 * Clears, checks, loads and saves the game data as one odl map document. A load first clears
 * everything, then checks the stored streams, and only then fills the sections, so a rejected
 * document leaves new-game data behind and sets a flag that savers can ask for. Loading and saving
 * walk the same table of binary sections, while the optional records and the battle block are
 * handled one by one after it. A count of live guards makes clearing refuse, and loading with it,
 * because a load starts by clearing.
 */
#include "data/game_document.h"

#include <span>
#include <string_view>

#include "base/log_print.h"
#include "core/process_wrapper.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/data_hooks.h"
#include "data/dropped.h"
#include "data/master_tables.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "data/param_document.h"
#include "data/passives.h"
#include "data/reset_service.h"
#include "data/unit_params.h"
#include "data/section_io.h"
#include "data/shared_operations.h"
#include "data/storage_settings.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

namespace {

// Set by fail_load only. A load refused because the data is in use leaves it as it was, since
// nothing was lost then.
bool load_failed_flag = false;

// The binary sections in stored order, between "inf" and "status".
struct binary_section_t {
  // The sections have different types, so each entry reaches its own through two captureless
  // lambdas held as plain function pointers.
  const char* key;
  void (*set)(game_sections_t&, std::span<const std::uint8_t>);
  const std::vector<std::uint8_t>& (*encode)(game_sections_t&);
};

// The one name serves as both the member of game_sections_t and the key in the document, so
// renaming a member would also change the key that existing saves are searched for.
#define SOLMARCH_SECTION(name)                                                                         \
  binary_section_t {                                                                                   \
    #name, [](game_sections_t& s, std::span<const std::uint8_t> b) { s.name.set_bytes(b); },              \
        [](game_sections_t& s) -> const std::vector<std::uint8_t>& { return s.name.encode(); }          \
  }

// The order here is the order of writing. A section added here must also be added to the key list
// in damage_of, or its stream would be loaded unchecked.
const binary_section_t kBinarySections[] = {
    SOLMARCH_SECTION(ivalue),   SOLMARCH_SECTION(fvalue),    SOLMARCH_SECTION(svalue), SOLMARCH_SECTION(pc),
    SOLMARCH_SECTION(exist),    SOLMARCH_SECTION(dvalet),    SOLMARCH_SECTION(avalet), SOLMARCH_SECTION(cvalet),
    SOLMARCH_SECTION(vyriki),   SOLMARCH_SECTION(ryriki),    SOLMARCH_SECTION(rdrp),   SOLMARCH_SECTION(items),
    SOLMARCH_SECTION(strage),   SOLMARCH_SECTION(delivery),  SOLMARCH_SECTION(notimport), SOLMARCH_SECTION(build),
    SOLMARCH_SECTION(shortcut), SOLMARCH_SECTION(kill),      SOLMARCH_SECTION(bexp)};

#undef SOLMARCH_SECTION

// A stored stream must be a whole document: a stream that does not parse
// would decode to an empty section and be written back empty at the first
// change, losing what the player had.
bool check_stream(const char* key, std::span<const std::uint8_t> payload) {
  // An empty payload has nothing to lose and does not count as damage.
  if (payload.empty()) return true;
  const std::uint8_t* position = payload.data();
  const odlNode root = odlParse(position, payload.data() + payload.size());
  if (!root.IsEmpty()) return true;
  print_log("load_sections: the section \"%s\" is damaged (%zu bytes)", key, payload.size());
  return false;
}

// The entries carry no names, so read_inf depends on exactly this order.
void write_inf(odlWriter& root) {
  root.PutString("inf");
  auto w = odlWriter::BeginArray(root);
  const info::dungeon_context_t& context = info::dungeon_context();
  w.PutBool(context.dungeon_level >= 1);
  w.PutInt(context.dungeon_value);
  w.PutInt(context.dungeon_level);
  w.PutInt(context.dungeon_kind);
  w.PutBool(context.dungeon_flag);
}

void read_inf(const odlNode& array) {
  const bool level_above_0 = read_bool(array.At(0), false);
  const std::int32_t value = read_int(array.At(1), 0);
  // The first entry serves only as the fallback for the level: without a readable third entry,
  // true gives level 1 and false gives level 0.
  const std::int32_t level = read_int(array.At(2), level_above_0 ? 1 : 0);
  const std::int32_t kind = read_int(array.At(3), 0);
  const bool flag = read_bool(array.At(4), false);
  info::set_dungeon_context(kind, level, value, flag);
}

void put_binary(odlWriter& root, const char* key, const std::vector<std::uint8_t>& bytes) {
  root.PutString(key);
  root.PutBinary(bytes.data(), bytes.data() + bytes.size());
}

// Must be called only after clear_game_data has succeeded, as the message and the flag both speak
// of new-game data. Returns false so that load_sections can return it directly.
bool fail_load(const char* reason) {
  // The clearing before the read left the new-game state.
  print_log("load_sections: %s; the game data stays new", reason);
  load_failed_flag = true;
  return false;
}

// Why the document cannot be loaded, or null when it can; a damaged battle
// block is only logged. Changes nothing.
const char* damage_of(const odlNode::Map* map) {
  // Has to come first, because the payload lambda below uses map without a check.
  if (!map) return "the game data is not a document with a root map";
  auto payload = [&](const char* key) { return binary_payload(map->Find(key)); };
  // "inf" and "dung2" are left out because they are plain arrays in the root map and not binary
  // streams of their own.
  for (const char* key : {"ivalue", "fvalue", "svalue", "pc", "exist", "dvalet", "avalet", "cvalet", "vyriki",
                          "ryriki", "rdrp", "items", "strage", "delivery", "notimport", "build", "shortcut",
                          "kill", "bexp", "status", "dungeon", "result"}) {
    if (!check_stream(key, payload(key))) return "a section is damaged";
  }
  // A damaged battle block costs the player only the battle: it is held as it
  // is, and the battle restore refuses it; the rest of the game loads.
  if (!check_stream("battle", payload("battle"))) print_log("load_sections: %s", "the battle will not be restored");
  return nullptr;
}

}  // namespace

// Leaves the result, the battle block and the optional records alone; clear_game_data deals with
// those.
void reset_sections() {
  game_sections_t& s = game_sections();
  s.ivalue.reset_new();
  s.fvalue.reset_new();
  s.svalue.reset_new();
  s.items.reset_new();
  s.strage.reset_new();
  s.delivery.reset_new();
  s.notimport.reset_new();
  s.build.reset_new();
  clear_item_selection();
  s.shortcut.reset_new();
  s.bexp.reset_new();
  s.kill.reset_new();
  s.dvalet.reset_new();
  s.avalet.reset_new();
  s.cvalet.reset_new();
  s.vyriki.reset_new();
  s.ryriki.reset_new();
  s.exist.reset_new();
  s.pc.reset_new();
  // Needed because the resets above do not go through set_ivalue, which drops the passives when
  // variable 0, 15 or 16 changes.
  invalidate_passives();
  s.rdrp.reset_new();
  // These starting values must follow the reset of ivalue, which would wipe them.
  set_ivalue(13, 1);
  set_ivalue(5, 2);
  set_ivalue(14, config_int(2, 1));
}

namespace {
// A count and not a flag, so that guards can nest: with two alive, the end of the inner one still
// leaves the resets refused.
int g_in_use = 0;
}  // namespace

game_data_in_use_t::game_data_in_use_t() { ++g_in_use; }
game_data_in_use_t::~game_data_in_use_t() { --g_in_use; }

// True means refused, so a caller has to back out on true.
bool refuse_while_in_use(const char* caller) {
  if (g_in_use == 0) return false;
  print_log("%s: refused while the engine waits on a script it called", caller);
  return true;
}

// The refusal comes before the first change, so the data is either left whole or cleared
// completely.
bool clear_game_data(const char* caller) {
  if (refuse_while_in_use(caller)) return false;
  game_sections_t& s = game_sections();
  reset_service_t& battle_steps = reset_service();
  // The camp's and the battle's bodies end with their last reference.
  process::immediate::wrapper().release();
  process::stepping::wrapper().release();
  s.battle.clear();
  battle_steps.clear_operation_guide();
  s.result.reset_new();
  invalidate_passives();
  // For these three, null means there is no such record: save_sections then writes no block, and
  // the accessors in game_sections create one on demand.
  s.dungeon.reset();
  s.dung2.reset();
  s.status.reset();
  set_ivalue(32, 0);
  reset_sections();
  // Unloaded only after the sections are reset, because items hold pointers to master rows.
  info::unload_master_tables();
  battle_steps.free_hit_table();
  info::set_param_document(nullptr);
  ask_storage_settings();
  info::reset_dungeon_context();
  sound::clear_cache();
  text_t::instance().reset();
  battle_steps.free_battle_documents();
  reset_level_value_table();
  battle_steps.clear_rule_cache();
  battle_steps.clear_dungeon_events();
  return true;
}

// Uses the same damage_of as load_sections, so both judge a document alike. It does not ask
// whether the game data is in use, so a load can still be refused after true.
bool check_sections(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0) {
    print_log("check_sections: %s", "no game data");
    return false;
  }
  const std::uint8_t* position = data;
  const odlNode root = odlParse(position, data + size);
  if (const char* reason = damage_of(root.GetMap())) {
    print_log("check_sections: %s", reason);
    return false;
  }
  return true;
}

bool load_sections(const std::uint8_t* data, std::size_t size) {
  // Refused, the game data stays the player's: no failed load to remember.
  if (!clear_game_data("load_sections")) return false;
  if (!data || size == 0) return fail_load("no game data");
  const std::uint8_t* position = data;
  const odlNode root = odlParse(position, data + size);
  const odlNode::Map* map = root.GetMap();
  if (const char* reason = damage_of(map)) return fail_load(reason);

  // map is not null from here on, as damage_of gives a reason for a null map.
  auto payload = [&](const char* key) { return binary_payload(map->Find(key)); };

  game_sections_t& s = game_sections();
  if (const odlNode* inf = map->Find("inf"); is_array(inf)) read_inf(*inf);
  for (const binary_section_t& section : kBinarySections) section.set(s, payload(section.key));
  // Created only when there are bytes for it; otherwise the record stays null and the next save
  // leaves it out again.
  if (auto status = payload("status"); !status.empty()) {
    s.status = std::make_unique<status_section_t>();
    s.status->set_bytes(status);
  }
  if (auto dungeon = payload("dungeon"); !dungeon.empty()) {
    s.dungeon = std::make_unique<dungeon_section_t>();
    s.dungeon->set_bytes(dungeon);
  }
  if (const odlNode* dung2 = map->Find("dung2"); is_array(dung2)) {
    // Filled completely before it is attached to the sections.
    auto record = std::make_unique<dung2_record>();
    read_dung2(*record, *dung2);
    s.dung2 = std::move(record);
  }
  s.result.set_bytes(payload("result"));
  // Kept as raw bytes and not decoded here.
  if (auto battle = payload("battle"); !battle.empty()) s.battle.assign(battle.begin(), battle.end());
  load_failed_flag = false;
  return true;
}

bool save_sections(std::vector<std::uint8_t>& out) {
  game_sections_t& s = game_sections();
  auto root = odlWriter::BeginRootMap();
  write_inf(root);
  // encode takes the sections as non-const because it may have to renew the bytes it hands out.
  for (const binary_section_t& section : kBinarySections) put_binary(root, section.key, section.encode(s));
  if (s.status) put_binary(root, "status", s.status->encode());
  if (s.dungeon) put_binary(root, "dungeon", s.dungeon->encode());
  if (s.dung2) {
    root.PutString("dung2");
    write_dung2(root, *s.dung2);
  }
  put_binary(root, "result", s.result.encode());
  // The battle is a document of its own, nested as a binary block. It is built apart from root so
  // that nothing is added when the hook returns false.
  auto battle = odlWriter::BeginRootMap();
  if (DataHooks().save_state(battle)) put_binary(root, "battle", battle.Finish());
  root.FinishInto(out);
  return true;
}

bool load_failed() { return load_failed_flag; }

void acknowledge_failed_load() { load_failed_flag = false; }

}  // namespace ostrel::data
