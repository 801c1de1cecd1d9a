/*
 * Hands out shared holders that load a figure once their delay has run out. A list of weak
 * pointers lets show_figure find a live holder for the same scene and race, while the returned
 * tokens keep that holder alive. A new holder enters the scene's advancer container, whose steps
 * count the delay down.
 */
#include "camp/viewers/camp_figure.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/log_print.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "core/pre_shared.h"
#include "platform/input/di_application.h"

namespace ostrel::camp {

namespace {

std::vector<std::weak_ptr<detail::figure_holder_t>>& handed_out() {
  static std::vector<std::weak_ptr<detail::figure_holder_t>> list;
  return list;
}

}  // namespace

double figure_delay() { return KeyRepeatInterval() + 0.1; }

namespace detail {

figure_holder_t::figure_holder_t(system_t& scene, std::int32_t race)
    : system(&scene), race(race), delay(figure_delay()) {}

void figure_holder_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  delay -= state.dt;
  if (delay > 0.0) return;
  puppet = surroundings_service().load_figure(*system, race, kFigureX, kFigureY, kFigureScale, kFigureDrawPriority);
  if (!puppet) {
    // Told once per race and run: the same sheet is asked for again and again.
    static std::set<std::int32_t> told;
    if (told.insert(race).second) print_log("camp: race %d has no figure to show", race);
  }
  // Leaving the container after a failed load too keeps a live holder from trying again in every
  // step.
  system->advance_nodes().remove(this);
}

}  // namespace detail

std::shared_ptr<void> show_figure(system_t& scene, std::int32_t race) {
  if (race == 0) return nullptr;
  auto& list = handed_out();
  for (auto it = list.begin(); it != list.end();) {
    std::shared_ptr<detail::figure_holder_t> holder = it->lock();
    if (!holder) {
      it = list.erase(it);
      continue;
    }
    if (holder->race == race && holder->system == &scene) {
      // A delay at or below zero means the load was already tried, so the restart is limited to a
      // holder still waiting.
      if (holder->delay > 0.0) holder->delay = figure_delay();
      return holder;
    }
    ++it;
  }
  auto holder = pre_shared::make_pre_shared<detail::figure_holder_t>(scene, race);
  scene.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(holder));
  list.push_back(holder);
  return holder;
}

}  // namespace ostrel::camp
