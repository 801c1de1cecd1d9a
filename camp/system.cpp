#include "camp/system.h"

#include <algorithm>

#include "camp/facilitator.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/devices.h"
#include "core/process.h"
#include "data/camp_io.h"
#include "effect/effect.h"
#include "scenario/state/ScenarioState.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {
bool in_process_list(const CProcess* process) {
  return std::find(ProcessVector.begin(), ProcessVector.end(), process) != ProcessVector.end();
}
}  // namespace

system_t::system_t(const std::shared_ptr<core::core_t>& self, std::shared_ptr<facilitator_t> place,
                   std::shared_ptr<io_t> io_in)
    : core::core_t(self, nullptr, nullptr),
      io_holder(std::move(io_in)),
      facilitator_holder(std::move(place)),
      io(io_holder.get()),
      facilitator(facilitator_holder.get()) {
  status_viewer = facilitator->make_status_viewer(*this);
  money_viewer = facilitator->make_money_viewer(*this);
  balloon_viewer = facilitator->make_balloon_viewer(*this);

  // Drawn over the process beneath: that process draws first, then only
  // depth and stencil are cleared.
  show_beneath = true;
  widget::menu::menu_t::default_shadow_colour() = 0xFF000000u;

  CProcess* beneath = nullptr;
  bool as_top = false;
  if (facilitator->advance_script) {
    beneath = FindProcessByName("Script");
    as_top = true;
  } else if (!facilitator->opened_by_script) {
    beneath = FindProcessByName("Battle");
  }
  if (beneath) add_advancer(std::make_shared<process_advancer_t>(beneath, as_top));

  if (status_viewer) status_viewer->refresh();

  facilitator->launch(*this);
  // A click that opened the camp does not act in it.
  core::poll_mouse_buttons();
}

system_t::~system_t() {
  // Menus torn down with the scene do not rebuild when they regain focus.
  stop_running();
  if (effects_used) DestroyAllEffects();
  switch_listeners.clear();
  balloon_viewer.reset();
  money_viewer.reset();
  status_viewer.reset();
  facilitator_holder.reset();  // the place reports "Result" here
  facilitator = nullptr;
  io_holder.reset();
  io = nullptr;
}

void system_t::switch_player(std::int32_t player) {
  for (std::size_t i = 0; i < switch_listeners.size();) {
    std::shared_ptr<on_switch_player_t> listener = switch_listeners[i].lock();
    if (!listener) {
      switch_listeners.erase(switch_listeners.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    listener->on_switch_player(player);
    ++i;
  }
}

void system_t::keep_view(std::vector<std::shared_ptr<void>>& keep, const use_area_t& view) {
  if (view.handle) keep.push_back(view.handle);
  if (view.low_side && balloon_viewer) keep.push_back(balloon_viewer->sheer(true));
}

std::shared_ptr<core::core_t> make_system(std::shared_ptr<facilitator_t> place, std::shared_ptr<io_t> io) {
  return pre_shared::make_pre_shared<system_t>(std::move(place), std::move(io));
}

void process_advancer_t::advance(inputter::state_t& state) {
  if (!in_process_list(process)) {
    suicide();
    return;
  }
  CProcess* camp = as_top ? FindProcessByName("Camp") : nullptr;
  if (!camp) {
    process->Update(state.dt);
    return;
  }
  // The camp must outlive the scenario's step even when a script in it lets
  // the camp go.
  ++camp->refcount;
  Script::ScenarioState& scenario = Script::GetScenarioState();
  ++scenario.linkWaitPending;
  const bool was_active = camp->active;
  CProcess* top = GetTopProcess();
  MoveProcessToTop(process);
  camp->active = false;
  process->Update(state.dt);
  camp->active = was_active;
  MoveProcessToTop(top);
  --scenario.linkWaitPending;
  ReleaseProcess(camp);
}

}  // namespace ostrel::camp
