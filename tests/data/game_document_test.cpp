/*
 * Checks loading and saving of the whole game document: which sections go back out byte for byte,
 * which are encoded again or left out, and what a bad or refused load leaves behind. A typical
 * test loads a hand-built document, touches the game data through its accessors, saves, and
 * compares payloads key by key. The wide encoding of 7 tells where bytes came from: a payload
 * still in that form was copied, a shorter one was encoded again.
 */
#include "data/game_document.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/dropped.h"
#include "data/game_sections.h"
#include "data/script_bodies.h"
#include "tests/data/game_data_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace game_data_test;
using ostrel::data::game_sections;

// The int 7 in four payload bytes, where the writer would use one: a section
// re-encoded from its content can never give these bytes back.
const bytes_t kWideSeven = {0x08, 0x34, 7, 0, 0, 0, 0x80};

// The order matters: the byte comparison after a load passes only if these keys stand in the
// saver's order, with "dung2" slipped in before "result".
const char* const kBinaryKeys[] = {"ivalue", "fvalue", "svalue",   "pc",        "exist",  "dvalet",
                                   "avalet", "cvalet", "vyriki",   "ryriki",    "rdrp",   "items",
                                   "strage", "delivery", "notimport", "build",  "shortcut", "kill",
                                   "bexp",   "status", "dungeon",  "result"};

// Every binary section holds the wide seven; "inf" and "dung2" are written as
// the saver writes them.
bytes_t wide_document() {
  auto w = odlWriter::BeginRootMap();
  w.PutString("inf");
  {
    // The level is read from position 2 and the kind from position 3, so this gives level 2 and
    // kind 1. The block ends the nested writer before the map takes its next key.
    auto inf = odlWriter::BeginArray(w);
    inf.PutBool(true);
    inf.PutInt(5);
    inf.PutInt(2);
    inf.PutInt(1);
    inf.PutBool(false);
  }
  for (const char* key : kBinaryKeys) {
    if (std::string_view(key) == "result") {
      w.PutString("dung2");
      ostrel::data::dung2_record record;
      record.note(40, 3);
      record.word_queue = {5, 6};
      ostrel::data::write_dung2(w, record);
    }
    w.PutString(key);
    w.PutBinary(kWideSeven.data(), kWideSeven.data() + kWideSeven.size());
  }
  return w.Finish();
}

// The decoded flags are read after the save, so they cover both steps: neither loading nor saving
// had to decode "items" or "dungeon" to reproduce them.
TEST_F(GameDataTest, SavingRightAfterALoadGivesTheSameBytes) {
  const bytes_t doc = wide_document();
  ASSERT_TRUE(load(doc));
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_kind, 1);
  EXPECT_EQ(ostrel::info::dungeon_context().dungeon_level, 2);
  EXPECT_EQ(save(), doc);
  // Nothing was decoded to write it.
  EXPECT_FALSE(game_sections().items.decoded);
  EXPECT_FALSE(game_sections().dungeon->decoded);
}

// The stored vector is {7}; writing 9 at index 3 grows it to {7, 0, 0, 9}, and zeros are encoded
// as null. A write that marked another section as changed would show up under that section's key.
TEST_F(GameDataTest, ChangingOneVariableReencodesOnlyIvalue) {
  const bytes_t doc = wide_document();
  ASSERT_TRUE(load(doc));
  ASSERT_TRUE(ostrel::data::set_ivalue(3, 9));
  const bytes_t saved = save();
  for (const char* key : kBinaryKeys) {
    SCOPED_TRACE(key);
    if (std::string_view(key) == "ivalue") {
      EXPECT_EQ(payload(saved, key), array_stream([](odlWriter& w) {
                  w.PutInt(7);
                  w.PutNull();
                  w.PutNull();
                  w.PutInt(9);
                }));
    } else {
      EXPECT_EQ(payload(saved, key), kWideSeven);
    }
  }
}

// Writing an equal value must not clear bytes_valid, or the save would encode the 7 in its short
// form and lose the wide payload.
TEST_F(GameDataTest, SettingAVariableToItsValueKeepsTheStoredBytes) {
  ASSERT_TRUE(load(wide_document()));
  ASSERT_TRUE(ostrel::data::set_ivalue(0, 7));
  EXPECT_TRUE(game_sections().ivalue.bytes_valid);
  EXPECT_EQ(payload(save(), "ivalue"), kWideSeven);
}

TEST_F(GameDataTest, OptionalSectionsAreWrittenOnlyWhenPresent) {
  ASSERT_TRUE(load(document({{"ivalue", kWideSeven}, {"battle", array_stream([](odlWriter&) {})}})));
  // Presence is tested on game_sections() itself, because the accessors used further down create
  // the section they are asked for.
  EXPECT_FALSE(game_sections().status);
  EXPECT_EQ(game_sections().battle.size(), 2u);
  // The battle block is held after the load but not written back: "battle" goes out only when the
  // save_state hook supplies it.
  bytes_t saved = save();
  for (const char* key : {"status", "dungeon", "dung2", "battle"}) EXPECT_FALSE(has_key(saved, key)) << key;
  ostrel::data::status_section().get();
  ostrel::data::dung2_section();
  saved = save();
  EXPECT_TRUE(has_key(saved, "status"));
  EXPECT_TRUE(has_key(saved, "dung2"));
}

TEST_F(GameDataTest, TheRunningBattleWritesItsOwnDocument) {
  std::vector<std::string> calls;
  // The hook gets the writer of the battle's own map and puts its pairs straight into it.
  // Returning true stores that map as the binary value of "battle"; returning false leaves the key
  // out.
  ostrel::data::DataHooks().save_state = [&](odlWriter& map) {
    calls.push_back("save_state");
    map.PutString("turn");
    map.PutInt(4);
    return true;
  };
  const bytes_t saved = save();
  EXPECT_EQ(calls.size(), 1u);
  const bytes_t battle = payload(saved, "battle");
  const odlNode root = ostrel::data::parse_section(battle);
  ASSERT_TRUE(root.IsMap());
  EXPECT_EQ(ostrel::data::read_int(root.Find("turn"), 0), 4);

  // This replacement captures nothing and can stay installed after the test, whereas the first
  // hook refers to the local calls.
  ostrel::data::DataHooks().save_state = [](odlWriter&) { return false; };
  EXPECT_FALSE(has_key(save(), "battle"));
}

TEST_F(GameDataTest, UnknownKeysLoadAndAreDroppedAtTheNextSave) {
  ASSERT_TRUE(load(document({{"key_kb", kWideSeven}, {"ivalue", kWideSeven}})));
  EXPECT_EQ(ostrel::data::ivalue(0), 7);
  EXPECT_FALSE(has_key(save(), "key_kb"));
}

// Variable 14 is 1 in a new game, so the 0 shows that a document without "ivalue" empties the
// variables instead of keeping the new game's.
TEST_F(GameDataTest, AMissingIvalueGivesNoVariables) {
  ASSERT_TRUE(load(document({{"pc", kWideSeven}})));
  EXPECT_TRUE(ostrel::data::ivalue_section().empty());
  EXPECT_EQ(ostrel::data::ivalue(14), 0);
}

TEST_F(GameDataTest, ANewGameHasItsVariablesAndLimits) {
  EXPECT_EQ(ostrel::data::ivalue(13), 1);
  EXPECT_EQ(ostrel::data::ivalue(5), 2);
  EXPECT_EQ(ostrel::data::ivalue(14), 1);
  EXPECT_EQ(ostrel::data::pc_section().level, 1);
  EXPECT_EQ(game_sections().items.get().limit, 15u);
  EXPECT_EQ(game_sections().strage.get().limit, 0u);
  EXPECT_EQ(game_sections().delivery.get().limit, ostrel::data::kNoLimit);
  EXPECT_EQ(ostrel::data::result_section().result, -1);
  // The new game is what the next save writes.
  const bytes_t saved = save();
  // The vector ends at index 14, the last nonzero variable: five nulls for 0 to 4, the 2 at index
  // 5, seven nulls for 6 to 12, then a 1 at 13 and at 14.
  EXPECT_EQ(payload(saved, "ivalue"), array_stream([](odlWriter& w) {
              for (int i = 0; i < 5; ++i) w.PutNull();
              w.PutInt(2);
              for (int i = 6; i < 13; ++i) w.PutNull();
              w.PutInt(1);
              w.PutInt(1);
            }));
}

TEST_F(GameDataTest, BadDocumentsFailWithALogLineAndLeaveANewGame) {
  bytes_t truncated = wide_document();
  truncated.resize(truncated.size() / 2);
  bytes_t damaged_section = document({{"ivalue", {0x08, 0x34, 7}}});
  const struct {
    const char* name;
    bytes_t bytes;
    const char* logged;
  } cases[] = {
      {"empty", {}, "no game data"},
      {"root array", array_stream([](odlWriter& w) { w.PutInt(1); }), "not a document"},
      {"truncated", truncated, "not a document"},
      {"damaged section", damaged_section, "\"ivalue\" is damaged"},
      {"garbage", {0xFF, 0x13, 0x00, 0x7A}, "not a document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a loaded game with a changed variable, so leftovers would be seen:
    // variable 40 at 0 shows that the old game is gone, variable 13 at 1 that a new game replaced
    // it and not an empty one.
    ASSERT_TRUE(load(wide_document()));
    ASSERT_TRUE(ostrel::data::set_ivalue(40, 3));
    test_support::log_capture_t log;
    EXPECT_FALSE(load(c.bytes));
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    EXPECT_TRUE(ostrel::data::load_failed());
    EXPECT_EQ(ostrel::data::ivalue(40), 0);
    EXPECT_EQ(ostrel::data::ivalue(13), 1);
    EXPECT_EQ(ostrel::info::dungeon_context().dungeon_kind, 0);
    EXPECT_FALSE(game_sections().dungeon);
  }
  // A good load ends the failed state.
  ASSERT_TRUE(load(wide_document()));
  EXPECT_FALSE(ostrel::data::load_failed());
}

TEST_F(GameDataTest, ADamagedBattleBlockLosesOnlyTheBattle) {
  const bytes_t damaged = {0x08, 0x34, 7};
  test_support::log_capture_t log;
  ASSERT_TRUE(load(document({{"ivalue", kWideSeven}, {"battle", damaged}})));
  EXPECT_NE(log.text().find("\"battle\" is damaged"), std::string::npos) << log.text();
  EXPECT_FALSE(ostrel::data::load_failed());
  EXPECT_EQ(ostrel::data::ivalue(0), 7) << "the player's data stands";
  // The block is held as stored, for the battle restore to refuse.
  EXPECT_EQ(game_sections().battle, damaged);
}

TEST_F(GameDataTest, NoResetWhileTheGameDataIsInUse) {
  ASSERT_TRUE(load(wide_document()));
  ASSERT_TRUE(ostrel::data::set_ivalue(40, 3));
  const struct {
    const char* name;
    std::function<bool()> reset;
    const char* logged;
  } cases[] = {
      {"clear", [] { return ostrel::data::clear_game_data(); }, "clear_game_data: refused"},
      {"load", [] { return load(wide_document()); }, "load_sections: refused"},
      {"new run", [] { return ostrel::data::reset_game_data(); }, "reset_game_data: refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    {
      // The refusal lasts as long as this object lives, so the block ends it before the checks and
      // the next case.
      const ostrel::data::game_data_in_use_t in_use;
      EXPECT_FALSE(c.reset());
    }
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    // The wide document sets only variable 0, so a load that went through would leave 0 here. A
    // refused load also differs from a failed one: load_failed stays false.
    EXPECT_EQ(ostrel::data::ivalue(40), 3);
    EXPECT_TRUE(game_sections().dungeon) << "the dungeon records stand";
    EXPECT_FALSE(ostrel::data::load_failed());
  }
  // Once nothing uses it, the game data resets again.
  EXPECT_TRUE(ostrel::data::clear_game_data());
  EXPECT_EQ(ostrel::data::ivalue(40), 0);
}

// A set flag or a nonzero kind gives a level of at least 1, and the level is capped at 3: kind 3
// with a null level gives 1, and a stored 7 gives 3. The "empty" case follows one that left level
// 1, so it also shows that a load sets the context afresh.
TEST_F(GameDataTest, InfReadsTheLevelFromItsFlag) {
  const struct {
    const char* name;
    std::function<void(odlWriter&)> fill;
    int kind, level;
  } cases[] = {
      {"flag only", [](odlWriter& w) { w.PutBool(true); }, 0, 1},
      {"empty", [](odlWriter&) {}, 0, 0},
      {"kind without level", [](odlWriter& w) {
         w.PutBool(false);
         w.PutInt(0);
         w.PutNull();
         w.PutInt(3);
       }, 3, 1},
      {"level above 3", [](odlWriter& w) {
         w.PutBool(true);
         w.PutInt(0);
         w.PutInt(7);
         w.PutInt(2);
       }, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = odlWriter::BeginRootMap();
    w.PutString("inf");
    {
      auto inf = odlWriter::BeginArray(w);
      c.fill(inf);
    }
    ASSERT_TRUE(load(w.Finish()));
    EXPECT_EQ(ostrel::info::dungeon_context().dungeon_kind, c.kind);
    EXPECT_EQ(ostrel::info::dungeon_context().dungeon_level, c.level);
  }
}

}  // namespace
