// The variable store: its three views, its name order, the global store, the
// memory variable names and the "SCR " chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scenario/state/ScriptVariables.h"
#include "tests/support/log_capture.h"

namespace {

// The stores are static and outlive a test, so TearDown empties both: ClearVariables the variable
// store, InitGlobalVar the global one. The list of memory variable names is not reset here.
class Variables : public ::testing::Test {
 protected:
  void TearDown() override {
    Script::ClearVariables();
    Script::InitGlobalVar();
  }
};

// A chunk of the given entries; `size_delta` changes the stored total size.
std::vector<std::uint8_t> Chunk(const std::vector<std::pair<std::string, std::uint64_t>>& entries,
                                int size_delta = 0) {
  // The header is 12 bytes: the tag, four bytes holding 1, and four for the total size, filled in
  // last. Each entry is then its name, a zero and the 8 bytes of its cell.
  std::vector<std::uint8_t> bytes = {'S', 'C', 'R', ' ', 1, 0, 0, 0, 0, 0, 0, 0};
  for (const auto& [name, cell] : entries) {
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&cell);
    bytes.insert(bytes.end(), p, p + 8);
  }
  // The size counts the header too: one entry named "a" gives 12 + 2 + 8 = 22. The delta alters
  // only this stored number, so the bytes and the size can be made to disagree.
  const std::uint32_t size = static_cast<std::uint32_t>(bytes.size() + size_delta);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return bytes;
}

TEST_F(Variables, ViewsShareOneCell) {
  Script::SetVarPair("p", 3, -4);
  EXPECT_EQ(Script::GetVar("p"), 3);
  EXPECT_EQ(Script::GetVarPair("p"), std::make_pair(3, -4));
  Script::SetVar("p", 7);
  // SetVar writes the whole cell: the second half goes from -4 to 0.
  EXPECT_EQ(Script::GetVarPair("p"), std::make_pair(7, 0));
  Script::SetVarF("p", 1.5);
  // As a double 1.5 is 0x3FF8000000000000: the low half, 0, comes first in the pair and the high
  // half, 0x3FF80000, is 1073217536.
  EXPECT_EQ(Script::GetVarPair("p"), std::make_pair(0, 1073217536));
  EXPECT_EQ(Script::GetVarF("p"), 1.5);
  EXPECT_EQ(Script::GetVarReal("p"), 1.5);
  // Reading never creates a name.
  EXPECT_EQ(Script::GetVar("absent"), 0);
  EXPECT_EQ(Script::GetVarF("absent"), 0.0);
  EXPECT_FALSE(Script::HasVar("absent"));
}

TEST_F(Variables, NamesAreOrderedByteByByteAndCaseSensitive) {
  // The name starting with 0x82 must sort last, which holds only if bytes compare as unsigned. The
  // empty string is a name like the others.
  for (const char* name : {"b", "B", "a", "\x82\xA0", "ab", ""}) Script::SetVar(name, 1);
  Script::SetVar("A", 2);
  std::vector<std::string> order;
  for (const auto& [name, cell] : Script::Variables()) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"", "A", "B", "a", "ab", "b", "\x82\xA0"}));
  EXPECT_EQ(Script::GetVar("a"), 1);
  EXPECT_EQ(Script::GetVar("A"), 2);
}

TEST_F(Variables, GlobalStoreIsSeparate) {
  Script::SetVar("n", 1);
  Script::SetGlobalVar("n", 2);
  EXPECT_EQ(Script::GetVar("n"), 1);
  EXPECT_EQ(Script::GetGlobalVar("n"), 2);
  Script::ClearVariables();  // what a restart or a load does to the variable store
  EXPECT_TRUE(Script::HasGlobalVar("n"));
  Script::InitGlobalVar();
  EXPECT_FALSE(Script::HasGlobalVar("n"));
  EXPECT_EQ(Script::GetGlobalVar("n"), 0);
}

TEST_F(Variables, MemoryVariableNamesKeepOrderWithoutDuplicates) {
  Script::RegisterSystemMemoryVars();
  Script::RegisterSystemMemoryVars();
  Script::AddMemoryVariableName("SystemFlag");
  const auto& names = Script::MemoryVarNames();
  // This stops the test before begin() + 4 could run past the end; names after the first four are
  // allowed.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"SystemFlag", "CompleteFlag", "MazeClear", "MazeID"}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "SystemFlag"), 1);
}

TEST_F(Variables, ChunkReadKeepsTheFirstOfEqualNames) {
  Script::VariableStore store;
  // Reading replaces the store's contents, so this entry must be gone afterwards.
  store["stale"] = 9;
  ASSERT_TRUE(Script::ReadStoreChunk(store, Chunk({{"b", 2}, {"a", 1}, {"b", 3}})));
  EXPECT_EQ(store.size(), 2u);
  EXPECT_EQ(store["a"], 1u);
  EXPECT_EQ(store["b"], 2u);
}

TEST_F(Variables, ChunkUpdateWritesOnlyNamesInTheStore) {
  std::vector<std::uint8_t> chunk = Chunk({{"keep", 5}, {"set", 6}});
  const std::vector<std::uint8_t> before = chunk;
  // "set" takes the store's value, "keep" is not in the store and stays 5, and "new" is not in the
  // chunk and is not added, so the length holds.
  Script::VariableStore store = {{"set", 0x1122334455667788ull}, {"new", 1}};
  ASSERT_TRUE(Script::UpdateStoreChunk(chunk, &store));
  Script::VariableStore read;
  ASSERT_TRUE(Script::ReadStoreChunk(read, chunk));
  EXPECT_EQ(read, (Script::VariableStore{{"keep", 5}, {"set", 0x1122334455667788ull}}));
  EXPECT_EQ(chunk.size(), before.size());
  EXPECT_FALSE(Script::UpdateStoreChunk(chunk, nullptr));
}

TEST_F(Variables, BadChunksAreRefused) {
  test_support::log_capture_t log;
  std::vector<std::uint8_t> wrong_tag = Chunk({{"a", 1}});
  wrong_tag[3] = '_';
  std::vector<std::uint8_t> short_cell = Chunk({{"a", 1}});
  short_cell.resize(short_cell.size() - 1);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"wrong tag", wrong_tag},
      {"size beyond the bytes", Chunk({{"a", 1}}, 1)},
      {"size below the header", Chunk({}, -1)},
      {"cell cut by the size", Chunk({{"a", 1}}, -3)},
      {"name without its zero", Chunk({{"abc", 1}}, -9)},
      {"bytes cut", short_cell},
  };
  // With "a" the true size is 22: a delta of 1 claims a byte too many, and -3 leaves 5 of the
  // cell's 8 bytes. With "abc" it is 24, and -9 ends the chunk at 15, just before the name's zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry put in beforehand shows that a refused read still empties the store.
    Script::VariableStore store = {{"x", 1}};
    EXPECT_FALSE(Script::ReadStoreChunk(store, c.bytes));
    EXPECT_TRUE(store.empty());
    std::vector<std::uint8_t> copy = c.bytes;
    // Both names used in the cases are here with a new value, so a write made before the refusal
    // would show in the copy.
    const Script::VariableStore update = {{"a", 7}, {"abc", 7}};
    EXPECT_FALSE(Script::UpdateStoreChunk(copy, &update));
    EXPECT_EQ(copy, c.bytes);
  }
}

}  // namespace
