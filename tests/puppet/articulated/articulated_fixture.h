// Articulated projects the tests write: the editor's XML texts of a project,
// its packs and cell maps, built from small records, and a picture sheet.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/fs/fs.h"
#include "puppet/articulated/articulated.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace articulated_test {

// The constructor lets tests write keys as plain braces, and leaving the fourth argument out means
// no curve.
struct key_t {
  key_t(int t, std::string i, std::string v, std::string c = "")
      : time(t), ip(std::move(i)), value(std::move(v)), curve(std::move(c)) {}
  int time;
  // Goes unchanged into the ipType attribute, so tests write the format's words here, such as
  // "linear" or "none".
  std::string ip;
  // The inner XML of <value>.
  std::string value;
  // The curve's numbers ("" for none).
  std::string curve;
};
struct attr_t {
  // The attribute's tag as the format spells it, such as "CELL", "HIDE" or "POSX".
  std::string tag;
  std::vector<key_t> keys;
};
struct part_anime_t {
  // Ties the keys to a part by its name, not by its index, so it must equal a part_t name of the
  // same pack.
  std::string part;
  std::vector<attr_t> attrs;
};
struct anime_t {
  // The rate comes before the frame count here, while one_part takes the frames first. Both are
  // ints, so swapped arguments still compile.
  anime_t(std::string n, int f, int count, std::vector<part_anime_t> p = {}, bool o = false, std::string s = "")
      : name(std::move(n)), fps(f), frames(count), parts(std::move(p)), override_settings(o), sort(std::move(s)) {}
  std::string name;
  int fps;
  int frames;
  std::vector<part_anime_t> parts;
  // Sets the flag alone: pack_xml writes the rate and the frame count of the animation whichever
  // way it stands.
  bool override_settings;
  std::string sort;  // "" leaves the pack's
};
struct part_t {
  // A parent of -1 marks a root; other parents name the index of another part. The defaults make a
  // shown, mixed part that inherits by its parent's rates.
  part_t(std::string n, int i, int p, std::string t = "normal", std::string b = "mix", std::string in = "parent",
         int s = 1, std::string r = "")
      : name(std::move(n)), index(i), parent(p), type(std::move(t)), blend(std::move(b)), inherit(std::move(in)),
        show(s), rates(std::move(r)) {}
  std::string name;
  int index;
  int parent;
  std::string type;
  std::string blend;
  std::string inherit;
  int show;
  std::string rates;  // inner XML of <ineheritRates>
};
struct pack_t {
  // The cell map names here are file names with their extension, such as "m.ssce", unlike
  // cellmap_t's name, to which write_project adds the extension itself.
  pack_t(std::string n, std::vector<part_t> p, std::vector<std::string> c, std::vector<anime_t> a,
         std::string s = "prio")
      : name(std::move(n)), parts(std::move(p)), cellmaps(std::move(c)), animes(std::move(a)), sort(std::move(s)) {}
  std::string name;
  std::vector<part_t> parts;
  std::vector<std::string> cellmaps;
  std::vector<anime_t> animes;
  std::string sort;
};
struct cell_t {
  cell_t(std::string n, float x_, float y_, float w_, float h_, float px_ = 0, float py_ = 0, bool r = false)
      : name(std::move(n)), x(x_), y(y_), w(w_), h(h_), px(px_), py(py_), rotated(r) {}
  std::string name;
  float x, y, w, h;
  float px, py;
  bool rotated;
};
struct cellmap_t {
  cellmap_t(std::string n, std::string i, std::vector<cell_t> c, std::string w = "clamp", std::string f = "linear",
            bool o = false)
      : name(std::move(n)), image(std::move(i)), cells(std::move(c)), wrap(std::move(w)), filter(std::move(f)),
        override_settings(o) {}
  std::string name;
  std::string image;
  std::vector<cell_t> cells;
  std::string wrap;
  std::string filter;
  bool override_settings;
};
// The order of the maps matters: they are listed in the project file as they stand here.
struct project_t {
  std::string image_base;
  std::vector<pack_t> packs;
  std::vector<cellmap_t> maps;
};

// A stream drops trailing zeros where std::to_string would write six decimals: 16 becomes "16" and
// 0.5 stays "0.5". It keeps six significant digits, so finer values are rounded.
inline std::string num(double v) {
  std::ostringstream os;
  os << v;
  return os.str();
}
// A cell key's value.
inline std::string cell_value(int map, const std::string& name) {
  // Maps count from 0 in the pack's list of names, so 0 is "m.ssce" in one_part. The result is
  // inner XML and goes into the key's value as it is.
  return "<mapId>" + std::to_string(map) + "</mapId><name>" + name + "</name>";
}
// A one-key attribute of a plain value.
inline attr_t at0(const std::string& tag, const std::string& value) { return {tag, {key_t(0, "linear", value)}}; }

// Joins the text without escaping. That lets values, curves and rates carry nested elements, but
// names must hold no markup characters.
inline std::string pack_xml(const pack_t& p) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SpriteStudioAnimePack version=\"1.00.00\">\n";
  // The pack's rate and count are fixed at 30 and 10; each animation writes its own below.
  x += "<settings><fps>30</fps><frameCount>10</frameCount><sortMode>" + p.sort + "</sortMode></settings>\n";
  x += "<name>" + p.name + "</name>\n<Model><partList>\n";
  for (const part_t& part : p.parts) {
    x += "<value><name>" + part.name + "</name><arrayIndex>" + std::to_string(part.index) + "</arrayIndex>";
    x += "<parentIndex>" + std::to_string(part.parent) + "</parentIndex><type>" + part.type + "</type>";
    x += "<inheritType>" + part.inherit + "</inheritType><ineheritRates>" + part.rates + "</ineheritRates>";
    x += "<alphaBlendType>" + part.blend + "</alphaBlendType><show>" + std::to_string(part.show) + "</show></value>\n";
  }
  x += "</partList></Model>\n<cellmapNames>";
  for (const std::string& c : p.cellmaps) x += "<value>" + c + "</value>";
  x += "</cellmapNames>\n<animeList>\n";
  for (const anime_t& a : p.animes) {
    x += "<anime><name>" + a.name + "</name><overrideSettings>" + (a.override_settings ? "1" : "0") +
         "</overrideSettings>";
    x += "<settings><fps>" + std::to_string(a.fps) + "</fps><frameCount>" + std::to_string(a.frames) + "</frameCount>";
    if (!a.sort.empty()) x += "<sortMode>" + a.sort + "</sortMode>";
    x += "</settings>\n<partAnimes>\n";
    for (const part_anime_t& pa : a.parts) {
      x += "<partAnime><partName>" + pa.part + "</partName><attributes>\n";
      for (const attr_t& at : pa.attrs) {
        x += "<attribute tag=\"" + at.tag + "\">";
        for (const key_t& k : at.keys) {
          x += "<key time=\"" + std::to_string(k.time) + "\" ipType=\"" + k.ip + "\">";
          if (!k.curve.empty()) x += "<curve>" + k.curve + "</curve>";
          x += "<value>" + k.value + "</value></key>";
        }
        x += "</attribute>\n";
      }
      x += "</attributes></partAnime>\n";
    }
    x += "</partAnimes></anime>\n";
  }
  return x + "</animeList>\n</SpriteStudioAnimePack>\n";
}

inline std::string cellmap_xml(const cellmap_t& m) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SpriteStudioCellMap version=\"1.00.00\">\n";
  x += "<name>" + m.name + "</name><imagePath>" + m.image + "</imagePath>";
  // The std::string starts the sum because two character pointers can't be added.
  x += std::string("<overrideTexSettings>") + (m.override_settings ? "1" : "0") + "</overrideTexSettings>";
  x += "<wrapMode>" + m.wrap + "</wrapMode><filterMode>" + m.filter + "</filterMode>\n<cells>\n";
  for (const cell_t& c : m.cells) {
    x += "<cell><name>" + c.name + "</name><pos>" + num(c.x) + " " + num(c.y) + "</pos><size>" + num(c.w) + " " +
         num(c.h) + "</size><pivot>" + num(c.px) + " " + num(c.py) + "</pivot><rotated>" + (c.rotated ? "1" : "0") +
         "</rotated></cell>\n";
  }
  return x + "</cells>\n</SpriteStudioCellMap>\n";
}

// Writes the project as data\articulated\<name>.sspj with its packs
// ("<pack name>.ssae") and cell maps ("<map name>.ssce") beside it.
inline void write_project(d3d_test::PictureFiles& files, const std::string& name, const project_t& p) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps round to 0, so "fig" yields just
  // "articulated/"; "unit/ch" yields "articulated/unit/". Packs and maps are named without the
  // project, so two projects in one folder that both use "pack" write to the same path.
  const std::string folder = "articulated/" + name.substr(0, name.find_last_of('/') + 1);
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SpriteStudioProject version=\"1.00.00\">\n";
  x += "<settings><imageBaseDirectory>" + p.image_base + "</imageBaseDirectory></settings>\n<cellmapNames>";
  for (const cellmap_t& m : p.maps) {
    x += "<value>" + m.name + ".ssce</value>";
    files.Raw(folder + m.name + ".ssce", cellmap_xml(m));
  }
  x += "</cellmapNames>\n<animepackNames>";
  for (const pack_t& pk : p.packs) {
    x += "<value>" + pk.name + ".ssae</value>";
    files.Raw(folder + pk.name + ".ssae", pack_xml(pk));
  }
  x += "</animepackNames>\n</SpriteStudioProject>\n";
  files.Raw("articulated/" + name + ".sspj", x);
}

// One part "body" with one cell of the map "m" (16 x 16 at the origin),
// shown from frame 0, in an animation "a" of the frames at the rate.
inline project_t one_part(int frames = 10, int fps = 10) {
  project_t p;
  // The image is only a name: write_project writes no picture for it.
  p.maps.push_back({"m", "m.png", {{"c", 0, 0, 16, 16}}});
  pack_t pack{"pack", {{"body", 0, -1}}, {"m.ssce"}, {}};
  // The HIDE key is needed because a part without one stays hidden. Keep CELL first and HIDE last,
  // since the part evaluation tests replace the first attribute and pop the last.
  anime_t a{"a", fps, frames, {{"body", {at0("CELL", cell_value(0, "c")), at0("HIDE", "0")}}}};
  pack.animes.push_back(a);
  // The project gets a copy, so the pack must have its animation by now.
  p.packs.push_back(pack);
  return p;
}

}  // namespace articulated_test
