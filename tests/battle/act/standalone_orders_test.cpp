// The standalone orders on the battle screen: what each pushes (the trace
// lines, with the milliseconds each command starts at) and whether a later
// order of its unit starts with it (beside) or waits for it (in line).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/death.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "battle/act/suborders.h"
#include "data/fld.h"
#include "scenario/state/ScriptVariables.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

namespace act = ostrel::battle::act;
using act::handle_t;
using lines_t = std::vector<std::string>;
using test_support::presentation_rig_t;

// Marks where a later order of the unit starts.
struct next_t : act::toppable_t {
  // The probe hands its log node back through `result`, and it is placed after `after`, so the
  // start time of the "next" line shows when the unit was free for another order.
  void execute(handle_t& result, ostrel::Interface::interface_t& facade, handle_t& after) override {
    result = facade.push_after(after, facade.log(std::int32_t{0}, std::int32_t{0}, std::string("next")));
  }
};

// The acting unit. The orders below aim at unit 9 instead, so a serial of 0x00000009 in the trace
// is the affected unit and not the one whose chain is measured.
constexpr std::uint32_t unit = 7;

// Trace lines by their start time.
bool by_time(const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); }

// The rig's start: unit 7's last node ends 500 ms in, so every order
// chained behind it starts there and its own commands are told apart from
// the start by their times.
class Standalone : public ::testing::Test {
 protected:
  // Runs the order and a later one of the same unit; the trace without the
  // start's own wait.
  struct played_t {
    lines_t lines;
    // True when the order left the unit's last node as it was, so that a later order starts from
    // the same place as this one did.
    bool beside;
  };
  // `setup` runs on the fresh rig first; `inspect` sees the context right
  // after the order ran.
  played_t play(act::toppable_t& order, const std::function<void(presentation_rig_t&)>& setup = {},
                const std::function<void(act::run_context_t&)>& inspect = {}) {
    // Assigning alone would not do: make_unique builds the new rig before the assignment destroys
    // the old one, so two would be alive at once.
    rig_.reset();  // rigs stand in for the device one at a time
    rig_ = std::make_unique<presentation_rig_t>();
    presentation_rig_t& rig = *rig_;
    if (setup) setup(rig);
    bool beside = false;
    {
      // The context lives only in this block and is destroyed before the clock runs. Whatever an
      // order still needs later must therefore be held by the nodes it pushed.
      act::run_context_t context(&rig.screen());
      context.last_node[unit] = rig.screen().container()->push(rig.screen().wait(0.5));
      order.unit = unit;
      order.chain = true;
      order.sync = false;
      // Copied before the order runs, because an in-line order replaces `last_node[unit]` with its
      // own node. Comparing the two handles afterwards gives the return style without looking at
      // any times.
      const handle_t start = context.last_node[unit];
      order.run(context);
      beside = context.last_node[unit] == start;
      // Inspection comes before the probe is run, so the context still shows just what the tested
      // order left there.
      if (inspect) inspect(context);
      next_t next;
      next.unit = unit;
      next.chain = true;
      next.sync = false;
      next.run(context);
    }
    // The rig advances in steps of a hundredth of a second, so the traced starts are multiples of
    // 10 ms and may fall one step short of the plain sum. A wait of 0.3 s begun at 500 is followed
    // by a command at 790, while one of 0.1 s is followed by one at 600.
    EXPECT_TRUE(rig.run_until_idle(1.0 / 100.0));
    lines_t out;
    for (const std::string& line : rig.trace) {
      // The match is exact, so just the fixture's own wait at time 0 is dropped. An order's "500
      // wait(0.5)" stays, and so does a "0 wait(2)" pushed by a setup function.
      if (line != "0 wait(0.5)" && line.find("bound ") == std::string::npos) out.push_back(line);
    }
    return {out, beside};
  }

  // Kept as a member so that a test can still read the screen's records, such as `script_events`,
  // after `play` has returned.
  std::unique_ptr<presentation_rig_t> rig_;
};

// `beside` means the unit's last node is untouched by the order; `in_line` means the order put a
// node of its own there.
enum class style_t { beside, in_line };

struct order_row_t {
  const char* name;
  // A factory and not an order, so that the table can hold different order types and build each
  // one just before it is played.
  std::function<std::unique_ptr<act::toppable_t>()> make;
  style_t style;
  lines_t lines;
};

// Wraps a function that fills in fields as a factory. The order is made with its defaults first,
// so a row sets only the fields it cares about. `fill` is captured by value because the returned
// function outlives this call.
template <class O>
std::function<std::unique_ptr<act::toppable_t>()> order(std::function<void(O&)> fill) {
  return [fill] {
    auto o = std::make_unique<O>();
    fill(*o);
    return std::unique_ptr<act::toppable_t>(std::move(o));
  };
}

// Traced as (4,5,5,6) where an area is passed whole, and as the two cells (4,5),(5,6) by the
// camera command in the level-up rows.
const act::area_t area{4, 5, 5, 6};

// One row per order: its fields, what it pushes and its return style.
TEST_F(Standalone, EachOrderPushesItsCommandsAndReturnsInItsStyle) {
  auto token = std::make_shared<int>(1);
  auto gone = std::make_shared<int>(2);
  // The weak pointer has to be made before `gone` is reset: it then refers to an object that has
  // died, which is a different case from a token that is still alive. Both `token` and `expired`
  // must outlive the loop below, since the fill functions capture them by reference.
  std::weak_ptr<void> expired = gone;
  gone.reset();
  const order_row_t rows[] = {
      {"hide_t",
       order<act::hide_t>([&](act::hide_t& o) {
         o.target = 9;
         o.token = token;
         o.flag1 = true;
         o.mode = 2;
       }),
       style_t::beside,
       {"500 hide(0x00000009,live,true,false,2)"}},
      {"show_t",
       order<act::show_t>([&](act::show_t& o) {
         o.target = 9;
         // An expired token does not stop a single show: the command is still pushed and its token
         // is traced as "none".
         o.token = expired;
         o.flag2 = true;
         o.mode = -1;
       }),
       style_t::beside,
       {"500 show(0x00000009,none,false,true,-1)"}},
      {"hides_t",
       order<act::hides_t>([&](act::hides_t& o) {
         // Here an expired token drops its entry. Three entries go in, but unit 4 gets no command,
         // so only 3 and 5 appear.
         o.entries = {{3, token}, {4, expired}, {5, token}};
         o.flag1 = true;
       }),
       style_t::beside,
       {"500 hide(0x00000003,{ref,true,false,-1})", "500 hide(0x00000005,{ref,true,false,-1})"}},
      {"marker_t",
       order<act::marker_t>([](act::marker_t& o) {
         o.markers = {3, 4};
       }),
       style_t::in_line,
       {"500 marker({0x00000003,0x00000004})"}},
      {"marker_blind_t",
       order<act::marker_blind_t>([](act::marker_blind_t& o) { o.blind = true; }),
       style_t::in_line,
       {"500 make_marker_blind_callback(true)"}},
      {"upd_marker_t",
       order<act::upd_marker_t>([](act::upd_marker_t&) {}),
       style_t::in_line,
       {"500 make_update_marker_callback()"}},
      {"upd_marker_t value",
       order<act::upd_marker_t>([](act::upd_marker_t& o) {
         // Without this flag the order pushes the marker update alone, as in the row before; with
         // it the detect value is set first, so the update comes after the new value.
         o.with_value = true;
         o.value = 6;
       }),
       style_t::in_line,
       {"500 set_detect_value(6)", "500 make_update_marker_callback()"}},
      {"pop_hp_t",
       order<act::pop_hp_t>([](act::pop_hp_t& o) {
         o.target = 9;
         // The popped number is the fourth value, -10, passed on as given.
         o.hp = {40, 30, 50, -10, false, 0};
         o.area = area;
         o.damage = true;
       }),
       style_t::beside,
       {"500 pop_hp((4,5,5,6),0x00000009,-10,true)"}},
      {"pop_hp_t delay",
       order<act::pop_hp_t>([](act::pop_hp_t& o) {
         o.target = 9;
         // A zero amount is still popped by this order, after the delay. Compare the enemy row of
         // change_hp_t, where a zero amount shows nothing.
         o.hp = {40, 40, 50, 0, false, 0};
         o.area = area;
         o.delay = 0.3;
       }),
       style_t::beside,
       {"500 wait(0.3)", "790 pop_hp((4,5,5,6),0x00000009,0,false)"}},
      {"change_hp_t player",
       order<act::change_hp_t>([](act::change_hp_t& o) {
         o.target = 9;
         // The gauge and footer take the second and third values, 0 and 50, and the footer also
         // ends with the last one, 1. The pop shows the fourth, -25, although the first two values
         // differ by only 10: the amount is not cut down to the change in the gauge.
         o.hp = {10, 0, 50, -25, false, 1};
         o.area = area;
         o.is_player = true;
         o.pop = true;
         o.delay = 0.2;
       }),
       style_t::beside,
       {"500 wait(0.2)", "690 change_hp(0,50,0)", "690 footer_hp(0x00000009,0,50,1)",
        "690 pop_hp((4,5,5,6),0x00000009,-25,true)"}},
      {"change_hp_t valet",
       order<act::change_hp_t>([](act::change_hp_t& o) {
         o.target = 9;
         // The same holds for a gain: the gauge goes from 40 to 50, its maximum, and the pop still
         // says 30. A valet's gauge command names the unit, which the player's does not.
         o.hp = {40, 50, 50, 30, false, 0};
         o.area = area;
         o.is_valet = true;
         o.pop = true;
       }),
       style_t::beside,
       {"500 change_valet_hp(0x00000009,50,50)", "500 footer_hp(0x00000009,50,50,0)",
        "500 pop_hp((4,5,5,6),0x00000009,30,false)"}},
      {"change_hp_t enemy",
       order<act::change_hp_t>([](act::change_hp_t& o) {
         o.target = 9;
         o.hp = {40, 40, 50, 0, false, 0};
         o.area = area;
         // Asking for a pop is not enough here: with an amount of 0 on a unit that is neither
         // player nor valet, the footer is the only command.
         o.pop = true;
       }),
       style_t::beside,
       {"500 footer_hp(0x00000009,40,50,0)"}},
      {"change_tp_t",
       order<act::change_tp_t>([](act::change_tp_t& o) {
         o.target = 9;
         o.tp = 30;
         o.tp_max = 100;
       }),
       style_t::beside,
       {"500 make_tp_callback(30,100,0x00000009)"}},
      {"change_dp_t",
       order<act::change_dp_t>([](act::change_dp_t& o) { o.dp = 12; }),
       style_t::beside,
       {"500 make_dp_callback(12)"}},
      {"change_valet_turn_t", order<act::change_valet_turn_t>([](act::change_valet_turn_t&) {}), style_t::beside, {}},
      {"flash_unit_t",
       order<act::flash_unit_t>([](act::flash_unit_t& o) { o.target = 9; }),
       style_t::beside,
       {"500 make_flash_unit_callback(25,0x00000009)"}},
      {"dead_anime_t",
       order<act::dead_anime_t>([](act::dead_anime_t& o) {
         o.target = 9;
         // The delay holds back the motion and the actor callback together, so both start at 740.
         o.delay = 0.25;
       }),
       style_t::beside,
       {"500 wait(0.25)", "740 motion(0x00000009,5,live,null)", "740 actor_callback(0x00000009,ref)"}},
      {"del_unit_actor_t",
       order<act::del_unit_actor_t>([](act::del_unit_actor_t& o) { o.target = 9; }),
       style_t::beside,
       {"500 make_callback(0x00000009)"}},
      {"actor_condition_t",
       order<act::actor_condition_t>([](act::actor_condition_t& o) {
         o.target = 9;
         o.conditions = {4, 5};
         o.condition_extras = {{2, 1.5f}};
       }),
       style_t::beside,
       {"500 actor_condition(0x00000009,[4,5],[(2,1.5)])"}},
      {"change_aura_t",
       order<act::change_aura_t>(
           [](act::change_aura_t& o) {
             o.target = 9;
             o.aura = 3;
             o.aura_value = 2.5f;
             o.aura_flag = true;
           }),
       style_t::beside,
       {"500 make_aura_callback(0x00000009,3,2.5,true)"}},
      {"footer_t",
       order<act::footer_t>(
           [](act::footer_t& o) {
             o.target = 9;
             o.text = ostrel::basic_string_t("Asleep");
           }),
       style_t::beside,
       {"500 footer(0x00000009,\"Asleep\")"}},
      {"end_hug_t",
       order<act::end_hug_t>(
           [](act::end_hug_t& o) {
             o.target = 9;
             o.x = 2;
             o.y = 3;
             // The three commands are pushed in this order and start at the same time, but the
             // order is in line, so it does replace the unit's last node.
             o.dir = 8;
           }),
       style_t::in_line,
       {"500 move(0x00000009,(2,3))", "500 with_actor(0x00000009,8,false,false)", "500 end_hug(0x00000009)"}},
      {"log_t",
       order<act::log_t>(
           [](act::log_t& o) {
             o.group = 4;
             o.text = ostrel::basic_string_t("Hit.");
             o.delay = 0.2;
           }),
       style_t::beside,
       {"500 wait(0.2)", "690 show_log(4,\"Hit.\",none)"}},
      {"speak_t",
       order<act::speak_t>(
           [](act::speak_t& o) {
             o.voices = std::make_shared<ostrel::Interface::voice_list_t>(ostrel::Interface::voice_list_t{{11, 0, 2}});
           }),
       style_t::beside,
       {"500 speak([(11,0,2)],{})"}},
      {"se_speak_t",
       order<act::se_speak_t>(
           [](act::se_speak_t& o) {
             o.se_name = ostrel::basic_string_t("se010");
             // The sound is pushed before the voices. The next row leaves both empty and expects
             // no command at all.
             o.voices = {{11, 0, 2}};
           }),
       style_t::beside,
       {"500 se(\"se010\",1)", "500 speak([(11,0,2)],{})"}},
      {"se_speak_t empty", order<act::se_speak_t>([](act::se_speak_t&) {}), style_t::beside, {}},
      {"singly_od",
       order<act::singly_od>(
           [](act::singly_od& o) {
             o.singly = 12;
             o.from = {1, 1, 2, 2};
             o.serial = 9;
             o.to = area;
             o.delay = 0.1;
           }),
       style_t::beside,
       {"500 wait(0.1)", "600 flash(12,(1,1,2,2),0x00000009,(4,5,5,6))"}},
      {"pop_item_t",
       order<act::pop_item_t>(
           [](act::pop_item_t& o) {
             // The trace prints the item id in decimal: 0x21000004 is 553648132.
             o.item = 0x21000004;
             o.cell = {6, 7};
             o.flag = true;
           }),
       style_t::beside,
       {"500 pop_item(553648132,(6,7),true)"}},
      {"show_alert_t",
       order<act::show_alert_t>([](act::show_alert_t& o) { o.on = false; }),
       style_t::beside,
       {"500 show_alert(false)"}},
      {"show_loss_t",
       order<act::show_loss_t>([](act::show_loss_t& o) { o.on = true; }),
       style_t::beside,
       {"500 show_loss(true,0)"}},
      {"show_dark_t",
       order<act::show_dark_t>([](act::show_dark_t& o) { o.darkness = 0.0f; }),
       style_t::beside,
       {"500 make_dark_callback(0,1)"}},
      {"restore_the_world_t",
       order<act::restore_the_world_t>([](act::restore_the_world_t&) {}),
       style_t::beside,
       {"500 make_resume_music_callback(2)"}},
  };
  for (const order_row_t& row : rows) {
    std::unique_ptr<act::toppable_t> o = row.make();
    const played_t played = play(*o);
    // The probe starts at 500 for both styles in this table, so the trace cannot tell them apart
    // and this comparison of handles is what checks the style.
    EXPECT_EQ(played.beside, row.style == style_t::beside) << row.name;
    // The later order of the unit starts with the start in every row: the
    // commands end at once until their owners give them bodies.
    lines_t expected = row.lines;
    expected.push_back("500 log(0,0,\"next\")");
    lines_t got = played.lines;
    // The probe's line is appended last but belongs among the lines at 500, ahead of any delayed
    // ones. For the delayed pop_hp_t the result is wait at 500, next at 500, pop at 790. The sort
    // must be stable, because lines with equal times have to keep the order in which they were
    // pushed.
    std::stable_sort(expected.begin(), expected.end(), by_time);
    EXPECT_EQ(got, expected) << row.name;
  }
}

// The player's and a companion's panel and gauge change first; another
// unit's level-up with a focus serial takes the focus and camera, flashes
// and gives the focus back (unless the serial is -1). In line: the next
// order of the unit waits for the last wait.
TEST_F(Standalone, LevelUpsStepThroughPanelGaugeFigureAndFocus) {
  struct row_t {
    const char* name;
    bool player, valet;
    // A `focus` of 0 leaves out the flash and its wait; any other value used here brings them in,
    // with -1 differing only in that no focus callback follows.
    std::int32_t gained, focus;
    bool beside;
    lines_t lines;
  };
  // The times add up from the waits. For the enemy with focus, the camera is given 0.5 s (500 to
  // 990), the flash 0.75 s (990 to 1730), and only then do the focus callback and the unit's next
  // order start. A player with a focus serial skips the unfocus and camera steps, so the next
  // order comes at 1240.
  const row_t rows[] = {
      {"player",
       true,
       false,
       2,
       0,
       false,
       {"500 make_pc_level_callback(12)", "500 change_hp(30,40,0)", "500 pop_levelup((4,5,5,6),0x00000009,2,true)",
        "500 footer_hp(0x00000009,30,40,0)", "500 log(0,0,\"next\")"}},
      {"player, nothing gained, focus",
       true,
       false,
       0,
       1,
       false,
       {"500 make_pc_level_callback(12)", "500 change_hp(30,40,0)", "500 footer_hp(0x00000009,30,40,0)",
        "500 flash(81,(4,5,5,6),0x00000009,(4,5,5,6))", "500 wait(0.75)", "1240 log(0,0,\"next\")"}},
      {"valet",
       false,
       true,
       1,
       0,
       false,
       {"500 make_valet_level_callback(0x00000009,12)", "500 change_valet_hp(0x00000009,30,40)",
        "500 pop_levelup((4,5,5,6),0x00000009,1,true)", "500 footer_hp(0x00000009,30,40,0)", "500 log(0,0,\"next\")"}},
      {"enemy without focus", false, false, 1, 0, true, {"500 footer_hp(0x00000009,30,40,0)", "500 log(0,0,\"next\")"}},
      {"enemy with focus",
       false,
       false,
       1,
       1,
       false,
       {"500 make_unfocus_callback()", "500 camera_to_cell((4,5),(5,6),0,nan)", "500 wait(0.5)",
        "990 footer_hp(0x00000009,30,40,0)", "990 flash(81,(4,5,5,6),0x00000009,(4,5,5,6))", "990 wait(0.75)",
        "1730 make_focus_callback(0x00000001)", "1730 log(0,0,\"next\")"}},
      {"enemy, no focus return",
       false,
       false,
       1,
       -1,
       false,
       {"500 make_unfocus_callback()", "500 camera_to_cell((4,5),(5,6),0,nan)", "500 wait(0.5)",
        "990 footer_hp(0x00000009,30,40,0)", "990 flash(81,(4,5,5,6),0x00000009,(4,5,5,6))", "990 wait(0.75)",
        "1730 log(0,0,\"next\")"}},
  };
  for (const row_t& r : rows) {
    act::change_lv_t o;
    o.target = 9;
    o.level = 12;
    o.hp = 30;
    o.max_hp = 40;
    o.levels_gained = r.gained;
    o.area = area;
    o.is_player = r.player;
    o.is_valet = r.valet;
    // Set in every row, so a missing pop_levelup line is due to the other fields: it is absent
    // when no level was gained, and for a unit that is neither player nor valet.
    o.pop_flag = true;
    o.focus = r.focus;
    const played_t p = play(o);
    // These rows hold the "next" line at its proper place, so no sorting is needed and the order
    // of pushes at equal times is checked too.
    EXPECT_EQ(p.lines, r.lines) << r.name;
    EXPECT_EQ(p.beside, r.beside) << r.name;
  }
}

// The transformation plays unless quiet or the actor is busy and not
// forced; `fast` shrinks both pauses to the smallest positive double.
// Beside in every case: the next order does not wait for it.
TEST_F(Standalone, ModifyActorTransformsUnlessQuietOrBusy) {
  struct row_t {
    const char* name;
    bool quiet, force, fast, busy;
    const char* text;
    lines_t lines;
  };
  // When the transformation plays, flashes, sound and the first pause start at 500, and the look
  // changes only after the pause, at 990. When it does not play, modify and the footer start at
  // 500 with no pause. In the fast row everything reads 500, yet "next" still comes before modify,
  // because the tiny wait remains a node that must end first.
  const row_t rows[] = {
      {"forced while busy",
       false,
       true,
       false,
       true,
       "",
       {"0 wait(2)", "500 flash(40,(4,5,5,6),0x00000009,(4,5,5,6))", "500 flash(41,(4,5,5,6),0x00000009,(4,5,5,6))",
        "500 flash(42,(4,5,5,6),0x00000009,(4,5,5,6))", "500 flash(43,(4,5,5,6),0x00000009,(4,5,5,6))",
        "500 se(\"sc112\",1)", "500 wait(0.5)", "500 log(0,0,\"next\")", "990 modify(0x00000009,31,1.25,2)",
        "990 footer_hp(0x00000009,20,40,0)", "990 wait(0.3)"}},
      {"quiet",
       true,
       true,
       false,
       false,
       "",
       {"500 modify(0x00000009,31,1.25,2)", "500 footer_hp(0x00000009,20,40,0)", "500 log(0,0,\"next\")"}},
      {"busy, not forced",
       false,
       false,
       false,
       true,
       "",
       {"0 wait(2)", "500 modify(0x00000009,31,1.25,2)", "500 footer_hp(0x00000009,20,40,0)", "500 log(0,0,\"next\")"}},
      {"idle, fast, text footer",
       false,
       false,
       true,
       false,
       "Frog",
       {"500 flash(40,(4,5,5,6),0x00000009,(4,5,5,6))", "500 flash(41,(4,5,5,6),0x00000009,(4,5,5,6))",
        "500 flash(42,(4,5,5,6),0x00000009,(4,5,5,6))", "500 flash(43,(4,5,5,6),0x00000009,(4,5,5,6))",
        "500 se(\"sc112\",1)", "500 wait(5e-324)", "500 log(0,0,\"next\")", "500 modify(0x00000009,31,1.25,2)",
        "500 footer(0x00000009,\"Frog\")", "500 wait(5e-324)"}},
  };
  for (const row_t& r : rows) {
    act::modify_actor_t o;
    o.serial = 9;
    o.area = area;
    o.force = r.force;
    o.look = 31;
    o.look_value = 1.25f;
    o.quiet = r.quiet;
    o.fast = r.fast;
    o.marker = 2;
    // An empty text selects the gauge footer with 20 of 40; a text such as "Frog" replaces it with
    // the text footer, and the two hp values are then not shown.
    o.footer.text = ostrel::basic_string_t(r.text);
    o.footer.hp = 20;
    o.footer.max_hp = 40;
    const played_t p = play(o, [&](presentation_rig_t& rig) {
      // Unit 9 counts as busy while a wait bound to it sits in the actor container. Two seconds
      // outlast all that the order pushes, so the actor does not turn idle partway. This wait is
      // the "0 wait(2)" line in the busy rows.
      if (r.busy) rig.screen().actor_container()->push(rig.screen().bound_wait(9, 2.0));
    });
    EXPECT_EQ(p.lines, r.lines) << r.name;
    EXPECT_TRUE(p.beside) << r.name;
  }
}

// The mirroring unit takes the acting role over in the context; its sound
// and flash start at once and the unit's next order waits half a second.
TEST_F(Standalone, MirrorHandsTheActingRoleOverAndHoldsTheUnitHalfASecond) {
  act::mirror_t o;
  o.target = 9;
  o.area = area;
  const played_t p = play(
      o, [](presentation_rig_t&) {},
      [](act::run_context_t& c) {
        EXPECT_EQ(c.last_kind, 0);
        EXPECT_EQ(c.last_chain_id, 0);
        // The role goes to the order's target, unit 9, and not to unit 7, which the order belongs
        // to.
        EXPECT_EQ(c.mirror_actor, 9u);
        EXPECT_TRUE(c.movers.empty());
        EXPECT_TRUE(c.last_action.expired());
      });
  // Only the wait holds the chain: the sound and flash start with it at 500, and the probe follows
  // at 990.
  EXPECT_EQ(p.lines, (lines_t{"500 se(\"ef906\",1)", "500 flash(46,(4,5,5,6),0x00000009,(4,5,5,6))", "500 wait(0.5)",
                              "990 log(0,0,\"next\")"}));
}

// Unit rows: 0x21000010 waits for its death motion (plus half a second),
// 0x21000011 without the extra half second, 0x21000012 does not wait;
// 0x21000099 has no row. The death motion of unit 9 lasts 0.8 s.
class Deaths : public Standalone {
 protected:
  void SetUp() override {
    // The table is a shared instance that may still hold rows from an earlier test, so it is
    // emptied before new ones are written.
    ostrel::fld_t<ostrel::info::unitinf_t>::instance().unload();
    ostrel::info::unitinf_t waits{}, short_wait{}, plain{};
    waits.id = 0x21000010;
    // This bit makes `dead_flags` report `wait_dead`; the 0x20 in `flags69` below adds
    // `short_dead`. The plain row has neither.
    waits.pad70[0] = 0x04;
    short_wait.id = 0x21000011;
    short_wait.pad70[0] = 0x04;
    short_wait.flags69 = 0x20;
    plain.id = 0x21000012;
    ASSERT_TRUE(test_support::write_btUnit({waits, short_wait, plain}));
  }
  void TearDown() override {
    ostrel::fld_t<ostrel::info::unitinf_t>::instance().unload();
    // BtlParam and BtlResult are global script variables, so they would otherwise carry over into
    // the next test.
    Script::ClearVariables();
  }
  // With 0.8 s of motion, a row that waits gives wait(1.3), and one with the short flag gives
  // wait(0.8). The length is filed under unit 9, the target of every order in these tests.
  static void dead_motion(presentation_rig_t& rig) { rig.screen().motion_lengths[{9, "DEAD"}] = 0.8; }

  // As a member it exists before SetUp writes the table and is destroyed after TearDown has
  // unloaded it.
  test_support::temp_roots_t roots_;
};

TEST_F(Deaths, RowFlagsAndAMissingRow) {
  EXPECT_TRUE(act::dead_flags(0x21000010).wait_dead);
  EXPECT_FALSE(act::dead_flags(0x21000010).short_dead);
  EXPECT_TRUE(act::dead_flags(0x21000011).short_dead);
  EXPECT_FALSE(act::dead_flags(0x21000012).wait_dead);
  // An id without a row is no error: its flags read as false, so such a unit vanishes without a
  // wait.
  EXPECT_FALSE(act::dead_flags(0x21000099).wait_dead);
}

// The death sequence by reason and row: the motion starts beside, the
// script event ("kill" for reasons 0 and below, else "seize") is answered
// before the wait for the death motion, and the actor vanishes last. The
// order returns beside.
TEST_F(Deaths, DeathSequencesByReasonFlagsAndRow) {
  struct row_t {
    const char* name;
    std::int32_t reason;
    std::int32_t data_id;
    bool result_flag, silent, instant;
    lines_t lines;
    // Null when no script is called, as in the instant and silent rows.
    const char* event;
    // The expected BtlResult. For "kill" it follows `result_flag`: 1 in the first row, 0 in the
    // last. For "seize" it depends on the reason instead: reason 4 gives 1 with the flag off, and
    // reason 2 gives 0 with the flag on.
    std::int32_t result;
  };
  // The motion length is asked for at time 0, as the order runs before the clock starts, and only
  // in rows that go on to wait. Reason 3 drops the motion but keeps the 1.3 s wait. Reason 4 adds
  // a flash just before the unit vanishes, and keeps it when instant, where motion, script and
  // wait are all skipped and `dead` is passed true.
  const row_t rows[] = {
      {"kill",
       0,
       0x21000010,
       true,
       false,
       false,
       {"0 motion_duration(0x00000009,\"DEAD\")", "500 motion(0x00000009,5,live,null)",
        "500 actor_callback(0x00000009,ref)", "500 call_script(\"kill\",fn,none)", "500 wait_adv()",
        "500 log(0,0,\"next\")", "500 wait(1.3)", "1790 dead(0x00000009,false)", "1790 callback(ref)"},
       "kill",
       1},
      {"reason 2",
       2,
       0x21000010,
       true,
       false,
       false,
       {"0 motion_duration(0x00000009,\"DEAD\")", "500 motion(0x00000009,5,live,null)",
        "500 actor_callback(0x00000009,ref)", "500 call_script(\"seize\",fn,none)", "500 wait_adv()",
        "500 log(0,0,\"next\")", "500 wait(1.3)", "1790 dead(0x00000009,false)", "1790 callback(ref)"},
       "seize",
       0},
      {"reason 4, short",
       4,
       0x21000011,
       false,
       false,
       false,
       {"0 motion_duration(0x00000009,\"DEAD\")", "500 motion(0x00000009,5,live,null)",
        "500 actor_callback(0x00000009,ref)", "500 call_script(\"seize\",fn,none)", "500 wait_adv()",
        "500 log(0,0,\"next\")", "500 wait(0.8)", "1290 flash(31,(4,5,5,6),0x00000009,(4,5,5,6))",
        "1290 dead(0x00000009,false)", "1290 callback(ref)"},
       "seize",
       1},
      {"reason 3: no motion",
       3,
       0x21000010,
       false,
       false,
       false,
       {"0 motion_duration(0x00000009,\"DEAD\")", "500 call_script(\"seize\",fn,none)", "500 wait_adv()",
        "500 log(0,0,\"next\")", "500 wait(1.3)", "1790 dead(0x00000009,false)", "1790 callback(ref)"},
       "seize",
       0},
      {"instant",
       4,
       0x21000010,
       false,
       false,
       true,
       {"500 flash(31,(4,5,5,6),0x00000009,(4,5,5,6))", "500 dead(0x00000009,true)", "500 callback(ref)",
        "500 log(0,0,\"next\")"},
       nullptr,
       0},
      {"silent, no wait",
       0,
       0x21000012,
       false,
       true,
       false,
       {"500 motion(0x00000009,5,live,null)", "500 actor_callback(0x00000009,ref)", "500 dead(0x00000009,false)",
        "500 callback(ref)", "500 log(0,0,\"next\")"},
       nullptr,
       0},
      {"no row",
       0,
       0x21000099,
       false,
       false,
       false,
       {"500 motion(0x00000009,5,live,null)", "500 actor_callback(0x00000009,ref)", "500 call_script(\"kill\",fn,none)",
        "500 wait_adv()", "500 log(0,0,\"next\")", "500 dead(0x00000009,false)", "500 callback(ref)"},
       "kill",
       0},
  };
  for (const row_t& r : rows) {
    act::dead_to_hide_t o;
    o.target = 9;
    o.data_id = r.data_id;
    o.area = area;
    o.silent = r.silent;
    o.result_flag = r.result_flag;
    o.instant = r.instant;
    o.reason = r.reason;
    // The motion length is set for every row, so where no wait appears the cause is the row's
    // flags or the order's fields, not a missing length.
    const played_t p = play(o, dead_motion);
    EXPECT_EQ(p.lines, r.lines) << r.name;
    EXPECT_TRUE(p.beside) << r.name;
    // `rig_` is still the rig of this row, because `play` replaces it only at its next call.
    EXPECT_EQ(rig_->screen().script_events, r.event ? lines_t{r.event} : lines_t{}) << r.name;
    if (r.event) {
      EXPECT_EQ(Script::GetVar("BtlParam"), r.data_id) << r.name;
      EXPECT_EQ(Script::GetVar("BtlResult"), r.result) << r.name;
    }
    // Cleared after each row so that a later row cannot pass on values left by an earlier one.
    Script::ClearVariables();
  }
}

TEST_F(Deaths, DeathsShownElsewhereOnlyWaitAndVanish) {
  act::dead_to_hide_like_t like;
  like.target = 9;
  like.data_id = 0x21000010;
  // The delay comes before the wait for the motion and is not merged with it: 0.2 s takes 500 to
  // 690, then 1.3 s leads to 1980. Neither a motion nor a script event is pushed.
  like.delay = 0.2;
  EXPECT_EQ(play(like, dead_motion).lines,
            (lines_t{"0 motion_duration(0x00000009,\"DEAD\")", "500 wait(0.2)", "500 log(0,0,\"next\")",
                     "690 wait(1.3)", "1980 dead(0x00000009,false)", "1980 callback(ref)"}));
  act::dead_to_hide_like_t instant;
  instant.target = 9;
  instant.data_id = 0x21000010;
  // Skips both waits and does not even ask for the motion length.
  instant.instant = true;
  EXPECT_EQ(play(instant, dead_motion).lines,
            (lines_t{"500 dead(0x00000009,true)", "500 callback(ref)", "500 log(0,0,\"next\")"}));

  // The sub-order at the last timing point always adds the half second.
  rig_.reset();
  presentation_rig_t rig;
  dead_motion(rig);
  {
    act::timing_t timing;
    timing.point7 = 0.5;
    act::stage_t stage(&rig.screen(), nullptr, nullptr);
    act::dead_to_hide_like_so so;
    so.serial = 9;
    // This is the row with the short flag, which gave wait(0.8) in the table above; here the same
    // 0.8 s motion leads to wait(1.3).
    so.data_id = 0x21000011;
    so.run(rig.screen(), stage, timing);
  }
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  // The trace is read straight from the rig and not through `play`, so the wait of 0.5 s up to
  // `point7` is still in it.
  EXPECT_EQ(rig.trace, (lines_t{"0 wait(0.5)", "0 motion_duration(0x00000009,\"DEAD\")",
                                "500 motion(0x00000009,5,live,null)", "500 actor_callback(0x00000009,ref)",
                                "500 wait(1.3)", "1790 dead(0x00000009,false)", "1790 callback(ref)"}));
}

}  // namespace
