// A full heads-up display on the null device: the player panel, MP, TP, DP
// and floor displays, three companion panels and a caption, stepped and
// prepared for 600 frames. In the last 500 every value is set again as it
// already is, as the battle does from its state; the widget rebuilds of those
// frames are counted (goal: 0). Prints ms_per_frame=<mean> and, last,
// unchanged_rebuilds=<count>.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

#include "bench/short_run.h"
#include "core/draw_nodes.h"
#include "interface/battle_screen.h"
#include "interface/caption.h"
#include "interface/cockpit.h"
#include "interface/facade_types.h"
#include "interface/hud_status.h"
#include "interface/hud_valets.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"
#include "ui/widget/widget_base.h"

namespace {

namespace itf = ostrel::Interface;
using Clock = std::chrono::steady_clock;
using counters_t = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Widgets whose change counters moved since the last call: each is rebuilt
// by the next prepare pass.
class rebuild_counter_t {
 public:
  int count(ostrel::draw::node_t& root) {
    int moved = 0;
    walk(root, moved);
    return moved;
  }

 private:
  void walk(ostrel::draw::node_t& node, int& moved) {
    if (auto* group = dynamic_cast<ostrel::draw::has_children_t*>(&node)) {
      group->for_each([&](ostrel::draw::node_t& child) { walk(child, moved); });
      return;
    }
    auto* widget = dynamic_cast<ostrel::widget::base_t*>(&node);
    if (!widget) return;
    const counters_t now{widget->geometry_count, widget->content_count, widget->color_count};
    auto [at, added] = seen_.try_emplace(&node, now);
    if (added || at->second != now) ++moved;
    at->second = now;
  }
  std::map<const ostrel::draw::node_t*, counters_t> seen_;
};

void set_everything(itf::battle_screen_t& screen) {
  auto& to = *screen.container();
  to.push(screen.change_hp(40, 50));
  to.push(screen.change_level(5));
  to.push(screen.change_face(900));
  to.push(screen.change_mp(3, 5, false));
  to.push(screen.change_tp(0, 150, 200));
  to.push(screen.change_dp(0, false));
  for (std::uint32_t unit : {4u, 5u, 6u}) {
    to.push(screen.add_valet_cockpit(unit, static_cast<std::int32_t>(70 + unit), 3, 10.0 * unit, 50, 0, false));
    to.push(screen.change_valet_hp(unit, 10.0 * unit, 50));
    to.push(screen.change_valet_level(unit, 3));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = bench::ShortRun(argc, argv) ? 120 : 600;
  const int settle = frames - frames * 5 / 6;
  test_support::temp_roots_t roots;
  test_support::presentation_rig_t rig;
  itf::battle_screen_t& screen = rig.screen();
  screen.make_status_drawers(900, 5, {40, 3, 150, 0.0f}, {50, 5, 200, 0.0f}, 3);
  auto holder = std::make_shared<int>(0);
  screen.container()->push(screen.caption("B1F", holder, 0));
  set_everything(screen);

  itf::cockpit_t& cockpit = screen.cockpit();
  rebuild_counter_t counter;
  long unchanged_rebuilds = 0;
  long settling_rebuilds = 0;
  double seconds = 0.0;
  for (int frame = 0; frame < frames; ++frame) {
    const auto start = Clock::now();
    if (frame >= settle) set_everything(screen);
    rig.step(1.0 / 60.0);
    int moved = 0;
    ostrel::draw::node_t* roots_of_hud[] = {cockpit.pc_drawer(), cockpit.mp_drawer(), cockpit.tp_drawer(),
                                             cockpit.floor_drawer(), cockpit.caption_drawer()};
    std::shared_ptr<itf::dp_drawer_t> dp = cockpit.dp_drawer();
    std::shared_ptr<itf::vl_drawer_t> panels[3] = {cockpit.find_valet_panel(74), cockpit.find_valet_panel(75),
                                                    cockpit.find_valet_panel(76)};
    const auto counted = Clock::now();
    for (ostrel::draw::node_t* root : roots_of_hud) moved += counter.count(*root);
    if (dp) moved += counter.count(*dp);
    for (const auto& panel : panels)
      if (panel) moved += counter.count(*panel);
    const auto prepared = Clock::now();
    ostrel::draw::state_t state;
    for (ostrel::draw::node_t* root : roots_of_hud) root->prepare(state);
    if (dp) dp->prepare(state);
    for (const auto& panel : panels)
      if (panel) panel->prepare(state);
    // The counting itself is not part of a frame.
    seconds += std::chrono::duration<double>(counted - start).count() +
               std::chrono::duration<double>(Clock::now() - prepared).count();
    (frame >= settle ? unchanged_rebuilds : settling_rebuilds) += moved;
  }
  std::printf("frames=%d unchanged_frames=%d settling_rebuilds=%ld\n", frames, frames - settle, settling_rebuilds);
  std::printf("ms_per_frame=%.4f\n", seconds * 1000.0 / frames);
  std::printf("unchanged_rebuilds=%ld\n", unchanged_rebuilds);
  return 0;
}
