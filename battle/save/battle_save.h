// The running battle inside the saved game: the battle world writes itself as
// a document of its own (turn counters, condition state, engines, the floor's
// build request and revealed map, every unit and floor object), and a new
// battle world rebuilds itself from such a document. A saved battle comes
// from outside: the document is checked before anything changes, and values
// that cannot be used take their defaults or leave their object out.
#pragma once

#include <cstdint>
#include <span>

class odlNode;
class odlWriter;

namespace ostrel::battle {

class system_t;

// Writes the battle document's keys into the open root map, in their fixed
// order; always true.
bool write_save(system_t& world, odlWriter& root_map);

// The room build's mode for a restored floor of the floor word's type:
// monster and event floors 2, boss floors 1, others 0.
std::int32_t floor_build_mode(std::uint32_t floor_word);

// Whether a parsed document may be restored: its root is a map and the
// blocks it carries for the game data decode. False with one log line.
bool check_battle_document(const odlNode& root);

// Rebuilds a freshly initialised battle world from the document's root map;
// false (nothing changed) when the document is refused by the check above.
bool restore(system_t& world, const odlNode& root);

// The held battle bytes of the last loaded saved game are not empty.
bool has_restore();

// Takes the held battle bytes and rebuilds a new battle world from them:
// false when there were none, when the document is damaged (logged; the game
// data and any running battle stay as they are) or when the new world could
// not be made (the battle is released).
bool restore_data();

// Restores from the given bytes as restore_data does from the held ones.
bool restore_from_bytes(std::span<const std::uint8_t> bytes);

// Fills the game data's questions to the battle: the running battle world's
// document for the saved game, and whether a battle world runs.
void install_data_hooks();

}  // namespace ostrel::battle
