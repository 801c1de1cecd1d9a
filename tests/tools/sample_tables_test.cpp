// What the sample's tables show of a use: the player's Slash strike marks its
// target with the single effect that plays the thrust hit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/build_paths.h"
#include "tests/support/sample_texts.h"

namespace {

nlohmann::json Table(const std::string& name) {
  std::ifstream in(std::string(test_support::source_dir) + "/sample/tables/" + name + ".json");
  // The sources write NaN bare, which the reader here does not take.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at; (at = text.find("NaN")) != std::string::npos;) text.replace(at, 3, "null");
  return nlohmann::json::parse(text);
}

// The player (unit 1) uses Slash with motion 0, as its row names no other
// motion; its record's one part is a hit mark (type 4)
// naming btSingly row 1, which plays effect 137.
TEST(SampleTables, TheSlashStrikeMarksItsTargetWithTheThrustHit) {
  const nlohmann::json master = Table("btMaster");
  ASSERT_EQ(1, master[0]["id"]);
  const int slash = master[0]["first_skill"];
  bool found = false;
  for (const nlohmann::json& row : Table("btSkill"))
    if (row["id"] == slash) found = row["effect_type"] == 2;
  EXPECT_TRUE(found) << "the player's strike is the blow Slash";
  const nlohmann::json record = Table("btMotion")["0"]["1"];
  ASSERT_TRUE(record.is_array());
  int mark = 0;
  for (const nlohmann::json& item : record)
    if (item.is_array() && item.size() == 2 && item[0] == 4) mark = item[1];
  ASSERT_EQ(1, mark);
  int effect = 0;
  for (const nlohmann::json& row : Table("btSingly"))
    if (row["id"] == mark) effect = row["effect"];
  EXPECT_EQ(137, effect);
}

}  // namespace

namespace {

// The player knows the spells Glaciation and Tornado besides Slash, and the
// sample's single-effect rows 2 and 3 play them: effects 49 and 59.
TEST(SampleTables, ThePlayerKnowsGlaciationAndTornadoAndTheirRowsPlayThem) {
  const nlohmann::json master = Table("btMaster")[0];
  const nlohmann::json texts = Table("btText")["1"];
  struct spell_t {
    const char* slot;
    const char* name;
    int singly, effect;
  };
  for (const spell_t& spell : {spell_t{"second_skill", "氷結", 2, 49}, spell_t{"third_skill", "トルネード", 3, 59}}) {
    SCOPED_TRACE(spell.name);
    const int id = master[spell.slot];
    EXPECT_EQ(spell.name, test_support::sample_name(texts[std::to_string(id)]));
    bool known = false;
    for (const nlohmann::json& row : Table("btSkill")) known = known || row["id"] == id;
    EXPECT_TRUE(known);
    int effect = 0;
    for (const nlohmann::json& row : Table("btSingly"))
      if (row["id"] == spell.singly) effect = row["effect"];
    EXPECT_EQ(spell.effect, effect);
  }
}

// The camp's power-up auras take their balance angle and size from battle
// constants 71 and 72; a size of 0 would raise them invisibly.
TEST(SampleTables, TheCampAurasHaveAnAngleAndASize) {
  const nlohmann::json config = Table("btConfig");
  ASSERT_GT(config.size(), 72u);
  EXPECT_DOUBLE_EQ(25.0, config[71].get<double>());
  EXPECT_GT(config[72].get<double>(), 0.0);
}

}  // namespace

namespace {

// Every level below the player's maximum (battle constant 6) has the
// experience it takes, rising, so the status viewer's "Next" is a real amount.
TEST(SampleTables, EveryLevelBelowTheMaximumHasItsExperience) {
  const int maximum = Table("btConfig")[6];
  const nlohmann::json levels = Table("btLevel");
  ASSERT_GT(static_cast<int>(levels.size()), maximum);
  for (int level = 2; level <= maximum; ++level)
    EXPECT_GT(levels[level]["experience"].get<int>(), levels[level - 1]["experience"].get<int>()) << "level " << level;
}

// Each youkon step the sample names (its text in group 1: the part's value,
// then what the step gives) has its bonus row in btPassive, a parameter row
// (kind 1) on the part's parameter: the grid's report names what its preview
// and the valet's sheet then show.
TEST(SampleTables, EveryNamedYoukonStepHasItsBonusRow) {
  const nlohmann::json passives = Table("btPassive");
  const nlohmann::json names = Table("btText")["1"];
  int steps = 0;
  for (const auto& [key, text] : names.items()) {
    const long id = std::stol(key);
    if ((id >> 16) != 0x2C01) continue;
    ++steps;
    const long part = (id >> 8) & 0xFF;
    bool found = false;
    for (const nlohmann::json& row : passives)
      found = found || (row["owner_id"] == id && row["kind"] == 1 && row["args"][0] == part &&
                        row.value("value", 0.0) > 0);
    EXPECT_TRUE(found) << std::hex << id;
  }
  EXPECT_GT(steps, 0);
}

}  // namespace

namespace {

// docs/tables.md describes every field of every table the sample has a
// schema of, in the section of that table: its rows "| `field` |" below a
// heading that names the table, or "| table | `field` |".
TEST(SampleTables, TheReferenceOfTheTablesDescribesEveryFieldOfTheirSchemas) {
  std::ifstream doc(std::string(test_support::source_dir) + "/docs/tables.md");
  ASSERT_TRUE(doc) << "docs/tables.md";
  std::map<std::string, std::set<std::string>> described;
  std::vector<std::string> heading;
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("## ", 0) == 0) {
      heading.clear();
      std::stringstream words(line.substr(3));
      for (std::string word; words >> word;) {
        while (!word.empty() && (word.back() == ',' || word.back() == ':')) word.pop_back();
        if (word.rfind("bt", 0) == 0) heading.push_back(word);
      }
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream cut(line);
    for (std::string cell; std::getline(cut, cell, '|');) {
      const std::size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
    }
    if (cells.size() < 3 || !cells[0].empty()) continue;
    const auto field = [](const std::string& cell) {
      return cell.size() > 2 && cell.front() == '`' && cell.back() == '`' ? cell.substr(1, cell.size() - 2) : std::string();
    };
    if (!field(cells[1]).empty()) {
      for (const std::string& table : heading) described[table].insert(field(cells[1]));
    } else if (cells[1].rfind("bt", 0) == 0 && !field(cells[2]).empty()) {
      described[cells[1]].insert(field(cells[2]));
    }
  }
  const std::string schemas = std::string(test_support::source_dir) + "/sample/tables/schema";
  int fields = 0;
  for (const auto& entry : std::filesystem::directory_iterator(schemas)) {
    const std::string table = entry.path().stem().string();
    std::ifstream in(entry.path());
    const nlohmann::json schema = nlohmann::json::parse(in);
    for (const nlohmann::json& f : schema["fields"]) {
      ++fields;
      EXPECT_TRUE(described[table].count(f["name"].get<std::string>()))
          << table << "." << f["name"].get<std::string>() << " is not described in docs/tables.md";
    }
  }
  EXPECT_GT(fields, 100);
}

}  // namespace

