// The save container: the one path every save and every load passes
// through. A save point builds the save record (Script::GetData); saves
// write it to a slot (SaveGameData) and loads read one back, restore the
// variables, the game data and the script, and replay the pages since the
// save point (LoadGameData). Also the slot directory, the automatic-save
// ring (slots 100-109), the interrupt save (slot 110, with its companion file
// 311) and the memory save (file 980), whose script chunk keeps the memory
// variables all saves share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/base/win_types.h"
#include "scenario/save/SaveRecord.h"

namespace Script {

// Slots and their files: slot s up to 111 is file s + 1, larger numbers are
// file numbers as they are.
inline constexpr int kSlotCount = 111;  // slots 0-110 are listed
inline constexpr int kFirstAutoSlot = 100;
inline constexpr int kAutoSlotEnd = 110;  // one past the ring
inline constexpr int kInterruptSlot = 110;
inline constexpr int kWorkSlot = 112;  // the work files of slot copies and swaps
inline constexpr int kInterruptCompanionFile = 311;
inline constexpr int kMemorySaveFile = 980;

// The window's commands of a slot: kLoadCommandFirst + slot loads it,
// kSaveCommandFirst + slot saves to it.
inline constexpr int kLoadCommandFirst = 40200;
inline constexpr int kSaveCommandFirst = 40400;

// Results of SaveGameData and LoadGameData (and GetData, which answers
// SaveGameData's or kSaveGameDataFailed).
inline constexpr int kSaveDone = 0;
inline constexpr int kLoadUnreadable = 1;
inline constexpr int kSaveWriteFailed = 2;
inline constexpr int kSaveGameDataFailed = 3;  // GetData: the game data part could not be built
inline constexpr int kLoadFailedAfterReset = 3;
inline constexpr int kNotASlotCommand = 4;
inline constexpr int kSaveSlotOccupied = 5;

// What the directory keeps of one slot: its file's header, the file's
// last-write time (FILETIME count) and whether it holds a save.
struct SaveSlotInfo {
  SaveHeader header;
  ULONGLONG lastWriteTime = 0;
  bool valid = false;
};

// The container's program-wide state; fresh at start (and after every test).
struct SaveContainerState {
  SaveRecord currentSaveRecord;    // normal and automatic saves
  SaveRecord interruptSaveRecord;  // slot 110
  std::array<SaveSlotInfo, kSlotCount> slotDirectory{};
  bool directoryScanned = false;
  int autoSlotCursor = -1;  // the automatic slot written last; -1 until known
  int lastLoadedSlot = -1;
  double lastLoadTime = 0;  // program clock, seconds
  // Automatic slots whose thumbnail the next snapshot writes.
  std::vector<int> pendingThumbnailSlots;
  // The last save point named no label: a save then records the pages shown
  // since it, so a load can replay them.
  bool savePointWithoutLabel = true;
};
SaveContainerState& GetSaveContainerState();

// The file of a slot: "save\save%03d.dat" below the write folder, or with
// another extension (".bmp" the thumbnail).
int SaveFileNumber(int slot);
std::wstring SaveSlotPath(int slot, const wchar_t* extension = L".dat");

// The two maps from a command id back to its slot; -1 for an id that is no
// slot's command.
int SaveCommandSlot(int command);
int LoadCommandSlot(int command);

// Builds the save record of the current game at a save point and, with
// `write`, writes it: kind 0 the regular record and the next automatic slot,
// kind 1 the interrupt record and slot 110. A null name leaves the header as
// it is and rebuilds only the game data part; a name that is empty or begins
// with "*" keeps the previous save name. 3 when the game data part could not
// be built, 0 without write, otherwise SaveGameData's result.
int GetData(const char* saveName, const char* label, bool write, bool ask, bool overwrite, int kind);
// Writes the record of the slot named by a save command id (kSaveCommandFirst + slot).
// A write that fails answers kSaveWriteFailed for every slot, automatic and
// interrupt saves included, and leaves the slot's directory entry as it was.
int SaveGameData(int saveCommand, bool ask, bool overwrite);
// The steps of a load that are the container's (the load itself, with the
// reset and the script started again, is LoadGameData in LoadGame.h).
// Reads and checks the save of the slot whole, before the running game
// changes: kLoadUnreadable (after the warning, with showError) when it
// cannot be loaded; else kSaveDone, the save in `loaded` and kept as the
// container's record of its kind.
int ReadSaveForLoad(int slot, bool showError, SaveRecord& loaded);
// After the reset: the save's variables and game data with the load's sound,
// flags and music, then the memory variables; false (logged) when a part
// cannot be restored.
bool RestoreLoadedSave(const SaveRecord& loaded);
// The page count and choice history of the save's replay part into the
// replay record; false when the save has none.
bool TakeLoadedReplay(const SaveRecord& loaded);
// A loaded interrupt save is used up (its companion file keeps it), and the
// slot and time of the load are noted.
void FinishLoad(int slot);

// Fills the directory from the slot files unless it is filled and not forced.
void ScanSaveSlots(bool force);
// The directory entry of slot 0-110 (scanned on first use); an empty entry
// for other numbers.
const SaveSlotInfo& GetSaveSlotInfo(int slot);
// Sets autoSlotCursor to the newest automatic slot (109 when there is none,
// so the next automatic save goes to slot 100).
void FindCurrentAutoSlot();

// The memory variables' values from the memory save into the store; false
// when there is no readable memory save.
bool LoadMemoryVariables();
// Writes the store's values of every memory variable (or of the one name)
// into the memory save's chunk, where the chunk already holds them.
bool UpdateMemorySave(const char* name);
// At start-up: an interrupt save that was loaded and not replaced since
// comes back from its companion file (without its thumbnail).
void RestoreInterruptSave();

// The label of the last save point (none before the first).
std::optional<std::string> SavedLabel();

// The texts around a save, in the program's code page: the question before
// a normal slot that holds a save is overwritten (the save name of the
// current record, the slot's number and the save name it holds), the notice
// after a save and the warning after a failed one. The container's own boxes
// show them when its caller asks; the system screens' save flow shows them
// in its in-game boxes.
std::string OverwriteQuestionText(int slot);
std::string SavedText();
std::string SaveFailedText();

}  // namespace Script
