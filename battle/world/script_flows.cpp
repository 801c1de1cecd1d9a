// The notes the battle rules leave for the scripts (youkon gained, a
// kotodama obtained, a unit captured, each on a cell) become script events
// one kind at a time: every distinct note is one event, whose prepare step
// shows its pop-up (youkon and kotodama also log a line) and sets "BtlArg0"
// and "BtlArg1". The main node stays busy while the run's token lives.
#include <algorithm>
#include <functional>
#include <string>

#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/stratum/grid.h"
#include "battle/world/main_node.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "data/text_args.h"
#include "interface/implement.h"
#include "scenario/state/ScriptVariables.h"

namespace ostrel::battle {

namespace {

constexpr double kLogDelay = 0.25;

Interface::cell_t cell_of_note(std::uint32_t n) {
  const stratum::point_t p = stratum::from_grid_no(static_cast<stratum::grid_no>(n));
  return {p.x, p.y};
}

// Removes the front note and every later equal one, keeping the order of the
// rest; how many went.
template <class List, class Note>
std::size_t take_note(List& list, const Note& note) {
  const std::size_t before = list.size();
  list.erase(std::remove(list.begin(), list.end(), note), list.end());
  return before - list.size();
}

void log_after_wait(Interface::interface_t& screen, const std::string& line) {
  auto wait = screen.container()->push(screen.wait(kLogDelay));
  screen.push_after(wait, screen.log(logic::show_log_serial, line));
}

using prepare_t = std::function<void()>;

// The common run: one event per prepare, chained behind a first wait (the
// capture events each behind a wait of their own).
bool run_flow(system_t& world, const char* event, std::vector<prepare_t> (*collect)(system_t&, std::shared_ptr<void>),
              bool own_waits) {
  auto token = std::make_shared<std::int32_t>(0);
  const std::vector<prepare_t> prepares = collect(world, token);
  if (prepares.empty()) return false;
  Interface::interface_t& screen = *world.interface;
  Interface::handle_t node = screen.container()->push(screen.wait(0.0));
  for (const prepare_t& prepare : prepares) {
    if (own_waits) node = screen.push_after(node, screen.wait(0.0));
    node = screen.push_after(node, screen.call_script(event, prepare));
  }
  if (const auto main = world.main_node.lock()) main->open_windows.push_back({{}, {}, token});
  return true;
}

std::vector<prepare_t> youkon_events(system_t& world, std::shared_ptr<void> token) {
  std::vector<prepare_t> out;
  std::deque<std::uint32_t>& notes = data::dung2_section().word_queue;
  system_t* w = &world;
  while (!notes.empty()) {
    const std::uint32_t cell = notes.front();
    const std::uint32_t count = static_cast<std::uint32_t>(take_note(notes, cell));
    ++logic::show_log_serial;
    out.push_back([w, token, cell, count] {
      text_args_t text(count == 1 ? 263 : 264, 0);
      if (count != 1) text.set_num(static_cast<std::int32_t>(count));
      Interface::interface_t& screen = *w->interface;
      log_after_wait(screen, text.to_narrow());
      screen.container()->push(screen.pop_youkon(cell_of_note(cell)));
      Script::SetVar("BtlArg1", static_cast<std::int32_t>(count));
    });
  }
  return out;
}

std::vector<prepare_t> kotodama_events(system_t& world, std::shared_ptr<void> token) {
  std::vector<prepare_t> out;
  std::vector<data::dung2_pair_t>& notes = data::dung2_section().pairs;
  system_t* w = &world;
  while (!notes.empty()) {
    const data::dung2_pair_t note = notes.front();
    std::erase_if(notes, [&note](const data::dung2_pair_t& p) { return p.value == note.value && p.cell == note.cell; });
    ++logic::show_log_serial;
    out.push_back([w, token, note] {
      text_args_t text(262, 0);
      text.set_name(note.value);
      Interface::interface_t& screen = *w->interface;
      log_after_wait(screen, text.to_narrow());
      screen.container()->push(screen.pop_kotodama(note.value, cell_of_note(note.cell)));
      Script::SetVar("BtlArg0", note.value & 0xFFFF);
      Script::SetVar("BtlArg1", (note.value >> 20) & 15);
    });
  }
  return out;
}

std::vector<prepare_t> capture_events(system_t& world, std::shared_ptr<void> token) {
  std::vector<prepare_t> out;
  auto& notes = world.capture_notes;
  system_t* w = &world;
  while (!notes.empty()) {
    const std::pair<std::int32_t, std::uint32_t> note = notes.front();
    take_note(notes, note);
    ++logic::show_log_serial;
    out.push_back([w, token, note] {
      Interface::interface_t& screen = *w->interface;
      screen.container()->push(screen.pop_capture(note.first, cell_of_note(note.second)));
      Script::SetVar("BtlArg0", note.first);
    });
  }
  return out;
}

}  // namespace

bool main_t::run_youkon_flow(system_t& world) { return run_flow(world, "youkon", &youkon_events, false); }
bool main_t::run_kotodama_flow(system_t& world) { return run_flow(world, "kotodama", &kotodama_events, false); }
bool main_t::run_capture_flow(system_t& world) { return run_flow(world, "capture", &capture_events, true); }

}  // namespace ostrel::battle
