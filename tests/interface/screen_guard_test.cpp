// The guard over what the battle asks of its screen: every operation of the
// facade that the battle world, the orders or the save call is carried out
// by the battle screen, or docs/seams.md names it among those left on their
// defaults, with its reason. The callers are read from the battle's sources,
// the operations from the facade's header; each operation is then asked of
// a battle screen that hears which of its operations end in a default that
// only traces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <cctype>
#include <regex>
#include <string_view>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interface/battle_screen.h"
#include "tests/interface/actor_ops_fixture.h"
#include "tests/support/build_paths.h"

namespace screen_guard_test {
namespace {

namespace I = ostrel::Interface;

// Binary mode keeps the line ends as they are. A file that cannot be opened gives an empty string
// and no error, so the counts asserted in the test are what catches a wrong source_dir.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text without its line comments.
std::string without_comments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips to the end of the line but not past it: the newline is then copied by the append
    // below, so the last word before the comment and the first word of the next line stay apart.
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      // A comment on the last line with no newline after it leaves i at the end; going on would
      // append the string's terminating null character to the result.
      if (i == text.size()) break;
    }
    out += text[i];
  }
  return out;
}

// Digits count, so a number such as 100 is a word too. The cast is needed because isalnum is
// undefined for negative values, which bytes above 127 are where char is signed.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Each identifier of the text with what follows it, blanks skipped.
template <class Visit>
void for_each_word(const std::string& text, Visit&& visit) {
  // Each pass moves i itself, by one over a separator or over a whole word. In "wait (1.0)" the
  // first visit gets the word "wait" and 5, the index of the bracket.
  for (std::size_t i = 0; i < text.size();) {
    if (!word_char(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && word_char(text[i])) ++i;
    // Looks ahead without moving i. At the end of the text next equals text.size(), so a visitor
    // must check it before it reads text[next]. The word it gets is a view into text and has to be
    // copied to be kept.
    std::size_t next = i;
    while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])) != 0) ++next;
    visit(std::string_view(text).substr(start, i - start), next);
  }
}

// How many virtual declarations the facade's header has of each name.
std::map<std::string, int> facade_operations() {
  // Comments are taken out first, since the word virtual or a bracket in one would be read like
  // code. The lambda below looks into this same string with the index it is given.
  const std::string header =
      without_comments(read_file(std::filesystem::path(test_support::source_dir) / "interface/implement.h"));
  std::map<std::string, int> count;
  bool declaring = false;
  for_each_word(header, [&](std::string_view word, std::size_t next) {
    if (word == "virtual") {
      declaring = true;
      return;
    }
    // The first word with an opening bracket after it is the name. In "virtual handle_t
    // wait(double t)" handle_t is passed over, wait is counted, and the flag goes down so that
    // nothing in the parameters counts. Overloads add up under one name: two declarations of watch
    // give 2.
    if (declaring && next < header.size() && header[next] == '(') {
      ++count[std::string(word)];
      declaring = false;
    }
  });
  return count;
}

// The operations the battle calls on its screen, by the names it knows the
// screen under.
std::set<std::string> battle_calls(const std::map<std::string, int>& operations) {
  // A call through a name that is not in this list is not found, so a new name for the screen in
  // the battle's code belongs here. The views point at literals and stay valid for the static set.
  static const std::set<std::string_view> receivers = {"facade", "screen", "interface", "interface_", "s"};
  std::set<std::string> called;
  const std::filesystem::path battle = std::filesystem::path(test_support::source_dir) / "battle";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(battle)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = without_comments(read_file(entry.path()));
    // Carries one fact from a word to the next: that the word just seen was a receiver followed by
    // a dot or an arrow. It starts false in each file.
    bool after_receiver = false;
    for_each_word(text, [&](std::string_view word, std::size_t next) {
      // In "screen->wait(1.0)" the visit of screen sets the flag, and the visit of wait finds it
      // set with a bracket behind the word. The check against the facade's names drops calls on
      // other objects that share a receiver's name, such as s.size() on a string s, as long as the
      // facade declares no such operation.
      if (after_receiver && next < text.size() && text[next] == '(' && operations.count(std::string(word)) != 0)
        called.insert(std::string(word));
      // Cleared at each word, so the flag reaches the very next word and no further. The receiver
      // test still follows, because a word can come after one receiver and be one itself, as
      // screen in "interface_->screen->wait(1.0)".
      after_receiver = false;
      if (receivers.count(word) == 0 || next >= text.size()) return;
      // The member is the next word when a dot or an arrow follows.
      after_receiver = text[next] == '.' || text.compare(next, 2, "->") == 0;
    });
  }
  return called;
}

// The backticked names of docs/seams.md's list of the battle screen's
// operations left on their defaults.
std::set<std::string> named_left_on_defaults() {
  // A missing document, or a list whose opening line was reworded, gives an empty set; every
  // called operation that ends in a default is then reported as unnamed.
  std::istringstream seams(read_file(std::filesystem::path(test_support::source_dir) / "docs/seams.md"));
  std::set<std::string> named;
  bool inside = false;
  // Matches a whole backticked word of small letters, digits and underscores. A name written with
  // brackets, as wait(), does not match, since the closing backtick must come straight after the
  // word.
  const std::regex quoted("`([a-z_0-9]+)`");
  for (std::string line; std::getline(seams, line);) {
    // rfind at position 0 looks at the line's start only, so this is a prefix test and the
    // document's line has to begin with exactly these words. Names on that opening line itself are
    // not read.
    if (line.rfind("- Left on their defaults in the battle screen", 0) == 0) {
      inside = true;
      continue;
    }
    // The list ends at the next bullet or heading that starts in the first column. Indented lines,
    // sub-bullets among them, still belong to it, so a reason can run over several lines.
    if (inside && (line.rfind("- ", 0) == 0 || line.rfind("#", 0) == 0)) break;
    if (!inside) continue;
    // Several operations can share one line. Backticked words inside a reason are taken as well;
    // the test passes over those that are no facade operation.
    for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted); it != std::sregex_iterator(); ++it)
      named.insert((*it)[1]);
  }
  return named;
}

// The battle screen, hearing which operations end in a trace-only default.
class probe_screen_t : public I::battle_screen_t {
 public:
  using battle_screen_t::battle_screen_t;
  std::set<std::string> left;

 protected:
  // Keeps what stands before the first bracket: a line "wait(1.0)" leaves wait. Without a bracket
  // find gives npos and substr takes the whole line.
  void default_only(std::string_view line) override { left.insert(std::string(line.substr(0, line.find('(')))); }
};

// The call goes through implement_t&, so the overloads are those of the facade and virtual
// dispatch picks what the battle screen made of them. The name has to be spelled as in the header:
// it is counted against the declarations and looked up among the names the probe heard.
struct row_t {
  const char* name;
  std::function<void(I::implement_t&)> ask;
};

// Adds nothing of its own; the type gives the suite its name, and the base brings the core and the
// holder that the probe is set up with.
class ScreenGuard : public actor_ops_test::ActorOps {};

// First the table is counted against the header, then each row is asked of a probe screen, and
// last the defaults heard are compared with the seams' list in both directions. When the battle
// begins to call a further operation, or a called one gains an overload, the table needs a row for
// it.
TEST_F(ScreenGuard, TheBattleScreenCarriesOutWhatTheBattleAsksOrTheSeamsSayWhyNot) {
  // Kept to the end of the test: owner below only watches it, and without this pointer the rows
  // that pass owner would hand over an expired one.
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<void> owner = token;
  // The rows that capture by reference read these locals when they are asked, not when the table
  // is built, so the locals must live as long as the table is in use.
  auto counter = std::make_shared<std::int32_t>(0);
  const I::rect_t area{1, 2, 3, 4};
  const I::hit_target_t targets[] = {{2, {5, 5, 6, 6}}};
  const std::pair<float, float> hop{1.5f, 2.5f};
  // Makes a new record at each call, so the rows for add_actor and add_actor_callback do not share
  // one. Its serial 7 is the one that rows such as move and turn pass.
  const auto init = [] {
    auto made = std::make_shared<I::unit_actor_init_t>();
    made->serial = 7;
    made->actor_id = test_support::stand_in_id;
    return made;
  };
  const I::handle_t node;
  using S = std::uint32_t;
  // One row per declaration of every name the battle calls (and of every
  // name the seams list), each asking the operation once.
  const row_t rows[] = {
      {"actor", [](I::implement_t& f) { f.actor(7); }},
      {"actor_watch", [](I::implement_t& f) { f.actor_watch(nullptr); }},
      {"motion_speeds", [](I::implement_t& f) { f.motion_speeds(7); }},
      {"motion_duration", [](I::implement_t& f) { f.motion_duration(7, "RUN"); }},
      {"puppet_query", [](I::implement_t& f) { f.puppet_query(7, "RUN"); }},
      {"puppet_of", [](I::implement_t& f) { f.puppet_of(test_support::stand_in_id, "RUN"); }},
      {"wait", [](I::implement_t& f) { f.wait(1.0); }},
      {"watch", [&](I::implement_t& f) { f.watch(owner); }},
      {"watch", [&](I::implement_t& f) { f.watch(node); }},
      {"watch2", [&](I::implement_t& f) { f.watch2(owner); }},
      {"odd", [&](I::implement_t& f) { f.odd(owner); }},
      {"callback", [](I::implement_t& f) { f.callback(I::implement_t::function_t([] {})); }},
      {"callback", [&](I::implement_t& f) { f.callback(std::shared_ptr<void>(token)); }},
      {"callback2", [&](I::implement_t& f) { f.callback2(token); }},
      {"call_script", [](I::implement_t& f) { f.call_script("kill", [] {}); }},
      {"wait_adv", [](I::implement_t& f) { f.wait_adv(); }},
      {"push_weak", [&](I::implement_t& f) { f.push_weak(token); }},
      {"wait_drive", [](I::implement_t& f) { f.wait_drive([] {}); }},
      {"opening", [](I::implement_t& f) { f.opening(); }},
      {"log", [](I::implement_t& f) { f.log(std::uint64_t{3}, "line"); }},
      {"log", [](I::implement_t& f) { f.log(1, 0, "line"); }},
      {"show_log", [&](I::implement_t& f) { f.show_log(3, "line", owner, nullptr); }},
      {"make_log_callback", [](I::implement_t& f) { f.make_log_callback(3, "line"); }},
      {"caption", [&](I::implement_t& f) { f.caption("B1F", token, 0); }},
      {"show_alert", [](I::implement_t& f) { f.show_alert(true); }},
      {"show_loss", [](I::implement_t& f) { f.show_loss(true, 1); }},
      {"radar", [](I::implement_t& f) { f.radar(2); }},
      {"warning_level", [](I::implement_t& f) { f.warning_level(1, false); }},
      {"scope", [](I::implement_t& f) { f.scope(S{3}); }},
      {"scope", [&](I::implement_t& f) { f.scope(1, owner, true); }},
      {"change_hp", [](I::implement_t& f) { f.change_hp(5, 10); }},
      {"change_mp", [](I::implement_t& f) { f.change_mp(2, 5, false); }},
      {"change_tp", [](I::implement_t& f) { f.change_tp(7, 50, 100); }},
      {"change_valet_hp", [](I::implement_t& f) { f.change_valet_hp(7, 5, 10); }},
      {"change_valet_hp_by_id", [](I::implement_t& f) { f.change_valet_hp_by_id(3, 5, 10); }},
      {"change_dp", [](I::implement_t& f) { f.change_dp(4, true); }},
      {"make_mp_callback", [](I::implement_t& f) { f.make_mp_callback(2, 5, false); }},
      {"make_tp_callback", [](I::implement_t& f) { f.make_tp_callback(50, 100, 7); }},
      {"make_pc_level_callback", [](I::implement_t& f) { f.make_pc_level_callback(4); }},
      {"make_valet_level_callback", [](I::implement_t& f) { f.make_valet_level_callback(7, 4); }},
      {"make_cockpit_character_callback", [](I::implement_t& f) { f.make_cockpit_character_callback(900); }},
      {"add_valet_cockpit", [](I::implement_t& f) { f.add_valet_cockpit(7, 900, 2, 5, 10, 1, false); }},
      {"refresh_party", [](I::implement_t& f) { f.refresh_party(); }},
      {"pop_exclamation", [](I::implement_t& f) { f.pop_exclamation({2, 3}); }},
      {"make_kotodama_popup_callback", [](I::implement_t& f) { f.make_kotodama_popup_callback(6, {2, 3}); }},
      {"make_youkon_popup_callback", [](I::implement_t& f) { f.make_youkon_popup_callback(1, {2, 3}); }},
      {"reset_counter", [](I::implement_t& f) { f.reset_counter(); }},
      {"camera", [](I::implement_t& f) { f.camera(1, 0, 1, 7, 0); }},
      {"camera_follow", [](I::implement_t& f) { f.camera_follow(1, 1, 0, 0); }},
      {"camera_to_cell", [&](I::implement_t& f) { f.camera_to_cell(area, 0, 0); }},
      {"camera_to_point", [](I::implement_t& f) { f.camera_to_point({1, 1}, 0, 0, 0); }},
      {"make_camera_view_callback", [](I::implement_t& f) { f.make_camera_view_callback(1, 1, 1, 0); }},
      {"make_camera_perspective_callback", [](I::implement_t& f) { f.make_camera_perspective_callback(1, 1, 0); }},
      {"make_shake_callback", [](I::implement_t& f) { f.make_shake_callback(0.5f, 1.0); }},
      {"make_focus_callback", [](I::implement_t& f) { f.make_focus_callback(7); }},
      {"make_unfocus_callback", [](I::implement_t& f) { f.make_unfocus_callback(); }},
      {"anchor", [](I::implement_t& f) { f.anchor(7); }},
      {"make_recenter_callback", [](I::implement_t& f) { f.make_recenter_callback(); }},
      {"make_cancel_move_time_callback", [](I::implement_t& f) { f.make_cancel_move_time_callback(); }},
      {"hand_token", [&](I::implement_t& f) { f.hand_token(counter); }},
      {"light", [&](I::implement_t& f) { f.light(token, D3DLIGHT9{}, 0.5, 0.5); }},
      {"look_effect",
       [](I::implement_t& f) { f.look_effect(std::make_shared<std::shared_ptr<void>>(), I::look_record_t{}); }},
      {"end_look_effect", [](I::implement_t& f) { f.end_look_effect(std::make_shared<std::shared_ptr<void>>()); }},
      {"se", [](I::implement_t& f) { f.se("se001"); }},
      {"sound", [](I::implement_t& f) { f.sound("se001"); }},
      {"make_dark_callback", [](I::implement_t& f) { f.make_dark_callback(0.5f, 1); }},
      {"reveal", [](I::implement_t& f) { f.reveal(false); }},
      {"make_the_world_callback", [](I::implement_t& f) { f.make_the_world_callback({}); }},
      {"freeze_actor", [](I::implement_t& f) { f.freeze_actor(7, nullptr); }},
      {"fast_forward", [](I::implement_t& f) { f.fast_forward(); }},
      {"music", [](I::implement_t& f) { f.music(1); }},
      {"set_detect_flags", [](I::implement_t& f) { f.set_detect_flags(1); }},
      {"make_update_marker_callback", [](I::implement_t& f) { f.make_update_marker_callback(); }},
      {"update_markers", [](I::implement_t& f) { f.update_markers(); }},
      {"marker", [](I::implement_t& f) { f.marker({7}); }},
      {"add_actor", [&](I::implement_t& f) { f.add_actor(init()); }},
      {"add_lower_actor", [](I::implement_t& f) { f.add_lower_actor(7, 600, "trap"); }},
      {"set_player_actor", [](I::implement_t& f) { f.set_player_actor(I::unit_view_t{}); }},
      {"hold", [&](I::implement_t& f) { f.hold(7, node, counter); }},
      {"hold", [&](I::implement_t& f) { f.hold(7, std::shared_ptr<I::warp_t>(), token); }},
      {"with_actor", [](I::implement_t& f) { f.with_actor(7, 2, false, true); }},
      {"make_move_callback", [](I::implement_t& f) { f.make_move_callback(7, {2, 3}); }},
      {"make_place_callback", [](I::implement_t& f) { f.make_place_callback(7, 2.0); }},
      {"launch", [](I::implement_t& f) { f.launch(7, 1.0); }},
      {"actor_condition", [](I::implement_t& f) { f.actor_condition(7, std::vector<std::int32_t>{1}); }},
      {"actor_condition", [](I::implement_t& f) { f.actor_condition(7, {1}, {{1, 1.0f}}); }},
      {"show", [&](I::implement_t& f) { f.show(7, owner); }},
      {"show", [&](I::implement_t& f) { f.show(7, owner, true, false, -1); }},
      {"hide", [&](I::implement_t& f) { f.hide(7, I::visibility_t{counter, true, false, -1}); }},
      {"hide", [&](I::implement_t& f) { f.hide(7, owner, true, false, -1); }},
      {"make_hide_callback", [&](I::implement_t& f) { f.make_hide_callback(7, node, true, false, -1); }},
      {"attach_to_actor", [&](I::implement_t& f) { f.attach_to_actor(7, node); }},
      {"footer", [](I::implement_t& f) { f.footer(7, "name", 5, 10, 0); }},
      {"footer", [](I::implement_t& f) { f.footer(7, "name"); }},
      {"footer_hp", [](I::implement_t& f) { f.footer_hp(7, 5.0, 10.0, 0); }},
      {"footer_hp", [](I::implement_t& f) { f.footer_hp(7, 1, 10.0, 5.0); }},
      {"footer_text_hp", [](I::implement_t& f) { f.footer_text_hp(7, "name", 1, 10, 5); }},
      {"enemy_plate", [](I::implement_t& f) { f.enemy_plate(7, "slime", false, 10, 5); }},
      {"make_modify_actor_callback", [](I::implement_t& f) { f.make_modify_actor_callback(7, 900); }},
      {"make_ignite_callback", [](I::implement_t& f) { f.make_ignite_callback(7, true, false); }},
      {"make_aura_callback", [](I::implement_t& f) { f.make_aura_callback(7, 1.0f); }},
      {"make_aura_callback", [](I::implement_t& f) { f.make_aura_callback(7, 1, 1.0f, false); }},
      {"make_begin_hug_callback", [](I::implement_t& f) { f.make_begin_hug_callback(7, 8, false); }},
      {"make_end_hug_callback", [](I::implement_t& f) { f.make_end_hug_callback(7); }},
      {"voice", [](I::implement_t& f) { f.voice(7, 1); }},
      {"voice", [](I::implement_t& f) { f.voice(7, 1, {}); }},
      {"speak", [](I::implement_t& f) { f.speak(std::make_shared<I::voice_list_t>(), {}); }},
      {"speak_list", [](I::implement_t& f) { f.speak_list({}, {}); }},
      {"make_callback", [](I::implement_t& f) { f.make_callback(7); }},
      {"discard_objects", [&](I::implement_t& f) { f.discard_objects({token}); }},
      {"make_discard_callback", [&](I::implement_t& f) { f.make_discard_callback({token}); }},
      {"preload", [](I::implement_t& f) { f.preload(test_support::stand_in_id); }},
      {"is_hidden", [](I::implement_t& f) { f.is_hidden(7); }},
      {"in_camera_view", [&](I::implement_t& f) { f.in_camera_view(area); }},
      {"fly", [](I::implement_t& f) { f.fly(7, {1, 2}, 0.5); }},
      {"run", [](I::implement_t& f) { f.run(7, {1, 2}, 0.25); }},
      {"toss", [](I::implement_t& f) { f.toss(7, 2.0f, 0.5, 1.0); }},
      {"subside", [](I::implement_t& f) { f.subside(7, 0.5); }},
      {"drop", [](I::implement_t& f) { f.drop(7, 0.5); }},
      {"blur", [&](I::implement_t& f) { f.blur(7, owner); }},
      {"hiscale", [&](I::implement_t& f) { f.hiscale(7, owner, 4.0f, 2.0f); }},
      {"step", [&](I::implement_t& f) { f.step(7, {3, 3}, 2, 1.0f, 0.5f, 0.2, 0.1, 0.3, 1.0f, nullptr, &hop); }},
      {"step2", [](I::implement_t& f) { f.step2(7, {3, 3}, 2, 1.0f, 0.5f, 0.2, 0.1, 0.3, 1.0f, nullptr); }},
      {"move2", [](I::implement_t& f) { f.move2(7, {1, 1}, 4, 0.5, true); }},
      {"recipro", [](I::implement_t& f) { f.recipro(7, {1, 1}, {2.5f, 1.0f}, 0.1, 0.2, 0.3); }},
      {"dynamic", [](I::implement_t& f) { f.dynamic(7, 1, 2, 3, 8, 0, 5.0f, 1.5); }},
      {"unit_wait", [&](I::implement_t& f) { f.unit_wait(7, owner); }},
      {"turn", [](I::implement_t& f) { f.turn(7, 3, true, false); }},
      {"move", [](I::implement_t& f) { f.move(7, {4, 5}); }},
      {"move_height", [](I::implement_t& f) { f.move_height(7, {4, 5}, 1.5f); }},
      {"move_point", [](I::implement_t& f) { f.move_point(7, {4.5f, 5.0f}, 0.0f); }},
      {"set_height", [](I::implement_t& f) { f.set_height(7, 2.0f); }},
      {"scale", [](I::implement_t& f) { f.scale(7, 1.5f, 0.5); }},
      {"alpha", [](I::implement_t& f) { f.alpha(7, 1, 0, 0.5, 0.25); }},
      {"modify", [](I::implement_t& f) { f.modify(7, 12, 1.0f, 3); }},
      {"begin_hug", [](I::implement_t& f) { f.begin_hug(7, 8, true); }},
      {"rehug", [](I::implement_t& f) { f.rehug(7, 8); }},
      {"end_hug", [](I::implement_t& f) { f.end_hug(7); }},
      {"aura", [](I::implement_t& f) { f.aura(7, {1, 1.0f}, true); }},
      {"ignite", [](I::implement_t& f) { f.ignite(7, true, false); }},
      {"hide_footer_gauges", [&](I::implement_t& f) { f.hide_footer_gauges(owner); }},
      {"add_actor_callback", [&](I::implement_t& f) { f.add_actor_callback(init()); }},
      {"remove_actor", [](I::implement_t& f) { f.remove_actor(7); }},
      {"dead", [](I::implement_t& f) { f.dead(7, false); }},
      {"erase", [](I::implement_t& f) { f.erase(7, 1); }},
      {"reset_marker", [](I::implement_t& f) { f.reset_marker({7}); }},
      {"hide_marker", [&](I::implement_t& f) { f.hide_marker(7, owner); }},
      {"marker_blind", [](I::implement_t& f) { f.marker_blind(false); }},
      {"motion", [&](I::implement_t& f) { f.motion(7, 5, owner, nullptr); }},
      {"pose", [](I::implement_t& f) { f.pose(7, "STAND", true, nullptr, 0.0); }},
      {"damage_pose", [](I::implement_t& f) { f.damage_pose(7, 0.5, nullptr); }},
      {"proceed", [](I::implement_t& f) { f.proceed(7); }},
      {"attach", [&](I::implement_t& f) { f.attach(7, token); }},
      {"add_move_token", [&](I::implement_t& f) { f.add_move_token(7, owner); }},
      {"figure_size", [](I::implement_t& f) { f.figure_size(); }},
      {"figure_anchor", [](I::implement_t& f) { f.figure_anchor(7); }},
      {"hit_effect", [&](I::implement_t& f) { f.hit_effect(25, area, targets, {}); }},
      {"flash", [&](I::implement_t& f) { f.flash(25, area, 7, area); }},
      {"make_flash_unit_callback", [](I::implement_t& f) { f.make_flash_unit_callback(25, 7); }},
      {"effect", [&](I::implement_t& f) { f.effect(4, area, 2, {{1.5f, 1.5f}}, {}, {{1, 1}}, {}); }},
      {"pop_subject", [&](I::implement_t& f) { f.pop_subject(area, 7); }},
      {"pop_levelup", [&](I::implement_t& f) { f.pop_levelup(area, 7, 1, true); }},
      {"pop_hp", [&](I::implement_t& f) { f.pop_hp(area, 7, -12.0, true); }},
      {"pop_value", [&](I::implement_t& f) { f.pop_value(area, area, 7, 3.0, false); }},
      {"change_level", [](I::implement_t& f) { f.change_level(5); }},
      {"change_face", [](I::implement_t& f) { f.change_face(900); }},
      {"mp_flash", [](I::implement_t& f) { f.mp_flash(2); }},
      {"settle_valet_cockpit", [](I::implement_t& f) { f.settle_valet_cockpit(); }},
      {"change_valet_level", [](I::implement_t& f) { f.change_valet_level(7, 3); }},
      {"change_valet_level_by_id", [](I::implement_t& f) { f.change_valet_level_by_id(4, 3); }},
      {"dark", [](I::implement_t& f) { f.dark(1, 0.5f); }},
      {"miasma", [](I::implement_t& f) { f.miasma(2, true); }},
      {"pop_item", [](I::implement_t& f) { f.pop_item(33, {2, 3}, false); }},
      {"pop_kotodama", [](I::implement_t& f) { f.pop_kotodama(6, {2, 3}); }},
      {"pop_youkon", [](I::implement_t& f) { f.pop_youkon({2, 3}); }},
      {"pop_capture", [](I::implement_t& f) { f.pop_capture(12, {2, 3}); }},
      {"touch_radar", [](I::implement_t& f) { f.touch_radar({5}); }},
      {"reset_radar_pings", [](I::implement_t& f) { f.reset_radar_pings(1); }},
      {"make_dp_callback", [](I::implement_t& f) { f.make_dp_callback(3.0); }},
      {"make_marker_blind_callback", [](I::implement_t& f) { f.make_marker_blind_callback(false); }},
      {"set_detect_value", [](I::implement_t& f) { f.set_detect_value(4); }},
      {"make_resume_music_callback", [](I::implement_t& f) { f.make_resume_music_callback(2); }},
      {"make_sound_callback", [](I::implement_t& f) { f.make_sound_callback("se001", 0.5f); }},
      {"make_push_weak_callback", [&](I::implement_t& f) { f.make_push_weak_callback(owner); }},
      {"make_show_callback", [&](I::implement_t& f) { f.make_show_callback(7, I::visibility_t{counter}); }},
      {"actor_callback", [&](I::implement_t& f) { f.actor_callback(7, token); }},
      {"notice_msgbox", [](I::implement_t& f) { f.notice_msgbox("notice"); }},
      {"query_msgbox", [](I::implement_t& f) { f.query_msgbox("question", "", "", {}); }},
      {"show_log_history", [](I::implement_t& f) { f.show_log_history(0); }},
      {"pointing_arrow",
       [](I::implement_t& f) { f.pointing_arrow(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 0, 5), 2.0f); }},
      {"manual", [](I::implement_t& f) { f.manual(); }},
      {"make_status_drawers", [](I::implement_t& f) { f.make_status_drawers(900, 1, {}, {}, 1); }},
      {"hud_suppressed", [](I::implement_t& f) { f.hud_suppressed(); }},
      {"camera_standard", [](I::implement_t& f) { f.camera_standard(); }},
      {"age_residua", [](I::implement_t& f) { f.age_residua(); }},
      {"effect_timing", [&](I::implement_t& f) { f.effect_timing(4, area, 1, 1); }},
      {"register_drawing", [](I::implement_t& f) { f.register_drawing(nullptr); }},
      {"cursor_shape", [](I::implement_t& f) { f.cursor_shape(2); }},
      {"radar_mode", [](I::implement_t& f) { f.radar_mode(); }},
      {"set_radar_mode", [](I::implement_t& f) { f.set_radar_mode(1); }},
      {"restore_markers", [](I::implement_t& f) { f.restore_markers({}); }},
      {"refresh_markers", [](I::implement_t& f) { f.refresh_markers(); }},
  };

  const std::map<std::string, int> operations = facade_operations();
  // A header that could not be read would leave no operations and so no calls, and the loop over
  // the called names would pass without having checked anything. The fatal assert stops the test
  // before that.
  ASSERT_GT(operations.size(), 100u) << "the facade's operations are read from its header";
  const std::set<std::string> called = battle_calls(operations);
  ASSERT_GT(called.size(), 100u) << "the battle's calls are read from its sources";
  std::map<std::string, int> asked;
  for (const row_t& row : rows) ++asked[row.name];
  // A name with no row reads as 0 in asked and fails here. operations.at cannot throw, as
  // battle_calls keeps only names found in operations. Just the numbers are compared, so the rows
  // of one name have to be written to ask different overloads.
  for (const std::string& name : called)
    EXPECT_EQ(asked[name], operations.at(name)) << "the guard asks every declaration of " << name << " once";

  I::battle_screen_t::setup_t setup;
  setup.core = core.get();
  setup.holder = &holder;
  // A cell is 5 world units wide and the point's y becomes world z: (2, 3) at height 0 goes to
  // (10, 0, 15).
  setup.point_to_world = [](float x, float y, float h) { return D3DXVECTOR3(x * 5.0f, h, y * 5.0f); };
  // Ten cells to a row: {2, 3} is cell 32.
  setup.cell_number = [](I::cell_t c) { return c.x + c.y * 10; };
  auto probe = std::make_shared<probe_screen_t>(setup);
  std::set<std::string> on_defaults;
  // All rows go to one probe in table order, so whatever an earlier row leaves in the screen is
  // there for the later ones.
  for (const row_t& row : rows) {
    // Without the clearing, a default that an earlier row reached on its way would be charged to
    // the row of that name.
    probe->left.clear();
    // What the operation returns is dropped and not pushed to a container, so only defaults
    // reported during the call itself are heard.
    row.ask(*probe);
    // Only the row's own name counts: an operation that does its work and on the way reaches
    // another one's default is not marked. Overloads share one entry, so one of them ending in its
    // default is enough to mark the name.
    if (probe->left.count(row.name) != 0) on_defaults.insert(row.name);
  }

  const std::set<std::string> named = named_left_on_defaults();
  // A called operation passes when its default was not heard or when the document names it. One
  // that is both carried out and named passes here and fails in the next loop.
  for (const std::string& name : called)
    EXPECT_TRUE(on_defaults.count(name) == 0 || named.count(name) != 0)
        << "the battle asks for " << name
        << ", which the battle screen carries out only through its trace default: build it, or name it in "
           "docs/seams.md with its reason";
  // Keeps the document from naming operations that have since been built. It covers named
  // operations the battle does not call as well; one without a row cannot be in on_defaults and
  // fails, so the table needs a row for it.
  for (const std::string& name : named) {
    // Backticked words that are no operation of the facade, such as a type mentioned in a reason,
    // are left out.
    if (operations.count(name) != 0) {
      EXPECT_TRUE(on_defaults.count(name) != 0)
          << "docs/seams.md names " << name << " as left on its default, but the battle screen carries it out";
    }
  }
}

}  // namespace
}  // namespace screen_guard_test
