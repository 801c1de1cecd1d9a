// Saving and loading through the container: the automatic ring, the memory
// and interrupt saves, the questions of a normal save, the command ids, the
// save names, and loads that are checked before anything changes.
#include "scenario/LoadGame.h"
#include "scenario/save/SaveContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/script_bodies.h"
#include "platform/files/compressed_block.h"
#include "platform/files/local_memory.h"
#include "host/ui/ui.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/voice/MusicCommands.h"
#include "tests/scenario/save/save_fixture.h"

namespace {

using save_test::SaveTest;

// The fourth argument of GetData differs between the automatic saves of these tests, but the
// third, true here, is what makes the call write a slot; with false it only builds the record for
// a later SaveGameData.
TEST_F(SaveTest, TheAutomaticSavesGoRoundTheRing) {
  std::vector<int> slots;
  for (int n = 0; n < 11; ++n) {
    ASSERT_EQ(Script::GetData("auto", "here", true, true, false, 0), Script::kSaveDone);
    slots.push_back(Script::GetSaveContainerState().autoSlotCursor);
  }
  // The ring holds ten slots, 100 to 109, so the eleventh save wraps round and writes slot 100 a
  // second time.
  EXPECT_EQ(slots, (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 100}));
  // A file's number is its slot's number plus one: file 101 is slot 100, file 110 is slot 109, and
  // file 111 would be the interrupt slot 110.
  EXPECT_TRUE(exists(101));
  EXPECT_TRUE(exists(110));
  EXPECT_FALSE(exists(111)) << "the ring never reaches the interrupt slot";
  // Every automatic save asks for its thumbnail from the next snapshot.
  EXPECT_EQ(Script::GetSaveContainerState().pendingThumbnailSlots.size(), 11u);
  // The memory save is the automatic slot's file, byte for byte.
  EXPECT_EQ(bytes(980), bytes(101));
}

TEST_F(SaveTest, TheRingGoesOnFromTheNewestAutomaticSaveOnDisk) {
  for (int slot : {100, 101, 102}) ASSERT_EQ(save_to(slot, "old"), Script::kSaveDone);
  // Resetting the state drops the cursor kept in memory, so the next save has to work out its slot
  // from the files. Slot 102 was written last, which makes 103 the next one.
  Script::GetSaveContainerState() = Script::SaveContainerState{};  // as a new run finds the disk
  ASSERT_EQ(Script::GetData("next", "here", true, false, false, 0), Script::kSaveDone);
  EXPECT_EQ(Script::GetSaveContainerState().autoSlotCursor, 103);
}

// Three cases share one cursor, so their order matters: a load of the current slot followed by a
// save half a second later, the same with one and a half seconds, and a load of a slot the cursor
// is not on.
TEST_F(SaveTest, AnAutomaticSlotLoadedUnderASecondAgoIsWrittenAgain) {
  // Five saves take slots 100 to 104, so the cursor stands on the slot loaded below.
  for (int n = 0; n < 5; ++n) ASSERT_EQ(Script::GetData("auto", "here", true, false, false, 0), Script::kSaveDone);
  Script::SaveContainerState& state = Script::GetSaveContainerState();
  ASSERT_EQ(state.autoSlotCursor, 104);
  ASSERT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 104, false), Script::kSaveDone);
  // The clock of these tests is a plain counter of nanoseconds, so 500'000'000 is half a second
  // and no real time passes.
  save_test::g_now_ns += 500'000'000;
  ASSERT_EQ(Script::GetData("again", "here", true, false, false, 0), Script::kSaveDone);
  EXPECT_EQ(state.autoSlotCursor, 104);
  EXPECT_EQ(slot_name(104), "again");

  // The slot is loaded again because the hold counts from the latest load. This time 1.5 seconds
  // pass, so the cursor moves on to 105.
  ASSERT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 104, false), Script::kSaveDone);
  save_test::g_now_ns += 1'500'000'000;
  ASSERT_EQ(Script::GetData("later", "here", true, false, false, 0), Script::kSaveDone);
  EXPECT_EQ(state.autoSlotCursor, 105);

  // Loading another automatic slot does not hold the cursor.
  ASSERT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 101, false), Script::kSaveDone);
  ASSERT_EQ(Script::GetData("next", "here", true, false, false, 0), Script::kSaveDone);
  // No time was added after loading slot 101, yet the cursor steps from 105 to 106: being recent
  // is not enough, the loaded slot must also be the one under the cursor.
  EXPECT_EQ(state.autoSlotCursor, 106);
}

// SaveGameData takes two switches after the command: the first lets it show message boxes, the
// second overwrites an occupied slot without a question. The test goes through no boxes, boxes,
// and overwrite, on slot 5, whose file is number 6.
TEST_F(SaveTest, ANormalSlotAsksBeforeItIsOverwritten) {
  ASSERT_EQ(save_to(5, "first"), Script::kSaveDone);
  const std::string before = bytes(6);
  // This builds the record named "second" and writes no file, so slot 5 still holds "first" when
  // the commands below reach it.
  Script::GetData("second", "here", false, false, false, 0);
  EXPECT_EQ(Script::SaveGameData(Script::kSaveCommandFirst + 5, false, false), Script::kSaveSlotOccupied);
  EXPECT_EQ(bytes(6), before) << "nothing written";
  EXPECT_TRUE(host::ui::answerer().asked().empty());

  // The question defaults to Cancel.
  EXPECT_EQ(Script::SaveGameData(Script::kSaveCommandFirst + 5, true, false), Script::kSaveSlotOccupied);
  // The answer has to be queued before the call, since the question is answered while SaveGameData
  // runs.
  host::ui::answerer().push_message_box(IDOK);
  EXPECT_EQ(Script::SaveGameData(Script::kSaveCommandFirst + 5, true, false), Script::kSaveDone);
  const auto& asked = host::ui::answerer().asked();
  // Three boxes in all: the question left at Cancel, the question answered with OK, and the notice
  // after the save. The call with boxes switched off added none.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].caption, cp932("確認"));
  // The text shows the slot by its file number, padded to three digits: slot 5 appears as 006.
  EXPECT_EQ(asked[0].text, cp932("   『second』を\r\n006『first』に\r\n上書き保存します。よろしいですか？"));
  EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_OKCANCEL | MB_DEFBUTTON2));
  EXPECT_EQ(asked[2].caption, cp932("お知らせ"));
  EXPECT_EQ(asked[2].text, cp932("ゲームデータを保存しました。"));
  EXPECT_EQ(slot_name(5), "second");
  // Dialog mode is switched on before each box and off after it, so three boxes leave three pairs,
  // the cancelled one included.
  EXPECT_EQ(dialog_mode, (std::vector<bool>{true, false, true, false, true, false}));

  // The old picture is put beside the save so that its absence at the end shows the overwrite
  // removed it.
  put(6, "an old picture", ".bmp");
  Script::GetData("third", "here", false, false, false, 0);
  EXPECT_EQ(Script::SaveGameData(Script::kSaveCommandFirst + 5, false, true), Script::kSaveDone)
      << "overwrite asks nothing";
  EXPECT_EQ(slot_name(5), "third");
  // Still the three boxes from before: with boxes off, the notice after a successful save is left
  // out as well.
  EXPECT_EQ(host::ui::answerer().asked().size(), 3u);
  // A normal save writes its thumbnail from the snapshot: with none taken
  // (no device here) the old picture goes.
  EXPECT_FALSE(exists(6, ".bmp"));
}

// Save commands start at 40400 and load commands at 40200, both counted up to slot 110. So 40510
// is save slot 110, and 40511 belongs to no slot.
TEST_F(SaveTest, OnlySlotCommandsAreTakenAsSlots) {
  const struct {
    int command;
    int save_slot;
    int load_slot;
  } cases[] = {{40399, -1, 199}, {40400, 0, -1}, {40500, 100, -1}, {40510, 110, -1}, {40511, -1, -1},
               {40200, -1, 0},   {40310, -1, 110}, {40311, -1, -1}, {0, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Script::SaveCommandSlot(c.command), c.save_slot);
    // Command 40399 lies 199 past the first load command. The table holds that plain difference,
    // and the expectation becomes -1 when kSlotCount does not reach so far.
    EXPECT_EQ(Script::LoadCommandSlot(c.command), c.load_slot < Script::kSlotCount ? c.load_slot : -1);
  }
  Script::GetData("x", "here", false, false, false, 0);
  // Command 40500 is slot 100, so a save by command may also write a slot of the automatic ring;
  // its file is 101.
  EXPECT_EQ(Script::SaveGameData(40500, false, false), Script::kSaveDone);
  EXPECT_TRUE(exists(101));
  EXPECT_EQ(Script::SaveGameData(40511, false, false), Script::kNotASlotCommand);
  // 40399 is one below the first save command, and 40311 one past the last load slot: both edges
  // are refused with an answer of their own, distinct from a failed save or load.
  EXPECT_EQ(Script::SaveGameData(40399, false, false), Script::kNotASlotCommand);
  EXPECT_EQ(Script::LoadGameData(40311, false), Script::kNotASlotCommand);
}

// The cases run in order on one record. The "*", "" and "*x" cases expect "first" because that
// name is still in the record from the case before them, so moving or removing the first case
// would break them.
TEST_F(SaveTest, SaveNamesAreKeptOrCut) {
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {
      {"first", "first"},
      {"*", "first"},
      {"", "first"},
      {"*x", "first"},  // the script function drops one "*" before; here it keeps the name
      {"seventy", "seventy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::GetData(c.name, "here", false, false, false, 0);
    EXPECT_EQ(Script::HeaderText(Script::GetSaveContainerState().currentSaveRecord.header.saveName), c.stored);
  }
  // A name of 70 characters is cut to 63. The marker, product tag and label are checked after it
  // to show that the long name did not run into the other header fields.
  const std::string seventy(70, 'n');
  Script::GetData(seventy.c_str(), "here", false, false, false, 0);
  const Script::SaveHeader& h = Script::GetSaveContainerState().currentSaveRecord.header;
  EXPECT_EQ(Script::HeaderText(h.saveName), std::string(63, 'n'));
  EXPECT_EQ(h.marker, Script::kSavePointMarker);
  EXPECT_EQ(Script::HeaderText(h.productTag), "solmarch_21");
  EXPECT_EQ(Script::HeaderText(h.label), "here");
  EXPECT_EQ(*Script::SavedLabel(), "here");
}

// The record's body is two chunks in a row: the script's variables, then the game data. A call
// with a null name must leave the first as the save point made it and replace the second.
TEST_F(SaveTest, WithoutANameOnlyTheGameDataPartIsBuiltAgain) {
  Script::SetVar("kept", 1);
  Script::GetData("named", "here", false, false, false, 0);
  Script::SaveRecord& record = Script::GetSaveContainerState().currentSaveRecord;
  ASSERT_EQ(record.chunks.size(), 2u);
  // A copy is needed because record refers to the live record, whose body the next GetData changes
  // in place.
  const std::vector<std::uint8_t> chunk(record.body.begin(), record.body.begin() + record.chunks[0].length);
  // One change for each chunk after the save point: "later" belongs to the variables and must not
  // get in, while the value 77 belongs to the game data, which is built anew.
  Script::SetVar("later", 2);
  ostrel::data::set_ivalue(3, 77);
  EXPECT_EQ(Script::GetData(nullptr, nullptr, false, true, false, 0), Script::kSaveDone);
  ASSERT_EQ(record.chunks.size(), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(record.body.begin(), record.body.begin() + record.chunks[0].length), chunk)
      << "the variables of the save point stay";
  // The rebuilt chunk must start where the first ends and reach the end of the body, with no gap
  // and nothing left over from the earlier game data.
  EXPECT_EQ(record.chunks[1].offset, record.chunks[0].length);
  EXPECT_EQ(record.chunks[1].offset + record.chunks[1].length, record.body.size());
  EXPECT_EQ(Script::HeaderText(record.header.saveName), "named");

  // A record never built at a save point keeps its marker 0: its file is no
  // listed save, yet a load by command still reads it.
  Script::SaveRecord& interrupt = Script::GetSaveContainerState().interruptSaveRecord;
  // The last argument 1 picks the interrupt record in place of the normal one. It has had no named
  // save point in this test, so nothing has set its marker.
  EXPECT_EQ(Script::GetData(nullptr, nullptr, false, false, false, 1), Script::kSaveDone);
  EXPECT_EQ(interrupt.header.marker, 0u);
  // The record is written straight to slot 7's file, past SaveGameData, to get a file on disk with
  // marker 0.
  ASSERT_TRUE(Script::WriteSaveRecord(Script::SaveSlotPath(7), interrupt));
  Script::ScanSaveSlots(true);
  EXPECT_FALSE(Script::GetSaveSlotInfo(7).valid);
  EXPECT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 7, false), Script::kSaveDone);
}

// The page count is saved only if the save point has no label and system flag 11 is off; otherwise
// it is saved as 0. The choices are saved in all three cases.
TEST_F(SaveTest, TheReplayPartCarriesThePagesOfALabelLessSavePoint) {
  Script::ReplayRecord& replay = Script::GetReplayRecord();
  replay.pageCount = 4;
  replay.choiceHistory = {{1, 10}, {0, 20}};
  const struct {
    const char* name;
    bool without_label;
    bool hold;
    std::int32_t pages;
  } cases[] = {{"no label", true, false, 4}, {"a label", false, false, 0}, {"snapshot hold", true, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::GetSaveContainerState().savePointWithoutLabel = c.without_label;
    Script::SetSystemFlag(11, c.hold);
    ASSERT_EQ(save_to(2, "p"), Script::kSaveDone);
    Script::SaveRecord record;
    // The record is read back from disk rather than taken from memory, so the check covers writing
    // and parsing the replay part too.
    ASSERT_TRUE(Script::ReadSaveRecord(Script::SaveSlotPath(2), record));
    Script::ReplayPart part;
    ASSERT_TRUE(Script::ParseReplayPart(record.replay, part));
    EXPECT_EQ(part.pageCount, c.pages);
    EXPECT_EQ(part.choices, replay.choiceHistory);
  }
  // The last case leaves flag 11 on, so it is switched off again here.
  Script::SetSystemFlag(11, false);
}

// The test saves a known state, changes each part of it, loads, and checks each part again. Two
// small scripts stand in for the story: their functions leave variables behind as proof that they
// were called.
TEST_F(SaveTest, ALoadRestoresTheGameRestartsTheScriptAndReplays) {
  files["\\g\\script\\story.scb"] =
      "function _story_exist_(l) return true end\n"
      "function _story_jump_(l) SetVar('jumped_to_' .. l, 1) end\n"
      "function _story_loop_(l) return 'r' end\n";
  files["\\g\\script\\_global.scb"] = "function load_init() SetVar('load_init', 1) end\n";
  // lua_register takes a plain function pointer, so the inner lambda captures nothing. It gives
  // the scripts SetVar, which writes to the same variable store the checks read.
  open_api_ = [](lua_State* L) {
    lua_register(L, "SetVar", [](lua_State* S) {
      Script::SetVar(lua_tostring(S, 1), static_cast<std::int32_t>(lua_tonumber(S, 2)));
      return 0;
    });
  };
  LuaScript::ScriptHooks().open_api = open_api_;
  ASSERT_TRUE(ExecScript("\\g\\script\\story.scb", "start"));
  Script::SetVar("gold", 120);
  Script::AddMemoryVariableName("SystemFlag");
  ostrel::data::set_ivalue(3, 55);
  Script::ReplayRecord& replay = Script::GetReplayRecord();
  replay.pageCount = 3;
  replay.choiceHistory = {{2, 7}};
  Script::GetData("chapter", "", false, false, false, 0);  // the frame's label: "start"
  ASSERT_EQ(Script::SaveGameData(Script::kSaveCommandFirst + 8, false, true), Script::kSaveDone);

  // Everything the load should bring back is now set to something else, so that no check below can
  // pass on a leftover: "gold" differs, "stray" is new, the replay is empty, and flags 1 and 13
  // are the reverse of what is expected.
  Script::SetVar("gold", 1);
  Script::SetVar("stray", 1);
  ostrel::data::set_ivalue(3, 0);
  replay = Script::ReplayRecord{};
  Script::SetSystemFlag(1, false);
  Script::SetSystemFlag(13, true);
  screens->journal().clear();
  log.clear();

  ASSERT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 8, true), Script::kSaveDone);
  EXPECT_EQ(Script::GetVar("gold"), 120);
  EXPECT_FALSE(Script::HasVar("stray")) << "the store is the saved one";
  EXPECT_EQ(ostrel::data::ivalue(3), 55);
  EXPECT_TRUE(Script::GetSystemFlag(1));
  EXPECT_FALSE(Script::GetSystemFlag(13));
  EXPECT_TRUE(Script::GetScenarioMusicState().forceRestart);
  // The name is built by _story_jump_ from the label it is given, so this variable exists only if
  // the jump went to "start", the label the empty string was replaced with at the save.
  EXPECT_EQ(Script::GetVar("jumped_to_start"), 1) << "the script restarts at the saved label";
  EXPECT_EQ(Script::GetVar("load_init"), 1);
  // The reset closed the system screens; the replay ran toward the saved page
  // 3 and stopped when the script returned without a page.
  EXPECT_EQ(screens->journal(), (std::vector<std::string>{"CloseAllTopLevelMenus()"}));
  EXPECT_NE(log.text().find("the replay stops at page 0 of 3: the script ended"), std::string::npos);
  EXPECT_FALSE(Script::Replaying());
  // The history was emptied before the load, so this answer came from the file, and the replay
  // that stopped early did not use it up.
  EXPECT_EQ(replay.choiceHistory, (std::vector<Script::ChoiceAnswer>{{2, 7}}));
  EXPECT_TRUE(host::ui::answerer().asked().empty());
  // The load leaves this flag on, so it is cleared for whatever runs after.
  Script::GetScenarioMusicState().forceRestart = false;
}

TEST_F(SaveTest, AnUnreadableSaveChangesNothing) {
  ASSERT_EQ(save_to(3, "good"), Script::kSaveDone);
  Script::SaveRecord saved;
  ASSERT_TRUE(Script::ReadSaveRecord(Script::SaveSlotPath(3), saved));
  // Each rewrite starts from the good record read above, not from the file, so a case is not
  // affected by the damage the case before it left on disk.
  auto rewrite = [&](const std::function<void(Script::SaveRecord&)>& change) {
    Script::SaveRecord r = saved;
    change(r);
    ASSERT_TRUE(Script::WriteSaveRecord(Script::SaveSlotPath(3), r));
  };
  const struct {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"no file", [&] { host::fs::remove_file(file(4)); }},
      {"not packed", [&] { put(4, "plain bytes, no block"); }},
      {"a broken script chunk", [&] { rewrite([](Script::SaveRecord& r) { r.body[0] = 'X'; }); }},
      {"a broken game data part",
       [&] { rewrite([&](Script::SaveRecord& r) { r.body.resize(Script::ScriptChunkOf(saved).size() + 3); }); }},
      {"a script outside the scripts folder",
       [&] { rewrite([](Script::SaveRecord& r) { Script::SetHeaderText(r.header.scriptName, "..\\..\\x"); }); }},
  };
  // Each case damages file 4, which is slot 3, then loads it. The variables, the screens and the
  // number of boxes together show that the load gave up before it touched the game.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    Script::SetVar("gold", 9);
    screens->journal().clear();
    // The list of boxes is emptied in each round, so the count of one below belongs to this load
    // alone.
    host::ui::answerer().clear();
    EXPECT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 3, true), Script::kLoadUnreadable);
    EXPECT_EQ(Script::GetVar("gold"), 9);
    EXPECT_TRUE(screens->journal().empty()) << "the game was not reset";
    ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
    EXPECT_EQ(host::ui::answerer().asked()[0].caption, cp932("警告！"));
    EXPECT_EQ(host::ui::answerer().asked()[0].text, "");
  }
  EXPECT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 3, false), Script::kLoadUnreadable);
  // The one box is still that of the last case: the file is as damaged as before, but the load
  // with boxes off adds none.
  EXPECT_EQ(host::ui::answerer().asked().size(), 1u) << "no box unless asked";
}

// The interrupt save is slot 110, file 111, and its companion is file 311. Loading moves the save
// there, which takes it off the list; RestoreInterruptSave moves it back.
TEST_F(SaveTest, TheInterruptSaveMovesToItsCompanionAndComesBackAtTheNextStart) {
  put(111, "an old picture", ".bmp");
  ASSERT_EQ(Script::GetData("suspended", "here", true, false, true, 1), Script::kSaveDone);
  ASSERT_TRUE(exists(111));
  EXPECT_TRUE(Script::GetSaveSlotInfo(110).valid);
  EXPECT_FALSE(exists(111, ".bmp")) << "the thumbnail was written from the (absent) snapshot";
  const std::string save = bytes(111);

  ASSERT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 110, false), Script::kSaveDone);
  EXPECT_FALSE(exists(111));
  EXPECT_EQ(bytes(311), save);
  EXPECT_FALSE(Script::GetSaveSlotInfo(110).valid);

  // A picture is left at the slot while its save is away, to show that the restore removes it
  // instead of pairing it with the returned save.
  put(111, "a thumbnail", ".bmp");
  Script::RestoreInterruptSave();
  EXPECT_EQ(bytes(111), save);
  EXPECT_FALSE(exists(311));
  EXPECT_FALSE(exists(111, ".bmp")) << "it comes back without its thumbnail";
  EXPECT_TRUE(Script::GetSaveSlotInfo(110).valid);

  // With a newer interrupt save on disk the companion waits.
  put(311, "older");
  Script::RestoreInterruptSave();
  EXPECT_EQ(bytes(111), save);
  EXPECT_EQ(bytes(311), "older");
}

TEST_F(SaveTest, AFailedWriteAnswersFailureAndTheSlotKeepsWhatItHeld) {
  // A full disk or a folder that cannot be written: whatever the slot, the
  // save answers failure with one line, and the directory is not touched.
  const auto disk = faulty_disk();
  // "save00" matches the files below 10, such as slot 1's file 2, and "save1" those from 100 to
  // 199, which hold the automatic and interrupt slots. File 980 matches neither, so its writes
  // would succeed.
  disk->write_fails = [](const std::wstring& path) {
    return path.find(L"save00") != std::wstring::npos || path.find(L"save1") != std::wstring::npos;
  };
  Script::GetData("lost", "here", false, false, false, 0);
  host::ui::answerer().clear();
  // Boxes are on and overwriting is allowed, so the single box expected below can only be the
  // warning about the failed write.
  EXPECT_EQ(Script::SaveGameData(Script::kSaveCommandFirst + 1, true, true), Script::kSaveWriteFailed);
  EXPECT_FALSE(Script::GetSaveSlotInfo(1).valid) << "the directory is not touched";
  ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
  EXPECT_EQ(host::ui::answerer().asked()[0].caption, cp932("警告！"));
  EXPECT_NE(log.text().find("saveload:SaveGameData: error. Normal game data save error."), std::string::npos);

  const struct {
    const char* kind;
    int slot;
    int getDataKind;
  } cases[] = {{"Auto", 100, 0}, {"Interrupt", 110, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    log.clear();
    EXPECT_EQ(Script::GetData("lost", "here", true, false, true, c.getDataKind), Script::kSaveWriteFailed);
    const std::string text = log.text();
    const std::string line = std::string("saveload:SaveGameData: error. ") + c.kind + " game data save error.";
    EXPECT_NE(text.find(line), std::string::npos);
    // The second search starts one character after the first hit; finding nothing there means the
    // line was logged a single time.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "logged once";
    EXPECT_FALSE(Script::GetSaveSlotInfo(c.slot).valid) << "not listed";
    EXPECT_TRUE(Script::GetSaveContainerState().pendingThumbnailSlots.empty());
    // The disk would have accepted the memory save, so its absence shows that it is not written
    // when the slot's own save has failed.
    EXPECT_FALSE(exists(980));
  }
  // The ring stays at the slot written last: the next automatic save tries
  // the same slot again.
  EXPECT_EQ(Script::GetSaveContainerState().autoSlotCursor, 109);

  // A memory save that cannot be written costs the automatic save nothing.
  disk->write_fails = [](const std::wstring& path) { return path.find(L"save980") != std::wstring::npos; };
  log.clear();
  EXPECT_EQ(Script::GetData("kept", "here", true, false, false, 0), Script::kSaveDone);
  EXPECT_TRUE(exists(101));
  EXPECT_FALSE(exists(980));
  EXPECT_NE(log.text().find("saveload:SaveGameData: error. Global game data save error."), std::string::npos);
  // Only slot 100 waits for a thumbnail, from this save; the failed saves before it left no entry.
  EXPECT_EQ(Script::GetSaveContainerState().pendingThumbnailSlots, (std::vector<int>{100}));
}

TEST_F(SaveTest, TheSlotListUnpacksOnlyEachSlotsHeader) {
  // A slot whose image is large and whose packed data is cut off half way:
  // the list, read on the first frame, takes its header alone and lists it;
  // only a load unpacks it whole, and refuses it.
  Script::GetData("big", "here", false, false, false, 0);
  Script::SaveRecord record;
  Script::CopySaveRecord(record, Script::GetSaveContainerState().currentSaveRecord);
  // The 4 MB of zeros are added at the end of the body, so the header stays at the front of the
  // image, within the half of the packed data that is kept.
  record.body.resize(record.body.size() + 4 * 1024 * 1024, 0);
  const std::vector<std::uint8_t> image = Script::BuildSaveImage(record);
  DWORD packed = 0;
  void* block = CompressZF(-1, image.data(), static_cast<DWORD>(image.size()), &packed);
  ASSERT_NE(block, nullptr);
  // put is given a string with its own copy of the first half of the block, so the block can be
  // freed right after. File 4 is slot 3.
  put(4, std::string(static_cast<const char*>(block), packed / 2));
  LocalFree(block);

  Script::ScanSaveSlots(true);
  EXPECT_TRUE(Script::GetSaveSlotInfo(3).valid);
  EXPECT_EQ(slot_name(3), "big");
  EXPECT_EQ(Script::LoadGameData(Script::kLoadCommandFirst + 3, false), Script::kLoadUnreadable);
  // A file too short for a block, or one whose start does not unpack, is not listed.
  put(5, "ZF");
  // File 5, two bytes long, is slot 4, and file 6, which is long enough but not a packed block, is
  // slot 5. The log line checked below names the slot, not the file.
  put(6, std::string(64, 'x'));
  Script::ScanSaveSlots(true);
  EXPECT_FALSE(Script::GetSaveSlotInfo(4).valid);
  EXPECT_FALSE(Script::GetSaveSlotInfo(5).valid);
  EXPECT_NE(log.text().find("ScanSaveSlots: slot 5 is not listed: its header does not unpack"), std::string::npos);
}

// A scan that found no folder must not be remembered as an empty list, or saves made later in the
// same run would stay hidden.
TEST_F(SaveTest, ASlotListMadeBeforeTheSaveFolderIsNotKeptOnceItIsMade) {
  Script::ScanSaveSlots(true);
  EXPECT_FALSE(Script::GetSaveSlotInfo(3).valid) << "no save folder yet";
  ASSERT_EQ(save_to(3, "first"), Script::kSaveDone);
  Script::ScanSaveSlots(true);
  EXPECT_TRUE(Script::GetSaveSlotInfo(3).valid);
  // The folder is found whatever the case of its name on disk.
  const std::string root = roots.root(host::fs::folder_t::write);
  ASSERT_EQ(std::rename((root + "save").c_str(), (root + "SAVE").c_str()), 0);
  // The folder was renamed behind the file layer's back, so its cached paths are dropped to make
  // the next scan look the name up again.
  host::fs::clear_path_cache();
  Script::ScanSaveSlots(true);
  EXPECT_TRUE(Script::GetSaveSlotInfo(3).valid);
  EXPECT_EQ(slot_name(3), "first");
}

// Only names registered with AddMemoryVariableName are shared through the memory save, file 980.
// "other" is set but not registered, and "MazeID" is registered but has no value at the time of
// the save.
TEST_F(SaveTest, TheMemorySaveKeepsTheSharedVariables) {
  Script::AddMemoryVariableName("SystemFlag");
  Script::AddMemoryVariableName("MazeID");
  EXPECT_FALSE(Script::LoadMemoryVariables()) << "no memory save yet";
  Script::SetVar("SystemFlag", 7);
  Script::SetVar("other", 3);
  ASSERT_EQ(Script::GetData("auto", "here", true, false, false, 0), Script::kSaveDone);
  ASSERT_TRUE(exists(980));

  Script::ClearVariables();
  // The value 5 is set after the clear so that the 0 read below must come from the load, which
  // overwrites a registered name even when the file lacks it.
  Script::SetVar("MazeID", 5);
  ASSERT_TRUE(Script::LoadMemoryVariables());
  EXPECT_EQ(Script::GetVar("SystemFlag"), 7);
  EXPECT_TRUE(Script::HasVar("MazeID"));
  EXPECT_EQ(Script::GetVar("MazeID"), 0) << "a name the memory save lacks reads zero";
  EXPECT_FALSE(Script::HasVar("other"));

  // The memory save takes the store's values of the names it already holds.
  Script::SetVar("SystemFlag", 9);
  const std::string before = bytes(980);
  // No fault is set on this disk; it is used for its count of writes.
  const auto disk = faulty_disk();
  EXPECT_FALSE(Script::UpdateMemorySave(""));
  EXPECT_EQ(disk->writes, 0) << "the empty name writes nothing";
  // An unknown name counts as success, and the changed SystemFlag is not carried along: the file
  // still holds 7.
  EXPECT_TRUE(Script::UpdateMemorySave("x"));
  EXPECT_EQ(bytes(980), before) << "a name the chunk lacks leaves it as it was";
  // A null name updates all the names the chunk holds, so 9 reaches the file. The clear and load
  // that follow prove it was read from there and not left in the store.
  EXPECT_TRUE(Script::UpdateMemorySave(nullptr));
  Script::ClearVariables();
  ASSERT_TRUE(Script::LoadMemoryVariables());
  EXPECT_EQ(Script::GetVar("SystemFlag"), 9);
}

}  // namespace
