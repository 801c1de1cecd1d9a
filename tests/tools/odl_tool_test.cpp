// The document and record-table commands of the data tool, run in the test's
// process as the program runs them.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/tool_here.h"

#include "host/fs/fs.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"

namespace {

namespace stdfs = std::filesystem;

// Runs odl-build, odl-dump, fld-build, fld-dump and fld-check against files in the test's own
// folder and checks exit status, standard output, error text and the bytes written. A test writes
// its input, builds a command line from full paths, runs it, then reads the result back. The good
// cases go both ways between text and bytes, or compare with bytes worked out separately. The bad
// cases are tables of inputs, each with a piece of the message it must cause, and they end by
// checking that no output file was left behind.
class OdlToolTest : public test_support::tool_test_t {
 protected:
  using Result = test_support::tool_result_t;

  // Joins by plain concatenation, so dir_ has to end in a separator for the file to land inside
  // the folder.
  std::string Path(const std::string& name) const { return dir_ + name; }
  // ASSERT_TRUE returns from this helper alone: a failed write is reported, but the calling test
  // carries on.
  void Write(const std::string& name, std::string_view data) const { ASSERT_TRUE(host::fs::replace_file(Path(name), data)); }
  // Hands the bytes on with an explicit length, so zero bytes in a table are written like the
  // others.
  void Write(const std::string& name, const std::vector<std::uint8_t>& data) const {
    Write(name, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  }
  // An unreadable file gives the text "<missing>", so a comparison with real content fails and
  // shows why. Two missing files would compare equal, so one side must be known to exist.
  std::string Read(const std::string& name) const {
    std::string data;
    return host::fs::read_file(Path(name), data) ? data : "<missing>";
  }
  Result Run(const std::string& args) const { return test_support::run_tool_here(args, dir_); }

};

// The dump's own layout, so dumping a built document gives the text back.
// "表" ends in the byte 0x5C in CP932.
const char* const kJson = R"({
  "name": "表示 \"quoted\"\n",
  "ints": [
    0,
    -1,
    300,
    -5000000000,
    18446744073709551615
  ],
  "reals": [
    0.1,
    0.10000000149011612,
    0.5,
    1e+300,
    NaN,
    -Infinity
  ],
  "flags": [
    true,
    false,
    null
  ],
  "blob": {"binary": "00ff5c"},
  "empty": {},
  "list": [],
  "nested": {
    "binary": [
      {}
    ]
  }
}
)";

// Goes text, document, text, document. The first document is also read through the library, so an
// error that build and dump share would not cancel out unseen.
TEST_F(OdlToolTest, JsonRoundTripsThroughTheDocument) {
  Write("in.json", std::string_view(kJson));
  Result r = Run("odl-build " + Path("in.json") + " " + Path("doc.dat"));
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string doc = Read("doc.dat");
  const auto* p = reinterpret_cast<const std::uint8_t*>(doc.data());
  const odlNode root = odlParse(p, p + doc.size());
  ASSERT_TRUE(root.IsMap());
  // The expected text is CP932: the two characters become 95 5C 8E A6, and the 5C inside the first
  // one must not be taken for a backslash. The JSON escapes have become a plain quote and a
  // newline.
  EXPECT_EQ(odlValue(*root.Find("name")).ToString()->view(), "\x95\x5C\x8E\xA6 \"quoted\"\n");
  // -5000000000 lies below the 32-bit minimum of -2147483648, so a value cut to 32 bits would fail
  // here.
  EXPECT_EQ(odlValue(*root.Find("ints")->At(3)).ToInt64(), -5000000000LL);
  // 18446744073709551615 is the largest unsigned 64-bit value. Its type is checked because, read
  // as signed, the same bits would be -1.
  EXPECT_EQ(odlValue(*root.Find("ints")->At(4)).Type(), odlWriter::kUInt);
  // 0.1 needs a double; the single nearest to it and 0.5 fit in 4 bytes.
  const std::uint8_t* reals = root.Find("reals")->At(0)->RawBegin();
  // The offsets follow from the widths: a tag byte and an 8-byte double take 0 to 8, so the next
  // tag is at 9; a tag and a 4-byte single take 9 to 13, so the third is at 14. This reads on past
  // the first element's own bytes and relies on the elements lying back to back.
  EXPECT_EQ(reals[0], 0x46);
  EXPECT_EQ(reals[9], 0x36);
  EXPECT_EQ(reals[14], 0x36);
  EXPECT_EQ(odlValue(*root.Find("blob")).ToBinary().size(), 3u);

  r = Run("odl-dump " + Path("doc.dat"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole text has to match, layout included. It covers NaN and -Infinity, which standard JSON
  // lacks, and a "binary" key whose value is an array and so stays an ordinary map instead of a
  // block of bytes.
  EXPECT_EQ(r.out, kJson);
  EXPECT_EQ(r.err, "");

  Write("again.json", r.out);
  ASSERT_EQ(Run("odl-build " + Path("again.json") + " " + Path("again.dat")).status, 0);
  // Equal bytes show that the dumped text keeps what the builder needs to choose the same types
  // and widths again.
  EXPECT_EQ(Read("again.dat"), doc);
}

// The expected bytes come from direct odlWriter calls, so the test follows the writer's encoding
// and pins only which call each JSON value leads to.
TEST_F(OdlToolTest, BuildUsesTheWritersWidths) {
  Write("in.json", std::string_view(R"({"a": [1], "b": 2.0, "c": 0.5})"));
  ASSERT_EQ(Run("odl-build " + Path("in.json") + " " + Path("out.dat")).status, 0);
  auto w = odlWriter::BeginRootMap();
  w.PutString("a");
  {
    // The inner block ends the array writer's life before the next key goes into the map.
    auto a = odlWriter::BeginArray(w);
    a.PutInt(1);
  }
  w.PutString("b");
  // The source says 2.0, yet the match is an integer: a real with a whole value is stored as one,
  // while 0.5 becomes a single.
  w.PutInt(2);
  w.PutString("c");
  w.PutFloat(0.5f);
  const auto expected = w.Finish();
  EXPECT_EQ(Read("out.dat"), std::string(expected.begin(), expected.end()));
}

// A 16-byte header (magic, file size 28, element size 4, element count 5, low byte first) and 12
// data bytes, A0 to AB. The data holds 12 / 4 = 3 records, so the count field disagrees with it,
// which the dump test relies on.
std::vector<std::uint8_t> fld1_table() {
  std::vector<std::uint8_t> t{'F', 'L', 'D', '1', 28, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
  for (std::uint8_t i = 0; i < 12; ++i) t.push_back(static_cast<std::uint8_t>(0xA0 + i));
  return t;
}

TEST_F(OdlToolTest, FldDumpShowsHeaderAndRecords) {
  Write("t1.dat", fld1_table());
  Result r = Run("fld-dump " + Path("t1.dat"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "magic: FLD1\nfile size: 28\nelement size: 4\nelement count: 5\nrecords: 3\n"
            "     0: a0 a1 a2 a3\n     1: a4 a5 a6 a7\n     2: a8 a9 aa ab\n");
  // A wrong count is only a warning: the status stays 0 and the records shown are those the file
  // size allows, (28 - 16) / 4 = 3.
  EXPECT_EQ(r.err, "solmarch-tool: fld-dump: warning: element count. read count:3 recorded count:5 t1.dat\n");

  // FLD0 has an 8-byte header without a record size, so the command line supplies it. Five data
  // bytes at 2 each give two records, and the odd last byte 05 is not shown.
  Write("t0.dat", std::vector<std::uint8_t>{'F', 'L', 'D', '0', 13, 0, 0, 0, 1, 2, 3, 4, 5});
  r = Run("fld-dump " + Path("t0.dat") + " 2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "magic: FLD0\nfile size: 13\nrecord size: 2\nrecords: 2\n     0: 01 02\n     1: 03 04\n");
}

TEST_F(OdlToolTest, BadInputFailsWithOneLine) {
  Write("truncated.dat", std::vector<std::uint8_t>{0x09, 0x17, 0x01, 'a', 0x34, 0x01});
  Write("number.dat", std::vector<std::uint8_t>{0x14, 0x01});
  Write("badtext.dat", std::vector<std::uint8_t>{0x08, 0x17, 0x01, 0x81, 0x80});
  Write("binarykey.dat", std::vector<std::uint8_t>{0x09, 0x17, 0x06, 'b', 'i', 'n', 'a', 'r', 'y', 0x07, 0x80});
  auto short_table = fld1_table();
  // Lowers the recorded file size to 27 while the file keeps its 28 bytes.
  short_table[4] = 27;
  Write("short.dat", short_table);
  auto sized_table = fld1_table();
  Write("sized.dat", sized_table);
  Write("fld0.dat", std::vector<std::uint8_t>{'F', 'L', 'D', '0', 8, 0, 0, 0});
  Write("plain.dat", std::string_view("plain"));
  const struct {
    const char* name;
    const char* json;  // written to in.json when not null
    // An empty string selects odl-build on in.json; otherwise this is the whole command line and
    // json is not used.
    std::string args;
    const char* reason;
  } cases[] = {
      {"missing file", nullptr, "odl-dump " + Path("none.dat"), "cannot read"},
      {"truncated document", nullptr, "odl-dump " + Path("truncated.dat"), "is not a document"},
      {"root not a container", nullptr, "odl-dump " + Path("number.dat"), "is not a document"},
      {"text not CP932", nullptr, "odl-dump " + Path("badtext.dat"), "not valid CP932"},
      {"map that looks like binary", nullptr, "odl-dump " + Path("binarykey.dat"), "would read back as a binary block"},
      {"trailing comma", "[1,]", "", "line 1, column 4: syntax error while parsing value"},
      {"unterminated string", "[\"abc", "", "missing closing quote"},
      {"text after the end", "[] []", "", "expected end of input"},
      {"root is a number", "5", "", "root must be an array or an object"},
      {"root is binary", "{\"binary\": \"00\"}", "", "root must be an array or an object"},
      {"odd hex", "[{\"binary\": \"abc\"}]", "", "odd number of hex digits"},
      {"bad hex", "[{\"binary\": \"zz\"}]", "", "no hex digit"},
      {"integer overflow", "[18446744073709551616]", "", "does not fit in 64 bits"},
      {"lone surrogate", "[\"\\ud800x\"]", "", "surrogate U+D800..U+DBFF must be followed"},
      {"no CP932 form", "[\"\xF0\x9F\x98\x80\"]", "", "has no CP932 form"},
      {"missing colon", "{\"a\" 1}", "", "expected ':'"},
      {"repeated key", "{\"a\": 1,\n \"b\": 2, \"a\": 3}", "", "the key \"a\" appears twice"},
      {"repeated nested key", "[{\"k\": {\"x\": 1, \"x\": 1}}]", "", "the key \"x\" appears twice"},
      {"deep nesting", nullptr, "", "nesting too deep"},
      {"fld size field", nullptr, "fld-dump " + Path("short.dat"), "file size. read size:28 wrote size:27"},
      {"fld record size", nullptr, "fld-dump " + Path("sized.dat") + " 5", "element size. request size:5 recorded size:4"},
      {"fld0 without size", nullptr, "fld-dump " + Path("fld0.dat"), "give RECORD_SIZE"},
      {"fld record size 0", nullptr, "fld-dump " + Path("fld0.dat") + " 0", "RECORD_SIZE must be a positive number"},
      {"not a table", nullptr, "fld-dump " + Path("plain.dat"), "has no FLD0 or FLD1 header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string args = c.args;
    if (args.empty()) {
      // With neither args nor json the input is 600 nested arrays. The brackets balance, so depth
      // is the only thing left to refuse.
      Write("in.json", c.json ? std::string(c.json) : std::string(600, '[') + std::string(600, ']'));
      args = "odl-build " + Path("in.json") + " " + Path("out.dat");
    }
    const Result r = Run(args);
    EXPECT_NE(r.status, 0);
    // Nothing may reach standard output before the failure, even when the fault lies inside a
    // document that parses.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  // The odl-build cases share this output path, so one check after the loop shows that none of
  // them left a file.
  EXPECT_FALSE(stdfs::exists(Path("out.dat")));
}

// The fields fill the 24 bytes without a gap: id 0 to 3, vals 4 to 7, rate 8 to 11, name 12 to 23.
// A text field keeps a byte for its closing zero, so name holds at most 11 bytes of CP932.
const char* const kSchema = R"({"format": "FLD1", "record_size": 24, "fields": [
  {"name": "id", "offset": 0, "type": "i32"},
  {"name": "vals", "offset": 4, "type": "i16", "count": 2},
  {"name": "rate", "offset": 8, "type": "f32"},
  {"name": "name", "offset": 12, "type": "text", "size": 12}]})";

TEST_F(OdlToolTest, RecordTablesBuildFromRowsAndDumpByFieldName) {
  Write("schema.json", std::string_view(kSchema));
  Write("rows.json", std::string_view(R"([{"id": 3, "vals": [1, -2], "rate": 0.5, "name": "表示"}, {"id": -1}])"));
  Result r = Run("fld-build " + Path("schema.json") + " " + Path("rows.json") + " " + Path("t.dat"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = Read("t.dat");
  // A 16-byte header and two records of 24. This is an ASSERT because the lines below index into
  // the table.
  ASSERT_EQ(table.size(), 16u + 48u);
  EXPECT_EQ(table.substr(0, 4), "FLD1");
  EXPECT_EQ(table[8], 24);
  EXPECT_EQ(table[12], 2);
  // The name of the first record: four CP932 bytes and the zero after them. The length 5 is given
  // because a plain literal would stop at that zero.
  EXPECT_EQ(table.substr(16 + 12, 5), std::string("\x95\x5C\x8E\xA6\0", 5));
  r = Run("fld-dump --schema " + Path("schema.json") + " " + Path("t.dat"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(R"(     0: {"id": 3, "vals": [1, -2], "rate": 0.5, "name": "表示"})"), std::string::npos) << r.out;
  // The second row names only id; the fields it leaves out are built as zeros and an empty text.
  EXPECT_NE(r.out.find(R"(     1: {"id": -1, "vals": [0, 0], "rate": 0, "name": ""})"), std::string::npos) << r.out;

  // A negative zero keeps its sign through a dump and a build.
  Write("rows.json", std::string_view(R"([{"rate": -0.0}])"));
  ASSERT_EQ(Run("fld-build " + Path("schema.json") + " " + Path("rows.json") + " " + Path("z.dat")).status, 0);
  r = Run("fld-dump --schema " + Path("schema.json") + " " + Path("z.dat"));
  EXPECT_NE(r.out.find(R"("rate": -0.0)"), std::string::npos) << r.out;
  // Checks the bytes because -0.0 == 0.0 would hide a lost sign. The sign bit is in the last byte,
  // as the low byte comes first.
  EXPECT_EQ(Read("z.dat").substr(16 + 8, 4), std::string("\0\0\0\x80", 4));

  Write("fld0.json", std::string_view(R"({"format": "FLD0", "record_size": 4, "fields": [{"name": "v", "offset": 0, "type": "u32"}]})"));
  Write("one.json", std::string_view(R"([{"v": 4294967295}])"));
  r = Run("fld-build " + Path("fld0.json") + " " + Path("one.json") + " " + Path("t0.dat"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The FLD0 header is only magic and file size, 8 + 4 = 12 (0x0C). The value is the largest u32,
  // so it also shows that the number is not limited to the signed range.
  EXPECT_EQ(Read("t0.dat"), std::string("FLD0\x0C\0\0\0\xFF\xFF\xFF\xFF", 12));
}

TEST_F(OdlToolTest, BadRecordSourcesFailWithOneLine) {
  Write("schema.json", std::string_view(kSchema));
  // Messages count rows from 1 but array elements from 0, hence row 2 with "vals"[0]. The values
  // sit just past a limit: 40000 against 32767 for i16, 12 bytes of text against 11, and -3.5e38
  // against about -3.4e38 for f32.
  const struct {
    const char* name;
    const char* schema;  // null: the good schema
    const char* rows;
    const char* reason;
  } cases[] = {
      {"repeated key", nullptr, R"([{"id": 1, "id": 2}])", "the key \"id\" appears twice"},
      {"unknown field", nullptr, R"([{"nope": 1}])", "row 1 (line 1) names the unknown field \"nope\""},
      {"too large", nullptr, R"([{}, {"vals": [40000]}])", "row 2 (line 1) field \"vals\"[0] does not fit in i16"},
      {"too many", nullptr, R"([{"vals": [1, 2, 3]}])", "at most 2 values"},
      {"long text", nullptr, R"([{"name": "123456789012"}])", "longer than 11 bytes"},
      {"not integer", nullptr, R"([{"id": 1.5}])", "must be an integer"},
      {"rows not array", nullptr, R"({"id": 1})", "the rows must be an array"},
      {"overlap", R"({"record_size": 8, "fields": [{"name": "a", "offset": 0, "type": "i32"},
                    {"name": "b", "offset": 2, "type": "i16"}]})", "[]", "overlaps another field"},
      {"outside", R"({"record_size": 4, "fields": [{"name": "a", "offset": 2, "type": "i32"}]})", "[]",
       "does not fit in the record"},
      {"unknown type", R"({"record_size": 4, "fields": [{"name": "a", "offset": 0, "type": "q"}]})", "[]",
       "unknown type \"q\""},
      {"no size", R"({"fields": []})", "[]", "no record_size"},
      {"a real past f32", nullptr, R"([{"rate": 1e39}])", "row 1 (line 1) field \"rate\" does not fit in f32"},
      {"a negative real past f32", nullptr, R"([{"rate": -3.5e38}])", "does not fit in f32"},
      // Three records of 2 GB: refused before any is built.
      {"past 4 GB", R"({"record_size": 2147483647, "fields": [{"name": "a", "offset": 0, "type": "i32"}]})",
       "[{}, {}, {}]", "larger than 4 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sources are rewritten for each case, so nothing carries over from the one before.
    Write("s.json", std::string_view(c.schema ? c.schema : kSchema));
    Write("rows.json", std::string_view(c.rows));
    const Result r = Run("fld-build " + Path("s.json") + " " + Path("rows.json") + " " + Path("bad.dat"));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  EXPECT_FALSE(stdfs::exists(Path("bad.dat")));
}

// A table whose key names one row refuses a key given twice, naming both
// rows as an author counts them and the lines they begin on; fld-check
// builds the tables of a folder together and refuses an id that names no row
// of the table its field refers to, with its row, line and field.
TEST_F(OdlToolTest, TablesAreCheckedForTheirKeysAndTheIdsTheyName) {
  stdfs::create_directories(Path("tables/schema"));
  Write("tables/schema/btUnit.json", std::string_view(R"({"unique": true, "record_size": 8, "fields": [
    {"name": "id", "offset": 0, "type": "i32"}, {"name": "kind", "offset": 4, "type": "i32"}]})"));
  // Each element of a field with "refers" is looked up by itself. A 0 means no reference: the
  // accepted case has items [2, 0] and no unit with id 0.
  Write("tables/schema/btShop.json", std::string_view(R"({"record_size": 12, "fields": [
    {"name": "key", "offset": 0, "type": "i32"}, {"name": "items", "offset": 4, "type": "i32", "count": 2, "refers": "btUnit"}]})"));
  // Has no schema beside it, and the accepted case shows that fld-check lets such a file pass.
  Write("tables/btText.json", std::string_view(R"({"a": "a document, not a record table"})"));
  const struct {
    const char* name;
    const char* units;
    const char* shops;
    const char* reason;  // null: accepted
  } cases[] = {
      {"every id names a row", "[\n  {\"id\": 1},\n  {\"id\": 2}\n]", "[{\"key\": 1, \"items\": [2, 0]}]", nullptr},
      {"a key twice", "[\n  {\"id\": 1},\n  {\"id\": 2},\n\n  {\"id\": 1, \"kind\": 6}\n]", "[]",
       "btUnit.json: row 1 (line 2) and row 3 (line 5) have the same key 1 (0x00000001): a look-up would find only the "
       "first"},
      {"an id without a row", "[{\"id\": 1}]", "[\n  {\"key\": 1, \"items\": [1, 0]},\n  {\"key\": 2, \"items\": [1, 33554433]}\n]",
       "btShop.json row 2 (line 3) field \"items\"[1] 33554433 (0x02000001) names no row of btUnit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("tables/btUnit.json", std::string_view(c.units));
    Write("tables/btShop.json", std::string_view(c.shops));
    const Result r = Run("fld-check " + Path("tables"));
    if (!c.reason) {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_NE(r.status, 0);
    // Compares the whole error text, so each reason here is the full message and a second
    // complaint would fail the test.
    EXPECT_EQ(r.err, std::string("solmarch-tool: fld-check: ") + c.reason + "\n");
  }
  // fld-build refuses the key twice on its own, as the build of one table.
  Write("tables/btUnit.json", std::string_view("[{\"id\": 4}, {\"id\": 4}]"));
  const Result r = Run("fld-build " + Path("tables/schema/btUnit.json") + " " + Path("tables/btUnit.json") + " " +
                       Path("u.dat"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("row 1 (line 1) and row 2 (line 1) have the same key 4"), std::string::npos) << r.err;
  // A field that refers to a table the folder lacks is refused.
  Write("tables/schema/btShop.json", std::string_view(R"({"record_size": 8, "fields": [
    {"name": "key", "offset": 0, "type": "i32"}, {"name": "item", "offset": 4, "type": "i32", "refers": "btItem"}]})"));
  Write("tables/btShop.json", std::string_view("[]"));
  // Puts back a table without a repeated key, so the earlier refusal cannot come first. The shop
  // table has no rows, so the schema's reference alone must cause this one.
  Write("tables/btUnit.json", std::string_view("[{\"id\": 4}]"));
  EXPECT_NE(Run("fld-check " + Path("tables")).err.find("refers to btItem, which the folder has no table of"),
            std::string::npos);
}

}  // namespace
