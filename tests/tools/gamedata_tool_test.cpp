// The game data commands of the data tool, run in the test's process as the
// program runs them.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/tool_here.h"

#include "host/fs/fs.h"
#include "olib/odlWriter.h"

namespace {

namespace stdfs = std::filesystem;

// Drives gamedata-build, which turns JSON into a binary document, and gamedata-dump, which turns a
// document back into JSON, through files in the fixture's folder. The main check is a round trip:
// a document that is dumped and built again must give the same bytes. Documents the JSON route
// would not produce are put together with odlWriter instead. Run hands back only status and
// output, so failure texts are read from stderr.txt, which holds the errors of the latest run.
class GamedataToolTest : public test_support::tool_test_t {
 protected:
  std::string Path(const std::string& name) const { return dir_ + name; }
  // ASSERT_TRUE can stand here because the function returns void. On failure it leaves Write
  // alone, and the calling test goes on.
  void Write(const std::string& name, std::string_view data) const { ASSERT_TRUE(host::fs::replace_file(Path(name), data)); }
  std::string Read(const std::string& name) const {
    std::string data;
    // The marker lets a test tell a file that was not written from an empty one, and makes a
    // failed read show up in a comparison.
    return host::fs::read_file(Path(name), data) ? data : "<missing>";
  }
  // Exit status and standard output; standard error goes to the file "stderr.txt".
  std::pair<int, std::string> Run(const std::string& args) const {
    const test_support::tool_result_t r = test_support::run_tool_here(args, dir_);
    return {r.status, r.out};
  }

};

TEST_F(GamedataToolTest, BuildDumpAndBuildAgainGiveTheSameDocument) {
  // The source lists result and ivalue first and inf last, so the order checks below fail if the
  // dump merely repeats the order of the source.
  Write("in.json", R"({"result": {"result": 1, "boss_alive": true},
    "ivalue": [0, 7], "svalue": ["日本"], "fvalue": [2.5, NaN, -Infinity, -0.0],
    "items": {"limit": 15, "items": [{"id": 117440513, "flags": 17, "holder": 5, "appends": [0, 41]}]},
    "dung2": {"pairs": [[5, 7]]}, "inf": {"kind": 1, "level": 2}})");
  ASSERT_EQ(Run("gamedata-build " + Path("in.json") + " " + Path("a.dat")).first, 0) << Read("stderr.txt");
  const auto [status, dump] = Run("gamedata-dump " + Path("a.dat"));
  ASSERT_EQ(status, 0) << Read("stderr.txt");
  // Stored order, whatever the order of the source.
  EXPECT_LT(dump.find("\"inf\""), dump.find("\"ivalue\""));
  EXPECT_LT(dump.find("\"dung2\""), dump.find("\"result\""));
  EXPECT_NE(dump.find("\"日本\""), std::string::npos);
  EXPECT_NE(dump.find("  NaN,"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  -Infinity,"), std::string::npos) << dump;
  // The game stores a zero of either sign as nothing: it comes back as 0.0.
  EXPECT_NE(dump.find("  0.0\n"), std::string::npos) << dump;
  Write("dump.json", dump);
  ASSERT_EQ(Run("gamedata-build " + Path("dump.json") + " " + Path("b.dat")).first, 0) << Read("stderr.txt");
  // The bytes are compared between the two documents, not between the JSON texts, since the first
  // build already reorders sections and drops the sign of -0.0.
  EXPECT_EQ(Read("a.dat"), Read("b.dat"));
}

// Damage in one section must not cost the others: ivalue gets a broken stream, pc after it a
// readable one, and the dump still ends with status 0 and shows the level.
TEST_F(GamedataToolTest, ADamagedSectionIsShownAsAnError) {
  auto w = odlWriter::BeginRootMap();
  const std::uint8_t cut[] = {0x08, 0x34, 7};
  // In a root map each key is put first and its value straight after it, so these calls have to
  // stay in pairs.
  w.PutString("ivalue");
  w.PutBinary(cut, cut + sizeof cut);
  w.PutString("pc");
  const std::uint8_t pc[] = {0x08, 0x14, 3, 0x80};
  w.PutBinary(pc, pc + sizeof pc);
  const auto doc = w.Finish();
  Write("d.dat", std::string_view(reinterpret_cast<const char*>(doc.data()), doc.size()));
  const auto [status, dump] = Run("gamedata-dump " + Path("d.dat"));
  ASSERT_EQ(status, 0) << Read("stderr.txt");
  EXPECT_NE(dump.find("\"error\": \"the stream is damaged\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"level\": 3"), std::string::npos) << dump;
}

TEST_F(GamedataToolTest, TextsAndKeysThatAreNotCp932AreShownEscaped) {
  auto texts = odlWriter::BeginRootArray(true);
  texts.PutString("ok");
  // In code page 932 the byte 82 opens a two-byte character, and here nothing follows it, so the
  // text cannot be shown as characters.
  texts.PutString("\xFF\x82");
  const auto svalue = texts.Finish();
  // Builds the same svalue section with or without an extra entry under an unreadable key, so that
  // the dump and the round trip can each have a document of their own.
  const auto document = [&](bool strange_key) {
    auto w = odlWriter::BeginRootMap();
    w.PutString("svalue");
    w.PutBinary(svalue.data(), svalue.data() + svalue.size());
    if (strange_key) {
      // The hex escape ends at FD because k is no hexadecimal digit; a letter from a to f there
      // would be taken into it.
      w.PutString("\xFE\xFDkey");
      w.PutInt(1);
    }
    return w.Finish();
  };
  const auto only_texts = document(false);
  const auto doc = document(true);
  Write("t.dat", std::string_view(reinterpret_cast<const char*>(only_texts.data()), only_texts.size()));
  Write("k.dat", std::string_view(reinterpret_cast<const char*>(doc.data()), doc.size()));

  const auto [status, dump] = Run("gamedata-dump " + Path("k.dat"));
  ASSERT_EQ(status, 0) << Read("stderr.txt");
  EXPECT_NE(dump.find("\"ok\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"bytes\": \"ff82\""), std::string::npos) << dump;
  // The backslashes are doubled once for C++ and once for JSON, so the key itself reads
  // \xfe\xfdkey.
  EXPECT_NE(dump.find("\"\\\\xfe\\\\xfdkey\": {"), std::string::npos) << dump;

  // The escaped text builds back to the same bytes.
  const auto [text_status, text_dump] = Run("gamedata-dump " + Path("t.dat"));
  ASSERT_EQ(text_status, 0) << Read("stderr.txt");
  // Only the document without the strange key is built again. The text in it goes through JSON as
  // an object with the hexadecimal digits ff82, not as a string.
  Write("t.json", text_dump);
  ASSERT_EQ(Run("gamedata-build " + Path("t.json") + " " + Path("t2.dat")).first, 0) << Read("stderr.txt");
  EXPECT_EQ(Read("t2.dat"), Read("t.dat"));
}

TEST_F(GamedataToolTest, BadSourcesFailWithOneLine) {
  // Each row holds one mistake and a part of the message it must cause. The numbers sit just or
  // well past a limit: 4294967296 is 2 to the power 32, -2147483648 is the lowest 32-bit integer,
  // and 1e39 is above the largest f32, about 3.4e38.
  const struct {
    const char* name;
    const char* json;
    const char* reason;
  } cases[] = {
      {"unknown key", R"({"ivalues": []})", "unknown section \"ivalues\""},
      {"repeated key", R"({"ivalue": [], "ivalue": [1]})", "the key \"ivalue\" appears twice"},
      {"out of range", R"({"ivalue": [4294967296]})", "expected an integer in range"},
      {"not json", "{", "line 1"},
      // What the game drops on load is refused, so build, dump, build is stable.
      {"a set member 0", R"({"exist": [3, 0]})", "a set holds 0, which the game drops on load"},
      {"a valet id of INT_MIN", R"({"cvalet": [[-2147483648, 1]]})", "the key -2147483648"},
      {"a dvalet of id 0", R"({"dvalet": [{"id": 0}]})", "dvalet holds a valet of id 0"},
      {"a status valet of id 0", R"({"status": {"valets": [{"id": 0}]}})", "status holds a valet of id 0"},
      {"a zero key in dung2", R"({"dung2": {"keyed_entries": [[0, 1, 2]]}})", "an entry of key 0"},
      {"a dung2 pair of value 0", R"({"dung2": {"pairs": [[0, 7]]}})", "dung2 has the pair [0,7]"},
      {"an empty delivery with a limit", R"({"delivery": {"limit": 5, "items": []}})", "delivery has a limit"},
      {"an item of id 0", R"({"items": {"items": [{"id": 0}]}})", "an item has the id 0"},
      {"a real past f32", R"({"status": {"real_value": 1e39}})", "does not fit in f32"},
      {"an item real past f32", R"({"items": {"items": [{"id": 117440513, "float": -1e40}]}})", "does not fit in f32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("bad.json", c.json);
    EXPECT_EQ(Run("gamedata-build " + Path("bad.json") + " " + Path("bad.dat")).first, 1);
    EXPECT_NE(Read("stderr.txt").find(c.reason), std::string::npos) << Read("stderr.txt");
    // A refused source must leave no output file. All rows share this name, so a file written by
    // one row would also fail the rows after it.
    EXPECT_EQ(Read("bad.dat"), "<missing>");
  }
  // This has to come after the loop, which expects bad.dat to be missing. Unlike a damaged
  // section, a file that is no document at all makes the dump fail.
  Write("bad.dat", "not a document");
  EXPECT_EQ(Run("gamedata-dump " + Path("bad.dat")).first, 1);
}

}  // namespace
